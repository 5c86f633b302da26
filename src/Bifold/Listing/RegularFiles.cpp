#include "RegularFiles.h"

#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/SystemError.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace Bifold {

namespace {

[[noreturn]] void throwSystemError(int error)
{
    throw DiskActionError(systemErrorDescription(error));
}

} // namespace

// The kind is tested before the open and again on the opened descriptor, because the item may
// have been swapped in between. O_NONBLOCK keeps even that second case from waiting for a
// writer that never comes.
UniqueFd openRegularFile(const QByteArray &path, struct stat &status,
                         const QString &otherKindMessage)
{
    const auto checkKind = [&](const struct stat &kind) {
        if (S_ISDIR(kind.st_mode))
            throwSystemError(EISDIR);
        if (!S_ISREG(kind.st_mode))
            throw DiskActionError(otherKindMessage);
    };
    if (::stat(path.constData(), &status) != 0)
        throwSystemError(errno);
    checkKind(status);
    UniqueFd file(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file)
        throwSystemError(errno);
    if (::fstat(file.get(), &status) != 0)
        throwSystemError(errno);
    checkKind(status);
    return file;
}

QByteArray readFilePrefix(int fd, qsizetype count, off_t reportedSize)
{
    QByteArray bytes;
    bytes.resize(
        std::min(std::max<qsizetype>(static_cast<qsizetype>(reportedSize) + 1, 4096), count));
    qsizetype length = 0;
    while (length < count) {
        if (length == bytes.size())
            bytes.resize(std::min(count, bytes.size() * 2));
        const ssize_t got =
            ::read(fd, bytes.data() + length, static_cast<size_t>(bytes.size() - length));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throwSystemError(errno);
        }
        if (got == 0)
            break;
        length += got;
    }
    bytes.truncate(length);
    return bytes;
}

} // namespace Bifold
