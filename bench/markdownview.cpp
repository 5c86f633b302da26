// Times the Markdown viewer on a mebibyte of Markdown in 20,000 blocks.
//
//   markdownview stall      shows the document in the block list, scrolls to its end and
//                           narrows the list, and prints the longest time the event loop was
//                           held up, in seconds, measured by a timer that fires every
//                           millisecond.
//   markdownview single     prints the seconds one text document holding the whole document
//                           (Qt's own Markdown import) takes to lay out again when the width
//                           changes: how long such a view would hold up the event loop.
//   markdownview build      prints the median seconds of building the blocks (5 runs).
//   markdownview import     prints the median seconds of Qt's own Markdown import (5 runs).
//
// Runs on Qt's offscreen platform unless another is chosen.

#include "QuickViewer/MarkdownDocument.h"
#include "QuickViewer/Views/MarkdownBlockList.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using namespace Bifold;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::ranges::sort(values);
    return values[values.size() / 2];
}

// Headings, paragraphs with inline styles, list items, quotes and code, one block in five of
// each kind, up to a mebibyte.
QString document()
{
    QString markdown;
    for (int index = 0; markdown.size() < qsizetype{1024} * 1024; ++index) {
        switch (index % 5) {
        case 0:
            markdown += QStringLiteral("## Section %1\n\n").arg(index);
            break;
        case 1:
            markdown += QStringLiteral("A paragraph with **strong** and *emphasised* words, "
                                       "`code` and a [link](https://example.org/%1).\n\n")
                            .arg(index);
            break;
        case 2:
            markdown += QStringLiteral("- an item of a list\n\n");
            break;
        case 3:
            markdown += QStringLiteral("> a quoted line\n\n");
            break;
        default:
            markdown += QStringLiteral("```\nint value = %1;\n```\n\n").arg(index);
            break;
        }
    }
    return markdown;
}

const FileURL base = FileURL::fromPath(QStringLiteral("/"));

// Runs the event loop until done() holds.
void runUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

double worstStall(const QString &markdown)
{
    const QList<MarkdownBlock> blocks = MarkdownDocument::blocks(markdown, base, {});
    Clock::time_point last = Clock::now();
    double worst = 0;
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        worst = std::max(worst, std::chrono::duration<double>(now - last).count());
        last = now;
    });

    MarkdownBlockList list;
    list.resize(800, 600);
    const auto laidOut = [&] {
        const QModelIndex lastRow = list.model()->index(list.model()->rowCount() - 1, 0);
        return list.visualRect(lastRow).isValid();
    };
    probe.start();
    last = Clock::now();
    list.setBlocks(blocks);
    list.show();
    runUntil(laidOut);
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    (void)list.grab();
    list.resize(500, 600);
    runUntil([&] { return !laidOut(); });
    runUntil(laidOut);
    (void)list.grab();
    probe.stop();
    return worst;
}

double singleDocumentRelayout(const QString &markdown)
{
    QTextDocument whole;
    whole.setMarkdown(markdown);
    whole.setTextWidth(800);
    (void)whole.size();
    const Clock::time_point start = Clock::now();
    whole.setTextWidth(500);
    (void)whole.size();
    return secondsSince(start);
}

double medianOf(const std::function<void()> &work)
{
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
        const Clock::time_point start = Clock::now();
        work();
        times.push_back(secondsSince(start));
    }
    return median(times);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: markdownview stall|single|build|import\n");
        return 2;
    }
    const QString markdown = document();
    double seconds = 0;
    if (std::strcmp(argv[1], "stall") == 0) {
        seconds = worstStall(markdown);
    } else if (std::strcmp(argv[1], "single") == 0) {
        seconds = singleDocumentRelayout(markdown);
    } else if (std::strcmp(argv[1], "build") == 0) {
        seconds = medianOf([&] { (void)MarkdownDocument::blocks(markdown, base, {}); });
    } else if (std::strcmp(argv[1], "import") == 0) {
        seconds = medianOf([&] {
            QTextDocument imported;
            imported.setMarkdown(markdown);
        });
    } else {
        std::fprintf(stderr, "usage: markdownview stall|single|build|import\n");
        return 2;
    }
    std::printf("%.4f\n", seconds);
    return 0;
}
