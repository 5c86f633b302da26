#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace Bifold {

// The application icon the user chose: the program's own or the alternative "Quillmark"
// artwork. The raw values are what the settings file stores.
enum class AppIconChoice { standard, quillmark };

// Every choice in the order the Settings window shows them.
inline constexpr std::array allAppIconChoices = {AppIconChoice::standard, AppIconChoice::quillmark};

// "standard" or "quillmark".
[[nodiscard]] QString rawValue(AppIconChoice choice);

// The choice whose raw value is exactly rawValue (case-sensitive); nothing for any other text.
[[nodiscard]] std::optional<AppIconChoice> appIconChoice(QStringView rawValue);

} // namespace Bifold
