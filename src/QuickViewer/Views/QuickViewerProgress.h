#pragma once

#include <QWidget>

namespace Bifold {

// What a viewer shows while it loads: an indeterminate progress indicator, centred in the
// space offered.
class QuickViewerProgress : public QWidget
{
    Q_OBJECT

public:
    explicit QuickViewerProgress(QWidget *parent = nullptr);
};

} // namespace Bifold
