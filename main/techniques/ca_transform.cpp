/*
 * Turns a CA or MCCA window's raw current counts into a chosen view: charge against time, each
 * step's charge against root time, or current against inverse root time. Results go into `Alt_X`
 * and `Alt_Y` at points 1..n, with labels and axis ranges, and the powers of ten applied are
 * returned as `Factors`. `Calc_Reg` then fits a line to each step of a shown root view and stores
 * slope, intercept and r in the record's 12-slot `Reg_Results`, six slots per root view.
 * `Result_Lines` prints those values with the factors undone. `Export_Suffix` and `Export_Lines`
 * name and write the shown view.
 */
#include "techniques/ca_transform.h"

#include "techniques/semi_transform.h"

#include "records/golb_var.h"
#include "records/real_text.h"
#include "techniques/step_run_data.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ca_transform {

using namespace golb;

namespace {

// Rescaling stops after this many rounds whatever the values do: 30 decades of x (15 of
// y in steps of 1000) are more than any run can need.
constexpr int Max_Rescale_Rounds = 30;

// Pointers reach into the window's own CA or MCCA record, so writes through them change it; the
// times and interval are copies.
struct Step_Record {
    int16_t* Reg_On;
    int16_t T1, T2;
    int16_t Interval_Index;
    std::array<double, 12>* Reg_Results;
};

Step_Record record_of(Exp_Data& w) {
    // Any technique other than MCCA reads the CA record.
    if (w.EXParameters.Tech == Tech_MCCA) {
        MCCAParameters& r = w.MCCAParameters;
        return {&r.Reg_On, r.T1, r.T2, r.Interval_Index, &r.Reg_Results};
    }
    CAParameters& r = w.CAParameters;
    return {&r.Reg_On, r.T1, r.T2, r.Interval_Index, &r.Reg_Results};
}

double power_of_ten(int exponent) {
    return std::pow(10.0, exponent);
}

// The charge of the trapezoids from point `from` (whose charge is `start`) to `to`.
void integrate(Exp_Data& w, int32_t from, int32_t to, double start, double per_count) {
    // For example, counts 2 and 4 with `per_count` 0.5 add (2 + 4) × 0.5 × 0.5 = 1.5 to the
    // previous charge.
    w.Alt_Y[static_cast<size_t>(from)] = start;
    for (int32_t i = from + 1; i <= to; ++i) {
        const auto k = static_cast<size_t>(i);
        w.Alt_Y[k] =
            w.Alt_Y[k - 1] + (double(w.Y_Data[k]) + double(w.Y_Data[k - 1])) * 0.5 * per_count;
    }
}

struct Extremes {
    // These start values mean an empty span returns lowest above highest.
    double lowest = 1e7, highest = -1e7;
};

Extremes extremes(const std::vector<double>& a, int32_t first, int32_t last) {
    Extremes e;
    for (int32_t i = first; i <= last; ++i) {
        e.lowest = std::min(e.lowest, a[static_cast<size_t>(i)]);
        e.highest = std::max(e.highest, a[static_cast<size_t>(i)]);
    }
    return e;
}

// Multiplies Alt_Y[1..n] by `step` while its largest magnitude is below 1 and not above
// `target`; returns the exponent of the y factor (0 or negative). Values that are all 0, or
// not finite, are left as they are: they could never reach the target.
int rescale_y(Exp_Data& w, int32_t n, double step, double target, int decade_per_step) {
    const Extremes e = extremes(w.Alt_Y, 1, n);
    double m = std::max(std::fabs(e.lowest), std::fabs(e.highest));
    // `!(m < 1)` also catches NaN and infinity. For example, m = 0.0004 with step 1000 and target
    // 1 goes to 0.4 and then to 400, giving exponent -6; m = 0.05 with step 10 and target 10 stops
    // at 50 with exponent -3.
    if (n < 1 || !(m < 1) || !(m > 0)) return 0;
    int exponent = 0;
    for (int round = 0; round < Max_Rescale_Rounds && !(m > target); ++round) {
        for (int32_t i = 1; i <= n; ++i)
            w.Alt_Y[static_cast<size_t>(i)] *= step;
        m *= step;
        exponent -= decade_per_step;
    }
    return exponent;
}

// The y range of a shown curve: a fifth of each extreme beyond it (1.2 × min and 1.2 × max
// for a curve of both signs), never inside the curve: an all-positive charge gets its
// bottom below its smallest value, not above it.
void set_y_range(Exp_Data& w, int32_t n) {
    if (n < 1) {
        w.Y_Min = -1;
        w.Y_Max = 1;
        return;
    }
    const Extremes e = extremes(w.Alt_Y, 1, n);
    semi_transform::Y_Range_Around(e.lowest, e.highest, w.Y_Min, w.Y_Max);
    if (w.Y_Min == w.Y_Max) { // a flat zero line still gets an axis
        w.Y_Min -= 1;
        w.Y_Max += 1;
    }
}

// x of view 2 (root) or 3 (inverse root) at sample interval dt.
void fill_x(Exp_Data& w, int32_t n, int32_t b, double dt, bool inverse) {
    // Before the boundary b, x is sqrt(k·dt) or its inverse. After b, view 2 uses sqrt(b·dt) +
    // sqrt((l−b)·dt) − sqrt(l·dt) and view 3 uses 1/sqrt((l−b)·dt) − 1/sqrt(l·dt), so both steps
    // share one axis.
    w.Alt_X[0] = 0.0;
    const double root_b = std::sqrt(b * dt);
    for (int32_t k = 1; k <= std::min(b, n); ++k) {
        const double root = std::sqrt(k * dt);
        w.Alt_X[static_cast<size_t>(k)] = inverse ? 1.0 / root : root;
    }
    for (int32_t l = b + 1; l <= n; ++l) {
        const double since_step = std::sqrt((l - b) * dt), since_start = std::sqrt(l * dt);
        w.Alt_X[static_cast<size_t>(l)] =
            inverse ? 1.0 / since_step - 1.0 / since_start : root_b + since_step - since_start;
    }
}

double largest_x(const Exp_Data& w, int32_t n) {
    return extremes(w.Alt_X, 0, n).highest;
}

// The x of views 2 and 3 with their rescaling: each round shows x ten times larger (the
// square root of a hundredfold interval for view 2, of a hundredth of it for view 3, whose
// x falls as the interval grows) until the largest x exceeds 10. View 2 rescales only an x
// below 1, view 3 an x below 10. An x that cannot grow (every x 0: a first step too short to
// hold a point) is left as it is. Returns the exponent of the x factor.
int x_of_root_view(Exp_Data& w, int32_t n, int32_t b, double dt, bool inverse) {
    fill_x(w, n, b, dt, inverse);
    double largest = largest_x(w, n);
    const double enter = inverse ? 10.0 : 1.0;
    // For example, a view 2 largest x of 0.5 becomes 5 with dt × 100 (exponent -1) and then 50
    // (exponent -2).
    if (!(largest < enter) || !(largest > 0)) return 0;
    int exponent = 0;
    double scaled_dt = dt;
    for (int round = 0; round < Max_Rescale_Rounds && !(largest > 10); ++round) {
        scaled_dt = inverse ? scaled_dt / 100.0 : scaled_dt * 100.0;
        --exponent;
        fill_x(w, n, b, scaled_dt, inverse);
        largest = largest_x(w, n);
    }
    return exponent;
}

} // namespace

