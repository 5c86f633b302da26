#pragma once

#include "EditorTextMap.h"

#include <QDialog>

#include <functional>
#include <memory>

class QPlainTextEdit;
class QPushButton;

namespace Bifold {

class FileTextViewModel;
class MiddleElidedLabel;
class SheetBinder;

// The text editor sheet: the file's name, its text in a monospaced editor, "Close" and "Save"
// (also Ctrl+S; enabled while the text differs from the saved text and no save runs), and, over
// the editor, the model's failure alert and the save-changes question. Escape and the window
// manager's close act as "Close". Every decision is left to the actions.
//
// The model's text stays the file's exact text: the editor's changes are applied to it as
// splices, so line breaks (CR LF, CR, U+2028, U+2029) and no-break spaces the user did not
// touch are written back as they were. Very long lines are shown cut into display lines, whose
// breaks are no part of the text; copying a selection gives the file's text.
class FileTextView final : public QDialog
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> saveButtonTapped;
        std::function<void()> closeButtonTapped;
        std::function<void()> discardButtonTapped;
        std::function<void()> saveAndCloseButtonTapped;
        std::function<void()> cancelDiscardButtonTapped;
    };

    static constexpr int minimumWidth = 720;
    static constexpr int minimumHeight = 480;

    FileTextView(std::shared_ptr<FileTextViewModel> model, Actions actions,
                 QWidget *parent = nullptr);
    ~FileTextView() override;

    [[nodiscard]] QPlainTextEdit *editor() const noexcept { return m_editor; }
    [[nodiscard]] QPushButton *saveButton() const noexcept { return m_save; }
    [[nodiscard]] QPushButton *closeButton() const noexcept { return m_close; }

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void markDisplayBreaks();
    void documentChanged(int position, int removed, int added);
    void updateSaveButton();
    void saveIfEnabled();

    std::shared_ptr<FileTextViewModel> m_model;
    Actions m_actions;
    EditorTextMap m_map;
    MiddleElidedLabel *m_name = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_save = nullptr;
    SheetBinder *m_failureAlert = nullptr;
    SheetBinder *m_closePrompt = nullptr;
};

} // namespace Bifold
