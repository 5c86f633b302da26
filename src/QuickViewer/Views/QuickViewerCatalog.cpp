/*
 * An ordered list of viewer entries answers whether a file can be shown and makes the widget for
 * it. Both questions walk the entries from the front and stop at the first that accepts the file,
 * so they agree as long as the entries do not change. The standard list is built once from viewer
 * types, and its order is checked against a separate list of kinds.
 */
#include "QuickViewerCatalog.h"

#include "QuickViewer/StandardQuickViewers.h"
#include "QuickViewer/Views/AudioQuickViewer.h"
#include "QuickViewer/Views/CSVQuickViewer.h"
#include "QuickViewer/Views/HTMLQuickViewer.h"
#include "QuickViewer/Views/MarkdownQuickViewer.h"
#include "QuickViewer/Views/PDFQuickViewer.h"
#include "QuickViewer/Views/PhotoQuickViewer.h"
#include "QuickViewer/Views/TextQuickViewer.h"
#include "QuickViewer/Views/VideoQuickViewer.h"
#include "QuickViewer/Views/XMLQuickViewer.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <initializer_list>

namespace Bifold {

namespace {

// The check exists only where Qt's assertions are enabled; elsewhere the parameter is unused,
// hence the attribute.
void assertMainThread([[maybe_unused]] const char *where)
{
    Q_ASSERT_X(QCoreApplication::instance() != nullptr &&
                   QThread::currentThread() == QCoreApplication::instance()->thread(),
               where, "the catalog's viewers are made on the main thread only");
}

// A row of the standard catalog with the kind of its viewer, so that the order can be checked.
struct StandardRow
{
    QuickViewerKind kind;
    QuickViewerEntry entry;
};

// Kind and entry come from the same type argument, so a row cannot pair one viewer's kind with
// another's functions.
template <QuickViewer Viewer> StandardRow row()
{
    return {Viewer::kind, QuickViewerEntry::of<Viewer>()};
}

// The rows must come in the order of standardQuickViewerKinds, so that standardCanView()
// answers as the catalog does.
QuickViewerCatalog standardCatalog(std::initializer_list<StandardRow> rows)
{
    QuickViewerCatalog catalog;
    for (const StandardRow &standardRow : rows)
        catalog.entries.push_back(standardRow.entry);
    // Compares only the kinds, by projection. A missing or extra row fails as well as a swapped
    // one, because the lengths must match too.
    Q_ASSERT_X(std::ranges::equal(rows, standardQuickViewerKinds, {}, &StandardRow::kind),
               "QuickViewerCatalog::standard", "the rows must follow standardQuickViewerKinds");
    return catalog;
}

} // namespace

bool QuickViewerCatalog::canView(const FileURL &url) const
{
    assertMainThread("QuickViewerCatalog::canView");
    return std::ranges::any_of(entries,
                               [&](const QuickViewerEntry &entry) { return entry.canView(url); });
}

QWidget *QuickViewerCatalog::makeView(const FileURL &url) const
{
    assertMainThread("QuickViewerCatalog::makeView");
    const auto entry = std::ranges::find_if(
        entries, [&](const QuickViewerEntry &candidate) { return candidate.canView(url); });
    return entry == entries.end() ? nullptr : entry->make(url);
}

// Built at the first call and kept until the program ends, so the reference may be held.
const QuickViewerCatalog &QuickViewerCatalog::standard()
{
    // One row per viewer, in catalog order.
    static const QuickViewerCatalog catalog = standardCatalog({
        row<VideoQuickViewer>(),
        row<AudioQuickViewer>(),
        row<PhotoQuickViewer>(),
        row<PDFQuickViewer>(),
        row<HTMLQuickViewer>(),
        row<MarkdownQuickViewer>(),
        row<CSVQuickViewer>(),
        row<XMLQuickViewer>(),
        row<TextQuickViewer>(),
    });
    return catalog;
}

} // namespace Bifold
