/*
 * Checks the sweep techniques LSV, LSSV and MCCV: how initial, switch and final potentials become
 * one point per mV, segment ends, a sweep direction, the index of 0 mV and axis limits. It also
 * checks how the current label and the channel scales follow the gain index, the high-current flag
 * and the channel view. Window builds a fresh Exp_Data with a technique and a sign. Each test sets
 * a record, calls a setter or Set_Ylabels_and_FSR, and reads the window and the record back.
 * Preset sentinel values show which fields a call leaves untouched.
 */
#include "records/golb_var.h"
#include "techniques/sweep_run_data.h"

#include <gtest/gtest.h>

#include <memory>

using namespace golb;

namespace {

// Sign defaults to -1, which the tests read back as the IUPAC panel; 1 reads back as
// POLAROGRAPHIC.
std::unique_ptr<Exp_Data> Window(int16_t tech, int16_t sign = -1) {
    auto w = std::make_unique<Exp_Data>();
    w->EXParameters.Tech = tech;
    w->EXParameters.Sign = sign;
    return w;
}

} // namespace

TEST(LinearSweepRunData, OneSegmentByMillivolt) {
    struct Case {
        int16_t tech, e_initial, e_final, sign;
        int32_t n, seg_end;
        int16_t init_dir, zero_index;
        int32_t x_min, x_max;
    };
    // Rows are tech, initial, final, sign, points, end of segment 1, initial direction,
    // Zero_Index, X_Min and X_Max. N is the size of final minus initial, and the segment ends one
    // past N. Under sign -1 X_Min is the lower potential. Under sign 1 it is the higher, so the
    // axis runs high to low: -300 → 200 gives X_Min 200 and X_Max -300. A start at -300 reaches 0
    // mV at point 300.
    const Case cases[] = {
        {Tech_LSV, 0, 800, -1, 800, 801, 1, 0, 0, 800},
        // The only 0 mV point is the last: none among 0..N−1.
        {Tech_LSV, 800, 0, -1, 800, 801, -1, -20000, 0, 800},
        {Tech_LSV, -300, 200, 1, 500, 501, 1, 300, 200, -300},
        {Tech_LSSV, -800, 0, -1, 800, 801, 1, -2000, -800, 0},
        {Tech_LSSV, 100, -100, 1, 200, 201, -1, 100, 100, -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.e_initial) + " -> " + std::to_string(c.e_final));
        auto w = Window(c.tech, c.sign);
        // Bit 7 is set beforehand; a one-segment sweep must leave CV_Segments alone.
        w->CV_Segments.set(7);
        if (c.tech == Tech_LSV) {
            w->LSVParameters.E_Initial = c.e_initial;
            w->LSVParameters.E_Final = c.e_final;
        } else {
            w->LSSVParameters.E_Initial = c.e_initial;
            w->LSSVParameters.E_Final = c.e_final;
        }
        const Run_Data_Result r = c.tech == Tech_LSV ? Set_All_LSV_Para_to_Run_the_Exp(*w)
                                                     : Set_All_LSSV_Para_to_Run_the_Exp(*w);
        EXPECT_FALSE(r.Error.has_value());
        EXPECT_EQ(w->EXParameters.Points_Expected, c.n);
        EXPECT_EQ(w->X_Data[0], c.e_initial);
        // Consecutive points lie 1 mV apart, in the direction of the sweep.
        EXPECT_EQ(w->X_Data[1], c.e_initial + (c.e_final > c.e_initial ? 1 : -1));
        EXPECT_EQ(w->X_Data[static_cast<size_t>(c.n)], c.e_final);
        EXPECT_EQ(w->Seg_Ends[0], 0);
        EXPECT_EQ(w->Seg_Ends[1], c.seg_end);
        EXPECT_EQ(w->EXParameters.Init_Dir, c.init_dir);
        EXPECT_EQ(w->Zero_Index, c.zero_index);
        EXPECT_EQ(w->X_Min, c.x_min);
        EXPECT_EQ(w->X_Max, c.x_max);
        EXPECT_EQ(w->X_Label, "Potential (mV)");
        EXPECT_EQ(r.Sign_Panel, c.sign == -1 ? "IUPAC" : "POLAROGRAPHIC");
        EXPECT_TRUE(w->CV_Segments.test(7)); // not touched
    }
}

TEST(LinearSweepRunData, CurrentLabels) {
    struct Case {
        int16_t tech, hcb9_flag, fs_index;
        const char* label;
    };
    // LSV follows the window's own high-current flag; LSSV has no high-current case.
    const Case cases[] = {
        {Tech_LSV, 1, 0, "Current (Amp)"}, {Tech_LSV, 1, 2, "Current (mA)"},
        {Tech_LSV, 0, 0, "Current (mA)"},  {Tech_LSV, 0, 4, "Current (uA)"},
        {Tech_LSV, 0, 9, "Current (pA)"},  {Tech_LSSV, 1, 0, "Current (mA)"},
        {Tech_LSSV, 0, 7, "Current (nA)"},
    };
    for (const Case& c : cases) {
        auto w = Window(c.tech);
        // A stale label proves each setter writes its own.
        w->Y_Label = "stale";
        w->EXParameters.HCB9_Flag = c.hcb9_flag;
        // Both records are given a nonzero sweep, so whichever setter runs has a range to derive.
        w->LSVParameters = {0, 100, 100, {}};
        w->LSVParameters.Gain_Filter.FS_Index = c.fs_index;
        w->LSSVParameters.E_Final = 100;
        w->LSSVParameters.Gain_Filter.FS_Index = c.fs_index;
        if (c.tech == Tech_LSV)
            Set_All_LSV_Para_to_Run_the_Exp(*w);
        else
            Set_All_LSSV_Para_to_Run_the_Exp(*w);
        EXPECT_EQ(w->Y_Label, c.label) << c.tech << " " << c.hcb9_flag << " " << c.fs_index;
    }
}