// ---- window values -------------------------------------------------------------------------

bool Is_CA_Window(const Exp_Data& w) {
    return w.EXParameters.Tech == Tech_CA || w.EXParameters.Tech == Tech_MCCA;
}

int16_t View_Of(const Exp_Data& w) {
    // Any other technique gives 0.
    if (w.EXParameters.Tech == Tech_CA) return w.CAParameters.Reg_On;
    if (w.EXParameters.Tech == Tech_MCCA) return w.MCCAParameters.Reg_On;
    return 0;
}

double Shown_Full_Scale_Amps(const Exp_Data& w) {
    if (w.EXParameters.Tech == Tech_MCCA) {
        // MCCA uses the gain of the channel on view: `Channel_View` 1 reads the second gain
        // record, any other value the first. CA uses the HCB9 table when its flag is 1. Each index
        // is clamped into its table.
        const Gain_Filter_Cap& gf = w.EXParameters.Channel_View == 1 ? w.MCCAParameters.Gain_Filter2
                                                                     : w.MCCAParameters.Gain_Filter;
        return FS_Amps[static_cast<size_t>(std::clamp<int>(gf.FS_Index, 0, FS_Count - 1))];
    }
    const int16_t index = w.CAParameters.Gain_Filter.FS_Index;
    if (w.EXParameters.HCB9_Flag == 1)
        return HCB9_FS_Amps[static_cast<size_t>(std::clamp<int>(index, 0, HCB9_FS_Count - 1))];
    return FS_Amps[static_cast<size_t>(std::clamp<int>(index, 0, FS_Count - 1))];
}

