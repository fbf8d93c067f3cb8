// The peak search over a corpus of ordinary noisy voltammograms of the simulated cell (CV,
// LSV, SW and DP over ranges, rates, noise levels and seeds): on every one of them the
// program's search lists exactly the peaks the rule gives (reference_peaks.h, which has no
// retry for a sweep that begins on a peak's rising side). On most of them the rule's list is
// right (the couple's peaks and no others); on the few where noise near a vertex makes it list
// more, the program lists the same. Beside them, CVs started from the open-circuit potential
// near the couple's, where the rule misses the oxidation peak the sweep begins on: the
// program lists it, and the return sweep's peaks as the rule gives them.
#include "records/golb_var.h"
#include "simulated_cv.h"
#include "simulated_voltammetry.h"
#include "workspace/graph_geometry.h"
#include "workspace/peak_search.h"
#include "workspace/reference_peaks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace golb;
namespace sv = simulated_voltammetry;

namespace {

using Peaks = std::vector<reference_peaks::Peak>;

// The program's peaks of the window's channel 1 after its search.
Peaks program_peaks(Exp_Data& w, const App_Globals& g) {
    Find_Peaks(w, g, w.EXParameters.Points_Expected);
    Peaks out;
    for (int k = 1; k <= w.EXParameters.Peak_Count; ++k) {
        const auto e = static_cast<size_t>(k);
        reference_peaks::Peak p;
        p.segment = w.Peak_Segment[e];
        p.dir = w.Peak_Dir[e];
        p.start = w.Peak_Start[e];
        p.point = w.Peak_Point[e];
        p.end = w.Peak_End[e];
        p.height = w.Peak_Height[e];
        p.slope = w.Peak_Slope[e];
        p.area = w.Peak_Area[e];
        out.push_back(p);
    }
    return out;
}

Peaks rule_peaks(const Exp_Data& w) {
    return reference_peaks::Search(reference_peaks::Curve_Of(w, w.Raw_Data));
}

bool same(const reference_peaks::Peak& a, const reference_peaks::Peak& b) {
    const double tolerance = 1e-12 * std::max({1.0, std::fabs(a.area), std::fabs(b.area)});
    return a.segment == b.segment && a.dir == b.dir && a.start == b.start && a.point == b.point &&
           a.end == b.end && a.height == b.height && a.slope == b.slope &&
           std::fabs(a.area - b.area) <= tolerance;
}

std::string text(const Peaks& peaks) {
    std::ostringstream os;
    for (const auto& p : peaks)
        os << " [seg " << p.segment << " dir " << p.dir << " " << p.start << ".." << p.point << ".."
           << p.end << " h " << p.height << " slope " << p.slope << " area " << p.area << "]";
    return peaks.empty() ? " none" : os.str();
}

// A peak the curve has: in which segment, which way, and near which point (the noise-free
// curve's extreme there).
struct Expected {
    int segment;
    int dir;
    int32_t near;
};

// The index of the smallest (dir −1) or largest (dir +1) value of the curve in first..last.
int32_t extreme(const Exp_Data& w, int32_t first, int32_t last, int dir) {
    int32_t best = first;
    for (int32_t i = first; i <= last; ++i) {
        const int32_t v = w.Raw_Data[static_cast<size_t>(i)];
        const int32_t b = w.Raw_Data[static_cast<size_t>(best)];
        if (dir < 0 ? v < b : v > b) best = i;
    }
    return best;
}

// The couple's peaks of a noise-free window: in each segment the extreme the sweep
// direction gives (an oxidation, a minimum of the counts, on a rising sweep).
std::vector<Expected> couple_peaks(const Exp_Data& w, int segments) {
    std::vector<Expected> out;
    int d = w.EXParameters.Init_Dir;
    for (int s = 1; s <= segments; ++s, d = -d) {
        const int32_t b = w.Seg_Ends[static_cast<size_t>(s - 1)];
        const int32_t e = std::min(w.Seg_Ends[static_cast<size_t>(s)] - (segments > 1 ? 1 : 0),
                                   w.EXParameters.Points_Expected);
        out.push_back({s, -d, extreme(w, b, e, -d)});
    }
    return out;
}

// The peaks are the expected ones, each within `slack` points of its place.
bool right(const Peaks& peaks, const std::vector<Expected>& expected, int32_t slack) {
    if (peaks.size() != expected.size()) return false;
    for (size_t i = 0; i < peaks.size(); ++i)
        if (peaks[i].segment != expected[i].segment || peaks[i].dir != expected[i].dir ||
            std::abs(peaks[i].point - expected[i].near) > slack)
            return false;
    return true;
}

struct Curve_Family {
    std::string name;
    std::function<std::unique_ptr<Exp_Data>(App_Globals&)> make;
    int segments;
    int32_t slack; // points a noisy apex may stand off the noise-free one
};

const std::vector<double> Noise_Levels = {0.003, 0.005, 0.007};
const std::vector<uint32_t> Seeds = {1, 2, 3, 4, 5};

} // namespace

