#pragma once

#include "Bifold/Listing/FileURL.h"
#include "QuickViewer/MarkdownQuickViewerModel.h"
#include "QuickViewer/QuickViewerKind.h"

#include <QWidget>

#include <memory>

namespace Bifold {

class ContentUnavailableView;
class MarkdownBlockList;
class QuickViewerNote;

// Shows a Markdown file as formatted blocks (headings, paragraphs, lists, quotes, code, tables,
// pictures, rules) in a scrolling list whose text can be selected, with "Showing the first 1 MB."
// under it when the file is longer. A file that cannot be shown gives its reason instead. The
// file is read once, when the viewer is first shown; destroying the viewer stops the read.
class MarkdownQuickViewer : public QWidget
{
    Q_OBJECT

public:
    static constexpr QuickViewerKind kind = QuickViewerKind::markdown;

    explicit MarkdownQuickViewer(FileURL url, QWidget *parent = nullptr);
    MarkdownQuickViewer(FileURL url, MarkdownQuickViewerModel::Reader reader,
                        QWidget *parent = nullptr);
    ~MarkdownQuickViewer() override;

    [[nodiscard]] static bool canView(const FileURL &url);

    [[nodiscard]] const FileURL &url() const noexcept { return m_url; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showBlocks();
    void showTruncation();
    void showError();

    const FileURL m_url;
    const std::unique_ptr<MarkdownQuickViewerModel> m_model;
    bool m_didStartLoading = false;
    QWidget *m_document = nullptr;
    MarkdownBlockList *m_list = nullptr;
    QuickViewerNote *m_note = nullptr;
    ContentUnavailableView *m_unavailable = nullptr;
};

} // namespace Bifold
