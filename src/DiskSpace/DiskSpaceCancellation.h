#pragma once

#include <mutex>

namespace Bifold {

// The stop flag of one disk-usage scan, shared by the report that may stop it and the worker
// that measures. It starts clear and, once set, stays set: every scan gets a new object. Both
// operations take the flag's lock, so they may be called from any thread.
class DiskSpaceCancellation final
{
public:
    void cancel()
    {
        const std::lock_guard lock(m_mutex);
        m_flag = true;
    }

    [[nodiscard]] bool isCancelled() const
    {
        const std::lock_guard lock(m_mutex);
        return m_flag;
    }

private:
    mutable std::mutex m_mutex;
    bool m_flag = false;
};

} // namespace Bifold
