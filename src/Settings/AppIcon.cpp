#include "AppIcon.h"

#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/IssueReporter.h"
#include "Settings/AppIconArtwork.h"
#include "Settings/SettingsBundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <unistd.h>

#include <exception>
#include <optional>

namespace Bifold {

namespace {

// The program's executable, exactly as the kernel names it.
QByteArray executablePath()
{
    QByteArray path(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || length >= path.size())
        return {};
    path.truncate(length);
    return path;
}

// One thread, so that on-disk icon changes land in the order they were applied.
QThreadPool &iconWorker()
{
    static QThreadPool *pool = [] {
        auto *created = new QThreadPool(QCoreApplication::instance());
        created->setMaxThreadCount(1);
        return created;
    }();
    return *pool;
}

// Copies the artwork where file managers can read it (unless an equal copy is there already) and
// answers the copy's file URI. Throws DiskActionError when the copy cannot be written.
QByteArray installArtwork(const QString &resource, const QString &target)
{
    QFile source(resource);
    if (!source.open(QIODevice::ReadOnly))
        throw DiskActionError(source.errorString());
    const QByteArray contents = source.readAll();
    QFile existing(target);
    if (!(existing.open(QIODevice::ReadOnly) && existing.readAll() == contents)) {
        QDir().mkpath(QFileInfo(target).absolutePath());
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() ||
            !file.commit())
            throw DiskActionError(file.errorString());
    }
    return QUrl::fromLocalFile(target).toEncoded();
}

} // namespace

QFuture<void> applyAppIcon(AppIconChoice choice, const ExecutableIconLayer &layer)
{
    // Taken before anything below changes the application icon.
    const QIcon &standard = AppIconArtwork::standard();

    if (choice == AppIconChoice::standard) {
        // A null icon would leave the window manager's generic one, not the program's.
        if (!standard.isNull())
            QGuiApplication::setWindowIcon(standard);
        return QtConcurrent::run(&iconWorker(), [layer] {
            try {
                layer.unsetCustomIcon(executablePath());
            } catch (...) {
                // Nothing to put back is the usual case, and the choice stands either way.
            }
        });
    }

    const QImage &artwork = AppIconArtwork::quillmark();
    const std::optional<QString> resource = settingsBundle().resourcePath(u"Quillmark", u"png");
    if (artwork.isNull() || artwork.width() <= 1 || !resource) {
        reportIssue(QStringLiteral("The Quillmark icon is missing from the settings bundle."));
        return QtFuture::makeReadyFuture();
    }
    QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(artwork)));
    const QString target = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/bifold/Quillmark.png");
    return QtConcurrent::run(&iconWorker(), [layer, resource = *resource, target] {
        try {
            layer.setCustomIcon(executablePath(), installArtwork(resource, target));
        } catch (...) {
            reportIssue(QStringLiteral("Could not set the Quillmark app icon."));
        }
    });
}

} // namespace Bifold
