#include "PathClipboard.h"

#include "Bifold/Support/FileNameEncoding.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace Bifold {

namespace {

// The decoded path keeps each byte that is not UTF-8 as a lone code unit U+DC80..U+DCFF, which
// no text encoding can carry; the reader of the clipboard gets the replacement character the
// panels draw for it.
QString displayedPath(const FileURL &url)
{
    QString path = url.path();
    for (QChar &character : path) {
        if (character.unicode() >= 0xDC80 && character.unicode() <= 0xDCFF)
            character = QChar::ReplacementCharacter;
    }
    return path;
}

} // namespace

void copyPathToClipboard(const FileURL &url)
{
    auto *data = new QMimeData;
    data->setText(displayedPath(url));
    const QByteArray bytes = url.encodedPath();
    if (!isValidUtf8(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))))
        data->setData(QStringLiteral("text/uri-list"), url.toQUrl().toEncoded() + "\r\n");
    QGuiApplication::clipboard()->setMimeData(data);
}

} // namespace Bifold
