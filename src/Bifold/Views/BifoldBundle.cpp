#include "BifoldBundle.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the resource's extern registration function, so it is called from
// global namespace. Referring to it also keeps the linker from dropping the compiled resources.
static void registerBifoldResources()
{
    Q_INIT_RESOURCE(Bifold);
}

namespace Bifold {

const ResourceBundle &bifoldBundle()
{
    static const ResourceBundle bundle = [] {
        registerBifoldResources();
        return ResourceBundle::locate(u"BifoldPackage_Bifold");
    }();
    return bundle;
}

} // namespace Bifold
