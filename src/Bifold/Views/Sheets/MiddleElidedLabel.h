#pragma once

#include <QLabel>
#include <QString>

namespace Bifold {

// A one-line plain-text label that shortens its text in the middle to the width it is given,
// keeping both ends visible. It asks for no width of its own, so a long name never widens the
// sheet that shows it.
class MiddleElidedLabel final : public QLabel
{
    Q_OBJECT

public:
    explicit MiddleElidedLabel(QWidget *parent = nullptr);

    // The whole text; text() is the part shown.
    [[nodiscard]] const QString &fullText() const noexcept { return m_fullText; }
    void setFullText(const QString &text);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QString m_fullText;
};

} // namespace Bifold
