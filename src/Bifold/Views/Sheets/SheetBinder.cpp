#include "SheetBinder.h"

#include "Bifold/ViewSupport/Sheets.h"

#include <QDialog>

#include <utility>

namespace Bifold {

SheetBinder::SheetBinder(Key key, Make make, Finished finished, Parent parent, QObject *owner)
    : QObject(owner)
    , m_key(std::move(key))
    , m_make(std::move(make))
    , m_finished(std::move(finished))
    , m_parent(std::move(parent))
{}

SheetBinder::~SheetBinder()
{
    closeQuietly();
}

void SheetBinder::update()
{
    // Closing a dialog may change the model again; the outer call sees the final state.
    if (m_isUpdating)
        return;
    m_isUpdating = true;
    const std::optional<QString> key = m_key();
    if (m_dialog && key != m_shownKey)
        closeQuietly();
    if (key && !m_dialog) {
        QWidget *parent = m_parent();
        QDialog *dialog = m_make(parent);
        m_dialog = dialog;
        m_shownKey = key;
        connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
            if (m_dialog != dialog)
                return;
            // Let go first: the answer below clears the property, and that must not close the
            // dialog a second time.
            m_dialog = nullptr;
            m_shownKey.reset();
            if (m_finished)
                m_finished(*dialog, result);
            update();
        });
        openSheet(dialog);
    }
    m_isUpdating = false;
}

void SheetBinder::closeQuietly()
{
    QPointer<QDialog> dialog = std::exchange(m_dialog, nullptr);
    m_shownKey.reset();
    if (!dialog)
        return;
    disconnect(dialog, &QDialog::finished, this, nullptr);
    // done() closes without a close event, so a sheet that refuses to be dismissed still goes.
    dialog->done(QDialog::Rejected);
}

} // namespace Bifold
