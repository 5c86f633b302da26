/*
 * Draws a launcher panel and turns typing, arrow keys, clicks and Escape into calls on a view
 * model and two callbacks. Text goes from the field to the model's query, a change of the query
 * starts or restarts a delay, and the search that follows comes back as model signals that refill
 * the list. The highlight belongs to the model and is copied into the list by id, so the list
 * view's own selection is switched off. Performing and dismissing share one flag, which lets a
 * single callback through. Keys arrive by an application-wide event filter while the field keeps
 * the focus.
 */
#include "SpotlightView.h"

#include "Bifold/ViewSupport/SystemImage.h"
#include "Spotlight/SpotlightViewModel.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace Bifold {

namespace {

constexpr qreal cornerRadius = 22;
// Custom roles start above Qt::UserRole, so they cannot collide with the roles Qt defines.
constexpr int selectedRole = Qt::UserRole + 1;
constexpr int symbolRole = Qt::UserRole + 2;

} // namespace

// The rows of the results list: the model's results, with the highlighted one marked.
class SpotlightResultsModel final : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    // Rows and highlight are replaced within one reset, so the view cannot read new rows together
    // with an old highlight.
    void setActions(QList<QuickAction> actions, std::optional<QUuid> selection)
    {
        beginResetModel();
        m_actions = std::move(actions);
        m_selection = selection;
        endResetModel();
    }

    // Moves the highlight without a reset, so the rows stay in place. The whole range is reported,
    // because the row that loses the highlight must be repainted as well as the one that gains it.
    void setSelection(std::optional<QUuid> selection)
    {
        m_selection = selection;
        // With no rows, rowCount() - 1 would be -1 and give an invalid index, so nothing is
        // signalled.
        if (!m_actions.isEmpty())
            Q_EMIT dataChanged(index(0), index(rowCount() - 1), {selectedRole});
    }

    // Looks the id up from the top. No id, or an id that is not among the current rows, gives
    // nullopt, which callers take as "nowhere to go".
    [[nodiscard]] std::optional<int> rowOf(const std::optional<QUuid> &id) const
    {
        if (!id)
            return std::nullopt;
        for (qsizetype row = 0; row < m_actions.size(); ++row) {
            if (m_actions[row].id == *id)
                return static_cast<int>(row);
        }
        return std::nullopt;
    }

    // The row is not range-checked, so it must come from a valid index of this model. The
    // reference holds until the next setActions().
    [[nodiscard]] const QuickAction &action(int row) const { return m_actions[row]; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override
    {
        // The list is flat: a valid parent is itself a row, and rows have no children.
        return parent.isValid() ? 0 : static_cast<int>(m_actions.size());
    }

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_actions.size())
            return {};
        const QuickAction &action = m_actions[index.row()];
        // Without a selection no row counts as highlighted.
        const bool selected = m_selection && action.id == *m_selection;
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return action.title;
        case symbolRole:
            return action.symbol;
        case selectedRole:
            return selected;
        // The view selects nothing itself, so the highlight is told to assistive tools as text.
        case Qt::AccessibleDescriptionRole:
            return selected ? tr("selected") : QString();
        default:
            return {};
        }
    }

private:
    QList<QuickAction> m_actions;
    std::optional<QUuid> m_selection;
};

