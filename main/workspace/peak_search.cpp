#include "workspace/peak_search.h"

#include "records/golb_var.h"
#include "records/real_text.h"
#include "records/technique_table.h"
#include "workspace/data_views.h"
#include "workspace/graph_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

using namespace golb;

namespace {

int32_t saturate32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// SW, DP, SWSV and DPSV step the potential by Step_E per point: their derivative and slopes
// are divided by it to give counts per mV.
bool per_mv_tech(int tech) {
    return tech == Tech_SW || tech == Tech_DP || tech == Tech_SWSV || tech == Tech_DPSV;
}

int step_e(const Exp_Data& w) {
    switch (w.EXParameters.Tech) {
    case Tech_SW:
        return w.SWParameters.Step_E;
    case Tech_NP:
        return w.NPParameters.Step_E;
    case Tech_DP:
        return w.DPParameters.Step_E;
    case Tech_SWSV:
        return w.SWSVParameters.Step_E;
    case Tech_DPSV:
        return w.DPSVParameters.Step_E;
    default:
        return 0;
    }
}

// The divisor of the slopes: |Step_E| for the per-mV techniques, else 1 (and 1 for a zero
// step, which the dialogs never let through).
double slope_divisor(const Exp_Data& w) {
    if (!per_mv_tech(w.EXParameters.Tech)) return 1.0;
    const int s = std::abs(step_e(w));
    return s == 0 ? 1.0 : s;
}

// S[i] with i held inside the array.
double value(const std::vector<int32_t>& S, int64_t i) {
    if (S.empty()) return 0.0;
    i = std::clamp<int64_t>(i, 0, static_cast<int64_t>(S.size()) - 1);
    return S[static_cast<size_t>(i)];
}

bool touches_opposite(int32_t a, int32_t b) {
    return (a <= 0 && b >= 0) || (a >= 0 && b <= 0);
}

// The nine tables, entry by entry.
void copy_entry(Exp_Data& w, size_t to, size_t from) {
    w.Peak_Segment[to] = w.Peak_Segment[from];
    w.Peak_Height[to] = w.Peak_Height[from];
    w.Peak_Dir[to] = w.Peak_Dir[from];
    w.Peak_Start[to] = w.Peak_Start[from];
    w.Peak_End[to] = w.Peak_End[from];
    w.Peak_Point[to] = w.Peak_Point[from];
    w.Peak_Area[to] = w.Peak_Area[from];
    w.Peak_Slope[to] = w.Peak_Slope[from];
    w.Peak_End_Slope[to] = w.Peak_End_Slope[from];
}

int32_t height_area(Exp_Data& w, const std::vector<int32_t>& S, int k);
int32_t sigmoid_midpoint(Exp_Data& w, const std::vector<int32_t>& S, int k);

bool valid_entry(int k) {
    return k >= 1 && k < Exp_Data::Peak_Table_Size;
}

int32_t table_index(int64_t i) {
    return static_cast<int32_t>(std::clamp<int64_t>(i, 0, Max_Points));
}

int32_t height_area(Exp_Data& w, const std::vector<int32_t>& S, int k) {
    const size_t kk = static_cast<size_t>(k);
    const int32_t s = table_index(w.Peak_Start[kk]);
    const int32_t a = table_index(w.Peak_Point[kk]);
    const int32_t e = table_index(w.Peak_End[kk]);
    const auto& X = w.X_Data;
    auto x_at = [&X](int32_t i) { return static_cast<double>(X[static_cast<size_t>(i)]); };
    const bool symmetrical = w.EXParameters.Peak_Shape == 1;

    if (symmetrical) {
        const double dx = x_at(e) - x_at(s);
        w.Peak_Slope[kk] = dx == 0.0 ? 0.0 : (value(S, e) - value(S, s)) / dx;
    }
    double m = w.Peak_Slope[kk];
    // The tailing slope is per point; on a sweep towards lower potentials x falls as the
    // index rises.
    if (!symmetrical && x_at(s) > x_at(a)) m = -m;
    const double s0 = value(S, s), x0 = x_at(s);
    auto baseline = [&](double x) { return s0 + m * (x - x0); };

    const double f = baseline(x_at(a));
    const double h = value(S, a);
    const int dir = w.Peak_Dir[kk];
    const double height = ((dir < 0 && h > f) || (dir > 0 && h < f)) ? 0.0 : std::fabs(h - f);
    const int32_t rounded = golb::Round_To_Int32(height);
    w.Peak_Height[kk] = rounded;

    double area = 0.0;
    if (rounded != 0 && w.Count_Span != 0) {
        const int32_t last = symmetrical ? e : a;
        const int32_t lo = std::min(s, last), hi = std::max(s, last);
        double sum = 0.0;
        for (int32_t i = lo + 1; i <= hi; ++i)
            sum += (std::fabs(value(S, i - 1) - baseline(x_at(i - 1))) +
                    std::fabs(value(S, i) - baseline(x_at(i)))) /
                   2.0;
        area = Peak_Time_Per_Point(w) * sum * 2.0 * w.FS_Value / w.Count_Span;
    }
    w.Peak_Area[kk] = area;
    return rounded;
}

int32_t sigmoid_midpoint(Exp_Data& w, const std::vector<int32_t>& S, int k) {
    const size_t kk = static_cast<size_t>(k);
    const int32_t s = table_index(w.Peak_Start[kk]);
    const int32_t e = table_index(w.Peak_End[kk]);
    const auto& X = w.X_Data;
    auto x_at = [&X](int32_t i) { return static_cast<double>(X[static_cast<size_t>(i)]); };
    const double xs = x_at(s), xe = x_at(e);
    const double ss = value(S, s), se = value(S, e);
    const double m1 = w.Peak_Slope[kk], m2 = w.Peak_End_Slope[kk];
    auto t1 = [&](double x) { return ss + (x - xs) * m1; }; // start tangent
    auto t2 = [&](double x) { return se + (x - xe) * m2; }; // end tangent
    // The mid line between the two tangents, from the start to the end.
    const double ys = (ss + t2(xs)) / 2.0, ye = (t1(xe) + se) / 2.0;
    auto mid = [&](double x) {
        return xe == xs ? (ys + ye) / 2.0 : ys + (ye - ys) * (x - xs) / (xe - xs);
    };

    int32_t best = -1;
    double threshold = 100000.0;
    for (int32_t i = s + 1; i <= e - 1; ++i) {
        const double diff = std::fabs(mid(x_at(i)) - value(S, i));
        if (diff < threshold) {
            threshold = diff;
            best = i;
        }
    }
    if (best < 0) {
        w.Peak_Height[kk] = 0;
        return s;
    }
    w.Peak_Height[kk] = golb::Round_To_Int32(std::fabs(t1(x_at(best)) - t2(x_at(best))));
    return best;
}

} // namespace

