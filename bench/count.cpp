// count SOURCE...: counts the items and bytes of the sources with Bifold's counting pass, as a
// copy from the main window does before it starts, and prints the totals.

#include "Bifold/Listing/FileURL.h"
#include "Bifold/Support/AsyncStream.h"
#include "Bifold/Transfer/CopyEngine.h"
#include "Bifold/Transfer/TransferSession.h"

#include <cstdio>
#include <exception>
#include <memory>

int main(int argc, char **argv)
{
    using namespace Bifold;
    if (argc < 2) {
        std::fprintf(stderr, "usage: count SOURCE...\n");
        return 2;
    }
    QList<FileURL> sources;
    for (int i = 1; i < argc; ++i)
        sources.append(FileURL::fromEncodedPath(argv[i]));
    auto [stream, continuation] = AsyncStream<TransferProgress>::make();
    const auto session = std::make_shared<TransferSession>(QStringLiteral("Copy"), continuation);
    try {
        PanelListing::measureCopy(sources, *session, {});
    } catch (const std::exception &error) {
        std::fprintf(stderr, "count: %s\n", error.what());
        return 1;
    }
    while (stream.tryNext()) {
    }
    const TransferProgress progress = session->progress();
    std::printf("%lld items, %lld bytes\n", static_cast<long long>(progress.totalItems),
                static_cast<long long>(progress.totalBytes));
    return 0;
}
