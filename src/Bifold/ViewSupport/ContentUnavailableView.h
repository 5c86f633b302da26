#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace Bifold {

class PlainTextLabel;

// What a view shows in place of content it cannot show: a large symbol (a system image name,
// see SystemImage.h) above a title, with an optional description under it, centred in the space
// offered. Title and description are plain text, so an error message or a file name is shown
// word for word. An empty description is not shown.
//
// It takes mouse events like any widget; an overlay that must let clicks through to what lies
// under it sets Qt::WA_TransparentForMouseEvents.
class ContentUnavailableView : public QWidget
{
    Q_OBJECT

public:
    ContentUnavailableView(QString symbol, const QString &title, const QString &description = {},
                           QWidget *parent = nullptr);

    [[nodiscard]] QString symbol() const { return m_symbol; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString description() const;

    void setSymbol(const QString &symbol);
    void setTitle(const QString &title);
    void setDescription(const QString &description);

    static constexpr int symbolSize = 48;

protected:
    void changeEvent(QEvent *event) override;

private:
    void drawSymbol();

    QString m_symbol;
    QLabel *m_image = nullptr;
    PlainTextLabel *m_title = nullptr;
    PlainTextLabel *m_description = nullptr;
};

} // namespace Bifold
