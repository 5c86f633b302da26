#include "QuickViewer/Views/PDFQuickViewer.h"

#include "Bifold/ViewSupport/ContentUnavailableView.h"
#include "QuickViewer/Views/PanelPDFView.h"
#include "TestSupport/TestEnvironment.h"
#include "TestSupport/TestTree.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QThreadPool>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace Bifold {
namespace {

using Testing::TestTree;

// A document of pageCount pages of the given size in points, each with a line of text.
QByteArray pdfDocument(int pageCount, QSizeF pageSize = {595, 842})
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(pageSize, QPageSize::Point));
        writer.setPageMargins({});
        QPainter painter(&writer);
        for (int page = 0; page < pageCount; ++page) {
            if (page > 0)
                writer.newPage();
            painter.drawText(QPointF(100, 100), u"Page %1"_s.arg(page + 1));
        }
    }
    return bytes;
}

// A well-formed document whose page tree holds no page.
QByteArray pdfWithoutPages()
{
    QByteArray pdf = "%PDF-1.4\n";
    std::vector<qsizetype> offsets;
    offsets.push_back(pdf.size());
    pdf += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    offsets.push_back(pdf.size());
    pdf += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 3\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf +=
        "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// How many descriptors of this process are open on the file at path.
int descriptorsOpenOn(const QByteArray &path)
{
    int count = 0;
    for (const std::filesystem::directory_entry &entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == path.toStdString())
            ++count;
    }
    return count;
}

// Shows a viewer and waits until it leaves its opening state.
bool showAndWait(PDFQuickViewer &viewer)
{
    auto *states = viewer.findChild<QStackedLayout *>();
    if (states == nullptr)
        return false;
    QSignalSpy changed(states, &QStackedLayout::currentChanged);
    viewer.show();
    // A file that fails at once may have been answered before show() returned.
    return !changed.isEmpty() || changed.wait(10000);
}

TEST(PDFQuickViewer, AnythingThatDoesNotOpenAsAPDFWithPagesIsRefusedInOneMessage)
{
    struct Case
    {
        const char *name;
        std::function<void(const TestTree &, const char *)> make;
    };
    const auto file = [](QByteArray contents) {
        return [contents](const TestTree &tree, const char *name) { tree.write(name, contents); };
    };
    const Case cases[] = {
        {"text.pdf", file("This is text, not a document.\n")},
        {"empty.pdf", file({})},
        {"no pages.pdf", file(pdfWithoutPages())},
        {"cut.pdf", file(pdfDocument(3).left(200))},
        {"missing.pdf", [](const TestTree &, const char *) {}},
        {"folder.pdf", [](const TestTree &tree, const char *name) { tree.makeDirectory(name); }},
        {"fifo.pdf",
         [](const TestTree &tree, const char *name) {
             ASSERT_EQ(::mkfifo(tree.path(name).constData(), 0644), 0);
         }},
    };
    const Testing::HangGuard guard(60);
    const TestTree tree({});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.make(tree, c.name);
        PDFQuickViewer viewer(tree.url(c.name));
        viewer.resize(400, 300);
        ASSERT_TRUE(showAndWait(viewer));
        const auto *unavailable = viewer.findChild<ContentUnavailableView *>();
        ASSERT_TRUE(unavailable->isVisibleTo(&viewer));
        EXPECT_EQ(unavailable->title(), u"This file is not a PDF."_s);
        EXPECT_EQ(unavailable->symbol(), u"doc.richtext"_s);
        EXPECT_FALSE(viewer.findChild<PanelPDFView *>()->isVisibleTo(&viewer));
    }
}

TEST(PDFQuickViewer, ShowsAllPagesInOneColumnFittedToTheWidth)
{
    const TestTree tree({});
    tree.write("three pages.pdf", pdfDocument(3));
    PDFQuickViewer viewer(tree.url("three pages.pdf"));
    viewer.resize(400, 300);
    ASSERT_TRUE(showAndWait(viewer));

    const auto *view = viewer.findChild<PanelPDFView *>();
    ASSERT_TRUE(view->isVisibleTo(&viewer));
    EXPECT_FALSE(viewer.findChild<ContentUnavailableView *>()->isVisibleTo(&viewer));
    ASSERT_NE(view->document(), nullptr);
    EXPECT_EQ(view->document()->pageCount(), 3);
    EXPECT_EQ(view->pageMode(), QPdfView::PageMode::MultiPage);
    EXPECT_EQ(view->zoomMode(), QPdfView::ZoomMode::FitToWidth);
    // Three pages fitted to the width are more than twice as tall as the view.
    EXPECT_GT(view->verticalScrollBar()->maximum(), 2 * view->viewport()->height());
    // Around the pages, the window's colour.
    const QImage grab = view->viewport()->grab().toImage();
    EXPECT_EQ(grab.pixelColor(2, 2), view->palette().color(QPalette::Window));
}