double Sample_Interval(const Exp_Data& w) {
    // The index is clamped, so a bad stored index still yields a table interval.
    const int16_t index = w.EXParameters.Tech == Tech_MCCA ? w.MCCAParameters.Interval_Index
                                                           : w.CAParameters.Interval_Index;
    return step_tables::Step_Intervals[static_cast<size_t>(
        std::clamp<int>(index, 0, step_tables::Interval_Count - 1))];
}

int32_t Step_Boundary(const Exp_Data& w, int32_t n) {
    const bool mcca = w.EXParameters.Tech == Tech_MCCA;
    const double t1 = mcca ? w.MCCAParameters.T1 : w.CAParameters.T1;
    const double t2 = mcca ? w.MCCAParameters.T2 : w.CAParameters.T2;
    // Two zero times give boundary 0. Otherwise, e.g. n = 100, T1 = 1, T2 = 3 gives round(25) =
    // 25.
    if (t1 + t2 == 0.0) return 0;
    return std::clamp<int32_t>(Round_To_Int32(n * t1 / (t1 + t2)), 0, n);
}

int32_t Point_Count(const Exp_Data& w) {
    // Points run 1..n, so n must stay at most one below the smallest array size.
    const size_t capacity = std::min({w.Y_Data.size(), w.Alt_X.size(), w.Alt_Y.size()});
    if (capacity == 0) return 0;
    return static_cast<int32_t>(
        std::clamp<int64_t>(w.EXParameters.Points_Expected, 0, static_cast<int64_t>(capacity) - 1));
}

std::string Exponent_Suffix(int exponent) {
    // For example, -6 gives " xE-6" and 3 gives " xE3".
    std::string text = " xE";
    if (exponent < 0) text += '-';
    text += std::to_string(exponent < 0 ? -exponent : exponent);
    return text;
}

// ---- the views -----------------------------------------------------------------------------

Factors Convert_CA_Data(Exp_Data& w, int16_t view) {
    Factors f;
    // A non-CA window or a view out of range returns the default factors and changes nothing.
    if (!Is_CA_Window(w) || view < View_Data || view > View_I_vs_Inv_Sqrt_T) return f;
    const Step_Record rec = record_of(w);
    *rec.Reg_On = view;
    const int32_t n = Point_Count(w);
    w.X_Min = 0;
    w.X_Max = n;
    if (view == View_Data) return f;

    const double dt = Sample_Interval(w);
    // Full-scale amps over `Full_Scale_Count` gives amps per count; times the interval dt, each
    // count contributes charge over one sample.
    const double per_count = Shown_Full_Scale_Amps(w) * dt / Full_Scale_Count;
    const int32_t b = Step_Boundary(w, n);
    w.Alt_Y[0] = 0.0;

    if (view == View_Q_vs_T) {
        w.X_Label = "Time [Sec]";
        w.Y_Label = "Charge (C)";
        integrate(w, 0, n, 0.0, per_count);
        // Charge grows by 1000 per round (three decades) until its largest magnitude is above 1.
        f.y_exponent = rescale_y(w, n, 1000.0, 1.0, 3);
        f.y = power_of_ten(f.y_exponent);
        set_y_range(w, n);
        w.Y_Label += Exponent_Suffix(f.y_exponent);
        return f;
    }

    const bool inverse = view == View_I_vs_Inv_Sqrt_T;
    if (!inverse) {
        w.Y_Label = "Charge (C)";
        w.X_Label = "Sqrt(Time [Sec])";
        // Each step counts its own charge: step 2 starts again from 0 after point b.
        integrate(w, 0, b, 0.0, per_count);
        // When b is n, the second step has no points and is skipped.
        if (b + 1 <= n) integrate(w, b + 1, n, 0.0, per_count);
        f.y_exponent = rescale_y(w, n, 1000.0, 1.0, 3);
    } else {
        w.X_Label = "1/Sqrt(Time [Sec])";
        w.Y_Label = "Current (A)";
        const double amps_per_count = Shown_Full_Scale_Amps(w) / Full_Scale_Count;
        for (int32_t i = 1; i <= n; ++i)
            w.Alt_Y[static_cast<size_t>(i)] = amps_per_count * w.Y_Data[static_cast<size_t>(i)];
        // Current grows by 10 per round (one decade) until its largest magnitude is above 10.
        f.y_exponent = rescale_y(w, n, 10.0, 10.0, 1);
    }
    f.x_exponent = x_of_root_view(w, n, b, dt, inverse);
    // The factors are 10 to the exponents, so 1 or less; `Result_Lines` divides them back out.
    f.y = power_of_ten(f.y_exponent);
    f.x = power_of_ten(f.x_exponent);
    set_y_range(w, n);
    w.Y_Label += Exponent_Suffix(f.y_exponent);
    if (f.x_exponent != 0) w.X_Label += Exponent_Suffix(f.x_exponent);
    w.X_Min = 0;
    w.X_Max = Round_To_Int32(largest_x(w, n) + 0.1);
    if (w.X_Max <= w.X_Min) w.X_Max = w.X_Min + 1; // every x 0: still an axis
    return f;
}

