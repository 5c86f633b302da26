/*
 * Routes critical messages of the bifold.issues category to the live capture or into a test
 * failure, and hands other messages to the previous handler. Messages may come from any thread,
 * hence the atomic pointer and the mutex. Keep one capture alive at a time: the constructor
 * overwrites the pointer and the destructor clears it.
 */
#include "IssueCapture.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

namespace Bifold::Testing {

struct IssueCaptureAccess
{
    static void record(IssueCapture &capture, const QString &message)
    {
        const QMutexLocker locker(&capture.m_mutex);
        capture.m_messages.append(message);
    }
};

namespace {

std::atomic<IssueCapture *> activeCapture{nullptr};
QtMessageHandler previousHandler = nullptr;

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtCriticalMsg && context.category != nullptr &&
        std::strcmp(context.category, "bifold.issues") == 0) {
        if (IssueCapture *capture = activeCapture.load()) {
            IssueCaptureAccess::record(*capture, message);
            return;
        }
        ADD_FAILURE() << "unexpected issue report: " << message.toStdString();
        return;
    }
    if (previousHandler != nullptr)
        previousHandler(type, context, message);
}

} // namespace

IssueCapture::IssueCapture()
{
    activeCapture.store(this);
}

IssueCapture::~IssueCapture()
{
    activeCapture.store(nullptr);
}

QStringList IssueCapture::messages() const
{
    const QMutexLocker locker(&m_mutex);
    return m_messages;
}

void IssueCapture::installHandler()
{
    // The call returns the handler in force so far. Installing twice would store handleMessage as
    // its own predecessor, and forwarding would recurse without end.
    previousHandler = qInstallMessageHandler(handleMessage);
}

} // namespace Bifold::Testing