namespace {

// One result: the symbol in a 20-pixel frame, 10 pixels of space, the title on one line,
// padded 10 pixels left and right; the highlighted row sits on a rounded accent-tinted
// background. Rows are 30 pixels high with 2 pixels between them, and their drawing is clipped
// to the panel's rounded outline.
class SpotlightRowDelegate final : public QStyledItemDelegate
{
public:
    // The shape is a function rather than a path, as the panel's size and the list's place in it
    // change with the results. It is asked at each paint and must answer in the coordinates of the
    // list's viewport.
    SpotlightRowDelegate(std::function<QPainterPath()> clipShape, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_clipShape(std::move(clipShape))
    {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The painter is shared by all rows, so the clip, pen, brush and font set here must be
        // undone by the restore at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setClipPath(m_clipShape());
        // A 32-pixel row from y = 0 is drawn from 1 to 31; the pixel left free at each edge joins
        // its neighbour's to make the gap.
        const QRectF row = QRectF(option.rect).adjusted(0, 1, 0, -1);
        if (index.data(selectedRole).toBool()) {
            // The Active group is named outright, so the highlight keeps its colour when the
            // window is inactive.
            QColor accent = option.palette.color(QPalette::Active, QPalette::Highlight);
            accent.setAlphaF(0.18F);
            painter->setPen(Qt::NoPen);
            painter->setBrush(accent);
            painter->drawRoundedRect(row, 6, 6);
        }
        constexpr int padding = 10;
        constexpr int symbolFrame = 20;
        const QRect content = row.toRect().adjusted(padding, 0, -padding, 0);
        // In a row 30 pixels high the symbol is 16 wide and starts (20 - 16) / 2 = 2 pixels into
        // its frame. It shrinks only if the row is lower than 16.
        const int symbolSide = std::min(16, content.height());
        const QRect symbol(content.left() + (symbolFrame - symbolSide) / 2,
                           content.center().y() - symbolSide / 2, symbolSide, symbolSide);
        systemImage(index.data(symbolRole).toString()).paint(painter, symbol);
        // The title begins 10 + 20 + 10 = 40 pixels from the row's left edge and is cut with dots
        // at the width that is left.
        const QRect title = content.adjusted(symbolFrame + padding, 0, 0, 0);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->setFont(option.font);
        const QString text = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                           Qt::ElideRight, title.width());
        painter->drawText(title, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
        painter->restore();
    }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option,
                                 const QModelIndex & /*index*/) const override
    {
        // The same height is used by listHeight(), so the list's fixed height always ends on a
        // whole row. It must not vary by row, as the view is told that item sizes are uniform.
        return {option.rect.width(), SpotlightView::rowHeight};
    }

private:
    std::function<QPainterPath()> m_clipShape;
};

} // namespace

SpotlightView::SpotlightView(SpotlightViewModel *model, PerformHandler onPerform,
                             DismissHandler onDismiss, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_onPerform(std::move(onPerform))
    , m_onDismiss(std::move(onDismiss))
{
    // The query is read further down without a null test, so the model must exist here. Later null
    // tests are for a model destroyed before the panel, which the QPointer then reports as null.
    Q_ASSERT_X(model != nullptr, "SpotlightView", "the launcher panel needs its model");
    // Leaves the corners outside the rounded shape see-through; paintEvent() fills only the shape.
    setAttribute(Qt::WA_TranslucentBackground);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The panel is as high as its content: the field, and the results while they show.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto *searchRow = new QWidget(this);
    // The layout fixes the panel to its size hint, and this row's fixed width is what makes the
    // panel 600 wide whether or not results show.
    searchRow->setFixedWidth(panelWidth);
    searchRow->setMinimumHeight(56);
    auto *searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(18, 16, 18, 16);
    searchLayout->setSpacing(12);
    auto *magnifier = new QLabel(searchRow);
    magnifier->setPixmap(systemImage(u"magnifyingglass"_s).pixmap(18, 18, QIcon::Disabled));
    magnifier->setAccessibleName(QString());
    magnifier->setFocusPolicy(Qt::NoFocus);
    m_field = new QLineEdit(searchRow);
    m_field->setPlaceholderText(tr("Quick Actions"));
    m_field->setFrame(false);
    QFont fieldFont = m_field->font();
    fieldFont.setPixelSize(20);
    m_field->setFont(fieldFont);
    QPalette fieldPalette = m_field->palette();
    // A transparent base lets the panel's own fill show through the field.
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(fieldPalette);
    searchLayout->addWidget(magnifier, 0, Qt::AlignVCenter);
    searchLayout->addWidget(m_field, 1, Qt::AlignVCenter);
    layout->addWidget(searchRow);

    m_divider = new QFrame(this);
    m_divider->setFrameShape(QFrame::HLine);
    m_divider->setFrameShadow(QFrame::Plain);
    m_divider->setForegroundRole(QPalette::Mid);
    layout->addWidget(m_divider);

    m_resultsArea = new QWidget(this);
    auto *resultsLayout = new QVBoxLayout(m_resultsArea);
    resultsLayout->setContentsMargins(0, 6, 0, 8);
    resultsLayout->setSpacing(0);
    m_noActions = new QLabel(tr("No actions"), m_resultsArea);
    m_noActions->setTextFormat(Qt::PlainText);
    m_noActions->setContentsMargins(12, 8, 12, 8);
    m_noActions->setForegroundRole(QPalette::PlaceholderText);
    resultsLayout->addWidget(m_noActions);
    m_list = new QListView(m_resultsArea);
    // Neither setModel() nor setItemDelegate() takes ownership, so the list is made the parent of
    // both objects.
    m_listModel = new SpotlightResultsModel(m_list);
    m_list->setModel(m_listModel);
    // The panel's outline is in panel coordinates, the row painter in the viewport's. If the
    // viewport starts 70 pixels down the panel, the outline is moved up by 70. Without the clip,
    // rows at the bottom would paint over the rounded corners.
    m_list->setItemDelegate(new SpotlightRowDelegate(
        [this] {
            return panelShape().translated(-QPointF(m_list->viewport()->mapTo(this, QPoint())));
        },
        m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // A click on a row leaves the focus in the field, so typing can go on.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The viewport would otherwise fill its whole rectangle, square corners included, over the
    // panel's background.
    m_list->viewport()->setAutoFillBackground(false);
    resultsLayout->addWidget(m_list);
    layout->addWidget(m_resultsArea);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    // An opacity of 0.22 is 56.1 of 255, rounded to 56.
    shadow->setColor(QColor(0, 0, 0, qRound(0.22 * 255)));
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 10);
    setGraphicsEffect(shadow);

    // One start gives one search; each further keystroke starts the wait again.
    m_searchDelay.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the search must wait the whole delay.
    m_searchDelay.setTimerType(Qt::PreciseTimer);
    m_searchDelay.setInterval(searchDelay);
    connect(&m_searchDelay, &QTimer::timeout, this, &SpotlightView::startSearch);

    // The text is set before textChanged is connected, so the model's own query is not sent back
    // to it.
    m_field->setText(m_model->query());
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_model)
            m_model->setQuery(text);
    });
    // The field is written only when it differs from the query. After typing the two are equal,
    // and a needless setText() would throw the cursor to the end of the text.
    connect(m_model, &SpotlightViewModel::queryChanged, this, [this] {
        if (m_field->text() != m_model->query())
            m_field->setText(m_model->query());
        queryChanged();
    });
    // Both signals lead to the same update, as an empty result is shown differently before and
    // after a search has finished.
    connect(m_model, &SpotlightViewModel::resultsChanged, this, &SpotlightView::updateResults);
    connect(m_model, &SpotlightViewModel::hasSearchedChanged, this, &SpotlightView::updateResults);
    connect(m_model, &SpotlightViewModel::selectionChanged, this, [this] {
        m_listModel->setSelection(m_model->selection());
        scrollToSelection();
    });
    // A click performs its row directly, whether or not that row is the highlighted one.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            perform(m_listModel->action(index.row()));
    });
    // Sets which parts are visible before the first show, so the divider and the results area do
    // not appear for a model without results.
    updateResults();

    // Keys are looked at before any widget of the window gets them, as the field has the focus
    // while they must move the highlight. The filter goes with this object.
    qApp->installEventFilter(this);
}