// ---- fits ----------------------------------------------------------------------------------

const std::array<const char*, 3> Weight_Texts = {"1", "1/x", "1/(x^2)"};

// The fit arrays start zeroed at `Array_Size`; points go in from index 1.
Reg_Arrays::Reg_Arrays() : Reg_X(Array_Size, 0.0), Reg_Y(Array_Size, 0.0), Reg_W(Array_Size, 0.0) {}

void Lin_Reg(const std::vector<double>& x, const std::vector<double>& y,
             std::vector<double>& weights, int weight_kind, int count, Line_Fit& fit) {
    // `count` is clamped so index `count` exists in all three arrays.
    count = std::clamp<int>(count, 0,
                            static_cast<int>(std::min({x.size(), y.size(), weights.size()})) - 1);
    double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    double x_low = std::numeric_limits<double>::infinity(), x_high = -x_low;
    for (int i = 1; i <= count; ++i) {
        const auto k = static_cast<size_t>(i);
        double wt = 1.0;
        // With x = 0 a 1/x or 1/x² weight is infinite; it becomes 0, is still stored, and the
        // point is left out of the sums.
        if (weight_kind == 1) wt = 1.0 / x[k];
        if (weight_kind == 2) wt = 1.0 / (x[k] * x[k]);
        if (!std::isfinite(wt)) wt = 0.0;
        weights[k] = wt;
        if (wt == 0.0) continue;
        sw += wt;
        sx += wt * x[k];
        sy += wt * y[k];
        sxx += wt * x[k] * x[k];
        sxy += wt * x[k] * y[k];
        x_low = std::min(x_low, x[k]);
        x_high = std::max(x_high, x[k]);
    }

    fit.slope = 0.0;
    fit.intercept = 0.0;
    // A slope needs two different x: with every x the same the denominator is zero in
    // exact arithmetic, and rounding would make any number of it.
    if (sw != 0.0 && x_low < x_high) {
        // Both parts are negated from the usual weighted form, so the sign cancels. For example, x
        // = 1, 2, 3 and y = 2, 4, 6 with weight 1 give (24 − 28) / (12 − 14) = 2 and intercept 4 −
        // 2 × 2 = 0.
        const double denominator = sx * sx / sw - sxx;
        if (denominator != 0.0) fit.slope = (sy * sx / sw - sxy) / denominator;
    }
    if (sw != 0.0) fit.intercept = sy / sw - fit.slope * sx / sw;

    const double mean = sw != 0.0 ? sy / sw : 0.0;
    double explained = 0, total = 0;
    for (int i = 1; i <= count; ++i) {
        const auto k = static_cast<size_t>(i);
        const double wt = weights[k];
        const double e = fit.intercept + fit.slope * x[k] - mean;
        const double d = y[k] - mean;
        explained += wt * e * e;
        total += wt * d * d;
    }
    // With zero total spread `r` is left as the caller passed it in.
    if (total != 0.0) fit.r = std::sqrt(std::fabs(explained / total));
}

std::array<Fit_Span, 2> Fit_Spans(int32_t n, int32_t b, int window_percent) {
    // Each span keeps the last `window_percent` of its step. For example, n = 100, b = 25 and
    // window 60 give spans 10..24 and 55..99; points b and n are never fitted.
    const double keep_out = 100.0 - window_percent;
    std::array<Fit_Span, 2> spans;
    spans[0].first = std::max<int32_t>(1, Round_To_Int32(keep_out * b / 100.0));
    spans[0].last = b - 1;
    spans[1].first = std::max<int32_t>(b + 1, Round_To_Int32(keep_out * (n - b) / 100.0) + b);
    spans[1].last = n - 1;
    return spans;
}

