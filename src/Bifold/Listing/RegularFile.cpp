#include "RegularFile.h"

#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/SystemError.h"

#include <fcntl.h>

#include <cerrno>

namespace Bifold::PanelListing {

namespace {

[[noreturn]] void throwSystemError(int error)
{
    throw DiskActionError(systemErrorDescription(error));
}

void checkKind(const struct stat &status, const QString &refusal)
{
    if (S_ISDIR(status.st_mode))
        throwSystemError(EISDIR);
    if (!S_ISREG(status.st_mode))
        throw DiskActionError(refusal);
}

} // namespace

UniqueFd openRegularFile(const QByteArray &path, struct stat &status, const QString &refusal)
{
    // A FIFO, socket or device is refused before it is opened, and the opened descriptor is
    // checked again, because the item may have been swapped in between. O_NONBLOCK keeps even
    // that second case from waiting for a writer that never comes.
    if (::stat(path.constData(), &status) != 0)
        throwSystemError(errno);
    checkKind(status, refusal);
    UniqueFd file(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file)
        throwSystemError(errno);
    if (::fstat(file.get(), &status) != 0)
        throwSystemError(errno);
    checkKind(status, refusal);
    return file;
}

} // namespace Bifold::PanelListing