// ---- the shown channel -------------------------------------------------------------------

int Peak_Channel_Offset(const Exp_Data& w) {
    return (w.EXParameters.Tech == Tech_MCCV && w.EXParameters.Channel_View == 1) ? 127 : 0;
}

int16_t Shown_Peak_Count(const Exp_Data& w) {
    return Peak_Channel_Offset(w) ? w.EXParameters.Peak_Count2 : w.EXParameters.Peak_Count;
}

void Set_Shown_Peak_Count(Exp_Data& w, int16_t count) {
    if (Peak_Channel_Offset(w))
        w.EXParameters.Peak_Count2 = count;
    else
        w.EXParameters.Peak_Count = count;
}

const std::vector<int32_t>* Searched_Curve(const Exp_Data& w, const App_Globals& g) {
    if (!Peak_Channel_Offset(w)) return &w.Raw_Data;
    if (w.Slot < 0 || w.Slot >= App_Globals::Slot_Count) return nullptr;
    const auto& a = g.Aux_Data_1[static_cast<size_t>(w.Slot)];
    return a.empty() ? nullptr : &a;
}

int16_t Peak_Resolution(const Exp_Data& w) {
    const int s = std::abs(step_e(w));
    return static_cast<int16_t>(s == 0 ? 1 : s);
}

