/*
 * Runs the XML viewer on small, huge and broken files and compares what a user would see with what
 * the file holds. ShownViewer opens one file and waits for its load to end, and shownBy then
 * gathers the visible state into a Shown value that tests compare field by field. Mouse and key
 * input goes to the window, and its effect is read back from the row model and the viewer's model.
 * Node ids count from 0 in document order, so an id equals its row number while everything is open
 * and differs from it once a group above is closed. The switching test goes through a host and a
 * read probe instead, to hold a load halfway.
 */
#include "QuickViewer/Views/XMLQuickViewer.h"

#include "Bifold/ViewSupport/ContentUnavailableView.h"
#include "QuickViewer/Views/QuickViewerCatalog.h"
#include "QuickViewer/Views/QuickViewerHost.h"
#include "QuickViewer/Views/QuickViewerNote.h"
#include "QuickViewer/Views/XMLTreeView.h"
#include "QuickViewer/XMLQuickViewerModel.h"
#include "QuickViewer/XMLTreeRowModel.h"
#include "ReadProbe.h"
#include "TestSupport/TestTree.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPalette>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace Bifold {
namespace {

using Testing::ReadProbe;
using Testing::TestTree;

// The long files are built to twice this size, so that the cut falls well inside them.
constexpr qsizetype mebibyte = 1'048'576;

// What a user sees of an XML viewer.
struct Shown
{
    bool busy = false;
    std::optional<QString> error; // the title of the error view
    QString errorSymbol;
    // Unset means that the tree is hidden, which is not the same as a visible tree without rows,
    // an empty list.
    std::optional<QStringList> rows; // the row labels, while the tree is visible
    bool truncationNote = false;
    bool repairNote = false;
};

// A note is returned even while hidden, so callers also test its visibility. The match is on the
// exact wording: if the viewer's text changes, the note counts as absent.
QuickViewerNote *noteWithText(const QWidget &viewer, const QString &text)
{
    for (QuickViewerNote *note : viewer.findChildren<QuickViewerNote *>()) {
        if (note->text() == text)
            return note;
    }
    return nullptr;
}

Shown shownBy(const XMLQuickViewer &viewer)
{
    Shown shown;
    const auto *busy = viewer.findChild<QProgressBar *>();
    // isVisibleTo asks whether the widget would show if the viewer did, so the answer does not
    // depend on the state of the window itself.
    shown.busy = busy != nullptr && busy->isVisibleTo(&viewer);
    const auto *unavailable = viewer.findChild<ContentUnavailableView *>();
    if (unavailable != nullptr && unavailable->isVisibleTo(&viewer)) {
        shown.error = unavailable->title();
        shown.errorSymbol = unavailable->symbol();
    }
    const auto *list = viewer.findChild<XMLTreeView *>();
    if (list != nullptr && list->isVisibleTo(&viewer)) {
        // Labels come from the model, not from painted rows, so rows scrolled out of view are
        // included.
        QStringList rows;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            rows.append(list->model()->index(row, 0).data().toString());
        shown.rows = rows;
    }
    const QuickViewerNote *truncation = noteWithText(viewer, u"Showing the first 1 MB."_s);
    shown.truncationNote = truncation != nullptr && truncation->isVisibleTo(&viewer);
    const QuickViewerNote *repair =
        noteWithText(viewer, u"Unescaped & characters are shown as text."_s);
    shown.repairNote = repair != nullptr && repair->isVisibleTo(&viewer);
    return shown;
}

// A viewer of one file, shown in an offscreen window until it has loaded.
class ShownViewer
{
public:
    explicit ShownViewer(const FileURL &url)
        : viewer(std::make_unique<XMLQuickViewer>(url))
    {
        // Pure red text and pure blue secondary text on white let coloursIn tell the two apart by
        // their channels. The palette is set before show() so that the first paint already uses
        // it.
        QPalette palette = viewer->palette();
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, QColor(255, 0, 0));
        palette.setColor(QPalette::PlaceholderText, QColor(0, 0, 255));
        viewer->setPalette(palette);
        viewer->resize(600, 400);
        viewer->show();
        // A constructor cannot use a fatal assertion, so the outcome is kept in a member for the
        // test to assert. It means that loading ended, not that it succeeded: a broken file sets
        // it too.
        loaded = QTest::qWaitFor([this] { return !viewer->model()->isLoading(); }, 20000);
    }

