/*
 * Shows the model's transfer progress and passes the wish to cancel back to it. Each
 * transferProgressChanged runs showProgress, which rebuilds the whole display from the model's
 * current value and keeps no state between calls. Cancelling only tells the model: the sheet never
 * closes itself.
 */
#include "TransferProgressSheet.h"

#include "Bifold/Transfer/TransferProgress.h"
#include "Bifold/ViewModel/VarnelViewModel.h"
#include "Bifold/ViewSupport/PlainTextLabel.h"
#include "MiddleElidedLabel.h"
#include "SheetStyle.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace Bifold {

namespace {

// The bars count in thousandths, enough for a smooth bar of any width.
constexpr int barSteps = 1000;

// Maps 0.25 to 250 and anything above 1 to 1000. The cast rounds down, so 0.9996 gives 999 and the
// bar is full only at a fraction of 1.
int barValue(double fraction)
{
    return static_cast<int>(std::clamp(fraction, 0.0, 1.0) * barSteps);
}

} // namespace

TransferProgressSheet::TransferProgressSheet(VarnelViewModel &model, QWidget *parent)
    : QDialog(parent)
    , m_model(model)
{
    setFixedWidth(sheetWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(sheetPadding, sheetPadding, sheetPadding, sheetPadding);
    layout->setSpacing(sheetSpacing);

    m_title = new PlainTextLabel(this);
    applyHeadlineStyle(m_title);
    m_current = new MiddleElidedLabel(this);
    m_fileBar = new QProgressBar(this);
    m_fileBar->setRange(0, barSteps);
    m_fileBar->setTextVisible(false);
    m_totalBar = new QProgressBar(this);
    m_totalBar->setTextVisible(false);
    m_items = new PlainTextLabel(this);
    m_bytes = new PlainTextLabel(this);
    m_rate = new PlainTextLabel(this);
    for (QWidget *line : {static_cast<QWidget *>(m_items), static_cast<QWidget *>(m_bytes),
                          static_cast<QWidget *>(m_rate)})
        applyCalloutStyle(line);

    m_cancel = new QPushButton(tr("Cancel"), this);
    // Return must not cancel a transfer; only the button, Escape and a close do.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_model.cancelTransfer(); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);

    for (QWidget *row : {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_current),
                         static_cast<QWidget *>(m_fileBar), static_cast<QWidget *>(m_totalBar),
                         static_cast<QWidget *>(m_items), static_cast<QWidget *>(m_bytes),
                         static_cast<QWidget *>(m_rate)})
        layout->addWidget(row);
    layout->addLayout(buttons);

    connect(&model, &VarnelViewModel::transferProgressChanged, this,
            &TransferProgressSheet::showProgress);
    // Progress may already exist when the sheet is made, and no signal would announce it.
    showProgress();
}

// Escape and the window manager's close arrive here. The base reject is not called, so the sheet
// stays up until something else closes it.
void TransferProgressSheet::reject()
{
    m_model.cancelTransfer();
}

void TransferProgressSheet::showProgress()
{
    const std::optional<TransferProgress> &progress = m_model.transferProgress();
    const bool has = progress.has_value();
    m_title->setVisible(has);
    m_current->setVisible(has);
    m_totalBar->setVisible(has);
    m_items->setVisible(has);
    if (!has) {
        // These three rows depend on more than progress being there, so they are hidden here and
        // decided one by one below.
        for (QWidget *row : {static_cast<QWidget *>(m_fileBar), static_cast<QWidget *>(m_bytes),
                             static_cast<QWidget *>(m_rate)})
            row->setVisible(false);
        return;
    }
    const bool copying = progress->phase == TransferProgress::Phase::copying;
    setWindowTitle(progress->title);
    m_title->setText(progress->title);
    // While copying, the title stands in until a file name is known; in any other phase the line
    // says that items are being counted.
    m_current->setFullText(copying ? progress->currentName.value_or(progress->title)
                                   : tr("Counting…"));

    // The size must be at least 1 because it is the divisor below. With 512 of 2048 bytes done,
    // the fraction is 0.25 and the bar stands at 250.
    const bool showsFile = copying && progress->currentFileSize >= 1;
    m_fileBar->setVisible(showsFile);
    if (showsFile)
        m_fileBar->setValue(barValue(static_cast<double>(progress->currentFileBytes) /
                                     static_cast<double>(progress->currentFileSize)));

    if (const std::optional<double> fraction = progress->totalFraction()) {
        // The range is set on each pass, since an earlier one without a known fraction may have
        // left it at 0 to 0.
        m_totalBar->setRange(0, barSteps);
        m_totalBar->setValue(barValue(*fraction));
    } else {
        // A range of nothing makes the bar move without a value.
        m_totalBar->setRange(0, 0);
    }

    m_items->setText(progress->itemLine());
    const std::optional<QString> bytes = progress->byteLine();
    // A missing line is hidden and its text emptied, so no figure from an earlier update remains.
    m_bytes->setVisible(bytes.has_value());
    m_bytes->setText(bytes.value_or(QString()));
    const std::optional<QString> rate = progress->rateLine();
    m_rate->setVisible(rate.has_value());
    m_rate->setText(rate.value_or(QString()));
}

} // namespace Bifold
