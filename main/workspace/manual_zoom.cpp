/*
 * Converts between the window's stored x and count ranges and the limits the Manual Zoom edits
 * show. A per-technique factor scales x, and Count_To_Axis turns counts into the y axis unit.
 * Manual_Zoom_Apply maps typed limits back linearly onto the current ranges, and Set_Window_Ranges
 * stores them. The shown limits passed to Manual_Zoom_Apply must be the ones the edits were filled
 * from, since typed values are mapped relative to them.
 */
#include "workspace/manual_zoom.h"

#include "records/golb_var.h"
#include "records/real_text.h"
#include "records/technique_table.h"
#include "workspace/graph_geometry.h"
#include "workspace/mouse_tools.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace golb;

namespace {

// A run without points gives 1, so x units pass unchanged; e.g. a time limit of 10 over 500 points
// gives 0.02 per point.
double per_point(double total, int32_t points) {
    return points > 0 ? total / points : 1.0;
}

// value mapped from [from_lo, from_hi] onto [to_lo, to_hi].
double map_linear(double value, double from_lo, double from_hi, double to_lo, double to_hi) {
    // Callers must keep from_lo != from_hi; e.g. 5 on [0, 10] onto [100, 200] gives 150.
    return (value - from_lo) * (to_hi - to_lo) / (from_hi - from_lo) + to_lo;
}

} // namespace

Zoom_Limits Window_Ranges(const Exp_Data& w) {
    return {static_cast<double>(w.X_Min), static_cast<double>(w.X_Max),
            static_cast<double>(w.Y_Min), static_cast<double>(w.Y_Max)};
}

double Zoom_Factor_Of(const Exp_Data& w) {
    const int32_t n = w.EXParameters.Points_Expected;
    switch (w.EXParameters.Tech) {
    case Tech_CPE:
        return per_point(w.CPEParameters.Time_Limit, n);
    case Tech_DCPA:
        return per_point(w.DCPAParameters.Time_Limit, n);
    case Tech_MCA:
        return per_point(w.MCAParameters.Time_Limit, n);
    case Tech_CP:
        return per_point(w.CPParameters.Time, n);
    case Tech_OP:
        return per_point(w.OPParameters.Time, n);
    case Tech_CA: {
        const auto& ca = w.CAParameters;
        // With Time_Unit 0 the interval is divided by 0.001, i.e. multiplied by 1000; e.g. 0.5
        // becomes 500.
        const double t = ca.Time_Unit == 0 ? ca.Run_Interval / 0.001 : ca.Run_Interval;
        if (ca.Reg_On == 2) return std::sqrt(t);
        // The t > 0 test keeps a zero or negative interval from a division by zero or a root of a
        // negative; it gives 1 then.
        if (ca.Reg_On == 3) return t > 0.0 ? 1.0 / std::sqrt(t) : 1.0;
        return t;
    }
    default:
        return 1.0;
    }
}

Zoom_Limits Shown_Limits(const Exp_Data& w, const Zoom_Limits& saved, double factor) {
    Zoom_Limits s;
    // Pixel width over pixels per x unit gives the visible span in data units; a zero scale gives
    // a zero span. Only the saved lower edges are used: e.g. 400 px at X_Scale 2 spans 200 units,
    // so a saved x_min of 100 with factor 0.02 shows 2 to 6.
    const double width = w.X_Scale != 0.0 ? (w.Plot_Right - w.Plot_Left) / w.X_Scale : 0.0;
    const double height = w.Y_Scale != 0.0 ? (w.Plot_Bottom - w.Plot_Top) / w.Y_Scale : 0.0;
    s.x_min = saved.x_min * factor;
    s.x_max = (saved.x_min + width) * factor;
    s.y_min = Count_To_Axis(w, saved.y_min);
    s.y_max = Count_To_Axis(w, saved.y_min + height);
    return s;
}

std::array<std::string, 4> Shown_Texts(const Zoom_Limits& shown) {
    // Tick_Text is fixed point in the C locale, cut to 10 characters.
    return {Tick_Text(shown.x_min, 0), Tick_Text(shown.x_max, 0), Tick_Text(shown.y_min, 1),
            Tick_Text(shown.y_max, 1)};
}

bool Left_Is_Larger(const Exp_Data& w) {
    return technique::has(w.EXParameters.Tech, technique::Potential_Axis) &&
           w.EXParameters.Sign == 1;
}

Manual_Zoom_Result Manual_Zoom_Apply(const Exp_Data& w, const Zoom_Limits& shown,
                                     const std::array<std::string, 4>& texts) {
    Manual_Zoom_Result r;
    std::array<double, 4> v{};
    for (size_t i = 0; i < 4; ++i)
        if (!parse_real(texts[i], v[i])) return r;
    double left = v[0], right = v[1], lower = v[2], upper = v[3];
    const bool larger_left = Left_Is_Larger(w);
    // With the larger value expected on the left, the pair is out of order when left < right;
    // swap_x tells the dialog to exchange its edits.
    if (larger_left ? left < right : left > right) {
        std::swap(left, right);
        r.swap_x = true;
    }
    if (lower > upper) {
        std::swap(lower, upper);
        r.swap_y = true;
    }
    // Set before the span check so that a shown range of zero width or height, which map_linear
    // cannot divide by, reports Too_Small; a parse failure above leaves Not_A_Number.
    r.outcome = Manual_Zoom_Result::Outcome::Too_Small;
    if (shown.x_max == shown.x_min || shown.y_max == shown.y_min) return r;
    const double x_lo = map_linear(left, shown.x_min, shown.x_max, w.X_Min, w.X_Max);
    const double x_hi = map_linear(right, shown.x_min, shown.x_max, w.X_Min, w.X_Max);
    const double y_lo = map_linear(lower, shown.y_min, shown.y_max, w.Y_Min, w.Y_Max);
    const double y_hi = map_linear(upper, shown.y_min, shown.y_max, w.Y_Min, w.Y_Max);
    // E.g. shown x 0 to 100 over a window x range of 0 to 1000 maps typed 20 and 30 to 200 and
    // 300; that span of 100 exceeds 6, so with a wide enough y span the outcome is Applied.
    r.range = {std::nearbyint(x_lo), std::nearbyint(x_hi), std::nearbyint(y_lo),
               std::nearbyint(y_hi)};
    if (std::fabs(r.range.x_max - r.range.x_min) > 6 &&
        std::fabs(r.range.y_max - r.range.y_min) > 6)
        r.outcome = Manual_Zoom_Result::Outcome::Applied;
    return r;
}

void Set_Window_Ranges(Exp_Data& w, const Zoom_Limits& r) {
    // Delegates to the real-valued overload, which rounds each limit and recomputes the scales.
    Apply_Zoom_Range(w, r.x_min, r.x_max, r.y_min, r.y_max);
}
