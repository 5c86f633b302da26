#pragma once

#include <QString>
#include <QStringView>

namespace Bifold::PanelListing {

// The key under which a name sorts case-insensitively: the name with canonical decomposition
// applied (so a precomposed and a decomposed "é" are the same) and its case folded. A lower-case
// ASCII name is its own key, shared without a copy. Pure.
[[nodiscard]] QString nameOrderKey(const QString &name);

// The order in which listings show names: by their keys (from nameOrderKey), not numerically, so
// "File10" comes before "File2"; names with the same key by their exact characters, so "README"
// comes before "Readme". Negative when the first name comes first. Pure.
[[nodiscard]] inline int compareNames(QStringView firstKey, QStringView firstName,
                                      QStringView secondKey, QStringView secondName) noexcept
{
    if (const int byKey = firstKey.compare(secondKey, Qt::CaseSensitive); byKey != 0)
        return byKey;
    return firstName.compare(secondName, Qt::CaseSensitive);
}

} // namespace Bifold::PanelListing
