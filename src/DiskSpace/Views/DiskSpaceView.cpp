/*
 * Builds the report's widgets once, then copies the report's state into them whenever it signals a
 * change. Summary and progress texts pass through a zero-interval timer, while the choice between
 * list and message and the current row are updated directly. The cursor travels both ways:
 * showCursor() brings the report's cursor to the table, cursorRowChanged() brings the table's row
 * to the report, and m_isShowingCursor keeps the first from coming back as the second. The
 * measurement is a coroutine that nobody awaits; startTask() gives each run a fresh stop source,
 * through which the next run or the destructor ends it.
 */
#include "DiskSpaceView.h"

#include "Bifold/Support/ByteCountFormatter.h"
#include "Bifold/ViewSupport/ContentUnavailableView.h"
#include "Bifold/ViewSupport/PlainTextLabel.h"
#include "Bifold/ViewSupport/SystemImage.h"
#include "DiskSpace/DiskSpaceModel.h"
#include "DiskSpace/Views/DiskSpacePointerMonitor.h"
#include "DiskSpace/Views/DiskSpaceReportTexts.h"
#include "DiskSpace/Views/DiskSpaceTableModel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace Bifold {

namespace {

// One line of text, shortened in the middle to the width it is given.
class ElidedLabel final : public PlainTextLabel
{
public:
    explicit ElidedLabel(QWidget *parent)
        : PlainTextLabel(parent)
    {
        // The width hint is ignored, so a long name cannot widen the layout; the label takes the
        // width it gets and elide() fits the text to it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    void setFullText(const QString &text)
    {
        // A repeated text is already shortened for the current width, and a change of width comes
        // through resizeEvent() instead.
        if (text == m_fullText && !text.isEmpty())
            return;
        m_fullText = text;
        elide();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        PlainTextLabel::resizeEvent(event);
        elide();
    }

private:
    // Shortening starts from the full text, not from the shown one, so characters come back when
    // the label grows.
    void elide() { setText(fontMetrics().elidedText(m_fullText, Qt::ElideMiddle, width())); }

    QString m_fullText;
};

// The report's bar: the system's bar background, under a separator line along its top edge.
class SummaryBar final : public QWidget
{
public:
    explicit SummaryBar(QWidget *parent)
        : QWidget(parent)
    {
        // Qt fills the background before paintEvent() runs, which leaves just the separator to
        // draw there.
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Window);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor separator = palette().color(QPalette::Mid);
        separator.setAlphaF(0.45f);
        painter.fillRect(QRect(0, 0, width(), 1), separator);
    }
};

// Paints the report's cells from the table model's roles: the name cell with its glyph, the red
// dot of a marked row and the name shortened in the middle; the size cell right-aligned in the
// secondary colour. No widget per cell.
class RowDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int spacing = 6;
    static constexpr int glyphSize = 16;
    static constexpr int dotSize = 6;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The text is kept aside and the option emptied of text and icon; otherwise the style
        // would draw them as well, beneath what is painted by hand below.
        const QString text = opt.text;
        opt.text.clear();
        opt.icon = QIcon();
        // The selection background and focus frame of the platform style.
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        const bool isSelected = opt.state.testFlag(QStyle::State_Selected);
        const QPalette::ColorGroup group =
            opt.state.testFlag(QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
        const QColor primary =
            opt.palette.color(group, isSelected ? QPalette::HighlightedText : QPalette::Text);
        const QColor secondary = opt.palette.color(group, QPalette::PlaceholderText);
        const QRect area = opt.rect.adjusted(spacing, 0, -spacing, 0);

        // The view paints many cells with one painter, so the pen, brush and antialiasing set here
        // must not reach the next cell. The early return for the size column needs its own
        // restore() for the same reason.
        painter->save();
        if (index.column() == DiskSpaceTableModel::sizeColumn) {
            painter->setPen(secondary);
            painter->drawText(area, Qt::AlignRight | Qt::AlignVCenter, text);
            painter->restore();
            return;
        }

        const bool isParent = index.data(DiskSpaceTableModel::ParentRole).toBool();
        const bool isMarked = index.data(DiskSpaceTableModel::MarkedRole).toBool();
        int x = area.left();
        // The centre of a rectangle with an even height rounds up the page, hence the + 1: a
        // 24-pixel row starting at 0 has its centre at 11, the glyph starts at 11 - 8 + 1 = 4, and
        // 4 pixels stay free above and below it.
        const QRect glyph(x, area.center().y() - glyphSize / 2 + 1, glyphSize, glyphSize);
        const QIcon icon = systemImage(index.data(DiskSpaceTableModel::SymbolRole).toString());
        if (isParent) {
            // The return arrow stays secondary: drawn in that colour over a transparent image.
            QPixmap pixmap = icon.pixmap(glyph.size(), painter->device()->devicePixelRatioF());
            QPainter tint(&pixmap);
            // SourceIn keeps the alpha of the pixmap and takes the colour of the fill, so the
            // glyph's shape is tinted and its surroundings stay transparent. The second painter is
            // ended before the pixmap is drawn.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(pixmap.rect(), secondary);
            tint.end();
            painter->drawPixmap(glyph, pixmap);
        } else {
            icon.paint(painter, glyph);
        }
        // right() is the last pixel inside the glyph, hence the + 1. In a cell starting at 0 the
        // glyph covers 6 to 21 and the name starts at 28, or at 40 when a dot comes first.
        x = glyph.right() + 1 + spacing;
        const QColor red(Qt::red);
        if (isMarked) {
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(red);
            painter->drawEllipse(
                QRectF(x, area.center().y() - dotSize / 2.0 + 0.5, dotSize, dotSize));
            x += dotSize + spacing;
        }
        const QRect nameArea(x, area.top(), area.right() - x + 1, area.height());
        // The mark comes first in this choice, so a marked row keeps its red name even when it is
        // selected.
        painter->setPen(isMarked ? red : isParent ? secondary : primary);
        painter->drawText(nameArea, Qt::AlignLeft | Qt::AlignVCenter,
                          opt.fontMetrics.elidedText(text, Qt::ElideMiddle, nameArea.width()));
        painter->restore();
    }
};

