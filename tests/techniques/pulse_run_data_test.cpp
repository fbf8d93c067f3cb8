#include "records/golb_var.h"
#include "records/technique_table.h"
#include "techniques/pulse_run_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace golb;

namespace {

struct Staircase {
    int16_t e_initial, e_final, step_e, fs_index;
};

// The technique's record filled with the staircase; its derivation run.
Run_Data_Result Derive(Exp_Data& w, int16_t tech, const Staircase& s) {
    w.EXParameters.Tech = tech;
    const auto fill = [&](auto& r) {
        r.E_Initial = s.e_initial;
        r.E_Final = s.e_final;
        r.Step_E = s.step_e;
        r.Gain_Filter.FS_Index = s.fs_index;
    };
    switch (tech) {
    case Tech_SW:
        fill(w.SWParameters);
        return Set_All_SW_Para_to_Run_the_Exp(w);
    case Tech_SWSV:
        fill(w.SWSVParameters);
        return Set_All_SWSV_Para_to_Run_the_Exp(w);
    case Tech_NP:
        fill(w.NPParameters);
        return Set_All_NP_Para_to_Run_the_Exp(w);
    case Tech_DP:
        fill(w.DPParameters);
        return Set_All_DP_Para_to_Run_the_Exp(w);
    case Tech_DPSV:
        fill(w.DPSVParameters);
        return Set_All_DPSV_Para_to_Run_the_Exp(w);
    default:
        fill(w.SCPParameters);
        return Set_All_SCP_Para_to_Run_the_Exp(w);
    }
}

const std::vector<int16_t> Pulse_Techs = {Tech_SW, Tech_SWSV, Tech_NP,
                                          Tech_DP, Tech_DPSV, Tech_SCP};

} // namespace

TEST(StaircaseRunData, StepsPointsAndSegment) {
    struct Case {
        Staircase s;
        int32_t n;
        std::vector<int32_t> x; // x[0..]
        int16_t init_dir;
    };
    const Case cases[] = {
        // The span is not a multiple of the step: the plotted step is wider.
        {{0, 10, 4, 3}, 2, {0, 5, 10}, 1},
        // Shorter than one step: the initial point only.
        {{0, 3, 4, 3}, 0, {0}, 1},
        {{800, 0, 4, 3}, 200, {800, 796, 792}, -1},
        // A negative step counts by its size.
        {{-100, 100, -40, 3}, 5, {-100, -60, -20, 20, 60, 100}, 1},
    };
    for (int16_t tech : Pulse_Techs) {
        for (const Case& c : cases) {
            SCOPED_TRACE(technique::short_name(tech) + " " + std::to_string(c.s.e_initial) +
                         " -> " + std::to_string(c.s.e_final) + " by " +
                         std::to_string(c.s.step_e));
            auto w = std::make_unique<Exp_Data>();
            w->EXParameters.Sign = -1;
            const Run_Data_Result r = Derive(*w, tech, c.s);
            EXPECT_FALSE(r.Error.has_value());
            EXPECT_FALSE(r.Too_Long);
            EXPECT_EQ(r.Sign_Panel, "IUPAC");
            EXPECT_EQ(w->EXParameters.Points_Expected, c.n);
            for (size_t i = 0; i < c.x.size(); ++i)
                EXPECT_EQ(w->X_Data[i], c.x[i]) << i;
            EXPECT_EQ(w->Seg_Ends[0], 0);
            EXPECT_EQ(w->Seg_Ends[1], c.n);
            EXPECT_EQ(w->EXParameters.Init_Dir, c.init_dir);
            EXPECT_EQ(w->X_Min, std::min(c.s.e_initial, c.s.e_final));
            EXPECT_EQ(w->X_Max, std::max(c.s.e_initial, c.s.e_final));
            EXPECT_EQ(w->X_Label, "Potential (mV)");
        }
    }
}

