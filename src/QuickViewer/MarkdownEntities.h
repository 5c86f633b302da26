#pragma once

#include <QString>

#include <optional>
#include <string_view>

namespace Bifold {

// The text of an HTML5 named character reference, given its name without "&" and ";"
// ("amp" gives "&"); nothing for a name the list does not hold. Names are case-sensitive.
[[nodiscard]] std::optional<QString> namedEntityText(std::string_view name);

} // namespace Bifold