TEST(LinearSweepRunData, ScanRateShownAfterTheCheck) {
    for (auto [rate, shown] : {std::pair<int16_t, int16_t>{7000, 7143},
                               {3000, 3030},
                               {24000, 25000},
                               {100, 100},
                               {0, 1}}) {
        // The rate shown can differ from the one typed: 7000 shows 7143 and 24000 shows 25000,
        // while 100 stays as it is and 0 shows as 1.
        EXPECT_EQ(Linear_Sweep_Rate_Shown(rate), shown) << rate;
    }
}

TEST(MCCVRunData, CyclicRampOnChannelOne) {
    // A sweep of 0 → 800 → 0 in two segments has 800 points each, 1600 in all. Point 800 is the
    // switch at 800 mV, so point 801 is the first point back, at 799. The segments end at 801 and
    // 1601.
    auto w = Window(Tech_MCCV);
    auto& r = w->MCCVParameters;
    r.E_Initial = 0;
    r.E_Switch1 = 800;
    r.E_Final = 0;
    r.Segments = 2;
    w->EXParameters.Channel_View = 2;
    const Run_Data_Result result = Set_All_MCCV_Para_to_Run_the_Exp(*w);
    EXPECT_FALSE(result.Too_Long);
    EXPECT_EQ(w->EXParameters.Points_Expected, 1600);
    EXPECT_EQ(w->X_Data[801], 799);
    EXPECT_EQ(w->Seg_Ends[1], 801);
    EXPECT_EQ(w->Seg_Ends[2], 1601);
    EXPECT_TRUE(w->CV_Segments.test(2));
    EXPECT_EQ(w->EXParameters.Init_Dir, 1);
    EXPECT_EQ(w->Zero_Index, 0);

    // Ten segments of 6550 mV need 65500 points at one per mV. The run reports Too_Long,
    // Points_Expected reads 64010, and the y label stays as it was.
    r.E_Initial = -3275;
    r.E_Switch1 = 3275;
    r.E_Switch2 = -3275;
    r.E_Final = -3275;
    r.Segments = 10;
    w->Y_Label = "old";
    EXPECT_TRUE(Set_All_MCCV_Para_to_Run_the_Exp(*w).Too_Long);
    EXPECT_EQ(w->EXParameters.Points_Expected, 64010);
    EXPECT_EQ(w->Y_Label, "old");
}

TEST(MCCVRunData, LabelsAndScalesOfTheTwoChannels) {
    struct Case {
        int16_t view, f1, f2;
        const char* label;
        double fs_value, ch1_scale, ch2_scale;
    };
    // Rows are view, both gain indexes, label, FS_Value and both scales. With both channels on,
    // the wider range gives the label and FS_Value, and the other channel's scale is the ratio of
    // the two ranges: 10 between indexes 5 and 6. Equal indexes scale both channels by 1. Views 0
    // and 1 take the label from one channel alone.
    const Case cases[] = {
        // Both channels: the larger range labels, the smaller is drawn on its scale.
        {2, 5, 6, "Current (uA)", 1.0, 1.0, 10.0},
        {2, 6, 5, "Current (uA)", 1.0, 10.0, 1.0},
        {2, 4, 4, "Current (uA)", 10.0, 1.0, 1.0},
        {0, 5, 6, "Current (uA)", 1.0, 1.0, 1.0},
        {1, 5, 6, "Current (nA)", 100.0, 1.0, 1.0},
        // An index beyond the table is taken as its last row.
        {1, 5, 40, "Current (pA)", 1.0, 1.0, 1.0},
        // Any other view labels nothing.
        {3, 5, 6, "old", 77.0, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.view) + " " + std::to_string(c.f1) + " " +
                     std::to_string(c.f2));
        auto w = Window(Tech_MCCV);
        w->Y_Label = "old";
        w->FS_Value = 77.0;
        w->EXParameters.Channel_View = c.view;
        w->MCCVParameters.Gain_Filter.FS_Index = c.f1;
        w->MCCVParameters.Gain_Filter2.FS_Index = c.f2;
        // Both scales start at 5, so every case proves both are rewritten, to 1 even where the
        // label is left alone.
        w->MCCVParameters.Ch1_Scale = w->MCCVParameters.Ch2_Scale = 5.0;
        Set_Ylabels_and_FSR(*w);
        EXPECT_EQ(w->Y_Label, c.label);
        EXPECT_DOUBLE_EQ(w->FS_Value, c.fs_value);
        EXPECT_NEAR(w->MCCVParameters.Ch1_Scale, c.ch1_scale, 1e-12);
        EXPECT_NEAR(w->MCCVParameters.Ch2_Scale, c.ch2_scale, 1e-12);
    }
}
