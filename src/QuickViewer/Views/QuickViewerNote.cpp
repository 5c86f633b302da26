/*
 * A label styled as a quiet footnote, with a ready-made text for content that was cut short.
 */
#include "QuickViewerNote.h"

#include <QFont>
#include <QPalette>
#include <QSizePolicy>

namespace Bifold {

QuickViewerNote::QuickViewerNote(const QString &text, QWidget *parent)
    : PlainTextLabel(text, parent)
{
    QFont callout = font();
    // Relative to the inherited font: 10 points become 9.
    callout.setPointSizeF(callout.pointSizeF() * 0.9);
    setFont(callout);
    setForegroundRole(QPalette::PlaceholderText);
    setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    setContentsMargins(8, 4, 8, 4);
    // Takes the width offered but keeps its own height, leaving the rest to the content above.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QuickViewerNote *QuickViewerNote::truncation(QWidget *parent)
{
    return new QuickViewerNote(tr("Showing the first 1 MB."), parent);
}

} // namespace Bifold
