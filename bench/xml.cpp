// The main-thread cost of the XML viewer on a tree of 262,144 nodes (a root holding elements and
// text in turn, 640 KiB): loading it, scrolling from the top to the bottom, closing the root and
// opening it again, in an offscreen window of 800 x 600. A 0 ms timer ticks throughout; the
// longest gap between two ticks is the longest the window could not react.
//
//   xml    prints "xml-tree-262144: longest_stall_ms=<n>"

#include "Bifold/Listing/FileURL.h"
#include "QuickViewer/Views/XMLQuickViewer.h"
#include "QuickViewer/XMLQuickViewerModel.h"

#include <QApplication>
#include <QFile>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

constexpr int scrollSteps = 40;

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Only the figure goes to the output: Qt's notes about the offscreen platform are dropped.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QApplication application(argc, argv);

    QTemporaryDir folder;
    const QString path = folder.filePath(u"tree.xml"_s);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "xml: cannot write %s\n", qPrintable(path));
            return EXIT_FAILURE;
        }
        // The root, then 131,071 pairs of an element and a text, then one element.
        file.write("<r>" + QByteArray("<a/>x").repeated(131071) + "<a/></r>");
    }

    Bifold::XMLQuickViewer viewer(Bifold::FileURL::fromPath(path));
    viewer.resize(800, 600);

    using Clock = std::chrono::steady_clock;
    Clock::time_point lastTick = Clock::now();
    Clock::duration longest{};
    int step = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, &viewer, [&] {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, now - lastTick);
        lastTick = now;

        Bifold::XMLQuickViewerModel *model = viewer.model();
        if (step == 0) {
            // Waiting for the tree.
            if (model == nullptr || model->isLoading())
                return;
            if (model->errorMessage()) {
                std::fprintf(stderr, "xml: %s\n", qPrintable(*model->errorMessage()));
                std::exit(EXIT_FAILURE);
            }
            step = 1;
            return;
        }
        auto *list = viewer.findChild<QListView *>();
        if (step <= scrollSteps) {
            QScrollBar *bar = list->verticalScrollBar();
            bar->setValue(bar->maximum() * step / scrollSteps);
        } else if (step == scrollSteps + 1) {
            model->setExpanded(0, false);
        } else if (step == scrollSteps + 2) {
            model->setExpanded(0, true);
        } else if (step == scrollSteps + 3) {
            list->scrollToBottom();
        } else if (step > scrollSteps + 6) {
            // A few more ticks, so that the last painting is counted.
            QApplication::quit();
        }
        ++step;
    });

    viewer.show();
    lastTick = Clock::now();
    ticker.start();
    QApplication::exec();

    if (viewer.model() == nullptr || viewer.model()->rows() == nullptr) {
        std::fprintf(stderr, "xml: nothing loaded\n");
        return EXIT_FAILURE;
    }
    std::printf("xml-tree-262144: longest_stall_ms=%lld\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()));
    return EXIT_SUCCESS;
}
