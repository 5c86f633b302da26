#pragma once

#include "Spotlight/QuickAction.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <stop_token>

class QFrame;
class QLabel;
class QLineEdit;
class QListView;

namespace Bifold {

class SpotlightResultsModel;
class SpotlightViewModel;

// The launcher panel that the main window shows over its content: a search field bound to the
// model's query and, under it, the matching quick actions or "No actions". It searches 0.5 s
// after the last keystroke (at once when the field is emptied), moves the highlight with Up and
// Down, performs the highlighted action with Return or keypad Enter, performs a clicked row and
// dismisses itself with Escape. Those keys are taken before the focused widget sees them, but
// only in the panel's own window and only without Ctrl, Alt or Meta.
//
// It performs nothing itself: onPerform or onDismiss is called, at most one of them and at most
// once for the life of the panel; the caller then removes it. The model is not owned.
class SpotlightView : public QWidget
{
    Q_OBJECT

public:
    using PerformHandler = std::function<void(const QuickAction &)>;
    using DismissHandler = std::function<void()>;

    static constexpr int panelWidth = 600;
    static constexpr int rowHeight = 32;
    static constexpr int maximumListHeight = 320;
    static constexpr std::chrono::milliseconds searchDelay{500};

    SpotlightView(SpotlightViewModel *model, PerformHandler onPerform, DismissHandler onDismiss,
                  QWidget *parent = nullptr);
    ~SpotlightView() override;

    // The height of the results list for a number of results: 32 per result, at least one row,
    // at most 320.
    [[nodiscard]] static int listHeight(qsizetype resultCount);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Key { up, down, returnKey, escape };

    bool keyPressed(Key key);
    void returnKeyPressed();
    void perform(const QuickAction &action);
    void queryChanged();
    void startSearch();
    void updateResults();
    void scrollToSelection();
    [[nodiscard]] QPainterPath panelShape() const;
    [[nodiscard]] bool ownsKeyEventFor(QObject *receiver) const;

    QPointer<SpotlightViewModel> m_model;
    PerformHandler m_onPerform;
    DismissHandler m_onDismiss;
    bool m_didLeave = false;
    bool m_wasShown = false;

    QLineEdit *m_field = nullptr;
    QFrame *m_divider = nullptr;
    QWidget *m_resultsArea = nullptr;
    QLabel *m_noActions = nullptr;
    QListView *m_list = nullptr;
    SpotlightResultsModel *m_listModel = nullptr;

    QTimer m_searchDelay;
    std::stop_source m_searchStop;
};

} // namespace Bifold
