#pragma once

#include "Bifold/Listing/SelectionMask.h"

#include <QString>
#include <QStringView>

#include <string_view>
#include <vector>

namespace Bifold {

// The name test of the file search. The pattern is trimmed; a blank pattern matches every
// name; a pattern holding "*" or "?" is a list of masks separated by white space (any one
// matching is enough, and a mask without wildcards must equal the whole name); any other
// pattern is a substring test under full case folding ("strasse" finds "Straße"). Pure;
// callable from any thread.
class SearchPattern
{
public:
    [[nodiscard]] static bool matches(const QString &name, const QString &pattern);

    // The pattern prepared once for a walk over many names.
    explicit SearchPattern(QStringView pattern);

    [[nodiscard]] bool matches(QStringView name) const;
    // The name as the file system's bytes; ASCII names are matched without allocating.
    [[nodiscard]] bool matches(std::string_view encodedName) const;
    // True when every name matches (a blank pattern).
    [[nodiscard]] bool matchesEverything() const noexcept { return m_kind == Kind::everything; }

private:
    enum class Kind { everything, masks, substring };

    Kind m_kind = Kind::everything;
    std::vector<SelectionMask::Compiled> m_masks;
    QString m_foldedNeedle;
    std::string m_asciiNeedle;
    bool m_needleIsAscii = false;
};

} // namespace Bifold
