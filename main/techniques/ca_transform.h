// The transformed views of a chronoamperometry window (CA, or MCCA showing one channel) and
// their straight-line fits, with no drawing:
//   view 0 the data, 1 the charge against time (Q vs T), 2 the charge against the square
//   root of time, each step integrated from zero (an Anson plot), 3 the current against the
//   reciprocal square root of time (a Cottrell plot).
// A view fills Alt_X and Alt_Y (points 1..N), the axis labels and ranges, and rescales the
// shown values by powers of ten so that the axis texts stay readable; the factors give the
// true values back (true = shown × factor). The fits of views 2 and 3 take the last part of
// each step and keep slope, intercept and r in the record's Reg_Results, in shown units.
#pragma once

#include "records/exp_data.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ca_transform {

constexpr int16_t View_Data = 0;
constexpr int16_t View_Q_vs_T = 1;
constexpr int16_t View_Q_vs_Sqrt_T = 2;
constexpr int16_t View_I_vs_Inv_Sqrt_T = 3;

// A current of this many counts is the full-scale current.
constexpr double Full_Scale_Count = 32767.0;

// True for CA and MCCA windows.
bool Is_CA_Window(const Exp_Data& w);
// The view (Reg_On) of the window's record; 0 for other techniques.
int16_t View_Of(const Exp_Data& w);

// The full-scale current in amperes of the data shown: CA by its full-scale index, in the
// high-current accessory's ranges when the window ran with it; MCCA by the range of the
// channel shown (channel 2 while Channel_View is 1).
double Shown_Full_Scale_Amps(const Exp_Data& w);
// The sample interval in seconds: the step interval of the record's Interval_Index.
double Sample_Interval(const Exp_Data& w);
// The last point of step 1: round(n × T1 / (T1 + T2)), half to even; 0 without step time.
int32_t Step_Boundary(const Exp_Data& w, int32_t n);
// N = Points_Expected within the data arrays.
int32_t Point_Count(const Exp_Data& w);

// The rescaling of the shown values: true value = shown value × factor, each factor a
// power of ten (10^exponent).
struct Factors {
    double y = 1.0, x = 1.0;
    int y_exponent = 0, x_exponent = 0;
};

// " xE-3" for exponent −3, " xE0" for 0 (the label's scale suffix).
std::string Exponent_Suffix(int exponent);

// Computes view 0..3 of the window: sets Reg_On, Alt_X, Alt_Y, the labels and the ranges
// (view 0 only the x range: the caller's auto zoom gives back labels and y range). Returns
// the factors of the view (1 for views 0 and 1's x). Other views change nothing.
Factors Convert_CA_Data(Exp_Data& w, int16_t view);

// ---- fits ------------------------------------------------------------------------------------

// Weights of the fit: 0 "1", 1 "1/x", 2 "1/(x^2)".
extern const std::array<const char*, 3> Weight_Texts;

struct Line_Fit {
    double slope = 0.0, intercept = 0.0;
    double r = 0.0; // never negative
};

// The weighted straight-line fit of y[1..count] on x[1..count], the weights going to
// weights[1..count] (the arrays hold at least count + 1 entries). fit.r comes in as the
// previous value and is kept when the y have no spread (a horizontal line). Points whose
// weight cannot be formed (1/x at x = 0) count with weight 0. When every counted x is the
// same, no slope exists: slope 0, intercept the weighted mean of y, r 0.
void Lin_Reg(const std::vector<double>& x, const std::vector<double>& y,
             std::vector<double>& weights, int weight_kind, int count, Line_Fit& fit);

// The regression window's arrays (64001 entries each).
struct Reg_Arrays {
    std::vector<double> Reg_X, Reg_Y, Reg_W;
    Reg_Arrays();
};

struct Reg_Settings {
    int window_percent = 80; // "R - Window": the share of each step fitted, 10..90
    int weight_kind = 0;     // index of Weight_Texts
};

// The points of each step that a window of p percent fits, first..last inclusive (empty when
// last < first): step 1 from round((100 − p) × b / 100) to b − 1, step 2 from
// round((100 − p) × (N − b) / 100) + b to N − 1. A fit never takes point 0 nor, for step 2,
// a point of step 1.
struct Fit_Span {
    int32_t first = 0, last = -1;
};
std::array<Fit_Span, 2> Fit_Spans(int32_t n, int32_t b, int window_percent);

// Calc_Reg: for CA or MCCA in view 2 or 3, the fits of both steps into Reg_Results (the
// view's block of six) and the result lines in true units (slopes × y factor / x factor,
// intercepts × y factor). Other views fit nothing and give the two separator lines only.
struct Reg_Output {
    bool fitted = false;
    std::vector<std::string> lines;
};
Reg_Output Calc_Reg(Exp_Data& w, const Factors& factors, const Reg_Settings& settings,
                    Reg_Arrays& arrays);

// The result lines of the window's view from its Reg_Results: for view 2 "Q_vs_sqrt(T)
// Slope 1 = ", "Q_vs_sqrt(T) intercept 1= ", "Q_vs_sqrt(T) r 1 = ", 24 "-", the three lines
// of step 2 and 32 "=" (view 3 "I_vs_1/sqrt(T)" alike); only the two separators for any
// other view. Numbers in the program's real-number text.
std::vector<std::string> Result_Lines(const Exp_Data& w, const Factors& factors);

// ---- export ----------------------------------------------------------------------------------

// The file name suffix of view 1..3's export: "_CA_" (CA) or "_CH1_MCCA_" / "_CH2_MCCA_"
// (MCCA by the channel shown), then "Q_vs_T.dat", "Q_vs_sqT.dat" or "I_vs_1sqT.dat". Empty
// for other views and techniques.
std::string Export_Suffix(const Exp_Data& w, int16_t view);

// The shown curve of view 1..3 as text lines: X_Label ", " Y_Label, then for i = 1..N the
// x and y in the program's real-number text joined by ", " (x the time i × Δt in seconds for
// view 1, Alt_X for views 2 and 3; y Alt_Y as shown).
std::vector<std::string> Export_Lines(const Exp_Data& w, int16_t view);

} // namespace ca_transform
