#pragma once

#include "Bifold/Listing/VolumeItem.h"

#include <QList>
#include <QScrollArea>

#include <optional>

class QHBoxLayout;
class QToolButton;

namespace Bifold {

// The row of mounted-volume buttons at the start of a panel's location bar: one button per
// volume in the given order, named as the volume is (word for word, "&" included), the one the
// panel is on (currentPath equal to its id) tinted and semibold. A click emits volumeTapped; a
// volume that can be ejected has a context menu holding only "Eject", the others none.
//
// The bar is as wide as its buttons while the panel has room; a narrower bar scrolls sideways,
// without scroll bars, also by a vertical wheel turn. Nothing in it takes the keyboard focus.
class VolumeButtonBar final : public QScrollArea
{
    Q_OBJECT

public:
    explicit VolumeButtonBar(QWidget *parent = nullptr);

    [[nodiscard]] const QList<VolumeItem> &volumes() const noexcept { return m_volumes; }
    [[nodiscard]] const std::optional<QString> &currentPath() const noexcept
    {
        return m_currentPath;
    }
    // Each rebuilds the buttons when the value changed.
    void setVolumes(QList<VolumeItem> volumes);
    void setCurrentPath(std::optional<QString> path);

    // The buttons, in the order of volumes().
    [[nodiscard]] QList<QToolButton *> buttons() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    void volumeTapped(const Bifold::VolumeItem &volume);
    void ejectButtonTapped(const Bifold::VolumeItem &volume);

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    void rebuild();
    void showEjectMenu(const VolumeItem &volume, QToolButton *button, const QPoint &position);

    QList<VolumeItem> m_volumes;
    std::optional<QString> m_currentPath;
    QWidget *m_content = nullptr;
    QHBoxLayout *m_layout = nullptr;
    QList<QToolButton *> m_buttons;
};

} // namespace Bifold