SpotlightView::~SpotlightView()
{
    // A pending wait never searches once the panel is gone; a running read is dropped.
    m_searchStop.request_stop();
}

int SpotlightView::listHeight(qsizetype resultCount)
{
    // 0 results give 32, 3 give 96 and 10 give exactly 320, so scrolling begins with the eleventh.
    // The limit is applied before the cast, so a large count cannot overflow the int.
    return static_cast<int>(
        std::min<qsizetype>(std::max<qsizetype>(resultCount, 1) * rowHeight, maximumListHeight));
}

// The one outline for both the background and the clipping of the rows, so the two always agree.
QPainterPath SpotlightView::panelShape() const
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    return path;
}

void SpotlightView::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(panelShape(), palette().color(QPalette::Window));
    QColor border = palette().color(QPalette::WindowText);
    border.setAlphaF(0.14F);
    // The line is drawn after the fill to lie on top of it. Its radius shrinks by the same half
    // pixel as its rectangle, 22 to 21.5, which keeps it parallel to the edge.
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel in, so the whole line lies inside the shape.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5,
                            cornerRadius - 0.5);
}

void SpotlightView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Taken at each show, so a panel that was hidden can be typed into again.
    m_field->setFocus(Qt::OtherFocusReason);
    // A widget can be shown more than once; later shows must not start another search.
    if (!m_wasShown) {
        m_wasShown = true;
        // The first search runs with the query the model has (empty for a fresh one).
        queryChanged();
    }
}

// Runs on the first show and on each change of the query. It cancels the search under way, then
// either searches at once or waits.
void SpotlightView::queryChanged()
{
    m_searchStop.request_stop();
    // A stop request cannot be withdrawn, so the next search needs a new source; tokens of the old
    // one would be cancelled from the start. The search already running keeps its own token and
    // still sees the request.
    m_searchStop = std::stop_source();
    if (!m_model)
        return;
    if (m_model->query().isEmpty()) {
        // A wait left from earlier typing would otherwise end in a second search.
        m_searchDelay.stop();
        startSearch();
    } else {
        // Starting a running timer restarts it: keystrokes at 0, 200 and 400 ms lead to one search
        // at 900 ms.
        m_searchDelay.start();
    }
}