double Peak_Time_Per_Point(const Exp_Data& w) {
    switch (w.EXParameters.Tech) {
    case Tech_CV:
    case Tech_LSV:
    case Tech_LSSV:
    case Tech_MCCV:
        return w.EXParameters.Dt * 10.0; // 1 / scan rate: the sweeps step 1 mV per point
    case Tech_SW:
        return w.SWParameters.SW_Frequency ? 1.0 / w.SWParameters.SW_Frequency : 0.0;
    case Tech_SWSV:
        return w.SWSVParameters.SW_Frequency ? 1.0 / w.SWSVParameters.SW_Frequency : 0.0;
    case Tech_DP:
        return w.DPParameters.Pulse_Period / 1000.0;
    case Tech_DPSV:
        return w.DPSVParameters.Pulse_Period / 1000.0;
    case Tech_NP:
        return w.NPParameters.Pulse_Period / 1000.0; // one pulse per point
    case Tech_SCP:
        return w.SCPParameters.Step_Width / 1000.0; // one step per point
    default:
        return 0.0;
    }
}

// ---- smoothing ---------------------------------------------------------------------------

void Smooth_Array(std::vector<int32_t>& a, std::vector<int32_t>& work, int32_t N, int n) {
    if (n < 0) return;
    N = std::min<int32_t>(N, static_cast<int32_t>(std::min(a.size(), work.size())) - 1);
    if (N < 1) return;
    const int64_t width = 2 * static_cast<int64_t>(n) + 1;
    for (int32_t j = 1; j <= N; ++j) {
        if (j <= n || j > N - n) {
            work[static_cast<size_t>(j)] = a[static_cast<size_t>(j)];
            continue;
        }
        int64_t sum = 0;
        for (int32_t i = j - n; i <= j + n; ++i)
            sum += a[static_cast<size_t>(i)];
        work[static_cast<size_t>(j)] = saturate32(sum / width);
    }
    std::copy(work.begin() + 1, work.begin() + N + 1, a.begin() + 1);
}

Smooth_Result Smooth_MPA(Exp_Data& w, App_Globals& g, int n) {
    Smooth_Result r;
    if (!w.Has_Data) return r;
    r.smoothed = true;
    auto& ex = w.EXParameters;
    ex.Unsaved = true;
    const int tech = ex.Tech;
    const int32_t N = std::clamp<int32_t>(ex.Points_Expected, 0, Max_Points);

    const bool slot_ok = w.Slot >= 0 && w.Slot < App_Globals::Slot_Count;
    const auto slot = static_cast<size_t>(w.Slot);
    if (technique::has(tech, technique::Forward_Reverse) && slot_ok &&
        !g.Aux_Data_1[slot].empty() && !g.Aux_Data_2[slot].empty()) {
        // The square-wave data are the forward and reverse samples: both are smoothed and the
        // processed curve is their difference again, so every view shows the smoothing.
        Smooth_Array(g.Aux_Data_1[slot], w.Work_Data1, N, n);
        Smooth_Array(g.Aux_Data_2[slot], w.Work_Data1, N, n);
        Derive_Processed(w, g);
    } else {
        Smooth_Array(w.Raw_Data, w.Work_Data1, N, n);
        if (technique::has(tech, technique::Second_Channel) && slot_ok)
            Smooth_Array(g.Aux_Data_1[slot], w.Work_Data1, N, n);
    }
    // The view shows the smoothed data (a two-channel window its channel 2 where it shows it).
    Show_From_Data(w, g);
    return r;
}

