/*
 * Maps the position of the alternative held in Case to a fixed id, so both must keep the same
 * order.
 */
#include "NamePrompt.h"

namespace Bifold {

QString NamePrompt::id() const
{
    switch (m_case.index()) {
    case 0:
        return QStringLiteral("rename");
    case 1:
        return QStringLiteral("moveSelectedToNewFolder");
    case 2:
        return QStringLiteral("newFolder");
    default:
        return QStringLiteral("newFile");
    }
}

} // namespace Bifold
