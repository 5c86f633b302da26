/*
 * Gathers a file's bytes through one fixed buffer, chunk by chunk, until end of file or the cap.
 */
#include "SmallFile.h"

#include "Bifold/Support/UniqueFd.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace Bifold {

std::optional<QByteArray> readSmallFile(const char *path, qsizetype maximumSize)
{
    const UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
    if (!fd)
        return std::nullopt;
    QByteArray contents;
    std::array<char, 16384> buffer{};
    while (contents.size() < maximumSize) {
        // The last request shrinks to the room left: with a cap of 20000, a full first read of
        // 16384 leaves 3616.
        const auto wanted = static_cast<size_t>(std::min<qsizetype>(
            static_cast<qsizetype>(buffer.size()), maximumSize - contents.size()));
        const ssize_t count = ::read(fd.get(), buffer.data(), wanted);
        if (count < 0 && errno == EINTR)
            continue;
        // An error midway discards the bytes already gathered, whereas an empty file gives an
        // empty array.
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break;
        contents.append(buffer.data(), count);
    }
    return contents;
}

} // namespace Bifold
