/*
 * Holds the settings in memory and saves them in the background, spacing write starts by
 * writeInterval. The constructor loads the file; update changes the values, sets m_dirty and calls
 * scheduleWrite, which starts a write, arms m_throttle or leaves the work to a write already
 * running. When a write ends, writeEnded schedules another if changes arrived meanwhile. flush
 * skips the spacing and finishes everything before it returns.
 */
#include "SettingsStore.h"

#include "Bifold/Support/IssueReporter.h"
#include "Bifold/Support/SmallFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>

namespace Bifold {

namespace {

using namespace std::chrono_literals;

constexpr qsizetype maximumFileSize = qsizetype{64} * 1024;
constexpr auto writeInterval = 1s;

void createEmptyFile(const QString &path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return;
    // O_EXCL makes the call fail if the file has appeared since it was looked for, so its contents
    // are left alone. A failure here is ignored and the store keeps its default values.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
}

// Replaces the file atomically, so that a failed write leaves the old contents in place.
void writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size() && file.commit())
        return;
    reportIssue(QStringLiteral("Could not save the settings to %1: %2")
                    .arg(QDir::toNativeSeparators(path), file.errorString()));
}

// The shared stores, kept until the application object goes away (later users read memory, not
// the file). They are released from its destructor, while timers and threads still work.
std::map<QString, std::shared_ptr<SettingsStore>> &sharedStores()
{
    static std::map<QString, std::shared_ptr<SettingsStore>> stores = [] {
        qAddPostRoutine([] { sharedStores().clear(); });
        return std::map<QString, std::shared_ptr<SettingsStore>>();
    }();
    return stores;
}

} // namespace

SettingsStore::SettingsStore(QString path, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
{
    m_throttle.setSingleShot(true);
    connect(&m_throttle, &QTimer::timeout, this, &SettingsStore::startWrite);
    connect(&m_writeWatcher, &QFutureWatcher<void>::finished, this, &SettingsStore::writeEnded);
    // With a single thread, two background writes cannot overlap or land out of order.
    m_writer.setMaxThreadCount(1);
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &SettingsStore::flush);
    load();
}

SettingsStore::~SettingsStore()
{
    flush();
}

std::shared_ptr<SettingsStore> SettingsStore::shared(const QString &path)
{
    Q_ASSERT_X(QCoreApplication::instance() != nullptr &&
                   QThread::currentThread() == QCoreApplication::instance()->thread(),
               "SettingsStore::shared", "main thread only, with an application");
    // Looking up a new path inserts a null pointer, which is filled below through the reference.
    // Paths are compared as text, so two spellings of one file give two stores.
    std::shared_ptr<SettingsStore> &store = sharedStores()[path];
    if (!store)
        store = std::make_shared<SettingsStore>(path);
    return store;
}

std::shared_ptr<SettingsStore> SettingsStore::standard()
{
    static const QString path =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QStringLiteral("/bifold/settings.json");
    return shared(path);
}

SettingsValues SettingsStore::values() const
{
    const QMutexLocker locker(&m_mutex);
    return m_values;
}

void SettingsStore::update(const std::function<void(SettingsValues &)> &change)
{
    {
        // The callback runs with the mutex held, so it should be short and not call back into this
        // store. The block ends before scheduleWrite because a write started there calls values(),
        // which takes the mutex again.
        const QMutexLocker locker(&m_mutex);
        change(m_values);
    }
    m_dirty = true;
    scheduleWrite();
}

void SettingsStore::flush()
{
    m_throttle.stop();
    // Waiting first keeps an older background write from replacing the contents written below. The
    // watcher's finished signal arrives later through the event loop, so m_writing is cleared
    // here.
    m_writer.waitForDone();
    m_writing = false;
    if (!m_dirty)
        return;
    m_dirty = false;
    m_lastWriteStart = std::chrono::steady_clock::now();
    writeFile(m_path, values().encode());
}

void SettingsStore::load()
{
    const QByteArray encodedPath = QFile::encodeName(m_path);
    struct stat status = {};
    // Just a missing file is created. Any other stat failure goes on to the read attempt.
    if (::stat(encodedPath.constData(), &status) != 0 && errno == ENOENT) {
        createEmptyFile(m_path);
        return;
    }
    // One byte more than allowed tells a file at the limit from a larger one.
    const std::optional<QByteArray> contents =
        readSmallFile(encodedPath.constData(), maximumFileSize + 1);
    // An unreadable or empty file, such as one made by createEmptyFile, leaves the defaults and
    // sets no decoding error.
    if (!contents || contents->isEmpty())
        return;
    // A file of 65,536 bytes passes, and one of 65,537 is refused.
    if (contents->size() > maximumFileSize) {
        m_decodingError = QStringLiteral("The settings file is larger than 64 KiB.");
        return;
    }
    const std::optional<SettingsValues> decoded = SettingsValues::decode(*contents);
    if (!decoded) {
        m_decodingError = QStringLiteral("The settings file is not a valid settings record.");
        return;
    }
    m_values = *decoded;
}

void SettingsStore::scheduleWrite()
{
    // The change is not lost: writeEnded or the timer sees m_dirty and picks it up.
    if (m_writing || m_throttle.isActive())
        return;
    const auto now = std::chrono::steady_clock::now();
    // The first change after loading finds no earlier start and is written at once.
    if (!m_lastWriteStart || now - *m_lastWriteStart >= writeInterval) {
        startWrite();
        return;
    }
    // If the last write started 300 ms ago, the timer runs for 700 ms. Rounding up keeps it from
    // firing before the interval is over.
    const auto wait = writeInterval - (now - *m_lastWriteStart);
    m_throttle.start(std::chrono::ceil<std::chrono::milliseconds>(wait));
}

void SettingsStore::startWrite()
{
    if (m_writing || !m_dirty)
        return;
    // Cleared before the values are copied, so an update during the write sets it again and is
    // noticed in writeEnded.
    m_dirty = false;
    m_writing = true;
    m_lastWriteStart = std::chrono::steady_clock::now();
    // The path and the encoded values are copied into the task, so the worker thread reads no
    // member of the store.
    m_writeWatcher.setFuture(QtConcurrent::run(
        &m_writer, [path = m_path, contents = values().encode()] { writeFile(path, contents); }));
}

void SettingsStore::writeEnded()
{
    m_writing = false;
    if (m_dirty)
        scheduleWrite();
    // Emitted after a failed write too, and possibly with a further write already scheduled or
    // started.
    Q_EMIT writeFinished();
}

} // namespace Bifold
