/*
 * Builds three interchangeable clients that differ only in the function stored in apply. The live
 * one checks the calling thread and then forwards to applyAppIcon, while the other two leave the
 * icon alone.
 */
#include "AppIconClient.h"

#include "Bifold/Support/IssueReporter.h"
#include "Settings/AppIcon.h"

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>

namespace Bifold {

AppIconClient AppIconClient::live()
{
    AppIconClient client;
    client.apply = [](AppIconChoice choice) {
        const QCoreApplication *application = QCoreApplication::instance();
        // Without an application object there is no main thread to compare with, so that case is
        // fatal too.
        if (application == nullptr || QThread::currentThread() != application->thread())
            qFatal("AppIconClient.apply must be called on the main thread");
        // The on-disk change finishes on its own; nobody waits for it.
        applyAppIcon(choice, ExecutableIconLayer::live());
    };
    return client;
}

AppIconClient AppIconClient::preview()
{
    AppIconClient client;
    client.apply = [](AppIconChoice) {};
    return client;
}

AppIconClient AppIconClient::test()
{
    AppIconClient client;
    client.apply = [](AppIconChoice) { reportIssue(QStringLiteral("AppIconClient.apply")); };
    return client;
}

} // namespace Bifold