// The report's list: Return and keypad Enter open the row under the cursor, and are taken.
class ReportTable final : public QTableView
{
public:
    ReportTable(std::function<void()> onReturn, QWidget *parent)
        : QTableView(parent)
        , m_onReturn(std::move(onReturn))
    {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            m_onReturn();
            return;
        }
        QTableView::keyPressEvent(event);
    }

private:
    std::function<void()> m_onReturn;
};

} // namespace

DiskSpaceView::DiskSpaceView(std::shared_ptr<DiskSpaceModel> shared,
                             std::function<void()> closeButtonTapped, QWidget *parent)
    : QWidget(parent)
    , m_report(std::move(shared))
    , m_closeButtonTapped(std::move(closeButtonTapped))
{
    Q_ASSERT_X(m_report, "DiskSpaceView", "a report to show");
    DiskSpaceModel *report = m_report.get();
    // The report itself holds the focus while no list is shown.
    setFocusPolicy(Qt::StrongFocus);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Summary bar: the total and its details, Close.
    auto *bar = new SummaryBar(this);
    bar->setObjectName(QStringLiteral("summaryBar"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 14, 16, 14);
    barLayout->setSpacing(16);
    auto *summaryText = new QVBoxLayout;
    summaryText->setSpacing(4);
    m_total = new PlainTextLabel(bar);
    m_total->setObjectName(QStringLiteral("total"));
    QFont totalFont = m_total->font();
    totalFont.setWeight(QFont::DemiBold);
    // A font is sized in points or in pixels, and the getter of the unit not in use returns -1.
    // Whichever is set grows by half: 13 points become 19.5, and 13 pixels become 19 in whole
    // numbers.
    if (totalFont.pointSizeF() > 0)
        totalFont.setPointSizeF(totalFont.pointSizeF() * 1.5);
    else
        totalFont.setPixelSize(totalFont.pixelSize() * 3 / 2);
    m_total->setFont(totalFont);
    summaryText->addWidget(m_total);
    auto *details = new QVBoxLayout;
    details->setSpacing(2);
    // Three labels match the longest result of summaryDetails(): the counts, the unreadable
    // folders and the running note. A fourth line there would need a fourth label here, as
    // updateSummary() fills just the labels that exist.
    for (int line = 0; line < 3; ++line) {
        auto *label = new PlainTextLabel(bar);
        label->setObjectName(QStringLiteral("detail%1").arg(line));
        label->setForegroundRole(QPalette::PlaceholderText);
        details->addWidget(label);
        m_details.append(label);
    }
    summaryText->addLayout(details);
    barLayout->addLayout(summaryText, 1);
    m_closeButton = new QPushButton(DiskSpaceReportTexts::closeButtonTitle(), bar);
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    barLayout->addWidget(m_closeButton, 0, Qt::AlignVCenter);
    layout->addWidget(bar);

    // Progress header, only while measuring.
    m_progressHeader = new QWidget(this);
    m_progressHeader->setObjectName(QStringLiteral("progressHeader"));
    auto *headerLayout = new QHBoxLayout(m_progressHeader);
    headerLayout->setContentsMargins(8, 6, 8, 6);
    headerLayout->setSpacing(12);
    auto *progressStack = new QVBoxLayout;
    progressStack->setSpacing(4);
    m_progressBar = new QProgressBar(m_progressHeader);
    m_progressBar->setTextVisible(false);
    progressStack->addWidget(m_progressBar);
    auto *progressLabel = new ElidedLabel(m_progressHeader);
    progressLabel->setObjectName(QStringLiteral("progressLabel"));
    progressLabel->setForegroundRole(QPalette::PlaceholderText);
    // The member has the base type because ElidedLabel is local to this source file.
    // updateProgress() casts it back, so the object stored here must stay an ElidedLabel.
    m_progressLabel = progressLabel;
    progressStack->addWidget(m_progressLabel);
    headerLayout->addLayout(progressStack, 1);
    m_stopButton = new QPushButton(DiskSpaceReportTexts::stopButtonTitle(), m_progressHeader);
    m_stopButton->setFocusPolicy(Qt::NoFocus);
    headerLayout->addWidget(m_stopButton, 0, Qt::AlignVCenter);
    layout->addWidget(m_progressHeader);

    // Content: the list, or a message in its place.
    auto *content = new QWidget(this);
    m_content = new QStackedLayout(content);
    m_unavailable = new ContentUnavailableView(QString(), QString(), QString(), content);
    // The first page added becomes the current one. updateContent() sets the focus proxy when it
    // switches to the table, so with the table added first there would be no switch at the start
    // and no proxy.
    m_content->addWidget(m_unavailable);
    m_table = new ReportTable([report] { report->openCursor(); }, content);
    // The view's members are destroyed before its child widgets, so m_report may be released while
    // the table still exists; if that was the last reference, the model's QPointer turns null and
    // the model reports no rows.
    m_tableModel = new DiskSpaceTableModel(report, m_table);
    m_table->setModel(m_tableModel);
    m_table->setItemDelegate(new RowDelegate(m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSortingEnabled(false);
    m_table->setContextMenuPolicy(Qt::NoContextMenu);
    m_table->setDragEnabled(false);
    m_table->setAcceptDrops(false);
    m_table->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->setFocusPolicy(Qt::StrongFocus);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Fixed rows and a hidden vertical header: a scan inserts rows one at a time by the
    // thousand, and nothing is measured per row.
    QHeaderView *rows = m_table->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(rowHeight);
    rows->setDefaultSectionSize(rowHeight);
    QHeaderView *columns = m_table->horizontalHeader();
    columns->setSectionsClickable(false);
    columns->setSectionsMovable(false);
    columns->setSortIndicatorShown(false);
    columns->setHighlightSections(false);
    columns->setMinimumSectionSize(minimumSizeColumnWidth);
    columns->setStretchLastSection(false);
    // The name column takes what the size column leaves: in a viewport 400 pixels wide it gets 400
    // - 88 = 312.
    columns->setSectionResizeMode(DiskSpaceTableModel::nameColumn, QHeaderView::Stretch);
    columns->setSectionResizeMode(DiskSpaceTableModel::sizeColumn, QHeaderView::Fixed);
    columns->resizeSection(DiskSpaceTableModel::sizeColumn, sizeColumnWidth);
    m_content->addWidget(m_table);
    layout->addWidget(content, 1);

    // Table rows index rows() directly, with the parent row counted, so no offset is applied here.
    // On a double click the cursor has to move first, because openCursor() takes no row and acts
    // on the cursor.
    new DiskSpacePointerMonitor(
        m_table, [this](int row) { m_report->rowClicked(m_report->rows().at(row).id); },
        [this](int row) {
            m_report->setCursorID(m_report->rows().at(row).id);
            m_report->openCursor();
        });

    connect(m_closeButton, &QPushButton::clicked, this, [this] {
        // The action may delete this view: it is called from a copy, and last.
        const std::function<void()> close = m_closeButtonTapped;
        if (close)
            close();
    });
    connect(m_stopButton, &QPushButton::clicked, this, [this] { m_report->stopButtonTapped(); });

    // A scan changes the totals and the progress with every item, thousands of times between
    // two paints: the texts are set once per turn of the event loop, just before it paints.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, [this] {
        updateSummary();
        updateProgress();
    });
    connect(report, &DiskSpaceModel::summaryChanged, this, &DiskSpaceView::scheduleRefresh);
    connect(report, &DiskSpaceModel::isCalculatingChanged, this, [this] {
        scheduleRefresh();
        updateContent();
    });
    connect(report, &DiskSpaceModel::progressChanged, this, [this] {
        scheduleRefresh();
        updateContent();
    });
    // The choice of page depends on several properties of the report, so each of these signals
    // asks for it again. While the list stays shown, such a call ends after a few comparisons,
    // which matters when items arrive by the thousand.
    connect(report, &DiskSpaceModel::errorMessageChanged, this, &DiskSpaceView::updateContent);
    connect(report, &DiskSpaceModel::didListChildrenChanged, this, &DiskSpaceView::updateContent);
    connect(report, &DiskSpaceModel::itemsChanged, this, &DiskSpaceView::updateContent);
    connect(report, &DiskSpaceModel::cursorIDChanged, this, &DiskSpaceView::showCursor);
    // A change of folder before the first show starts nothing; showEvent() then starts the run for
    // the folder that is current by that time.
    connect(report, &DiskSpaceModel::navigationIDChanged, this, [this] {
        if (m_didStart)
            startTask();
    });
    // A reset drops the table's current row; the cursor, unchanged or not, is shown again.
    connect(m_tableModel, &QAbstractItemModel::modelReset, this, &DiskSpaceView::showCursor);
    // This selection model belongs to the model set above; another setModel() on the table would
    // bring a new one and leave this connection behind. An invalid current index means that no row
    // is current, and the report's cursor is left alone.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    cursorRowChanged(current.row());
            });

    // The report is shared and may hold results already, which no signal will announce, so the
    // first state is filled in directly instead of through the timer.
    updateSummary();
    updateProgress();
    updateContent();
    showCursor();
}