Reg_Output Calc_Reg(Exp_Data& w, const Factors& factors, const Reg_Settings& settings,
                    Reg_Arrays& arrays) {
    Reg_Output out;
    const int16_t view = View_Of(w);
    const bool root_view =
        Is_CA_Window(w) && (view == View_Q_vs_Sqrt_T || view == View_I_vs_Inv_Sqrt_T);
    if (root_view) {
        const Step_Record rec = record_of(w);
        // Results are laid out as slope, intercept and r for step 1, then for step 2, from slot 0
        // for the root-time charge view and slot 6 for the inverse view.
        const size_t base = view == View_I_vs_Inv_Sqrt_T ? 6 : 0;
        std::array<double, 12>& results = *rec.Reg_Results;
        const int32_t n = Point_Count(w);
        const auto spans = Fit_Spans(n, Step_Boundary(w, n), settings.window_percent);
        for (size_t step = 0; step < 2; ++step) {
            int count = 0;
            for (int32_t i = spans[step].first; i <= spans[step].last; ++i) {
                ++count;
                arrays.Reg_X[static_cast<size_t>(count)] = w.Alt_X[static_cast<size_t>(i)];
                arrays.Reg_Y[static_cast<size_t>(count)] = w.Alt_Y[static_cast<size_t>(i)];
            }
            Line_Fit fit;
            // The stored r is passed in, so a step whose values do not vary keeps its previous r.
            fit.r = results[base + 3 * step + 2];
            Lin_Reg(arrays.Reg_X, arrays.Reg_Y, arrays.Reg_W, settings.weight_kind, count, fit);
            results[base + 3 * step] = fit.slope;
            results[base + 3 * step + 1] = fit.intercept;
            results[base + 3 * step + 2] = fit.r;
        }
        out.fitted = true;
    }

    // Lines are built even when no fit was made.
    out.lines = Result_Lines(w, factors);
    return out;
}

std::vector<std::string> Result_Lines(const Exp_Data& w, const Factors& factors) {
    std::vector<std::string> lines;
    const int16_t view = View_Of(w);
    const bool root_view =
        Is_CA_Window(w) && (view == View_Q_vs_Sqrt_T || view == View_I_vs_Inv_Sqrt_T);
    const auto& results = w.EXParameters.Tech == Tech_MCCA ? w.MCCAParameters.Reg_Results
                                                           : w.CAParameters.Reg_Results;
    const size_t base = view == View_I_vs_Inv_Sqrt_T ? 6 : 0;
    auto add_step = [&](int step) {
        if (!root_view) return;
        const std::string name = view == View_Q_vs_Sqrt_T ? "Q_vs_sqrt(T)" : "I_vs_1/sqrt(T)";
        const std::string k = std::to_string(step + 1);
        const size_t at = base + 3 * static_cast<size_t>(step);
        // Step 1's intercept line has no blank before its "=".
        lines.push_back(name + " Slope " + k + " = " +
                        format_real(results[at] * factors.y / factors.x));
        lines.push_back(name + " intercept " + k + (step == 0 ? "= " : " = ") +
                        format_real(results[at + 1] * factors.y));
        lines.push_back(name + " r " + k + " = " + format_real(results[at + 2]));
    };
    add_step(0);
    // The separators are always added, so a view without a fit gives just the two rule lines.
    lines.push_back(std::string(24, '-'));
    add_step(1);
    lines.push_back(std::string(32, '='));
    return lines;
}

// ---- export --------------------------------------------------------------------------------

std::string Export_Suffix(const Exp_Data& w, int16_t view) {
    static const char* const names[] = {"Q_vs_T.dat", "Q_vs_sqT.dat", "I_vs_1sqT.dat"};
    if (view < View_Q_vs_T || view > View_I_vs_Inv_Sqrt_T) return {};
    std::string prefix;
    if (w.EXParameters.Tech == Tech_CA)
        prefix = "_CA_";
    else if (w.EXParameters.Tech == Tech_MCCA)
        prefix = w.EXParameters.Channel_View == 1 ? "_CH2_MCCA_" : "_CH1_MCCA_";
    else
        return {};
    // For example, MCCA on channel view 1 with the root-time charge view gives
    // "_CH2_MCCA_Q_vs_sqT.dat".
    return prefix + names[view - 1];
}

std::vector<std::string> Export_Lines(const Exp_Data& w, int16_t view) {
    std::vector<std::string> lines;
    if (view < View_Q_vs_T || view > View_I_vs_Inv_Sqrt_T) return lines;
    const int32_t n = Point_Count(w);
    const double dt = Sample_Interval(w);
    lines.reserve(static_cast<size_t>(n) + 1);
    // The header carries the labels as shown, with any exponent suffix.
    lines.push_back(w.X_Label + ", " + w.Y_Label);
    for (int32_t i = 1; i <= n; ++i) {
        const auto k = static_cast<size_t>(i);
        // The charge-versus-time view never fills `Alt_X`, so its x is computed as i·dt here.
        const double x = view == View_Q_vs_T ? i * dt : w.Alt_X[k];
        lines.push_back(format_real(x) + ", " + format_real(w.Alt_Y[k]));
    }
    return lines;
}

} // namespace ca_transform
