/*
 * Selects a name's stem when its line edit first gains the focus, then once more on the next
 * event-loop turn unless the user has typed or clicked meanwhile. The object filters the field's
 * events and is its child, so it ends with the field.
 */
#include "Bifold/Views/Window/NameFieldStemSelection.h"

#include <QEvent>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace Bifold {

NameFieldStemSelection::NameFieldStemSelection(QLineEdit *field, QString name)
    : QObject(field)
    , m_field(field)
    , m_name(std::move(name))
{
    Q_ASSERT_X(field != nullptr, "NameFieldStemSelection", "the selection needs its field");
    field->installEventFilter(this);
}

qsizetype NameFieldStemSelection::stemLength(const QString &name)
{
    // The last dot decides: "archive.tar.gz" gives 11, selecting "archive.tar". A leading dot as
    // in ".profile" (index 0) or no dot (-1) gives the whole length.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? dot : name.size();
}

bool NameFieldStemSelection::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        if (!m_didSelect) {
            m_didSelect = true;
            selectStem();
            // The field's own focus handling runs after this filter and may select all.
            QTimer::singleShot(0, this, [this] {
                if (!m_userActed)
                    selectStem();
            });
        }
        break;
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (m_didSelect)
            m_userActed = true;
        break;
    default:
        break;
    }
    // Events are only observed, so the field still handles each one.
    return false;
}

void NameFieldStemSelection::selectStem()
{
    if (m_field == nullptr)
        return;
    // The field's text may be shorter than the stored name, so the length is capped.
    const qsizetype length = std::min(stemLength(m_name), m_field->text().size());
    m_field->setSelection(0, static_cast<int>(length));
}

} // namespace Bifold
