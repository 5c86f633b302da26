// Benchmark driver of the CSV preview.
//
//   csv generate FILE MEGABYTES  writes a CSV file of about that size: CR LF line ends, quoted
//                                fields holding commas, doubled quotes and line breaks, Latin-1
//                                and CJK words
//   csv parse FILE RUNS          prints the median seconds of decoding the file as UTF-8 and
//                                reading it as a table, then the number of records
//   csv view                     shows two worst cases in an offscreen table and prints
//                                "commas_1mib_longest_stall_ms=<n> field_1mib_paint_ms=<n>"
#include "QuickViewer/CSVQuickViewerParsing.h"
#include "QuickViewer/Views/CSVQuickViewerTable.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Bifold;
using Clock = std::chrono::steady_clock;

// A fixed pseudo-random sequence, so that every run writes the same file.
struct Random
{
    uint64_t state = 0x9E3779B97F4A7C15ULL;
    uint32_t next()
    {
        // Unsigned arithmetic wraps modulo 2^64 by definition, so the sequence is the same on
        // every platform. Changing either constant, or the seed, changes every generated file and
        // makes timings on older files incomparable.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of such a generator repeat after short cycles, so only the top 31 bits are
        // handed out and results stay below 2^31.
        return static_cast<uint32_t>(state >> 33);
    }
    // The bound must not be zero. The slight bias of the remainder does not matter for bounds as
    // small as those used here.
    uint32_t below(uint32_t bound) { return next() % bound; }
};

// Returns one field already in its CSV form, quotes included, so the caller only adds separators.
// The draws come in a fixed order: the number of words, each word, then the form. An extra draw or
// another word in the list shifts everything generated after it.
std::string field(Random &random)
{
    static const char *const words[] = {
        "alpha",      "beta",    "gamma",      "Zürich",      "façade", "naïve",    "crème brûlée",
        "Ærøskøbing", "東京",    "日本語",     "データ",      "北京市", "서울",     "value",
        "12345",      "3.14159", "2026-12-19", "lorem ipsum", "dolor",  "sit amet",
    };
    std::string text;
    const uint32_t count = 1 + random.below(4);
    for (uint32_t i = 0; i < count; ++i) {
        if (i > 0)
            text += ' ';
        text += words[random.below(sizeof words / sizeof *words)];
    }
    // Three draws in ten give a quoted field, one for each special case; the other seven leave the
    // words bare, which is valid because no word holds a comma, quote or line break.
    switch (random.below(10)) {
    case 0:
        return "\"" + text + ", with a comma\"";
    case 1:
        // For the text alpha this writes "she said ""alpha""", which a CSV reader turns into: she
        // said "alpha".
        return R"("she said "")" + text + R"(""")";
    case 2:
        return "\"" + text + "\r\nsecond line\"";
    default:
        return text;
    }
}

int generate(const char *path, long megabytes)
{
    std::FILE *file = std::fopen(path, "wb");
    if (!file) {
        std::perror(path);
        return 1;
    }
    Random random;
    std::string line = "id,name,city,notes,amount,date,comment,code\r\n";
    const long target = megabytes * 1024 * 1024;
    long written = 0;
    // Each pass writes the line built by the pass before, beginning with the header, and then
    // builds the next. The size is checked between whole lines, so the file never ends inside a
    // record and passes the target by less than one line; the last line built is dropped.
    for (long record = 0; written < target; ++record) {
        written += static_cast<long>(std::fwrite(line.data(), 1, line.size(), file));
        line = std::to_string(record);
        // The record number and these seven fields match the eight names of the header.
        for (int column = 1; column < 8; ++column)
            line += ',' + field(random);
        line += "\r\n";
    }
    std::fclose(file);
    return 0;
}

// Takes its own copy, so sorting leaves the caller's order alone. There must be at least one
// value. An even count averages the middle two: 1, 2, 3, 10 gives 2.5.
double median(std::vector<double> values)
{
    std::ranges::sort(values);
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int parse(const char *path, int runs)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", path);
        return 1;
    }
    // Read once before the clock starts, so disk time stays out of the result.
    const QByteArray bytes = file.readAll();
    std::vector<double> times;
    qsizetype records = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        const QString text = QString::fromUtf8(bytes);
        const CSVQuickViewerContents table = CSVQuickViewerParsing::contents(text, false);
        // Taken while the text and table are still alive, so freeing them is not counted.
        times.push_back(secondsSince(start));
        // The header record is held in the columns, apart from the rows, so it is added back when
        // there is one.
        records = table.rows.size() + (table.columns.isEmpty() ? 0 : 1);
    }
    std::printf("%.4f %lld\n", median(times), static_cast<long long>(records));
    return 0;
}

// The longest time the main thread is busy for one step of showing the table.
double longestStep(const std::vector<std::function<void()>> &steps)
{
    double longest = 0;
    for (const auto &step : steps) {
        const auto start = Clock::now();
        step();
        longest = std::max(longest, secondsSince(start));
    }
    return longest;
}

int view()
{
    CSVQuickViewerTable commas;
    commas.resize(1000, 700);
    commas.show();
    QApplication::processEvents();
    // Parsed ahead of the timed steps, which measure the table alone. The input is a single record
    // of nothing but separators.
    const CSVQuickViewerContents comma =
        CSVQuickViewerParsing::contents(QString(qsizetype{1024} * 1024, u','), true);
    // The order matters: repaint() paints at once, so each change is followed by its own painting,
    // first at the left end and then at the far right. The last step collects the work that was
    // left to the event loop.
    const double stall = longestStep({
        [&] { commas.setContents(comma.columns, comma.rows); },
        [&] { commas.repaint(); },
        [&] { commas.horizontalScrollBar()->setValue(commas.horizontalScrollBar()->maximum()); },
        [&] { commas.repaint(); },
        [&] { QApplication::processEvents(); },
    });

    // A screenful of cells that each hold a whole MiB.
    const QString huge(qsizetype{1024} * 1024, u'x');
    // Qt strings share their data when copied, so the 8 titles and 320 cells all refer to one
    // buffer instead of taking hundreds of mebibytes.
    QList<CSVColumn> columns;
    for (int i = 0; i < 8; ++i)
        columns.append(CSVColumn{.id = i, .title = huge, .width = 432});
    QList<CSVRow> rows;
    for (int i = 0; i < 40; ++i)
        rows.append(CSVRow{.id = i, .cells = QList<QString>(8, huge)});
    CSVQuickViewerTable fields;
    fields.resize(1000, 700);
    fields.show();
    fields.setContents(columns, rows);
    // Lets the first layout and painting finish, so that the loop below times repaints alone.
    QApplication::processEvents();
    std::vector<double> paints;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        fields.repaint();
        paints.push_back(secondsSince(start));
    }
    std::printf("commas_1mib_longest_stall_ms=%.0f field_1mib_paint_ms=%.0f\n", stall * 1000,
                median(paints) * 1000);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Without arguments argv[1] is null, which a std::string must not be built from.
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "generate" && argc == 4)
        return generate(argv[2], std::atol(argv[3]));
    if (mode == "parse" && argc == 4) {
        const QCoreApplication application(argc, argv);
        return parse(argv[2], std::atoi(argv[3]));
    }
    if (mode == "view" && argc == 2) {
        // Has to happen before the QApplication is constructed, since that is when Qt loads its
        // platform plugin. A platform the user has chosen is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        const QApplication application(argc, argv);
        return view();
    }
    std::fprintf(stderr, "usage: csv generate FILE MEGABYTES | csv parse FILE RUNS | csv view\n");
    return 2;
}