DiskSpaceView::~DiskSpaceView()
{
    // The run holds its own reference to the report and could go on measuring without the view, so
    // it is asked to stop here.
    m_taskStop.request_stop();
}

void DiskSpaceView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it reappears; the flag keeps a later one from measuring
    // the folder again.
    if (!m_didStart) {
        m_didStart = true;
        startTask();
    }
}

void DiskSpaceView::startTask()
{
    // The request must come before the source is replaced, since afterwards nothing here could
    // reach the earlier run. On the first call no run holds a token yet, and the request has no
    // effect.
    m_taskStop.request_stop();
    m_taskStop = std::stop_source();
    // The run goes on by itself; the stop source ends it, and the report outlives it in the
    // run's own reference.
    [](std::shared_ptr<DiskSpaceModel> report, std::stop_token stop) -> QCoro::Task<> {
        // The lambda captures nothing on purpose of lifetime: its closure object is gone at the
        // end of the statement, while the parameters live in the coroutine's frame until the run
        // ends.
        co_await report->task(std::move(stop));
    }(m_report, m_taskStop.get_token());
}

void DiskSpaceView::scheduleRefresh()
{
    // A pending tick covers this change too, because its handler reads the report when it fires,
    // not when it was scheduled.
    if (!m_refresh.isActive())
        m_refresh.start();
}

