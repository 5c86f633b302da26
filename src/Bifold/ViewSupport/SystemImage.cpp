/*
 * Turns a symbol name into a QIcon, from the desktop's icon theme where it can and from a built-in
 * line drawing where it cannot. systemImage() looks in its cache first, then tries the theme names
 * listed for the symbol in order, and last wraps the symbol in a GlyphEngine. The result is cached
 * under the symbol name, whichever way it was found. The engine paints on demand with the
 * application's current palette, so a cached glyph still takes new colours when it is drawn again.
 */
#include "SystemImage.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QPolygonF>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace Bifold {

namespace {

// Theme icon names for each symbol, in order of preference: systemImage() takes the first that the
// theme has. A symbol missing here goes straight to its drawn glyph. The table is built on the
// first call and shared from then on.
const QHash<QString, QStringList> &themeNameTable()
{
    static const QHash<QString, QStringList> table{
        {u"magnifyingglass"_s, {u"system-search"_s, u"edit-find"_s}},
        {u"house"_s, {u"user-home"_s, u"go-home"_s}},
        {u"doc.text"_s, {u"folder-documents"_s, u"text-x-generic"_s}},
        {u"arrow.down.circle"_s, {u"folder-download"_s, u"go-down"_s}},
        {u"desktopcomputer"_s, {u"user-desktop"_s, u"computer"_s}},
        {u"folder"_s, {u"folder"_s}},
        {u"star"_s, {u"starred"_s, u"emblem-favorite"_s}},
        {u"terminal"_s, {u"utilities-terminal"_s}},
        {u"internaldrive"_s, {u"drive-harddisk"_s}},
        {u"doc"_s, {u"text-x-generic"_s, u"document"_s}},
        {u"doc.richtext"_s, {u"application-pdf"_s, u"x-office-document"_s}},
        {u"photo"_s, {u"image-x-generic"_s}},
        {u"tablecells"_s, {u"x-office-spreadsheet"_s, u"text-csv"_s}},
        {u"music.note"_s, {u"audio-x-generic"_s}},
        {u"film"_s, {u"video-x-generic"_s}},
        {u"play.fill"_s, {u"media-playback-start"_s}},
        {u"pause.fill"_s, {u"media-playback-pause"_s}},
        {u"gobackward.15"_s, {u"media-seek-backward"_s}},
        {u"goforward.15"_s, {u"media-seek-forward"_s}},
        {u"speaker.wave.2.fill"_s, {u"audio-volume-high"_s}},
        {u"speaker.slash.fill"_s, {u"audio-volume-muted"_s}},
        {u"folder.badge.questionmark"_s, {u"folder-important"_s, u"dialog-question"_s}},
        {u"arrow.uturn.backward"_s, {u"go-up"_s, u"edit-undo"_s}},
        {u"link"_s, {u"emblem-symbolic-link"_s, u"insert-link"_s}},
        {u"externaldrive"_s, {u"drive-removable-media"_s, u"drive-harddisk"_s}},
        {u"eye"_s, {u"view-visible"_s, u"view-reveal"_s}},
        {u"eye.slash"_s, {u"view-hidden"_s, u"view-conceal"_s}},
        {u"chevron.down"_s, {u"pan-down-symbolic"_s, u"go-down"_s}},
        {u"plus"_s, {u"list-add"_s}},
    };
    return table;
}

// Simple line glyphs on a 16 x 16 grid, scaled to the requested size.
class GlyphEngine final : public QIconEngine
{
public:
    explicit GlyphEngine(QString symbol)
        : m_symbol(std::move(symbol))
    {}

