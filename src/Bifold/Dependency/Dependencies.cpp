/*
 * Assembles the containers for the program, previews and tests, and keeps the one in force in a
 * single static object that scopes swap out and back.
 */
#include "Dependencies.h"

#include <utility>

namespace Bifold {

Dependencies Dependencies::live()
{
    Dependencies dependencies;
    dependencies.context = Context::live;
    dependencies.diskClient = DiskClient::live();
    dependencies.workspaceClient = WorkspaceClient::live();
    dependencies.userDefaults = UserDefaults::live();
    return dependencies;
}

Dependencies Dependencies::preview()
{
    Dependencies dependencies;
    dependencies.context = Context::preview;
    dependencies.diskClient = DiskClient::preview();
    dependencies.workspaceClient = WorkspaceClient::preview();
    dependencies.userDefaults = UserDefaults::inMemory();
    return dependencies;
}

Dependencies Dependencies::test()
{
    Dependencies dependencies;
    dependencies.context = Context::test;
    dependencies.diskClient = DiskClient::test();
    dependencies.workspaceClient = WorkspaceClient::test();
    dependencies.userDefaults = UserDefaults::inMemory();
    return dependencies;
}

Dependencies &Dependencies::current()
{
    // Built on the first call, even when that call comes from a scope about to replace it.
    static Dependencies installed = live();
    return installed;
}

ScopedDependencies::ScopedDependencies(Dependencies dependencies)
    : m_previous(std::exchange(Dependencies::current(), std::move(dependencies)))
{}

// Nested scopes must end in reverse order of creation, or an outer one's container is put back too
// early. References from current() stay valid, but their contents change.
ScopedDependencies::~ScopedDependencies()
{
    Dependencies::current() = std::move(m_previous);
}

} // namespace Bifold
