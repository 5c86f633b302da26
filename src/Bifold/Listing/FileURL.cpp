/*
 * Paths enter as text, raw bytes or a file: URL and are all held as one decoded string. The URL
 * conversions in both directions go through the encoded bytes, so a name that is not valid UTF-8
 * survives the round trip. The derived paths are plain string edits that return new values, and
 * only standardized() and canonicalPath() resolve "." and "..".
 */
#include "FileURL.h"

#include "Bifold/Support/FileNameEncoding.h"

#include <QList>
#include <QSysInfo>

namespace Bifold {

FileURL FileURL::fromPath(QString path)
{
    return FileURL(std::move(path));
}

FileURL FileURL::fromEncodedPath(std::string_view bytes)
{
    return FileURL(decodeFileName(bytes));
}

FileURL FileURL::fromQUrl(const QUrl &url)
{
    if (!url.isLocalFile())
        return {};
    // A file URL names a file on the machine in its host: one of another machine must not be
    // read as the local file with the same path.
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(u"localhost", Qt::CaseInsensitive) != 0 &&
        host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) != 0)
        return {};
    // The fully encoded path is pure ASCII, so Latin-1 loses nothing. Decoding it to bytes here
    // keeps an escape such as %FF as the single byte 0xFF.
    const QByteArray encoded = url.path(QUrl::FullyEncoded).toLatin1();
    const QByteArray bytes = QByteArray::fromPercentEncoding(encoded);
    return fromEncodedPath(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

QByteArray FileURL::encodedPath() const
{
    return encodeFileName(m_path);
}

FileURL FileURL::standardized() const
{
    if (m_path.isEmpty())
        return *this;
    const bool absolute = m_path.startsWith(u'/');
    QList<QStringView> parts;
    // Whether the last component read leaves the result naming a folder.
    bool endsAsDirectory = false;
    for (const QStringView part : QStringView(m_path).split(u'/', Qt::SkipEmptyParts)) {
        endsAsDirectory = false;
        if (part == u".") {
            endsAsDirectory = true;
        } else if (part == u"..") {
            endsAsDirectory = true;
            // A ".." cancels a preceding name but not a kept "..", so "a/../../b" gives "../b". At
            // the start of an absolute path it is dropped: "/../b" gives "/b".
            if (!parts.isEmpty() && parts.last() != u"..")
                parts.removeLast();
            else if (!absolute)
                parts.append(part);
        } else {
            parts.append(part);
        }
    }
    if (m_path.endsWith(u'/'))
        endsAsDirectory = true;

    QString result;
    result.reserve(m_path.size());
    if (absolute)
        result.append(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            result.append(u'/');
        result.append(parts[i]);
    }
    // "/a/b/.." gives "/a/". With no parts left the slash is withheld, since it would turn "/"
    // into "//" and "a/.." into the root.
    if (endsAsDirectory && !parts.isEmpty())
        result.append(u'/');
    if (result.isEmpty())
        result = QStringLiteral(".");
    return FileURL(std::move(result));
}

QString FileURL::canonicalPath() const
{
    QString path = standardized().m_path;
    // The size test protects "/". One chop is enough because standardized() leaves at most one
    // trailing slash.
    if (path.size() >= 2 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QString FileURL::lastPathComponent() const
{
    QStringView path(m_path);
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (path == u"/")
        return m_path.isEmpty() ? QString() : QStringLiteral("/");
    const qsizetype slash = path.lastIndexOf(u'/');
    return path.mid(slash + 1).toString();
}

FileURL FileURL::appending(const QString &component) const
{
    if (m_path.endsWith(u'/'))
        return FileURL(m_path + component);
    return FileURL(m_path + u'/' + component);
}

FileURL FileURL::deletingLastPathComponent() const
{
    QStringView path(m_path);
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    // For "/a" and for "/" the slash is at 0, so both give "/"; a bare "a" has none and gives
    // "./".
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return FileURL(QStringLiteral("./"));
    return FileURL(path.left(slash + 1).toString());
}

QUrl FileURL::toQUrl() const
{
    // Separators stay readable, while "?", "#" and "%" in names are escaped and cannot start a
    // query, fragment or escape.
    const QByteArray encoded = encodedPath().toPercentEncoding("/");
    return QUrl::fromEncoded(QByteArrayLiteral("file://") + encoded, QUrl::StrictMode);
}

} // namespace Bifold
