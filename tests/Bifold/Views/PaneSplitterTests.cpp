/*
 * Checks that a double click on the divider gives two panes equal widths and that other clicks
 * change nothing. The arithmetic is tested alone first, then through mouse events on a shown
 * splitter that starts off centre.
 */
#include "Bifold/Views/Window/PaneSplitter.h"

#include <QList>
#include <QSplitterHandle>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace Bifold::Testing {
namespace {

TEST(PaneSplitterWidths, HalvesTheRoomLeftByTheDivider)
{
    struct Case
    {
        int width;
        int handleWidth;
        std::optional<std::pair<int, int>> expected;
    };
    // The divider is taken off before halving, and an odd pixel goes to the first pane: 1202 - 1 =
    // 1201 gives 601 and 600. A width of 2 leaves one pixel for two panes, so there is no result.
    const Case cases[] = {
        {1201, 1, std::pair{600, 600}}, {1202, 1, std::pair{601, 600}},
        {1206, 6, std::pair{600, 600}}, {3, 1, std::pair{1, 1}},
        {2, 1, std::nullopt},           {0, 1, std::nullopt},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.width);
        EXPECT_EQ(PaneSplitter::equalizedWidths(test.width, test.handleWidth), test.expected);
    }
}

struct SplitWindow
{
    explicit SplitWindow(int width)
    {
        splitter.setHandleWidth(1);
        splitter.addWidget(new QWidget);
        splitter.addWidget(new QWidget);
        splitter.resize(width, 300);
        splitter.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&splitter));
        // The two panes and the one-pixel divider add up to the width. The uneven start makes a
        // later equalizing visible.
        splitter.setSizes({300, width - 301});
    }

    [[nodiscard]] QPoint dividerPoint(int offset = 0) const
    {
        // Handle 1 lies between the first two panes; Qt keeps handle 0 hidden at the edge.
        const QSplitterHandle *handle = splitter.handle(1);
        return handle->mapTo(&splitter, handle->rect().center()) + QPoint(offset, 0);
    }

    PaneSplitter splitter;
};

TEST(PaneSplitter, DoubleClickOnTheDividerCentresIt)
{
    for (const auto &[width, expected] :
         {std::pair{1201, QList{600, 600}}, std::pair{1202, QList{601, 600}}}) {
        SCOPED_TRACE(width);
        SplitWindow window(width);
        QTest::mouseDClick(window.splitter.windowHandle(), Qt::LeftButton, {},
                           window.dividerPoint());
        EXPECT_EQ(window.splitter.sizes(), expected);
    }
}

TEST(PaneSplitter, OtherClicksLeaveTheDivider)
{
    SplitWindow window(1201);
    const QList<int> before = window.splitter.sizes();
    QWindow *handle = window.splitter.windowHandle();
    // A single click on the divider, a double click inside a pane, a right double click.
    QTest::mouseClick(handle, Qt::LeftButton, {}, window.dividerPoint());
    QTest::mouseDClick(handle, Qt::LeftButton, {}, window.dividerPoint(-40));
    QTest::mouseDClick(handle, Qt::RightButton, {}, window.dividerPoint());
    EXPECT_EQ(window.splitter.sizes(), before);

    // A split of three panes is no pair to equalize.
    window.splitter.addWidget(new QWidget);
    // With two dividers the sizes fill the same width: 300 + 300 + 599 + 2 = 1201.
    window.splitter.setSizes({300, 300, 599});
    const QList<int> three = window.splitter.sizes();
    QTest::mouseDClick(handle, Qt::LeftButton, {}, window.dividerPoint());
    EXPECT_EQ(window.splitter.sizes(), three);
}

} // namespace
} // namespace Bifold::Testing