std::vector<Peak_Listing> Search_Every_Channel(Exp_Data& w, const App_Globals& g, int32_t N) {
    std::vector<Peak_Listing> listings;
    auto& ex = w.EXParameters;
    const bool searched = ex.Peak_Shape >= 0 && ex.Peak_Shape <= 2;
    if (ex.Tech == Tech_MCCV) {
        // Each channel's table is searched on its own curve, whichever channel is shown.
        const int16_t view = ex.Channel_View;
        for (int16_t channel : {int16_t{0}, int16_t{1}}) {
            ex.Channel_View = channel;
            Peak_Listing l = Find_Peaks(w, g, N);
            if (searched) listings.push_back(std::move(l));
        }
        ex.Channel_View = view;
        return listings;
    }
    // One channel; without a search the count goes to 0, so that no table of earlier data
    // is listed, drawn, saved or reported as the new data's.
    Peak_Listing l = Find_Peaks(w, g, N);
    if (searched) listings.push_back(std::move(l));
    return listings;
}

// ---- the search and its steps ------------------------------------------------------------

bool Peak_Derivative(Exp_Data& w, const std::vector<int32_t>& S, int32_t N) {
    if (N < 10 || N > Max_Points || static_cast<int64_t>(S.size()) <= N) return false;
    auto& W = w.Work_Data1;
    auto& A = w.Work_Data2;
    const size_t n = static_cast<size_t>(N);

    // Two passes of an 11-point mean, the ends padded with the nearest mean.
    auto mean11 = [&](const std::vector<int32_t>& src) {
        int64_t sum = 0;
        for (size_t i = 0; i <= 10; ++i)
            sum += src[i];
        for (size_t i = 5; i <= n - 5; ++i) {
            if (i > 5) sum += static_cast<int64_t>(src[i + 5]) - src[i - 6];
            A[i] = saturate32(sum / 11);
        }
        for (size_t i = 0; i <= 4; ++i)
            A[i] = A[5];
        for (size_t i = n - 4; i <= n; ++i)
            A[i] = A[n - 5];
        std::copy(A.begin(), A.begin() + static_cast<std::ptrdiff_t>(n) + 1, W.begin());
    };
    mean11(S);
    mean11(W);

    // Difference over five points, its tail padded, then moved three points on so that it
    // stands at the middle of the points it spans.
    for (size_t k = 0; k <= n - 5; ++k)
        W[k] = saturate32(static_cast<int64_t>(W[k + 5]) - W[k]);
    for (size_t k = n - 4; k <= n; ++k)
        W[k] = W[n - 5];
    for (size_t k = n - 5 + 1; k-- > 0;)
        W[k + 3] = W[k];

    if (per_mv_tech(w.EXParameters.Tech)) {
        const int s = std::abs(step_e(w));
        if (s != 0)
            for (size_t k = 0; k <= n; ++k)
                W[k] /= s;
    }
    return true;
}

bool Find_Zero_Crossing(const std::vector<int32_t>& D, int32_t& v, int32_t limit) {
    const int64_t size = static_cast<int64_t>(D.size());
    while (v < limit) {
        if (v >= 2 && v + 2 < size) {
            const size_t i = static_cast<size_t>(v);
            if (touches_opposite(D[i - 1], D[i + 1]) && touches_opposite(D[i - 2], D[i + 2]))
                return true;
        }
        ++v;
    }
    return false;
}

double Mean_Slope(const Exp_Data& w, const std::vector<int32_t>& S, int32_t s, int32_t n) {
    if (n == 0) return 0.0;
    return (value(S, static_cast<int64_t>(s) + n) - value(S, s)) / n / slope_divisor(w);
}

double End_Slope(const Exp_Data& w, const std::vector<int32_t>& S, int32_t e, int32_t n) {
    if (n == 0) return 0.0;
    return (value(S, static_cast<int64_t>(e) - 1) - value(S, static_cast<int64_t>(e) - n - 1)) / n /
           slope_divisor(w);
}

