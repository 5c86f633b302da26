/*
 * Picks the home path from its first non-empty source, then trims it.
 */
#include "HomeDirectory.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace Bifold {

QByteArray homeDirectoryPath()
{
    QByteArray home = qgetenv("HOME");
    if (home.isEmpty()) {
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd *found = nullptr;
        // getpwuid_r also returns 0 when no entry matches, hence the test of found; pw_dir may
        // point into buffer, so it is copied here.
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
            found != nullptr && found->pw_dir != nullptr)
            home = found->pw_dir;
    }
    while (home.size() > 1 && home.endsWith('/'))
        home.chop(1);
    if (home.isEmpty())
        home = "/";
    return home;
}

} // namespace Bifold
