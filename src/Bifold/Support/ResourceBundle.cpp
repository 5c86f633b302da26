#include "ResourceBundle.h"

#include <QFileInfo>
#include <QtGlobal>

namespace Bifold {

ResourceBundle ResourceBundle::locate(QStringView baseName)
{
    // Qt resources have one tree for the whole process, so the bundle has exactly one place to
    // be, whichever module or executable carries it.
    QString path = QStringLiteral(":/");
    path.append(baseName).append(u".bundle");
    if (!QFileInfo(path).isDir())
        qFatal("unable to find bundle named %s", qUtf8Printable(baseName.toString()));
    return ResourceBundle(std::move(path));
}

std::optional<QString> ResourceBundle::resourcePath(QStringView name, QStringView extension) const
{
    QString path = m_path;
    path.append(u'/').append(name);
    if (!extension.isEmpty())
        path.append(u'.').append(extension);
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

} // namespace Bifold
