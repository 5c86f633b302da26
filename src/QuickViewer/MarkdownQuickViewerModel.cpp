/*
 * Loads one Markdown file into observable state through a reader that is either the live one or
 * one passed in. task() clears and announces the old state, awaits the reader, then stores either
 * the blocks with the truncation flag or an error message and announces again. Each batch of
 * changes is marked first and announced last, and one stop source ties a running load to the
 * model's life.
 */
#include "MarkdownQuickViewerModel.h"

#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/ErrorDescription.h"
#include "QuickViewer/ViewerLoad.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace Bifold {

MarkdownQuickViewerModel::MarkdownQuickViewerModel(QObject *parent)
    : MarkdownQuickViewerModel(&MarkdownQuickViewerReading::contents, parent)
{}

MarkdownQuickViewerModel::MarkdownQuickViewerModel(Reader reader, QObject *parent)
    : QObject(parent)
    , m_reader(std::move(reader))
    , m_changes(this, {&MarkdownQuickViewerModel::blocksChanged,
                       &MarkdownQuickViewerModel::isTruncatedChanged,
                       &MarkdownQuickViewerModel::errorMessageChanged})
{}

MarkdownQuickViewerModel::~MarkdownQuickViewerModel()
{
    // A running task() holds a token of this source, so the request reaches the reader it is
    // awaiting.
    m_lifetime.request_stop();
}

QCoro::Task<> MarkdownQuickViewerModel::task(FileURL url)
{
    // Lists of blocks have no cheap equality: assigning them always notifies.
    m_blocks.clear();
    m_changes.markChanged(&MarkdownQuickViewerModel::blocksChanged);
    m_changes.assign(m_isTruncated, false, &MarkdownQuickViewerModel::isTruncatedChanged);
    m_changes.assign(m_errorMessage, std::nullopt, &MarkdownQuickViewerModel::errorMessageChanged);
    m_changes.announce();

    const std::stop_token stop = m_lifetime.get_token();
    // The reader is copied into the frame: the model may be gone when the read returns.
    const Reader reader = m_reader;
    std::optional<ViewerLoad<MarkdownQuickViewerContents>> loaded =
        co_await settleViewerLoad(reader(std::move(url), stop), QPointer<QObject>(this), stop);
    // Returning before any member is touched matters here, because the model may already be
    // destroyed.
    if (!loaded)
        co_return;
    if (loaded->failure) {
        m_changes.assign(m_errorMessage, localizedDescription(loaded->failure),
                         &MarkdownQuickViewerModel::errorMessageChanged);
    } else {
        m_blocks = std::move(loaded->contents->blocks);
        m_changes.markChanged(&MarkdownQuickViewerModel::blocksChanged);
        m_changes.assign(m_isTruncated, loaded->contents->isTruncated,
                         &MarkdownQuickViewerModel::isTruncatedChanged);
    }
    m_changes.announce();
}

} // namespace Bifold
