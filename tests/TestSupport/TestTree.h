#pragma once

#include "Bifold/Listing/FileURL.h"

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <set>
#include <string>

namespace Bifold::Testing {

// A temporary folder filled from a list of relative paths: "a.txt" is an empty file,
// "sub/b.bin" a file inside a made-up folder, "empty/" a folder. Removed with everything in it
// when the tree is destroyed (permissions are restored first).
// The whole contents of the file at an absolute path; empty when it cannot be read.
[[nodiscard]] QByteArray readFile(const QByteArray &path);

// What a shell command prints on its standard output (for comparing with the standard tools).
[[nodiscard]] std::string commandOutput(const std::string &command);

// Whether anything (a symbolic link counts as itself, even when dangling) is at the path.
[[nodiscard]] bool pathExists(const QByteArray &path);

// The names in a folder, hidden ones included; empty when it cannot be read.
[[nodiscard]] std::set<std::string> namesIn(const QByteArray &folder);

// Removes a tree with everything in it, restoring search and write permission on folders
// first so that nothing is left behind.
void removeTree(const QByteArray &path);

class TestTree
{
public:
    // The tree is made in parent when one is given (such as "/dev/shm", another volume), else
    // in the test home.
    explicit TestTree(std::initializer_list<const char *> paths = {}, const char *parent = nullptr);
    ~TestTree();

    TestTree(const TestTree &) = delete;
    TestTree &operator=(const TestTree &) = delete;

    // The root folder's path, without a trailing "/".
    [[nodiscard]] const QByteArray &root() const noexcept { return m_root; }
    [[nodiscard]] QByteArray path(const char *relative) const;
    [[nodiscard]] FileURL url(const char *relative = "") const;

    // Creates or replaces a file with the given bytes; folders on the way are made.
    void write(const char *relative, const QByteArray &contents) const;
    void makeDirectory(const char *relative) const;
    void makeSymlink(const char *relative, const char *target) const;
    [[nodiscard]] QByteArray read(const char *relative) const;

private:
    QByteArray m_root;
};

} // namespace Bifold::Testing
