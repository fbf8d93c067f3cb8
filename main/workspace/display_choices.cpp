/*
 * Maps the display dialogs' colour and font choices onto the window record's colour and font
 * fields, and writes a finished style choice back into the record. It also converts CV segment
 * numbers to and from the "NN - Segment" lines of the segment list. font_of serves both the
 * reading path (Work_Font_Of) and the writing path (Apply_Plot_Style), so a given Font_Choice
 * always addresses the same field. Set_Shown_Segments parses each display line with
 * Segment_Of_Line to rebuild the window's segment set.
 */
#include "workspace/display_choices.h"

#include "records/golb_var.h"

#include <algorithm>
#include <cstdio>

using namespace golb;

namespace {

// The window's font of the choice (const or not).
template <class Window> auto& font_of(Window& w, Font_Choice choice) {
    // Title, and any value outside the enum, falls through to Title_Font after the switch, so the
    // function always returns a reference.
    switch (choice) {
    case Font_Choice::Labels:
        return w.Label_Font;
    case Font_Choice::Ticks:
        return w.Tick_Font;
    case Font_Choice::Title:
        break;
    }
    return w.Title_Font;
}

} // namespace

Color_Value Work_Color_Of(const Exp_Data& w, Color_Choice choice) {
    switch (choice) {
    case Color_Choice::Axes:
        return w.Axes_Color;
    case Color_Choice::Graph:
        return w.Graph_Color;
    case Color_Choice::Grid:
        return w.Grid_Color;
    case Color_Choice::All_Black:
        break;
    }
    return Color_Black;
}

Font_Spec Work_Font_Of(const Exp_Data& w, Font_Choice choice) {
    return font_of(w, choice);
}

Font_Spec Font_From_Dialog(const std::string& face, int size, uint8_t style, Color_Value color) {
    Font_Spec f;
    // Names longer than 20 characters are cut: a 25-character face keeps its first 20.
    f.Name = face.empty() ? std::string("Arial") : face.substr(0, 20);
    // Clamped to the int16_t range before the cast so the value cannot wrap: 0 becomes 1 and 40000
    // becomes 32767.
    f.Size = static_cast<int16_t>(std::clamp(size, 1, 32767));
    f.Style = style;
    f.Color = color;
    return f;
}

Color_Value Apply_Plot_Style(Exp_Data& w, const Plot_Style_Choice& choice) {
    Color_Value work = choice.work_color;
    switch (choice.color) {
    case Color_Choice::Axes:
        w.Axes_Color = work;
        break;
    case Color_Choice::Graph:
        w.Graph_Color = work;
        break;
    case Color_Choice::Grid:
        w.Grid_Color = work;
        break;
    case Color_Choice::All_Black:
        work = Color_Black;
        w.Axes_Color = w.Graph_Color = w.Grid_Color = Color_Black;
        w.Title_Font.Color = w.Label_Font.Color = w.Tick_Font.Color = Color_Black;
        break;
    }
    Font_Spec font = choice.work_font;
    // Without this, the work font written below would put its old colour back onto a font that All
    // Black has just blackened.
    if (choice.color == Color_Choice::All_Black) font.Color = Color_Black;
    font_of(w, choice.font) = font;
    w.EXParameters.Title = choice.title;
    w.X_Label = choice.x_label;
    w.Y_Label = choice.y_label;
    return work;
}

// ---- CV segments -------------------------------------------------------------------------

int Listed_Segment_Count(const Exp_Data& w) {
    if (w.Points_By_Number) return 0; // one run of points, no segments to choose
    const int tech = w.EXParameters.Tech;
    if (tech == Tech_CV && w.CVParameters.Segments >= 2) return w.CVParameters.Segments;
    if (tech == Tech_MCCV && w.MCCVParameters.Segments >= 2 && w.EXParameters.Channel_View < 2)
        return w.MCCVParameters.Segments;
    return 0;
}

std::string Segment_Line(int segment) {
    char number[16];
    // Two digits at least: 3 gives "03", 12 gives "12", 123 gives "123".
    std::snprintf(number, sizeof number, "%02d", segment);
    return std::string(number) + " - Segment";
}

std::optional<int> Segment_Of_Line(const std::string& line) {
    const size_t end = line.find(" - Segment");
    // end == 0 rejects a line with no digits. end > 9 rejects ten or more digits, so n stays below
    // 1,000,000,000 and cannot overflow int.
    if (end == std::string::npos || end == 0 || end > 9) return std::nullopt;
    int n = 0;
    for (size_t i = 0; i < end; ++i) {
        if (line[i] < '0' || line[i] > '9') return std::nullopt;
        n = n * 10 + (line[i] - '0');
    }
    return n;
}

void Set_Shown_Segments(Exp_Data& w, const std::vector<std::string>& display_lines) {
    // Cleared first so segments missing from the list are hidden. A "300 - Segment" line is
    // skipped by the 255 check, and "00 - Segment" sets bit 0.
    w.CV_Segments.reset();
    for (const std::string& line : display_lines)
        if (const auto s = Segment_Of_Line(line); s && *s <= 255)
            w.CV_Segments.set(static_cast<size_t>(*s));
}
