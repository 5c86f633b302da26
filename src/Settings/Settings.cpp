/*
 * Passes the icon choice held by the standard settings store to the dependency container's client.
 */
#include "Settings.h"

#include "Bifold/Dependency/Dependencies.h"
#include "Settings/AppIconClient.h"
#include "Settings/SettingsStore.h"

namespace Bifold {

void applyStoredAppIcon()
{
    const auto client = Dependencies::current().value<AppIconClient>();
    client.apply(SettingsStore::standard()->values().appIcon);
}

} // namespace Bifold
