#pragma once

#include <QLabel>

namespace Bifold {

// A label that shows its text exactly as given: never as rich text and never with links, so a
// file name such as "<b>x</b>" or a path with "&" reads as typed. Use it for every label that
// shows a name, a path, a message from the system or a file's contents.
class PlainTextLabel : public QLabel
{
    Q_OBJECT

public:
    explicit PlainTextLabel(QWidget *parent = nullptr);
    explicit PlainTextLabel(const QString &text, QWidget *parent = nullptr);
};

// Turns the labels that a widget made itself into plain-text labels: `label` itself, or every
// QLabel inside `container`. QMessageBox::setTextFormat() reaches only the main text, while its
// informative and detailed texts stay rich-text capable with links on; call this after the texts
// are set. Labels showing a pixmap keep it.
void showAsPlainText(QLabel *label);
void showLabelsAsPlainText(QWidget *container);

} // namespace Bifold
