#pragma once

#include <QSplitter>

#include <optional>
#include <utility>

namespace Bifold {

// The side-by-side split of the two panels. A double click on its divider puts the divider back
// in the middle, so that both panels are equally wide; single clicks and drags of the divider
// work as in any splitter, and clicks inside a panel never reach the divider. No pane can be
// dragged shut. The panels refit their contents through their own resize handling.
class PaneSplitter final : public QSplitter
{
    Q_OBJECT

public:
    explicit PaneSplitter(QWidget *parent = nullptr);

    // The widths of the two panes that share `width` with a divider `handleWidth` wide: half of
    // the rest each, the odd pixel going left (halves round away from zero). None when less
    // than 2 pixels are left for the panes.
    [[nodiscard]] static std::optional<std::pair<int, int>> equalizedWidths(int width,
                                                                            int handleWidth);

    // Moves the divider to the middle; only a horizontal split of exactly two panes changes.
    void equalize();

protected:
    QSplitterHandle *createHandle() override;
};

} // namespace Bifold
