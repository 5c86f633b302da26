#pragma once

#include "Bifold/Support/ResourceBundle.h"

namespace Bifold {

// The Help module's resource bundle, "HelpPackage_Help.bundle", found on first use. Ends the
// process with "unable to find bundle named HelpPackage_Help" when it is missing.
[[nodiscard]] const ResourceBundle &helpBundle();

} // namespace Bifold
