/*
 * Ties each kind to its database text in one switch, which the reverse lookup searches as well.
 */
#include "QuickActionKind.h"

using namespace Qt::StringLiterals;

namespace Bifold {

QString rawValue(QuickActionKind kind)
{
    switch (kind) {
    case QuickActionKind::openFolder:
        return u"openFolder"_s;
    case QuickActionKind::showFavorites:
        return u"showFavorites"_s;
    case QuickActionKind::run:
        return u"run"_s;
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<QuickActionKind> quickActionKind(QStringView text)
{
    // A new kind is recognised only once it is also listed in allQuickActionKinds.
    for (const QuickActionKind kind : allQuickActionKinds) {
        if (text == rawValue(kind))
            return kind;
    }
    return std::nullopt;
}

} // namespace Bifold
