/*
 * Loads one file into three observed fields. task() first gives them their empty values and
 * announces that, then awaits the reader through settleViewerLoad(), and afterwards fills either
 * the text and its flag or the error message, not both. The stop token of m_lifetime ties the
 * suspended coroutine to the model's life.
 */
#include "TextQuickViewerModel.h"

#include "Bifold/Support/DiskErrors.h"
#include "Bifold/Support/ErrorDescription.h"
#include "QuickViewer/ViewerLoad.h"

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
    // A suspended task() holds its own token, so it still sees this request after m_lifetime is
    // gone.
    m_lifetime.request_stop();
}

QCoro::Task<> TextQuickViewerModel::task(FileURL url)
{
    m_changes.assign(m_text, QString(), &TextQuickViewerModel::textChanged);
    m_changes.assign(m_isTruncated, false, &TextQuickViewerModel::isTruncatedChanged);
    m_changes.assign(m_errorMessage, std::nullopt, &TextQuickViewerModel::errorMessageChanged);
    m_changes.announce();

    const std::stop_token stop = m_lifetime.get_token();
    // The reader is copied into the frame: the model may be gone when the read returns.
    const Reader reader = m_reader;
    const std::optional<ViewerLoad<TextQuickViewerContents>> loaded =
        co_await settleViewerLoad(reader(std::move(url), stop), QPointer<QObject>(this), stop);
    // This test must precede any use of a member: an empty result can mean that the model no
    // longer exists.
    if (!loaded)
        co_return;
    if (loaded->failure) {
        m_changes.assign(m_errorMessage, localizedDescription(loaded->failure),
                         &TextQuickViewerModel::errorMessageChanged);
    } else {
        m_changes.assign(m_text, loaded->contents->text, &TextQuickViewerModel::textChanged);
        m_changes.assign(m_isTruncated, loaded->contents->isTruncated,
                         &TextQuickViewerModel::isTruncatedChanged);
    }
    m_changes.announce();
}

} // namespace Bifold
