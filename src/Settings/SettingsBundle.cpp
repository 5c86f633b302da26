#include "SettingsBundle.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the resource's extern registration function, so it is called from
// global namespace. Referring to it also keeps the linker from dropping the compiled resources.
static void registerSettingsResources()
{
    Q_INIT_RESOURCE(Settings);
}

namespace Bifold {

const ResourceBundle &settingsBundle()
{
    static const ResourceBundle bundle = [] {
        registerSettingsResources();
        return ResourceBundle::locate(u"SettingsPackage_Settings");
    }();
    return bundle;
}

} // namespace Bifold
