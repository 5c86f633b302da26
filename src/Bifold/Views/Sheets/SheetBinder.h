#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace Bifold {

// Shows one dialog while a model property says so. The key names what the property holds
// now (nothing: no dialog); the binder opens a dialog made for it, window-modal over the
// parent, closes the dialog without reporting anything when the key goes away, and closes and
// reopens it when the key changes. When the dialog finishes by itself (a button, Escape, the
// window manager's close) `finished` is told, after the binder has let go of it, so that it
// can answer the model.
class SheetBinder final : public QObject
{
public:
    using Key = std::function<std::optional<QString>()>;
    using Make = std::function<QDialog *(QWidget *parent)>;
    using Finished = std::function<void(QDialog &dialog, int result)>;
    using Parent = std::function<QWidget *()>;

    SheetBinder(Key key, Make make, Finished finished, Parent parent, QObject *owner);
    ~SheetBinder() override;

    // Checks the key again whenever sender emits signal.
    template <typename Sender, typename Signal> void watch(const Sender *sender, Signal signal)
    {
        connect(sender, signal, this, [this] { update(); });
    }

    // Opens, closes or replaces the dialog as the key says now.
    void update();

    // The dialog shown, if any.
    [[nodiscard]] QDialog *dialog() const { return m_dialog; }

private:
    void closeQuietly();

    Key m_key;
    Make m_make;
    Finished m_finished;
    Parent m_parent;
    QPointer<QDialog> m_dialog;
    std::optional<QString> m_shownKey;
    bool m_isUpdating = false;
};

} // namespace Bifold
