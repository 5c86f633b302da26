#pragma once

#include "Bifold/Listing/ContentSearch.h"
#include "Bifold/Listing/SearchEvent.h"
#include "Bifold/Listing/SearchPattern.h"
#include "Bifold/Listing/SearchRequest.h"
#include "Bifold/Support/UniqueFd.h"

#include <QList>
#include <QSet>
#include <QString>

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

struct dirent64;

namespace Bifold {

// One search, run on the calling thread: walks the request's folder (or only its own entries),
// tests names and contents, and hands events to a sink: batches of at most 50 hits, each item
// once by canonical path, and one skippedFolder at once for every folder that cannot be read.
//
// The walk never follows symbolic links, does not enter hidden folders unless asked to show
// hidden items, and does not enter a folder that is already open above it (bind mounts can
// loop). Names are tested on the directory entry's bytes; an entry is looked at with stat only
// when it is a hit or its type is not in the directory entry.
//
// PanelListing::search runs it on its own thread and feeds its stream; tests drive it directly.
class SearchRun
{
public:
    using Sink = std::function<void(SearchEvent)>;

    SearchRun(const SearchRequest &request, Sink sink, std::stop_token stop);

    // Walks to the end and hands over the pending batch. Throws OperationCancelled (after
    // handing over the pending batch) when stop is requested before an entry or a chunk.
    void run();

    // Fills the fields of a hit that come from the item's status; an unknown status (nullptr)
    // leaves a plain item without size or date.
    static void describe(SearchHit &hit, const struct stat *status);

private:
    struct Folder
    {
        UniqueFd fd;
        char *buffer = nullptr;
        size_t position = 0;
        size_t end = 0;
        dev_t device = 0;
        ino_t inode = 0;
        // The folder's own name; empty for the start folder.
        std::string name;
        // Decoded only once a hit is found inside.
        bool named = false;
        // The path of the folder's URL ending in "/", the parent path of its hits, and its
        // canonical path ending in "/".
        QString urlPrefix;
        QString parentPath;
        QString canonicalPrefix;
    };

    void walk();
    void pushFolder(UniqueFd fd, const struct stat &status, std::string name);
    void visit(const struct dirent64 &entry);
    void descend(const char *name);
    void nameFolder(size_t depth);
    void accept(std::string_view name, const struct stat *status);
    void skipped();
    void flush();

    SearchRequest m_request;
    Sink m_sink;
    std::stop_token m_stop;
    SearchPattern m_pattern;
    ContentSearch m_content;

    std::vector<Folder> m_folders;
    // One listing buffer per depth, kept for the whole walk.
    std::vector<std::unique_ptr<char[]>> m_buffers;

    QList<SearchHit> m_pending;
    QSet<QString> m_delivered;
};

} // namespace Bifold
