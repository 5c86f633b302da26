#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace Bifold {

class MiddleElidedLabel;
class PlainTextLabel;
class VarnelViewModel;

// The sheet shown while a copy, move or delete runs: the latest progress snapshot of the window
// model (title, current item, the current file's bar, the total bar, items, bytes and rate) and
// "Cancel". Cancel, Escape and the window manager's close all cancel the running transfer
// through the model and leave the sheet up: it closes only when the model stops presenting it.
class TransferProgressSheet final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int sheetWidth = 420;

    explicit TransferProgressSheet(VarnelViewModel &model, QWidget *parent = nullptr);

    // Escape and a close by the window manager come here: they cancel, they do not close.
    void reject() override;

private:
    void showProgress();

    VarnelViewModel &m_model;
    PlainTextLabel *m_title = nullptr;
    MiddleElidedLabel *m_current = nullptr;
    QProgressBar *m_fileBar = nullptr;
    QProgressBar *m_totalBar = nullptr;
    PlainTextLabel *m_items = nullptr;
    PlainTextLabel *m_bytes = nullptr;
    PlainTextLabel *m_rate = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace Bifold
