/*
 * Computes pixel geometry for the windows and plot with no drawing: cascaded and newly opened
 * child windows, the main window's size, the log column width, the plot rectangle inside margins
 * and which of five tick labels can show without overlapping. Each function is a pure computation
 * on the sizes passed in, with no shared state.
 */
#include "workspace/window_layout.h"

#include <algorithm>
#include <utility>

namespace window_layout {

namespace {

// One axis of a cascade: the windows' extent and the step between them.
std::pair<int, int> cascade_axis(int count, int area, int step) {
    area = std::max(area, 1);
    if (count <= 1) return {area, 0};
    // Windows never shrink below three fifths of the area; the step then shrinks so the last
    // window still ends inside it. For area 1000, step 30 and 20 windows: extent max(1000 − 570,
    // 600) = 600, step min(30, 400 / 19) = 21.
    const int least = area * 3 / 5;
    const int extent = std::max(area - (count - 1) * step, least);
    const int fitted_step = std::min(step, (area - extent) / (count - 1));
    return {extent, std::max(fitted_step, 0)};
}

// A position index steps along an axis with `room` pixels to spare, starting again at 0
// when the next step would leave it.
int wrapped(int index, int step, int room) {
    if (room <= 0 || step <= 0) return 0;
    // With step 30 and room 100, index 4 gives 120 % 101 = 19.
    return (index * step) % (room + 1);
}

// One axis of the plot rectangle: the margins before and after, shrunk in proportion when the
// image leaves less than Min_Plot_Span between them.
std::pair<int, int> plot_axis(int size, int before, int after) {
    if (size - before - after >= Min_Plot_Span) return {before, size - after};
    const int span = std::min(Min_Plot_Span, std::max(size, 1));
    const int room = std::max(size - span, 0);
    // Splits the spare room in the margins' ratio, so the plot keeps its side-to-side placement
    // while shrinking.
    const int start = before * room / (before + after);
    return {start, start + span};
}

} // namespace

std::vector<Box> Cascade(int count, int area_width, int area_height, int step) {
    std::vector<Box> boxes;
    if (count <= 0) return boxes;
    const auto [width, step_x] = cascade_axis(count, area_width, step);
    const auto [height, step_y] = cascade_axis(count, area_height, step);
    for (int i = 0; i < count; ++i)
        boxes.push_back({i * step_x, i * step_y, width, height});
    return boxes;
}

Box New_Window(int index, int area_width, int area_height, int step) {
    area_width = std::max(area_width, 1);
    area_height = std::max(area_height, 1);
    // At least 480 × 360 or three fifths of the area, whichever is larger, but never more than the
    // area itself.
    const int width = std::min(std::max(480, area_width * 3 / 5), area_width);
    const int height = std::min(std::max(360, area_height * 3 / 5), area_height);
    index = std::max(index, 0);
    return {wrapped(index, step, area_width - width), wrapped(index, step, area_height - height),
            width, height};
}

Box Main_Window_Size(int available_width, int available_height, Box frame) {
    constexpr int Own_Width = 1024, Own_Height = 720, Least_Width = 160, Least_Height = 120;
    Box b;
    // The requested size less the frame, capped at 1024 × 720 and floored at 160 × 120 even when
    // the screen is smaller.
    b.width = std::max(Least_Width, std::min(Own_Width, available_width - frame.width));
    b.height = std::max(Least_Height, std::min(Own_Height, available_height - frame.height));
    return b;
}

bool Label_Fits(int from, int to, int room) {
    return from >= 0 && to <= room && from <= to;
}

int Log_Column_Width(int client_width) {
    const int room = client_width - Min_Plot_Image_Width;
    if (room >= Log_Width) return Log_Width;
    // A column narrower than Min_Log_Width is dropped entirely (0) rather than squeezed.
    return room >= Min_Log_Width ? room : 0;
}

Pixel_Rect Screen_Plot_Rect(int width, int height) {
    const auto [left, right] = plot_axis(width, 80, 40);
    const auto [top, bottom] = plot_axis(height, 40, 70);
    return {left, top, right, bottom};
}

std::array<bool, 5> Tick_Texts_Shown(const std::array<int, 5>& from, const std::array<int, 5>& to,
                                     int gap) {
    static constexpr std::array<std::array<bool, 5>, 4> patterns = {
        {{true, true, true, true, true},
         {true, false, true, false, true},
         {true, false, false, false, true},
         {true, false, false, false, false}}};
    // Patterns are tried from all five labels down to the first alone; the first whose sorted
    // spans are each at least gap apart wins.
    for (const auto& shown : patterns) {
        std::vector<std::pair<int, int>> spans;
        for (size_t i = 0; i < 5; ++i)
            if (shown[i]) spans.emplace_back(std::min(from[i], to[i]), std::max(from[i], to[i]));
        std::sort(spans.begin(), spans.end());
        bool apart = true;
        for (size_t k = 1; k < spans.size() && apart; ++k)
            apart = spans[k].first >= spans[k - 1].second + gap;
        if (apart) return shown;
    }
    return patterns.back();
}

} // namespace window_layout
