/*
 * A widget shows one image file on one of three stacked pages: progress, picture or failure
 * reason. The first show event hands the file and a size bound taken from the screens to the
 * model, which decodes with the function given at construction. The model's image and error
 * signals both lead to showState(), which reads the model again and picks the page.
 */
#include "PhotoQuickViewer.h"

#include "Bifold/ViewSupport/ContentUnavailableView.h"
#include "QuickViewer/PhotoFitting.h"
#include "QuickViewer/PhotoQuickViewerDecoding.h"
#include "QuickViewer/Views/QuickViewerProgress.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStackedLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace Bifold {

namespace {

// The picture, drawn fitted to the widget.
class PhotoCanvas final : public QWidget
{
public:
    explicit PhotoCanvas(QWidget *parent)
        : QWidget(parent)
    {}

    void setImage(QImage image)
    {
        m_image = std::move(image);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_image.isNull())
            return;
        // The whole picture is scaled again at each paint, so a resize needs no decoding and no
        // stored scaled copy.
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(fittedImageRect(m_image.size(), rect()), m_image);
    }

private:
    QImage m_image;
};

// The largest picture, in pixels, that a screen of this machine shows: the bound for decoding.
QSize largestScreenPixels()
{
    // Starts as an invalid size and stays so when there is no screen.
    QSize largest;
    const QList<QScreen *> screens = QGuiApplication::screens();
    // Width and height grow separately, in device pixels: screens of 3840 x 2160 and 1440 x 2560
    // at ratio 1 give 3840 x 2560, a size that neither has.
    for (const QScreen *screen : screens)
        largest = largest.expandedTo(screen->size() * screen->devicePixelRatio());
    return largest;
}

} // namespace

PhotoQuickViewer::PhotoQuickViewer(FileURL url, QWidget *parent)
    : PhotoQuickViewer(std::move(url), &PhotoQuickViewerDecoding::image, parent)
{}

PhotoQuickViewer::PhotoQuickViewer(FileURL url, PhotoQuickViewerModel::Decoder decoder,
                                   QWidget *parent)
    : QWidget(parent)
    , m_url(std::move(url))
    , m_model(std::make_unique<PhotoQuickViewerModel>(std::move(decoder)))
{
    m_states = new QStackedLayout(this);
    m_progress = new QuickViewerProgress(this);
    m_states->addWidget(m_progress);
    m_canvas = new PhotoCanvas(this);
    m_states->addWidget(m_canvas);
    m_unavailable = new ContentUnavailableView(u"photo"_s, {}, {}, this);
    m_states->addWidget(m_unavailable);

    connect(m_model.get(), &PhotoQuickViewerModel::imageChanged, this,
            &PhotoQuickViewer::showState);
    connect(m_model.get(), &PhotoQuickViewerModel::errorMessageChanged, this,
            &PhotoQuickViewer::showState);
}

// The model is a member, so it goes before the child widgets, which the QWidget base deletes
// afterwards.
PhotoQuickViewer::~PhotoQuickViewer() = default;

bool PhotoQuickViewer::canView(const FileURL &url)
{
    return quickViewerAccepts(kind, url);
}

void PhotoQuickViewer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_didStartLoading)
        return;
    m_didStartLoading = true;
    // The load runs on by itself; destroying the model stops it.
    (void)m_model->task(m_url, largestScreenPixels());
}

void PhotoQuickViewer::showState()
{
    // The canvas takes the image even when it is null, so an earlier picture does not linger. An
    // error wins over an image below, whichever signal came first.
    static_cast<PhotoCanvas *>(m_canvas)->setImage(m_model->image());
    if (const std::optional<QString> &message = m_model->errorMessage()) {
        m_unavailable->setTitle(*message);
        m_states->setCurrentWidget(m_unavailable);
    } else if (m_model->image().isNull()) {
        m_states->setCurrentWidget(m_progress);
    } else {
        m_states->setCurrentWidget(m_canvas);
    }
}

} // namespace Bifold
