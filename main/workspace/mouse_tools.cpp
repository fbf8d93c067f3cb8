/*
 * Turns the form's pixel points into decisions about an experiment window. Pixel columns and rows
 * map to data x and counts through the window's plot rectangle and scales, and the readout, the
 * rectangle zoom and the manual peak tool all use that mapping. Tool state lives in one
 * program-wide Mouse_Globals reached through Mouse_G. The manual peak edit picks points with
 * Segment_Point and writes the shown channel's peak tables. It then hands the recomputation of
 * height, area or half-wave point to the peak search code. An insert goes through Open_Peak_Entry
 * so the table stays in apex order.
 */
#include "workspace/mouse_tools.h"

#include "records/golb_var.h"
#include "records/technique_table.h"
#include "workspace/peak_search.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace golb;

namespace {

// The single instance behind Mouse_G; Reset_Mouse_Globals replaces it with a default-constructed
// one.
Mouse_Globals the_globals;

// A plain conversion with no range check, unlike point below.
size_t at(int32_t i) {
    return static_cast<size_t>(i);
}

// A table's point index kept within the data arrays (tables read from a file are checked,
// but a stray index must never reach past the arrays).
size_t point(int32_t i) {
    return static_cast<size_t>(std::clamp<int32_t>(i, 0, Max_Points));
}

// The plotted curve is the searched one times this (CP, OP and DSCP plot it as it is).
int plot_sign(const Exp_Data& w) {
    if (technique::has(w.EXParameters.Tech, technique::Potential_Y)) return 1;
    // Any Sign other than −1 counts as +1.
    return w.EXParameters.Sign == -1 ? -1 : 1;
}

} // namespace

Mouse_Globals& Mouse_G() {
    return the_globals;
}

void Reset_Mouse_Globals() {
    the_globals = Mouse_Globals();
}

void Arm_Manual_Tool(bool armed, bool insert) {
    the_globals.Manual_Armed = armed;
    // Insert only holds while armed, so disarming also clears it.
    the_globals.Manual_Insert = armed && insert;
}

// ---- mapping ------------------------------------------------------------------------------

double Pixel_To_Data_X(const Exp_Data& w, double px) {
    if (w.X_Scale == 0.0) return w.X_Min;
    // E.g. Plot_Left 50, X_Scale 2 and X_Min 100 put pixel column 150 at data x 150.
    return (px - w.Plot_Left) / w.X_Scale + w.X_Min;
}

double Pixel_To_Data_Y(const Exp_Data& w, double py) {
    if (w.Y_Scale == 0.0) return w.Y_Min;
    // Rows grow downward, so the distance is measured up from Plot_Bottom.
    return (w.Plot_Bottom - py) / w.Y_Scale + w.Y_Min;
}

Pixel Clamp_To_Plot(const Exp_Data& w, Pixel p, bool bottom) {
    const int left = w.Plot_Left - Band_Margin, right = w.Plot_Right + Band_Margin;
    // The max keeps the lower bound from exceeding the upper when the plot has negative width,
    // which std::clamp does not allow.
    p.x = std::clamp(p.x, left, std::max(left, right));
    p.y = std::max(p.y, w.Plot_Top - Band_Margin);
    if (bottom) p.y = std::min(p.y, w.Plot_Bottom + Band_Margin);
    return p;
}

// ---- readout --------------------------------------------------------------------------------

std::optional<std::string> Mouse_Readout(const Exp_Data& w, const App_Globals& g, int x, int y) {
    const bool active = g.Active_Slot == w.Slot;
    const bool running = g.Run_Active && g.Run_Slot == w.Slot;
    if (!active && !running) return std::nullopt;
    if (x < w.Plot_Left - Band_Margin || x > w.Plot_Right + Band_Margin ||
        y < w.Plot_Top - Band_Margin || y > w.Plot_Bottom + Band_Margin)
        return std::nullopt;
    if (w.X_Scale == 0.0 || w.Y_Scale == 0.0) return std::nullopt;
    // The data x is scaled by X_Step before it is shown.
    const double xv = Pixel_To_Data_X(w, x) * w.X_Step;
    // The y axis's own units: counts converted to the current, or the transformed CA
    // units as they stand.
    const double yd = Pixel_To_Data_Y(w, y);
    const double yv = Y_Axis_Transformed(w) ? yd : Count_To_Axis(w, yd);
    const std::string xt = Tick_Text(xv, Plot_G().X_Tick_Decimals).substr(0, 6);
    // The y value gets one decimal more than the tick labels; both texts are cut to 6 characters,
    // so long values lose their last digits.
    const std::string yt = Tick_Text(yv, Plot_G().Y_Tick_Decimals + 1).substr(0, 6);
    return xt + " : " + yt;
}

// ---- the press ------------------------------------------------------------------------------

bool Accepts_Drag(const Exp_Data& w, const App_Globals& g) {
    // Band_Active marks a drag already in progress; transformed views take no drag.
    if (g.Active_Slot != w.Slot || w.Band_Active) return false;
    return !In_Transformed_View(w);
}

