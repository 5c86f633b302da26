/*
 * Keeps the selected icon in step with the settings store and the application. Both actions update
 * m_icon, announce the change and then call the client; a tap also stores the choice, before the
 * client runs.
 */
#include "SettingsModel.h"

#include "Bifold/Dependency/Dependencies.h"
#include "Settings/SettingsStore.h"

namespace Bifold {

SettingsModel::SettingsModel(QObject *parent)
    : SettingsModel(SettingsStore::standard(), parent)
{}

SettingsModel::SettingsModel(std::shared_ptr<SettingsStore> store, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(store))
    , m_appIconClient(Dependencies::current().value<AppIconClient>())
{
    // Assigned directly, since nothing can be connected to iconChanged during construction.
    m_icon = m_settings->values().appIcon;
}

SettingsModel::~SettingsModel() = default;

void SettingsModel::task()
{
    // The store can be shared, so its choice may have changed since this model last read it.
    m_changes.assign(m_icon, m_settings->values().appIcon, &SettingsModel::iconChanged);
    m_changes.announce();
    m_appIconClient.apply(m_icon);
}

void SettingsModel::iconButtonTapped(AppIconChoice choice)
{
    m_changes.assign(m_icon, choice, &SettingsModel::iconChanged);
    m_changes.announce();
    m_settings->update([choice](SettingsValues &values) { values.appIcon = choice; });
    m_appIconClient.apply(choice);
}

} // namespace Bifold
