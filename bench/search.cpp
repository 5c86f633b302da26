// Benchmark driver of the file search.
//
//   search generate ROOT COUNT   makes a tree of COUNT entries (folders and files, no hidden
//                                names) with small ASCII texts, some holding "needle"
//   search name ROOT PATTERN     searches names and prints the number of hits
//   search text ROOT TEXT        searches contents (every name) and prints the number of hits
#include "Bifold/Listing/SearchEngine.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace Bifold;

// A fixed pseudo-random sequence, so that every run builds the same tree.
struct Random
{
    uint64_t state = 0x2545F4914F6CDD1DULL;
    uint32_t next()
    {
        // Unsigned overflow wraps, which makes this a linear congruential generator modulo 2^64.
        // The low bits of such a generator repeat quickly, so the upper 31 are returned.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state >> 33);
    }
    // Gives 0 to bound - 1; the bound must not be zero.
    uint32_t below(uint32_t bound) { return next() % bound; }
};

void writeFile(const std::string &path, const std::string &contents)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    // A short write counts as a failure too, so a run that goes on has written its files whole.
    if (::write(fd, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size()))
        std::exit(1);
    ::close(fd);
}

std::string makeContents(Random &random)
{
    // Near misses such as "needs", "eedless" and "Needl" make a search start matches that fail.
    // The separator after each word keeps "Needl" and "eedless" from joining into a real hit.
    static const char *const words[] = {"alpha", "beta",  "gamma", "delta",   "lorem", "ipsum",
                                        "dolor", "sit",   "amet",  "file",    "panel", "search",
                                        "text",  "value", "needs", "eedless", "Needl", "line"};
    std::string contents;
    // The target is 64 to 2111 bytes. The last word and its separator may overshoot it by up to 7
    // bytes.
    const uint32_t length = 64 + random.below(2048);
    while (contents.size() < length) {
        contents += words[random.below(sizeof words / sizeof *words)];
        contents += random.below(12) == 0 ? '\n' : ' ';
    }
    // Of the 100 values, 0 and 1 insert the needle in lower or mixed case, 2 and 3 put in a zero
    // byte, and the rest leave the text as it is.
    const uint32_t kind = random.below(100);
    if (kind < 2) {
        contents.insert(random.below(static_cast<uint32_t>(contents.size())),
                        kind == 0 ? " needle " : " NeEdLe ");
    } else if (kind < 4) {
        contents[random.below(static_cast<uint32_t>(contents.size()))] = '\0';
    }
    return contents;
}

int generate(const std::string &root, long count)
{
    static const char *const extensions[] = {"txt", "md", "c", "h", "log", "json", "py", "dat"};
    Random random;
    // Counts folders and files alike but not the root. A count of 5 gives project0, module0, part0
    // and two files, whose names start with item3 and item4.
    long made = 0;
    const auto makeFolder = [&](const std::string &path) {
        if (::mkdir(path.c_str(), 0755) != 0) {
            std::perror(path.c_str());
            std::exit(1);
        }
    };
    // mkdir fails on an existing path, so the root must be new and its parent must exist.
    makeFolder(root);
    for (int top = 0; made < count; ++top) {
        const std::string topPath = root + "/project" + std::to_string(top);
        makeFolder(topPath);
        ++made;
        for (int middle = 0; middle < 30 && made < count; ++middle) {
            const std::string middlePath = topPath + "/module" + std::to_string(middle);
            makeFolder(middlePath);
            ++made;
            for (int leaf = 0; leaf < 30 && made < count; ++leaf) {
                const std::string leafPath = middlePath + "/part" + std::to_string(leaf);
                makeFolder(leafPath);
                ++made;
                const uint32_t files = 10 + random.below(22);
                for (uint32_t file = 0; file < files && made < count; ++file) {
                    // Drawn before the contents. The order of the draws decides the tree, so
                    // moving or adding one changes every later file.
                    const char *extension = extensions[random.below(8)];
                    std::string path = leafPath;
                    path.append("/item").append(std::to_string(made)).append(".").append(extension);
                    writeFile(path, makeContents(random));
                    ++made;
                }
            }
        }
    }
    return 0;
}

// Adds up the hits of each event until the stream yields an empty optional, which marks its end.
QCoro::Task<long> countHits(AsyncStream<SearchEvent> stream)
{
    long hits = 0;
    while (auto event = co_await stream.next())
        hits += event->hits.size();
    co_return hits;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: search generate ROOT COUNT | name ROOT PATTERN | text ROOT TEXT\n");
        return 2;
    }
    const std::string mode = argv[1];
    // atol turns text that is not a number into 0, which creates the root alone.
    if (mode == "generate")
        return generate(argv[2], std::atol(argv[3]));

    const QCoreApplication application(argc, argv);
    SearchRequest request;
    request.directory = FileURL::fromEncodedPath(argv[2]);
    if (mode == "name") {
        request.pattern = QString::fromLocal8Bit(argv[3]);
    } else if (mode == "text") {
        request.containingText = QString::fromLocal8Bit(argv[3]);
    } else {
        return 2;
    }
    // Runs an event loop until the coroutine finishes, which is why the application object is made
    // first.
    const long hits = QCoro::waitFor(countHits(PanelListing::search(request)));
    std::printf("%ld\n", hits);
    return 0;
}
