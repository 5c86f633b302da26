#pragma once

#include "Bifold/Support/UniqueFd.h"

#include <QString>
#include <QStringView>

#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <stop_token>
#include <string>

namespace Bifold {

// The content test of the file search: does a file's UTF-8 text contain a piece of text,
// compared under full case folding without locale ("strasse" finds "Straße")?
//
// The text is trimmed of white space; a blank text means there is no content test. Files are
// read 64 KiB at a time. A file holding a zero byte in a chunk read before a match is binary and
// does not contain the text, nor does a file that is not valid UTF-8 up to the match. A match may
// span two chunks, also when a multi-byte character is split between them.
//
// One object serves one walk on one thread: it owns the read buffers.
class ContentSearch
{
public:
    explicit ContentSearch(QStringView text);

    // False when the trimmed text is empty, so that every file passes.
    [[nodiscard]] bool isActive() const noexcept { return m_active; }

    // Reads the open file from its current offset to the end or the first match. knownSize is
    // the size the file had when it was opened (negative when unknown); a short read that
    // reaches it is the end of the file. Throws OperationCancelled when stop is requested
    // before a chunk is read.
    [[nodiscard]] bool contains(int fd, long long knownSize, const std::stop_token &stop);

    // Opens name (relative to directoryFd, or AT_FDCWD for a path) for reading only when it is
    // a regular file: never follows a symbolic link, never blocks on a FIFO or a device, and
    // checks the opened descriptor with fstat, filling status. An invalid descriptor otherwise.
    [[nodiscard]] static UniqueFd openRegularFile(int directoryFd, const char *name,
                                                  struct stat &status);

    // The size of one read.
    static constexpr size_t chunkSize = 65536;

private:
    bool matchAsciiWindow(const char *bytes, size_t count);
    bool matchWindow(const char *bytes, size_t count);

    bool m_active = false;
    // The folded, composed needle.
    QString m_needle;
    // The folded needle when it is ASCII, so that ASCII text is searched as bytes.
    std::string m_asciiNeedle;
    bool m_needleIsAscii = false;
    // How many characters of examined text are carried into the next window.
    qsizetype m_keep = 0;
    // The same in bytes for ASCII text: one less than the folded ASCII needle's length, which
    // can exceed m_keep because a carriage return and line feed are one character.
    size_t m_asciiKeep = 0;

    // At most four undecoded bytes, then one chunk.
    std::unique_ptr<char[]> m_buffer;
    std::unique_ptr<char[]> m_lowered;
    // The last m_keep characters of the examined text, as UTF-8.
    std::string m_carry;
    bool m_carryIsAscii = true;
    std::string m_junction;
};

} // namespace Bifold
