#include "QuickViewerProgress.h"

#include <QProgressBar>
#include <QVBoxLayout>

namespace Bifold {

QuickViewerProgress::QuickViewerProgress(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *indicator = new QProgressBar(this);
    // A range of nothing makes the bar indeterminate.
    indicator->setRange(0, 0);
    indicator->setTextVisible(false);
    indicator->setMaximumWidth(160);
    layout->addWidget(indicator, 0, Qt::AlignCenter);
}

} // namespace Bifold
