#include "HelpBundle.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the resource's extern registration function, so it is called from
// global namespace. Referring to it also keeps the linker from dropping the compiled resources.
static void registerHelpResources()
{
    Q_INIT_RESOURCE(Help);
}

namespace Bifold {

const ResourceBundle &helpBundle()
{
    static const ResourceBundle bundle = [] {
        registerHelpResources();
        return ResourceBundle::locate(u"HelpPackage_Help");
    }();
    return bundle;
}

} // namespace Bifold
