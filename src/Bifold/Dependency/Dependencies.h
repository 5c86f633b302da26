#pragma once

#include "Bifold/Dependency/DiskClient.h"
#include "Bifold/Dependency/UserDefaults.h"
#include "Bifold/Dependency/WorkspaceClient.h"

#include <any>
#include <memory>
#include <typeindex>
#include <unordered_map>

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

    // A client of a module above the core, which this container cannot name: the value set
    // with set<Client>(), else Client's value for this container's context (Client::live(),
    // Client::preview() or Client::test()), made on first use and kept.
    template <typename Client> [[nodiscard]] Client value()
    {
        auto found = m_clients.find(typeid(Client));
        if (found == m_clients.end())
            found = m_clients.emplace(typeid(Client), valueForContext<Client>()).first;
        return std::any_cast<const Client &>(found->second);
    }

    // Puts client in place of the container's value of its type (tests, in a
    // ScopedDependencies).
    template <typename Client> void set(Client client)
    {
        m_clients.insert_or_assign(typeid(Client), std::any(std::move(client)));
    }

private:
    template <typename Client> [[nodiscard]] Client valueForContext() const
    {
        switch (context) {
        case Context::live:
            return Client::live();
        case Context::preview:
            return Client::preview();
        case Context::test:
            return Client::test();
        }
        return Client::test();
    }

    std::unordered_map<std::type_index, std::any> m_clients;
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
