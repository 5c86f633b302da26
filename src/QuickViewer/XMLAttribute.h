#pragma once

#include <QString>

namespace Bifold {

// One attribute of an XML element as written: its qualified name and its value with
// references resolved.
struct XMLAttribute
{
    QString name;
    QString value;

    friend bool operator==(const XMLAttribute &, const XMLAttribute &) = default;
};

} // namespace Bifold
