#include "techniques/semi_transform.h"

#include "records/exp_data.h"
#include "records/golb_var.h"
#include "techniques/cv_run_data.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <iterator>
#include <limits>
#include <memory>

namespace semi_transform {

namespace {

// Below this many points the direct sum costs less than setting up the transforms.
constexpr int Direct_Limit = 128;

// The smallest length ≥ n made only of the factors 2, 3, 5 and 7, which FFTW transforms fastest.
size_t good_fft_length(size_t n) {
    for (size_t m = std::max<size_t>(n, 1);; ++m) {
        size_t r = m;
        for (size_t p : {2u, 3u, 5u, 7u})
            while (r % p == 0)
                r /= p;
        if (r == 1) return m;
    }
}

struct Fftw_Free {
    void operator()(void* p) const { fftw_free(p); }
};
struct Plan_Destroy {
    void operator()(fftw_plan p) const { fftw_destroy_plan(p); }
};
using Real_Buffer = std::unique_ptr<double[], Fftw_Free>;
using Complex_Buffer = std::unique_ptr<fftw_complex[], Fftw_Free>;
using Plan = std::unique_ptr<std::remove_pointer_t<fftw_plan>, Plan_Destroy>;

Real_Buffer real_buffer(size_t n) {
    return Real_Buffer(fftw_alloc_real(n));
}
Complex_Buffer complex_buffer(size_t n) {
    return Complex_Buffer(fftw_alloc_complex(n));
}

// Planning and the first run of a plan cost more than the transforms themselves (tens of
// milliseconds at 64000 points), and the view is recomputed at every redraw of the same
// run: the plans, buffers and the weights' spectrum of the last length are kept. The planner
// is not thread-safe; the views are computed on the user-interface thread only.
struct Fft_Workspace {
    size_t length = 0;
    int weights_for = -1; // the point count whose weights weight_spectrum holds
    Real_Buffer data;
    Complex_Buffer spectrum, weight_spectrum;
    Plan forward, backward;
};

Fft_Workspace& workspace(size_t length) {
    static Fft_Workspace ws;
    if (ws.length != length) {
        ws = Fft_Workspace{};
        const size_t bins = length / 2 + 1;
        ws.data = real_buffer(length);
        ws.spectrum = complex_buffer(bins);
        ws.weight_spectrum = complex_buffer(bins);
        const int len = static_cast<int>(length);
        // FFTW_ESTIMATE plans without trial runs, so the buffers are not overwritten; the
        // plans are then run on these buffers of the same alignment (fftw_alloc).
        ws.forward.reset(
            fftw_plan_dft_r2c_1d(len, ws.data.get(), ws.spectrum.get(), FFTW_ESTIMATE));
        ws.backward.reset(
            fftw_plan_dft_c2r_1d(len, ws.spectrum.get(), ws.data.get(), FFTW_ESTIMATE));
        ws.length = length;
    }
    return ws;
}

} // namespace

void Semi_Weights(int n, std::vector<double>& w) {
    w.assign(static_cast<size_t>(std::max(n, 0)) + 1, 0.0);
    if (n < 1) return;
    w[1] = 1.0;
    for (int k = 2; k <= n; ++k)
        w[k] = (k - 1.5) * w[k - 1] / (k - 1);
}

void Semi_Sums_Direct(const int32_t* y, int n, std::vector<double>& out) {
    std::vector<double> w;
    Semi_Weights(n, w);
    out.assign(static_cast<size_t>(std::max(n, 0)) + 1, 0.0);
    for (int i = 1; i <= n; ++i) {
        double sum = 0.0;
        for (int j = 1; j <= i; ++j)
            sum += y[j] * w[i - j + 1];
        out[i] = sum;
    }
}

void Semi_Sums_FFT(const int32_t* y, int n, std::vector<double>& out) {
    out.assign(static_cast<size_t>(std::max(n, 0)) + 1, 0.0);
    if (n < 1) return;
    // With a[m] = y[m+1] and b[m] = w[m+1] (m = 0..n−1), out[i] = (a ∗ b)[i−1]: a linear
    // convolution, computed cyclically over a length that holds its 2n − 1 terms.
    const size_t count = static_cast<size_t>(n);
    Fft_Workspace& ws = workspace(good_fft_length(2 * count - 1));
    const size_t length = ws.length;
    const size_t bins = length / 2 + 1;

    if (ws.weights_for != n) {
        std::vector<double> w;
        Semi_Weights(n, w);
        std::fill(ws.data.get(), ws.data.get() + length, 0.0);
        for (size_t m = 0; m < count; ++m)
            ws.data[m] = w[m + 1];
        fftw_execute_dft_r2c(ws.forward.get(), ws.data.get(), ws.weight_spectrum.get());
        ws.weights_for = n;
    }

    std::fill(ws.data.get(), ws.data.get() + length, 0.0);
    for (size_t m = 0; m < count; ++m)
        ws.data[m] = y[m + 1];
    fftw_execute_dft_r2c(ws.forward.get(), ws.data.get(), ws.spectrum.get());
    for (size_t k = 0; k < bins; ++k) {
        const double* a = ws.spectrum[k];
        const double* b = ws.weight_spectrum[k];
        const double re = a[0] * b[0] - a[1] * b[1];
        const double im = a[0] * b[1] + a[1] * b[0];
        ws.spectrum[k][0] = re;
        ws.spectrum[k][1] = im;
    }
    // Unnormalised: every value comes back `length` times too large.
    fftw_execute_dft_c2r(ws.backward.get(), ws.spectrum.get(), ws.data.get());
    const double scale = 1.0 / static_cast<double>(length);
    // The transforms leave a residue of the order of the rounding error times the data's
    // size where the sum is 0 (a curve that starts at 0 reads ±2e-13): sums far below one
    // count are that residue, and are 0.
    double size = 0;
    for (size_t m = 0; m < count; ++m)
        size += std::fabs(static_cast<double>(y[m + 1]));
    const double residue = std::max(size, 1.0) * 1e-13;
    for (size_t i = 1; i <= count; ++i) {
        const double v = ws.data[i - 1] * scale;
        out[i] = std::fabs(v) < residue ? 0.0 : v;
    }
}

void Semi_Sums(const int32_t* y, int n, std::vector<double>& out) {
    if (n <= Direct_Limit)
        Semi_Sums_Direct(y, n, out);
    else
        Semi_Sums_FFT(y, n, out);
}

} // namespace semi_transform

