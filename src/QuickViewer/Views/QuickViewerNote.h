#pragma once

#include "Bifold/ViewSupport/PlainTextLabel.h"

#include <QString>
#include <QWidget>

namespace Bifold {

// A one-line note under a viewer's content, outside its scroll area so that it stays in view:
// small secondary text filling the width.
class QuickViewerNote : public PlainTextLabel
{
    Q_OBJECT

public:
    explicit QuickViewerNote(const QString &text, QWidget *parent = nullptr);

    // "Showing the first 1 MB.", for the viewers whose text was cut at the reading limit.
    [[nodiscard]] static QuickViewerNote *truncation(QWidget *parent = nullptr);
};

} // namespace Bifold