void SpotlightView::startSearch()
{
    // The token belongs to the current query, so the next change cancels this search. The return
    // value is dropped because the outcome arrives through the model's signals.
    if (m_model)
        static_cast<void>(m_model->search(m_searchStop.get_token()));
}

void SpotlightView::updateResults()
{
    if (!m_model)
        return;
    const QList<QuickAction> &results = m_model->results();
    // For a typed query nothing is shown until a search has finished or there are results. With an
    // empty query the area stays hidden even if the model holds results.
    const bool showsResults =
        !m_model->query().isEmpty() && (m_model->hasSearched() || !results.isEmpty());
    // The query is not tested here, as the label lies inside the results area and is hidden along
    // with it.
    const bool showsNoActions = m_model->hasSearched() && results.isEmpty();
    m_divider->setVisible(showsResults);
    m_resultsArea->setVisible(showsResults);
    m_noActions->setVisible(showsNoActions);
    // The label and the list are never visible together; before a first search without results
    // neither is.
    m_list->setVisible(!showsNoActions && !results.isEmpty());
    m_list->setFixedHeight(listHeight(results.size()));
    m_listModel->setActions(results, m_model->selection());
}

// Does nothing when there is no selection or its row is not in the list yet. It is called only
// from the model's own signal, so the model is not tested for null.
void SpotlightView::scrollToSelection()
{
    if (const std::optional<int> row = m_listModel->rowOf(m_model->selection()))
        m_list->scrollTo(m_listModel->index(*row), QAbstractItemView::PositionAtCenter);
}

// The filter sees events for the whole application. Key events pass through the window object,
// which is not a widget, before the focused widget; the cast refuses the first, so that a key does
// not act twice. Widgets in other windows, such as a separate dialog, keep their keys.
bool SpotlightView::ownsKeyEventFor(QObject *receiver) const
{
    const auto *widget = qobject_cast<const QWidget *>(receiver);
    return widget != nullptr && isVisible() && widget->window() == window();
}

// Returning true ends the delivery of an event, false lets it go on. The cheap tests on type,
// modifiers and key come first, since every event of the application passes here.
bool SpotlightView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    const auto *keyEvent = static_cast<QKeyEvent *>(event);
    // Shift and the keypad flag are not in the mask, so keypad Enter, which carries that flag,
    // still counts.
    if ((keyEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0)
        return false;
    std::optional<Key> key;
    switch (keyEvent->key()) {
    case Qt::Key_Up:
        key = Key::up;
        break;
    case Qt::Key_Down:
        key = Key::down;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        key = Key::returnKey;
        break;
    case Qt::Key_Escape:
        key = Key::escape;
        break;
    default:
        return false;
    }
    if (!ownsKeyEventFor(watched))
        return false;
    // Qt sends this event ahead of the key press, which then comes through the filter as well.
    // Nothing is performed here, or one press of Down would move the highlight twice.
    if (event->type() == QEvent::ShortcutOverride) {
        // Claim the key, so that no shortcut of the window takes it before the key press.
        event->accept();
        return true;
    }
    return keyPressed(*key);
}

// The key counts as used in each case, even when there is no model or nothing to perform, so the
// field does not get it.
bool SpotlightView::keyPressed(Key key)
{
    switch (key) {
    case Key::up:
        if (m_model)
            m_model->upArrowKeyPressed();
        break;
    case Key::down:
        if (m_model)
            m_model->downArrowKeyPressed();
        break;
    case Key::returnKey:
        returnKeyPressed();
        break;
    case Key::escape:
        if (!m_didLeave) {
            // Set before the handler runs, so that a click or key arriving during the call starts
            // nothing more.
            m_didLeave = true;
            if (m_onDismiss)
                m_onDismiss();
        }
        break;
    }
    return true;
}

void SpotlightView::returnKeyPressed()
{
    if (!m_model)
        return;
    // With nothing highlighted Return does nothing, and the panel stays open for further typing.
    if (const std::optional<QuickAction> action = m_model->selectedAction())
        perform(*action);
}

// The common end of a click and of Return. The flag goes up before the handler is called, so a
// quick second press performs nothing, nor does an Escape that follows.
void SpotlightView::perform(const QuickAction &action)
{
    if (m_didLeave)
        return;
    m_didLeave = true;
    if (m_onPerform)
        m_onPerform(action);
}

} // namespace Bifold
