// copy SOURCE TARGET: copies SOURCE to TARGET with Bifold's copy routine, with progress going
// into a transfer session the way a copy from the main window reports it.

#include "Bifold/Support/AsyncStream.h"
#include "Bifold/Support/FileNameEncoding.h"
#include "Bifold/Support/SystemError.h"
#include "Bifold/Transfer/CopyRoutine.h"
#include "Bifold/Transfer/TransferSession.h"

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    using namespace Bifold;
    if (argc != 3) {
        std::fprintf(stderr, "usage: copy SOURCE TARGET\n");
        return 2;
    }
    auto [stream, continuation] = AsyncStream<TransferProgress>::make();
    const auto session = std::make_shared<TransferSession>(QStringLiteral("Copy"), continuation);
    session->beginCopying();
    const CopyResult result =
        copyRecursively(QByteArray(argv[1]), QByteArray(argv[2]), [&](const CopyEvent &event) {
            if (session->isCancelled())
                return CopyReply::stop;
            switch (event.stage) {
            case CopyStage::itemStarted:
                session->beginItem(decodeFileName(event.name), event.size);
                break;
            case CopyStage::dataCopied:
                session->updateItem(event.copiedBytes);
                break;
            case CopyStage::itemFinished:
                session->finishItem();
                break;
            }
            return CopyReply::proceed;
        });
    // Drop the snapshots as a consumer would have taken them.
    while (stream.tryNext()) {
    }
    if (result.status != CopyResult::Status::completed) {
        std::fprintf(stderr, "copy: %s\n", qPrintable(systemErrorDescription(result.error)));
        return 1;
    }
    return 0;
}