    // Fits the 16 x 16 grid into the largest centred square of `rect`. For 48 x 32 the side is 32,
    // the origin moves 8 to the right and one grid unit becomes 2 pixels.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // A selected row's highlight takes the highlighted text colour, as its text does.
        const QPalette palette = QGuiApplication::palette();
        // Normal and active icons share the last colour. The palette is read at each paint, so no
        // colour is stored in the engine.
        const QColor color =
            mode == QIcon::Disabled   ? palette.color(QPalette::Disabled, QPalette::WindowText)
            : mode == QIcon::Selected ? palette.color(QPalette::Active, QPalette::HighlightedText)
                                      : palette.color(QPalette::Active, QPalette::WindowText);
        // Paired with the restore() at the end: the painter belongs to the caller, and drawGlyph()
        // may leave a changed brush or font behind.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const qreal side = std::min(rect.width(), rect.height());
        painter->translate(rect.x() + (rect.width() - side) / 2.0,
                           rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / 16.0, side / 16.0);
        // The width is in grid units and scales with the glyph: at 48 pixels it is 1.4 * 3 = 4.2
        // pixels. The round cap also makes drawPoint() below leave a round dot of that width.
        painter->setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        drawGlyph(*painter);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        // A new pixmap starts with undefined contents, and the glyph covers just part of it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // The caller owns the copy, as QIconEngine asks. The symbol name is the engine's whole state.
    [[nodiscard]] QIconEngine *clone() const override { return new GlyphEngine(m_symbol); }

private:
    // Coordinates are grid units from 0 to 16 with y growing downwards. paint() has set an outline
    // pen and no brush, so shapes stay hollow unless a branch sets a brush. A new symbol needs a
    // branch here, and a row in the theme table if a theme may supply it.
    void drawGlyph(QPainter &painter) const
    {
        if (m_symbol == u"magnifyingglass") {
            painter.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
            painter.drawLine(QPointF(9.8, 9.8), QPointF(14, 14));
        } else if (m_symbol == u"house") {
            painter.drawPolygon(
                QPolygonF({{2, 8}, {8, 2.5}, {14, 8}, {12.5, 8}, {12.5, 14}, {3.5, 14}, {3.5, 8}}));
        } else if (m_symbol == u"doc.text" || m_symbol == u"doc.richtext") {
            painter.drawRoundedRect(QRectF(3.5, 1.5, 9, 13), 1.5, 1.5);
            for (const qreal y : {5.0, 8.0, 11.0})
                painter.drawLine(QPointF(6, y), QPointF(10, y));
        } else if (m_symbol == u"doc") {
            painter.drawPolygon(
                QPolygonF({{3.5, 1.5}, {9.5, 1.5}, {12.5, 4.5}, {12.5, 14.5}, {3.5, 14.5}}));
            painter.drawPolyline(QPolygonF({{9.5, 1.5}, {9.5, 4.5}, {12.5, 4.5}}));
        } else if (m_symbol == u"photo") {
            painter.drawRoundedRect(QRectF(1.5, 3, 13, 10), 1.5, 1.5);
            painter.drawPolyline(
                QPolygonF({{1.5, 11.5}, {6, 7.5}, {9, 10}, {11, 8.5}, {14.5, 11.5}}));
            painter.drawEllipse(QPointF(11, 5.8), 1, 1);
        } else if (m_symbol == u"tablecells") {
            painter.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 1, 1);
            painter.drawLine(QPointF(1.5, 6.2), QPointF(14.5, 6.2));
            painter.drawLine(QPointF(1.5, 9.8), QPointF(14.5, 9.8));
            painter.drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
        } else if (m_symbol == u"music.note") {
            // The note head reaches x = 5 + 2 = 7, exactly where the stem begins.
            painter.drawEllipse(QPointF(5, 12), 2, 1.6);
            painter.drawPolyline(QPolygonF({{7, 12}, {7, 2.5}, {13, 1.5}, {13, 4}, {7, 5}}));
        } else if (m_symbol == u"film") {
            painter.drawRoundedRect(QRectF(1.5, 3, 13, 10), 1.5, 1.5);
            for (const qreal x : {4.0, 12.0}) {
                for (const qreal y : {5.0, 8.0, 11.0})
                    painter.drawPoint(QPointF(x, y));
            }
        } else if (m_symbol == u"play.fill" || m_symbol == u"pause.fill") {
            // Filled with the pen's colour, so the glyph follows the mode chosen in paint(), whose
            // restore() drops the brush again.
            painter.setBrush(painter.pen().color());
            if (m_symbol == u"play.fill") {
                painter.drawPolygon(QPolygonF({{4.5, 2.5}, {13, 8}, {4.5, 13.5}}));
            } else {
                painter.drawRect(QRectF(4, 2.5, 2.5, 11));
                painter.drawRect(QRectF(9.5, 2.5, 2.5, 11));
            }
        } else if (m_symbol == u"gobackward.15" || m_symbol == u"goforward.15") {
            // A circular arrow, mirrored for backward, around a small "15".
            painter.save();
            // Together these map x to 16 - x, so the arrow tip at 10.5 lands on 5.5.
            if (m_symbol == u"gobackward.15") {
                painter.translate(16, 0);
                painter.scale(-1, 1);
            }
            QPainterPath arc;
            // Angles run counter-clockwise from three o'clock, so the negative sweep goes
            // clockwise: from 120 degrees by 300 to -180, which is nine o'clock. That leaves a gap
            // of 60 degrees at the upper left.
            arc.arcMoveTo(QRectF(2, 2, 12, 12), 120);
            arc.arcTo(QRectF(2, 2, 12, 12), 120, -300);
            painter.drawPath(arc);
            painter.drawPolyline(QPolygonF({{8, 0.5}, {10.5, 2}, {8, 3.5}}));
            // Undoes the mirroring before the text is drawn; otherwise the backward glyph would
            // show its digits reversed.
            painter.restore();
            QFont font = painter.font();
            // Five grid units, not five screen pixels: in a 48-pixel icon the digits are set at 15
            // pixels.
            font.setPixelSize(5);
            painter.setFont(font);
            painter.drawText(QRectF(4, 5, 8, 6), Qt::AlignCenter, QStringLiteral("15"));
        } else if (m_symbol == u"speaker.wave.2.fill" || m_symbol == u"speaker.slash.fill") {
            painter.drawPolygon(
                QPolygonF({{1.5, 6}, {4.5, 6}, {8, 3}, {8, 13}, {4.5, 10}, {1.5, 10}}));
            if (m_symbol == u"speaker.slash.fill") {
                painter.drawLine(QPointF(1.5, 2), QPointF(14.5, 14));
            } else {
                // drawArc() counts in sixteenths of a degree: both arcs start at -60 degrees and
                // span 120, so they bulge to the right. Their right edges lie at x = 12 and x =
                // 15.
                painter.drawArc(QRectF(7, 5, 5, 6), -60 * 16, 120 * 16);
                painter.drawArc(QRectF(7, 3, 8, 10), -60 * 16, 120 * 16);
            }
        } else if (m_symbol == u"folder.badge.questionmark") {
            // The same outline as the plain "folder" glyph below; a change to one has to be made
            // in both for them to match.
            painter.drawPolygon(
                QPolygonF({{1.5, 4}, {6, 4}, {7.5, 5.5}, {14.5, 5.5}, {14.5, 13}, {1.5, 13}}));
            QPainterPath question;
            // The hook rises from (6.5, 8), comes down at (9.5, 8) and curls in to (8, 10.2); the
            // separate point under it is the dot.
            question.moveTo(6.5, 8);
            question.cubicTo(6.5, 6.6, 9.5, 6.6, 9.5, 8);
            question.cubicTo(9.5, 9, 8, 9, 8, 10.2);
            painter.drawPath(question);
            painter.drawPoint(QPointF(8, 11.8));
        } else if (m_symbol == u"arrow.down.circle") {
            painter.drawEllipse(QPointF(8, 8), 6.5, 6.5);
            painter.drawLine(QPointF(8, 4.5), QPointF(8, 11));
            // The middle point is the lower end of the shaft, so head and shaft join at (8, 11).
            painter.drawPolyline(QPolygonF({{5.5, 8.5}, {8, 11}, {10.5, 8.5}}));
        } else if (m_symbol == u"desktopcomputer") {
            painter.drawRoundedRect(QRectF(1.5, 2.5, 13, 9), 1, 1);
            painter.drawLine(QPointF(8, 11.5), QPointF(8, 14));
            painter.drawLine(QPointF(5, 14), QPointF(11, 14));
        } else if (m_symbol == u"folder") {
            painter.drawPolygon(
                QPolygonF({{1.5, 4}, {6, 4}, {7.5, 5.5}, {14.5, 5.5}, {14.5, 13}, {1.5, 13}}));
        } else if (m_symbol == u"star") {
            QPolygonF star;
            // Ten corners, 36 degrees apart, alternate between the outer radius 6.5 and the inner
            // 2.8. The start at -90 degrees points up: corner 0 is (8, 2), and corner 5, opposite
            // it, is an inner one at (8, 11.3).
            for (int point = 0; point < 10; ++point) {
                const qreal radius = point % 2 == 0 ? 6.5 : 2.8;
                const qreal angle = -std::numbers::pi / 2 + point * std::numbers::pi / 5;
                star << QPointF(8 + radius * std::cos(angle), 8.5 + radius * std::sin(angle));
            }
            painter.drawPolygon(star);
        } else if (m_symbol == u"terminal") {
            painter.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 2, 2);
            painter.drawPolyline(QPolygonF({{4.5, 6}, {6.5, 8}, {4.5, 10}}));
            painter.drawLine(QPointF(8, 10.5), QPointF(11, 10.5));
        } else if (m_symbol == u"internaldrive") {
            painter.drawRoundedRect(QRectF(1.5, 4.5, 13, 7), 1.5, 1.5);
            painter.drawPoint(QPointF(11.5, 8));
        } else if (m_symbol == u"externaldrive") {
            painter.drawRoundedRect(QRectF(1.5, 5.5, 13, 7), 1.5, 1.5);
            painter.drawLine(QPointF(4, 5.5), QPointF(5.5, 3));
            painter.drawLine(QPointF(5.5, 3), QPointF(10.5, 3));
            painter.drawLine(QPointF(10.5, 3), QPointF(12, 5.5));
            painter.drawPoint(QPointF(11.5, 9));
        } else if (m_symbol == u"arrow.uturn.backward") {
            QPainterPath turn;
            turn.moveTo(4, 6);
            turn.lineTo(10, 6);
            turn.cubicTo(15, 6, 15, 13, 10, 13);
            turn.lineTo(6, 13);
            painter.drawPath(turn);
            // The head's tip is (4, 6), the start of the path above, so the arrow points left
            // along the upper line.
            painter.drawPolyline(QPolygonF({{6.5, 3.5}, {4, 6}, {6.5, 8.5}}));
        } else if (m_symbol == u"link") {
            // Two capsules around the origin, from x = -7 to 1 and from -1 to 7, overlap by 2
            // units like chain links. The corner radius is half the height, which rounds the ends
            // fully, and the rotation tilts the pair up to the right.
            painter.save();
            painter.translate(8, 8);
            painter.rotate(-45);
            painter.drawRoundedRect(QRectF(-7, -2.5, 8, 5), 2.5, 2.5);
            painter.drawRoundedRect(QRectF(-1, -2.5, 8, 5), 2.5, 2.5);
            painter.restore();
        } else if (m_symbol == u"eye" || m_symbol == u"eye.slash") {
            QPainterPath eye;
            // A quadratic curve goes halfway towards its control point: with the ends at y = 8 and
            // controls at 1 and 15, the lids reach 4.5 and 11.5, which leaves room around the
            // pupil.
            eye.moveTo(1.5, 8);
            eye.quadTo(8, 1, 14.5, 8);
            eye.quadTo(8, 15, 1.5, 8);
            painter.drawPath(eye);
            painter.drawEllipse(QPointF(8, 8), 2, 2);
            if (m_symbol == u"eye.slash")
                painter.drawLine(QPointF(2.5, 2.5), QPointF(13.5, 13.5));
        } else if (m_symbol == u"chevron.down") {
            painter.drawPolyline(QPolygonF({{4, 6}, {8, 10}, {12, 6}}));
        } else if (m_symbol == u"plus") {
            painter.drawLine(QPointF(8, 3), QPointF(8, 13));
            painter.drawLine(QPointF(3, 8), QPointF(13, 8));
        } else {
            // A name without a drawing still gives a small circle, so a mistyped symbol shows up
            // as a dot instead of an empty space.
            painter.drawEllipse(QPointF(8, 8), 3, 3);
        }
    }

    QString m_symbol;
};

} // namespace

