#pragma once

#include "Bifold/Listing/FileURL.h"

#include <QList>
#include <QString>

#include <variant>

namespace Bifold {

// What the name sheet is open for: renaming an item, moving items into a new folder, or making
// a new folder or file in the active panel.
class NamePrompt
{
public:
    struct Rename
    {
        FileURL url;
        friend bool operator==(const Rename &, const Rename &) = default;
    };
    struct MoveSelectedToNewFolder
    {
        FileURL directory;
        QList<FileURL> sources;
        friend bool operator==(const MoveSelectedToNewFolder &,
                               const MoveSelectedToNewFolder &) = default;
    };
    struct NewFolder
    {
        friend bool operator==(const NewFolder &, const NewFolder &) = default;
    };
    struct NewFile
    {
        friend bool operator==(const NewFile &, const NewFile &) = default;
    };
    using Case = std::variant<Rename, MoveSelectedToNewFolder, NewFolder, NewFile>;

    [[nodiscard]] static NamePrompt rename(FileURL url)
    {
        return NamePrompt(Rename{std::move(url)});
    }
    [[nodiscard]] static NamePrompt moveSelectedToNewFolder(FileURL directory,
                                                            QList<FileURL> sources)
    {
        return NamePrompt(MoveSelectedToNewFolder{std::move(directory), std::move(sources)});
    }
    [[nodiscard]] static NamePrompt newFolder() { return NamePrompt(NewFolder{}); }
    [[nodiscard]] static NamePrompt newFile() { return NamePrompt(NewFile{}); }

    [[nodiscard]] const Case &value() const noexcept { return m_case; }
    template <typename T> [[nodiscard]] const T *as() const noexcept
    {
        return std::get_if<T>(&m_case);
    }

    // One fixed text per case ("rename", "moveSelectedToNewFolder", "newFolder", "newFile"):
    // two prompts of one case share it whatever their payloads, so the sheet stays open.
    [[nodiscard]] QString id() const;

    friend bool operator==(const NamePrompt &, const NamePrompt &) = default;

private:
    explicit NamePrompt(Case value)
        : m_case(std::move(value))
    {}

    Case m_case;
};

} // namespace Bifold
