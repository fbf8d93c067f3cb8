#include "records/exp_data.h"
#include "records/golb_var.h"
#include "records/technique_table.h"
#include "workspace/graph_geometry.h"
#include "workspace/peak_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace golb;

namespace {

double gauss(double i, double centre, double sigma) {
    return std::exp(-(i - centre) * (i - centre) / (2 * sigma * sigma));
}

// A window of the technique holding points 0..N of x(i) and raw(i), Y_Data = Raw × Sign,
// one segment unless the caller sets more.
std::unique_ptr<Exp_Data> window(App_Globals& g, int16_t tech, int32_t N,
                                 const std::function<double(int)>& x,
                                 const std::function<double(int)>& raw) {
    auto w = std::make_unique<Exp_Data>();
    Init_New_Window(*w, g, tech);
    w->Has_Data = true;
    w->EXParameters.Points_Expected = N;
    w->EXParameters.Points_Received = N;
    w->EXParameters.Init_Dir = 1;
    w->Seg_Ends[0] = 0;
    w->Seg_Ends[1] = N;
    for (int i = 0; i <= N; ++i) {
        w->X_Data[static_cast<size_t>(i)] = static_cast<int32_t>(std::lround(x(i)));
        w->Raw_Data[static_cast<size_t>(i)] = static_cast<int32_t>(std::lround(raw(i)));
        w->Y_Data[static_cast<size_t>(i)] =
            w->Raw_Data[static_cast<size_t>(i)] * w->EXParameters.Sign;
    }
    return w;
}

class Peaks : public ::testing::Test {
protected:
    void SetUp() override { Reset_Plot_Globals(); }
    App_Globals g;
};

} // namespace

// ---- smoothing ---------------------------------------------------------------------------

TEST_F(Peaks, SmoothingKeepsEndsAndTruncatesMeans) {
    std::vector<int32_t> work(20, 0);
    // Point 0 and points 1, 2 and the last two are kept; the means truncate towards zero.
    std::vector<int32_t> a = {99, -1, -2, -3, -1, -1, 4, 0, 7, 2, 5};
    Smooth_Array(a, work, 10, 2);
    // Point 4: (−2 − 3 − 1 − 1 + 4) / 5 = −3 / 5 → 0, not −1.
    EXPECT_EQ(a, (std::vector<int32_t>{99, -1, -2, -1, 0, 0, 1, 2, 3, 2, 5}));

    std::vector<int32_t> flat(12, 7);
    Smooth_Array(flat, work, 11, 4);
    EXPECT_EQ(flat, std::vector<int32_t>(12, 7));

    // Too short for the window: nothing but the kept ends.
    std::vector<int32_t> shorty = {0, 1, 9, 1};
    Smooth_Array(shorty, work, 3, 2);
    EXPECT_EQ(shorty, (std::vector<int32_t>{0, 1, 9, 1}));
}

TEST_F(Peaks, SmoothCommand) {
    // Without data nothing happens.
    auto none = window(
        g, Tech_LSV, 20, [](int i) { return i; }, [](int i) { return i % 3; });
    none->Has_Data = false;
    EXPECT_FALSE(Smooth_MPA(*none, g, 2).smoothed);
    EXPECT_FALSE(none->EXParameters.Unsaved);
    EXPECT_EQ(none->Raw_Data[5], 2);

    // Y_Data follows Raw × Sign; CP keeps its potentials unsigned.
    auto lsv = window(
        g, Tech_LSV, 20, [](int i) { return i; }, [](int i) { return 10 * (i % 2); });
    lsv->EXParameters.Sign = -1;
    const Smooth_Result r = Smooth_MPA(*lsv, g, 2);
    EXPECT_TRUE(r.smoothed);
    EXPECT_TRUE(lsv->EXParameters.Unsaved);
    EXPECT_EQ(lsv->Raw_Data[5], 6); // (10 + 0 + 10 + 0 + 10) / 5
    EXPECT_EQ(lsv->Y_Data[5], -6);
    EXPECT_EQ(Search_Every_Channel(*lsv, g, 20).size(), 1u); // LSV searches its one curve

    auto cp = window(
        g, Tech_CP, 20, [](int i) { return i; }, [](int i) { return 10 * (i % 2); });
    cp->EXParameters.Sign = -1;
    EXPECT_TRUE(Smooth_MPA(*cp, g, 2).smoothed);
    EXPECT_TRUE(Search_Every_Channel(*cp, g, 20).empty()); // no peak work
    EXPECT_EQ(cp->Y_Data[6], cp->Raw_Data[6]);

    // MCA smooths its second channel too, with the same ends.
    auto mca = window(
        g, Tech_MCA, 20, [](int i) { return i; }, [](int) { return 0; });
    mca->Slot = 2;
    g.Take_Aux_Data(2);
    for (int i = 0; i <= 20; ++i)
        g.Aux_Data_1[2][static_cast<size_t>(i)] = i % 2 ? 10 : 0;
    Smooth_MPA(*mca, g, 4);
    EXPECT_EQ(g.Aux_Data_1[2][4], 0);   // kept
    EXPECT_EQ(g.Aux_Data_1[2][5], 5);   // 50 / 9
    EXPECT_EQ(g.Aux_Data_1[2][17], 10); // kept

    // MCCV searches both channels and gives the view back.
    auto mccv = window(
        g, Tech_MCCV, 20, [](int i) { return i; }, [](int) { return 0; });
    mccv->Slot = 2;
    mccv->EXParameters.Channel_View = 2;
    EXPECT_TRUE(Smooth_MPA(*mccv, g, 2).smoothed);
    EXPECT_EQ(Search_Every_Channel(*mccv, g, 20).size(), 2u);
    EXPECT_EQ(mccv->EXParameters.Channel_View, 2);
}

