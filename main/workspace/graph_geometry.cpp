/*
 * Turns an experiment record into screen or page drawing geometry: the data-to-pixel mapping, the
 * axis frame with its ticks and labels, the data and regression curves, the live plot of newly
 * received points, and the peak marks. Data values pass through a Plot_Mapping, which converts and
 * rounds them to pixel positions. They then go through Curve_Tracer or Clipped_Line, which clip
 * against a rectangle slightly larger than the plot and produce integer-pixel polylines. Plot_G
 * holds state shared between calls: Data_Curves writes Current_Segment before each
 * CV_Segment_Curves call, and the peak marks read it. Apply_Frame copies the tick decimals from a
 * Compute_Frame result into it. Some functions also write back into the Exp_Data: its scales,
 * X_Step, Y_Data and Show_Points.
 */
#include "workspace/graph_geometry.h"

#include "records/technique_table.h"

#include "records/golb_var.h"
#include "records/real_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

using namespace golb;

namespace {

// The sample intervals of the step techniques (CA, MCCA, DSCP), seconds, by Interval_Index.
constexpr std::array<double, 12> Step_Interval_Seconds = {2e-5,  5e-5,  1e-4, 2e-4, 5e-4, 0.001,
                                                          0.002, 0.005, 0.01, 0.02, 0.05, 0.1};

// An index outside the table is clamped to its nearest end, so -3 gives 2e-5 s and 20 gives 0.1 s.
double step_interval(int16_t index) {
    const int i = std::clamp<int>(index, 0, static_cast<int>(Step_Interval_Seconds.size()) - 1);
    return Step_Interval_Seconds[static_cast<size_t>(i)];
}

// Used as an inclusive upper bound: clamp_index, trace_points and the live plot all allow index
// Last_Array_Index itself.
constexpr int32_t Last_Array_Index = Max_Points; // 64000

// Narrows a 64-bit index to 0..Last_Array_Index, so later size_t casts never see a negative value.
int32_t clamp_index(int64_t i) {
    return static_cast<int32_t>(std::clamp<int64_t>(i, 0, Last_Array_Index));
}

// In the default rounding mode, nearbyint rounds ties to even: 2.5 gives 2 and 3.5 gives 4.
double round_half_even(double v) {
    return std::nearbyint(v);
}

// Rounds, then limits the result to the int16 range through Clamp_Pixel.
int round_to_int(double v) {
    return Clamp_Pixel(round_half_even(v));
}

// Entry i of an array, 0 beyond its end (a second-channel array never taken reads as zeros).
double at(const std::vector<int32_t>& a, int64_t i) {
    return (i >= 0 && i < static_cast<int64_t>(a.size())) ? a[static_cast<size_t>(i)] : 0.0;
}

// Returns null for a slot outside 0..Slot_Count-1 or for an empty array, and callers then skip the
// curve altogether. A non-empty array that is shorter than the curve reads as zeros through at().
const std::vector<int32_t>* aux_of(const std::array<std::vector<int32_t>, 7>& arrays, int slot) {
    if (slot < 0 || slot >= App_Globals::Slot_Count) return nullptr;
    const auto& a = arrays[static_cast<size_t>(slot)];
    return a.empty() ? nullptr : &a;
}

// A divisor that cannot divide by zero.
double divisor(double d) {
    // A scale of 0, NaN or infinity gives 1, so the curve is drawn unscaled instead of as
    // infinities.
    return (d == 0.0 || !std::isfinite(d)) ? 1.0 : d;
}

// Only the two-channel techniques carry channel scales; every other technique divides by 1.
double ch1_scale(const Exp_Data& w) {
    const int tech = w.EXParameters.Tech;
    if (tech == Tech_MCCV) return divisor(w.MCCVParameters.Ch1_Scale);
    if (tech == Tech_MCCA) return divisor(w.MCCAParameters.Ch1_Scale);
    return 1.0;
}

double ch2_scale(const Exp_Data& w) {
    const int tech = w.EXParameters.Tech;
    if (tech == Tech_MCCV) return divisor(w.MCCVParameters.Ch2_Scale);
    if (tech == Tech_MCCA) return divisor(w.MCCAParameters.Ch2_Scale);
    return 1.0;
}

// Gives the regression view of the CA group. Any other technique reports 0, meaning the plain
// view.
int16_t reg_on(const Exp_Data& w) {
    const int tech = w.EXParameters.Tech;
    if (tech == Tech_CA) return w.CAParameters.Reg_On;
    if (tech == Tech_MCCA) return w.MCCAParameters.Reg_On;
    return 0;
}

// Shown channel of the peak tables: offset 127 and Peak_Count2 for MCCV showing channel 2.
int peak_offset(const Exp_Data& w) {
    return (w.EXParameters.Tech == Tech_MCCV && w.EXParameters.Channel_View == 1) ? 127 : 0;
}
int peak_count(const Exp_Data& w) {
    return peak_offset(w) ? w.EXParameters.Peak_Count2 : w.EXParameters.Peak_Count;
}

// A polyline through (X_Data[i], value(i)) for i = first..last.
template <typename Value>
Curve_Trace trace_points(const Plot_Mapping& m, const Exp_Data& w, int32_t first, int32_t last,
                         Curve_Color color, bool crosses, Value value) {
    Curve_Tracer t(m, crosses);
    // Clamping here means callers may pass Points_Received or Points_Expected unchecked. If first
    // > last, the loop does not run and the trace comes back empty.
    last = std::min<int32_t>(last, Last_Array_Index);
    first = std::max<int32_t>(first, 0);
    for (int32_t i = first; i <= last; ++i) {
        const double x = w.X_Data[static_cast<size_t>(i)];
        const double y = value(i);
        // The first point only places the pen, so the polyline begins at point first and is not
        // joined to anything before it.
        if (i == first)
            t.move_to(x, y);
        else
            t.line_to(x, y);
    }
    Curve_Trace c;
    c.color = color;
    c.lines = t.take_lines();
    c.crosses = t.take_crosses();
    return c;
}

std::optional<Pixel_Line> data_line(const Plot_Mapping& m, double x0, double y0, double x1,
                                    double y1) {
    // Maps both ends to pixels and clips them against the margin rectangle. Returns nullopt when
    // nothing of the segment is inside.
    return Clipped_Line(m.clip(), m.col(x0), m.row(y0), m.col(x1), m.row(y1));
}

} // namespace

// ---- program-wide plot state -------------------------------------------------------------

Plot_Globals& Plot_G() {
    // A function-local static, so it is built on first use and shared by every caller in the
    // program.
    static Plot_Globals globals;
    return globals;
}

void Reset_Plot_Globals() {
    // Assigns a default-constructed value, which discards Current_Segment, the tick decimals and
    // the rest in one step.
    Plot_G() = Plot_Globals();
}

// ---- pixels ------------------------------------------------------------------------------

