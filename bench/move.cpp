// move SOURCE TARGET: makes the folder TARGET and moves SOURCE into it with Bifold's move, with
// progress going into a transfer session the way a move from the main window reports it.

#include "Bifold/Listing/FileURL.h"
#include "Bifold/Support/AsyncStream.h"
#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Transfer/CopyEngine.h"
#include "Bifold/Transfer/TransferSession.h"

#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <memory>

int main(int argc, char **argv)
{
    using namespace Bifold;
    if (argc != 3) {
        std::fprintf(stderr, "usage: move SOURCE TARGET\n");
        return 2;
    }
    if (::mkdir(argv[2], 0755) != 0) {
        std::perror("move: cannot make the target folder");
        return 1;
    }
    auto [stream, continuation] = AsyncStream<TransferProgress>::make();
    const auto session = std::make_shared<TransferSession>(QStringLiteral("Move"), continuation);
    session->beginCopying();
    try {
        PanelListing::move(FileURL::fromEncodedPath(argv[1]), FileURL::fromEncodedPath(argv[2]),
                           *session, ExistingItems::keep, {});
    } catch (const DiskActionError &error) {
        std::fprintf(stderr, "move: %s\n", qPrintable(error.message()));
        return 1;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "move: %s\n", error.what());
        return 1;
    }
    // Drop the snapshots as a consumer would have taken them.
    while (stream.tryNext()) {
    }
    return 0;
}