namespace {

int32_t round_to_int32(double v) {
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    if (!std::isfinite(v)) return v > 0 ? static_cast<int32_t>(hi) : static_cast<int32_t>(lo);
    return static_cast<int32_t>(std::clamp(std::nearbyint(v), lo, hi));
}

int32_t floor_to_int32(double v) {
    return round_to_int32(std::isfinite(v) ? std::floor(v) : v);
}

int32_t ceil_to_int32(double v) {
    return round_to_int32(std::isfinite(v) ? std::ceil(v) : v);
}

} // namespace

void semi_transform::Y_Range_Around(double lowest, double highest, int32_t& y_min, int32_t& y_max) {
    y_min = std::min(round_to_int32(lowest - 0.2 * std::fabs(lowest)), floor_to_int32(lowest));
    y_max = std::max(round_to_int32(highest + 0.2 * std::fabs(highest)), ceil_to_int32(highest));
}

std::string semi_transform::Semi_Unit(const Exp_Data& w, int view, int thousands) {
    // The current unit of the range shown: CV's (with the high-current ranges), or the
    // MCCV channel's.
    std::string label;
    if (w.EXParameters.Tech == golb::Tech_MCCV) {
        const auto& gf = w.EXParameters.Channel_View == 1 ? w.MCCVParameters.Gain_Filter2
                                                          : w.MCCVParameters.Gain_Filter;
        label = golb::Current_Label(gf.FS_Index);
    } else {
        label = CV_Current_Label(w.EXParameters.HCB9_Flag, w.CVParameters.Gain_Filter.FS_Index);
    }
    static const char* const prefixes[] = {"", "m", "u", "n", "p", "f", "a", "z", "y"};
    constexpr int prefix_count = static_cast<int>(std::size(prefixes));
    int step = label.find("(mA)") != std::string::npos   ? 1
               : label.find("(uA)") != std::string::npos ? 2
               : label.find("(nA)") != std::string::npos ? 3
               : label.find("(pA)") != std::string::npos ? 4
                                                         : 0;
    step = std::clamp(step + std::max(thousands, 0), 0, prefix_count - 1);
    return std::string(prefixes[step]) + (view == 1 ? "A*s^1/2" : "A/s^1/2");
}

