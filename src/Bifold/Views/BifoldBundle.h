#pragma once

#include "Bifold/Support/ResourceBundle.h"

namespace Bifold {

// The main module's resource bundle, "BifoldPackage_Bifold.bundle" (the file-kind images of the
// panel rows, drawn by scripts/draw-file-kind-icons, and the application icon AppIcon-N at 16 to
// 256 pixels, drawn by scripts/draw-app-icon), found on first use. Ends the process with
// "unable to find bundle named BifoldPackage_Bifold" when it is missing.
[[nodiscard]] const ResourceBundle &bifoldBundle();

} // namespace Bifold
