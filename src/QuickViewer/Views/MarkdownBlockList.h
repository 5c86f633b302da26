#pragma once

#include "QuickViewer/MarkdownBlock.h"
#include "QuickViewer/Views/MarkdownBlockDelegate.h"

#include <QList>
#include <QListView>
#include <QString>

#include <optional>

namespace Bifold {

class MarkdownBlockListModel;

// The Markdown viewer's scrolling list of blocks, drawn one under another with 12 pixels
// between them and 8 around them. Rows are measured in batches, so a document of tens of
// thousands of blocks never holds up the window. The text of one block at a time can be
// selected with the mouse (a double click selects a word) and copied; web and mail links open
// in the desktop's applications, other links do nothing.
class MarkdownBlockList : public QListView
{
    Q_OBJECT

public:
    explicit MarkdownBlockList(QWidget *parent = nullptr);
    ~MarkdownBlockList() override;

    [[nodiscard]] const QList<MarkdownBlock> &blocks() const;
    void setBlocks(QList<MarkdownBlock> blocks);

    [[nodiscard]] QString selectedText() const;
    // A block's place in the viewport and its layout, for drawing and hit tests.
    [[nodiscard]] QRect blockRect(int row) const;
    [[nodiscard]] MarkdownBlockRendering *rendering(int row) const;
    [[nodiscard]] MarkdownBlockDelegate *blockDelegate() const noexcept { return m_delegate; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Hit
    {
        int row = -1;
        QPointF point; // in the block's own coordinates
    };
    [[nodiscard]] Hit hitAt(QPoint viewportPoint, int row = -1) const;
    void setTextSelection(std::optional<MarkdownBlockDelegate::Selection> selection);
    void applyStyle();
    void followLink(const QString &target);

    MarkdownBlockListModel *m_model = nullptr;
    MarkdownBlockDelegate *m_delegate = nullptr;
    std::optional<MarkdownBlockDelegate::Selection> m_selection;
    bool m_isSelecting = false;
    QString m_pressedLink;
};

} // namespace Bifold
