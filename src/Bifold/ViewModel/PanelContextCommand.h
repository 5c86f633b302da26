#pragma once

#include "Bifold/Listing/FileURL.h"

#include <QList>
#include <QString>

#include <variant>

namespace Bifold {

// One command of a panel's context menu, with its menu title and a stable id.
class PanelContextCommand
{
public:
    // What a copyPath command copies the path of.
    enum class Subject { folder, file };

    enum class Case {
        open,
        preview,
        openWith,
        openWithApplication,
        chooseApplication,
        addToFavorites,
        removeFromFavorites,
        openInTerminal,
        showDiskUsage,
        rename,
        moveSelectedToNewFolder,
        copyPath,
    };

    // The commands whose payload is one URL.
    [[nodiscard]] static PanelContextCommand make(Case kind, FileURL url);
    [[nodiscard]] static PanelContextCommand openWithApplication(FileURL file, FileURL application);
    [[nodiscard]] static PanelContextCommand chooseApplication(FileURL file);
    [[nodiscard]] static PanelContextCommand moveSelectedToNewFolder(FileURL directory,
                                                                     QList<FileURL> sources);
    [[nodiscard]] static PanelContextCommand copyPath(FileURL url, Subject subject);

    [[nodiscard]] Case kind() const noexcept { return m_kind; }
    // The item the command acts on (the folder for moveSelectedToNewFolder).
    [[nodiscard]] const FileURL &url() const noexcept { return m_url; }
    [[nodiscard]] const FileURL &application() const noexcept { return m_application; }
    [[nodiscard]] const QList<FileURL> &sources() const noexcept { return m_sources; }
    [[nodiscard]] Subject subject() const noexcept { return m_subject; }

    // Computed on each read. The title of openWithApplication is the application's display
    // name as the current workspace client gives it, so it is read on the main thread.
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString id() const;

    friend bool operator==(const PanelContextCommand &, const PanelContextCommand &) = default;

private:
    PanelContextCommand(Case kind, FileURL url)
        : m_kind(kind)
        , m_url(std::move(url))
    {}

    Case m_kind;
    FileURL m_url;
    FileURL m_application;
    QList<FileURL> m_sources;
    Subject m_subject = Subject::file;
};

[[nodiscard]] inline size_t qHash(PanelContextCommand::Subject subject, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(subject), seed);
}

} // namespace Bifold
