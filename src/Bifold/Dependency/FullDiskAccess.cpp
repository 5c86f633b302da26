/*
 * Tests access by opening the file and closing it unread.
 */
#include "FullDiskAccess.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace Bifold {

bool probeFullDiskAccess(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // Reads open's errno before another call can overwrite it.
    return errno != EPERM && errno != EACCES;
}

} // namespace Bifold