TEST(StaircaseRunData, ZeroPointAndLabels) {
    struct Case {
        int16_t tech;
        Staircase s;
        int16_t zero_index;
        const char* label;
    };
    const Case cases[] = {
        {Tech_SW, {-40, 40, 10, 2}, 4, "Current (mA)"},
        // 0 mV only at the last point: none among 0..N−1, but NP looks at every point.
        {Tech_DP, {100, 0, 10, 5}, -20000, "Current (uA)"},
        {Tech_NP, {100, 0, 10, 6}, 10, "Current (nA)"},
        // No 0 mV point at all: "none" for NP too, so no zero line at the first point.
        {Tech_NP, {-100, -50, 10, 9}, -20000, "Current (pA)"},
        {Tech_SCP, {-100, -50, 10, 8}, -20000, "Current (nA)"},
    };
    for (const Case& c : cases) {
        auto w = std::make_unique<Exp_Data>();
        w->EXParameters.Sign = 1;
        w->Zero_Index = 7;
        const Run_Data_Result r = Derive(*w, c.tech, c.s);
        EXPECT_EQ(w->Zero_Index, c.zero_index) << technique::short_name(c.tech);
        EXPECT_EQ(w->Y_Label, c.label) << technique::short_name(c.tech);
        EXPECT_EQ(r.Sign_Panel, "POLAROGRAPHIC");
        // POLAROGRAPHIC: the larger potential at the left.
        EXPECT_EQ(w->X_Min, std::max(c.s.e_initial, c.s.e_final));
    }
}

// A record read from a file can hold a zero step: refused, the window as it was.
TEST(StaircaseRunData, ZeroStepIsRefused) {
    for (int16_t tech : Pulse_Techs) {
        auto w = std::make_unique<Exp_Data>();
        w->EXParameters.Points_Expected = 33;
        w->X_Data[1] = 1234;
        w->Seg_Ends[1] = 33;
        w->X_Label = "old";
        const Run_Data_Result r = Derive(*w, tech, {0, 800, 0, 3});
        ASSERT_TRUE(r.Error.has_value()) << technique::short_name(tech);
        EXPECT_EQ(*r.Error, "Error: Step E can NOT be 0");
        EXPECT_EQ(w->EXParameters.Points_Expected, 33);
        EXPECT_EQ(w->X_Data[1], 1234);
        EXPECT_EQ(w->Seg_Ends[1], 33);
        EXPECT_EQ(w->X_Label, "old");
        EXPECT_FALSE(r.Sign_Panel.has_value());
    }
}

TEST(PulseDialogNumbers, ScanRateLabel) {
    EXPECT_EQ(Pulse_Scan_Rate(4, 200), 20);
    EXPECT_EQ(Pulse_Scan_Rate(5, 200), 25);
    EXPECT_EQ(Pulse_Scan_Rate(1, 8), 125);
    EXPECT_EQ(Pulse_Scan_Rate(3, 8), 375);
    EXPECT_EQ(Pulse_Scan_Rate(1, 16), 62); // 62.5 → 62, ties to even
    // The product does not fit 16 bits.
    EXPECT_EQ(Pulse_Scan_Rate(40, 4), 10000);
    EXPECT_EQ(Pulse_Scan_Rate(4, 0), 0);
}

TEST(PulseDialogNumbers, PeakWidthKeepsItsMillivolts) {
    EXPECT_EQ(Rescaled_Peak_Width(50, 4, 2), 100);
    EXPECT_EQ(Rescaled_Peak_Width(50, 4, 3), 66);
    // 3000 × 40 does not fit 16 bits; the result is kept within them.
    EXPECT_EQ(Rescaled_Peak_Width(3000, 40, 5), 24000);
    EXPECT_EQ(Rescaled_Peak_Width(30000, 40, 1), 32767);
    EXPECT_EQ(Rescaled_Peak_Width(50, 4, 0), 50);
}