    // Both accessors return pointers into the viewer, valid as long as this object lives.
    [[nodiscard]] XMLTreeView *list() const { return viewer->findChild<XMLTreeView *>(); }
    [[nodiscard]] XMLQuickViewerModel *model() const { return viewer->model(); }

    std::unique_ptr<XMLQuickViewer> viewer;
    bool loaded = false;
};

// How many pixels of a rectangle of the list are mostly red (the text colour) and mostly blue
// (the secondary colour).
struct Colours
{
    int text = 0;
    int secondary = 0;
};

Colours coloursIn(XMLTreeView &list, const QRect &rect)
{
    // The rectangle is in viewport coordinates, and the loops follow the image's own size, which
    // is larger than the rectangle on a scaled display.
    const QImage image = list.viewport()->grab(rect).toImage();
    Colours colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The limits drop the pale edges of smoothed glyphs. Red half covering white gives
            // about (255, 128, 128), whose green is over 110, so it is not counted; white itself
            // fails the same way, and solid red (255, 0, 0) passes.
            if (pixel.red() > 160 && pixel.green() < 110 && pixel.blue() < 110)
                ++colours.text;
            if (pixel.blue() > 160 && pixel.red() < 110 && pixel.green() < 110)
                ++colours.secondary;
        }
    }
    return colours;
}

// List geometry is relative to the viewport while clicks are sent to the window handle, so points
// have to be mapped between the two.
QPoint inWindow(const XMLTreeView &list, const QPoint &viewportPoint)
{
    return list.viewport()->mapTo(list.window(), viewportPoint);
}

TEST(XMLQuickViewerTests, AcceptsXMLByExtensionInAnyCaseOrByItsType)
{
    struct Case
    {
        const char *name;
        bool accepted;
    };
    const Case cases[] = {
        {"a.XML", true},    {"t.XSLT", true},  {"s.Xsl", true},
        {"feed.rss", true}, // a type that is XML
        {"a.txt", false},   {"README", false}, {"foo", false},
    };
    for (const Case &c : cases) {
        // Nothing exists at these paths, so the answer can rest on the name but not on the
        // contents.
        const FileURL url = FileURL::fromPath(u"/nonexistent/"_s + QString::fromUtf8(c.name));
        EXPECT_EQ(XMLQuickViewer::canView(url), c.accepted) << c.name;
    }
    // The standard catalog shows XML with this viewer, before the text one.
    const FileURL url = FileURL::fromPath(u"/nonexistent/a.XML"_s);
    // The view has no parent here, so the smart pointer owns it. The cast gives null both for no
    // view and for a viewer of another class.
    const std::unique_ptr<QWidget> view(QuickViewerCatalog::standard().makeView(url));
    const auto *viewer = qobject_cast<XMLQuickViewer *>(view.get());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->url(), url);
}

TEST(XMLQuickViewerTests, ShowsTheWholeTreeOpenWithItsLabels)
{
    const TestTree tree;
    tree.write("a.xml", R"(<!-- note --><a b="x&quot;y\z" a="1"><c>text</c></a>)");
    const ShownViewer shown(tree.url("a.xml"));
    ASSERT_TRUE(shown.loaded);
    const Shown seen = shownBy(*shown.viewer);
    EXPECT_FALSE(seen.busy);
    EXPECT_EQ(seen.error, std::nullopt);
    // The file has b before a, but the label puts a first. The value is decoded and then escaped
    // for display: x&quot;y\z is read as x"y\z and shown as x\"y\\z. The comment loses its outer
    // spaces.
    EXPECT_EQ(seen.rows,
              (QStringList{u"note"_s, u"a a=\"1\" b=\"x\\\"y\\\\z\""_s, u"c"_s, u"text"_s}));
    EXPECT_FALSE(seen.truncationNote);
    EXPECT_FALSE(seen.repairNote);

    XMLTreeView &list = *shown.list();
    const QAbstractItemModel &rows = *list.model();
    // The comment: secondary colour only, no triangle.
    const QRect comment = list.visualRect(rows.index(0, 0));
    EXPECT_TRUE(list.disclosureRect(rows.index(0, 0)).isEmpty());
    const Colours commentColours = coloursIn(list, comment);
    EXPECT_GT(commentColours.secondary, 0);
    EXPECT_EQ(commentColours.text, 0);
    // Taking the width less one indentation off the right edge leaves a strip exactly one
    // indentation wide at the left, where a triangle would be drawn.
    EXPECT_EQ(
        coloursIn(list, comment.adjusted(0, 0, -(comment.width() - XMLTreeView::indentation), 0))
            .secondary,
        0)
        << "no triangle";
    // The element: a triangle and its name in the text colour, its attributes secondary.
    const QRect disclosure = list.disclosureRect(rows.index(1, 0));
    // The triangle is measured by itself because the whole row also holds the name in the same
    // colour, which would hide a missing triangle.
    EXPECT_GT(coloursIn(list, disclosure).text, 0);
    const Colours elementColours = coloursIn(list, list.visualRect(rows.index(1, 0)));
    EXPECT_GT(elementColours.text, 0);
    EXPECT_GT(elementColours.secondary, 0);
}

