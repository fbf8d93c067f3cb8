/*
 * Checks the window_layout rules against fixed numbers: cascaded and newly opened windows, the log
 * column's width, the plot rectangle inside a window's margins, which tick texts are dropped, the
 * main window's size on a screen and whether an axis label fits. Each test walks a table of cases,
 * so a changed rule shows up as the first failing case.
 */
#include "workspace/window_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

using namespace window_layout;

namespace {

// True when the box lies wholly in the area from the origin to width × height; touching the far
// edge still counts as inside.
bool inside(const Box& b, int width, int height) {
    return b.x >= 0 && b.y >= 0 && b.x + b.width <= width && b.y + b.height <= height;
}

} // namespace

TEST(Window_Layout, CascadedWindowsStayInsideAndKeepMostOfTheArea) {
    struct Case {
        int count, width, height;
    };
    for (const Case c : {Case{1, 1024, 620}, Case{2, 1024, 620}, Case{6, 1024, 620},
                         Case{6, 800, 450}, Case{6, 400, 300}, Case{3, 200, 150}}) {
        SCOPED_TRACE(testing::Message() << c.count << " in " << c.width << "x" << c.height);
        const std::vector<Box> boxes = Cascade(c.count, c.width, c.height);
        ASSERT_EQ(boxes.size(), static_cast<size_t>(c.count));
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_TRUE(inside(boxes[i], c.width, c.height));
            // At least 3/5 of the area each way: room for the plot beside the log.
            EXPECT_GE(boxes[i].width * 5, c.width * 3);
            // Multiplying both sides keeps the 3/5 test in whole numbers: in a 620-pixel height a
            // box needs at least 372 pixels, since 372 × 5 = 1860 = 620 × 3.
            EXPECT_GE(boxes[i].height * 5, c.height * 3);
            if (i > 0) {
                EXPECT_GT(boxes[i].x, boxes[i - 1].x);
                EXPECT_GT(boxes[i].y, boxes[i - 1].y);
                EXPECT_EQ(boxes[i].width, boxes[0].width);
            }
        }
    }
    // Six windows in a 1024 x 620 area: full title-bar steps, the windows what is left.
    const std::vector<Box> six = Cascade(6, 1024, 620);
    EXPECT_EQ(six.front(), (Box{0, 0, 1024 - 5 * Cascade_Step, 620 - 5 * Cascade_Step}));
    EXPECT_EQ(six.back(), (Box{5 * Cascade_Step, 5 * Cascade_Step, 1024 - 5 * Cascade_Step,
                               620 - 5 * Cascade_Step}));
    EXPECT_EQ(Cascade(1, 1024, 620), (std::vector<Box>{{0, 0, 1024, 620}}));
    EXPECT_TRUE(Cascade(0, 1024, 620).empty());
}

TEST(Window_Layout, NewWindowsOpenInsideTheAreaEachOnAStep) {
    for (auto [width, height] : {std::pair{1024, 620}, std::pair{800, 450}, std::pair{400, 300}}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        Box before{};
        for (int index = 0; index < 6; ++index) {
            const Box b = New_Window(index, width, height);
            EXPECT_TRUE(inside(b, width, height)) << index;
            // The size is 3/5 of the area, but at least 480 × 360 and never more than the area. So
            // 800 × 450 gives 480 × 360, 400 × 300 gives the whole 400 × 300, and 1024 × 620 gives
            // 614 × 372.
            EXPECT_EQ(b.width, std::min(std::max(480, width * 3 / 5), width));
            EXPECT_EQ(b.height, std::min(std::max(360, height * 3 / 5), height));
            // A window as wide as the area has no room to step sideways, so only narrower ones
            // must move away from the last position.
            if (index > 0 && b.width < width) {
                EXPECT_NE(b.x, before.x) << index;
            }
            before = b;
        }
    }
    // The second of two windows in a 1024-pixel area: one step in, not beside the first.
    EXPECT_EQ(New_Window(1, 1024, 620), (Box{Cascade_Step, Cascade_Step, 614, 372}));
}

// The log keeps 159 pixels while the plot still gets Min_Plot_Image_Width. Below that it gives up
// one pixel for each pixel lost, down to Min_Log_Width, and then it vanishes: Min_Plot_Image_Width
// + 158 gives 158.
TEST(Window_Layout, TheLogColumnGivesWayBeforeThePlot) {
    struct Case {
        int client, log;
    };
    for (const Case c :
         {Case{1000, 159}, Case{Min_Plot_Image_Width + 159, 159},
          Case{Min_Plot_Image_Width + 158, 158},
          Case{Min_Plot_Image_Width + Min_Log_Width, Min_Log_Width},
          Case{Min_Plot_Image_Width + Min_Log_Width - 1, 0}, Case{100, 0}, Case{0, 0}})
        EXPECT_EQ(Log_Column_Width(c.client), c.log) << c.client;
}

