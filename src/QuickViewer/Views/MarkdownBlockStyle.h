#pragma once

#include <QColor>
#include <QPalette>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <optional>

namespace Bifold::MarkdownBlockStyle {

// How the Markdown viewer lays out and colours its blocks, as pure functions of the block's
// values, so that what a block looks like is decided in one place.

// Space between two blocks and around the whole list.
constexpr int blockSpacing = 12;
constexpr int listPadding = 8;
// Padding inside code and table backgrounds, and their corner radius.
constexpr int boxPadding = 8;
constexpr qreal boxCornerRadius = 6;
// List items: the space between marker and text, and the indent per level after the first.
constexpr int markerSpacing = 8;
constexpr int listIndentStep = 16;
// Quotes: the text's inset from the bar's edge, the bar's width, and the indent per level.
constexpr int quoteInset = 12;
constexpr int quoteBarWidth = 3;
constexpr int quoteIndentStep = 12;
// Tables: the space between columns and between rows.
constexpr int tableColumnSpacing = 16;
constexpr int tableRowSpacing = 6;
// The box a picture is scaled down to fit.
constexpr qreal imageMaximumWidth = 640;
constexpr qreal imageMaximumHeight = 320;

enum class TextStyle { title, title2, title3, headline, body };

// 1 gives title, 2 title 2, 3 title 3, and every other level headline.
[[nodiscard]] TextStyle headingStyle(int level);
// A text style's size as a multiple of the body size.
[[nodiscard]] qreal sizeScale(TextStyle style);
[[nodiscard]] bool isBold(TextStyle style);

// The palette's text colour, weakened: secondary for list markers and alt text, tertiary for
// the quote bar, quaternary for the code and table backgrounds.
enum class Emphasis { primary, secondary, tertiary, quaternary };
[[nodiscard]] QColor color(const QPalette &palette, Emphasis emphasis);

// "•" without an ordinal; "3." for ordinal 3.
[[nodiscard]] QString listMarker(std::optional<int> ordinal);
// Depth 1 is not indented; every deeper level moves right by one step.
[[nodiscard]] int listIndent(int depth);
[[nodiscard]] int quoteIndent(int depth);

// A picture's drawn size: scaled down to fit 640 by 320, never enlarged.
[[nodiscard]] QSizeF fittedImageSize(QSizeF imageSize);

// Only web and mail links are followed: a previewed document never starts a program or opens
// a local file. Schemes compare without regard to case.
[[nodiscard]] bool isFollowableLink(const QUrl &url);

} // namespace Bifold::MarkdownBlockStyle
