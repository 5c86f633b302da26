#include "TextQuickViewerModel.h"

#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/ErrorDescription.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace Bifold {

TextQuickViewerModel::TextQuickViewerModel(QObject *parent)
    : TextQuickViewerModel(&TextQuickViewerReading::contents, parent)
{}

TextQuickViewerModel::TextQuickViewerModel(Reader reader, QObject *parent)
    : QObject(parent)
    , m_reader(std::move(reader))
    , m_changes(this,
                {&TextQuickViewerModel::textChanged, &TextQuickViewerModel::isTruncatedChanged,
                 &TextQuickViewerModel::errorMessageChanged})
{}

TextQuickViewerModel::~TextQuickViewerModel()
{
    m_lifetime.request_stop();
}

QCoro::Task<> TextQuickViewerModel::task(FileURL url)
{
    m_changes.assign(m_text, QString(), &TextQuickViewerModel::textChanged);
    m_changes.assign(m_isTruncated, false, &TextQuickViewerModel::isTruncatedChanged);
    m_changes.assign(m_errorMessage, std::nullopt, &TextQuickViewerModel::errorMessageChanged);
    m_changes.announce();

    const QPointer<TextQuickViewerModel> self(this);
    const std::stop_token stop = m_lifetime.get_token();
    // The reader is copied into the frame: the model may be gone when the read returns.
    const Reader reader = m_reader;
    std::optional<TextQuickViewerContents> contents;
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
                         &TextQuickViewerModel::errorMessageChanged);
    } else {
        m_changes.assign(m_text, contents->text, &TextQuickViewerModel::textChanged);
        m_changes.assign(m_isTruncated, contents->isTruncated,
                         &TextQuickViewerModel::isTruncatedChanged);
    }
    m_changes.announce();
}

} // namespace Bifold
