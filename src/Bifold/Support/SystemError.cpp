#include "SystemError.h"

#include <cstring>

namespace Bifold {

QString systemErrorDescription(int error)
{
    // strerror_r (GNU form) is safe on worker threads, unlike strerror.
    char buffer[256];
    const char *text = strerror_r(error, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

} // namespace Bifold
