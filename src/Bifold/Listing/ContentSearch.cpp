#include "ContentSearch.h"

#include "Bifold/Listing/TextBytes.h"
#include "Bifold/Support/Cancellation.h"
#include "Bifold/Support/CaseFolding.h"
#include "Bifold/Support/FileNameEncoding.h"

#include <QTextBoundaryFinder>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Bifold {

namespace {

// Bytes of an incomplete UTF-8 sequence that wait in front of the next chunk.
constexpr size_t maximumPending = 4;

void lowerAscii(const char *from, size_t count, char *to) noexcept
{
    for (size_t index = 0; index < count; ++index) {
        const auto c = static_cast<unsigned char>(from[index]);
        to[index] = static_cast<char>(c + ((static_cast<unsigned char>(c - 'A') < 26) ? 32 : 0));
    }
}

bool containsBytes(const char *haystack, size_t count, const std::string &needle) noexcept
{
    return ::memmem(haystack, count, needle.data(), needle.size()) != nullptr;
}

qsizetype characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// The last count user-perceived characters of text (possibly a few more when the tail holds
// long combining sequences: carrying more text never invents a match).
QString lastCharacters(const QString &text, qsizetype count)
{
    if (count <= 0)
        return {};
    qsizetype tailStart = std::max<qsizetype>(0, text.size() - (count * 8 + 16));
    if (tailStart > 0 && text.at(tailStart).isLowSurrogate())
        --tailStart;
    const QString tail = text.mid(tailStart);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, tail);
    finder.toEnd();
    qsizetype position = tail.size();
    for (qsizetype step = 0; step < count; ++step) {
        const qsizetype previous = finder.toPreviousBoundary();
        if (previous < 0)
            break;
        position = previous;
    }
    return tail.mid(position);
}

} // namespace

ContentSearch::ContentSearch(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    m_active = !trimmed.isEmpty();
    if (!m_active)
        return;
    m_needle = foldedComposed(trimmed);
    m_needleIsAscii = isAscii(QStringView(m_needle));
    if (m_needleIsAscii)
        m_asciiNeedle = m_needle.toLatin1().toStdString();
    // Counted in folded characters: a needle "ß" is matched by "ss" split across two chunks.
    // Each character of the text folds to one or more, so carrying this many characters of the
    // text always carries enough of its folded form.
    m_keep = std::max<qsizetype>(0, characterCount(m_needle) - 1);
    m_asciiKeep = m_needleIsAscii ? std::max(static_cast<size_t>(m_keep), m_asciiNeedle.size() - 1)
                                  : static_cast<size_t>(m_keep);
    m_buffer = std::make_unique<char[]>(maximumPending + chunkSize);
    m_lowered = std::make_unique<char[]>(chunkSize + maximumPending);
}

UniqueFd ContentSearch::openRegularFile(int directoryFd, const char *name, struct stat &status)
{
    // O_NONBLOCK keeps a FIFO or a device that replaced a regular file from blocking the open;
    // O_NOCTTY keeps a terminal from becoming ours. Only what fstat confirms as a regular file
    // is read.
    UniqueFd file(
        ::openat(directoryFd, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!file)
        return {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    return file;
}

bool ContentSearch::contains(int fd, long long knownSize, const std::stop_token &stop)
{
    if (!m_active)
        return true;
    // The undecoded bytes of the previous chunk sit directly in front of the chunk, so that
    // every window is one contiguous run of bytes.
    char *const chunk = m_buffer.get() + maximumPending;
    size_t pending = 0;
    long long total = 0;
    m_carry.clear();
    m_carryIsAscii = true;
    for (;;) {
        throwIfCancelled(stop);
        const ssize_t read = ::read(fd, chunk, chunkSize);
        if (read < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        const auto count = static_cast<size_t>(read);
        if (count > 0 && std::memchr(chunk, 0, count) != nullptr)
            return false;
        total += read;
        const bool atEnd = count == 0;
        const char *window = chunk - pending;
        const size_t windowSize = pending + count;
        const size_t complete =
            atEnd ? windowSize
                  : PanelListing::boundedTextPrefix(std::string_view(window, windowSize)).size();
        if (complete > 0) {
            const std::string_view text(window, complete);
            const bool ascii = isAscii(text);
            if (ascii && m_carryIsAscii) {
                if (matchAsciiWindow(window, complete))
                    return true;
            } else {
                if (!ascii && !isValidUtf8(text))
                    return false;
                if (matchWindow(window, complete))
                    return true;
            }
        }
        // A short read that reaches the size the file had when it was opened is its end: at
        // the end, whatever is still undecoded is an incomplete sequence, so nothing can match.
        if (atEnd || (knownSize >= 0 && total >= knownSize && count < chunkSize))
            return false;
        const size_t rest = windowSize - complete;
        std::memmove(chunk - rest, window + complete, rest);
        pending = rest;
    }
}

bool ContentSearch::matchAsciiWindow(const char *bytes, size_t count)
{
    // Carrying more text than a match can need never invents one.
    const size_t keep = m_asciiKeep;
    if (m_needleIsAscii) {
        // ASCII folds only to ASCII, so comparing lowered bytes is the folded comparison.
        char *const lowered = m_lowered.get();
        lowerAscii(bytes, count, lowered);
        if (containsBytes(lowered, count, m_asciiNeedle))
            return true;
        if (keep > 0 && !m_carry.empty()) {
            // A match that starts in the carried text ends within the first keep bytes.
            m_junction.assign(m_carry);
            m_junction.append(lowered, std::min(keep, count));
            lowerAscii(m_junction.data(), m_junction.size(), m_junction.data());
            if (containsBytes(m_junction.data(), m_junction.size(), m_asciiNeedle))
                return true;
        }
    }
    // A needle that stays non-ASCII after folding cannot occur in ASCII text; only the carry
    // moves on.
    if (count >= keep) {
        m_carry.assign(bytes + count - keep, keep);
    } else {
        m_carry.append(bytes, count);
        if (m_carry.size() > keep)
            m_carry.erase(0, m_carry.size() - keep);
    }
    return false;
}

bool ContentSearch::matchWindow(const char *bytes, size_t count)
{
    QString window = QString::fromUtf8(m_carry.data(), static_cast<qsizetype>(m_carry.size()));
    window.append(QString::fromUtf8(bytes, static_cast<qsizetype>(count)));
    if (foldedComposed(QStringView(window)).contains(m_needle))
        return true;
    m_carry = lastCharacters(window, m_keep).toStdString();
    m_carryIsAscii = isAscii(std::string_view(m_carry));
    return false;
}

} // namespace Bifold