// ---- rectangle zoom ---------------------------------------------------------------------------

std::optional<Zoom_Range> Rectangle_Zoom(const Exp_Data& w, Pixel a, Pixel b) {
    const int x1 = std::min(a.x, b.x), x2 = std::max(a.x, b.x);
    // Pixel rows grow downward, so the larger row is the rectangle's lower edge and maps to y_min.
    const int y1 = std::max(a.y, b.y), y2 = std::min(a.y, b.y); // y1 the lower edge
    Zoom_Range r;
    r.x_min = Round_To_Int32(Pixel_To_Data_X(w, x1));
    r.x_max = Round_To_Int32(Pixel_To_Data_X(w, x2));
    r.y_min = Round_To_Int32(Pixel_To_Data_Y(w, y1));
    r.y_max = Round_To_Int32(Pixel_To_Data_Y(w, y2));
    // Without run data the x range is kept, so only the counts zoom.
    if (!w.Has_Data) {
        r.x_min = w.X_Min;
        r.x_max = w.X_Max;
    }
    // 64-bit differences keep two extreme int32 limits from overflowing.
    const int64_t dx = static_cast<int64_t>(r.x_max) - r.x_min;
    const int64_t dy = static_cast<int64_t>(r.y_max) - r.y_min;
    // E.g. a rectangle 4 x units wide is refused however tall it is.
    if (std::llabs(dx) <= Zoom_Min_X_Units || std::llabs(dy) <= Zoom_Min_Counts)
        return std::nullopt;
    return r;
}

void Apply_Zoom_Range(Exp_Data& w, const Zoom_Range& r) {
    w.X_Min = r.x_min;
    w.X_Max = r.x_max;
    w.Y_Min = r.y_min;
    w.Y_Max = r.y_max;
    // Called after the ranges are stored, since it derives the scales from them.
    Make_Mapping(w);
}

void Apply_Zoom_Range(Exp_Data& w, double x_min, double x_max, double y_min, double y_max) {
    Apply_Zoom_Range(w, {Round_To_Int32(x_min), Round_To_Int32(x_max), Round_To_Int32(y_min),
                         Round_To_Int32(y_max)});
}

// ---- the manual peak tool ---------------------------------------------------------------------

std::optional<int32_t> Segment_Point(const Exp_Data& w, int s, int px, bool release) {
    // Segments are 1-based: segment s runs from Seg_Ends[s − 1] to Seg_Ends[s].
    if (s < 1 || s >= Exp_Data::Seg_Ends_Size || w.X_Scale == 0.0) return std::nullopt;
    const int32_t b = w.Seg_Ends[at(s - 1)], e = w.Seg_Ends[at(s)];
    // The ends must lie at least four points apart so that b + 2 and e − 2 exist in order; the
    // direction is judged between those inner points.
    if (b < 0 || e > Max_Points || b + 2 > e - 2) return std::nullopt;
    const auto& X = w.X_Data;
    const bool rising = X[at(b + 2)] < X[at(e - 2)];
    // Unlike Pixel_To_Data_X, the pixel offset is rounded to whole x units before X_Min is added.
    const double v = std::nearbyint((px - w.Plot_Left) / w.X_Scale) + w.X_Min;
    auto passed = [&](int32_t i) { return rising ? X[at(i)] > v : X[at(i)] < v; };
    int32_t point = b + 2;
    // E.g. with X rising by 10 from 0, b = 0 and v = 45: points 2 to 4 have not passed and point 5
    // has, so 4 is returned. If point b + 2 has already passed, b + 2 is returned.
    for (int32_t i = b + 2;; ++i) {
        if (i > e) {
            point = release ? e - 2 : e - 1;
            break;
        }
        if (passed(i)) break;
        point = i;
    }
    return point;
}

std::string Peak_Table_Full_Message() {
    return "Error: This channel holds " + std::to_string(Max_Peaks_Per_Channel) +
           " peaks, the most it can. Delete a peak before inserting another.";
}

namespace {

// The apex of a new peak over start .. end of the plotted curve: the maximum where the
// peak stands up in the plot, the minimum otherwise; the start when the end lies before it.
int32_t insert_apex(const Exp_Data& w, int32_t start, int32_t end) {
    if (end < start) return start;
    const auto& X = w.X_Data;
    const auto& Y = w.Y_Data;
    const bool rises = X[at(start)] < X[at(end)];
    // Sign −1 on a rising sweep or Sign 1 on a falling one gives a peak that stands up; the strict
    // comparison keeps the first of equal extremes.
    const bool maximum =
        (w.EXParameters.Sign == -1 && rises) || (w.EXParameters.Sign == 1 && !rises);
    int32_t apex = start;
    for (int32_t i = start + 1; i <= end; ++i)
        if (maximum ? Y[at(i)] > Y[at(apex)] : Y[at(i)] < Y[at(apex)]) apex = i;
    return apex;
}

} // namespace

