#include "QuickViewerFileType.h"

#include <QMimeDatabase>

using namespace Qt::StringLiterals;

namespace Bifold::QuickViewerFileType {

QMimeType type(const FileURL &url)
{
    const QMimeDatabase database;
    if (url.hasDirectoryPath())
        return database.mimeTypeForName(u"inode/directory"_s);
    // MatchExtension looks at the name's glob patterns only; the other modes open the file.
    return database.mimeTypeForFile(url.lastPathComponent(), QMimeDatabase::MatchExtension);
}

QString lowerCasedExtension(const FileURL &url)
{
    if (url.hasDirectoryPath())
        return {};
    const QString name = url.lastPathComponent();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return {};
    return name.mid(dot + 1).toLower();
}

} // namespace Bifold::QuickViewerFileType
