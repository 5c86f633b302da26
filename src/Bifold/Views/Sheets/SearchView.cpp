/*
 * Binds the sheet's widgets to the search model and controls the lifetime of each search. User
 * input goes to the model, and the model's signals come back through updateState, which sets
 * buttons and status, and showCursor, which selects the cursor's row. Each start makes a SearchRun
 * and hands it to a detached coroutine that shares ownership of the run and the model, so neither
 * depends on the sheet staying alive. The three exits share m_didLeave, which is never cleared:
 * after one of them is taken, the others do nothing.
 */
#include "SearchView.h"

#include "Bifold/ViewModel/SearchViewModel.h"
#include "Bifold/ViewSupport/PlainTextLabel.h"
#include "Bifold/Views/Window/DetachedTask.h"
#include "LineSheet.h"
#include "MiddleElidedLabel.h"
#include "SearchHitsTableModel.h"
#include "SearchRun.h"
#include "SheetStyle.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

namespace Bifold {

namespace {

// Long paths keep both ends visible.
class MiddleElidingDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideMiddle;
    }
};

QPushButton *makeButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    // Return belongs to the fields and the table: no button is pressed by it.
    button->setAutoDefault(false);
    return button;
}

} // namespace

SearchView::SearchView(std::shared_ptr<SearchViewModel> model, Actions actions, QWidget *parent)
    : QDialog(parent)
    , m_model(std::move(model))
    , m_actions(std::move(actions))
{
    setWindowTitle(tr("Search"));
    setFixedSize(sheetWidth, sheetHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(sheetPadding, sheetPadding, sheetPadding, sheetPadding);
    layout->setSpacing(sheetSpacing);

    auto *title = new PlainTextLabel(tr("Search"), this);
    applyHeadlineStyle(title);

    // The lambdas below capture this plain pointer; m_model keeps the object alive for as long as
    // the sheet uses it.
    SearchViewModel *search = m_model.get();
    m_pattern = new QLineEdit(this);
    bindLineEdit(
        m_pattern, search, [search] { return search->pattern(); },
        [search](const QString &text) { search->setPattern(text); },
        &SearchViewModel::patternChanged);
    connect(m_pattern, &QLineEdit::returnPressed, this, &SearchView::startButtonTapped);
    m_text = new QLineEdit(this);
    bindLineEdit(
        m_text, search, [search] { return search->containingText(); },
        [search](const QString &text) { search->setContainingText(text); },
        &SearchViewModel::containingTextChanged);
    connect(m_text, &QLineEdit::returnPressed, this, &SearchView::startButtonTapped);
    m_directory = new MiddleElidedLabel(this);
    m_directory->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_directory->setFullText(search->directory().path());
    auto *form = new QFormLayout;
    form->addRow(tr("Search for"), m_pattern);
    form->addRow(tr("Find text"), m_text);
    form->addRow(tr("Search in"), m_directory);

    m_subdirectories = new QCheckBox(tr("Search subdirectories"), this);
    m_subdirectories->setChecked(search->includesSubdirectories());
    connect(m_subdirectories, &QCheckBox::toggled, this,
            [search](bool checked) { search->setIncludesSubdirectories(checked); });
    connect(search, &SearchViewModel::includesSubdirectoriesChanged, this, [this, search] {
        // The comparison ends the round trip: a toggle made by the user comes back from the model
        // as a value the box already shows.
        if (m_subdirectories->isChecked() != search->includesSubdirectories())
            m_subdirectories->setChecked(search->includesSubdirectories());
    });

    m_start = makeButton(tr("Start search"), this);
    connect(m_start, &QPushButton::clicked, this, &SearchView::startButtonTapped);
    m_stop = makeButton(tr("Stop"), this);
    // This only requests a stop. The buttons change when the model reports that it is no longer
    // searching.
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (m_searchTask)
            m_searchTask->cancel();
    });
    auto *runButtons = new QHBoxLayout;
    runButtons->addWidget(m_start);
    runButtons->addWidget(m_stop);
    runButtons->addStretch();

    // Created before the sheet connects its own slots to hitsChanged: slots run in connection
    // order, so the rows are up to date when showCursor looks for one.
    m_tableModel = new SearchHitsTableModel(search, this);
    m_table = new QTableView(this);
    m_table->setModel(m_tableModel);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    // The view does not take ownership of a delegate, so the table is made its parent.
    m_table->setItemDelegateForColumn(SearchHitsTableModel::path,
                                      new MiddleElidingDelegate(m_table));
    QHeaderView *header = m_table->horizontalHeader();
    header->setMinimumSectionSize(72);
    header->setSectionResizeMode(SearchHitsTableModel::name, QHeaderView::Stretch);
    header->setSectionResizeMode(SearchHitsTableModel::path, QHeaderView::Stretch);
    m_table->setColumnWidth(SearchHitsTableModel::size, 88);
    m_table->setColumnWidth(SearchHitsTableModel::date, 168);
    m_table->installEventFilter(this);
    // Connected after setModel, which gives the view a new selection model. Single selection means
    // there is at most one row to read, and an empty selection clears the model's cursor.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList rows = m_table->selectionModel()->selectedRows();
        m_model->setCursorID(rows.isEmpty()
                                 ? std::nullopt
                                 : std::optional<QString>(m_tableModel->idAt(rows.first().row())));
    });
    // The model may put its cursor on a hit before that hit's row exists.
    connect(search, &SearchViewModel::cursorIDChanged, this, &SearchView::showCursor);
    connect(search, &SearchViewModel::hitsChanged, this, &SearchView::showCursor);

    m_status = new PlainTextLabel(this);
    applyCalloutStyle(m_status);

    m_goToFile = makeButton(tr("Go to File"), this);
    connect(m_goToFile, &QPushButton::clicked, this, &SearchView::goToFileButtonTapped);
    m_feed = makeButton(tr("Feed to Listbox"), this);
    connect(m_feed, &QPushButton::clicked, this,
            [this] { startDetached(feedToListboxButtonTapped()); });
    m_close = makeButton(tr("Close"), this);
    connect(m_close, &QPushButton::clicked, this, &SearchView::closeButtonTapped);
    auto *exits = new QHBoxLayout;
    exits->addStretch();
    exits->addWidget(m_goToFile);
    exits->addWidget(m_feed);
    exits->addWidget(m_close);

    layout->addWidget(title);
    layout->addLayout(form);
    layout->addWidget(m_subdirectories);
    layout->addLayout(runButtons);
    // The stretch factor gives the table the height left over in the fixed-size sheet.
    layout->addWidget(m_table, 1);
    layout->addWidget(m_status);
    layout->addLayout(exits);

    for (auto signal : {&SearchViewModel::isSearchingChanged, &SearchViewModel::didStartChanged,
                        &SearchViewModel::statusTextChanged, &SearchViewModel::cursorIDChanged,
                        &SearchViewModel::hitsChanged})
        connect(search, signal, this, &SearchView::updateState);
    // Signals report only later changes, so the state the model already has is shown once by hand.
    updateState();
    showCursor();
}

