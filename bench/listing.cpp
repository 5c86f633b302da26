// Times PanelListing::load on one folder.
//
//   listing FOLDER [REPETITIONS]   loads the folder REPETITIONS times (1 by default) after one
//                                  warm-up load and prints the median seconds of one load.
//   listing --memory FOLDER        prints the heap a loaded snapshot holds per entry, in all and
//                                  beyond the entry names (measured by holding the names alone),
//                                  and the peak resident memory per entry while it loads.

#include "Bifold/Listing/FolderListing.h"
#include "Bifold/Support/FileNameEncoding.h"

#include <QList>
#include <QString>

#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

using namespace Bifold;

ListingSnapshot loadFolder(const char *path)
{
    const LoadRequest request{PanelLocation::directory(FileURL::fromEncodedPath(path))};
    return PanelListing::load(request, std::stop_token());
}

// Bytes handed out by malloc, including large blocks it maps on their own.
size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The process's peak resident memory in bytes (VmHWM), and a way to start it afresh.
size_t peakResident()
{
    FILE *status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return 0;
    char line[256];
    size_t kilobytes = 0;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmHWM: %zu kB", &kilobytes) == 1)
            break;
    }
    std::fclose(status);
    return kilobytes * 1024;
}

void resetPeakResident()
{
    if (FILE *file = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", file);
        std::fclose(file);
    }
}

size_t currentResident()
{
    FILE *status = std::fopen("/proc/self/statm", "r");
    if (status == nullptr)
        return 0;
    size_t pages = 0;
    size_t resident = 0;
    if (std::fscanf(status, "%zu %zu", &pages, &resident) != 2)
        resident = 0;
    std::fclose(status);
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

QList<QString> namesOnly(const char *path)
{
    QList<QString> names;
    DIR *directory = opendir(path);
    if (directory == nullptr)
        return names;
    while (const dirent *entry = readdir(directory)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..")
            names.append(decodeFileName(name));
    }
    closedir(directory);
    return names;
}

int measureMemory(const char *path)
{
    const size_t beforeNames = heapInUse();
    QList<QString> names = namesOnly(path);
    names.squeeze();
    // The strings alone: the list that holds them here is not part of what a name costs.
    const size_t namesHeap =
        heapInUse() - beforeNames - static_cast<size_t>(names.capacity()) * sizeof(QString);
    const auto count = static_cast<double>(names.size());
    names = {};

    malloc_trim(0);
    resetPeakResident();
    const size_t residentBefore = currentResident();
    const size_t beforeSnapshot = heapInUse();
    const ListingSnapshot snapshot = loadFolder(path);
    const size_t snapshotHeap = heapInUse() - beforeSnapshot;
    const size_t peak = peakResident() - residentBefore;
    if (snapshot.errorMessage || snapshot.entries.isEmpty()) {
        std::fprintf(stderr, "cannot list %s\n", path);
        return 1;
    }
    std::printf("entries=%lld bytes_per_entry=%.1f names_bytes_per_entry=%.1f "
                "beyond_names_bytes_per_entry=%.1f peak_bytes_per_entry=%.1f\n",
                static_cast<long long>(snapshot.entries.size()),
                static_cast<double>(snapshotHeap) / count, static_cast<double>(namesHeap) / count,
                (static_cast<double>(snapshotHeap) - static_cast<double>(namesHeap)) / count,
                static_cast<double>(peak) / count);
    return 0;
}

int measureTime(const char *path, int repetitions)
{
    if (loadFolder(path).errorMessage) {
        std::fprintf(stderr, "cannot list %s\n", path);
        return 1;
    }
    std::vector<double> seconds;
    for (int i = 0; i < repetitions; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const ListingSnapshot snapshot = loadFolder(path);
        const auto end = std::chrono::steady_clock::now();
        seconds.push_back(std::chrono::duration<double>(end - start).count());
    }
    std::ranges::sort(seconds);
    const size_t middle = seconds.size() / 2;
    const double median =
        seconds.size() % 2 == 1 ? seconds[middle] : (seconds[middle - 1] + seconds[middle]) / 2;
    std::printf("%.4f\n", median);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--memory") == 0)
        return measureMemory(argv[2]);
    if (argc == 2 || argc == 3) {
        const int repetitions = argc == 3 ? std::max(1, std::atoi(argv[2])) : 1;
        return measureTime(argv[1], repetitions);
    }
    std::fprintf(stderr, "usage: listing FOLDER [REPETITIONS] | listing --memory FOLDER\n");
    return 2;
}
