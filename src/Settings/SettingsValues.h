#pragma once

#include "Settings/AppIconChoice.h"

#include <QByteArray>

#include <optional>

namespace Bifold {

// The program's settings record, stored as one JSON object: {"appIcon":"quillmark"}.
struct SettingsValues
{
    AppIconChoice appIcon = AppIconChoice::standard;

    // The record of a JSON document. A missing or null "appIcon" and any text but exactly
    // "quillmark" give standard; other members are ignored. Nothing when the bytes are not JSON,
    // the top level is not an object or "appIcon" is neither text nor null.
    [[nodiscard]] static std::optional<SettingsValues> decode(const QByteArray &json);

    // The compact JSON of the record, with "appIcon" as its only member.
    [[nodiscard]] QByteArray encode() const;

    friend bool operator==(const SettingsValues &, const SettingsValues &) = default;
};

} // namespace Bifold
