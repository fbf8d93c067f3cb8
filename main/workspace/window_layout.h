// Where the experiment windows go in the main window's area, and how one window divides its
// room between the plot and the log column: cascading, the place of a new window, the plot
// rectangle of a small window and the tick texts that still fit on its axes.
#pragma once

#include "workspace/graph_geometry.h"

#include <array>
#include <vector>

namespace window_layout {

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Box& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// One cascade step: about a title bar, so that every caption shows below the one before.
constexpr int Cascade_Step = 28;

// `count` windows cascaded in an area of area_width × area_height, bottom of the stack first:
// each one step right and down from the one before, all of one size, every one wholly inside
// the area. The windows take what the steps leave but never less than 3/5 of the area; in a
// small area the steps shrink instead.
std::vector<Box> Cascade(int count, int area_width, int area_height, int step = Cascade_Step);

// The place of a new window when `index` windows are shown already: 3/5 of the area (at least
// 480 × 360 where the area has room), one cascade step on from the one before, wholly inside
// the area (the steps start again at the top left when they would leave it).
Box New_Window(int index, int area_width, int area_height, int step = Cascade_Step);

// The main window's size: its own 1024 × 720, or less to fit a screen whose room (the
// screen without its panels) is available_width × available_height, keeping frame room for
// the window's frame and title bar, so that its status bar shows; never below 160 × 120.
constexpr Box Frame_Allowance{0, 0, 16, 48};
Box Main_Window_Size(int available_width, int available_height, Box frame = Frame_Allowance);

// The log column of an experiment window.
constexpr int Log_Width = 159;
// The plot image keeps at least this width before the log column gives way.
constexpr int Min_Plot_Image_Width = 360;
// A log column narrower than this is hidden.
constexpr int Min_Log_Width = 80;

// The width of the log column in a window whose client area is client_width wide: the full
// column while the plot keeps Min_Plot_Image_Width beside it; then narrower, down to
// Min_Log_Width; below that 0 (hidden). The plot is the last to shrink.
int Log_Column_Width(int client_width);

// A plot rectangle is never narrower or lower than this (or than its image, when that is
// smaller still).
constexpr int Min_Plot_Span = 60;

// The plot rectangle in a window image of width × height: 80 pixels on the left for the y
// tick texts and label, 40 on the right, 40 above for the title and 70 below for the x tick
// texts and label. An image too small for those margins keeps a plot of Min_Plot_Span (the
// margins shrink in proportion): the right edge stays right of the left one and the bottom
// below the top, so no axis turns over.
Pixel_Rect Screen_Plot_Rect(int width, int height);

// Whether an axis label drawn across from..to (pixels along either axis of the image) lies
// whole within the image's 0..room: a label that does not is left out, never drawn cut.
bool Label_Fits(int from, int to, int room);

// Which of the five tick texts of one axis to draw so that none runs into the next: all of
// them where they fit, else every other one (the ends and the middle), else the two ends,
// else the first alone. from[i] .. to[i] is the room text i takes along the axis (pixels,
// either order of the texts); gap the least space kept between two texts.
std::array<bool, 5> Tick_Texts_Shown(const std::array<int, 5>& from, const std::array<int, 5>& to,
                                     int gap);

} // namespace window_layout