Manual_Result Manual_Peak_Edit(Exp_Data& w, const App_Globals& g, Manual_Points& p, Pixel press,
                               Pixel release, bool insert, int peak_current) {
    Manual_Result result;
    result.peak_current = peak_current;
    const int shape = w.EXParameters.Peak_Shape;
    const int s = Plot_G().Current_Segment;
    if (shape < 0 || shape > 2) return result;
    if (insert && shape == 2) return result; // waves are only found, never inserted

    // The offset selects the shown channel's part of the tables (127 for the second MCCV channel).
    const int offset = Peak_Channel_Offset(w);
    const int count = Shown_Peak_Count(w);
    if (!insert && (peak_current < 1 || peak_current > count)) return result;
    if (insert && count >= Max_Peaks_Per_Channel) {
        result.refusal = Peak_Table_Full_Message();
        return result;
    }

    // The drawn line in data units, its two ends paired as drawn.
    const int32_t xp = Round_To_Int32(Pixel_To_Data_X(w, press.x));
    const int32_t yp = Round_To_Int32(Pixel_To_Data_Y(w, press.y));
    const int32_t xr = Round_To_Int32(Pixel_To_Data_X(w, release.x));
    const int32_t yr = Round_To_Int32(Pixel_To_Data_Y(w, release.y));
    // The ends are compared after rounding to data units, so a line within one x unit counts as
    // vertical.
    if (xr == xp) {
        result.refusal = Vertical_Baseline_Message;
        return result;
    }
    // The slope as drawn on the plot, and in the searched curve's terms.
    const double drawn = (static_cast<double>(yr) - yp) / (static_cast<double>(xr) - xp);
    // E.g. a drag from (100, 500) to (200, 700) in data units gives a drawn slope of 2; outside
    // the Potential_Y techniques, with Sign −1, it is stored as −2.
    const double searched = plot_sign(w) * drawn;

    const std::optional<int32_t> end = Segment_Point(w, s, release.x, true);
    // No usable segment point: nothing changes and no refusal is shown.
    if (!end) return result;
    const auto& X = w.X_Data;

    if (shape == 2) {
        const size_t k = at(offset + peak_current);
        // Kept in the globals; a press at or after the half-wave point sets the end tangent
        // instead.
        Mouse_G().Start_Side = p.Manual_Start < w.Peak_Point[k];
        if (Mouse_G().Start_Side) {
            w.Peak_Start[k] = p.Manual_Start;
            w.Peak_Slope[k] = searched;
        } else {
            w.Peak_End[k] = p.Manual_Start;
            w.Peak_End_Slope[k] = searched;
        }
        // Sigmoid_Midpoint also recomputes the height from the two tangents.
        w.Peak_Point[k] = Sigmoid_Midpoint(w, g, static_cast<int>(k));
        result.changed = true;
        result.list_mode = 3;
        return result;
    }

    p.Manual_End = *end;
    int n = peak_current;
    if (insert) {
        p.Manual_Apex = insert_apex(w, p.Manual_Start, p.Manual_End);
        n = count + 1;
        // The new peak goes before the first one whose apex lies later, so the table stays in apex
        // order; if there is none, it is appended.
        for (int k = 1; k <= count; ++k)
            if (w.Peak_Point[at(offset + k)] > p.Manual_Apex) {
                n = k;
                break;
            }
        // Open_Peak_Entry moves the later entries up one and raises the count.
        if (!Open_Peak_Entry(w, n)) {
            result.refusal = Peak_Table_Full_Message();
            return result;
        }
        const size_t k = at(offset + n);
        w.Peak_Start[k] = p.Manual_Start;
        w.Peak_Point[k] = p.Manual_Apex;
        w.Peak_End[k] = p.Manual_End;
        w.Peak_Segment[k] = static_cast<int16_t>(s);
        // 1 when the raw curve rises from the start to the apex.
        w.Peak_Dir[k] = w.Raw_Data[at(p.Manual_Start)] < w.Raw_Data[at(p.Manual_Apex)] ? 1 : -1;
        w.Peak_End_Slope[k] = 0.0;
    } else {
        const size_t k = at(offset + n);
        w.Peak_Start[k] = p.Manual_Start;
        // An update keeps the apex, direction and segment; only the baseline ends move.
        w.Peak_End[k] = p.Manual_End;
    }
    const size_t k = at(offset + n);
    // A tailing peak's slope is kept per point: on a sweep towards lower potentials x falls
    // as the index rises.
    const bool falling = X[point(w.Peak_Start[k])] > X[point(w.Peak_Point[k])];
    // Peak_Height_Area negates a tailing slope again when the start lies right of the apex; for a
    // symmetrical peak it replaces this slope with the chord from start to end.
    w.Peak_Slope[k] = shape == 0 && falling ? -searched : searched;
    w.Peak_Height[k] = Peak_Height_Area(w, g, static_cast<int>(k));
    result.changed = true;
    result.list_mode = 2;
    // The inserted peak becomes the selected one; an update keeps n = peak_current.
    result.peak_current = n;
    return result;
}
