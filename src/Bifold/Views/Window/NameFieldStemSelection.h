#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLineEdit;

namespace Bifold {

// Selects an item's name in the rename field up to its last dot, so that typing replaces the
// name and keeps the extension. It acts once, when the field first takes the focus, and again
// on the next turn of the event loop (the field may select all of its text as it takes the
// focus) unless the user typed or moved the selection meanwhile. The selection is counted in
// the name's UTF-16 units and cut back to the field's text when that is shorter.
class NameFieldStemSelection final : public QObject
{
    Q_OBJECT

public:
    // Watches field, of which it becomes a child; name is the name the field was filled with.
    NameFieldStemSelection(QLineEdit *field, QString name);

    // The length of the stem that is selected from the start of name: up to the last ".",
    // the whole name when it has none or the only dot starts it.
    [[nodiscard]] static qsizetype stemLength(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void selectStem();

    QPointer<QLineEdit> m_field;
    QString m_name;
    bool m_didSelect = false;
    bool m_userActed = false;
};

} // namespace Bifold
