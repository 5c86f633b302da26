#pragma once

#include "Bifold/Listing/FileURL.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Bifold {

// One application of a file's Open With submenu.
struct OpenWithApplication
{
    // The application's desktop file, as the system named it.
    FileURL url;
    // Its display name.
    QString name;
    // The application the system opens the file with.
    bool isDefault = false;
    // Its icon: theme names, best first, or an image file.
    QStringList iconNames;
    QString iconFile;

    // The icon, from the theme or the file; null when neither gives one. Main thread only.
    [[nodiscard]] QIcon icon() const;

    friend bool operator==(const OpenWithApplication &, const OpenWithApplication &) = default;
};

namespace OpenWithApplications {

// An application as the system listed it, with the key that tells two apart: the path of its
// desktop file with links resolved.
struct Candidate
{
    OpenWithApplication application;
    QString key;
};

// The menu's order: the listed applications without a second one of the same key, then the
// default one when it was not listed; the default first, the others by name (letter case
// ignored, digit runs by value), equal names in the system's order. isDefault is set here.
[[nodiscard]] QList<OpenWithApplication> ordered(const std::optional<Candidate> &defaultApplication,
                                                 const QList<Candidate> &listed);

// The applications that open the file, by its content type: the system's default one and
// every one it recommends or knows for the type that it would show (the default always).
// Reads the file's type and the desktop files: blocks, so it runs on a worker thread.
[[nodiscard]] QList<OpenWithApplication> list(const FileURL &file);

} // namespace OpenWithApplications

} // namespace Bifold
