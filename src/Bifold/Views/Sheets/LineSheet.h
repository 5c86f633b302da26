#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QString>

#include <functional>

class QPushButton;

namespace Bifold {

class PlainTextLabel;

// The frame of the mask and name sheets: a headline that wraps in the sheet's fixed width, one
// text field, "Cancel" and the confirming button. Return anywhere in the sheet presses the
// confirming button, once (the field's own Return signal is left unconnected, as the field
// passes the key on to the sheet). Cancel, Escape and a close by the window manager reject the
// sheet. The field has the focus when the sheet opens.
class LineSheet : public QDialog
{
    Q_OBJECT

public:
    struct Texts
    {
        QString title;
        QString placeholder;
        QString confirm;
    };

    LineSheet(const Texts &texts, int width, std::function<void()> confirm,
              QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *field() const noexcept { return m_field; }
    [[nodiscard]] QPushButton *confirmButton() const noexcept { return m_confirm; }
    [[nodiscard]] QPushButton *cancelButton() const noexcept { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    PlainTextLabel *m_title = nullptr;
    QLineEdit *m_field = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_confirm = nullptr;
};

// Keeps a field and a model string equal both ways: typing writes the model when the text
// differs, and a change of the model is written into the field only when it differs from it (so
// the cursor and selection stay while the user types).
template <typename Model, typename Signal>
void bindLineEdit(QLineEdit *field, Model *model, std::function<QString()> read,
                  std::function<void(const QString &)> write, Signal changed)
{
    field->setText(read());
    QObject::connect(field, &QLineEdit::textEdited, field, [read, write](const QString &text) {
        if (text != read())
            write(text);
    });
    QObject::connect(model, changed, field, [field, read] {
        const QString text = read();
        if (field->text() != text)
            field->setText(text);
    });
}

} // namespace Bifold
