#include "TextQuickViewerModel.h"

#include "Bifold/Listing/DiskErrors.h"

#include <QCoreApplication>
#include <QPointer>

#include <exception>
#include <utility>

namespace Bifold {

namespace {

QString messageOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DiskActionError &diskError) {
        return diskError.message();
    } catch (const std::exception &other) {
        return QString::fromLocal8Bit(other.what());
    } catch (...) {
        return QCoreApplication::translate("Bifold", "An unknown error occurred.");
    }
}

} // namespace

TextQuickViewerModel::TextQuickViewerModel(QObject *parent)
    : TextQuickViewerModel(&TextQuickViewerReading::contents, parent)
{}

TextQuickViewerModel::TextQuickViewerModel(Reader reader, QObject *parent)
    : QObject(parent)
    , m_reader(std::move(reader))
{}

TextQuickViewerModel::~TextQuickViewerModel()
{
    m_lifetime.request_stop();
}

void TextQuickViewerModel::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT textChanged();
}

void TextQuickViewerModel::setIsTruncated(bool truncated)
{
    if (m_isTruncated == truncated)
        return;
    m_isTruncated = truncated;
    Q_EMIT isTruncatedChanged();
}

void TextQuickViewerModel::setErrorMessage(const std::optional<QString> &message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
}

QCoro::Task<> TextQuickViewerModel::task(FileURL url)
{
    setText({});
    setIsTruncated(false);
    setErrorMessage(std::nullopt);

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
        setErrorMessage(messageOf(failure));
        co_return;
    }
    setText(contents->text);
    setIsTruncated(contents->isTruncated);
}

} // namespace Bifold
