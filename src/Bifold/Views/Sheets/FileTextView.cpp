#include "FileTextView.h"

#include "Bifold/Support/DisplayText.h"
#include "Bifold/ViewModel/FileTextViewModel.h"
#include "Bifold/ViewSupport/PlainTextLabel.h"
#include "MiddleElidedLabel.h"
#include "SheetBinder.h"
#include "SheetStyle.h"
#include "WindowAlerts.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace Bifold {

namespace {

// Set on the character format of each block separator that is a display break. Undo and redo
// restore a separator with its format, so a display break that comes back is known again.
constexpr int displayBreakProperty = QTextFormat::UserProperty + 1;

// The editor, whose copies and drags carry the file's text: no display breaks, and line
// breaks and no-break spaces as the file has them.
//
// The mark of a display break is never passed on to what the user inserts: at the start of an
// emptied display line the cursor takes up the format of the break before it, and a Return
// typed there would pass for a display break.
class EditorWidget final : public QPlainTextEdit
{
public:
    EditorWidget(const EditorTextMap &map, QWidget *parent)
        : QPlainTextEdit(parent)
        , m_map(map)
    {}

protected:
    [[nodiscard]] QMimeData *createMimeDataFromSelection() const override
    {
        const QTextCursor cursor = textCursor();
        auto *data = new QMimeData;
        data->setText(m_map.textBetween(cursor.selectionStart(), cursor.selectionEnd()));
        return data;
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        dropDisplayBreakFormat();
        QPlainTextEdit::keyPressEvent(event);
    }

    void inputMethodEvent(QInputMethodEvent *event) override
    {
        dropDisplayBreakFormat();
        QPlainTextEdit::inputMethodEvent(event);
    }

    void insertFromMimeData(const QMimeData *source) override
    {
        dropDisplayBreakFormat();
        QPlainTextEdit::insertFromMimeData(source);
    }

private:
    void dropDisplayBreakFormat()
    {
        // A selection is left alone: setting a format on it would restyle the document.
        QTextCursor cursor = textCursor();
        if (cursor.hasSelection())
            return;
        QTextCharFormat format = cursor.charFormat();
        if (!format.hasProperty(displayBreakProperty))
            return;
        // Without a selection this sets only the format of what is inserted next.
        format.clearProperty(displayBreakProperty);
        cursor.setCharFormat(format);
        setTextCursor(cursor);
    }

    const EditorTextMap &m_map;
};

} // namespace

FileTextView::FileTextView(std::shared_ptr<FileTextViewModel> model, Actions actions,
                           QWidget *parent)
    : QDialog(parent)
    , m_model(std::move(model))
    , m_actions(std::move(actions))
    , m_map(m_model->text())
{
    setWindowTitle(m_model->name());
    setMinimumSize(minimumWidth, minimumHeight);
    resize(minimumWidth, minimumHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(sheetPadding, sheetPadding, sheetPadding, sheetPadding);
    layout->setSpacing(sheetSpacing);

    m_name = new MiddleElidedLabel(this);
    applyHeadlineStyle(m_name);
    m_name->setFullText(m_model->name());

    m_editor = new EditorWidget(m_map, this);
    m_editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editor->setPlainText(m_map.documentText());
    markDisplayBreaks();
    m_editor->document()->clearUndoRedoStacks();
    m_editor->setReadOnly(!m_model->isEditable());
    connect(m_editor->document(), &QTextDocument::contentsChange, this,
            &FileTextView::documentChanged);

    m_close = new QPushButton(tr("Close"), this);
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, [this] { m_actions.closeButtonTapped(); });
    m_save = new QPushButton(tr("Save"), this);
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, [this] { m_actions.saveButtonTapped(); });
    auto *save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(save, &QShortcut::activated, this, &FileTextView::saveIfEnabled);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_close);
    buttons->addWidget(m_save);

    layout->addWidget(m_name);
    layout->addWidget(m_editor, 1);
    layout->addLayout(buttons);

    FileTextViewModel *text = m_model.get();
    connect(text, &FileTextViewModel::textChanged, this, &FileTextView::updateSaveButton);
    connect(text, &FileTextViewModel::savedTextChanged, this, &FileTextView::updateSaveButton);
    connect(text, &FileTextViewModel::isSavingChanged, this, &FileTextView::updateSaveButton);
    updateSaveButton();

    m_failureAlert = new SheetBinder(
        [text]() -> std::optional<QString> {
            const auto &failure = text->failure();
            if (!failure)
                return std::nullopt;
            return failure->title + u'\n' + failure->message;
        },
        [text](QWidget *parent) -> QDialog * {
            return makeFileActionFailureAlert(*text->failure(), parent);
        },
        [text](QDialog &, int) { text->setFailure(std::nullopt); }, [this] { return this; }, this);
    m_failureAlert->watch(text, &FileTextViewModel::failureChanged);
    m_failureAlert->update();

    m_closePrompt = new SheetBinder(
        [text]() -> std::optional<QString> {
            if (!text->isClosePromptPresented())
                return std::nullopt;
            return u"prompt"_s;
        },
        [text](QWidget *parent) -> QDialog * {
            auto *box = new QMessageBox(parent);
            const QString title = tr("Save changes to \"%1\"?").arg(displayText(text->name()));
            box->setTextFormat(Qt::PlainText);
            box->setWindowTitle(title);
            box->setText(title);
            showLabelsAsPlainText(box);
            QPushButton *saveButton = box->addButton(tr("Save"), QMessageBox::AcceptRole);
            saveButton->setObjectName(u"save"_s);
            box->addButton(tr("Don't Save"), QMessageBox::DestructiveRole)
                ->setObjectName(u"discard"_s);
            QPushButton *cancel = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
            cancel->setObjectName(u"cancel"_s);
            box->setDefaultButton(saveButton);
            box->setEscapeButton(cancel);
            return box;
        },
        [this, text](QDialog &dialog, int) {
            const QAbstractButton *clicked = static_cast<QMessageBox &>(dialog).clickedButton();
            const QString name = clicked != nullptr ? clicked->objectName() : QString();
            if (name == u"save")
                m_actions.saveAndCloseButtonTapped();
            else if (name == u"discard")
                m_actions.discardButtonTapped();
            else if (name == u"cancel")
                m_actions.cancelDiscardButtonTapped();
            else
                text->setIsClosePromptPresented(false);
        },
        [this] { return this; }, this);
    m_closePrompt->watch(text, &FileTextViewModel::isClosePromptPresentedChanged);
    m_closePrompt->update();
}

