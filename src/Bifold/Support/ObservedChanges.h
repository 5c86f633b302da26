#pragma once

#include <QtGlobal>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace Bifold {

// How a model's observed fields notify: an assignment changes the field and marks its change
// signal only when the new value differs, an in-place change (an insertion into a list, a
// counter inside a record) always marks it, and announce() then emits each marked signal once,
// in the order the model declared them. A model announces at the end of each operation and
// before each co_await, once its state is consistent again, so that a view reacting to one
// signal never reads a half-updated model:
//
//     m_changes.assign(m_location, target, &PanelModel::locationChanged);
//     m_changes.assign(m_cursorID, cursor(anchor), &PanelModel::cursorIDChanged);
//     m_changes.announce();
//
// A receiver that changes the model again during announce() is announced by its own call.
// Main thread only, like the model.
template <typename Model> class ObservedChanges
{
public:
    using Signal = void (Model::*)();

    // The model's change signals in the order announce() emits them; at most 64.
    ObservedChanges(Model *model, std::initializer_list<Signal> order)
        : m_model(model)
    {
        Q_ASSERT_X(order.size() <= maximumSignals, "ObservedChanges", "at most 64 signals");
        for (const Signal signal : order)
            m_order[m_count++] = signal;
    }
    ObservedChanges(const ObservedChanges &) = delete;
    ObservedChanges &operator=(const ObservedChanges &) = delete;

    // Assigns value to field and marks signal when the value differs; answers whether it did.
    template <typename T, typename U> bool assign(T &field, U &&value, Signal signal)
    {
        if (field == value)
            return false;
        field = std::forward<U>(value);
        markChanged(signal);
        return true;
    }

    // Marks signal for a change that always notifies.
    void markChanged(Signal signal) { m_marked |= bit(signal); }

    [[nodiscard]] bool hasChanges() const { return m_marked != 0; }
    [[nodiscard]] bool isMarked(Signal signal) const { return (m_marked & bit(signal)) != 0; }

    // Emits the marked signals, each once, in declaration order.
    void announce()
    {
        // Take the set first: a receiver may change the model again, and its changes are
        // announced by its own call.
        std::uint64_t marked = std::exchange(m_marked, 0);
        while (marked != 0) {
            const int index = std::countr_zero(marked);
            marked &= marked - 1;
            (m_model->*m_order[index])();
        }
    }

private:
    static constexpr std::size_t maximumSignals = 64;

    [[nodiscard]] std::uint64_t bit(Signal signal) const
    {
        for (std::size_t index = 0; index < m_count; ++index) {
            if (m_order[index] == signal)
                return std::uint64_t{1} << index;
        }
        Q_ASSERT_X(false, "ObservedChanges", "the signal was not declared");
        return 0;
    }

    Model *m_model;
    std::array<Signal, maximumSignals> m_order{};
    std::size_t m_count = 0;
    std::uint64_t m_marked = 0;
};

} // namespace Bifold