int32_t Refine_Apex(const Exp_Data& w, const std::vector<int32_t>& S, int32_t apex, int k,
                    int32_t first, int32_t last) {
    const int64_t top = static_cast<int64_t>(S.size()) - 1;
    const int64_t lo = std::max<int64_t>({static_cast<int64_t>(apex) - 6, first, 0});
    const int64_t hi = std::min<int64_t>({static_cast<int64_t>(apex) + 6, last, top});
    if (lo > hi || !valid_entry(k)) return apex;
    const int dir = w.Peak_Dir[static_cast<size_t>(k)];
    int64_t best = lo;
    for (int64_t i = lo; i <= hi; ++i) {
        const int32_t v = S[static_cast<size_t>(i)], b = S[static_cast<size_t>(best)];
        if ((dir > 0 && v > b) || (dir < 0 && v < b)) best = i;
    }
    return static_cast<int32_t>(best);
}

int32_t Peak_Height_Area(Exp_Data& w, const App_Globals& g, int k) {
    if (!valid_entry(k)) return 0;
    const std::vector<int32_t>* S = Searched_Curve(w, g);
    if (!S) {
        w.Peak_Height[static_cast<size_t>(k)] = 0;
        w.Peak_Area[static_cast<size_t>(k)] = 0.0;
        return 0;
    }
    return height_area(w, *S, k);
}

int32_t Sigmoid_Midpoint(Exp_Data& w, const App_Globals& g, int k) {
    if (!valid_entry(k)) return 0;
    const std::vector<int32_t>* S = Searched_Curve(w, g);
    if (!S) {
        w.Peak_Height[static_cast<size_t>(k)] = 0;
        return w.Peak_Start[static_cast<size_t>(k)];
    }
    return sigmoid_midpoint(w, *S, k);
}