TEST(XMLQuickViewerTests, GroupsOpenAndCloseByTriangleAndKeysAndStaySo)
{
    const TestTree tree;
    // Nodes are r (0), g (1), its two children (2 and 3) and 500 more from id 4 on: 504 rows when
    // open, 502 with g closed. The long tail makes the list taller than its viewport, so it can
    // scroll.
    tree.write("a.xml", "<r><g><i/><i/></g>" + QByteArray("<i/>").repeated(500) + "</r>");
    const ShownViewer shown(tree.url("a.xml"));
    ASSERT_TRUE(shown.loaded);
    XMLTreeView &list = *shown.list();
    XMLQuickViewerModel &model = *shown.model();
    ASSERT_EQ(list.model()->rowCount(), 504);

    // A click on the triangle of g closes it.
    const QModelIndex g = list.model()->index(1, 0);
    QTest::mouseClick(list.window()->windowHandle(), Qt::LeftButton, {},
                      inWindow(list, list.disclosureRect(g).center()));
    // isExpanded takes a node id, and 1 is g; the row index happens to be the same here.
    EXPECT_FALSE(model.isExpanded(1));
    EXPECT_EQ(list.model()->rowCount(), 502);

    // Scrolled away and back, it is still closed.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    // Running the event loop lets the view act on the scroll before it is sent back.
    QApplication::processEvents();
    list.verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    EXPECT_FALSE(list.model()->index(1, 0).data(XMLTreeRowModel::isExpandedRole).toBool());
    // With g closed, its children 2 and 3 have no rows, so row 2 now holds id 4.
    EXPECT_EQ(list.model()->index(2, 0).data(XMLTreeRowModel::idRole).toLongLong(), 4);

    // Right opens the current group and Left closes it; on a row that is no group they move
    // nothing.
    list.setFocus();
    list.setCurrentIndex(list.model()->index(1, 0));
    // Keys sent to the window reach whichever widget has the focus, which is why the list took it
    // first.
    QWindow *window = list.window()->windowHandle();
    QTest::keyClick(window, Qt::Key_Right);
    EXPECT_TRUE(model.isExpanded(1));
    EXPECT_EQ(list.model()->rowCount(), 504);
    QTest::keyClick(window, Qt::Key_Left);
    EXPECT_FALSE(model.isExpanded(1));
    // Left on a group that is already closed must leave the current row at 1 and not jump to the
    // parent in row 0.
    QTest::keyClick(window, Qt::Key_Left);
    EXPECT_FALSE(model.isExpanded(1));
    EXPECT_EQ(list.currentIndex().row(), 1);

    // The copy key copies the selected rows' labels, one a line.
    list.selectionModel()->select(list.model()->index(0, 0), QItemSelectionModel::Select);
    list.selectionModel()->select(list.model()->index(1, 0), QItemSelectionModel::Select);
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), u"r\ng"_s);
}

