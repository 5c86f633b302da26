#include "Bifold/Support/Cancellation.h"
#include "Bifold/Support/DiskErrors.h"
#include "ItemOperations.h"

#include <gio/gio.h>

#include <memory>

namespace Bifold::PanelListing {

namespace {

struct GObjectRelease
{
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};

struct GErrorRelease
{
    void operator()(GError *error) const noexcept { g_error_free(error); }
};

} // namespace

// GIO follows the freedesktop.org Trash specification: an item on the home's file system goes to
// the home trash, one on another volume to that volume's own trash folder, each with a
// .trashinfo that other desktop tools read to list and restore it. Where no trash can take the
// item GIO refuses, and that refusal is what the user sees: the item is never deleted instead.
void trash(const FileURL &item, const std::stop_token &stop)
{
    throwIfCancelled(stop);
    const std::unique_ptr<GFile, GObjectRelease> file(
        g_file_new_for_path(item.encodedPath().constData()));
    GError *rawError = nullptr;
    if (g_file_trash(file.get(), nullptr, &rawError))
        return;
    Q_ASSERT_X(rawError != nullptr, "trash", "g_file_trash failed without an error");
    const std::unique_ptr<GError, GErrorRelease> error(rawError);
    throw DiskActionError(QString::fromUtf8(error->message));
}

} // namespace Bifold::PanelListing
