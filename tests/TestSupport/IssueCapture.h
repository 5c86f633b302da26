#pragma once

#include <QMutex>
#include <QStringList>

namespace Bifold::Testing {

// While an IssueCapture lives, reports to the issue reporter are collected instead of failing
// the test. Without one, any report fails the running test: an unexpected issue is a fault.
class IssueCapture
{
public:
    IssueCapture();
    ~IssueCapture();

    IssueCapture(const IssueCapture &) = delete;
    IssueCapture &operator=(const IssueCapture &) = delete;

    [[nodiscard]] QStringList messages() const;

    // Installs the message handler; the test mains call it once.
    static void installHandler();

private:
    friend struct IssueCaptureAccess;
    mutable QMutex m_mutex;
    QStringList m_messages;
};

} // namespace Bifold::Testing