TEST(XMLQuickViewerTests, LongFileShowsItsFirstMebibyteWithTheNotes)
{
    // Items are added until the text reaches 2,097,152 bytes. The running number makes each item
    // distinct, and the closing tag lies far beyond the cut.
    const auto items = [](const QByteArray &value) {
        QByteArray text = "<items>";
        for (int n = 0; text.size() < 2 * mebibyte; ++n)
            text += "<item n=\"" + QByteArray::number(n) + "\">" + value + "</item>\n";
        return text + "</items>";
    };
    struct Case
    {
        const char *name;
        QByteArray contents;
        std::optional<QString> error;
        bool repairNote;
    };
    // Cutting a well-formed file leaves open tags at its end, and that must not count as an error,
    // while a real mismatch before the cut must. In the last case the opening part
    // "<items><item>x</items>" is 22 characters long, so the error is placed just after it, at
    // column 23.
    const Case cases[] = {
        {"well-formed", items("value"), std::nullopt, false},
        {"with bare ampersands", items("fish & chips"), std::nullopt, true},
        {"a mismatched tag before the cut", "<items><item>x</items>" + items("value"),
         u"Line 1, column 23: Opening and ending tag mismatch."_s, false},
    };
    for (const Case &c : cases) {
        const TestTree tree;
        tree.write("a.xml", c.contents);
        const ShownViewer shown(tree.url("a.xml"));
        ASSERT_TRUE(shown.loaded) << c.name;
        const Shown seen = shownBy(*shown.viewer);
        EXPECT_EQ(seen.error, c.error) << c.name;
        if (c.error)
            continue;
        ASSERT_TRUE(seen.rows) << c.name;
        // An item with a five-digit number and "value" takes 29 bytes, so a mebibyte holds some
        // 36,000 of them. The bound is loose on purpose: it checks that the part before the cut is
        // kept, not its exact size.
        EXPECT_GT(seen.rows->size(), 10000) << c.name;
        EXPECT_EQ(seen.rows->first(), u"items"_s) << c.name;
        EXPECT_TRUE(seen.truncationNote) << c.name;
        EXPECT_EQ(seen.repairNote, c.repairNote) << c.name;
        if (c.repairNote) {
            // The truncation note stands above the repair note.
            const QuickViewerNote *truncation =
                noteWithText(*shown.viewer, u"Showing the first 1 MB."_s);
            const QuickViewerNote *repair =
                noteWithText(*shown.viewer, u"Unescaped & characters are shown as text."_s);
            // Both positions are mapped into the viewer's coordinates, so they compare correctly
            // even if the notes have different parents.
            EXPECT_LT(truncation->mapTo(shown.viewer.get(), QPoint()).y(),
                      repair->mapTo(shown.viewer.get(), QPoint()).y());
        }
    }
}

TEST(XMLQuickViewerTests, FileThatCannotBeShownGivesItsReason)
{
    const TestTree tree;
    tree.write("empty.xml", "");
    // The explicit length keeps the zero byte: 3 + 1 + 4 = 8. Without it the array would end at
    // the zero and the file would hold just "<a>".
    tree.write("binary.xml", QByteArray("<a>\0</a>", 8));
    tree.write("broken.xml", "<a><b></a>");
    struct Case
    {
        const char *file;
        QString message;
    };
    // "<a><b></a>" is 10 characters long, so its error is reported at column 11, right behind the
    // wrong closing tag.
    const Case cases[] = {
        {"empty.xml", u"This file is empty."_s},
        {"binary.xml", u"This file is not text."_s},
        {"broken.xml", u"Line 1, column 11: Opening and ending tag mismatch."_s},
    };
    for (const Case &c : cases) {
        const ShownViewer shown(tree.url(c.file));
        ASSERT_TRUE(shown.loaded) << c.file;
        const Shown seen = shownBy(*shown.viewer);
        EXPECT_EQ(seen.error, c.message) << c.file;
        EXPECT_EQ(seen.errorSymbol, u"doc.text"_s) << c.file;
        EXPECT_EQ(seen.rows, std::nullopt) << c.file;
        EXPECT_FALSE(seen.busy) << c.file;
    }
}

