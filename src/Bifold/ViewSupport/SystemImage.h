#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

namespace Bifold {

// The program stores and passes symbol names in the form its records use ("house",
// "doc.text", "magnifyingglass"). These draw them: each known name maps to freedesktop icon
// theme names, tried in order, and to a glyph of the program's own drawn when the theme has
// none of them (or for a name the table does not know).

// The theme names tried for a symbol; empty for a name the table does not know.
[[nodiscard]] QStringList themeIconNames(const QString &symbol);

// The icon for a symbol: the first theme icon that exists, else the program's own glyph,
// drawn in the palette's text colour (its highlighted text colour in the selected mode, a
// secondary colour in the disabled mode). Never null; looked up once per symbol. Main thread.
[[nodiscard]] QIcon systemImage(const QString &symbol);

} // namespace Bifold
