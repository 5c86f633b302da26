/*
 * Checks how an ordered list of entries picks a viewer for a file, and how a host widget holds the
 * viewer it gets. Numbered labels and call counters reveal which entry answered. A sweep of names
 * compares the standard list with standardCanView, both for the yes-or-no answer and for whether a
 * widget is made. The last test moves a host from file to file, with a probe telling when reads
 * start, finish and are asked to stop.
 */
#include "QuickViewer/Views/QuickViewerCatalog.h"

#include "Bifold/ViewSupport/ContentUnavailableView.h"
#include "QuickViewer/StandardQuickViewers.h"
#include "QuickViewer/Views/QuickViewerHost.h"
#include "QuickViewer/Views/TextQuickViewer.h"
#include "ReadProbe.h"

#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

#include <array>
#include <memory>

using namespace Qt::StringLiterals;

namespace Bifold {
namespace {

FileURL fileNamed(const char *name)
{
    return FileURL::fromPath(u"/nonexistent/"_s + QString::fromUtf8(name));
}

TEST(QuickViewerCatalog, TheFirstAcceptingEntryDecidesAndTheLaterOnesAreNotAsked)
{
    std::array<int, 3> asked{};
    const auto entry = [&](int index, bool accepts) {
        return QuickViewerEntry{
            .canView =
                [&asked, index, accepts](const FileURL &) {
                    ++asked[static_cast<size_t>(index)];
                    return accepts;
                },
            .make = [index](const FileURL &) -> QWidget * {
                return new QLabel(QString::number(index));
            },
        };
    };
    const QuickViewerCatalog catalog{{entry(0, false), entry(1, true), entry(2, true)}};
    const FileURL url = fileNamed("a.txt");

    EXPECT_TRUE(catalog.canView(url));
    // Entry 0 refuses and entry 1 accepts. Entry 2 would accept too, but its count stays 0.
    EXPECT_EQ(asked, (std::array{1, 1, 0}));
    const std::unique_ptr<QWidget> view(catalog.makeView(url));
    auto *label = qobject_cast<QLabel *>(view.get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), u"1"_s);
    // makeView asks the entries again, so the first two counts go from 1 to 2.
    EXPECT_EQ(asked, (std::array{2, 2, 0}));
    // Every call makes a new viewer.
    const std::unique_ptr<QWidget> again(catalog.makeView(url));
    EXPECT_NE(again.get(), view.get());
}

TEST(QuickViewerCatalog, AnEmptyCatalogShowsNothingAndTheHostSaysSo)
{
    const QuickViewerCatalog empty;
    const FileURL url = fileNamed("a.txt");
    EXPECT_FALSE(empty.canView(url));
    EXPECT_EQ(empty.makeView(url), nullptr);

    // The standard list has entries but none that takes a .zip name, so it must end in the same
    // message as the empty one.
    for (const QuickViewerCatalog &catalog : {empty, QuickViewerCatalog::standard()}) {
        const QuickViewerHost host(fileNamed("a.zip"), catalog);
        const auto *unavailable = qobject_cast<ContentUnavailableView *>(host.content());
        ASSERT_NE(unavailable, nullptr);
        EXPECT_EQ(unavailable->title(), u"Can't preview this file"_s);
        EXPECT_EQ(unavailable->symbol(), u"doc"_s);
        EXPECT_EQ(unavailable->description(), QString());
    }
}

TEST(QuickViewerCatalog, TheStandardCatalogAnswersAsStandardCanView)
{
    const char *const names[] = {
        "a.PDF",     "page.HTM", "notes.md",  "x.markdown",  "data.csv", "a.xml",
        "a.xslt",    "song.MP3", "movie.mkv", "clip.webm",   "a.svg",    "photo.heic",
        "data.json", "main.c",   "Makefile",  "x.plist",     "README",   "a.txt",
        "a.zip",     "foo",      "x.qqq",     "folder.txt/",
    };
    const QuickViewerCatalog &standard = QuickViewerCatalog::standard();
    for (const char *name : names) {
        const FileURL url = fileNamed(name);
        EXPECT_EQ(standard.canView(url), standardCanView(url)) << name;
        const std::unique_ptr<QWidget> view(standard.makeView(url));
        EXPECT_EQ(view != nullptr, standardCanView(url)) << name;
        if (const auto *text = qobject_cast<TextQuickViewer *>(view.get()))
            EXPECT_EQ(text->url(), url) << name;
    }
}

TEST(QuickViewerHost, AnotherFileGetsANewViewerAndTheSameFileKeepsIt)
{
    // Declared before the host, so it outlives the viewers whose reader points back to it.
    Testing::ReadProbe probe;
    QHash<FileURL, int> made;
    const QuickViewerCatalog counting{{QuickViewerEntry{
        .canView = [](const FileURL &) { return true; },
        .make = [&](const FileURL &url) -> QWidget * {
            ++made[url];
            return new TextQuickViewer(url, probe.reader());
        },
    }}};
    const FileURL a = fileNamed("a.txt");
    const FileURL b = fileNamed("b.txt");

    QuickViewerHost host(a, counting);
    // Made, but nothing is read before it is shown.
    EXPECT_EQ(made.value(a), 1);
    EXPECT_EQ(probe.reads(a), 0);
    host.show();
    ASSERT_TRUE(probe.waitForFinishedReads(1));
    const QPointer<QWidget> first = host.content();

    host.setUrl(a);
    EXPECT_EQ(host.content(), first.data());
    EXPECT_EQ(made.value(a), 1);

    host.setUrl(b);
    // The old viewer is gone as soon as setUrl returns, with no pass of the event loop in between.
    // Its read had already finished, yet its token still reports a stop.
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(probe.stops().front().stop_requested());
    ASSERT_TRUE(probe.waitForFinishedReads(2));
    // Going back to a needs a second viewer and a second read, as the first was not kept. The wait
    // counts the reads of both files together: two of a and one of b.
    host.setUrl(a);
    ASSERT_TRUE(probe.waitForFinishedReads(3));

    EXPECT_EQ(made.value(a), 2);
    EXPECT_EQ(made.value(b), 1);
    EXPECT_EQ(probe.reads(a), 2);
    EXPECT_EQ(probe.reads(b), 1);
    EXPECT_EQ(qobject_cast<TextQuickViewer *>(host.content())->url(), a);
}

} // namespace
} // namespace Bifold
