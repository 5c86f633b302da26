/*
 * Converts a choice to its stored text and back, with parsing built on rawValue so that both
 * directions share one spelling.
 */
#include "AppIconChoice.h"

namespace Bifold {

QString rawValue(AppIconChoice choice)
{
    switch (choice) {
    case AppIconChoice::standard:
        return QStringLiteral("standard");
    case AppIconChoice::quillmark:
        return QStringLiteral("quillmark");
    }
    Q_UNREACHABLE();
}

std::optional<AppIconChoice> appIconChoice(QStringView rawValue)
{
    // A choice absent from allAppIconChoices would not be recognised.
    for (const AppIconChoice choice : allAppIconChoices) {
        if (rawValue == Bifold::rawValue(choice))
            return choice;
    }
    return std::nullopt;
}

} // namespace Bifold