FileTextView::~FileTextView()
{
    // The document reports its own destruction as a change; nothing is applied from then on.
    disconnect(m_editor->document(), nullptr, this, nullptr);
}

void FileTextView::reject()
{
    m_actions.closeButtonTapped();
}

void FileTextView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_editor->setFocus(Qt::OtherFocusReason);
}

void FileTextView::markDisplayBreaks()
{
    if (m_map.displayBreaks().empty())
        return;
    QTextCharFormat displayBreak;
    displayBreak.setProperty(displayBreakProperty, true);
    QTextCursor cursor(m_editor->document());
    cursor.beginEditBlock();
    for (const qsizetype position : m_map.displayBreaks()) {
        cursor.setPosition(static_cast<int>(position));
        cursor.setPosition(static_cast<int>(position + 1), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(displayBreak);
    }
    cursor.endEditBlock();
}

void FileTextView::documentChanged(int position, int removed, int added)
{
    Q_UNUSED(added);
    // The counts the document reports may take in its final block end, which is no position
    // of the text: what was inserted follows from the lengths before and after.
    const qsizetype before = m_map.documentLength();
    const qsizetype after = m_editor->document()->characterCount() - 1;
    const qsizetype from = std::clamp<qsizetype>(position, 0, before);
    const qsizetype gone = std::clamp<qsizetype>(removed, 0, before - from);
    const qsizetype inserted = std::max<qsizetype>(after - before + gone, 0);
    QTextCursor cursor(m_editor->document());
    cursor.setPosition(static_cast<int>(from));
    cursor.setPosition(static_cast<int>(from + inserted), QTextCursor::KeepAnchor);
    // selectedText() keeps no-break spaces; blocks end in U+2029. A block separator is a display
    // break when it carries the mark, which the block after it reports as its format.
    const QString text = cursor.selectedText();
    std::vector<qsizetype> displayBreaks;
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text[index] != QChar::ParagraphSeparator)
            continue;
        const QTextBlock next = m_editor->document()->findBlock(static_cast<int>(from + index + 1));
        if (next.charFormat().hasProperty(displayBreakProperty))
            displayBreaks.push_back(index);
    }
    if (m_map.apply(from, gone, text, displayBreaks))
        m_model->setText(m_map.text());
}

void FileTextView::updateSaveButton()
{
    m_save->setEnabled(m_model->text() != m_model->savedText() && !m_model->isSaving());
}

void FileTextView::saveIfEnabled()
{
    if (m_save->isEnabled())
        m_actions.saveButtonTapped();
}

} // namespace Bifold
