#pragma once

#include <QPdfView>

class QPdfDocument;

namespace Bifold {

// A PDF document as one continuous column of pages scaled to the width of the view, refitted
// whenever that width changes (never on a change of height alone). A page narrow enough to be
// enlarged more than maximumZoom times is shown at maximumZoom. The vertical scroll bar is
// always shown, so that its coming and going never changes the width being fitted.
class PanelPDFView : public QPdfView
{
    Q_OBJECT

public:
    static constexpr qreal maximumZoom = 8;

    explicit PanelPDFView(QWidget *parent = nullptr);

    // Shows document (not owned; nullptr for none) fitted to the width. Setting the document
    // shown already does nothing.
    void showDocument(QPdfDocument *document);

    // The viewport width at which the pages were last fitted; 0 before the first fit.
    [[nodiscard]] int fittedWidth() const noexcept { return m_fittedWidth; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fitWidth();
    void useWindowBackground();

    int m_fittedWidth = 0;
    // The widest page of the document, in points.
    qreal m_widestPage = 0;
};

} // namespace Bifold
