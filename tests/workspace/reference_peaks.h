// The peak search as the rule states it, written out step by step on plain arrays and
// separately from the program's: the smoothed derivative, the zero crossings, the tailing and
// symmetrical peaks with their start walked back along the derivative, the sigmoidal waves,
// heights, areas and apexes. It knows nothing of a sweep that begins on a peak's rising side:
// it is the rule the program's search must give on every ordinary curve, so a test compares
// the two over many curves, and takes the expected peaks of a window from here rather than
// from the program.
#pragma once

#include "records/exp_data.h"
#include "records/golb_var.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace reference_peaks {

struct Peak {
    int segment = 0;
    int dir = 0;
    int32_t start = 0, point = 0, end = 0;
    int32_t height = 0;
    double slope = 0.0, end_slope = 0.0, area = 0.0;
};

// What the search reads of a window.
struct Curve {
    std::vector<int32_t> S; // the searched curve, points 0..N
    std::vector<int32_t> X; // the x of each point
    int32_t N = 0;
    int shape = 0;             // 0 tailing, 1 symmetrical, 2 sigmoidal
    std::vector<int32_t> ends; // segment bounds: entry 0, then one past each segment's last point
    bool cv = false;           // CV or MCCV: a segment's last point is one before the next's first
    int init_dir = 1;
    int min_width = 0, min_height = 0;
    int step = 0;                   // |Step_E| of SW, DP, SWSV, DPSV (per-mV slopes); 0 otherwise
    double seconds_per_point = 0.0; // the areas' time per point
    double fs_value = 0.0;
    double count_span = 0.0;
};

// The window's curve for the shown channel (the caller picks S).
inline Curve Curve_Of(const Exp_Data& w, const std::vector<int32_t>& S) {
    using namespace golb;
    Curve c;
    const auto& ex = w.EXParameters;
    c.N = ex.Points_Expected;
    c.S.assign(S.begin(), S.begin() + c.N + 1);
    c.X.assign(w.X_Data.begin(), w.X_Data.begin() + c.N + 1);
    c.shape = ex.Peak_Shape;
    c.cv = ex.Tech == Tech_CV || ex.Tech == Tech_MCCV;
    const int segments = ex.Tech == Tech_CV     ? w.CVParameters.Segments
                         : ex.Tech == Tech_MCCV ? w.MCCVParameters.Segments
                                                : 1;
    c.ends.assign(w.Seg_Ends.begin(), w.Seg_Ends.begin() + segments + 1);
    c.init_dir = ex.Init_Dir;
    c.min_width = w.Peak_Min_Width;
    c.min_height = w.Peak_Min_Height;
    switch (ex.Tech) {
    case Tech_SW:
        c.step = std::abs(w.SWParameters.Step_E);
        c.seconds_per_point = 1.0 / w.SWParameters.SW_Frequency;
        break;
    case Tech_SWSV:
        c.step = std::abs(w.SWSVParameters.Step_E);
        c.seconds_per_point = 1.0 / w.SWSVParameters.SW_Frequency;
        break;
    case Tech_DP:
        c.step = std::abs(w.DPParameters.Step_E);
        c.seconds_per_point = w.DPParameters.Pulse_Period / 1000.0;
        break;
    case Tech_DPSV:
        c.step = std::abs(w.DPSVParameters.Step_E);
        c.seconds_per_point = w.DPSVParameters.Pulse_Period / 1000.0;
        break;
    default:
        c.seconds_per_point = ex.Dt * 10.0; // the sweeps: 1 mV per point
        break;
    }
    c.fs_value = w.FS_Value;
    c.count_span = w.Count_Span;
    return c;
}

namespace detail {

// Two passes of an 11-point mean (integer division), the ends padded with the nearest mean;
// the difference over five points, padded at its end and moved three points on; divided by
// the step for the per-mV techniques.
inline std::vector<int32_t> derivative(const Curve& c) {
    const int32_t N = c.N;
    std::vector<int32_t> W(c.S.begin(), c.S.begin() + N + 1);
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<int32_t> A(static_cast<size_t>(N) + 1);
        for (int32_t i = 5; i <= N - 5; ++i) {
            int64_t sum = 0;
            for (int32_t j = i - 5; j <= i + 5; ++j)
                sum += W[static_cast<size_t>(j)];
            A[static_cast<size_t>(i)] = static_cast<int32_t>(sum / 11);
        }
        for (int32_t i = 0; i <= 4; ++i)
            A[static_cast<size_t>(i)] = A[5];
        for (int32_t i = N - 4; i <= N; ++i)
            A[static_cast<size_t>(i)] = A[static_cast<size_t>(N - 5)];
        W = A;
    }
    std::vector<int32_t> D(static_cast<size_t>(N) + 1);
    for (int32_t k = 0; k <= N - 5; ++k)
        D[static_cast<size_t>(k)] = W[static_cast<size_t>(k + 5)] - W[static_cast<size_t>(k)];
    for (int32_t k = N - 5; k <= N; ++k)
        D[static_cast<size_t>(k)] = D[static_cast<size_t>(N - 5)];
    for (int32_t k = N - 5; k >= 0; --k)
        D[static_cast<size_t>(k + 3)] = D[static_cast<size_t>(k)];
    if (c.step != 0)
        for (auto& d : D)
            d /= c.step;
    return D;
}