// Asks the run to stop without waiting for it; the coroutine owns what it still needs and ends by
// itself.
SearchView::~SearchView()
{
    if (m_searchTask)
        m_searchTask->cancel();
}

void SearchView::startButtonTapped()
{
    if (m_model->isSearching())
        return;
    // isSearching can still be false while an earlier run waits for its turn, so there may be an
    // unfinished run here. It is passed on to be cancelled and awaited rather than dropped.
    std::shared_ptr<SearchRun> previous = std::move(m_searchTask);
    // Stored before the coroutine starts, so that Stop and the exits can cancel this run even
    // while it waits for the previous one.
    m_searchTask = std::make_shared<SearchRun>();
    startDetached(run(std::move(previous), m_searchTask, m_model));
}

QCoro::Task<> SearchView::run(std::shared_ptr<SearchRun> previous, std::shared_ptr<SearchRun> run,
                              std::shared_ptr<SearchViewModel> model)
{
    // Holds no pointer to the sheet: the sheet may be gone before the search ends.
    if (previous) {
        previous->cancel();
        co_await previous->waitUntilFinished();
    }
    // A run cancelled while it waited for the previous one never reaches the model.
    if (!run->isCancelled())
        co_await model->startButtonTapped(run->token());
    // Reached by a skipped run too: a later start or the feed may be waiting for this end.
    run->finish();
}

