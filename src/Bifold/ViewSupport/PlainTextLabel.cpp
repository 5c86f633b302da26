#include "PlainTextLabel.h"

namespace Bifold {

PlainTextLabel::PlainTextLabel(QWidget *parent)
    : QLabel(parent)
{
    showAsPlainText(this);
}

PlainTextLabel::PlainTextLabel(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    // The format is set before the text, so the text is never laid out as markup.
    showAsPlainText(this);
    setText(text);
}

void showAsPlainText(QLabel *label)
{
    Q_ASSERT_X(label != nullptr, "showAsPlainText", "needs a label");
    label->setTextFormat(Qt::PlainText);
    label->setOpenExternalLinks(false);
    // Selecting a name to copy it stays possible where the label allowed it; following a link
    // never is.
    label->setTextInteractionFlags(label->textInteractionFlags() &
                                   ~(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard));
}

void showLabelsAsPlainText(QWidget *container)
{
    Q_ASSERT_X(container != nullptr, "showLabelsAsPlainText", "needs a widget");
    if (auto *label = qobject_cast<QLabel *>(container))
        showAsPlainText(label);
    for (QLabel *label : container->findChildren<QLabel *>())
        showAsPlainText(label);
}

} // namespace Bifold