TEST(Peak_Corpus, OrdinaryCurvesGiveTheRulesPeaks) {
    Reset_Plot_Globals();
    std::vector<Curve_Family> families;
    // CVs started where the solution rests, well before the couple (E0' 400 mV).
    struct Sweep {
        int16_t from, vertex;
    };
    for (const Sweep s : {Sweep{0, 800}, Sweep{-200, 800}, Sweep{100, 700}})
        for (const int16_t rate : {int16_t{100}, int16_t{200}, int16_t{500}})
            families.push_back(
                {"CV " + std::to_string(s.from) + " -> " + std::to_string(s.vertex) + " -> " +
                     std::to_string(s.from) + " mV at " + std::to_string(rate) + " mV/s",
                 [s, rate](App_Globals& g) {
                     return simulated_cv::Window(g, s.from, s.vertex, s.from, rate, s.from);
                 },
                 2, 12});
    // Linear sweeps up from a reduced solution and down from an oxidised one.
    for (const Sweep s : {Sweep{0, 800}, Sweep{100, 700}, Sweep{800, 0}})
        for (const int16_t rate : {int16_t{50}, int16_t{200}})
            families.push_back(
                {"LSV " + std::to_string(s.from) + " -> " + std::to_string(s.vertex) + " mV at " +
                     std::to_string(rate) + " mV/s",
                 [s, rate](App_Globals& g) { return sv::LSV(g, s.from, s.vertex, rate, s.from); },
                 1, 12});
    families.push_back({"SW 0 -> 800 mV, 4 mV steps, 25 mV at 15 Hz",
                        [](App_Globals& g) { return sv::SW(g, 0, 800, 4, 25, 15, 0); }, 1, 3});
    families.push_back({"SW 800 -> 0 mV, 2 mV steps, 50 mV at 25 Hz",
                        [](App_Globals& g) { return sv::SW(g, 800, 0, -2, 50, 25, 800); }, 1, 5});
    families.push_back({"DP 0 -> 800 mV, 4 mV steps, 50 mV, 200/50 ms",
                        [](App_Globals& g) { return sv::DP(g, 0, 800, 4, 50, 200, 50, 0); }, 1, 3});
    families.push_back({"DP 100 -> 700 mV, 2 mV steps, 25 mV, 100/20 ms",
                        [](App_Globals& g) { return sv::DP(g, 100, 700, 2, 25, 100, 20, 100); }, 1,
                        5});

    int curves = 0, right_rows = 0;
    for (const Curve_Family& f : families) {
        App_Globals g;
        const auto w = f.make(g);
        const std::vector<Expected> expected = couple_peaks(*w, f.segments);
        const std::vector<int32_t> clean = w->Raw_Data;
        for (const double level : Noise_Levels) {
            for (const uint32_t seed : Seeds) {
                SCOPED_TRACE(f.name + ", noise " + std::to_string(level) + ", seed " +
                             std::to_string(seed));
                w->Raw_Data = clean;
                sv::Add_Noise(*w, level, seed);
                const Peaks rule = rule_peaks(*w);
                if (right(rule, expected, f.slack)) ++right_rows;
                const Peaks found = program_peaks(*w, g);
                bool equal = found.size() == rule.size();
                for (size_t i = 0; equal && i < found.size(); ++i)
                    equal = same(found[i], rule[i]);
                EXPECT_TRUE(equal) << "the program's peaks:" << text(found)
                                   << "\nthe rule's peaks:   " << text(rule);
                ++curves;
            }
        }
    }
    EXPECT_EQ(curves, 285);
    EXPECT_GE(right_rows, 250) << "an ordinary corpus: the rule finds the couple's peaks";
}

// A CV started from the open-circuit potential a little before the couple's begins on the
// oxidation peak's rising side. The rule refuses that peak (its walk back runs into the
// sweep's first points); the program lists it, starting where the sweep began with a level
// baseline, and the return sweep's peaks exactly as the rule does.
TEST(Peak_Corpus, OpenCircuitStartsListBothPeaks) {
    Reset_Plot_Globals();
    int rows = 0;
    for (const int16_t rest : {int16_t{340}, int16_t{360}, int16_t{380}}) {
        for (const int16_t rate : {int16_t{100}, int16_t{200}, int16_t{500}}) {
            App_Globals g;
            const auto w = simulated_cv::Window(g, rest, 800, 0, rate, rest);
            const std::vector<Expected> expected = couple_peaks(*w, 2);
            const std::vector<int32_t> clean = w->Raw_Data;
            for (const double level : Noise_Levels) {
                for (const uint32_t seed : Seeds) {
                    SCOPED_TRACE("CV from rest at " + std::to_string(rest) + " mV, " +
                                 std::to_string(rate) + " mV/s, noise " + std::to_string(level) +
                                 ", seed " + std::to_string(seed));
                    w->Raw_Data = clean;
                    sv::Add_Noise(*w, level, seed);
                    const Peaks rule = rule_peaks(*w);
                    const Peaks found = program_peaks(*w, g);
                    const auto in_segment = [](const Peaks& all, int segment) {
                        Peaks out;
                        for (const auto& p : all)
                            if (p.segment == segment) out.push_back(p);
                        return out;
                    };
                    // The oxidation peak the rule misses (noise may give it another one
                    // further on) ...
                    const Peaks rule_1 = in_segment(rule, 1);
                    EXPECT_TRUE(
                        std::none_of(rule_1.begin(), rule_1.end(),
                                     [&](const auto& p) { return right({p}, {expected[0]}, 12); }))
                        << "the rule's:" << text(rule);
                    const Peaks found_1 = in_segment(found, 1);
                    EXPECT_TRUE(right(found_1, {expected[0]}, 12))
                        << "the program's:" << text(found);
                    ASSERT_FALSE(found_1.empty());
                    EXPECT_EQ(found_1[0].start, 0) << text(found);
                    EXPECT_EQ(found_1[0].slope, 0.0) << text(found);
                    // ... and the return sweep's, as the rule lists them.
                    const Peaks rule_2 = in_segment(rule, 2), found_2 = in_segment(found, 2);
                    bool equal = found_2.size() == rule_2.size();
                    for (size_t i = 0; equal && i < rule_2.size(); ++i)
                        equal = same(found_2[i], rule_2[i]);
                    EXPECT_TRUE(equal)
                        << "the program's:" << text(found) << "\nthe rule's:   " << text(rule);
                    ++rows;
                }
            }
        }
    }
    EXPECT_EQ(rows, 135);
}
