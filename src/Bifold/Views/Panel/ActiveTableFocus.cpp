#include "ActiveTableFocus.h"

#include <QTimer>
#include <QWidget>

namespace Bifold {

ActiveTableFocus::ActiveTableFocus(QWidget *table)
    : QObject(table)
    , m_table(table)
{}

void ActiveTableFocus::update(bool isActive, bool restoresFocus)
{
    if (!isActive || !restoresFocus) {
        m_isActive = isActive;
        m_focused = false;
        m_attempts = 0;
        ++m_generation;
        return;
    }
    const bool wasActive = std::exchange(m_isActive, true);
    if (wasActive && m_focused)
        return;
    focus();
}

void ActiveTableFocus::focus()
{
    if (!m_isActive || m_attempts >= maximumAttempts)
        return;
    ++m_attempts;
    m_focused = true;
    const int generation = ++m_generation;
    // After one turn of the event loop, when the layout that made the table has settled.
    QTimer::singleShot(0, this, [this, generation] { attempt(generation); });
}

void ActiveTableFocus::attempt(int generation)
{
    if (generation != m_generation)
        return;
    if (!m_isActive || m_table == nullptr || !m_table->isVisible()) {
        m_focused = false;
        focus();
        return;
    }
    m_attempts = 0;
    // The window's focus widget is what gets the keys once the window is active again.
    if (m_table->window()->focusWidget() != m_table)
        m_table->setFocus(Qt::OtherFocusReason);
}

} // namespace Bifold