int Clamp_Pixel(double v) {
    // NaN gives 0, and values outside int16 stick at its limits, so 1e9 gives 32767. In-range
    // values are truncated toward zero, not rounded.
    if (std::isnan(v)) return 0;
    if (v > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
    if (v < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
    return static_cast<int>(v);
}

bool Clip_Segment(const Pixel_Rect& r, double& x0, double& y0, double& x1, double& y1) {
    if (std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1)) return false;
    // When both ends are already inside, the coordinates are left untouched.
    if (r.contains(x0, y0) && r.contains(x1, y1)) return true;
    // Liang–Barsky: the part of the segment with parameter t in [t0, t1] is inside.
    const double dx = x1 - x0, dy = y1 - y0;
    double t0 = 0.0, t1 = 1.0;
    // p is the rate at which the segment moves toward an edge and q is the distance to it. If p <
    // 0 the line enters across that edge and raises t0; if p > 0 it leaves and lowers t1. A
    // parallel line (p == 0) is kept only if it lies on the inside.
    auto edge = [&](double p, double q) {
        if (p == 0.0) return q >= 0.0;
        const double t = q / p;
        if (p < 0.0) {
            if (t > t1) return false;
            if (t > t0) t0 = t;
        } else {
            if (t < t0) return false;
            if (t < t1) t1 = t;
        }
        return true;
    };
    // The four calls test left, right, top and bottom in turn; a false from any of them means the
    // segment misses the rectangle.
    if (!edge(-dx, x0 - r.left) || !edge(dx, r.right - x0) || !edge(-dy, y0 - r.top) ||
        !edge(dy, r.bottom - y0))
        return false;
    const double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy;
    const double nx1 = x0 + t1 * dx, ny1 = y0 + t1 * dy;
    // Clamps away floating-point error, so the rounded ends never land one pixel outside the
    // rectangle.
    x0 = std::clamp<double>(nx0, r.left, r.right);
    y0 = std::clamp<double>(ny0, r.top, r.bottom);
    x1 = std::clamp<double>(nx1, r.left, r.right);
    y1 = std::clamp<double>(ny1, r.top, r.bottom);
    return true;
}

std::optional<Pixel_Line> Clipped_Line(const Pixel_Rect& r, double x0, double y0, double x1,
                                       double y1) {
    // The coordinates are copies, so the caller's values are unchanged. Rounding happens only
    // after clipping.
    if (!Clip_Segment(r, x0, y0, x1, y1)) return std::nullopt;
    return Pixel_Line{{round_to_int(x0), round_to_int(y0)}, {round_to_int(x1), round_to_int(y1)}};
}

// ---- mapping -----------------------------------------------------------------------------

double X_Scale_Of(const Exp_Data& w) {
    const double span = static_cast<double>(w.X_Max) - w.X_Min;
    // For example, a plot 400 pixels wide and an X range of 0..200 give 2 pixels per unit. An
    // empty range gives 0, which collapses every point onto plot.left.
    return span == 0.0 ? 0.0 : (w.Plot_Right - w.Plot_Left) / span;
}

double Y_Scale_Of(const Exp_Data& w) {
    const double span = static_cast<double>(w.Y_Max) - w.Y_Min;
    return span == 0.0 ? 0.0 : (w.Plot_Bottom - w.Plot_Top) / span;
}

double Plot_Mapping::col(double x) const {
    // Only the offset is rounded, so x_min 0, scale 2 and x 10.3 give 20.6, which rounds to 21,
    // then plot.left + 21.
    return plot.left + round_half_even((x - x_min) * x_scale);
}

double Plot_Mapping::row(double y) const {
    // Subtracts from the bottom because pixel rows grow downward while Y values grow upward.
    return plot.bottom - round_half_even((y - y_min) * y_scale);
}

Pixel Plot_Mapping::to_pixel(double x, double y) const {
    return {Clamp_Pixel(col(x)), Clamp_Pixel(row(y))};
}

// The clip rectangle is Clip_Margin wider than the plot on every side. A curve may run a little
// past the frame, but it is cut well before the window edge.
Pixel_Rect Plot_Mapping::clip() const {
    return {plot.left - Clip_Margin, plot.top - Clip_Margin, plot.right + Clip_Margin,
            plot.bottom + Clip_Margin};
}

// Computes the scales without storing them, so it works on a const record.
Plot_Mapping Mapping_Of(const Exp_Data& w) {
    Plot_Mapping m;
    m.plot = {w.Plot_Left, w.Plot_Top, w.Plot_Right, w.Plot_Bottom};
    m.x_min = w.X_Min;
    m.y_min = w.Y_Min;
    m.x_scale = X_Scale_Of(w);
    m.y_scale = Y_Scale_Of(w);
    return m;
}

// Same result as Mapping_Of, but it also stores the scales in w for code that reads X_Scale and
// Y_Scale.
Plot_Mapping Make_Mapping(Exp_Data& w) {
    w.X_Scale = X_Scale_Of(w);
    w.Y_Scale = Y_Scale_Of(w);
    return Mapping_Of(w);
}

// ---- traced curves -----------------------------------------------------------------------

Curve_Tracer::Curve_Tracer(const Plot_Mapping& mapping, bool crosses)
    : m_(mapping), clip_(mapping.clip()), with_crosses_(crosses) {}

// Gives nullopt until the first move_to or line_to.
std::optional<Pixel> Curve_Tracer::pen() const {
    if (!has_pen_) return std::nullopt;
    return Pixel{Clamp_Pixel(pen_x_), Clamp_Pixel(pen_y_)};
}

// The test uses 4 pixels horizontally and 3 vertically, the same arms that Cross_Lines draws.
void Curve_Tracer::add_cross(double px, double py) {
    // A cross reaches 4 pixels from its centre; farther out nothing of it would be seen.
    if (px < clip_.left - 4 || px > clip_.right + 4 || py < clip_.top - 3 || py > clip_.bottom + 3)
        return;
    crosses_.push_back({Clamp_Pixel(px), Clamp_Pixel(py)});
}

void Curve_Tracer::move_to(double x, double y) {
    pen_x_ = m_.col(x);
    pen_y_ = m_.row(y);
    has_pen_ = true;
    // Clearing open_ makes the next line_to start a new polyline instead of extending the last
    // one.
    open_ = false;
    if (with_crosses_) add_cross(pen_x_, pen_y_);
}

void Curve_Tracer::line_to(double x, double y) {
    const double nx = m_.col(x), ny = m_.row(y);
    // A line_to with no pen yet draws nothing and only places the pen.
    if (has_pen_) append(pen_x_, pen_y_, nx, ny);
    pen_x_ = nx;
    pen_y_ = ny;
    has_pen_ = true;
    if (with_crosses_) add_cross(nx, ny);
}

void Curve_Tracer::append(double x0, double y0, double x1, double y1) {
    // The piece goes on from the pen only while the pen stands inside the clip rectangle.
    const bool end_inside = clip_.contains(x1, y1);
    // Clip_Segment runs only when one end is outside. A miss ends the current polyline, so the
    // next visible piece does not join across the gap.
    if (!(end_inside && clip_.contains(x0, y0)) && !Clip_Segment(clip_, x0, y0, x1, y1)) {
        open_ = false;
        return;
    }
    const Pixel a{round_to_int(x0), round_to_int(y0)};
    const Pixel b{round_to_int(x1), round_to_int(y1)};
    auto& pts = lines_.points;
    // Extends the open polyline when this piece starts exactly where the last one ended. The
    // points vector is non-empty whenever open_ is true.
    if (open_ && pts.back() == a) {
        if (b != a) pts.push_back(b); // consecutive equal pixels are merged
    } else if (a != b) {
        // starts records the index of each polyline's first point, so one points vector can hold
        // several separate runs.
        lines_.starts.push_back(pts.size());
        pts.push_back(a);
        pts.push_back(b);
    } else {
        // A step within one pixel: nothing to draw yet.
        open_ = false;
        return;
    }
    // A piece whose end was clipped leaves the polyline closed, so the next piece re-enters as a
    // new run instead of drawing along the clip edge.
    open_ = end_inside;
}

std::array<Pixel_Line, 2> Cross_Lines(Pixel p) {
    // A horizontal arm of ±4 pixels and a vertical arm of ±3 pixels around p.
    return {{{{p.x - 4, p.y}, {p.x + 4, p.y}}, {{p.x, p.y - 3}, {p.x, p.y + 3}}}};
}

// ---- frame -------------------------------------------------------------------------------

double X_Step_Of(const Exp_Data& w) {
    // Points shown by number are counted, not timed.
    if (w.Points_By_Number) return 1.0;
    // The sweep time is divided by the expected point count. With no positive count the step is 1,
    // i.e. the X axis shows point numbers.
    const int32_t n = w.EXParameters.Points_Expected;
    auto per_point = [n](double total) { return n > 0 ? total / n : 1.0; };
    switch (w.EXParameters.Tech) {
    case Tech_CPE:
        return per_point(w.CPEParameters.Time_Limit);
    case Tech_DCPA:
        return per_point(w.DCPAParameters.Time_Limit);
    case Tech_CP:
        return per_point(w.CPParameters.Time);
    case Tech_OP:
        return per_point(w.OPParameters.Time);
    case Tech_MCA:
        return per_point(w.MCAParameters.Time_Limit);
    case Tech_DA:
        return per_point(w.DAParameters.Time);
    case Tech_CA:
    case Tech_MCCA: {
        const bool ca = w.EXParameters.Tech == Tech_CA;
        const int16_t reg = ca ? w.CAParameters.Reg_On : w.MCCAParameters.Reg_On;
        const int16_t index = ca ? w.CAParameters.Interval_Index : w.MCCAParameters.Interval_Index;
        const int16_t unit = ca ? w.CAParameters.Time_Unit : w.MCCAParameters.Time_Unit;
        if (reg == 0 || reg == 1)
            return step_interval(index) * ((unit == 0 && reg == 0) ? 1000.0 : 1.0);
        return 1.0;
    }
    case Tech_DSCP:
        // DSCP has no regression setting, so only Time_Unit chooses the factor.
        return step_interval(w.DSCPParameters.Interval_Index) *
               (w.DSCPParameters.Time_Unit == 0 ? 1000.0 : 1.0);
    default:
        return 1.0;
    }
}

// x_step is a quarter of the X range in data units and X_Step converts it to axis units, so the
// choice follows the label spacing.
int16_t X_Tick_Decimals_Of(int tech, double x_step, double X_Step) {
    switch (tech) {
    case Tech_CV:
    case Tech_MCCV:
        return x_step > 3 ? 0 : 1;
    case Tech_CA:
    case Tech_CPE:
    case Tech_DCPA:
    case Tech_MCA:
    case Tech_MCCA: {
        // u is five ticks' worth of axis units, e.g. x_step 2 and X_Step 0.5 give u = 5, which
        // gives 2 decimals.
        const double u = x_step * 5 * X_Step;
        if (u > 100) return 0;
        if (u > 10) return 1;
        if (u > 1) return 2;
        return 3;
    }
    case Tech_SEQ:
        return 0;
    default:
        return 1;
    }
}

int16_t Y_Tick_Decimals_Of(double y_step, double FS_Value) {
    // For example, y_step 0.1 with FS_Value 10 gives v = 5, which gives 3 decimals. Larger spans
    // give fewer decimals.
    const double v = y_step * 5 * FS_Value;
    if (v > 100) return 1;
    if (v > 10) return 2;
    if (v > 1) return 3;
    return 4;
}

std::string Tick_Text(double value, int decimals) {
    // Labels longer than 10 characters are cut, which drops digits from the right.
    return golb::format_fixed(value, decimals).substr(0, 10);
}

double Count_To_Axis(const Exp_Data& w, double counts) {
    // Maps counts to axis units so that Count_Span counts cover 2 × FS_Value. For example,
    // FS_Value 10 and Count_Span 1000 make 500 counts read as 10. A zero span reads as 0.
    if (w.Count_Span == 0) return 0.0;
    return counts * 2.0 * w.FS_Value / w.Count_Span;
}

bool Y_Axis_Transformed(const Exp_Data& w) {
    const int tech = w.EXParameters.Tech;
    const int16_t reg = reg_on(w);
    // In these regression views, Y_Min and Y_Max are already in axis units and are used without
    // conversion from counts.
    return (tech == Tech_CA || tech == Tech_MCCA) && reg >= 1 && reg <= 3;
}

namespace {

// The view fields of the technique's own record, found through the table's record visitor:
// View for the semi group, Reg_On for the CA group (0 for a record without the field).
template <typename R> auto semi_field(R& r, int) -> decltype((r.View)) {
    // Chosen when R has a View member: the literal 0 is an int and matches this overload exactly,
    // so it wins. The return type is a reference, which lets End_Semi_View assign through it.
    return r.View;
}
// The fallback for records without View: it needs an int-to-long conversion, so it is used only
// when the overload above is removed.
template <typename R> int16_t semi_field(R&, long) {
    return 0;
}
template <typename R> auto ca_field(R& r, int) -> decltype((r.Reg_On)) {
    return r.Reg_On;
}
template <typename R> int16_t ca_field(R&, long) {
    return 0;
}

} // namespace

int16_t Semi_View_Shown(const Exp_Data& w) {
    const int tech = w.EXParameters.Tech;
    if (!technique::has(tech, technique::Semi_Views)) return 0;
    // A two-channel window showing Channel_View 2 or above reports no semi view, even if its
    // record has one set.
    if (technique::has(tech, technique::Channel_Scales) && w.EXParameters.Channel_View >= 2)
        return 0;
    int16_t view = 0;
    // visit_record calls the lambda with the technique's own record type, so overload resolution
    // picks the real field or the fallback for each record.
    technique::visit_record(w, tech, [&view](const auto& r) { view = semi_field(r, 0); });
    return view;
}

int16_t CA_View_Shown(const Exp_Data& w) {
    const int tech = w.EXParameters.Tech;
    // Reports the record's Reg_On for techniques in the CA_Views group, and 0 when the record has
    // no such field.
    if (!technique::has(tech, technique::CA_Views)) return 0;
    int16_t view = 0;
    technique::visit_record(w, tech, [&view](const auto& r) { view = ca_field(r, 0); });
    return view;
}

bool In_Transformed_View(const Exp_Data& w) {
    return Semi_View_Shown(w) != 0 || CA_View_Shown(w) != 0;
}

void End_Semi_View(Exp_Data& w) {
    const int tech = w.EXParameters.Tech;
    if (!technique::has(tech, technique::Semi_Views)) return;
    technique::visit_record(w, tech, [](auto& r) {
        // Only the fallback returns int16_t by value; a real View field yields int16_t&. Records
        // without View are therefore skipped at compile time, and the assignment never targets a
        // temporary.
        if constexpr (!std::is_same_v<decltype(semi_field(r, 0)), int16_t>) semi_field(r, 0) = 0;
    });
}

Frame_Geometry Compute_Frame(const Exp_Data& w) {
    Frame_Geometry f;
    // Pixels come from the plot rectangle stored in w and values from its data ranges. Only
    // To_Printer changes the label layout.
    const int L = w.Plot_Left, R = w.Plot_Right, T = w.Plot_Top, B = w.Plot_Bottom;
    const bool printer = w.To_Printer;
    const int tech = w.EXParameters.Tech;

    // The cleared area reaches past the frame to cover the tick texts, the labels and the title.
    f.clear_rect = {L - 100, T - 50, R + 40, B + 70};
    f.frame_rect = {L - 10, T - 10, R + 10, B + 10};
    f.X_Step = X_Step_Of(w);

    for (int i = 0; i < 5; ++i) {
        // The five ticks split each side into quarters. For example, L 100 and R 500 give 100,
        // 200, 300, 400, 500. Y ticks run from the bottom row up to the top.
        f.x_ticks[static_cast<size_t>(i)] = round_to_int(L + i * (R - L) / 4.0);
        f.y_ticks[static_cast<size_t>(i)] = round_to_int(B + i * (T - B) / 4.0);
    }

    const double x_step = (static_cast<double>(w.X_Max) - w.X_Min) / 4.0;
    double bottom, top;
    // Raw Y limits are counts and are converted for the labels. In the CA regression views the
    // limits are shown as stored.
    if (Y_Axis_Transformed(w)) {
        bottom = w.Y_Min;
        top = w.Y_Max;
    } else {
        bottom = Count_To_Axis(w, w.Y_Min);
        top = Count_To_Axis(w, w.Y_Max);
    }
    const double y_step = (top - bottom) / 4.0;
    for (int i = 0; i < 5; ++i) {
        // X labels are point positions scaled to axis units by X_Step, so with X_Min 0, X_Max 400
        // and X_Step 0.5 they read 0, 50, 100, 150, 200.
        f.x_values[static_cast<size_t>(i)] = (w.X_Min + i * x_step) * f.X_Step;
        f.y_values[static_cast<size_t>(i)] = bottom + i * y_step;
    }
    // Point numbers are whole, so they take no decimals.
    f.X_Tick_Decimals = w.Points_By_Number ? 0 : X_Tick_Decimals_Of(tech, x_step, f.X_Step);
    f.Y_Tick_Decimals = Y_Tick_Decimals_Of(y_step, w.FS_Value);

    for (size_t i = 0; i < 5; ++i) {
        const int x = f.x_ticks[i], y = f.y_ticks[i];
        f.tick_marks.push_back({{x, T - 5}, {x, T - 10}});
        f.tick_marks.push_back({{x, B + 5}, {x, B + 10}});
        f.tick_marks.push_back({{L - 5, y}, {L - 10, y}});
        f.tick_marks.push_back({{R + 5, y}, {R + 10, y}});
        f.x_tick_texts[i] = {Tick_Text(f.x_values[i], f.X_Tick_Decimals), x, B + 15,
                             Text_Anchor::Top_Right, false};
        f.y_tick_texts[i] = {Tick_Text(f.y_values[i], f.Y_Tick_Decimals), L - 20,
                             y - (printer ? 15 : 7), Text_Anchor::Top_Right, false};
    }

    // Grid_Mode 1 draws a line through every tick. Grid_Mode 2 draws only the zero lines, each
    // only if it falls inside the plot.
    if (w.Grid_Mode == 1) {
        for (int x : f.x_ticks)
            f.grid_lines.push_back({{x, B}, {x, T}});
        for (int y : f.y_ticks)
            f.grid_lines.push_back({{L, y}, {R, y}});
    } else if (w.Grid_Mode == 2) {
        // The scales are computed here without storing them; Apply_Frame stores them later in this
        // mode.
        const Plot_Mapping m = Mapping_Of(w);
        const int zi = w.Zero_Index;
        // Zero_Index marks the point whose X gives the vertical zero line. An index outside the
        // arrays draws no such line.
        if (zi >= 0 && zi <= Last_Array_Index) {
            const double col = m.col(w.X_Data[static_cast<size_t>(zi)]);
            if (col >= L && col <= R) {
                const int c = static_cast<int>(col);
                f.grid_lines.push_back({{c, T}, {c, B}});
            }
        }
        // The horizontal line is at data Y = 0 in raw units.
        const double row = m.row(0.0);
        if (row >= T && row <= B) {
            const int r = static_cast<int>(row);
            f.grid_lines.push_back({{L, r}, {R, r}});
        }
    }

    const int mid_x = (L + R) / 2, mid_y = (T + B) / 2;
    if (printer) {
        f.y_label = {w.Y_Label, 0, mid_y, Text_Anchor::Top_Center, true};
        f.x_label = {w.X_Label, mid_x, B + 100, Text_Anchor::Top_Center, false};
        f.title = {w.EXParameters.Title, mid_x, T - 100, Text_Anchor::Top_Center, false};
    } else {
        f.x_label = {w.X_Label, mid_x, B + 40, Text_Anchor::Top_Center, false};
        f.y_label = {w.Y_Label, L - 80, mid_y, Text_Anchor::Top_Center, true};
        f.title = {w.EXParameters.Title, mid_x, T - 35, Text_Anchor::Top_Center, false};
    }

    // Only screen frames of two-channel techniques get the CH1/CH2 key. Compute_Page_Frame sets
    // its own key for pages.
    f.legend = !printer && technique::has(tech, technique::Second_Channel);
    if (f.legend) {
        f.legend_ch1 = {{5, B + 45}, {25, B + 45}};
        f.legend_ch2 = {{5, B + 60}, {25, B + 60}};
        // The texts keep the centred alignment of the labels before them.
        f.legend_ch1_text = {"CH1", 40, B + 40, Text_Anchor::Top_Center, false};
        f.legend_ch2_text = {"CH2", 40, B + 55, Text_Anchor::Top_Center, false};
    }
    return f;
}

int Page_Geometry::dev(double tenths) const {
    // Converts tenths to device units, so with unit 2, dev(350) gives 700.
    return Clamp_Pixel(std::nearbyint(tenths * unit));
}

Page_Geometry Page_Geometry_Of(int width, int height, double unit) {
    Page_Geometry g;
    // A zero, negative or infinite unit falls back to 1, which keeps the divisions below finite.
    g.unit = unit > 0 && std::isfinite(unit) ? unit : 1.0;
    g.page = {0, 0, Clamp_Pixel(width), Clamp_Pixel(height)};
    // The page's own size in tenths decides the right and bottom edges.
    const int width_tenths = static_cast<int>(std::nearbyint(width / g.unit));
    const int height_tenths = static_cast<int>(std::nearbyint(height / g.unit));
    // With unit 2 and a page of 2000 × 3000, the tenths are 1000 × 1500. The plot is then 700,
    // 400, 1600, 1100: its bottom edge sits at (1500 - 400) / 2, an integer halving, so the plot
    // uses the upper part of the page.
    g.plot = {g.dev(350), g.dev(200), g.dev(width_tenths - 200), g.dev((height_tenths - 400) / 2)};
    return g;
}

Frame_Geometry Compute_Page_Frame(const Exp_Data& w, const Page_Geometry& page) {
    // Starts from the screen frame for its ticks, values and decimals, then replaces every offset
    // with page distances in tenths.
    Frame_Geometry f = Compute_Frame(w);
    const int L = w.Plot_Left, R = w.Plot_Right, T = w.Plot_Top, B = w.Plot_Bottom;
    auto d = [&page](double tenths) { return page.dev(tenths); };
    // The page is not cleared before drawing, unlike the screen frame.
    f.clear = false;
    f.frame_rect = {L - d(10), T - d(10), R + d(10), B + d(10)};
    f.tick_marks.clear();
    for (size_t i = 0; i < 5; ++i) {
        const int x = f.x_ticks[i], y = f.y_ticks[i];
        f.tick_marks.push_back({{x, T - d(5)}, {x, T - d(10)}});
        f.tick_marks.push_back({{x, B + d(5)}, {x, B + d(10)}});
        f.tick_marks.push_back({{L - d(5), y}, {L - d(10), y}});
        f.tick_marks.push_back({{R + d(5), y}, {R + d(10), y}});
        Text_Item& xt = f.x_tick_texts[i];
        xt.x = x;
        xt.y = B + d(15);
        xt.anchor = Text_Anchor::Top_Center;
        xt.box_height = d(30);
        Text_Item& yt = f.y_tick_texts[i];
        yt.x = L - d(140);
        yt.y = y - d(17);
        yt.anchor = Text_Anchor::Top_Left;
        yt.box_height = d(20);
    }
    const int mid_x = (L + R) / 2, mid_y = (T + B) / 2;
    f.x_label = {w.X_Label, mid_x, B + d(80), Text_Anchor::Top_Center, false, d(20)};
    // The y label's foot stands 18 mm from the page's edge, clear of the y tick texts.
    f.y_label = {w.Y_Label, L - d(170), mid_y, Text_Anchor::Bottom_Center, true};
    f.title = {w.EXParameters.Title, mid_x, T - d(80), Text_Anchor::Top_Center, false, d(20)};
    f.title_size_increase = 4;

    const int tech = w.EXParameters.Tech;
    f.legend = technique::has(tech, technique::Second_Channel);
    if (f.legend) {
        f.legend_ch1 = {{d(205), B + d(100)}, {d(225), B + d(100)}};
        f.legend_ch2 = {{d(205), B + d(125)}, {d(225), B + d(125)}};
        f.legend_ch1_text = {"CH1", d(235), B + d(85), Text_Anchor::Top_Left, false, d(30)};
        f.legend_ch2_text = {"CH2", d(235), B + d(110), Text_Anchor::Top_Left, false, d(30)};
    }
    return f;
}

void Apply_Frame(Exp_Data& w, const Frame_Geometry& f) {
    // Must be called with a frame computed for this same w, because the stored decimals and X_Step
    // are read later by other code.
    w.X_Step = f.X_Step;
    Plot_G().X_Tick_Decimals = f.X_Tick_Decimals;
    Plot_G().Y_Tick_Decimals = f.Y_Tick_Decimals;
    // In zero-line mode the scales used by Compute_Frame are also stored in w.
    if (w.Grid_Mode == 2) {
        w.X_Scale = X_Scale_Of(w);
        w.Y_Scale = Y_Scale_Of(w);
    }
}

// ---- curves ------------------------------------------------------------------------------

int Segment_Count(const Exp_Data& w) {
    // Points shown by number stand on no sweep: they are one run of points.
    if (w.Points_By_Number) return 1;
    int n = 1;
    if (w.EXParameters.Tech == Tech_CV) n = w.CVParameters.Segments;
    if (w.EXParameters.Tech == Tech_MCCV) n = w.MCCVParameters.Segments;
    // The upper limit keeps Seg_Ends[s] in bounds for every s up to the count. A segment setting
    // of zero or below gives 0 segments, which disables the segment loops.
    return std::clamp(n, 0, Exp_Data::Seg_Ends_Size - 1);
}

std::optional<std::pair<int32_t, int32_t>> CV_Segment_Span(const Exp_Data& w, int s) {
    const int segments = Segment_Count(w);
    if (s < 1 || s > segments) return std::nullopt;
    const int tech = w.EXParameters.Tech;
    const bool swept = tech == Tech_CV || tech == Tech_MCCV;
    // For example, Seg_Ends {0, 50, 100} with two CV segments give segment 1 as 1..50 and segment
    // 2 as 50..99.
    const int64_t first = w.Seg_Ends[static_cast<size_t>(s - 1)];
    int64_t last = w.Seg_Ends[static_cast<size_t>(s)];
    // Each segment runs one point into the next, except the last, which ends at its own
    // last point. Without segments the one entry is the last index itself.
    if (swept && s == segments) last -= 1;
    const int32_t a = clamp_index(std::max<int64_t>(first, 1)); // point 0 is never drawn
    const int32_t b = clamp_index(last);
    if (last < 1 || a > b) return std::nullopt;
    return std::make_pair(a, b);
}

std::vector<Curve_Trace> CV_Segment_Curves(const Exp_Data& w, bool background) {
    std::vector<Curve_Trace> out;
    const Plot_Mapping m = Mapping_Of(w);
    const auto& y = w.Y_Data;
    auto plain = [&y](int32_t i) { return static_cast<double>(y[static_cast<size_t>(i)]); };
    if (background)
        out.push_back(trace_points(m, w, 1, w.EXParameters.Points_Received, Curve_Color::Silver,
                                   false, plain));
    // The segment comes from the shared Current_Segment, so a caller must set it first.
    // Data_Curves does this for each selected segment.
    if (const auto span = CV_Segment_Span(w, Plot_G().Current_Segment))
        out.push_back(trace_points(m, w, span->first, span->second, Curve_Color::Graph,
                                   w.Show_Points, plain));
    return out;
}

std::vector<Curve_Trace> Data_Curves(const Exp_Data& w, const App_Globals& g) {
    std::vector<Curve_Trace> out;
    const auto& ex = w.EXParameters;
    const int tech = ex.Tech;
    const int view = ex.Channel_View;
    const double sign = ex.Sign;
    const bool sw = technique::has(tech, technique::Forward_Reverse);
    const bool mccv = tech == Tech_MCCV, mcca = tech == Tech_MCCA;
    const int32_t n = ex.Points_Received;
    const Plot_Mapping m = Mapping_Of(w);
    const bool crosses = w.Show_Points;

    // First curve.
    if (tech == Tech_CV || (mccv && (view == 0 || view == 1))) {
        // The limit of 255 matches the segments that the CV_Segments bitset is tested for.
        const int segments = std::min(Segment_Count(w), 255);
        for (int s = 1; s <= segments; ++s) {
            if (!w.CV_Segments.test(static_cast<size_t>(s))) continue;
            // Written before each call, so after the loop Current_Segment holds the last selected
            // segment, which the peak marks then read.
            Plot_G().Current_Segment = static_cast<int16_t>(s);
            for (auto& c : CV_Segment_Curves(w, false))
                out.push_back(std::move(c));
        }
    } else if ((sw && view == 0) || (mccv && view == 2) || (mcca && (view == 0 || view == 2)) ||
               !(sw || mccv || mcca)) {
        // In the two-channel views, channel 1 is divided by its scale. Plain techniques get 1 and
        // are drawn unchanged.
        const double d = ch1_scale(w);
        out.push_back(trace_points(m, w, 1, n, Curve_Color::Graph, crosses, [&](int32_t i) {
            return w.Y_Data[static_cast<size_t>(i)] / d;
        }));
    }

    // Second channel.
    if ((sw && view == 1) || tech == Tech_MCA || ((mccv || mcca) && (view == 1 || view == 2))) {
        // Draws channel 2 for Forward_Reverse view 1, for MCA, and for MCCV and MCCA views 1 and
        // 2. In view 2 it is drawn together with channel 1.
        if (const auto* aux = aux_of(g.Aux_Data_1, w.Slot)) {
            const double d2 = ch2_scale(w);
            out.push_back(trace_points(m, w, 1, n, Curve_Color::Black, crosses,
                                       [&](int32_t i) { return at(*aux, i) * sign / d2; }));
        }
    }

    // The reverse currents: the second sample of each pair.
    if (sw && view == 2) {
        // Forward_Reverse view 2 shows this array with the sign applied but no scale.
        if (const auto* aux = aux_of(g.Aux_Data_2, w.Slot))
            out.push_back(trace_points(m, w, 1, n, Curve_Color::Blue, crosses,
                                       [&](int32_t i) { return at(*aux, i) * sign; }));
    }
    return out;
}

// The colour of a transformed view's curve: channel 2's (as in the data views and the
// CH1/CH2 legend) while a two-channel window shows channel 2, the graph colour otherwise.
Curve_Color Transformed_Curve_Color(const Exp_Data& w) {
    return technique::has(w.EXParameters.Tech, technique::Channel_Scales) &&
                   w.EXParameters.Channel_View == 1
               ? Curve_Color::Black
               : Curve_Color::Graph;
}

std::vector<Curve_Trace> Alt_Curve(const Exp_Data& w) {
    const Plot_Mapping m = Mapping_Of(w);
    std::vector<Curve_Trace> out;
    // Alt_Y is drawn against X_Data for points 1..Points_Expected, with no crosses, whatever
    // Show_Points says.
    out.push_back(trace_points(m, w, 1, w.EXParameters.Points_Expected, Transformed_Curve_Color(w),
                               false, [&](int32_t i) { return w.Alt_Y[static_cast<size_t>(i)]; }));
    return out;
}

std::vector<Curve_Trace> Step_Regression_Curves(const Exp_Data& w, bool inverse) {
    const Plot_Mapping m = Mapping_Of(w);
    const bool mcca = w.EXParameters.Tech == Tech_MCCA;
    const double t1 = mcca ? w.MCCAParameters.T1 : w.CAParameters.T1;
    const double t2 = mcca ? w.MCCAParameters.T2 : w.CAParameters.T2;
    const auto& reg = mcca ? w.MCCAParameters.Reg_Results : w.CAParameters.Reg_Results;
    const int32_t n = std::min<int32_t>(w.EXParameters.Points_Expected, Last_Array_Index);
    // b is the point where the first step ends, in proportion to the step times. For example, n =
    // 100, T1 = 1 and T2 = 3 give b = 25. Zero total time gives b = 0, and the curve then has no
    // break.
    const int64_t b =
        (t1 + t2) == 0.0 ? 0 : static_cast<int64_t>(round_half_even(n * t1 / (t1 + t2)));

    // The two steps as two pieces; point b belongs to neither.
    Curve_Tracer t(m, w.Show_Points);
    for (int32_t i = 1; i <= n; ++i) {
        const double x = w.Alt_X[static_cast<size_t>(i)], y = w.Alt_Y[static_cast<size_t>(i)];
        // With b = 25, the pieces are points 1..24 and 26..100. Point 25 is placed but not joined,
        // and it shows only as a cross when Show_Points is set.
        if (i == 1 || i == b + 1) {
            t.move_to(x, y);
        } else if (i == b) {
            t.move_to(x, y); // crossed, not joined; the next step moves on again
        } else {
            t.line_to(x, y);
        }
    }
    // The regression lines come first, so that the measured curve is painted over them and
    // stays visible where a line runs through it.
    std::vector<Curve_Trace> out(2);
    out[1].color = Transformed_Curve_Color(w);
    out[1].lines = t.take_lines();
    out[1].crosses = t.take_crosses();

    // The regression lines of the two steps, across the plot.
    out[0].color = Curve_Color::Blue;
    out[0].dotted = true;
    // Reg_Results holds three values per step, with slope and intercept first. The inverse set
    // starts at entry 6, so steps read entries 0, 1 and 3, 4, or 6, 7 and 9, 10.
    const size_t base = inverse ? 6 : 0;
    const double x0 = m.plot.left;
    // The right end is the pixel column of X_Max, worked out the same way as Plot_Mapping::col.
    const double x1 =
        m.plot.left + round_half_even((static_cast<double>(w.X_Max) - w.X_Min) * m.x_scale);
    for (size_t step = 0; step < 2; ++step) {
        // Each line is evaluated at X_Min and X_Max in data units, so it spans the whole X range
        // before clipping.
        const double slope = reg[base + 3 * step], intercept = reg[base + 3 * step + 1];
        const double y0 = m.row(w.X_Min * slope + intercept);
        const double y1 = m.row(w.X_Max * slope + intercept);
        double ax = x0, ay = y0, bx = x1, by = y1;
        if (Clip_Segment(m.clip(), ax, ay, bx, by)) {
            out[0].lines.starts.push_back(out[0].lines.points.size());
            out[0].lines.points.push_back({round_to_int(ax), round_to_int(ay)});
            out[0].lines.points.push_back({round_to_int(bx), round_to_int(by)});
        }
    }
    return out;
}

// ---- live plot ---------------------------------------------------------------------------

namespace {

// The live plot's curves through the points start .. last (point 0 never drawn), each curve
// starting at its point `start`.
Live_Plot live_points(const Exp_Data& w, const App_Globals& g, int64_t start, int64_t last) {
    Live_Plot out;
    const auto& ex = w.EXParameters;
    const int tech = ex.Tech;
    // new_last tells the caller where the next live call should begin. anything marks that curves
    // were produced.
    out.new_last = static_cast<int32_t>(last);
    out.anything = true;
    const Plot_Mapping m = Mapping_Of(w);
    const double sign = ex.Sign;

    // Each call goes on from the last point of the previous one; point 0 is never drawn.
    auto walk = [&](Curve_Color color, auto value) {
        // A new tracer for each curve, so the channels never join one another.
        Curve_Tracer t(m, false);
        for (int64_t i = start; i <= last; ++i) {
            if (i == 0) continue;
            const double x = w.X_Data[static_cast<size_t>(i)];
            const double y = value(i);
            // The first point of a call only places the pen. The line_to that follows on the same
            // point adds nothing, and later points extend the run. With start at the previous last
            // point, the new piece joins the part already drawn.
            if (i == start || i == 1) t.move_to(x, y);
            t.line_to(x, y);
        }
        Curve_Trace c;
        c.color = color;
        c.lines = t.take_lines();
        out.curves.push_back(std::move(c));
    };

    // The full redraw divides only the two-channel techniques' curves by their scales; the
    // live plot does the same, so that both show one curve.
    const double d = ch1_scale(w);
    // Channel 1 uses the same scale division as Data_Curves, so the live and redrawn curves
    // coincide.
    walk(Curve_Color::Graph, [&](int64_t i) { return w.Y_Data[static_cast<size_t>(i)] / d; });
    // The pixel of the newest channel-1 point, clamped to the int16 range.
    out.last_point =
        m.to_pixel(w.X_Data[static_cast<size_t>(last)], w.Y_Data[static_cast<size_t>(last)] / d);

    if (technique::has(tech, technique::Aux1_Array)) {
        if (const auto* aux = aux_of(g.Aux_Data_1, w.Slot)) {
            const double d2 = ch2_scale(w);
            walk(Curve_Color::Black, [&](int64_t i) { return at(*aux, i) * sign / d2; });
        }
    }
    if (technique::has(tech, technique::Forward_Reverse)) {
        if (const auto* aux = aux_of(g.Aux_Data_2, w.Slot))
            walk(Curve_Color::Blue, [&](int64_t i) { return at(*aux, i) * sign; });
    }
    return out;
}

} // namespace

Live_Plot Plot_New_Points_Geometry(const Exp_Data& w, const App_Globals& g) {
    // Starts at the last point already drawn, so the new piece begins where the old one ended.
    const int32_t start = std::max<int32_t>(w.Last_Plotted, 0);
    // The receiver stores two samples per point for these.
    int64_t last = w.Point_Index;
    // Point_Index counts samples here, so 41 samples give 20 complete points.
    if (technique::has(w.EXParameters.Tech, technique::Two_Samples_Per_Point)) last /= 2;
    last = std::min<int64_t>(last, Last_Array_Index);
    // An unchanged count returns an empty result and keeps Last_Plotted, so the caller can call
    // this on every tick.
    if (last <= start) { // nothing new: nothing drawn, Last_Plotted kept
        Live_Plot out;
        out.new_last = w.Last_Plotted;
        return out;
    }
    return live_points(w, g, start, last);
}

bool Shows_Run_In_Progress(const Exp_Data& w, const App_Globals& g) {
    // True only while a run is active in this window's slot and the window holds no finished data.
    return g.Run_Active && g.Run_Slot == w.Slot && !w.Has_Data;
}

Live_Plot Received_Points_Geometry(const Exp_Data& w, const App_Globals& g) {
    // Redraws everything received so far from point 0, with the same curves as the live plot. With
    // fewer than one point it returns an empty Live_Plot.
    const int64_t last = std::min<int64_t>(w.Last_Plotted, Last_Array_Index);
    if (last < 1) return Live_Plot{};
    return live_points(w, g, 0, last);
}

// ---- peak marks --------------------------------------------------------------------------

namespace {

std::vector<Peak_Mark> peak_marks(const Exp_Data& w, int unit, const Page_Geometry* page) {
    std::vector<Peak_Mark> out;
    const auto& ex = w.EXParameters;
    const int tech = ex.Tech;
    // The MCCV combined view gets no marks, and neither does any window with peaks switched off.
    if (tech == Tech_MCCV && ex.Channel_View == 2) return out;
    if (!w.Show_Peaks) return out;

    const Plot_Mapping m = Mapping_Of(w);
    const Pixel_Rect clip = m.clip();
    const int offset = peak_offset(w);
    // The upper limit keeps offset + n within the peak tables for every mark n.
    const int count = std::clamp(peak_count(w), 0, Exp_Data::Peak_Table_Size - 1 - offset);
    const int16_t current = Plot_G().Current_Segment;
    // A Current_Segment of -1, or an open segment dialog, shows the peaks of every selected
    // segment; otherwise only the current segment's peaks are shown.
    const bool all_segments = current == -1 || Plot_G().Segment_Dialog_Showing;
    const double sign = ex.Sign;
    const double u = unit;
    const auto& X = w.X_Data;
    const auto& Y = w.Y_Data;
    auto X_at = [&](int32_t i) { return static_cast<double>(X[static_cast<size_t>(i)]); };
    auto Y_at = [&](int32_t i) { return static_cast<double>(Y[static_cast<size_t>(i)]); };
    auto valid = [](int64_t i) { return i >= 0 && i <= Last_Array_Index; };
    auto add = [](std::vector<Pixel_Line>& lines, const std::optional<Pixel_Line>& l) {
        if (l) lines.push_back(*l);
    };

    for (int n = 1; n <= count; ++n) {
        const size_t k = static_cast<size_t>(offset + n);
        const int seg = w.Peak_Segment[k];
        // A peak whose segment is out of range, or not selected, is skipped, as is one with any
        // index outside the arrays.
        if (seg < 0 || seg > 255 || !w.CV_Segments.test(static_cast<size_t>(seg))) continue;
        if (!(all_segments || seg == current)) continue;
        const int32_t p = w.Peak_Point[k], s = w.Peak_Start[k], e = w.Peak_End[k];
        if (!valid(p) || !valid(s) || !valid(e)) continue;

        Peak_Mark mark;
        mark.number = n;
        const double x = m.col(X_at(p)), y = m.row(Y_at(p));
        double t = w.Peak_Dir[k];
        // t sets which side of the peak the arrow stands on. A negative sign flips it, the same
        // flip that was applied to the curve.
        if (ex.Sign == -1) t = -t;

        // The arrow points at the peak from the side the peak stands out to.
        mark.label.text = "[" + std::to_string(n) + "]";
        if (page) {
            const double pu = page->unit;
            // A shaft and two barbs, all starting a short way from the peak. The page version
            // scales every distance by the page unit, so the arrow keeps its printed size.
            add(mark.arrow, Clipped_Line(clip, x, y - 5 * pu * t, x, y - 25 * pu * t));
            add(mark.arrow, Clipped_Line(clip, x, y - 5 * pu * t, x - 8 * pu, y - 15 * pu * t));
            add(mark.arrow, Clipped_Line(clip, x, y - 5 * pu * t, x + 8 * pu, y - 15 * pu * t));
            mark.arrow_color = Curve_Color::Blue;
            mark.label.x = Clamp_Pixel(std::nearbyint(x));
            mark.label.y = Clamp_Pixel(std::nearbyint(t == -1 ? y + 28 * pu : y - 78 * pu));
            mark.label.anchor = Text_Anchor::Top_Center;
        } else {
            // On screen, only the vertical distances scale with unit; the barbs spread a fixed 3
            // pixels.
            add(mark.arrow, Clipped_Line(clip, x, y - 2 * u * t, x, y - 9 * u * t));
            add(mark.arrow, Clipped_Line(clip, x, y - 2 * u * t, x - 3, y - 6 * u * t));
            add(mark.arrow, Clipped_Line(clip, x, y - 2 * u * t, x + 3, y - 6 * u * t));
            mark.label.x = Clamp_Pixel(w.To_Printer ? x - u : x);
            mark.label.y = Clamp_Pixel(y - 8 * u * t);
            // The label anchors to its foot above the peak and to its head below it, so the text
            // never covers the arrow.
            mark.label.anchor = t == -1 ? Text_Anchor::Top_Center : Text_Anchor::Bottom_Center;
        }

        // The baseline y at x.
        std::optional<double> slope; // plot-space slope of a straight baseline
        const int shape = ex.Peak_Shape;
        // Shape 0: a straight line from the start point, at the stored slope, to the peak's X,
        // then a vertical drop to the peak. The slope's sign flips when the start lies right of
        // the peak.
        if (shape == 0) {
            double ms = sign * w.Peak_Slope[k];
            if (X_at(s) > X_at(p)) ms = -ms;
            slope = ms;
            const double base_y = Y_at(s) + ms * (X_at(p) - X_at(s));
            add(mark.baseline, data_line(m, X_at(s), Y_at(s), X_at(p), base_y));
            add(mark.baseline, data_line(m, X_at(p), base_y, X_at(p), Y_at(p)));
        } else if (shape == 1) {
            // Shape 1: the chord from start to end. Its slope is reused for hatching, and points
            // with equal X give a flat slope.
            const double dx = X_at(e) - X_at(s);
            slope = dx == 0.0 ? 0.0 : (Y_at(e) - Y_at(s)) / dx;
            add(mark.baseline, data_line(m, X_at(s), Y_at(s), X_at(e), Y_at(e)));
        } else if (shape == 2) {
            // Shape 2: the start and end tangents, each run to the peak's X, joined by a vertical.
            // No single slope is kept, so this shape gets no hatching. Any other shape value draws
            // no baseline.
            const double xh = X_at(p);
            const double start_y = Y_at(s) + sign * w.Peak_Slope[k] * (xh - X_at(s));
            double me = sign * w.Peak_End_Slope[k];
            if (xh > X_at(e)) me = -me;
            const double end_y = Y_at(e) + me * (xh - X_at(e));
            add(mark.baseline, data_line(m, X_at(s), Y_at(s), xh, start_y));
            add(mark.baseline, data_line(m, X_at(e), Y_at(e), xh, end_y));
            add(mark.baseline, data_line(m, xh, start_y, xh, end_y));
        }

        // Hatching: grey verticals from the curve to the baseline.
        if (ex.Paint_Peaks && slope) {
            // Denser hatching is used except for the listed sweep techniques, which hatch every
            // 10th point.
            const int step = (tech == Tech_CV || tech == Tech_LSV || tech == Tech_LSSV) ? 10 : 2;
            const int32_t last = shape == 1 ? e : p;
            // The hatching stays two points inside each end, so a peak narrower than about five
            // points gets none.
            for (int64_t i = static_cast<int64_t>(s) + 2; i <= static_cast<int64_t>(last) - 2;
                 i += step) {
                const int32_t j = static_cast<int32_t>(i);
                const double base_y = Y_at(s) + *slope * (X_at(j) - X_at(s));
                add(mark.hatch, data_line(m, X_at(j), Y_at(j), X_at(j), base_y));
            }
        }
        out.push_back(std::move(mark));
    }
    return out;
}

} // namespace

std::vector<Peak_Mark> Peak_Marks(const Exp_Data& w, int unit) {
    return peak_marks(w, unit, nullptr);
}

std::vector<Peak_Mark> Page_Peak_Marks(const Exp_Data& w, const Page_Geometry& page) {
    return peak_marks(w, 1, &page);
}

// ---- small window steps ------------------------------------------------------------------

bool Prepare_Peak_Step(Exp_Data& w, const App_Globals& g) {
    // The result says whether the peak step can go on. A window without data always refuses.
    if (!w.Has_Data) return false;
    const auto& ex = w.EXParameters;
    const int tech = ex.Tech;
    // A set peak shape on a technique other than MCCV covers all segments, but Forward_Reverse
    // techniques qualify only while showing view 0.
    if (ex.Peak_Shape >= 0 && tech != Tech_MCCV) {
        Plot_G().Current_Segment = -1;
        return !(technique::has(tech, technique::Forward_Reverse) && ex.Channel_View != 0);
    }
    // MCCV copies the chosen channel into Y_Data with the sign applied: raw data for view 0, the
    // slot's aux array for view 1. This lets the peak step work on one array.
    if (tech == Tech_MCCV && ex.Channel_View != 2) {
        Plot_G().Current_Segment = -1;
        // A missing aux array reads as zeros through the empty static, so Y_Data is filled with 0
        // instead of being left unchanged.
        const std::vector<int32_t>* src = &w.Raw_Data;
        static const std::vector<int32_t> none;
        if (ex.Channel_View == 1) {
            src = aux_of(g.Aux_Data_1, w.Slot);
            if (!src) src = &none;
        }
        const int32_t n = std::min<int32_t>(ex.Points_Expected, Last_Array_Index);
        // Fills points 0..n inclusive, clamping each value to the int32 range.
        for (int32_t i = 0; i <= n; ++i) {
            const double v = at(*src, i) * ex.Sign;
            w.Y_Data[static_cast<size_t>(i)] = static_cast<int32_t>(std::clamp<double>(
                v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
        }
        return true;
    }
    return false;
}

bool Toggle_Show_Points(Exp_Data& w) {
    const int tech = w.EXParameters.Tech;
    // While a CA or MCCA regression view is shown, the toggle is refused and Show_Points keeps its
    // value.
    if ((tech == Tech_CA || tech == Tech_MCCA) && reg_on(w) != 0) return false;
    w.Show_Points = !w.Show_Points;
    return true;
}
