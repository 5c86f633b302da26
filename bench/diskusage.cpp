// Scans the children of one folder as the disk-usage report does and prints each child's
// allocated size, so the run can be timed against du and gdu on the same tree.
//
// usage: diskusage FOLDER

#include "Bifold/Listing/FileURL.h"
#include "DiskSpace/DiskSpaceScan.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <cstdio>
#include <memory>

namespace {

QCoro::Task<int> scan(Bifold::FileURL folder)
{
    auto stream =
        Bifold::DiskSpaceScan::events(folder, std::make_shared<Bifold::DiskSpaceCancellation>());
    int items = 0;
    while (auto event = co_await stream.next()) {
        if (event->kind == Bifold::DiskSpaceEvent::Case::failed) {
            std::fprintf(stderr, "diskusage: %s\n", qPrintable(event->text));
            co_return 1;
        }
        if (event->kind == Bifold::DiskSpaceEvent::Case::item) {
            std::printf("%lld\t%s\n", static_cast<long long>(event->item.byteCount),
                        event->item.id.toLocal8Bit().constData());
            ++items;
        }
    }
    co_return items > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: diskusage FOLDER\n");
        return 2;
    }
    QCoreApplication application(argc, argv);
    const auto folder = Bifold::FileURL::fromEncodedPath(argv[1]);
    return QCoro::waitFor(scan(folder));
}
