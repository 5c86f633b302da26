#pragma once

#include "Bifold/ViewSupport/PlainTextLabel.h"

namespace Bifold {

// The path in a panel's location bar: one line, word for word, elided in the middle to the
// width it is given (it asks for little, so that the volume buttons keep theirs), selectable
// with the mouse without ever taking the keyboard focus. Copying (the context menu's "Copy",
// or the selection clipboard after a selection) takes the whole path, not the elided text.
class PanelPathLabel final : public PlainTextLabel
{
    Q_OBJECT

public:
    explicit PanelPathLabel(QWidget *parent = nullptr);

    [[nodiscard]] const QString &path() const noexcept { return m_path; }
    void setPath(const QString &path);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void elide();

    QString m_path;
};

} // namespace Bifold