Peak_Listing Find_Peaks(Exp_Data& w, const App_Globals& g, int32_t N) {
    auto& ex = w.EXParameters;
    const int offset = Peak_Channel_Offset(w);
    const int shape = ex.Peak_Shape;
    const std::vector<int32_t>* curve = Searched_Curve(w, g);
    auto finish = [&](int count) {
        Set_Shown_Peak_Count(w, static_cast<int16_t>(count));
        return Peak_List(w, offset, count);
    };
    if (shape < 0 || shape > 2 || !curve || w.Count_Span == 0 || !Peak_Derivative(w, *curve, N))
        return finish(0);

    const std::vector<int32_t>& S = *curve;
    const std::vector<int32_t>& D = w.Work_Data1;
    const int segments = Segment_Count(w);
    const bool swept = ex.Tech == Tech_CV || ex.Tech == Tech_MCCV;
    const double min_width = w.Peak_Min_Width;
    const double min_height = w.Peak_Min_Height;
    auto seg_end = [&](int s) {
        return static_cast<int32_t>(std::clamp<int64_t>(w.Seg_Ends[static_cast<size_t>(s)], 0,
                                                        static_cast<int64_t>(N) + 1));
    };
    auto d_at = [&](int64_t i) {
        return static_cast<int64_t>(D[static_cast<size_t>(std::clamp<int64_t>(i, 0, N))]);
    };

    int c = 0;
    int d = ex.Init_Dir;
    for (int s = 1; s <= segments && c < Max_Peaks_Per_Channel; ++s, d = -d) {
        const int32_t b = seg_end(s - 1), e = seg_end(s);
        // The segment's last point: CV and MCCV segments end one before the next begins.
        const int32_t last = std::min<int32_t>(swept ? e - 1 : e, N);

        if (shape == 2) {
            // Sigmoidal waves: a rise of the derivative above its level before it, to where it
            // falls back to the slope at the start.
            int32_t v = b + 28;
            while (v < e - 4 && c < Max_Peaks_Per_Channel) {
                const size_t k = static_cast<size_t>(offset + c + 1);
                w.Peak_Dir[k] = static_cast<int16_t>(-d);
                auto sum_d = [&](int32_t from, int count) {
                    int64_t sum = 0;
                    for (int i = 0; i < count; ++i)
                        sum += d_at(static_cast<int64_t>(from) + i);
                    return static_cast<double>(sum);
                };
                const double r = sum_d(v, 13) / 4.0;
                w.Peak_Slope[k] = r;
                bool finished = false;
                for (;;) {
                    const double q = sum_d(v, 5) / 4.0;
                    const bool rise = std::fabs(q) > std::fabs(r);
                    if (!rise) v += 4;
                    v += 1;
                    if (v >= e - 4) {
                        finished = true;
                        break;
                    }
                    if (rise) break;
                }
                if (finished) break;
                w.Peak_Slope[k] = Mean_Slope(w, S, v, 4);
                w.Peak_Start[k] = v;
                for (;;) {
                    const double q = sum_d(v, 5) / 4.0;
                    const bool flat = std::fabs(w.Peak_Slope[k]) >= std::fabs(q);
                    if (!flat) v += 4;
                    v += 1;
                    if (flat || v >= e - 4) break;
                }
                w.Peak_End[k] = v;
                w.Peak_End_Slope[k] = End_Slope(w, S, v, 20);
                if (std::abs(static_cast<int64_t>(w.Peak_End[k]) - w.Peak_Start[k]) >
                    min_width / 2.0) {
                    w.Peak_Segment[k] = static_cast<int16_t>(s);
                    w.Peak_Point[k] = sigmoid_midpoint(w, S, static_cast<int>(k));
                    if (w.Peak_Height[k] > min_height / 2.0) ++c;
                }
                v += 4;
            }
            continue;
        }

        // Tailing and symmetrical peaks: zero crossings of the derivative of the expected
        // kind, each with its start walked back along the derivative's sign and its end at
        // the next crossing.
        int32_t v = b + 4;
        bool first = true;
        while (v < e - 4 && c < Max_Peaks_Per_Channel) {
            const int k = offset + c + 1;
            const size_t kk = static_cast<size_t>(k);
            w.Peak_Dir[kk] = static_cast<int16_t>(-d);
            if (!Find_Zero_Crossing(D, v, e - 4)) break;
            w.Peak_Point[kk] = v;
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

            int32_t p = apex;
            if (p - 4 >= b) p -= 4;
            if (p - 4 >= b) p -= 4;
            int32_t lower = b + 4;
            if (shape == 0 && first && apex - min_width > b + 4)
                lower = static_cast<int32_t>(apex - w.Peak_Min_Width);
            if (shape == 1) lower = b + 1;
            while (p > lower && d_at(p) * d_at(p + 2) > 0)
                p -= 2;
            // The walk ran into the sweep's first points without the derivative changing
            // sign: the curve rose towards this apex from where the sweep began. Only the
            // first segment begins where the sweep did; a later one begins at a vertex, on
            // the current the turn left, which is no peak's rise.
            const bool rises_from_start =
                shape == 0 && s == 1 && first && lower == b + 4 && p <= lower;
            w.Peak_Start[kk] = p;
            w.Peak_Slope[kk] = first ? Mean_Slope(w, S, p, 4) : 0.0;

            v = apex + 6;
            while (v < e && d_at(v) == 0)
                ++v;
            if (v >= e) break;
            Find_Zero_Crossing(D, v, e - 4);
            w.Peak_End[kk] = v;

            height_area(w, S, k);
            int64_t width = std::abs(static_cast<int64_t>(apex) - p);
            if (rises_from_start && !(width > min_width / 2.0 && w.Peak_Height[kk] > min_height)) {
                // A sweep that starts on a peak's rising side (from the open-circuit
                // potential near the couple's potential) holds no background before the peak
                // to draw its baseline from, nor the whole rise to judge its width by: the
                // tangent at the first points is the rise itself and passes beyond the apex,
                // and the rise is cut short. Such a peak starts where the sweep began, whose
                // current is the one before the sweep drove the reaction, with a horizontal
                // baseline (as the later peaks of a segment have), and its width is judged
                // by its fall from the apex to its end.
                p = b;
                w.Peak_Start[kk] = p;
                w.Peak_Slope[kk] = 0.0;
                height_area(w, S, k);
                width = std::abs(static_cast<int64_t>(w.Peak_End[kk]) - apex);
            }
            if (width > min_width / 2.0 && w.Peak_Height[kk] > min_height) {
                w.Peak_Segment[kk] = static_cast<int16_t>(s);
                w.Peak_Point[kk] = Refine_Apex(w, S, apex, k, b, last);
                ++c;
                first = false;
            }

            v = w.Peak_End[kk];
            while (v < e && d_at(v) == 0)
                ++v;
            if (v >= e) break;
        }
    }
    return finish(c);
}

