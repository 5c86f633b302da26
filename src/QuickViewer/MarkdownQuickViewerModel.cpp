#include "MarkdownQuickViewerModel.h"

#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/ErrorDescription.h"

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

    const QPointer<MarkdownQuickViewerModel> self(this);
    const std::stop_token stop = m_lifetime.get_token();
    // The reader is copied into the frame: the model may be gone when the read returns.
    const Reader reader = m_reader;
    std::optional<MarkdownQuickViewerContents> contents;
    std::exception_ptr failure;
    bool cancelled = false;
    try {
        contents = co_await reader(std::move(url), stop);
    } catch (const OperationCancelled &) {
        cancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (cancelled || self.isNull() || stop.stop_requested())
        co_return;
    if (failure) {
        m_changes.assign(m_errorMessage, localizedDescription(failure),
                         &MarkdownQuickViewerModel::errorMessageChanged);
    } else {
        m_blocks = std::move(contents->blocks);
        m_changes.markChanged(&MarkdownQuickViewerModel::blocksChanged);
        m_changes.assign(m_isTruncated, contents->isTruncated,
                         &MarkdownQuickViewerModel::isTruncatedChanged);
    }
    m_changes.announce();
}

} // namespace Bifold
