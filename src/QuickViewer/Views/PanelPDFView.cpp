#include "PanelPDFView.h"

#include <QEvent>
#include <QPalette>
#include <QPdfDocument>

#include <algorithm>

namespace Bifold {

PanelPDFView::PanelPDFView(QWidget *parent)
    : QPdfView(parent)
{
    setPageMode(PageMode::MultiPage);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::NoFrame);
    useWindowBackground();
}

void PanelPDFView::showDocument(QPdfDocument *document)
{
    if (document == this->document())
        return;
    m_widestPage = 0;
    if (document != nullptr) {
        // The document has read every page's size already, so this costs little.
        for (int page = 0; page < document->pageCount(); ++page)
            m_widestPage = std::max(m_widestPage, document->pagePointSize(page).width());
    }
    setDocument(document);
    if (document != nullptr)
        fitWidth();
}

void PanelPDFView::resizeEvent(QResizeEvent *event)
{
    QPdfView::resizeEvent(event);
    // A whole pixel is the smallest change there is, and more than enough to refit for.
    const int width = viewport()->width();
    if (document() != nullptr && width > 1 && width != m_fittedWidth)
        fitWidth();
}

void PanelPDFView::changeEvent(QEvent *event)
{
    QPdfView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        useWindowBackground();
}

// Turns fitting to the width back on, also after the zoom was changed, capped at maximumZoom.
// A view not laid out yet is fitted at its first real width.
void PanelPDFView::fitWidth()
{
    m_fittedWidth = viewport()->width();
    if (m_fittedWidth <= 1)
        return;
    const QMargins margins = documentMargins();
    const qreal pageWidth = m_widestPage * logicalDpiX() / 72.0;
    const qreal zoom =
        pageWidth > 0 ? (m_fittedWidth - margins.left() - margins.right()) / pageWidth : 1;
    // Fitting to the width knows no limit of its own: a narrow page would be enlarged without
    // end.
    if (zoom > maximumZoom) {
        setZoomFactor(maximumZoom);
        setZoomMode(ZoomMode::Custom);
    } else {
        setZoomMode(ZoomMode::FitToWidth);
    }
}

// The view paints around the pages in the palette's dark colour; here that is the window's.
void PanelPDFView::useWindowBackground()
{
    QPalette colours = palette();
    if (colours.brush(QPalette::Dark) == colours.brush(QPalette::Window))
        return;
    colours.setBrush(QPalette::Dark, colours.brush(QPalette::Window));
    setPalette(colours);
}

} // namespace Bifold
