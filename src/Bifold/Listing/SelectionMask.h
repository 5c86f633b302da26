#pragma once

#include <QString>
#include <QStringView>

#include <string_view>
#include <vector>

namespace Bifold {

class SearchPattern;

// Select and unselect by wildcard mask: "*" is any run of characters, "?" exactly one
// user-perceived character, everything else stands for itself. Both sides are fully case
// folded without locale ("ß" is "ss", so "?" does not match it); characters compare under
// canonical equivalence (a precomposed and a
// decomposed "é" are one character). Pure; callable from any thread.
class SelectionMask
{
public:
    SelectionMask() = delete;

    [[nodiscard]] static bool matches(const QString &name, const QString &pattern);

    // A folded pattern ready to be matched many times. Construction folds and splits once;
    // matching an ASCII name against an ASCII pattern allocates nothing.
    class Compiled
    {
    public:
        explicit Compiled(QStringView pattern);

        [[nodiscard]] bool matches(QStringView name) const;
        // The name as the file system's bytes (UTF-8, possibly invalid).
        [[nodiscard]] bool matches(std::string_view encodedName) const;

    private:
        bool m_isAscii = false;
        std::string m_asciiFolded;
        std::vector<QString> m_characters;
    };

    // The folded, canonically composed sequence of user-perceived characters of text.
    [[nodiscard]] static std::vector<QString> foldedCharacters(QStringView text);

private:
    friend class SearchPattern;

    // The glob matcher shared with SearchPattern; it neither folds nor trims.
    [[nodiscard]] static bool match(const std::vector<QString> &name,
                                    const std::vector<QString> &pattern);
};

} // namespace Bifold
