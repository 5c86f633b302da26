#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace Bifold {

// One snapshot of a transfer run, as the progress sheet shows it. Built by TransferSession;
// every field takes part in equality.
struct TransferProgress
{
    enum class Phase { counting, copying };

    Phase phase = Phase::counting;
    QString title;
    std::optional<QString> currentName;
    int64_t completedItems = 0;
    int64_t totalItems = 0;
    // Bytes of the finished items plus the bytes copied so far of the current one.
    int64_t completedBytes = 0;
    int64_t totalBytes = 0;
    int64_t currentFileBytes = 0;
    // 0 for a folder or when the size is unknown.
    int64_t currentFileSize = 0;
    // Average rate since copying began; absent during counting, in the first half second of
    // copying, before anything was copied, and when the rate rounds below one byte a second.
    std::optional<int64_t> bytesPerSecond;
    // Absent unless there is a rate and bytes are still left.
    std::optional<int64_t> remainingSeconds;

    // "Counted 240 items" while counting, "17 of 240 items" while copying ("1 item" for one).
    [[nodiscard]] QString itemLine() const;
    // The counted size while counting, "<done> of <total>" while copying; absent when nothing
    // was counted in bytes.
    [[nodiscard]] std::optional<QString> byteLine() const;
    // "<rate>/s", followed by " · <clock> left" when an estimate exists; absent without a rate.
    [[nodiscard]] std::optional<QString> rateLine() const;
    // The share of the run done, from bytes, else from items, capped at 1; absent while
    // counting and when nothing was counted.
    [[nodiscard]] std::optional<double> totalFraction() const;

    // Seconds as "m:ss" below an hour and "h:mm:ss" from an hour on; negative counts as 0.
    [[nodiscard]] static QString clock(int64_t seconds);

    friend bool operator==(const TransferProgress &, const TransferProgress &) = default;
};

} // namespace Bifold
