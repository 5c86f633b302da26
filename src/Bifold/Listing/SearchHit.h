#pragma once

#include "Bifold/Listing/FileURL.h"
#include "Bifold/Listing/Timestamp.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace Bifold {

// One result of a search. Its identity is the canonical path of its URL; equality covers every
// stored field, so the same file seen before and after it changed gives two unequal hits with
// one id.
struct SearchHit
{
    FileURL url;
    QString name;
    QString parentPath;
    bool isDirectory = false;
    bool isSymlink = false;
    std::optional<int64_t> size;
    std::optional<Timestamp> modified;

    [[nodiscard]] QString id() const { return url.canonicalPath(); }

    friend bool operator==(const SearchHit &, const SearchHit &) = default;
};

[[nodiscard]] inline size_t qHash(const SearchHit &hit, size_t seed = 0)
{
    return qHashMulti(seed, hit.url, hit.name, hit.parentPath, hit.isDirectory, hit.isSymlink,
                      qHashOptional(hit.size, seed), qHashOptional(hit.modified, seed));
}

} // namespace Bifold
