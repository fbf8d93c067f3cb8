/*
 * Turns a data window into ".dao" points and works out the overlay's scales and pixel geometry,
 * all through one shared Overlay_State. Conversion_Of takes the technique's x and y factors from
 * the window's records, and Dao_Points_Of applies them. Extremes_Of and Scale_Extremes pick the
 * ranges, and Scale_From_Extremes or Apply_Frozen_Limits turn them into factors, labels, ranges
 * and scales. Each function that changes the ranges or the plot rectangle ends with Set_Scales.
 * Scales stay 0 until a rectangle has been set, and Position_Text and Zoom_To check for that.
 * Frame_Of, Symbol_Lines and Curve_Of only read the state and return lines, texts and points for
 * the forms to paint.
 */
#include "datafiles/overlay_plot.h"

#include "records/exp_data.h"
#include "records/golb_var.h"
#include "records/technique_table.h"
#include "techniques/time_run_data.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace overlay {

using namespace golb;

const std::array<uint32_t, File_Limit> OL_Colors{0xFF0000, 0x0000FF, 0x800080, 0x000080, 0x000000,
                                                 0x808080, 0x008000, 0x00FFFF, 0x00FF00, 0x800000};

namespace {

int Round(double v) {
    return Clamp_Pixel(std::nearbyint(v));
}

// The Conversion keeps ok false, its fx and fy at their defaults and only the reason set, so a
// caller must check ok before using the factors.
Conversion Refused(const std::string& why) {
    Conversion c;
    c.error = why;
    return c;
}

// The full-scale current in amperes of a gain block's index: the HCB9 table when asked.
std::optional<double> FS_Amps_Of(int fs_index, bool hcb9) {
    // An index outside either table gives nothing, so Conversion_Of ends with a full scale of 0
    // and refuses the file.
    if (hcb9) {
        if (fs_index < 0 || fs_index >= HCB9_FS_Count) return std::nullopt;
        return HCB9_FS_Amps[static_cast<size_t>(fs_index)];
    }
    if (fs_index < 0 || fs_index >= FS_Count) return std::nullopt;
    return FS_Amps[static_cast<size_t>(fs_index)];
}

// Seconds per point of an interval item of the time techniques.
std::optional<double> Seconds_Per_Point(int rate_index) {
    // The table entry is divided into 1, so it is taken as points per second: an entry of 10 gives
    // 0.1 s per point.
    if (rate_index < 0 || rate_index >= Sample_Rate_Count) return std::nullopt;
    return 1.0 / Sample_Rates[static_cast<size_t>(rate_index)];
}

// Decade_Suffix(3) gives " x e-3", and 0 gives an empty string.
std::string Decade_Suffix(int n) {
    return n > 0 ? " x e-" + std::to_string(n) : std::string();
}

// The file-name part of a path.
std::string Name_Part(const std::string& path) {
    // Only '/' is taken as a separator, so a path without one comes back whole.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void Clear_Files(Overlay_State& s) {
    for (auto& f : s.OL_Files)
        f.clear();
    for (auto& f : s.OL_Data_Files)
        f.clear();
}

Ovl_List List_Of(const Overlay_State& s) {
    Ovl_List list;
    // Any type outside 0..2, No_Graph_Type included, is saved as 0 so that Parse_Ovl accepts the
    // list when it is read back.
    list.Graph_Type = s.OL_Graph_Type < 0 || s.OL_Graph_Type > 2 ? int16_t{0} : s.OL_Graph_Type;
    list.Symbols = s.OL_Symbols;
    list.Symbol_Interval = s.OL_Symbol_Interval;
    list.Title = s.OL_Title;
    list.BW = s.OL_BW;
    // Files 1..OL_Count, capped at File_Limit; entry 0 is skipped, and a count of 0 or below gives
    // no files.
    for (int n = 1; n <= std::min<int>(s.OL_Count, File_Limit); ++n)
        list.Data_Files.push_back(s.OL_Data_Files[static_cast<size_t>(n)]);
    return list;
}

// The checks run in order, so a technique with the Second_Channel flag gets -1 even if it also has
// an axis flag.
int Technique_Axis_Group(int tech) {
    using technique::has;
    // The two-channel techniques plot in no group of their own.
    if (has(tech, technique::Second_Channel)) return -1;
    if (has(tech, technique::Potential_Axis)) return 1; // current against potential
    if (has(tech, technique::Sends_Gains)) return 2;    // current against time
    if (has(tech, technique::Potential_Y)) return 3;    // potential against time
    return -1;
}

Conversion Conversion_Of(const Exp_Data& w) {
    const int tech = w.EXParameters.Tech;
    const std::string suffix = Dao_Suffix(tech);
    // A technique without a ".dao" suffix is refused first, and the message names it when its
    // short name is known.
    if (suffix.empty())
        return Refused("Error: " +
                       (!technique::short_name(tech).empty()
                            ? technique::short_name(tech) + " data files"
                            : std::string("These data files")) +
                       " can not be overlaid");
    // Count_Span divides the full scale at the end, so zero or a negative span is refused here.
    if (w.Count_Span <= 0) return Refused("Error: the data file has no count range");

    // Potentials are kept in mV and drawn in V; the current techniques take their full scale
    // from the (channel-1) gain block, from the high-current table for those that follow the
    // accessory.
    std::optional<double> amps, fx = 0.001;
    // fx starts at 0.001 so that potential-axis data in mV becomes V. Current techniques take the
    // full scale of their first gain block, from the HCB9 table only when the technique has that
    // flag and HCB9_Flag is 1.
    if (technique::has(tech, technique::Sends_Gains))
        amps = FS_Amps_Of(technique::gain_blocks(w, tech)[0]->FS_Index,
                          technique::has(tech, technique::HCB9) && w.EXParameters.HCB9_Flag == 1);
    double potential_fs = 0.0;
    // Techniques that plot potential against time keep their y unsigned and take potential_fs; all
    // others take the current full scale.
    const bool signed_y = !technique::has(tech, technique::Potential_Y);
    switch (tech) {
    case Tech_CA:
        // CA and DSCP store their interval in seconds and use it as it is, while CPE, DCPA, CP and
        // OP look theirs up in the rate table.
        fx = w.CAParameters.Run_Interval;
        break;
    case Tech_CPE:
        fx = Seconds_Per_Point(w.CPEParameters.Sample_Index);
        break;
    case Tech_DCPA:
        fx = Seconds_Per_Point(w.DCPAParameters.Sample_Index);
        break;
    case Tech_MCA:
        // MCA takes its full scale from its own FS_Index in the standard table rather than from a
        // gain block.
        amps = FS_Amps_Of(w.MCAParameters.FS_Index, false);
        // The window's axis counts MCA's five items from the table's sixth entry.
        fx = w.MCAParameters.Sample_Index >= 0 &&
                     w.MCAParameters.Sample_Index < time_tables::MCA_Sample_Count
                 ? Seconds_Per_Point(time_tables::MCA_Sample_Offset + w.MCAParameters.Sample_Index)
                 : std::nullopt;
        break;
    case Tech_CP:
        potential_fs = Potential_Range_FS_Value(w.CPParameters.E_Range);
        fx = Seconds_Per_Point(w.CPParameters.Sample_Index);
        break;
    case Tech_OP:
        potential_fs = Potential_Range_FS_Value(w.OPParameters.E_Range);
        fx = Seconds_Per_Point(w.OPParameters.Sample_Index);
        break;
    case Tech_DSCP:
        potential_fs = Potential_Range_FS_Value(w.DSCPParameters.E_Range);
        fx = w.DSCPParameters.Run_Interval;
        break;
    default:
        // Techniques not named above pass only when they plot against potential, keeping fx at
        // 0.001.
        if (!technique::has(tech, technique::Potential_Axis))
            return Refused("Error: These data files can not be overlaid");
        break;
    }
    // A missing current full scale counts as 0, so a potential-axis technique without gains is
    // refused at the next line.
    const double full_scale = signed_y ? amps.value_or(0.0) : potential_fs;
    if (full_scale <= 0.0) return Refused("Error: the data file's full scale is out of range");
    if (!fx || !std::isfinite(*fx) || *fx <= 0.0)
        return Refused("Error: the data file's sample interval is out of range");

    Conversion c;
    c.ok = true;
    c.fx = *fx;
    // The full scale spans half the count range. A full scale of 1e-3 A with a Count_Span of 65536
    // gives fy = 2e-3 / 65536 ≈ 3.05e-8 A per count.
    c.fy = full_scale * 2.0 / w.Count_Span;
    c.signed_y = signed_y;
    c.suffix = suffix;
    return c;
}

std::vector<Dao_Point> Dao_Points_Of(const Exp_Data& w, const Conversion& c, int16_t ol_sign) {
    std::vector<Dao_Point> points;
    // Points_Received is taken as the last index, capped by the shorter array. 500 received with
    // 1000 held gives 501 points; empty arrays or a negative count give none.
    const int64_t held = static_cast<int64_t>(std::min(w.X_Data.size(), w.Raw_Data.size()));
    const int64_t last = std::min<int64_t>(w.EXParameters.Points_Received, held - 1);
    if (last < 0) return points;
    points.reserve(static_cast<size_t>(last + 1));
    // Only signed y values take the overlay sign, so potential curves keep their direction
    // whatever OL_Sign is.
    const double sign = c.signed_y ? ol_sign : 1.0;
    for (int64_t k = 0; k <= last; ++k) {
        const auto i = static_cast<size_t>(k);
        points.push_back({w.X_Data[i] * c.fx, sign * c.fy * w.Raw_Data[i]});
    }
    return points;
}

Extremes Extremes_Of(const std::vector<Dao_Point>& points) {
    Extremes e;
    if (points.empty()) return e;
    // From the first point, not from fixed starting values: a time axis runs far past any
    // fixed value.
    e.empty = false;
    e.x_min = e.x_max = points.front().x;
    e.y_min = e.y_max = points.front().y;
    for (const Dao_Point& p : points) {
        e.x_min = std::min(e.x_min, p.x);
        e.x_max = std::max(e.x_max, p.x);
        e.y_min = std::min(e.y_min, p.y);
        e.y_max = std::max(e.y_max, p.y);
    }
    return e;
}

bool Flat_Y(const Extremes& e) {
    return !e.empty && e.y_min == e.y_max;
}

// The base file's x extremes are always kept. If no later file has a y range, the flat base is
// returned and Scale_From_Extremes widens it.
Extremes Scale_Extremes(const std::vector<Extremes>& files) {
    if (files.empty()) return {};
    Extremes e = files.front();
    if (!Flat_Y(e)) return e;
    for (size_t i = 1; i < files.size(); ++i) {
        const Extremes& f = files[i];
        if (f.empty || Flat_Y(f)) continue;
        e.y_min = f.y_min;
        e.y_max = f.y_max;
        break;
    }
    return e;
}

// Multiplies by ten until m reaches 1. For 0.0042 the steps give 0.042, 0.42 and 4.2, so the
// factor is 1000 and n is 3. Values of 1 or more, zero, negatives, NaN and infinity give 1 and 0.
Decade Decade_Of(double m) {
    Decade d;
    if (!(m > 0.0) || !std::isfinite(m)) return d;
    // A value below 1e-300 would need a factor beyond the doubles.
    while (m * d.factor < 1.0 && d.n < 300) {
        d.factor *= 10.0;
        ++d.n;
    }
    return d;
}

// Labels are set only for axis groups 1 to 3; any other group leaves both labels as they were.
void Set_Factors_And_Labels(Overlay_State& s, double x_extent, double y_extent, int axis_group) {
    const Decade dx = Decade_Of(x_extent);
    s.OL_X_Factor = dx.factor;
    s.OL_X_Unit = dx.n > 0 ? "e-" + std::to_string(dx.n) : std::string();
    if (axis_group == 1) s.OL_X_Label = "Potential (V" + Decade_Suffix(dx.n) + ")";
    if (axis_group == 2 || axis_group == 3) s.OL_X_Label = "Time (Sec" + Decade_Suffix(dx.n) + ")";

    const Decade dy = Decade_Of(y_extent);
    s.OL_Y_Factor = dy.factor;
    s.OL_Y_Unit = dy.n > 0 ? "e-" + std::to_string(dy.n) : std::string();
    if (axis_group == 1 || axis_group == 2)
        s.OL_Y_Label = "Current (Amp" + Decade_Suffix(dy.n) + ")";
    if (axis_group == 3) s.OL_Y_Label = "Potential (V" + Decade_Suffix(dy.n) + ")";
}

void Scale_From_Extremes(Overlay_State& s, const Extremes& e, int axis_group) {
    if (e.empty) return;
    // OL_Y_Span is the reference that Fits_Scale and Zoom_To measure against; a frozen overlay
    // keeps the one it had.
    if (!s.OL_Frozen) s.OL_Y_Span = std::fabs(e.y_max) + std::fabs(e.y_min);
    s.OL_Axis_Group = static_cast<int16_t>(axis_group);
    double left = e.x_min, right = e.x_max;
    // With OL_Sign +1 a potential axis runs from high to low, so the left edge takes x_max.
    const bool high_to_low = axis_group == 1 && s.OL_Sign == 1;
    if (high_to_low) std::swap(left, right);
    // Factors come from the largest magnitude. An x range of -0.2..0.8 V gives Decade_Of(0.8),
    // that is a factor of 10 and the label "Potential (V x e-1)", and then the range -2..8.
    Set_Factors_And_Labels(s, std::max(std::fabs(e.x_min), std::fabs(e.x_max)),
                           std::max(std::fabs(e.y_min), std::fabs(e.y_max)), axis_group);
    s.OL_X_Decimals = 3;
    s.OL_Y_Decimals = 3;
    s.OL_X_Min = left * s.OL_X_Factor;
    s.OL_X_Max = right * s.OL_X_Factor;
    s.OL_Y_Min = e.y_min * s.OL_Y_Factor;
    s.OL_Y_Max = e.y_max * s.OL_Y_Factor;
    // Flat data: one axis unit around the value, in the axis direction.
    if (s.OL_X_Min == s.OL_X_Max) {
        // A negative half keeps a high-to-low axis reversed after widening: X_Min goes up by 0.5
        // and X_Max down by 0.5.
        const double half = high_to_low ? -0.5 : 0.5;
        s.OL_X_Min -= half;
        s.OL_X_Max += half;
    }
    if (s.OL_Y_Min == s.OL_Y_Max) {
        s.OL_Y_Min -= 0.5;
        s.OL_Y_Max += 0.5;
    }
    Set_Scales(s);
}

// Pixels per axis unit, e.g. left 80, right 680 and a range of -2..8 give 60. The y scale uses
// bottom minus top, so y values are measured up from OL_Bottom.
void Set_Scales(Overlay_State& s) {
    const double x_span = s.OL_X_Max - s.OL_X_Min;
    const double y_span = s.OL_Y_Max - s.OL_Y_Min;
    s.OL_X_Scale = x_span != 0.0 ? (s.OL_Right - s.OL_Left) / x_span : 0.0;
    s.OL_Y_Scale = y_span != 0.0 ? (s.OL_Bottom - s.OL_Top) / y_span : 0.0;
    // An overflowing or NaN scale is stored as 0, the same marker a zero range leaves, which
    // Position_Text and Zoom_To test for.
    if (!std::isfinite(s.OL_X_Scale)) s.OL_X_Scale = 0.0;
    if (!std::isfinite(s.OL_Y_Scale)) s.OL_Y_Scale = 0.0;
}

bool Fits_Scale(const Overlay_State& s, const Extremes& e) {
    if (e.empty) return true;
    // With a span of 2e-3, a file whose y magnitudes add up to 2e-2 still fits. A file without
    // points always fits.
    return std::fabs(e.y_min) + std::fabs(e.y_max) <= 10.0 * s.OL_Y_Span;
}

std::string Range_Text(double value, int decimals, const std::string& unit) {
    return Tick_Text(value, decimals) + unit;
}

Limit_Swaps Apply_Frozen_Limits(Overlay_State& s, double left, double right, double lower,
                                double upper) {
    Limit_Swaps swaps;
    // The x boxes are exchanged when their order opposes the present axis direction. With an axis
    // running 8 to -2 and boxes -0.2 and 0.8, left becomes 0.8 and swaps.x is set. Equal values on
    // either side also count as opposed.
    if ((s.OL_X_Min <= s.OL_X_Max && left >= right) ||
        (s.OL_X_Min >= s.OL_X_Max && left <= right)) {
        std::swap(left, right);
        swaps.x = true;
    }
    if (lower > upper) {
        std::swap(lower, upper);
        swaps.y = true;
    }
    Set_Factors_And_Labels(s, std::max(std::fabs(left), std::fabs(right)),
                           std::max(std::fabs(lower), std::fabs(upper)), s.OL_Axis_Group);
    s.OL_X_Min = left * s.OL_X_Factor;
    s.OL_X_Max = right * s.OL_X_Factor;
    s.OL_Y_Min = lower * s.OL_Y_Factor;
    s.OL_Y_Max = upper * s.OL_Y_Factor;
    // The span is taken from the box values before the factor is applied, so it stays in ".dao"
    // units.
    s.OL_Y_Span = std::fabs(lower) + std::fabs(upper);
    Set_Scales(s);
    return swaps;
}

void Set_Screen_Rect(Overlay_State& s, int image_left, int image_top, int image_width,
                     int image_height) {
    // Fixed pixel margins of 80 left, 40 right, 40 top and 70 bottom. Right and bottom are
    // measured from image_width and image_height alone, without image_left or image_top.
    s.OL_Left = image_left + 80;
    s.OL_Right = image_width - 40;
    s.OL_Top = image_top + 40;
    s.OL_Bottom = image_height - 70;
    Set_Scales(s);
}

void Set_Printer_Rect(Overlay_State& s, int page_width, int page_height) {
    // The plot takes 10%..90% of the page width and 7.5%..50% of its height; a width of 4800 gives
    // 480..4320.
    s.OL_Left = Round(page_width * 0.1);
    s.OL_Top = Round(page_height * 0.075);
    s.OL_Right = Round(page_width * 0.9);
    s.OL_Bottom = Round(page_height * 0.5);
    Set_Scales(s);
}

std::optional<std::string> Position_Text(const Overlay_State& s, int x, int y) {
    if (x < s.OL_Left - 5 || x > s.OL_Right + 5 || y < s.OL_Top - 5 || y > s.OL_Bottom + 5)
        return std::nullopt;
    // The inverse of the plot mapping, with y counted up from the bottom edge; a zero scale reads
    // as the range minimum.
    const double xv =
        s.OL_X_Scale != 0.0 ? (x - s.OL_Left) / s.OL_X_Scale + s.OL_X_Min : s.OL_X_Min;
    const double yv =
        s.OL_Y_Scale != 0.0 ? (s.OL_Bottom - y) / s.OL_Y_Scale + s.OL_Y_Min : s.OL_Y_Min;
    return Tick_Text(xv, 4).substr(0, 6) + " : " + Tick_Text(yv, 4).substr(0, 6);
}

Pixel Clamp_To_Plot(const Overlay_State& s, int x, int y) {
    // The std::max keeps each upper bound at or above the lower one, which std::clamp requires,
    // even for a rectangle set the wrong way round.
    return {std::clamp(x, s.OL_Left - 5, std::max(s.OL_Left - 5, s.OL_Right + 5)),
            std::clamp(y, s.OL_Top - 5, std::max(s.OL_Top - 5, s.OL_Bottom + 5))};
}

bool Zoom_To(Overlay_State& s, int x1, int y1, int x2, int y2) {
    if (s.OL_X_Scale == 0.0 || s.OL_Y_Scale == 0.0) return false;
    // After the swaps x1 is the left pixel and y1 the lower one. ny1 therefore holds the smaller y
    // value, and nx1 the value at the left edge, so an x axis running high to low keeps its
    // direction.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 < y2) std::swap(y1, y2);
    const double nx1 = (x1 - s.OL_Left) / s.OL_X_Scale + s.OL_X_Min;
    const double nx2 = (x2 - s.OL_Left) / s.OL_X_Scale + s.OL_X_Min;
    const double ny1 = (s.OL_Bottom - y1) / s.OL_Y_Scale + s.OL_Y_Min;
    const double ny2 = (s.OL_Bottom - y2) / s.OL_Y_Scale + s.OL_Y_Min;
    // The span is a width: on an axis that runs from high to low it counts the same.
    if (!(std::fabs(nx2 - nx1) > 0.1) || !(ny2 - ny1 > 0.01 * s.OL_Y_Span)) return false;
    s.OL_X_Min = nx1;
    s.OL_X_Max = nx2;
    s.OL_Y_Min = ny1;
    s.OL_Y_Max = ny2;
    Set_Scales(s);
    return true;
}

Overlay_Frame Frame_Of(const Overlay_State& s, Surface surface, int image_left, int image_height) {
    Overlay_Frame f;
    const int L = s.OL_Left, T = s.OL_Top, R = s.OL_Right, B = s.OL_Bottom;
    const bool printer = surface == Surface::Printer;
    const bool page = surface == Surface::Page;
    // The page gets an empty rectangle and nothing is cleared. Elsewhere the white area reaches
    // 100 px left of the plot, 50 above, 70 right and 40 below, around labels and ticks.
    f.clear_rect = page ? Pixel_Rect{0, 0, -1, -1} : Pixel_Rect{L - 100, T - 50, R + 70, B + 40};
    f.frame_rect = {L - 10, T - 10, R + 10, B + 10};
    std::array<int, 5> xs{}, ys{};
    // Five positions at the quarters. With L 80 and R 680, xs are 80, 230, 380, 530 and 680. ys
    // run from the bottom (i 0) to the top, matching Y_Min up to Y_Max in the texts.
    for (int i = 0; i <= 4; ++i) {
        xs[static_cast<size_t>(i)] = Round(L + i * (R - L) / 4.0);
        ys[static_cast<size_t>(i)] = Round(B + i * (T - B) / 4.0);
    }
    for (int i = 0; i <= 4; ++i) {
        const int x = xs[static_cast<size_t>(i)], y = ys[static_cast<size_t>(i)];
        // Each tick runs from 5 to 10 px outside the plot edge, ending on the frame drawn at 10
        // px.
        f.ticks.push_back({{x, T - 5}, {x, T - 10}});
        f.ticks.push_back({{x, B + 5}, {x, B + 10}});
        f.ticks.push_back({{L - 5, y}, {L - 10, y}});
        f.ticks.push_back({{R + 5, y}, {R + 10, y}});
        const std::string xt =
            Tick_Text(s.OL_X_Min + i * (s.OL_X_Max - s.OL_X_Min) / 4, s.OL_X_Decimals);
        const std::string yt =
            Tick_Text(s.OL_Y_Min + i * (s.OL_Y_Max - s.OL_Y_Min) / 4, s.OL_Y_Decimals);
        // The page lays its texts out in boxes as the report's page does.
        f.x_texts[static_cast<size_t>(i)] =
            page ? Text_Item{xt, x, B + 15, Text_Anchor::Top_Center, false, 30}
                 : Text_Item{xt, x, B + (printer ? 25 : 15), Text_Anchor::Top_Center};
        f.y_texts[static_cast<size_t>(i)] =
            page ? Text_Item{yt, L - 140, y - 17, Text_Anchor::Top_Left, false, 20}
                 : Text_Item{yt, L - 20, y - (printer ? 15 : 7), Text_Anchor::Top_Right};
    }
    if (s.OL_Grid) {
        for (int x : xs)
            f.grid.push_back({{x, B}, {x, T}});
        for (int y : ys)
            f.grid.push_back({{L, y}, {R, y}});
    }
    const int mid = (L + R) / 2, middle = (T + B) / 2;
    if (page) {
        f.x_label = {s.OL_X_Label, mid, B + 80, Text_Anchor::Top_Center, false, 20};
        // The y label's foot stands 18 mm from the page's edge, clear of the y tick texts.
        f.y_label = {s.OL_Y_Label, L - 170, middle, Text_Anchor::Bottom_Center, true};
        f.title = {s.OL_Title, mid, T - 80, Text_Anchor::Top_Center, false, 20};
    } else if (printer) {
        f.y_label = {s.OL_Y_Label, 0, middle, Text_Anchor::Top_Left, true};
        f.x_label = {s.OL_X_Label, mid, B + 100, Text_Anchor::Top_Center};
        f.title = {s.OL_Title, mid, T - 100, Text_Anchor::Top_Center};
    } else {
        f.x_label = {s.OL_X_Label, mid, B + 40, Text_Anchor::Top_Center};
        f.y_label = {s.OL_Y_Label, L - 80, middle, Text_Anchor::Top_Left, true};
        f.title = {s.OL_Title, mid, T - 35, Text_Anchor::Top_Center};
    }

    // Page and printer stack one legend entry per line below the plot, 50 or 60 px apart. The
    // screen lays them out in one row 20 px above the image bottom, stepping x by 15, plus 10 when
    // symbols are on.
    int x = page ? L + 20 : printer ? L : image_left;
    int y = page ? B + 100 : printer ? B + 100 : image_height - 20;
    for (int n = 1; n <= std::min<int>(s.OL_Count, File_Limit); ++n) {
        Legend_Entry e;
        e.file = n;
        const std::string& data_file = s.OL_Data_Files[static_cast<size_t>(n)];
        if (page) {
            y += 50;
            // The page shows each file's full path; the printer keeps only the file name and the
            // screen only its number.
            e.text = {std::to_string(n) + ", " + data_file, x, y, Text_Anchor::Top_Left};
            e.text.path = true;
            if (s.OL_Symbols) e.symbol = Pixel{x - 40, y + 20};
        } else if (printer) {
            y += 60;
            e.text = {std::to_string(n) + " : " + Name_Part(data_file), x, y,
                      Text_Anchor::Top_Left};
            e.text.path = true;
            if (s.OL_Symbols) e.symbol = Pixel{x, y};
        } else {
            x += 15;
            e.text = {std::to_string(n) + (n > 1 ? "," : ""), x, y, Text_Anchor::Top_Left};
            if (s.OL_Symbols) {
                x += 10;
                e.symbol = Pixel{x, y};
            }
        }
        f.legend.push_back(std::move(e));
    }
    return f;
}

std::vector<Pixel_Line> Symbol_Lines(int n, int x, int y, int d) {
    // Half-width and half-height of a symbol, so d = 1 gives an 8 by 6 box. Symbols 6 to 10
    // combine or add to the basic shapes, and a number outside 1..10 draws nothing.
    const int w = 4 * d, h = 3 * d;
    std::vector<Pixel_Line> l;
    auto line = [&l](int x0, int y0, int x1, int y1) { l.push_back({{x0, y0}, {x1, y1}}); };
    auto plus = [&] {
        line(x - w, y, x + w, y);
        line(x, y - h, x, y + h);
    };
    auto cross = [&] {
        line(x - w, y - h, x + w, y + h);
        line(x - w, y + h, x + w, y - h);
    };
    auto square = [&] {
        line(x - w, y - h, x + w, y - h);
        line(x + w, y - h, x + w, y + h);
        line(x + w, y + h, x - w, y + h);
        line(x - w, y + h, x - w, y - h);
    };
    auto down = [&] {
        line(x, y + h, x - w, y - h);
        line(x - w, y - h, x + w, y - h);
        line(x + w, y - h, x, y + h);
    };
    auto up = [&] {
        line(x, y - h, x - w, y + h);
        line(x - w, y + h, x + w, y + h);
        line(x + w, y + h, x, y - h);
    };
    switch (n) {
    case 1:
        plus();
        break;
    case 2:
        cross();
        break;
    case 3:
        square();
        break;
    case 4:
        down();
        break;
    case 5:
        up();
        break;
    case 6:
        plus();
        line(x - 2 * d, y + 2 * d, x + 2 * d, y - 2 * d);
        line(x + 2 * d, y + 2 * d, x - 2 * d, y - 2 * d);
        break;
    case 7:
        cross();
        square();
        break;
    case 8:
        down();
        up();
        break;
    case 9:
        line(x, y, x - w, y + h);
        line(x, y, x + w, y + h);
        line(x, y, x, y + h);
        break;
    case 10:
        plus();
        line(x - w, y + 2 * d, x + 6 * d, y + 2 * d);
        line(x + 2 * d, y - 6 * d, x + 2 * d, y + 6 * d);
        break;
    default:
        break;
    }
    return l;
}

Overlay_Curve Curve_Of(const Overlay_State& s, const std::vector<Dao_Point>& points,
                       Surface surface, bool crosses) {
    Overlay_Curve c;
    Plot_Mapping m;
    m.plot = {s.OL_Left, s.OL_Top, s.OL_Right, s.OL_Bottom};
    m.x_min = s.OL_X_Min;
    m.y_min = s.OL_Y_Min;
    m.x_scale = s.OL_X_Scale;
    m.y_scale = s.OL_Y_Scale;
    const int interval = s.OL_Symbol_Interval;
    auto symbol_at = [&](size_t k) {
        // With an interval of 20, symbols stand at points 20, 40, 60 and so on; point 0 and an
        // interval of 0 or less give none.
        return s.OL_Symbols && interval > 0 && k > 0 && k % static_cast<size_t>(interval) == 0;
    };

    // Every surface clips the curve at the plot rectangle widened by the clip margin, so a
    // line that leaves the frame is drawn up to it and one that comes back starts at it:
    // the page shows what the screen shows. The screen and printer leave point 0 out; the
    // page joins it too. Symbols (and the page's point crosses) stand only at points that
    // are seen: within the clip rectangle on the screen and printer, inside the plot
    // rectangle on the page.
    const bool page = surface == Surface::Page;
    Curve_Tracer tracer(m, false);
    const Pixel_Rect clip = m.clip();
    const size_t first = page ? 0 : 1;
    for (size_t k = first; k < points.size(); ++k) {
        const double x = points[k].x * s.OL_X_Factor, y = points[k].y * s.OL_Y_Factor;
        // The first point only starts the path. Each later point adds a segment, which the tracer
        // clips against the plot mapping.
        if (k == first)
            tracer.move_to(x, y);
        else
            tracer.line_to(x, y);
        const Pixel p = m.to_pixel(x, y);
        // The test comes after tracing, so a point outside still contributes its segments up to
        // the edge and only loses its symbol or cross.
        if (!(page ? m.plot.contains(p.x, p.y) : clip.contains(p.x, p.y))) continue;
        if (page && crosses) c.crosses.push_back(p);
        if (symbol_at(k)) c.symbols.push_back(p);
    }
    c.lines = tracer.take_lines();
    return c;
}

} // namespace overlay
