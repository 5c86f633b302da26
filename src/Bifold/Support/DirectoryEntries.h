#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <span>
#include <string_view>

namespace Bifold {

// One entry of a folder as the kernel lists it: its name (NUL-terminated in place) and its
// d_type (DT_UNKNOWN when the file system does not say).
struct DirectoryEntry
{
    const char *name;
    unsigned char type;

    [[nodiscard]] std::string_view nameView() const noexcept { return name; }
};

// Reads every entry of the open folder fd with getdents64 into buffer, leaving out "." and "..".
// onEntry(const DirectoryEntry &) is called for each entry and returns false to stop the read;
// onFilled() runs after each filled buffer's entries. Interrupted reads are retried.
//
// Returns 0 at the end of the folder or when onEntry stopped, else the errno of the failed read.
// Blocks; one system call per buffer, no allocation.
template <typename OnEntry, typename OnFilled>
int readDirectoryEntries(int fd, std::span<char> buffer, OnEntry &&onEntry, OnFilled &&onFilled)
{
    for (;;) {
        const ssize_t filled = ::getdents64(fd, buffer.data(), buffer.size());
        if (filled == 0)
            return 0;
        if (filled < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        for (ssize_t offset = 0; offset < filled;) {
            // The kernel pads every record to 8 bytes and the buffer comes from the allocator,
            // so the header is read in place.
            const auto *record = reinterpret_cast<const dirent64 *>(buffer.data() + offset);
            offset += record->d_reclen;
            const char *name = record->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            if (!onEntry(DirectoryEntry{name, record->d_type}))
                return 0;
        }
        onFilled();
    }
}

template <typename OnEntry>
int readDirectoryEntries(int fd, std::span<char> buffer, OnEntry &&onEntry)
{
    return readDirectoryEntries(fd, buffer, std::forward<OnEntry>(onEntry), [] {});
}

} // namespace Bifold
