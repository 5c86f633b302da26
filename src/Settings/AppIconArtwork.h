#pragma once

#include <QIcon>
#include <QImage>

// The two icons the user chooses from, each made on first use and kept for the process.
namespace Bifold::AppIconArtwork {

// The program's own icon: the theme's "bifold" icon when the theme has one, else the application
// icon as it was at first use. Main thread; take it before anything changes the application icon.
[[nodiscard]] const QIcon &standard();

// The "Quillmark" artwork of the Settings bundle. When it is missing or cannot be loaded, the
// issue "The Quillmark icon is missing from the settings bundle." is reported once and the image
// is null.
[[nodiscard]] const QImage &quillmark();

} // namespace Bifold::AppIconArtwork
