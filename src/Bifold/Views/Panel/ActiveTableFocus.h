#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace Bifold {

// Pulls the keyboard focus back into the active panel's table. While the panel is active and
// may take the focus back, the table takes it one event-loop turn after an update, unless it
// already has it; an attempt that finds the table hidden or outside a window tries again, at
// most five attempts in a row. A newer update drops a pending attempt. Another update while the
// panel stays active does nothing once the focus was taken; an inactive or not-restoring update
// (or a success) counts the attempts from zero again. Main thread only.
class ActiveTableFocus final : public QObject
{
    Q_OBJECT

public:
    static constexpr int maximumAttempts = 5;

    // The table is the parent.
    explicit ActiveTableFocus(QWidget *table);

    void update(bool isActive, bool restoresFocus);

    // Attempts made in a row since the counter was last cleared.
    [[nodiscard]] int attempts() const noexcept { return m_attempts; }

private:
    void focus();
    void attempt(int generation);

    QPointer<QWidget> m_table;
    bool m_isActive = false;
    bool m_focused = false;
    int m_attempts = 0;
    int m_generation = 0;
};

} // namespace Bifold