TEST(PDFQuickViewer, AViewerDestroyedBeforeItsOpenedDocumentArrivesLeavesNothingBehind)
{
    const TestTree tree({});
    tree.write("a.pdf", pdfDocument(3));
    auto viewer = std::make_unique<PDFQuickViewer>(tree.url("a.pdf"));
    viewer->show();
    // The document is opened on the worker, and its hand-over to the main thread waits among
    // the posted events until the viewer is gone. The stopped load then frees it, and with it
    // the file it keeps open; a use of the freed viewer would show in the sanitizer build.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    EXPECT_EQ(descriptorsOpenOn(tree.path("a.pdf")), 1);
    viewer.reset();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(descriptorsOpenOn(tree.path("a.pdf")), 0);
}

// A view laid out by hand inside a shown container, so that each resize reaches it at once.
struct FittingFixture
{
    explicit FittingFixture(QSizeF pageSize)
    {
        tree.write("a.pdf", pdfDocument(2, pageSize));
        EXPECT_EQ(document.load(QString::fromUtf8(tree.path("a.pdf"))), QPdfDocument::Error::None);
        container.resize(1400, 900);
        view = new PanelPDFView(&container);
        container.show();
    }

    TestTree tree;
    QPdfDocument document;
    QWidget container;
    PanelPDFView *view = nullptr;
};

TEST(PanelPDFView, RefitsWhenItsWidthChangesAndOnlyThen)
{
    FittingFixture fixture({595, 842});
    PanelPDFView &view = *fixture.view;
    view.setGeometry(0, 0, 600, 400);
    view.showDocument(&fixture.document);
    EXPECT_EQ(view.zoomMode(), QPdfView::ZoomMode::FitToWidth);
    EXPECT_EQ(view.fittedWidth(), view.viewport()->width());

    // The user zooms in; a change of height alone keeps that zoom, one of width refits.
    view.setZoomMode(QPdfView::ZoomMode::Custom);
    view.setZoomFactor(2);
    view.setGeometry(0, 0, 600, 500);
    EXPECT_EQ(view.zoomMode(), QPdfView::ZoomMode::Custom);
    view.setGeometry(0, 0, 601, 500);
    EXPECT_EQ(view.zoomMode(), QPdfView::ZoomMode::FitToWidth);
    EXPECT_EQ(view.fittedWidth(), view.viewport()->width());
}

TEST(PanelPDFView, AViewWithoutWidthYetIsFittedAtItsFirstRealWidth)
{
    FittingFixture fixture({595, 842});
    PanelPDFView &view = *fixture.view;
    view.setGeometry(0, 0, 0, 400);
    view.showDocument(&fixture.document);
    EXPECT_EQ(view.zoomMode(), QPdfView::ZoomMode::Custom);
    view.setGeometry(0, 0, 600, 400);
    EXPECT_EQ(view.zoomMode(), QPdfView::ZoomMode::FitToWidth);
    EXPECT_EQ(view.fittedWidth(), view.viewport()->width());
}

TEST(PanelPDFView, ANarrowPageIsEnlargedAtMostEightTimes)
{
    // 57 points are 76 pixels at 96 dots per inch: a 1,200-pixel pane would enlarge it 15 times.
    FittingFixture fixture({57, 300});
    PanelPDFView &view = *fixture.view;
    view.setGeometry(0, 0, 1200, 600);
    view.showDocument(&fixture.document);
    EXPECT_EQ(view.zoomMode(), QPdfView::ZoomMode::Custom);
    EXPECT_EQ(view.zoomFactor(), PanelPDFView::maximumZoom);

    // Narrow enough for less than eight times, the page fills the width again.
    const qreal pagePixels = 57.0 * view.logicalDpiX() / 72;
    const QMargins margins = view.documentMargins();
    const int viewportWidth = static_cast<int>(pagePixels * 7) + margins.left() + margins.right();
    view.setGeometry(0, 0, viewportWidth + view.width() - view.viewport()->width(), 600);
    EXPECT_EQ(view.zoomMode(), QPdfView::ZoomMode::FitToWidth);
}

} // namespace
} // namespace Bifold
