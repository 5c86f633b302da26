#include "TextQuickViewer.h"

#include "Bifold/ViewSupport/ContentUnavailableView.h"
#include "QuickViewer/TextDisplayLines.h"
#include "QuickViewer/Views/QuickViewerNote.h"

#include <QFontDatabase>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>

#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace Bifold {

namespace {

// The text view. A plain-text view lays out each of its lines as one unit: a line of a million
// characters takes about a second to show and a quarter of one on every resize (over a minute when
// it has no spaces to wrap at), so long lines are shown cut into display lines (bench/textview).
// Copying and dragging give the file's own text: the selection is mapped back to it, without those
// cuts and with its line breaks as the file has them.
class TextDocumentView final : public QPlainTextEdit
{
public:
    explicit TextDocumentView(QWidget *parent)
        : QPlainTextEdit(parent)
    {
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setUndoRedoEnabled(false);
        setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // A line without spaces still wraps at the width: there is no horizontal scrolling.
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setFrameShape(QFrame::NoFrame);
        document()->setDocumentMargin(8);
    }

    void showSourceText(const QString &text)
    {
        m_source = text;
        TextDisplayLines lines = TextDisplayLines::layout(m_source);
        m_lineStarts = std::move(lines.lineStarts);
        setPlainText(lines.displayText);
    }

protected:
    [[nodiscard]] QMimeData *createMimeDataFromSelection() const override
    {
        const QTextCursor cursor = textCursor();
        const qsizetype start = sourceOffset(cursor.selectionStart());
        const qsizetype end = sourceOffset(cursor.selectionEnd());
        auto *data = new QMimeData;
        data->setText(m_source.sliced(start, end - start));
        return data;
    }

private:
    [[nodiscard]] qsizetype sourceOffset(int position) const
    {
        // A block is one display line, whose characters are the source's one for one.
        const QTextBlock block = document()->findBlock(position);
        return m_lineStarts[static_cast<size_t>(block.blockNumber())] + position - block.position();
    }

    QString m_source;
    std::vector<qsizetype> m_lineStarts{0};
};

} // namespace

TextQuickViewer::TextQuickViewer(FileURL url, QWidget *parent)
    : TextQuickViewer(std::move(url), &TextQuickViewerReading::contents, parent)
{}

TextQuickViewer::TextQuickViewer(FileURL url, TextQuickViewerModel::Reader reader, QWidget *parent)
    : QWidget(parent)
    , m_url(std::move(url))
    , m_model(std::make_unique<TextQuickViewerModel>(std::move(reader)))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_document = new QWidget(this);
    auto *documentLayout = new QVBoxLayout(m_document);
    documentLayout->setContentsMargins(0, 0, 0, 0);
    documentLayout->setSpacing(0);
    m_text = new TextDocumentView(m_document);
    documentLayout->addWidget(m_text, 1);
    m_note = QuickViewerNote::truncation(m_document);
    m_note->setVisible(false);
    documentLayout->addWidget(m_note);
    layout->addWidget(m_document);
    setFocusProxy(m_text);

    connect(m_model.get(), &TextQuickViewerModel::textChanged, this, &TextQuickViewer::showText);
    connect(m_model.get(), &TextQuickViewerModel::isTruncatedChanged, this,
            &TextQuickViewer::showTruncation);
    connect(m_model.get(), &TextQuickViewerModel::errorMessageChanged, this,
            &TextQuickViewer::showError);
}

TextQuickViewer::~TextQuickViewer() = default;

bool TextQuickViewer::canView(const FileURL &url)
{
    return quickViewerAccepts(kind, url);
}

void TextQuickViewer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_didStartLoading)
        return;
    m_didStartLoading = true;
    // The load runs on by itself; destroying the model stops it.
    (void)m_model->task(m_url);
}

void TextQuickViewer::showText()
{
    static_cast<TextDocumentView *>(m_text)->showSourceText(m_model->text());
}

void TextQuickViewer::showTruncation()
{
    m_note->setVisible(m_model->isTruncated());
}

void TextQuickViewer::showError()
{
    const std::optional<QString> &message = m_model->errorMessage();
    if (message.has_value() && m_unavailable == nullptr) {
        m_unavailable = new ContentUnavailableView(u"doc.text"_s, *message, {}, this);
        layout()->addWidget(m_unavailable);
    } else if (message.has_value()) {
        m_unavailable->setTitle(*message);
    }
    if (m_unavailable != nullptr)
        m_unavailable->setVisible(message.has_value());
    m_document->setVisible(!message.has_value());
}

} // namespace Bifold