TEST(Window_Layout, ThePlotRectangleNeverTurnsOver) {
    // Room for the margins: 80 left, 40 right, 40 above, 70 below.
    EXPECT_EQ(Screen_Plot_Rect(800, 600).left, 80);
    EXPECT_EQ(Screen_Plot_Rect(800, 600).right, 760);
    EXPECT_EQ(Screen_Plot_Rect(800, 600).top, 40);
    EXPECT_EQ(Screen_Plot_Rect(800, 600).bottom, 530);
    // Every size must give a right-way-round rectangle at least Min_Plot_Span wide, or the size
    // itself if that is less. Only sizes of at least Min_Plot_Span must also hold the rectangle.
    for (int size = 1; size <= 400; ++size) {
        const Pixel_Rect r = Screen_Plot_Rect(size, size);
        ASSERT_GT(r.right, r.left) << size;
        ASSERT_GT(r.bottom, r.top) << size;
        EXPECT_GE(r.right - r.left, std::min(size, Min_Plot_Span)) << size;
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        if (size >= Min_Plot_Span) {
            EXPECT_LE(r.right, size) << size;
            EXPECT_LE(r.bottom, size) << size;
        }
    }
}

TEST(Window_Layout, TickTextsThatWouldCollideAreLeftOut) {
    using Shown = std::array<bool, 5>;
    struct Case {
        const char* name;
        std::array<int, 5> from, to;
        Shown shown;
    };
    const Case cases[] = {
        {"far apart", {0, 100, 200, 300, 400}, {40, 140, 240, 340, 440}, {1, 1, 1, 1, 1}},
        // "800.0600.0400.0200.0": 30-pixel texts every 27 pixels.
        {"run together", {70, 97, 124, 151, 178}, {100, 127, 154, 181, 208}, {1, 0, 1, 0, 1}},
        {"every other one still too close",
         {0, 10, 20, 30, 40},
         {25, 35, 45, 55, 65},
         {1, 0, 0, 0, 1}},
        {"no room for two", {0, 2, 4, 6, 8}, {30, 32, 34, 36, 38}, {1, 0, 0, 0, 0}},
        // The y texts go upwards: the first is the lowest on the screen.
        {"upwards", {200, 150, 100, 50, 0}, {215, 165, 115, 65, 15}, {1, 1, 1, 1, 1}},
        {"upwards, crowded", {40, 30, 20, 10, 0}, {55, 45, 35, 25, 15}, {1, 0, 1, 0, 1}},
    };
    // The expected patterns keep the shown texts evenly spaced. In "every other one still too
    // close", the fourth text starts at 30 and clears the first, which ends at 25, by more than
    // the gap of 3, yet it is still dropped.
    for (const Case& c : cases)
        EXPECT_EQ(Tick_Texts_Shown(c.from, c.to, 3), c.shown) << c.name;
    // The gap counts: touching texts need it.
    EXPECT_EQ(Tick_Texts_Shown({0, 10, 20, 30, 40}, {10, 20, 30, 40, 50}, 0),
              (Shown{1, 1, 1, 1, 1}));
    // With a gap of 1, texts that end where the next begins collide, so every second one goes.
    EXPECT_EQ(Tick_Texts_Shown({0, 10, 20, 30, 40}, {10, 20, 30, 40, 50}, 1),
              (Shown{1, 0, 1, 0, 1}));
}

TEST(Window_Layout, TheMainWindowFitsTheScreensRoom) {
    struct Case {
        int width, height;
        window_layout::Box expected;
    };
    // The frame box carries the border's extra size: 16 wide and 48 high. The window is the screen
    // less the frame, capped at 1024 × 720 and never under 160 × 120. So 800 × 600 gives 784 ×
    // 552, and 100 × 50 gives 160 × 120, larger than the screen.
    const window_layout::Box frame{0, 0, 16, 48};
    for (const Case& c : {Case{1920, 1040, {0, 0, 1024, 720}}, Case{1040, 768, {0, 0, 1024, 720}},
                          Case{800, 600, {0, 0, 784, 552}}, Case{1024, 700, {0, 0, 1008, 652}},
                          Case{100, 50, {0, 0, 160, 120}}}) {
        EXPECT_EQ(window_layout::Main_Window_Size(c.width, c.height, frame), c.expected)
            << c.width << "x" << c.height;
    }
}

// A label counts only when it starts at or after 0 and does not run past the third value; any
// cut-off fails.
TEST(Window_Layout, AnAxisLabelIsDrawnOnlyWhole) {
    EXPECT_TRUE(window_layout::Label_Fits(0, 90, 90));
    EXPECT_TRUE(window_layout::Label_Fits(10, 80, 300));
    EXPECT_FALSE(window_layout::Label_Fits(-1, 80, 300)); // cut at the top or left
    EXPECT_FALSE(window_layout::Label_Fits(10, 91, 90));  // cut at the bottom or right
    EXPECT_FALSE(window_layout::Label_Fits(-20, 120, 100));
}