// ---- derivative and its steps ------------------------------------------------------------

TEST_F(Peaks, DerivativeOfARamp) {
    auto w = window(
        g, Tech_LSV, 40, [](int i) { return i; }, [](int i) { return 10 * i; });
    ASSERT_TRUE(Peak_Derivative(*w, w->Raw_Data, 40));
    // Five points of a slope of 10 per point, wherever the two means were not padded.
    for (int k = 13; k <= 28; ++k)
        EXPECT_EQ(w->Work_Data1[static_cast<size_t>(k)], 50) << k;
    // The padded ends flatten the curve, so the difference falls off there.
    EXPECT_LT(w->Work_Data1[2], 50);
    EXPECT_LT(w->Work_Data1[40], 50);

    // SW divides by its potential step (counts per mV, truncated).
    auto sw = window(
        g, Tech_SW, 40, [](int i) { return 4 * i; }, [](int i) { return 10 * i; });
    sw->SWParameters.Step_E = -4;
    ASSERT_TRUE(Peak_Derivative(*sw, sw->Raw_Data, 40));
    EXPECT_EQ(sw->Work_Data1[20], 12);

    EXPECT_FALSE(Peak_Derivative(*w, w->Raw_Data, 9));
}

TEST_F(Peaks, ZeroCrossingAndApex) {
    const std::vector<int32_t> D = {-5, -4, -3, -2, -1, 1, 2, 3, 4, 5, 6, 7};
    int32_t v = 2;
    ASSERT_TRUE(Find_Zero_Crossing(D, v, 9));
    EXPECT_EQ(v, 4); // D[3], D[5] and D[2], D[6] change sign around 4
    v = 6;
    EXPECT_FALSE(Find_Zero_Crossing(D, v, 9));
    EXPECT_EQ(v, 9);

    App_Globals g2;
    auto w = window(
        g2, Tech_LSV, 20, [](int i) { return i; }, [](int) { return 0; });
    const std::vector<int32_t> S = {0, 5, 3, 9, 9, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    w->Peak_Dir[1] = 1;
    EXPECT_EQ(Refine_Apex(*w, S, 2, 1, 0, 14), 3); // the first of the two largest
    w->Peak_Dir[1] = -1;
    EXPECT_EQ(Refine_Apex(*w, S, 5, 1, 1, 14), 7); // limited to the segment
    w->Peak_Dir[1] = 0;
    EXPECT_EQ(Refine_Apex(*w, S, 5, 1, 1, 14), 1);
}

// ---- searches ----------------------------------------------------------------------------

TEST_F(Peaks, TailingMinimumOnARisingSweep) {
    auto w = window(
        g, Tech_LSV, 400, [](int i) { return i; },
        [](int i) { return -5.0 * i - 2000 * gauss(i, 200, 15); });
    w->EXParameters.Dt = 0.001; // 100 mV/s: 10 ms per point
    const Peak_Listing l = Find_Peaks(*w, g, 400);
    ASSERT_EQ(w->EXParameters.Peak_Count, 1);
    EXPECT_EQ(w->Peak_Dir[1], -1);
    EXPECT_EQ(w->Peak_Segment[1], 1);
    EXPECT_EQ(w->Peak_Point[1], 201); // the smallest value near the crossing
    EXPECT_LT(w->Peak_Start[1], 10);  // the falling background reaches back to the start
    EXPECT_GT(w->Peak_End[1], 201);
    EXPECT_DOUBLE_EQ(w->Peak_Slope[1], -5.0);
    EXPECT_NEAR(w->Peak_Height[1], 2000, 10);
    // The Gaussian of 2000 counts and σ 15 points up to the apex at 201, 10 ms per point,
    // ±100 uA full scale.
    const double counts = 2000 * 15 * std::sqrt(2 * M_PI) * 0.5 * std::erfc(-1 / 15.0 / M_SQRT2);
    EXPECT_NEAR(w->Peak_Area[1], 0.01 * counts * 200 / 65535, 0.01);
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_EQ(l.header, "peak data (#, [mV], Height, Area)");

    // The same shape as a maximum is passed over.
    auto up = window(
        g, Tech_LSV, 400, [](int i) { return i; },
        [](int i) { return 5.0 * i + 2000 * gauss(i, 200, 15); });
    Find_Peaks(*up, g, 400);
    EXPECT_EQ(up->EXParameters.Peak_Count, 0);
}

TEST_F(Peaks, TailingAcceptanceRules) {
    auto make = [&] {
        return window(
            g, Tech_LSV, 400, [](int i) { return i; },
            [](int i) { return -5.0 * i - 2000 * gauss(i, 200, 15); });
    };
    auto low = make();
    low->Peak_Min_Height = 2100;
    Find_Peaks(*low, g, 400);
    EXPECT_EQ(low->EXParameters.Peak_Count, 0);

    auto narrow = make();
    narrow->Peak_Min_Width = 500; // the start may lie at most 250 points before the apex
    Find_Peaks(*narrow, g, 400);
    EXPECT_EQ(narrow->EXParameters.Peak_Count, 0);

    // A peak across the whole 16-bit range is higher than a 16-bit word holds.
    auto tall = window(
        g, Tech_LSV, 400, [](int i) { return i; },
        [](int i) { return 30000 - 5.0 * i - 60000 * gauss(i, 200, 15); });
    Find_Peaks(*tall, g, 400);
    ASSERT_EQ(tall->EXParameters.Peak_Count, 1);
    EXPECT_NEAR(tall->Peak_Height[1], 60000, 50);
}

TEST_F(Peaks, OnlyTheFirstPeakOfASegmentHasASlopedBaseline) {
    auto w = window(
        g, Tech_LSV, 450, [](int i) { return i; },
        [](int i) { return -5.0 * i - 2000 * gauss(i, 150, 15) - 2000 * gauss(i, 300, 15); });
    w->Peak_Min_Width = 50;
    Find_Peaks(*w, g, 450);
    ASSERT_EQ(w->EXParameters.Peak_Count, 2);
    EXPECT_LT(w->Peak_Slope[1], -4.0); // the falling background, and the first peak's tail
    EXPECT_EQ(w->Peak_Slope[2], 0.0);
    EXPECT_GT(w->Peak_Start[2], w->Peak_Point[1]);
    // A horizontal baseline through the start: the background's fall is part of the height.
    EXPECT_GT(w->Peak_Height[2], 2300);
}

TEST_F(Peaks, DirectionFlipsInTheSecondSegmentOfACV) {
    // 0 → 400 mV with a reduction minimum, back 400 → 0 mV with an oxidation maximum.
    auto w = window(
        g, Tech_CV, 801, [](int i) { return i <= 400 ? i : 800 - i; },
        [](int i) {
            if (i <= 400) return -5.0 * i - 2000 * gauss(i, 200, 15);
            return -2000 + 5.0 * (i - 400) + 2000 * gauss(i, 600, 15);
        });
    w->CVParameters.Segments = 2;
    w->Seg_Ends[1] = 401;
    w->Seg_Ends[2] = 802;
    Find_Peaks(*w, g, 801);
    ASSERT_EQ(w->EXParameters.Peak_Count, 2);
    EXPECT_EQ(w->Peak_Segment[1], 1);
    EXPECT_EQ(w->Peak_Dir[1], -1);
    EXPECT_EQ(w->Peak_Segment[2], 2);
    EXPECT_EQ(w->Peak_Dir[2], 1);
    EXPECT_NEAR(w->Peak_Point[2], 600, 2);
    EXPECT_NEAR(w->Peak_Height[2], 2000, 20); // the slope turned for the falling x

    // Started the other way, the first segment looks for maxima and finds none.
    w->EXParameters.Init_Dir = -1;
    Find_Peaks(*w, g, 801);
    EXPECT_EQ(w->EXParameters.Peak_Count, 0);
}

TEST_F(Peaks, SymmetricalPeakOfSquareWave) {
    auto w = window(
        g, Tech_SW, 200, [](int i) { return 4 * i; },
        [](int i) { return 100 - 3000 * gauss(i, 100, 8); });
    w->SWParameters.Step_E = 4;
    w->SWParameters.SW_Frequency = 15;
    w->Peak_Min_Width = 12;
    ASSERT_EQ(w->EXParameters.Peak_Shape, 1);
    Find_Peaks(*w, g, 200);
    ASSERT_EQ(w->EXParameters.Peak_Count, 1);
    EXPECT_EQ(w->Peak_Point[1], 100);
    EXPECT_LT(w->Peak_Start[1], 100);
    EXPECT_GT(w->Peak_End[1], 100);
    EXPECT_NEAR(w->Peak_Height[1], 3000, 30);
    // The straight baseline from start to end, in counts per mV.
    EXPECT_NEAR(w->Peak_Slope[1], 0.0, 0.5);
    // A whole Gaussian over points of 1/15 s.
    EXPECT_NEAR(w->Peak_Area[1], 3000 * 8 * std::sqrt(2 * M_PI) / 15 * 200 / 65535, 0.02);
}

TEST_F(Peaks, SigmoidalWaveOfNormalPulse) {
    auto w = window(
        g, Tech_NP, 300, [](int i) { return 4 * i; },
        [](int i) { return 4000 / (1 + std::exp(-(i - 150) / 8.0)); });
    w->EXParameters.Peak_Shape = 2;
    w->Peak_Min_Width = 12;
    const Peak_Listing l = Find_Peaks(*w, g, 300);
    ASSERT_EQ(w->EXParameters.Peak_Count, 1);
    EXPECT_EQ(w->Peak_Point[1], 150);
    EXPECT_LT(w->Peak_Start[1], 120);
    EXPECT_GT(w->Peak_End[1], 180);
    EXPECT_GT(w->Peak_Height[1], 3500);
    EXPECT_EQ(l.header, "peak data (#, [mV], Height)");
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_EQ(l.lines[0].rfind("   [1], 600, ", 0), 0u);
    EXPECT_EQ(l.lines[0].find("(uC)"), std::string::npos);

    // A wave counts only above half of the minimum height.
    w->Peak_Min_Height = 2 * w->Peak_Height[1] + 2;
    Find_Peaks(*w, g, 300);
    EXPECT_EQ(w->EXParameters.Peak_Count, 0);
}

TEST_F(Peaks, NoSearchOnTooFewPointsOrAZeroSpan) {
    auto w = window(
        g, Tech_LSV, 9, [](int i) { return i; }, [](int i) { return i * i; });
    w->EXParameters.Peak_Count = 5;
    const Peak_Listing l = Find_Peaks(*w, g, 9);
    EXPECT_EQ(w->EXParameters.Peak_Count, 0);
    EXPECT_TRUE(l.header.empty());
    EXPECT_TRUE(l.lines.empty());

    auto z = window(
        g, Tech_LSV, 400, [](int i) { return i; },
        [](int i) { return -5.0 * i - 2000 * gauss(i, 200, 15); });
    z->Count_Span = 0;
    Find_Peaks(*z, g, 400);
    EXPECT_EQ(z->EXParameters.Peak_Count, 0);

    // A flat curve and a curve beyond the arrays.
    auto flat = window(
        g, Tech_LSV, 400, [](int i) { return i; }, [](int) { return 0; });
    Find_Peaks(*flat, g, 400);
    EXPECT_EQ(flat->EXParameters.Peak_Count, 0);
    Find_Peaks(*flat, g, 70000);
    EXPECT_EQ(flat->EXParameters.Peak_Count, 0);

    // MCCV's channel 2 without its array.
    auto mccv = window(
        g, Tech_MCCV, 400, [](int i) { return i; }, [](int) { return 0; });
    mccv->Slot = 5;
    mccv->EXParameters.Channel_View = 1;
    mccv->EXParameters.Peak_Count2 = 3;
    Find_Peaks(*mccv, g, 400);
    EXPECT_EQ(mccv->EXParameters.Peak_Count2, 0);
}

TEST_F(Peaks, TimePerPointOfTheArea) {
    struct Case {
        int16_t tech;
        std::function<void(Exp_Data&)> set;
        double t;
    };
    const std::vector<Case> cases = {
        {Tech_CV, [](Exp_Data& w) { w.EXParameters.Dt = 0.001; }, 0.01},
        {Tech_LSSV, [](Exp_Data& w) { w.EXParameters.Dt = 0.005; }, 0.05},
        {Tech_SW, [](Exp_Data& w) { w.SWParameters.SW_Frequency = 25; }, 0.04},
        {Tech_SWSV, [](Exp_Data& w) { w.SWSVParameters.SW_Frequency = 0; }, 0.0},
        {Tech_DP, [](Exp_Data& w) { w.DPParameters.Pulse_Period = 200; }, 0.2},
        {Tech_DPSV, [](Exp_Data& w) { w.DPSVParameters.Pulse_Period = 500; }, 0.5},
        {Tech_NP, [](Exp_Data& w) { w.NPParameters.Pulse_Period = 200; }, 0.2},
        {Tech_SCP, [](Exp_Data& w) { w.SCPParameters.Step_Width = 100; }, 0.1},
        {Tech_CA, [](Exp_Data&) {}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(technique::row(c.tech).name));
        auto w = window(
            g, c.tech, 10, [](int i) { return i; }, [](int) { return 0; });
        c.set(*w);
        EXPECT_DOUBLE_EQ(Peak_Time_Per_Point(*w), c.t);
    }
}

// ---- listing and editing -----------------------------------------------------------------

TEST_F(Peaks, ListingLines) {
    auto w = window(
        g, Tech_LSV, 400, [](int i) { return i; }, [](int) { return 0; });
    ASSERT_EQ(w->Y_Label, "Current (uA)");
    ASSERT_EQ(w->FS_Value, 100.0);
    w->Peak_Point[1] = 250;
    w->Peak_Height[1] = 100; // 100 × 200 / 65535 = 0.30518 uA
    w->Peak_Area[1] = 0.0123;
    Peak_Listing l = Peak_List(*w, 0, 1);
    EXPECT_EQ(l.header, "peak data (#, [mV], Height, Area)");
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_EQ(l.lines[0], "   [1], 250, 0.3052 (uA), 0.0123 (uC)");

    // Channel 2 of MCCV, and an axis in nA.
    w->Y_Label = "Current (nA)";
    w->Peak_Point[129] = 12;
    w->Peak_Height[129] = 65534;
    w->Peak_Area[129] = 1.5;
    l = Peak_List(*w, 127, 2);
    ASSERT_EQ(l.lines.size(), 2u);
    EXPECT_EQ(l.lines[1], "2- [2], 12, 199.9969 (nA), 1.5000 (nC)");

    EXPECT_TRUE(Peak_List(*w, 0, 0).header.empty());

    // Data shown by number list their peaks at points, in the log and in the peak dialog.
    EXPECT_EQ(Peak_Dialog_Header(*w), "peak#   [mV]    Height       Area");
    w->Points_By_Number = true;
    EXPECT_EQ(Peak_List(*w, 0, 1).header, "peak data (#, [Point], Height, Area)");
    EXPECT_EQ(Peak_Dialog_Header(*w), "peak#   [Point] Height       Area");
    w->EXParameters.Peak_Shape = 2;
    EXPECT_EQ(Peak_List(*w, 0, 1).header, "peak data (#, [Point], Height)");
    EXPECT_EQ(Peak_Dialog_Header(*w), "peak#   [Point] Height");
    w->Points_By_Number = false;
    EXPECT_EQ(Peak_Dialog_Header(*w), "peak#   [mV]    Height");
}

TEST_F(Peaks, DeletingAPeakMovesTheLaterOnesDown) {
    auto w = window(
        g, Tech_LSV, 400, [](int i) { return i; }, [](int) { return 0; });
    w->EXParameters.Peak_Count = 3;
    for (int k = 1; k <= 3; ++k) {
        w->Peak_Point[static_cast<size_t>(k)] = 100 * k;
        w->Peak_Area[static_cast<size_t>(k)] = k;
        w->Peak_Segment[static_cast<size_t>(k)] = static_cast<int16_t>(k);
    }
    EXPECT_EQ(First_Peak_Of_Segment(*w, 2), 2);
    ASSERT_TRUE(Delete_Peak(*w, 2));
    EXPECT_EQ(w->EXParameters.Peak_Count, 2);
    EXPECT_EQ(w->Peak_Point[2], 300);
    EXPECT_EQ(w->Peak_Area[2], 3.0);
    EXPECT_EQ(First_Peak_Of_Segment(*w, 2), 0);
    EXPECT_FALSE(Delete_Peak(*w, 3));
    ASSERT_TRUE(Delete_Peak(*w, 1));
    ASSERT_TRUE(Delete_Peak(*w, 1));
    EXPECT_EQ(w->EXParameters.Peak_Count, 0);
}
