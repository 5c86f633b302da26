#pragma once

#include <QByteArray>

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Bifold {

// The kind of entry a copy event is about.
enum class CopyEntryKind {
    directory,
    regularFile,
    symbolicLink,
    // A FIFO, a socket or a device node: recreated, never opened.
    special,
};

// The stages the copy reports for every entry, in this order: itemStarted, then dataCopied any
// number of times (regular files only), then itemFinished. A folder's item finishes as soon as
// the folder exists, before its entries are reported; so the reports of two entries never
// interleave.
enum class CopyStage { itemStarted, dataCopied, itemFinished };

struct CopyEvent
{
    CopyStage stage = CopyStage::itemStarted;
    CopyEntryKind kind = CopyEntryKind::regularFile;
    // The source entry's path, as given for the top level and as parent + "/" + name below it;
    // name is its last component. Both are raw file-name bytes, valid only during the call.
    std::string_view sourcePath;
    std::string_view name;
    // itemStarted: a regular file's size as listed; 0 for every other kind.
    int64_t size = 0;
    // dataCopied: the bytes copied so far of the current file.
    int64_t copiedBytes = 0;
};

enum class CopyReply { proceed, stop };

// Called on the copying thread for every event; answering stop ends the copy as stopped. An
// exception it throws ends the copy too and propagates to the caller of copyRecursively.
using CopyCallback = std::function<CopyReply(const CopyEvent &)>;

struct CopyResult
{
    enum class Status { completed, stopped, failed };

    Status status = Status::completed;
    // The errno of the step that failed (never 0 for a failure); ECANCELED when stopped.
    int error = 0;

    friend bool operator==(const CopyResult &, const CopyResult &) = default;
};

// One source entry as it was when the copy read it, so that removing the source after a move
// can tell it from an entry that was added or changed meanwhile.
struct CopiedEntry
{
    // The top entry's whole path (as given, without trailing "/"), else the entry's name.
    std::string name;
    // The index of the folder holding it in the list, or noParent for the top entry.
    size_t parent = 0;
    CopyEntryKind kind = CopyEntryKind::regularFile;
    dev_t device = 0;
    ino_t inode = 0;
    // Regular files only: the size and modification time the data was copied at.
    int64_t size = 0;
    timespec modified{};

    static constexpr size_t noParent = ~size_t{0};
};

// Every entry a copy read, each folder before its entries.
using CopiedEntries = std::vector<CopiedEntry>;

// The most a single data step copies between two progress reports, so a stop takes effect
// within one chunk.
inline constexpr int64_t copyChunkBytes = int64_t{8} << 20;

// Copies the item at source to target, descending into folders. Blocks: run it on a worker.
//
// The walk is physical: symbolic links are copied as links at every depth, FIFOs, sockets and
// device nodes are recreated, folders are recreated with their entries. Regular files are
// cloned where the file system can, else copied in the kernel, else read and written. Mode,
// owner and group (where permitted; set-user-ID and set-group-ID are dropped when the owner
// cannot be kept), access and modification times to the nanosecond and extended attributes are
// carried over as far as the target file system allows; a folder gets its mode and times after
// its entries, so a read-only folder can still be filled.
//
// The target must not exist, not even as a dangling link (the copy fails with EEXIST). The
// first entry that fails ends the whole copy with its error, and a stop ends it likewise.
// Entries finished before stay in place (folders then keep the private mode 0700 they were
// made with), but a file whose data copy failed or was stopped is removed, so no partial file is
// left behind.
//
// When copied is given, every entry that was copied is appended to it as its source was when it
// was read.
[[nodiscard]] CopyResult copyRecursively(const QByteArray &source, const QByteArray &target,
                                         const CopyCallback &callback,
                                         CopiedEntries *copied = nullptr);

} // namespace Bifold
