#pragma once

#include "Bifold/Support/ResourceBundle.h"

namespace Bifold {

// The Settings module's resource bundle, "SettingsPackage_Settings.bundle", found on first use.
// Ends the process with "unable to find bundle named SettingsPackage_Settings" when it is
// missing.
[[nodiscard]] const ResourceBundle &settingsBundle();

} // namespace Bifold
