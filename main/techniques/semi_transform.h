// Semi-integral and semi-derivative views of a CV (and MCCV) window.
//
// The semi-integral of the sampled current is the convolution of the data with the
// weights w[1] = 1, w[k] = (k − 1.5)·w[k−1] / (k − 1):
//     S[i] = sqrt(h) · Σ_{j=1..i} y[j]·w[i−j+1],   i = 1..N,   S[0] = 0,
// with h the time of one 1 mV step. Summed directly that is N²/2 multiply-adds (two billion at
// 64000 points) at every redraw, so the sums are formed by an FFT convolution (FFTW) in
// O(N log N); the direct sum is kept for short runs and as the reference.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Exp_Data;

namespace semi_transform {

// The weights w[1..n] into w (resized to n + 1; w[0] is 0).
void Semi_Weights(int n, std::vector<double>& w);

// The sums Σ_{j=1..i} y[j]·w[i−j+1] for i = 1..n into out[1..n] (out[0] := 0), without the
// sqrt(h) factor. y must hold indices 0..n; out is resized to n + 1.
void Semi_Sums_Direct(const int32_t* y, int n, std::vector<double>& out);
void Semi_Sums_FFT(const int32_t* y, int n, std::vector<double>& out);

// The method Cal_XY uses: the direct sum for short runs, the FFT above.
void Semi_Sums(const int32_t* y, int n, std::vector<double>& out);

// The y range around a transformed curve's extremes: a fifth of each extreme beyond it
// (1.2 × min and 1.2 × max for a curve of both signs; 0.8 × the extreme on the zero side of a
// curve of one sign, where 1.2 × would cut it), rounded but never inside the curve, within
// 32 bits.
void Y_Range_Around(double lowest, double highest, int32_t& y_min, int32_t& y_max);

// The unit the plot shows a transformed curve in: the current unit of the shown range, one
// prefix smaller for each of the display scaling's `thousands`, times s^1/2 (view 1, the
// semi-integral: "uA*s^1/2") or over it (view 2: "uA/s^1/2").
std::string Semi_Unit(const Exp_Data& w, int view, int thousands);

} // namespace semi_transform

// Cal_XY(view): view 1 the semi-integral, view 2 the semi-derivative of the window's Y_Data
// over its Points_Expected points, with h = Dt × 10.
//   X_Label := "Potential (mV)"; Y_Label := "Semi-Integral" or "Semi-Derivative" with the
//   unit the values are shown in (Semi_Unit), such as "Semi-Integral (uA*s^1/2)".
//   Alt_X: the weights, then the semi-derivative D[k] = (S[k] − S[k−1]) / h for k = 1..N.
//   Alt_Y: S (view 1), or D (view 2).
//   Display scaling: while the largest magnitude over 1..N is below 1, Alt_Y is multiplied by
//   1000 until it exceeds 1; Y_Min := round(min − 0.2·|min|), Y_Max := round(max + 0.2·|max|)
//   (1.2 × min and 1.2 × max for a curve of both signs), never inside the curve.
// All-zero values are left unscaled (the scaling could never reach 1), as are values that
// are not finite. N is taken within the arrays (a refused run can hold 64010); a step time
// h ≤ 0 (a record without its interval) gives zero values. Any other view does nothing.
void Cal_XY(Exp_Data& w, int view);
