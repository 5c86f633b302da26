#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace Bifold {

// The program's few stored preferences, Boolean values by key. A stored value that is not a
// Boolean reads as absent.
//
// The live value keeps them in the program's settings file; the preview and test values keep
// them in memory, shared by every copy of the record, so two models made in one test see each
// other's writes. Main thread.
struct UserDefaults
{
    std::function<std::optional<bool>(const QString &key)> boolForKey;
    std::function<void(const QString &key, bool value)> setBool;

    [[nodiscard]] static UserDefaults live();
    [[nodiscard]] static UserDefaults inMemory();
};

} // namespace Bifold