QStringList themeIconNames(const QString &symbol)
{
    // value() gives an empty list for an unknown symbol, which the loop in systemImage() passes
    // over.
    return themeNameTable().value(symbol);
}

QIcon systemImage(const QString &symbol)
{
    // Rows draw their symbols on every repaint; the theme is searched once per symbol. The icons
    // go with the application, not after it.
    static QHash<QString, QIcon> cache;
    // The initialiser of a static local runs once, so the clean-up is registered a single time
    // however often this is called. The routine runs when the application object is destroyed and
    // empties the cache then, ahead of static destruction.
    static const bool clearsOnExit = [] {
        qAddPostRoutine([] { cache.clear(); });
        return true;
    }();
    Q_UNUSED(clearsOnExit);
    if (const auto found = cache.constFind(symbol); found != cache.cend())
        return *found;
    QIcon icon;
    // For "arrow.uturn.backward" this tries "go-up" and, if the theme lacks it, "edit-undo".
    for (const QString &name : themeIconNames(symbol)) {
        if (QIcon::hasThemeIcon(name)) {
            icon = QIcon::fromTheme(name);
            break;
        }
    }
    // Reached with a null icon when the symbol has no theme names or the theme has none of them.
    // QIcon takes ownership of the engine.
    if (icon.isNull())
        icon = QIcon(new GlyphEngine(symbol));
    // The drawn fallback is stored too, so a symbol the theme lacks is not searched for again on
    // the next repaint.
    cache.insert(symbol, icon);
    return icon;
}

} // namespace Bifold
