#include "PanelFileGlyph.h"

#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QMutexLocker>

using namespace Qt::StringLiterals;

namespace Bifold {

namespace {

// The extension of a file name as a path's extension: what follows the last dot, unless that
// dot begins the name (".bashrc") or ends it ("name.").
QString pathExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.sliced(dot + 1).toLower();
}

PanelFileGlyph glyphOfExtension(const QString &extension)
{
    if (extension == u"md" || extension == u"markdown" || extension == u"mdown")
        return PanelFileGlyph::markdown();
    if (extension == u"html" || extension == u"htm")
        return PanelFileGlyph::html();

    // Judged by the extension alone: the database is asked about a made-up name.
    const QMimeDatabase database;
    const QList<QMimeType> types = database.mimeTypesForFileName(u"x."_s + extension);
    if (types.isEmpty())
        return PanelFileGlyph::symbol(u"doc"_s);
    const QMimeType &type = types.first();
    if (type.name().startsWith(u"image/"))
        return PanelFileGlyph::symbol(u"photo"_s);
    if (type.name().startsWith(u"video/"))
        return PanelFileGlyph::symbol(u"film"_s);
    if (type.inherits(u"text/html"_s))
        return PanelFileGlyph::html();
    if (type.name() == u"text/markdown")
        return PanelFileGlyph::markdown();
    return PanelFileGlyph::symbol(u"doc"_s);
}

} // namespace

PanelFileGlyph PanelFileGlyph::glyph(const PanelRow &row)
{
    switch (row.kind) {
    case PanelRow::Kind::parent:
        return symbol(u"arrow.uturn.backward"_s);
    case PanelRow::Kind::directory:
        return symbol(row.isSymlink ? u"link"_s : u"folder"_s);
    case PanelRow::Kind::file:
        if (row.isSymlink)
            return symbol(u"link"_s);
        return fileGlyph(row.fileURL ? row.fileURL->lastPathComponent() : row.title);
    case PanelRow::Kind::volume:
        return symbol(u"externaldrive"_s);
    }
    Q_UNREACHABLE();
    return symbol(u"doc"_s);
}

PanelFileGlyph PanelFileGlyph::fileGlyph(const QString &name)
{
    const QString extension = pathExtension(name);
    if (extension.isEmpty())
        return symbol(u"doc"_s);

    // A listing repeats a few extensions many times; the MIME database is asked once for each.
    static QMutex mutex;
    static QHash<QString, PanelFileGlyph> cache;
    {
        const QMutexLocker locker(&mutex);
        if (const auto found = cache.constFind(extension); found != cache.cend())
            return *found;
    }
    const PanelFileGlyph glyph = glyphOfExtension(extension);
    const QMutexLocker locker(&mutex);
    cache.insert(extension, glyph);
    return glyph;
}

} // namespace Bifold
