#pragma once

#include "Bifold/Listing/SearchHit.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace Bifold {

class MiddleElidedLabel;
class PlainTextLabel;
class SearchHitsTableModel;
class SearchRun;
class SearchViewModel;

// The search sheet: the pattern and text fields (Return in either starts a search), the folder
// searched, the subfolder checkbox, Start and Stop, the hits as a table with a running status
// line, and the three ways out: "Go to File" (also Return on a selected row), "Feed to Listbox"
// and "Close" (also Escape and the window manager's close). Only the first way out taken
// counts. The search runs in a run of the sheet's own, which a new start and the feed cancel
// and wait for, and which ends when the sheet is destroyed.
class SearchView final : public QDialog
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void(const SearchHit &)> goToFile;
        std::function<void(const QString &pattern, const QList<SearchHit> &hits)> feedToListbox;
        std::function<void()> close;
    };

    static constexpr int sheetWidth = 720;
    static constexpr int sheetHeight = 520;

    SearchView(std::shared_ptr<SearchViewModel> model, Actions actions, QWidget *parent = nullptr);
    ~SearchView() override;

    // Starts a search unless one runs; a start before the last one got going cancels it and
    // waits for its end first.
    void startButtonTapped();
    void goToFileButtonTapped();
    QCoro::Task<> feedToListboxButtonTapped();
    void closeButtonTapped();
    // Return in the results table: goes to the selected hit; false (the key passes on) when
    // no row is selected.
    bool returnKeyPressed();

    void reject() override;

    [[nodiscard]] QLineEdit *patternField() const noexcept { return m_pattern; }
    [[nodiscard]] QLineEdit *textField() const noexcept { return m_text; }
    [[nodiscard]] QTableView *table() const noexcept { return m_table; }
    [[nodiscard]] SearchHitsTableModel *tableModel() const noexcept { return m_tableModel; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QCoro::Task<> run(std::shared_ptr<SearchRun> previous, std::shared_ptr<SearchRun> run,
                             std::shared_ptr<SearchViewModel> model);
    void updateState();
    void showCursor();

    std::shared_ptr<SearchViewModel> m_model;
    Actions m_actions;
    std::shared_ptr<SearchRun> m_searchTask;
    bool m_didLeave = false;

    QLineEdit *m_pattern = nullptr;
    QLineEdit *m_text = nullptr;
    MiddleElidedLabel *m_directory = nullptr;
    QCheckBox *m_subdirectories = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_stop = nullptr;
    QTableView *m_table = nullptr;
    SearchHitsTableModel *m_tableModel = nullptr;
    PlainTextLabel *m_status = nullptr;
    QPushButton *m_goToFile = nullptr;
    QPushButton *m_feed = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace Bifold
