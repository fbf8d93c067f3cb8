// A CV started from the open-circuit potential begins on the rising side of the couple's
// oxidation peak: the peak search must list that peak as well as the return sweep's, as it
// does for the same window started well before the peak. The curves are the simulated
// instrument's cell; the expected apexes are the curve's own extremes in each segment.
#include "records/golb_var.h"
#include "simulated_cv.h"
#include "workspace/graph_geometry.h"
#include "workspace/peak_search.h"

#include <gtest/gtest.h>

#include <string>

using namespace golb;

namespace {

// The index of the smallest (anodic: the counts are reduction-positive) or largest value of
// the curve within points first..last.
int32_t extreme(const Exp_Data& w, int32_t first, int32_t last, bool smallest) {
    int32_t best = first;
    for (int32_t i = first; i <= last; ++i) {
        const int32_t v = w.Raw_Data[static_cast<size_t>(i)];
        const int32_t b = w.Raw_Data[static_cast<size_t>(best)];
        if (smallest ? v < b : v > b) best = i;
    }
    return best;
}

} // namespace

TEST(Open_Circuit_CV, BothPeaksAreListedWhateverTheStart) {
    Reset_Plot_Globals();
    // 0 → 800 → 0 mV at 200 mV/s, from 0 mV and from the open-circuit potential, 360 mV
    // (the solution at rest there), 40 mV before the couple's potential.
    for (const int16_t start : {int16_t{0}, int16_t{360}}) {
        SCOPED_TRACE("start " + std::to_string(start) + " mV");
        App_Globals g;
        auto w = simulated_cv::Window(g, start, 800, 0, 200, start);
        const int32_t b1 = w->Seg_Ends[1]; // the first point of segment 2
        const int32_t n = w->EXParameters.Points_Expected;
        const int32_t anodic = extreme(*w, 0, b1 - 1, true);
        const int32_t cathodic = extreme(*w, b1, n, false);
        ASSERT_GT(w->X_Data[static_cast<size_t>(anodic)], start + 20) << "a peak in the sweep";

        const Peak_Listing listing = Find_Peaks(*w, g, n);
        ASSERT_EQ(w->EXParameters.Peak_Count, 2);
        EXPECT_EQ(listing.lines.size(), 2u);
        EXPECT_EQ(w->Peak_Segment[1], 1);
        EXPECT_EQ(w->Peak_Point[1], anodic);
        EXPECT_EQ(w->Peak_Dir[1], -1);
        EXPECT_EQ(w->Peak_Segment[2], 2);
        EXPECT_EQ(w->Peak_Point[2], cathodic);
        // Both peaks of a reversible couple stand some 27 uA (about 9000 counts) high.
        for (int k : {1, 2}) {
            EXPECT_GT(w->Peak_Height[static_cast<size_t>(k)], 7000) << k;
            EXPECT_LT(w->Peak_Height[static_cast<size_t>(k)], 11000) << k;
        }
        if (start == 360) {
            // No background precedes the oxidation peak: it starts where the sweep began, at
            // rest, and its baseline is level with the current there.
            EXPECT_EQ(w->Peak_Start[1], 0);
            EXPECT_EQ(w->Peak_Slope[1], 0.0);
            EXPECT_EQ(w->Peak_Height[1], w->Raw_Data[0] - w->Raw_Data[static_cast<size_t>(anodic)]);
        }
    }
}

// A sweep that begins on a steep rise which turns over only a few points later is no peak:
// the narrow turn is still refused.
TEST(Open_Circuit_CV, ANarrowTurnAtTheStartIsNoPeak) {
    Reset_Plot_Globals();
    App_Globals g;
    auto w = simulated_cv::Window(g, 360, 800, 0, 200, 360);
    const int32_t n = w->EXParameters.Points_Expected;
    const int32_t b1 = w->Seg_Ends[1];
    // The first segment made a short dip of 20 points (a spike) on a flat line.
    for (int32_t i = 0; i < b1; ++i) {
        const int32_t d = i < 20 ? -600 * i : (i < 40 ? -600 * (40 - i) : 0);
        w->Raw_Data[static_cast<size_t>(i)] = d;
    }
    Find_Peaks(*w, g, n);
    for (int k = 1; k <= w->EXParameters.Peak_Count; ++k)
        EXPECT_NE(w->Peak_Segment[static_cast<size_t>(k)], 1) << "peak " << k;
}
