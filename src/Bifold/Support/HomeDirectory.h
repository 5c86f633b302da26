#pragma once

#include <QByteArray>

namespace Bifold {

// The user's home folder as the exact bytes of $HOME, else the password database's entry, else
// "/"; without a trailing "/" (except for "/" itself). Reads the environment only.
[[nodiscard]] QByteArray homeDirectoryPath();

} // namespace Bifold
