/*
 * Builds the icon picker and keeps its checked card in step with the model. The constructor makes
 * one self-painted card per choice and puts the cards in an exclusive button group, with the enum
 * value of the choice as button id. That id carries a click to the model, and the model's icon
 * back to the card to check. The model is created by the first show or click, whichever comes
 * first, and from then on its iconChanged signal drives the selection.
 */
#include "SettingsView.h"

#include "Bifold/ViewSupport/PlainTextLabel.h"
#include "Settings/AppIconArtwork.h"
#include "Settings/SettingsModel.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QShowEvent>
#include <QVBoxLayout>

namespace Bifold {

namespace {

constexpr int padding = 12;
constexpr int captionSpacing = 8;
constexpr qreal cornerRadius = 12;

QString caption(AppIconChoice choice)
{
    switch (choice) {
    case AppIconChoice::standard:
        return QStringLiteral("Default");
    case AppIconChoice::quillmark:
        return QStringLiteral("Quillmark");
    }
    Q_UNREACHABLE();
}

// The artwork of a choice at its largest, to be scaled into the artwork square. Null when the
// artwork is missing, which leaves the square empty.
QPixmap artwork(AppIconChoice choice)
{
    switch (choice) {
    case AppIconChoice::standard: {
        const QIcon &icon = AppIconArtwork::standard();
        QSize largest;
        // Width and height grow separately, so 16x16 and 256x256 give 256x256. An icon that lists
        // no sizes leaves largest invalid, which selects the 256x256 fallback.
        for (const QSize &size : icon.availableSizes())
            largest = largest.expandedTo(size);
        return icon.pixmap(largest.isValid() ? largest : QSize(256, 256));
    }
    case AppIconChoice::quillmark:
        return QPixmap::fromImage(AppIconArtwork::quillmark());
    }
    Q_UNREACHABLE();
}

QFont calloutFont(const QFont &base)
{
    QFont font = base;
    // A font sized in pixels reports -1 here and stays unchanged; a 13 point font becomes 12
    // point.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() - 1);
    return font;
}

// One choice: its artwork over its caption on a rounded card, tinted and outlined in the accent
// colour while checked. Accessibility sees a checkable button named by the caption.
class AppIconButton : public QAbstractButton
{
public:
    AppIconButton(AppIconChoice choice, QWidget *parent)
        : QAbstractButton(parent)
        , m_artwork(artwork(choice))
    {
        setText(caption(choice));
        setAccessibleName(caption(choice));
        setCheckable(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        // The height adds up the parts that paintEvent lays out, so change both together or the
        // caption may be cut off. With a 15 pixel text line it is 12 + 96 + 8 + 15 + 12 = 143.
        const QFontMetrics metrics(calloutFont(font()));
        return {SettingsView::artworkSize + 2 * padding,
                padding + SettingsView::artworkSize + captionSpacing + metrics.height() + padding};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);

        const QColor accent = palette().color(QPalette::Highlight);
        const qreal lineWidth = isChecked() ? 2 : 1;
        // Stroked inside the border: the path runs half a line width in.
        QPainterPath card;
        card.addRoundedRect(
            QRectF(rect()).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2),
            cornerRadius, cornerRadius);
        if (isChecked()) {
            QColor fill = accent;
            fill.setAlphaF(0.16F);
            painter.fillPath(card, fill);
            painter.strokePath(card, QPen(accent, lineWidth));
        } else {
            QColor outline = palette().color(QPalette::PlaceholderText);
            outline.setAlphaF(0.35F);
            painter.strokePath(card, QPen(outline, lineWidth));
        }

        const QRect square((width() - SettingsView::artworkSize) / 2, padding,
                           SettingsView::artworkSize, SettingsView::artworkSize);
        if (!m_artwork.isNull())
            painter.drawPixmap(square, m_artwork);

        painter.setFont(calloutFont(font()));
        painter.setPen(palette().color(QPalette::ButtonText));
        // QRect::bottom() is the last row inside the square, hence the + 1: the square covers rows
        // 12 to 107, and the caption starts at 107 + 1 + 8 = 116.
        const QRect captionArea(0, square.bottom() + 1 + captionSpacing, width(),
                                height() - square.bottom() - 1 - captionSpacing - padding);
        painter.drawText(captionArea, Qt::AlignHCenter | Qt::AlignTop, text());
    }

private:
    QPixmap m_artwork;
};

} // namespace

SettingsView::SettingsView(QWidget *parent)
    : QWidget(parent)
    , m_buttons(new QButtonGroup(this))
{
    setFixedSize(fixedSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addStretch();
    layout->addWidget(new PlainTextLabel(tr("Icon"), this));
    auto *row = new QHBoxLayout;
    row->setSpacing(20);
    row->setContentsMargins(0, 4, 0, 4);
    m_buttons->setExclusive(true);
    for (const AppIconChoice choice : allAppIconChoices) {
        auto *button = new AppIconButton(choice, this);
        // Without an explicit id the group would assign a negative one, which could not be cast
        // back to a choice.
        m_buttons->addButton(button, static_cast<int>(choice));
        row->addWidget(button, 1, Qt::AlignVCenter);
    }
    layout->addLayout(row);
    layout->addStretch();

    // idClicked follows clicks but not setChecked, so showSelection does not call back into the
    // model.
    connect(m_buttons, &QButtonGroup::idClicked, this,
            [this](int id) { model().iconButtonTapped(static_cast<AppIconChoice>(id)); });
}

SettingsView::~SettingsView() = default;

void SettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    model().task();
}

SettingsModel &SettingsView::model()
{
    if (m_model == nullptr) {
        m_model = new SettingsModel(this);
        // Connected after construction, the signal cannot report the icon the model starts with;
        // the direct call below marks that card.
        connect(m_model, &SettingsModel::iconChanged, this, &SettingsView::showSelection);
        showSelection();
    }
    return *m_model;
}

void SettingsView::showSelection()
{
    // Reads m_model directly, so model() must have set it first. Checking this card unchecks the
    // previous one, because the group is exclusive.
    if (QAbstractButton *selected = m_buttons->button(static_cast<int>(m_model->icon())))
        selected->setChecked(true);
}

} // namespace Bifold
