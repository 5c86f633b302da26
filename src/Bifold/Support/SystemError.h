#pragma once

#include <QString>

namespace Bifold {

// The system's description of an errno value (strerror text), as shown to the user.
[[nodiscard]] QString systemErrorDescription(int error);

} // namespace Bifold
