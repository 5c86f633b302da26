#include "Help.h"

#include "Help/HelpBundle.h"
#include "Help/HelpDocument.h"

#include <QFile>
#include <QStringDecoder>
#include <QtGlobal>

#include <optional>

namespace Bifold::Help {

namespace {

QList<HelpSection> readSections()
{
    const std::optional<QString> path = helpBundle().resourcePath(u"README", u"md");
    if (!path)
        qFatal("the help document README.md is missing from HelpPackage_Help");
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the help document cannot be read: %s", qUtf8Printable(file.errorString()));
    const QByteArray bytes = file.readAll();
    // Stateless, so that a sequence cut off at the end counts as an error as well.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        qFatal("the help document is not valid UTF-8");
    return HelpDocument::sections(text);
}

} // namespace

const QList<HelpSection> &sections()
{
    // A function-local static: concurrent first callers wait for the one that builds it.
    static const QList<HelpSection> sections = readSections();
    return sections;
}

} // namespace Bifold::Help