void DiskSpaceView::updateSummary()
{
    const DiskSpaceSummary &summary = m_report->summary();
    m_total->setText(formatByteCount(summary.byteCount));
    const QStringList lines =
        DiskSpaceReportTexts::summaryDetails(summary, m_report->isCalculating());
    // Labels without a line are emptied and hidden. With no unreadable folders during a scan there
    // are two lines, so the third label is hidden.
    for (qsizetype line = 0; line < m_details.size(); ++line) {
        m_details[line]->setText(line < lines.size() ? lines[line] : QString());
        m_details[line]->setVisible(line < lines.size());
    }
}

void DiskSpaceView::updateProgress()
{
    const bool isCalculating = m_report->isCalculating();
    m_progressHeader->setVisible(isCalculating);
    if (!isCalculating)
        return;
    const DiskSpaceProgress &progress = m_report->progress();
    if (progress.childCount < 1) {
        // A range from 0 to 0 makes QProgressBar show a busy indicator, which serves until the
        // number of children is known.
        m_progressBar->setRange(0, 0);
    } else {
        m_progressBar->setRange(0, progress.childCount);
        m_progressBar->setValue(progress.completedChildren);
    }
    static_cast<ElidedLabel *>(m_progressLabel)
        ->setFullText(DiskSpaceReportTexts::progressLabel(progress));
}

