// Times the text viewer on one line of a mebibyte of words, the case a plain-text view lays out
// slowly.
//
//   textview cut|whole [REPETITIONS]   shows the line REPETITIONS times (5 by default) and prints
//                                      the median seconds to show it and to redraw it after a
//                                      resize: "cut" in the text viewer, which cuts long lines
//                                      for display, "whole" in a bare plain-text view.
//
// Runs on Qt's offscreen platform unless another is chosen.

#include "QuickViewer/Views/TextQuickViewer.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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

// Draws the widget as it would reach the screen, which lays out what is visible.
void draw(QWidget &widget)
{
    QCoreApplication::processEvents();
    (void)widget.grab();
}

std::unique_ptr<QWidget> makeView(bool cut, const QString &text)
{
    if (!cut) {
        auto view = std::make_unique<QPlainTextEdit>();
        view->setReadOnly(true);
        view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        view->setPlainText(text);
        return view;
    }
    return std::make_unique<TextQuickViewer>(
        FileURL::fromPath(QStringLiteral("/line.txt")),
        [text](FileURL, std::stop_token) -> QCoro::Task<TextQuickViewerContents> {
            co_return TextQuickViewerContents{text, false};
        });
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || (std::strcmp(argv[1], "cut") != 0 && std::strcmp(argv[1], "whole") != 0)) {
        std::fprintf(stderr, "usage: textview cut|whole [REPETITIONS]\n");
        return 2;
    }
    const bool cut = std::strcmp(argv[1], "cut") == 0;
    const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QApplication application(argc, argv);

    QString line;
    line.reserve(1'048'576);
    // Words of nine letters, as in a long line of prose or minified code with spaces.
    for (int index = 0; index < 1'048'576; ++index)
        line.append(index % 10 == 9 ? QChar(u' ') : QChar(u'a' + (index % 26)));

    std::vector<double> shows;
    std::vector<double> resizes;
    for (int run = 0; run < repetitions; ++run) {
        const Clock::time_point start = Clock::now();
        const std::unique_ptr<QWidget> view = makeView(cut, line);
        view->resize(800, 600);
        view->show();
        draw(*view);
        shows.push_back(secondsSince(start));

        const Clock::time_point resized = Clock::now();
        view->resize(640, 600);
        draw(*view);
        resizes.push_back(secondsSince(resized));
    }
    std::printf("show=%.4f resize=%.4f\n", median(shows), median(resizes));
    return 0;
}
