#pragma once

class QWidget;

namespace Bifold {

// The text styles the sheets share.
// A sheet's headline: bold, a little larger than the body text.
void applyHeadlineStyle(QWidget *widget);
// A secondary line: the callout size in the palette's secondary text colour.
void applyCalloutStyle(QWidget *widget);

// The padding around a sheet's content and the space between its rows.
inline constexpr int sheetPadding = 20;
inline constexpr int sheetSpacing = 12;

} // namespace Bifold
