#include "UserDefaults.h"

#include <QHash>
#include <QSettings>
#include <QVariant>

#include <memory>

namespace Bifold {

namespace {

// QSettings keeps what it reads from its INI file as text, so a stored "true" comes back as a
// string; only the two spellings a Boolean is written as count.
std::optional<bool> booleanValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == u"true")
            return true;
        if (text == u"false")
            return false;
    }
    return std::nullopt;
}

} // namespace

UserDefaults UserDefaults::live()
{
    const auto settings = [] {
        return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("bifold"),
                         QStringLiteral("bifold"));
    };
    return UserDefaults{
        .boolForKey = [settings](const QString &key) -> std::optional<bool> {
            return booleanValue(settings().value(key));
        },
        .setBool =
            [settings](const QString &key, bool value) {
                auto stored = settings();
                stored.setValue(key, value);
                stored.sync();
            },
    };
}

UserDefaults UserDefaults::inMemory()
{
    auto store = std::make_shared<QHash<QString, bool>>();
    return UserDefaults{
        .boolForKey = [store](const QString &key) -> std::optional<bool> {
            const auto found = store->constFind(key);
            if (found == store->cend())
                return std::nullopt;
            return *found;
        },
        .setBool = [store](const QString &key, bool value) { store->insert(key, value); },
    };
}

} // namespace Bifold
