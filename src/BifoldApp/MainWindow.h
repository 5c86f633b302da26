#pragma once

#include <QMainWindow>

namespace Bifold {

// A main window around its content. While it shows a sheet or an alert (a window-modal window
// of its own, such as the editor with unsaved text) it refuses to close, however the close is
// asked for, and comes to the front with that sheet instead.
class MainWindow final : public QMainWindow
{
    Q_OBJECT

public:
    // Takes the content as its central widget; deletes itself once closed.
    explicit MainWindow(QWidget *content);

    // The sheet or alert it shows, the innermost when one was opened over another; null when
    // it shows none.
    [[nodiscard]] QWidget *shownSheet() const;
    // Raises and activates the window, then the sheet over it.
    void bringForward(QWidget *sheet);

Q_SIGNALS:
    // The window accepted a close and is going away.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
};

} // namespace Bifold