inline bool crossing_at(const std::vector<int32_t>& D, int32_t v) {
    auto changes = [](int32_t a, int32_t b) { return (a <= 0 && b >= 0) || (a >= 0 && b <= 0); };
    const auto at = [&D](int32_t i) { return D[static_cast<size_t>(i)]; };
    return changes(at(v - 1), at(v + 1)) && changes(at(v - 2), at(v + 2));
}

// From v up to before limit; v is left at the crossing, or at limit when there is none.
inline bool zero_crossing(const std::vector<int32_t>& D, int32_t& v, int32_t limit) {
    for (; v < limit; ++v)
        if (crossing_at(D, v)) return true;
    return false;
}

inline double divisor(const Curve& c) {
    return c.step != 0 ? c.step : 1.0;
}

inline double mean_slope(const Curve& c, int32_t s, int32_t n) {
    return (c.S[static_cast<size_t>(s + n)] - c.S[static_cast<size_t>(s)]) / double(n) / divisor(c);
}

inline double end_slope(const Curve& c, int32_t e, int32_t n) {
    return (c.S[static_cast<size_t>(e - 1)] - c.S[static_cast<size_t>(e - n - 1)]) / double(n) /
           divisor(c);
}

inline double x_of(const Curve& c, int32_t i) {
    return c.X[static_cast<size_t>(i)];
}
inline double s_of(const Curve& c, int32_t i) {
    return c.S[static_cast<size_t>(i)];
}

// Height (rounded half to even) and area of a tailing or symmetrical candidate; the
// symmetrical baseline runs from start to end.
inline void height_area(const Curve& c, Peak& p) {
    if (c.shape == 1) {
        const double dx = x_of(c, p.end) - x_of(c, p.start);
        p.slope = dx == 0.0 ? 0.0 : (s_of(c, p.end) - s_of(c, p.start)) / dx;
    }
    double m = p.slope;
    if (c.shape == 0 && x_of(c, p.start) > x_of(c, p.point)) m = -m;
    const auto base = [&](double x) { return s_of(c, p.start) + m * (x - x_of(c, p.start)); };
    const double f = base(x_of(c, p.point)), h = s_of(c, p.point);
    const double height = (p.dir < 0 && h > f) || (p.dir > 0 && h < f) ? 0.0 : std::fabs(h - f);
    p.height = static_cast<int32_t>(std::nearbyint(height));
    p.area = 0.0;
    if (p.height == 0) return;
    const int32_t last = c.shape == 1 ? p.end : p.point;
    double sum = 0.0;
    for (int32_t i = std::min(p.start, last) + 1; i <= std::max(p.start, last); ++i)
        sum += (std::fabs(s_of(c, i - 1) - base(x_of(c, i - 1))) +
                std::fabs(s_of(c, i) - base(x_of(c, i)))) /
               2.0;
    p.area = c.seconds_per_point * sum * 2.0 * c.fs_value / c.count_span;
}

inline int32_t refine_apex(const Curve& c, int32_t apex, int dir, int32_t first, int32_t last) {
    const int32_t lo = std::max(apex - 6, first), hi = std::min(apex + 6, last);
    int32_t best = lo;
    for (int32_t i = lo; i <= hi; ++i)
        if ((dir > 0 && s_of(c, i) > s_of(c, best)) || (dir < 0 && s_of(c, i) < s_of(c, best)))
            best = i;
    return best;
}

