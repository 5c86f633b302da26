#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace Bifold {

// What choosing a quick action does. In SQL a kind is the text of its raw value.
enum class QuickActionKind {
    openFolder,    // open a folder in a panel
    showFavorites, // show the favorites menu
    run,           // run a command of the window
};

// Every kind, in declaration order.
inline constexpr std::array allQuickActionKinds{
    QuickActionKind::openFolder, QuickActionKind::showFavorites, QuickActionKind::run};

// "openFolder", "showFavorites", "run".
[[nodiscard]] QString rawValue(QuickActionKind kind);

// The kind whose raw value is exactly text (case-sensitive); nullopt for any other text.
[[nodiscard]] std::optional<QuickActionKind> quickActionKind(QStringView text);

[[nodiscard]] inline size_t qHash(QuickActionKind kind, size_t seed = 0) noexcept
{
    return ::qHash(rawValue(kind), seed);
}

} // namespace Bifold