void SearchView::goToFileButtonTapped()
{
    if (m_didLeave)
        return;
    // Taken as a copy, so the hit stays valid whatever happens to the list after the cancel.
    const std::optional<SearchHit> hit = m_model->selectedHit();
    if (!hit)
        return;
    // Set only once there is a hit, so that a try without a selection leaves all the exits open.
    m_didLeave = true;
    if (m_searchTask)
        m_searchTask->cancel();
    m_actions.goToFile(*hit);
}

QCoro::Task<> SearchView::feedToListboxButtonTapped()
{
    if (m_didLeave)
        co_return;
    // Set before the first suspension: a second click, Close or Escape during the wait must not
    // take another exit.
    m_didLeave = true;
    // Local shares, because the sheet and its members may be destroyed while the coroutine is
    // suspended.
    const std::shared_ptr<SearchRun> task = m_searchTask;
    const std::shared_ptr<SearchViewModel> model = m_model;
    QPointer<SearchView> alive(this);
    if (task) {
        task->cancel();
        // Until the run has ended the hits may still change.
        co_await task->waitUntilFinished();
    }
    // m_actions belongs to the sheet, so it may be used only if the sheet outlived the wait. If it
    // did not, nothing is fed.
    if (!alive)
        co_return;
    m_actions.feedToListbox(model->searchedPattern(), model->hits());
}

void SearchView::closeButtonTapped()
{
    if (m_didLeave)
        return;
    m_didLeave = true;
    if (m_searchTask)
        m_searchTask->cancel();
    m_actions.close();
}

bool SearchView::returnKeyPressed()
{
    if (!m_model->selectedHit())
        return false;
    goToFileButtonTapped();
    return true;
}

// Escape and the window manager's close arrive here. The base reject is not called, so the dialog
// does not hide itself; the close action decides what follows.
void SearchView::reject()
{
    closeButtonTapped();
}

void SearchView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Typing can begin in the pattern field as soon as the sheet appears.
    m_pattern->setFocus(Qt::OtherFocusReason);
}

bool SearchView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The Enter key of the keypad carries KeypadModifier, so that one is masked out. Return
        // with Shift, Ctrl or Alt is left to the table.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
            return returnKeyPressed();
    }
    return QDialog::eventFilter(watched, event);
}

void SearchView::updateState()
{
    const bool searching = m_model->isSearching();
    m_start->setEnabled(!searching);
    m_stop->setEnabled(searching);
    m_goToFile->setEnabled(m_model->selectedHit().has_value());
    // Depends on a search having started, not on hits: an empty result can be fed as well.
    m_feed->setEnabled(m_model->didStart());
    const QString status = m_model->statusText();
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
}

// Brings the table's selection in line with the model's cursor. It runs on cursor and hit changes
// alike, so a cursor set before its row exists is picked up when the row arrives.
void SearchView::showCursor()
{
    const std::optional<QString> &id = m_model->cursorID();
    const std::optional<int> row = id ? m_tableModel->rowOf(*id) : std::nullopt;
    QItemSelectionModel *selection = m_table->selectionModel();
    if (!row) {
        // With an id but no row yet, the selection is left alone, since clearing it would also
        // clear the cursor being waited for.
        if (selection->hasSelection() && !id)
            selection->clearSelection();
        return;
    }
    const QModelIndex index = m_tableModel->index(*row, 0);
    // A row already selected is left as it is. This stops the loop in which selecting sets the
    // cursor and the cursor selects again.
    if (!selection->isRowSelected(*row))
        selection->setCurrentIndex(index,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace Bifold
