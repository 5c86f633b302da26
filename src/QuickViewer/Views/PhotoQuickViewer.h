#pragma once

#include "Bifold/Listing/FileURL.h"
#include "QuickViewer/PhotoQuickViewerModel.h"
#include "QuickViewer/QuickViewerKind.h"

#include <QWidget>

#include <memory>

class QStackedLayout;

namespace Bifold {

class ContentUnavailableView;
class QuickViewerProgress;

// Shows an image file scaled to fit the view with its proportions kept, 8 px in from the edges;
// a small image is enlarged. A progress indicator shows while it is decoded, and a file that
// cannot be shown gives its reason instead. The file is decoded once, when the viewer is first
// shown, never larger than the largest screen; destroying the viewer stops the decode.
class PhotoQuickViewer : public QWidget
{
    Q_OBJECT

public:
    static constexpr QuickViewerKind kind = QuickViewerKind::photo;

    explicit PhotoQuickViewer(FileURL url, QWidget *parent = nullptr);
    PhotoQuickViewer(FileURL url, PhotoQuickViewerModel::Decoder decoder,
                     QWidget *parent = nullptr);
    ~PhotoQuickViewer() override;

    [[nodiscard]] static bool canView(const FileURL &url);

    [[nodiscard]] const FileURL &url() const noexcept { return m_url; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showState();

    const FileURL m_url;
    const std::unique_ptr<PhotoQuickViewerModel> m_model;
    bool m_didStartLoading = false;
    QStackedLayout *m_states = nullptr;
    QuickViewerProgress *m_progress = nullptr;
    QWidget *m_canvas = nullptr;
    ContentUnavailableView *m_unavailable = nullptr;
};

} // namespace Bifold
