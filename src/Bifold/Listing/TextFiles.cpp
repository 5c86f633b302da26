#include "TextFiles.h"

#include "Bifold/Listing/ItemIdentity.h"
#include "Bifold/Listing/RegularFiles.h"
#include "Bifold/Listing/SymlinkResolution.h"
#include "Bifold/Listing/TextBytes.h"
#include "Bifold/Support/Cancellation.h"
#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/SystemError.h"
#include "Bifold/Support/UniqueFd.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Bifold::PanelListing {

namespace {

// Both modes keep at most one MiB; view mode reads one byte more to learn whether the file goes on.
constexpr qsizetype textLimit = 1'048'576;
constexpr qsizetype readLimit = textLimit + 1;

[[noreturn]] void throwSystemError(int error)
{
    throw DiskActionError(systemErrorDescription(error));
}

[[nodiscard]] QString notTextMessage()
{
    return QCoreApplication::translate("PanelListing", "This file is not text.");
}

[[noreturn]] void throwNotText()
{
    throw DiskActionError(notTextMessage());
}

[[noreturn]] void throwTooLarge()
{
    throw DiskActionError(
        QCoreApplication::translate("PanelListing", "This file is too large to edit."));
}

// The size of the item at the path itself (for a link, the link's own size): a cheap first
// refusal of large files that needs no open.
[[nodiscard]] std::optional<uint64_t> fileByteCount(const FileURL &url)
{
    struct stat status{};
    if (::lstat(url.encodedPath().constData(), &status) != 0)
        return std::nullopt;
    return static_cast<uint64_t>(status.st_size);
}

// Text exactly as the bytes hold it: a leading byte-order mark stays part of the text, so that
// saving an opened file does not change what the user did not touch.
[[nodiscard]] QString decodedText(std::string_view bytes)
{
    if (!isText(bytes))
        throwNotText();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

void writeAll(int fd, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count =
            ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throwSystemError(errno);
        }
        written += count;
    }
}

// Gives the new file what the replaced one had: owner and group, permission bits and extended
// attributes (which also carry access control lists). Each is kept where the system permits it;
// an unprivileged user cannot give a file away, and some attribute namespaces are reserved.
void keepAttributes(int fd, const QByteArray &originalPath, const struct stat &original)
{
    if (original.st_uid != ::geteuid() || original.st_gid != ::getegid()) {
        if (::fchown(fd, original.st_uid, original.st_gid) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), original.st_gid);
    }
    // After the change of owner, which clears the set-user-ID and set-group-ID bits.
    (void)::fchmod(fd, original.st_mode & 07777);

    const ssize_t listSize = ::listxattr(originalPath.constData(), nullptr, 0);
    if (listSize <= 0)
        return;
    QByteArray names(listSize, Qt::Uninitialized);
    const ssize_t namesLength =
        ::listxattr(originalPath.constData(), names.data(), static_cast<size_t>(names.size()));
    if (namesLength <= 0)
        return;
    names.truncate(namesLength);
    for (const QByteArray &key : names.split('\0')) {
        if (key.isEmpty())
            continue;
        const ssize_t valueSize = ::getxattr(originalPath.constData(), key.constData(), nullptr, 0);
        if (valueSize < 0)
            continue;
        QByteArray value(valueSize, Qt::Uninitialized);
        const ssize_t valueLength = ::getxattr(originalPath.constData(), key.constData(),
                                               value.data(), static_cast<size_t>(value.size()));
        if (valueLength < 0)
            continue;
        (void)::fsetxattr(fd, key.constData(), value.constData(), static_cast<size_t>(valueLength),
                          0);
    }
}

} // namespace

FileTextContents readText(const FileURL &url, FileTextMode mode, const std::stop_token &stop)
{
    throwIfCancelled(stop);
    const QByteArray path = url.encodedPath();

    if (mode == FileTextMode::edit) {
        if (const std::optional<uint64_t> size = fileByteCount(url);
            size && *size > static_cast<uint64_t>(textLimit))
            throwTooLarge();
        struct stat status{};
        const UniqueFd file = openRegularFile(path, status, notTextMessage());
        // The size of the file itself, also behind a link, refuses it before anything is read.
        if (status.st_size > textLimit)
            throwTooLarge();
        const QByteArray bytes = readFilePrefix(file.get(), readLimit, status.st_size);
        // The file may have grown since it was measured.
        if (bytes.size() > textLimit)
            throwTooLarge();
        return {decodedText(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))),
                false};
    }

    struct stat status{};
    const UniqueFd file = openRegularFile(path, status, notTextMessage());
    const QByteArray bytes = readFilePrefix(file.get(), readLimit, status.st_size);
    const bool isTruncated = bytes.size() > textLimit;
    std::string_view prefix(bytes.constData(), static_cast<size_t>(bytes.size()));
    if (isTruncated)
        prefix = boundedTextPrefix(prefix.substr(0, static_cast<size_t>(textLimit)));
    return {decodedText(prefix), isTruncated};
}

void writeText(const QString &text, const FileURL &url, const std::stop_token &stop)
{
    throwIfCancelled(stop);
    // Editing through a link rewrites the file it leads to; the link itself stays.
    const FileURL target = resolvingSymlinks(url);
    const QByteArray path = target.encodedPath();
    const QByteArray bytes = text.toUtf8();

    struct stat original{};
    const bool replacesFile = ::stat(path.constData(), &original) == 0;

    // The new contents go to a hidden file beside the target, which then takes the target's place
    // in one step: a failure at any point leaves the old contents as they were.
    const QByteArray temporary = temporaryURL(target.deletingLastPathComponent()).encodedPath();
    UniqueFd file(::open(temporary.constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         replacesFile ? 0600 : 0666));
    if (!file)
        throwSystemError(errno);
    try {
        writeAll(file.get(), bytes);
        if (replacesFile)
            keepAttributes(file.get(), path, original);
        if (::fsync(file.get()) != 0)
            throwSystemError(errno);
        if (::close(file.release()) != 0)
            throwSystemError(errno);
        if (::rename(temporary.constData(), path.constData()) != 0)
            throwSystemError(errno);
    } catch (...) {
        ::unlink(temporary.constData());
        throw;
    }
}

} // namespace Bifold::PanelListing
