/*
 * Sets or removes a file's custom icon through GIO. Both operations of the live layer go through
 * setAttribute, where a null value means removal, and a failed GIO call becomes a DiskActionError.
 * The GLib objects are held by smart pointers, so they are released when that exception is thrown.
 */
#include "ExecutableIconLayer.h"

#include "Bifold/Support/DiskErrors.h"

#include <gio/gio.h>

#include <memory>

namespace Bifold {

namespace {

constexpr char customIconAttribute[] = "metadata::custom-icon";

struct ObjectDeleter
{
    void operator()(gpointer object) const { g_object_unref(object); }
};

struct ErrorDeleter
{
    void operator()(GError *error) const { g_error_free(error); }
};

using FilePointer = std::unique_ptr<GFile, ObjectDeleter>;
using ErrorPointer = std::unique_ptr<GError, ErrorDeleter>;

// Sets the attribute to a string, or unsets it when value is null.
void setAttribute(const QByteArray &path, const char *value)
{
    const FilePointer file(g_file_new_for_path(path.constData()));
    GError *rawError = nullptr;
    // Removal uses the general setter, because the invalid attribute type with a null value is how
    // GIO unsets an attribute.
    const bool succeeded =
        value != nullptr
            ? g_file_set_attribute_string(file.get(), customIconAttribute, value,
                                          G_FILE_QUERY_INFO_NONE, nullptr, &rawError) != FALSE
            : g_file_set_attribute(file.get(), customIconAttribute, G_FILE_ATTRIBUTE_TYPE_INVALID,
                                   nullptr, G_FILE_QUERY_INFO_NONE, nullptr, &rawError) != FALSE;
    // GIO hands over ownership of the error it fills in. On success the pointer stays null and the
    // deleter does not run.
    const ErrorPointer error(rawError);
    if (!succeeded)
        throw DiskActionError(error ? QString::fromUtf8(error->message)
                                    : QStringLiteral("The custom icon could not be changed."));
}

} // namespace

ExecutableIconLayer ExecutableIconLayer::live()
{
    ExecutableIconLayer layer;
    layer.setCustomIcon = [](const QByteArray &path, const QByteArray &iconUri) {
        // constData is not null even for an empty iconUri, so this call does not turn into a
        // removal.
        setAttribute(path, iconUri.constData());
    };
    layer.unsetCustomIcon = [](const QByteArray &path) { setAttribute(path, nullptr); };
    return layer;
}

} // namespace Bifold
