#pragma once

#include "Bifold/Listing/PanelRow.h"

#include <QString>

namespace Bifold {

// The small picture at the start of a panel row, chosen from the row alone: never from a file's
// contents or from whether it exists. Most are symbols (see SystemImage.h); Markdown and HTML
// files get two images of the program's own ("FileMarkdown", "FileHTML").
class PanelFileGlyph
{
public:
    enum class Case { symbol, markdown, html };

    [[nodiscard]] static PanelFileGlyph symbol(QString name) { return {Case::symbol, name}; }
    [[nodiscard]] static PanelFileGlyph markdown() { return {Case::markdown, {}}; }
    [[nodiscard]] static PanelFileGlyph html() { return {Case::html, {}}; }

    // ".." gets "arrow.uturn.backward", a link (to a folder or a file) "link", a folder "folder",
    // a volume "externaldrive", and a file the glyph of its name (the name in its URL, else its
    // title).
    [[nodiscard]] static PanelFileGlyph glyph(const PanelRow &row);

    // The glyph of a file by its extension, compared in lower case ("README.MD" is Markdown;
    // ".bashrc" has none): Markdown and HTML by their extensions or MIME types, "photo" for
    // images, "film" for videos, else "doc". Answers from a cache after the first name with an
    // extension; safe on any thread.
    [[nodiscard]] static PanelFileGlyph fileGlyph(const QString &name);

    [[nodiscard]] Case kind() const noexcept { return m_case; }
    // The symbol's name; empty for the two images.
    [[nodiscard]] const QString &symbolName() const noexcept { return m_symbol; }

    friend bool operator==(const PanelFileGlyph &, const PanelFileGlyph &) = default;

private:
    PanelFileGlyph(Case kind, QString symbol)
        : m_case(kind)
        , m_symbol(std::move(symbol))
    {}

    Case m_case;
    QString m_symbol;
};

} // namespace Bifold