// ---- listing and editing -----------------------------------------------------------------

std::string Peak_X_Unit(const Exp_Data& w) {
    return w.Points_By_Number ? "[Point]" : "[mV]";
}

std::string Peak_Dialog_Header(const Exp_Data& w) {
    const std::string unit = Peak_X_Unit(w);
    const std::string head =
        "peak#   " + unit + std::string(unit.size() < 8 ? 8 - unit.size() : 1, ' ') + "Height";
    return w.EXParameters.Peak_Shape == 2 ? head : head + "       Area";
}

Peak_Listing Peak_List(const Exp_Data& w, int offset, int count) {
    Peak_Listing out;
    const bool sigmoidal = w.EXParameters.Peak_Shape == 2;
    count = std::clamp(count, 0, Exp_Data::Peak_Table_Size - 1 - std::max(offset, 0));
    if (count >= 1)
        out.header =
            "peak data (#, " + Peak_X_Unit(w) + (sigmoidal ? ", Height)" : ", Height, Area)");
    // The unit of the data view's current, also while a transformed view is shown.
    const std::string label = Data_Y_Label(w);
    const std::string unit = label.size() > 4 ? label.substr(label.size() - 4) : label;
    for (int n = 1; n <= count; ++n) {
        const size_t k = static_cast<size_t>(offset + n);
        const int32_t point = table_index(w.Peak_Point[k]);
        const double height =
            w.Count_Span == 0 ? 0.0 : w.Peak_Height[k] * 2.0 * w.FS_Value / w.Count_Span;
        std::string line = offset ? "2-" : "  ";
        line += " [" + std::to_string(n) + "], " +
                std::to_string(w.X_Data[static_cast<size_t>(point)]) + ", " +
                golb::format_fixed(height, 4) + " " + unit;
        if (!sigmoidal)
            line += ", " + golb::format_fixed(w.Peak_Area[k], 4) + " " + unit.substr(0, 2) + "C)";
        out.lines.push_back(std::move(line));
    }
    return out;
}

bool Delete_Peak(Exp_Data& w, int n) {
    const int offset = Peak_Channel_Offset(w);
    const int count = Shown_Peak_Count(w);
    if (n < 1 || n > count || offset + count >= Exp_Data::Peak_Table_Size) return false;
    for (int j = offset + n; j < offset + count; ++j)
        copy_entry(w, static_cast<size_t>(j), static_cast<size_t>(j + 1));
    Set_Shown_Peak_Count(w, static_cast<int16_t>(count - 1));
    return true;
}

bool Open_Peak_Entry(Exp_Data& w, int p) {
    const int offset = Peak_Channel_Offset(w);
    const int count = Shown_Peak_Count(w);
    if (count < 0 || count >= Max_Peaks_Per_Channel || p < 1 || p > count + 1) return false;
    for (int j = offset + count; j >= offset + p; --j)
        copy_entry(w, static_cast<size_t>(j + 1), static_cast<size_t>(j));
    Set_Shown_Peak_Count(w, static_cast<int16_t>(count + 1));
    return true;
}

int First_Peak_Of_Segment(const Exp_Data& w, int s) {
    const int offset = Peak_Channel_Offset(w);
    const int count =
        std::clamp<int>(Shown_Peak_Count(w), 0, Exp_Data::Peak_Table_Size - 1 - offset);
    for (int n = 1; n <= count; ++n)
        if (w.Peak_Segment[static_cast<size_t>(offset + n)] == s) return n;
    return 0;
}
