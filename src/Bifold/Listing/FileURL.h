#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include <string_view>

namespace Bifold {

// A local file URL, held as its decoded path exactly as given: "/a/b" and "/a/b/" are two
// different URLs. Names that are not valid UTF-8 are kept losslessly (see FileNameEncoding.h),
// and encodedPath() gives the bytes every system call must receive.
//
// A value type without I/O: nothing here looks at the file system.
class FileURL
{
public:
    FileURL() = default;

    // An absolute path such as "/home/user/notes.txt"; taken as it stands.
    [[nodiscard]] static FileURL fromPath(QString path);
    // The raw bytes of a path as the kernel reports it.
    [[nodiscard]] static FileURL fromEncodedPath(std::string_view bytes);
    // A file: URL from outside (drag and drop); an empty URL when it is not a local file: not the
    // file scheme, or a host other than none, "localhost" or this machine's name.
    [[nodiscard]] static FileURL fromQUrl(const QUrl &url);

    [[nodiscard]] bool isEmpty() const noexcept { return m_path.isEmpty(); }
    [[nodiscard]] const QString &path() const noexcept { return m_path; }
    [[nodiscard]] QByteArray encodedPath() const;
    [[nodiscard]] bool hasDirectoryPath() const noexcept { return m_path.endsWith(u'/'); }

    // "." components removed and ".." applied lexically; a trailing "/" stays. "/.." is "/".
    [[nodiscard]] FileURL standardized() const;
    // The standardized path with one trailing "/" dropped; "/" stays "/". Paths are compared
    // and volumes and search hits are identified in this form.
    [[nodiscard]] QString canonicalPath() const;

    // The last component ("b" for "/a/b" and "/a/b/"); "/" for the root.
    [[nodiscard]] QString lastPathComponent() const;
    // The path with one component appended, without a trailing "/".
    [[nodiscard]] FileURL appending(const QString &component) const;
    // The parent folder, written with a trailing "/" ("/a/b" gives "/a/"); the root is its own
    // parent.
    [[nodiscard]] FileURL deletingLastPathComponent() const;

    // A file: URL for the edges of the program (drag and drop, other applications), percent
    // encoded from the exact bytes of the path.
    [[nodiscard]] QUrl toQUrl() const;

    friend bool operator==(const FileURL &, const FileURL &) = default;

private:
    explicit FileURL(QString path)
        : m_path(std::move(path))
    {}

    QString m_path;
};

[[nodiscard]] inline size_t qHash(const FileURL &url, size_t seed = 0) noexcept
{
    return qHash(url.path(), seed);
}

} // namespace Bifold