void DiskSpaceView::updateContent()
{
    // The focus is read before any switch of pages, because hiding the focused page takes the
    // focus from it and the question could no longer be answered.
    const bool hadFocus = hasFocus() || m_table->hasFocus();
    if (const std::optional<QString> &error = m_report->errorMessage()) {
        m_unavailable->setSymbol(QStringLiteral("folder.badge.questionmark"));
        m_unavailable->setTitle(*error);
        m_unavailable->setDescription(DiskSpaceReportTexts::errorDescription());
    } else if (m_report->showsEmptyFolder()) {
        m_unavailable->setSymbol(QStringLiteral("folder"));
        m_unavailable->setTitle(DiskSpaceReportTexts::emptyFolderTitle());
        m_unavailable->setDescription(QString());
    } else {
        if (m_content->currentWidget() != m_table) {
            m_content->setCurrentWidget(m_table);
            // From here on setFocus() on the report reaches the table. The focus itself moves just
            // when the report or its table had it, so a scan does not pull it away from another
            // widget.
            setFocusProxy(m_table);
            if (hadFocus)
                m_table->setFocus();
        }
        return;
    }
    if (m_content->currentWidget() != m_unavailable) {
        // The proxy is removed before setFocus(), which would otherwise pass the focus to the
        // hidden table. The message texts are set above on each call, so a change from the empty
        // state to an error shows without a switch of pages.
        setFocusProxy(nullptr);
        m_content->setCurrentWidget(m_unavailable);
        if (hadFocus)
            setFocus();
    }
}

void DiskSpaceView::showCursor()
{
    const std::optional<QString> &cursor = m_report->cursorID();
    const QModelIndex current = m_table->currentIndex();
    // While items stream in, the current row follows its item by itself.
    if (cursor && current.isValid() &&
        current.siblingAtColumn(DiskSpaceTableModel::nameColumn)
                .data(DiskSpaceTableModel::IDRole)
                .toString() == *cursor)
        return;
    const std::optional<qsizetype> row = cursor ? m_report->rowIndex(*cursor) : std::nullopt;
    // The calls below emit currentRowChanged before they return, and the flag lets
    // cursorRowChanged() tell that echo from a move by the user. A cursor without a row is treated
    // like no cursor: the selection and the current row are cleared.
    m_isShowingCursor = true;
    if (row) {
        const QModelIndex index = m_tableModel->index(int(*row), DiskSpaceTableModel::nameColumn);
        m_table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
        m_table->scrollTo(index);
    } else {
        m_table->selectionModel()->clear();
    }
    m_isShowingCursor = false;
}

void DiskSpaceView::cursorRowChanged(int row)
{
    // Rows removed under the current row move it; the report puts its cursor itself once the
    // removal is complete.
    if (m_isShowingCursor || m_tableModel->isChangingRows())
        return;
    // The report is given the id, not the row, because insertions shift the numbers: the item in
    // row 5 is in row 6 once another is inserted above it, with the same id.
    m_report->setCursorID(m_report->rows().at(row).id);
}

} // namespace Bifold
