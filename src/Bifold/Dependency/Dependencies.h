#pragma once

#include "Bifold/Dependency/DiskClient.h"
#include "Bifold/Dependency/UserDefaults.h"
#include "Bifold/Dependency/WorkspaceClient.h"

#include <memory>

namespace Bifold {

class DatabasePool;

// The dependency container: the service records and the default database that every model
// looks up, with a live value for the program, a preview value with sample data and a test
// value whose operations report that they are not implemented.
//
// current() is the value in force; ScopedDependencies installs another for the lifetime of a
// scope (tests). Both are main-thread operations; workers receive what they need as arguments.
struct Dependencies
{
    enum class Context { live, preview, test };

    Context context = Context::live;
    DiskClient diskClient;
    WorkspaceClient workspaceClient;
    UserDefaults userDefaults;

    // The program's database, installed once at start-up by bootstrapDatabase(); empty before.
    std::shared_ptr<DatabasePool> defaultDatabase;

    [[nodiscard]] static Dependencies live();
    [[nodiscard]] static Dependencies preview();
    [[nodiscard]] static Dependencies test();

    [[nodiscard]] static Dependencies &current();
};

// Installs a container for as long as it lives, then restores the one before it.
class ScopedDependencies
{
public:
    explicit ScopedDependencies(Dependencies dependencies);
    ~ScopedDependencies();

    ScopedDependencies(const ScopedDependencies &) = delete;
    ScopedDependencies &operator=(const ScopedDependencies &) = delete;

    [[nodiscard]] Dependencies &operator*() { return Dependencies::current(); }
    [[nodiscard]] Dependencies *operator->() { return &Dependencies::current(); }

private:
    Dependencies m_previous;
};

} // namespace Bifold
