/*
 * Builds the whole scrollable page once, in the constructor, from the sections passed in. Each
 * section becomes a widget with a title and a two-column grid, and these are stacked in one
 * content widget that the scroll area shows. The sections are only read during construction, so a
 * changed list needs a new view.
 */
#include "KeyboardShortcutsView.h"

#include "Bifold/ViewSupport/PlainTextLabel.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QVBoxLayout>

namespace Bifold {

namespace {

constexpr int padding = 24;
constexpr int sectionSpacing = 24;
constexpr int titleSpacing = 8;
constexpr int columnSpacing = 24;
constexpr int rowSpacing = 8;

PlainTextLabel *selectableLabel(const QString &text, QWidget *parent)
{
    auto *label = new PlainTextLabel(text, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QWidget *sectionView(const HelpSection &section, QWidget *parent)
{
    auto *view = new QWidget(parent);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(titleSpacing);

    PlainTextLabel *title = selectableLabel(section.title, view);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    layout->addWidget(title);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(columnSpacing);
    grid->setVerticalSpacing(rowSpacing);
    // All spare width goes to the summaries; the shortcut column stays as wide as its longest
    // text.
    grid->setColumnStretch(1, 1);
    // The monospaced variant of the body font: the system's fixed font at the body's size.
    QFont monospaced = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A body font sized in pixels has no point size, and the fixed font then keeps its own.
    if (const qreal size = view->font().pointSizeF(); size > 0)
        monospaced.setPointSizeF(size);
    for (int row = 0; row < section.entries.size(); ++row) {
        const HelpEntry &entry = section.entries[row];
        PlainTextLabel *shortcut = selectableLabel(entry.shortcut, view);
        shortcut->setFont(monospaced);
        PlainTextLabel *summary = selectableLabel(entry.summary, view);
        summary->setWordWrap(true);
        // The two columns use different fonts, so they are lined up by baseline rather than by top
        // edge. The summary has no horizontal alignment, which lets it fill its column and wrap
        // there.
        grid->addWidget(shortcut, row, 0, Qt::AlignLeft | Qt::AlignBaseline);
        grid->addWidget(summary, row, 1, Qt::AlignBaseline);
    }
    layout->addLayout(grid);
    return view;
}

} // namespace

KeyboardShortcutsView::KeyboardShortcutsView(const QList<HelpSection> &sections, QWidget *parent)
    : QScrollArea(parent)
{
    setMinimumSize(minimumSize);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The content follows the viewport's width, which makes the summaries wrap; with the
    // horizontal bar off, wider content could not be reached.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("sections"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(sectionSpacing);
    for (const HelpSection &section : sections)
        layout->addWidget(sectionView(section, content));
    // Takes the height left over in a tall window, so the sections stay together at the top.
    layout->addStretch(1);
    // Done last, since the scroll area needs the content's layout to be in place; it also takes
    // ownership of the content.
    setWidget(content);
}

} // namespace Bifold
