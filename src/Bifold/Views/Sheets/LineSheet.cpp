/*
 * Lays out a fixed-width dialog with one field and wires its two buttons. Cancel goes straight to
 * reject, while the confirming button only runs the callback it was given. Nothing here reads the
 * field or accepts the sheet, so checking the input and closing afterwards belong to the owner of
 * the callback.
 */
#include "LineSheet.h"

#include "Bifold/ViewSupport/PlainTextLabel.h"
#include "SheetStyle.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace Bifold {

LineSheet::LineSheet(const Texts &texts, int width, std::function<void()> confirm, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(texts.title);
    setFixedWidth(width);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(sheetPadding, sheetPadding, sheetPadding, sheetPadding);
    layout->setSpacing(sheetSpacing);

    m_title = new PlainTextLabel(texts.title, this);
    m_title->setWordWrap(true);
    applyHeadlineStyle(m_title);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(texts.placeholder);

    m_cancel = new QPushButton(tr("Cancel"), this);
    // With auto-default on, Cancel would take over Return from the confirming button whenever it
    // had the focus.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Doubled ampersands: the texts are shown as they are, never as mnemonics.
    QString confirmText = texts.confirm;
    // The replacement edits the string in place, hence the copy of the const text: "A&B" becomes
    // "A&&B" and is drawn as "A&B".
    m_confirm = new QPushButton(confirmText.replace(u'&', QStringLiteral("&&")), this);
    m_confirm->setDefault(true);
    connect(m_confirm, &QPushButton::clicked, this, std::move(confirm));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);

    layout->addWidget(m_title);
    layout->addWidget(m_field);
    layout->addLayout(buttons);
}

void LineSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_field->setFocus(Qt::OtherFocusReason);
}

} // namespace Bifold
