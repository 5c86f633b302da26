#pragma once

#include "Bifold/Listing/FileURL.h"
#include "QuickViewer/QuickViewerKind.h"
#include "QuickViewer/TextQuickViewerModel.h"

#include <QWidget>

#include <memory>

class QPlainTextEdit;

namespace Bifold {

class ContentUnavailableView;
class QuickViewerNote;

// Shows the start of a text file as plain, selectable text in a fixed-width font, wrapped at
// the view's width, with "Showing the first 1 MB." under it when the file is longer. A file that
// cannot be shown gives its reason instead. The file is read once, when the viewer is first
// shown; destroying the viewer stops the read.
class TextQuickViewer : public QWidget
{
    Q_OBJECT

public:
    static constexpr QuickViewerKind kind = QuickViewerKind::text;

    explicit TextQuickViewer(FileURL url, QWidget *parent = nullptr);
    TextQuickViewer(FileURL url, TextQuickViewerModel::Reader reader, QWidget *parent = nullptr);
    ~TextQuickViewer() override;

    [[nodiscard]] static bool canView(const FileURL &url);

    [[nodiscard]] const FileURL &url() const noexcept { return m_url; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showText();
    void showTruncation();
    void showError();

    const FileURL m_url;
    const std::unique_ptr<TextQuickViewerModel> m_model;
    bool m_didStartLoading = false;
    QWidget *m_document = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QuickViewerNote *m_note = nullptr;
    ContentUnavailableView *m_unavailable = nullptr;
};

} // namespace Bifold