void Cal_XY(Exp_Data& w, int view) {
    if (view != 1 && view != 2) return;
    const size_t capacity = std::min({w.Y_Data.size(), w.Alt_X.size(), w.Alt_Y.size()});
    if (capacity == 0) return;
    const int n = static_cast<int>(
        std::clamp<int64_t>(w.EXParameters.Points_Expected, 0, static_cast<int64_t>(capacity) - 1));
    const double h = w.EXParameters.Dt * 10.0;
    const double root_h = h > 0 && std::isfinite(h) ? std::sqrt(h) : 0.0;

    w.X_Label = "Potential (mV)";

    // 2. The weights in Alt_X.
    std::vector<double> weights;
    semi_transform::Semi_Weights(n, weights);
    for (int k = 1; k <= n; ++k)
        w.Alt_X[k] = weights[k];

    // 3. The semi-integral in Alt_Y.
    std::vector<double> sums;
    semi_transform::Semi_Sums(w.Y_Data.data(), n, sums);
    w.Alt_Y[0] = 0.0;
    for (int i = 1; i <= n; ++i)
        w.Alt_Y[i] = root_h * sums[i];

    // 4. The semi-derivative in Alt_X, from the first point on: S[0] is 0, so D[1] = S[1] / h
    //    (leaving the weight 1 there would put a dot of the wrong size and sign at the start).
    for (int k = 1; k <= n; ++k)
        w.Alt_X[k] = root_h > 0 ? (w.Alt_Y[k] - w.Alt_Y[k - 1]) / h : 0.0;
    if (view == 2)
        for (int k = 1; k <= n; ++k)
            w.Alt_Y[k] = w.Alt_X[k];

    // 5. Scaling for display.
    double highest = -1e7, lowest = 1e7;
    for (int i = 1; i <= n; ++i) {
        highest = std::max(highest, w.Alt_Y[i]);
        lowest = std::min(lowest, w.Alt_Y[i]);
    }
    double e = std::max(std::fabs(highest), std::fabs(lowest));
    // Values that are all 0 never grow: those stay unscaled rather than loop for ever.
    // Each × 1000 shows the values in the next smaller unit.
    int thousands = 0;
    if (e < 1 && e > 0 && std::isfinite(e)) {
        do {
            ++thousands;
            for (int i = 1; i <= n; ++i)
                w.Alt_Y[i] *= 1000;
            highest *= 1000;
            lowest *= 1000;
            e *= 1000;
        } while (!(e > 1));
    }
    w.Y_Label = std::string(view == 1 ? "Semi-Integral (" : "Semi-Derivative (") +
                semi_transform::Semi_Unit(w, view, thousands) + ")";

    // 6. The y range: a fifth of each extreme beyond it, away from the curve. With values of
    //    both signs that is 1.2 × min and 1.2 × max; a curve of one sign (an all-positive
    //    semi-integral) gets 0.8 × its extreme on the zero side, where 1.2 × would cut it.
    //    Rounding never moves a bound inside the curve.
    if (n >= 1) {
        semi_transform::Y_Range_Around(lowest, highest, w.Y_Min, w.Y_Max);
    } else {
        w.Y_Min = round_to_int32(1.2 * lowest);
        w.Y_Max = round_to_int32(1.2 * highest);
    }
}
