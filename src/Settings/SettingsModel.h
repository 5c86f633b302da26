#pragma once

#include "Bifold/Support/ObservedChanges.h"
#include "Settings/AppIconChoice.h"
#include "Settings/AppIconClient.h"

#include <QObject>

#include <memory>

namespace Bifold {

class SettingsStore;

// The Settings window's state: the icon choice shown as selected. Main thread.
//
// icon notifies only when it really changes.
class SettingsModel : public QObject
{
    Q_OBJECT

public:
    // Works on the program's settings file, with the dependency container's AppIconClient.
    explicit SettingsModel(QObject *parent = nullptr);
    // Works on store instead.
    explicit SettingsModel(std::shared_ptr<SettingsStore> store, QObject *parent = nullptr);
    ~SettingsModel() override;

    [[nodiscard]] AppIconChoice icon() const noexcept { return m_icon; }

    // Each time the window is shown: selects the stored choice and applies it.
    void task();

    // Selects choice, stores it and applies it, also when it was selected already.
    void iconButtonTapped(AppIconChoice choice);

Q_SIGNALS:
    void iconChanged();

private:
    ObservedChanges<SettingsModel> m_changes{this, {&SettingsModel::iconChanged}};
    AppIconChoice m_icon = AppIconChoice::standard;
    std::shared_ptr<SettingsStore> m_settings;
    AppIconClient m_appIconClient;
};

} // namespace Bifold
