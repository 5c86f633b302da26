/*
 * Converts the settings record to and from JSON bytes; reading and writing share one key constant,
 * so they agree on the name.
 */
#include "SettingsValues.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

namespace Bifold {

namespace {

const QString appIconKey = QStringLiteral("appIcon");

} // namespace

std::optional<SettingsValues> SettingsValues::decode(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // The object check is separate because a top-level array such as [] parses without an error.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue appIcon = document.object().value(appIconKey);
    SettingsValues values;
    if (appIcon.isUndefined() || appIcon.isNull())
        return values;
    if (!appIcon.isString())
        return std::nullopt;
    // {"appIcon":"other"} ends here as standard, whereas {"appIcon":5} has already given nothing.
    values.appIcon = appIconChoice(appIcon.toString()).value_or(AppIconChoice::standard);
    return values;
}

QByteArray SettingsValues::encode() const
{
    return QJsonDocument(QJsonObject{{appIconKey, rawValue(appIcon)}})
        .toJson(QJsonDocument::Compact);
}

} // namespace Bifold