// The point of the mid line nearest the curve between the two tangents, and the height
// between the tangents there; the start with height 0 when no point qualifies.
inline void sigmoid_midpoint(const Curve& c, Peak& p) {
    const double xs = x_of(c, p.start), xe = x_of(c, p.end);
    const auto t1 = [&](double x) { return s_of(c, p.start) + (x - xs) * p.slope; };
    const auto t2 = [&](double x) { return s_of(c, p.end) + (x - xe) * p.end_slope; };
    const double ys = (s_of(c, p.start) + t2(xs)) / 2.0, ye = (t1(xe) + s_of(c, p.end)) / 2.0;
    double best = 100000.0;
    p.point = p.start;
    p.height = 0;
    for (int32_t i = p.start + 1; i <= p.end - 1; ++i) {
        const double x = x_of(c, i);
        const double mid = xe == xs ? (ys + ye) / 2.0 : ys + (ye - ys) * (x - xs) / (xe - xs);
        const double diff = std::fabs(mid - s_of(c, i));
        if (diff < best) {
            best = diff;
            p.point = i;
            p.height = static_cast<int32_t>(std::nearbyint(std::fabs(t1(x) - t2(x))));
        }
    }
}

} // namespace detail

// The peaks of the curve, in the order found.
inline std::vector<Peak> Search(const Curve& c) {
    using namespace detail;
    std::vector<Peak> found;
    if (c.N < 10 || c.shape < 0 || c.shape > 2) return found;
    const std::vector<int32_t> D = derivative(c);
    const auto d_at = [&D](int32_t i) { return D[static_cast<size_t>(i)]; };
    int d = c.init_dir;
    for (size_t s = 1; s < c.ends.size(); ++s, d = -d) {
        const int32_t b = c.ends[s - 1], e = c.ends[s];
        const int32_t last = std::min(c.cv ? e - 1 : e, c.N);
        if (c.shape == 2) {
            int32_t v = b + 28;
            while (v < e - 4) {
                Peak p;
                p.dir = -d;
                // (Sums that reach past the last point take the last point's value.)
                auto sum = [&](int32_t from, int n) {
                    double total = 0.0;
                    for (int32_t i = from; i < from + n; ++i)
                        total += d_at(std::min(i, c.N));
                    return total;
                };
                const double r = sum(v, 13) / 4.0;
                bool finished = false;
                for (;;) {
                    const bool rise = std::fabs(sum(v, 5) / 4.0) > std::fabs(r);
                    if (!rise) v += 4;
                    v += 1;
                    if (v >= e - 4) {
                        finished = true;
                        break;
                    }
                    if (rise) break;
                }
                if (finished) break;
                p.slope = mean_slope(c, v, 4);
                p.start = v;
                for (;;) {
                    const bool flat = std::fabs(p.slope) >= std::fabs(sum(v, 5) / 4.0);
                    if (!flat) v += 4;
                    v += 1;
                    if (flat || v >= e - 4) break;
                }
                p.end = v;
                p.end_slope = end_slope(c, v, 20);
                if (std::abs(p.end - p.start) > c.min_width / 2.0) {
                    p.segment = static_cast<int>(s);
                    sigmoid_midpoint(c, p);
                    if (p.height > c.min_height / 2.0) found.push_back(p);
                }
                v += 4;
            }
            continue;
        }
        int32_t v = b + 4;
        bool first = true;
        while (v < e - 4) {
            Peak p;
            p.dir = -d;
            if (!zero_crossing(D, v, e - 4)) break;
            if (v <= b + 4) {
                v += 6;
                continue;
            }
            const bool maximum = d_at(v - 2) > 0 && d_at(v + 2) < 0;
            const bool minimum = d_at(v - 2) < 0 && d_at(v + 2) > 0;
            if ((maximum && d > 0) || (minimum && d < 0)) {
                v += 4;
                continue;
            }
            const int32_t apex = v;
            p.point = apex;
            int32_t start = apex;
            if (start - 4 >= b) start -= 4;
            if (start - 4 >= b) start -= 4;
            int32_t lower = b + 4;
            if (c.shape == 0 && first && apex - c.min_width > b + 4) lower = apex - c.min_width;
            if (c.shape == 1) lower = b + 1;
            while (start > lower && int64_t{d_at(start)} * d_at(start + 2) > 0)
                start -= 2;
            p.start = start;
            p.slope = first ? mean_slope(c, start, 4) : 0.0;
            v = apex + 6;
            while (v < e && d_at(v) == 0)
                ++v;
            if (v >= e) break;
            zero_crossing(D, v, e - 4);
            p.end = v;
            height_area(c, p);
            if (std::abs(apex - p.start) > c.min_width / 2.0 && p.height > c.min_height) {
                p.segment = static_cast<int>(s);
                p.point = refine_apex(c, apex, p.dir, b, last);
                found.push_back(p);
                first = false;
            }
            v = p.end;
            while (v < e && d_at(v) == 0)
                ++v;
            if (v >= e) break;
        }
    }
    return found;
}

} // namespace reference_peaks
