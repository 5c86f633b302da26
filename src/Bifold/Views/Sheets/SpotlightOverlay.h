#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

namespace Bifold {

class SpotlightView;
class SpotlightViewModel;
class VarnelViewModel;

// The launcher over the whole window content: the window dimmed by 25 % black, the launcher
// panel 72 px from the top. A click on the dimmed area closes the launcher; a click on the
// panel does not. It follows its parent's size.
class SpotlightOverlay final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int topPadding = 72;

    // The window model's launcher, shown over parent.
    SpotlightOverlay(VarnelViewModel &model, QWidget *parent);

    [[nodiscard]] SpotlightView *launcher() const noexcept { return m_launcher; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitToParent();
    void dismiss();

    VarnelViewModel &m_model;
    // The launcher model shown, kept while the overlay is up.
    std::shared_ptr<SpotlightViewModel> m_spotlight;
    SpotlightView *m_launcher = nullptr;
};

// Shows the overlay while the model presents the launcher and deletes it when it stops.
class SpotlightOverlayBinder final : public QObject
{
public:
    SpotlightOverlayBinder(VarnelViewModel &model, QWidget *window);
    ~SpotlightOverlayBinder() override;

    [[nodiscard]] SpotlightOverlay *overlay() const { return m_overlay; }

private:
    void update();

    VarnelViewModel &m_model;
    QPointer<QWidget> m_window;
    QPointer<SpotlightOverlay> m_overlay;
};

} // namespace Bifold
