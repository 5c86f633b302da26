/*
 * Checks the value types that describe listed things: when two of them are equal, what identifies
 * them, how they behave in a hash set, and how a PanelRow is built from a folder entry, a search
 * hit or a volume. The paths are made up and serve only as values to compare.
 */
#include "Bifold/Listing/PanelLocation.h"
#include "Bifold/Listing/PanelRow.h"
#include "Bifold/Listing/SearchHit.h"
#include "Bifold/Support/DiskErrors.h"

#include <QSet>

#include <gtest/gtest.h>

namespace Bifold {
namespace {

FileURL url(const char *path)
{
    return FileURL::fromPath(QString::fromUtf8(path));
}

// Builds a hit whose name follows from the path, while the parent path and the flags are fixed.
// Two hits for one path can thus differ only in size.
SearchHit hit(const char *path, int64_t size)
{
    return SearchHit{.url = url(path),
                     .name = url(path).lastPathComponent(),
                     .parentPath = QStringLiteral("/a"),
                     .isDirectory = false,
                     .isSymlink = false,
                     .size = size,
                     .modified = std::nullopt};
}

TEST(ListingRecords, SearchHitIdentityIsItsCanonicalPathWhileEqualityCoversEveryField)
{
    const SearchHit before = hit("/a/notes.txt", 10);
    const SearchHit after = hit("/a/notes.txt", 20);
    // The same file with a new size keeps its id but is no longer equal. The set below therefore
    // holds two values, and only the repeated "before" collapses.
    EXPECT_EQ(before.id(), after.id());
    EXPECT_NE(before, after);
    EXPECT_EQ(QSet<SearchHit>({before, after, before}).size(), 2);
    // The id drops the trailing slash, so both spellings of a folder share one identity.
    EXPECT_EQ(hit("/a/dir/", 0).id(), QStringLiteral("/a/dir"));
}

TEST(ListingRecords, LocationsCompareByCaseAndPayload)
{
    const SearchListing listing{url("/a"), QStringLiteral("*.txt"), std::nullopt, {hit("/a/x", 1)}};
    SearchListing other = listing;
    // One changed field in the payload is enough to make two search locations differ.
    other.returnCursorID = QStringLiteral("x");
    EXPECT_EQ(PanelLocation::search(listing), PanelLocation::search(listing));
    EXPECT_NE(PanelLocation::search(listing), PanelLocation::search(other));
    EXPECT_NE(PanelLocation::volumes(), PanelLocation::directory(url("/")));
    EXPECT_EQ(PanelLocation::volumes(), PanelLocation::volumes());
    // Equal locations must also have equal hashes, or the set would keep both.
    EXPECT_EQ(QSet<PanelLocation>({PanelLocation::volumes(), PanelLocation::volumes()}).size(), 1);
}

TEST(ListingRecords, DiskActionErrorDescribesItselfWithItsMessage)
{
    const DiskActionError error(QStringLiteral("A folder cannot be copied into itself."));
    EXPECT_EQ(error.localizedDescription(), error.message());
    EXPECT_STREQ(error.what(), "A folder cannot be copied into itself.");
}

TEST(PanelRows, ParentAndRowsBuiltFromEachSource)
{
    const PanelRow &parent = PanelRow::parent();
    EXPECT_EQ(parent,
              (PanelRow{QStringLiteral(".."), QStringLiteral(".."), PanelRow::Kind::parent, false,
                        std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));

    // An entry's row is identified by its bare name and has no URL. A hit's row uses the full
    // canonical path and carries the URL, because hits from different folders can share a name.
    // Both rows here are called "x" and still differ.
    const PanelRow entryRow =
        PanelRow::fromEntry(DirectoryItem{QStringLiteral("x"), true, false, {}, {}});
    const PanelRow hitRow = PanelRow::fromHit(hit("/a/x/", 0));
    EXPECT_EQ(entryRow.id, QStringLiteral("x"));
    EXPECT_EQ(entryRow.kind, PanelRow::Kind::directory);
    EXPECT_FALSE(entryRow.fileURL);
    EXPECT_EQ(hitRow.id, QStringLiteral("/a/x"));
    EXPECT_EQ(hitRow.fileURL, url("/a/x/"));
    EXPECT_NE(entryRow, hitRow);

    const PanelRow volumeRow = PanelRow::fromVolume(VolumeItem{
        QStringLiteral("/media/usb"), url("/media/usb/"), QStringLiteral("USB"), 1000, true});
    EXPECT_EQ(volumeRow.kind, PanelRow::Kind::volume);
    EXPECT_EQ(volumeRow.size, 1000);
    // The URL is passed on as given, with its trailing slash.
    EXPECT_EQ(volumeRow.volumeURL, url("/media/usb/"));
}

} // namespace
} // namespace Bifold
