#pragma once

#include "Bifold/Listing/FileURL.h"
#include "QuickViewer/PDFQuickViewerModel.h"
#include "QuickViewer/QuickViewerKind.h"

#include <QWidget>

#include <memory>

class QStackedLayout;

namespace Bifold {

class ContentUnavailableView;
class PanelPDFView;
class QuickViewerProgress;

// Shows a PDF document as one continuous column of pages fitted to the width of the view, with
// a progress indicator while it opens and "This file is not a PDF." for a file that does not
// open as one. The file is opened once, when the viewer is first shown; destroying the viewer
// stops the opening.
class PDFQuickViewer : public QWidget
{
    Q_OBJECT

public:
    static constexpr QuickViewerKind kind = QuickViewerKind::pdf;

    explicit PDFQuickViewer(FileURL url, QWidget *parent = nullptr);
    ~PDFQuickViewer() override;

    [[nodiscard]] static bool canView(const FileURL &url);

    [[nodiscard]] const FileURL &url() const noexcept { return m_url; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showState();

    const FileURL m_url;
    std::unique_ptr<PDFQuickViewerModel> m_model;
    bool m_didStartLoading = false;
    QStackedLayout *m_states = nullptr;
    QuickViewerProgress *m_progress = nullptr;
    PanelPDFView *m_document = nullptr;
    ContentUnavailableView *m_unavailable = nullptr;
};

} // namespace Bifold
