#pragma once

#include "Settings/SettingsValues.h"

#include <QFutureWatcher>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Bifold {

// The settings record bound to its JSON file. Main thread.
//
// Creating a store reads the file once (at most 64 KiB; a larger file cannot be decoded). A
// missing file gives the default record, and the folder and an empty file are created; an
// unreadable or empty file gives the default record too, and so does one that cannot be decoded,
// whose error the store keeps without reporting it.
//
// A change is in memory at once. The file follows: the first change is written at once, later
// ones at most once a second (the latest of them), each atomically on a worker and one at a
// time. A held-back change is written, and waited for, when the application is about to quit
// and when the store is destroyed. A failed write keeps the old file, reports one issue and
// leaves the value in memory as changed.
class SettingsStore : public QObject
{
    Q_OBJECT

public:
    explicit SettingsStore(QString path, QObject *parent = nullptr);
    ~SettingsStore() override;

    // The one store of the file at path for the whole process, made on first use, so that every
    // user sees a change at once, also while its write is held back.
    [[nodiscard]] static std::shared_ptr<SettingsStore> shared(const QString &path);

    // The store of the program's settings file.
    [[nodiscard]] static std::shared_ptr<SettingsStore> standard();

    [[nodiscard]] const QString &path() const noexcept { return m_path; }

    [[nodiscard]] SettingsValues values() const;

    // Changes the record under the store's lock and writes it to the file.
    void update(const std::function<void(SettingsValues &)> &change);

    // Why the file could not be decoded when the store read it; nothing when it could.
    [[nodiscard]] const std::optional<QString> &decodingError() const noexcept
    {
        return m_decodingError;
    }

    // Writes a held-back change now and waits for every write to end.
    void flush();

Q_SIGNALS:
    // A write has ended, successfully or not.
    void writeFinished();

private:
    void load();
    void scheduleWrite();
    void startWrite();
    void writeEnded();

    QString m_path;
    mutable QMutex m_mutex;
    SettingsValues m_values;
    std::optional<QString> m_decodingError;

    // A change that is not in the file yet, nor on its way there.
    bool m_dirty = false;
    bool m_writing = false;
    std::optional<std::chrono::steady_clock::time_point> m_lastWriteStart;
    QTimer m_throttle;
    // One thread, so that writes run one at a time and in order.
    QThreadPool m_writer;
    QFutureWatcher<void> m_writeWatcher;
};

} // namespace Bifold