TEST(XMLQuickViewerTests, SwitchingFilesMidLoadLeavesNothingOfTheFirst)
{
    const TestTree tree;
    tree.write("broken.xml", "<a><b></a>");
    tree.write("good.xml", "<good/>");
    // The probe is declared before the catalog and the host because the factory below holds a
    // reference to it and the viewers read through it.
    ReadProbe probe;
    // Held reads keep the first viewer busy, so the switch is certain to come in the middle of a
    // load.
    probe.holdReads();
    QuickViewerCatalog catalog;
    // The single entry takes any file, so the host always gets an XML viewer that reads through
    // the probe.
    catalog.entries.push_back({[](const FileURL &) { return true; },
                               [&probe](const FileURL &url) -> QWidget * {
                                   return new XMLQuickViewer(url, probe.reader());
                               }});
    QuickViewerHost host(tree.url("broken.xml"), catalog);
    host.resize(600, 400);
    host.show();
    const QPointer<QWidget> first = host.content();
    ASSERT_TRUE(shownBy(*qobject_cast<XMLQuickViewer *>(first.data())).busy);
    ASSERT_EQ(probe.reads(tree.url("broken.xml")), 1);

    host.setUrl(tree.url("good.xml"));
    // Checked straight after setUrl without running the event loop: the host has to delete the old
    // viewer at once, not later.
    EXPECT_TRUE(first.isNull());
    // There are two reads to let through, the abandoned one of broken.xml and the one of good.xml.
    probe.releaseRead();
    probe.releaseRead();
    auto *second = qobject_cast<XMLQuickViewer *>(host.content());
    ASSERT_NE(second, nullptr);
    // The host's layout shows the new viewer from the event loop, and it starts loading then.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return second->model() != nullptr && !second->model()->isLoading(); }, 20000));
    // The abandoned read has to finish as well, or its late result would have had no chance to
    // show up in the checks below.
    ASSERT_TRUE(probe.waitForFinishedReads(2));
    EXPECT_EQ(shownBy(*second).rows, QStringList{u"good"_s});
    for (const auto *unavailable : host.findChildren<ContentUnavailableView *>())
        EXPECT_FALSE(unavailable->isVisibleTo(&host)) << unavailable->title().toStdString();
}

TEST(XMLQuickViewerTests, BigTreeScrollsThroughEveryRowInDocumentOrder)
{
    const TestTree tree;
    // 262,144 nodes: a root holding elements and text in turn.
    tree.write("a.xml", "<r>" + QByteArray("<a/>x").repeated(131071) + "<a/></r>");
    const ShownViewer shown(tree.url("a.xml"));
    ASSERT_TRUE(shown.loaded);
    XMLTreeView &list = *shown.list();
    // One root, 131,071 pairs of element and text, and a last element: 1 + 262,142 + 1 = 262,144.
    ASSERT_EQ(list.model()->rowCount(), 262144);

    // Page by page from the top, the first row in view is the next one in document order.
    QScrollBar &bar = *list.verticalScrollBar();
    const int rowHeight = list.visualRect(list.model()->index(0, 0)).height();
    ASSERT_GT(rowHeight, 0);
    // Integer division gives the whole rows that fit in the viewport. The same number moves both
    // the scroll bar and the expected row, so the bar has to count in rows, not pixels, for the
    // test to pass.
    const int page = list.viewport()->height() / rowHeight;
    int expectedRow = 0;
    for (int pages = 0; pages < 8; ++pages) {
        // One pixel below the top edge lies in the first visible row; a view that drifted by even
        // one row over the pages would fail here.
        const QModelIndex top = list.indexAt(QPoint(20, 1));
        ASSERT_EQ(top.row(), expectedRow);
        ASSERT_EQ(top.data(XMLTreeRowModel::idRole).toLongLong(), expectedRow);
        bar.setValue(bar.value() + page);
        expectedRow += page;
        QApplication::processEvents();
    }
    list.scrollToBottom();
    QApplication::processEvents();
    const QModelIndex last = list.model()->index(262143, 0);
    // The last id is 262,143, as counting starts at 0, and its node is the lone element after the
    // pairs.
    EXPECT_TRUE(list.viewport()->rect().intersects(list.visualRect(last)));
    EXPECT_EQ(last.data(XMLTreeRowModel::idRole).toLongLong(), 262143);
    EXPECT_EQ(last.data().toString(), u"a"_s);

    // Closing the root leaves its row alone.
    const QModelIndex root = list.model()->index(0, 0);
    // Back to the top first, since the click below needs the root's triangle inside the viewport.
    list.scrollToTop();
    QTest::mouseClick(list.window()->windowHandle(), Qt::LeftButton, {},
                      inWindow(list, list.disclosureRect(root).center()));
    EXPECT_EQ(list.model()->rowCount(), 1);
    EXPECT_EQ(shownBy(*shown.viewer).rows, QStringList{u"r"_s});
}

} // namespace
} // namespace Bifold
