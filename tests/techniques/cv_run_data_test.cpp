/*
 * Tests the setup of a cyclic voltammetry run and the checks around it.
 * Set_All_CV_Para_to_Run_the_Exp steps the potential one mV per point through every segment into
 * X_Data and records each segment's end in Seg_Ends. It also sets the start direction, the index
 * of zero potential, the axis range and label, and the segment set. It returns whether the run was
 * too long and which sign panel to show. Separate tests cover the potentials rule, Check_dt's
 * interval and rate, and the current label.
 */
#include "records/golb_var.h"
#include "techniques/cv_run_data.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Only the technique, the sign, the four potentials and the segment count are set. Everything else
// keeps the Exp_Data defaults.
std::unique_ptr<Exp_Data> cv_window(int16_t e_initial, int16_t e_switch1, int16_t e_switch2,
                                    int16_t e_final, int16_t segments, int16_t sign = 1) {
    auto w = std::make_unique<Exp_Data>();
    w->EXParameters.Tech = golb::Tech_CV;
    w->EXParameters.Sign = sign;
    auto& cv = w->CVParameters;
    cv.E_Initial = e_initial;
    cv.E_Switch1 = e_switch1;
    cv.E_Switch2 = e_switch2;
    cv.E_Final = e_final;
    cv.Segments = segments;
    return w;
}

} // namespace

// 0 to 800 and back at 1 mV per point gives 1600 points, with 800 at the turn and 799 right after
// it. Seg_Ends[k] is one past segment k's last point (801, 1601), and Seg_Ends[0] is 0. A sign of
// -1 gives the IUPAC panel.
TEST(CVRunData, TwoSegmentRampThereAndBack) {
    auto w = cv_window(0, 800, 0, 0, 2, -1);
    const Run_Data_Result r = Set_All_CV_Para_to_Run_the_Exp(*w);

    EXPECT_EQ(w->EXParameters.Points_Expected, 1600);
    EXPECT_EQ(w->X_Data[0], 0);
    EXPECT_EQ(w->X_Data[1], 1);
    EXPECT_EQ(w->X_Data[800], 800);
    EXPECT_EQ(w->X_Data[801], 799);
    EXPECT_EQ(w->X_Data[1600], 0);
    EXPECT_EQ(w->Seg_Ends[0], 0);
    EXPECT_EQ(w->Seg_Ends[1], 801);
    EXPECT_EQ(w->Seg_Ends[2], 1601);
    EXPECT_EQ(w->EXParameters.Init_Dir, 1);
    EXPECT_EQ(w->Zero_Index, 0);
    EXPECT_EQ(w->X_Min, 0); // IUPAC: lowest potential at the left
    EXPECT_EQ(w->X_Max, 800);
    EXPECT_EQ(w->X_Label, "Potential (mV)");
    EXPECT_TRUE(w->CV_Segments.test(1));
    EXPECT_TRUE(w->CV_Segments.test(2));
    EXPECT_FALSE(w->CV_Segments.test(3));
    EXPECT_FALSE(r.Too_Long);
    EXPECT_EQ(r.Sign_Panel, "IUPAC");
}

// With sign 1 the axis is reversed: X_Min holds the highest potential (500) and X_Max the lowest
// (-200). Zero_Index 200 is the first point at 0 mV, since -200 + 200 = 0.
TEST(CVRunData, PolarographicAxisRunsTheOtherWay) {
    auto w = cv_window(-200, 500, 100, 300, 4, 1);
    const Run_Data_Result r = Set_All_CV_Para_to_Run_the_Exp(*w);
    EXPECT_EQ(w->X_Min, 500);
    EXPECT_EQ(w->X_Max, -200);
    EXPECT_EQ(r.Sign_Panel, "POLAROGRAPHIC");
    // -200→500, 500→100, 100→500, 500→300: 700 + 400 + 400 + 200.
    EXPECT_EQ(w->EXParameters.Points_Expected, 1700);
    EXPECT_EQ(w->Seg_Ends[1], 701);
    EXPECT_EQ(w->Seg_Ends[2], 1101);
    EXPECT_EQ(w->Seg_Ends[3], 1501);
    EXPECT_EQ(w->Seg_Ends[4], 1701);
    EXPECT_EQ(w->X_Data[1100], 100);
    EXPECT_EQ(w->X_Data[1700], 300);
    EXPECT_EQ(w->Zero_Index, 200);
}

// The test expects Zero_Index -20000 when 0 mV falls only on the last point (100 to 0 in 100
// points).
TEST(CVRunData, OneSegmentDownwardHasNoZeroBeforeItsLastPoint) {
    auto w = cv_window(100, 700, 700, 0, 1);
    Set_All_CV_Para_to_Run_the_Exp(*w);
    EXPECT_EQ(w->EXParameters.Points_Expected, 100);
    EXPECT_EQ(w->X_Data[100], 0);
    EXPECT_EQ(w->Zero_Index, -20000);
    EXPECT_EQ(w->EXParameters.Init_Dir, -1);
    // The switching potentials take no part in the range with one segment.
    EXPECT_EQ(w->X_Min, 100);
    EXPECT_EQ(w->X_Max, 0);
}

// Three segments run initial to switch 1, to switch 2, then to final. The last segment therefore
// starts at switch 2.
TEST(CVRunData, OddCountEndsFromTheSecondSwitchingPotential) {
    auto w = cv_window(0, -300, 200, 50, 3);
    Set_All_CV_Para_to_Run_the_Exp(*w);
    // 0→-300, -300→200, 200→50.
    EXPECT_EQ(w->EXParameters.Points_Expected, 300 + 500 + 150);
    EXPECT_EQ(w->X_Data[300], -300);
    EXPECT_EQ(w->X_Data[800], 200);
    EXPECT_EQ(w->X_Data[950], 50);
    EXPECT_EQ(w->EXParameters.Init_Dir, -1);
}

// Ten segments of 6550 mV would need 65500 points. The test expects Too_Long, no sign panel,
// Points_Expected 64010 and Seg_Ends[10] 64011. X_Data ends at index 64000, and the ramp
// overwrites the preset 12345 there: the tenth segment runs down from 3275 at index 58950, giving
// -1775 at 64000. The preset Zero_Index and X_Label survive.
TEST(CVRunData, TooManyPointsStopsAtTheLimitWithTheMark) {
    auto w = cv_window(-3275, 3275, -3275, -3275, 10);
    w->Zero_Index = 7;
    w->X_Label = "old";
    w->X_Data[64000] = 12345;
    const Run_Data_Result r = Set_All_CV_Para_to_Run_the_Exp(*w);
    EXPECT_TRUE(r.Too_Long);
    EXPECT_FALSE(r.Sign_Panel.has_value());
    EXPECT_EQ(w->EXParameters.Points_Expected, 64010);
    // Each segment is 6550 mV: the tenth would end at 65500. The array is filled to the end.
    EXPECT_EQ(w->X_Data[6550 * 9], -3275 + 6550 * (9 % 2 == 0 ? 0 : 1));
    EXPECT_EQ(w->X_Data[64000], 3275 - (64000 - 6550 * 9));
    EXPECT_EQ(w->X_Data.size(), 64001u);
    EXPECT_EQ(w->Seg_Ends[10], 64011);
    // Stopped before the zero point and the labels.
    EXPECT_EQ(w->Zero_Index, 7);
    EXPECT_EQ(w->X_Label, "old");
}

// 999 one-mV segments give 999 points and Seg_Ends[999] 1000. CV_Segments still holds only the
// numbers 1 to 255.
TEST(CVRunData, SegmentSetHoldsNumbersUpTo255) {
    auto w = cv_window(0, 1, 0, 1, 999);
    Set_All_CV_Para_to_Run_the_Exp(*w);
    EXPECT_EQ(w->EXParameters.Points_Expected, 999);
    EXPECT_EQ(w->Seg_Ends[999], 1000);
    EXPECT_TRUE(w->CV_Segments.test(255));
    EXPECT_EQ(w->CV_Segments.count(), 255u);
}

// Every segment must move: each end potential must differ from its start. For example 2 segments
// 0, 100, then final 100 fails because the second segment starts at switch 1 (100). Odd counts
// above one end from switch 2, and even counts end from switch 1.
TEST(CVPotentialsRule, Cases) {
    struct Case {
        int segments;
        int16_t ei, e1, e2, ef;
        bool ok;
    };
    const Case cases[] = {
        {1, 100, 0, 0, 100, false},    {1, 100, 0, 0, 0, true},
        {2, 0, 0, 500, 100, false},    {2, 0, 100, 500, 100, false},
        {2, 0, 800, 800, 0, true},     {3, 0, 0, 500, 100, false},
        {3, 0, 500, 500, 100, false},  {3, 0, 500, -500, -500, false},
        {3, 0, 500, -500, 500, true},  {4, 0, 500, -500, -500, true},
        {4, 0, 500, -500, 500, false}, {5, 0, 500, -500, -500, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CV_Potentials_OK(c.segments, c.ei, c.e1, c.e2, c.ef), c.ok)
            << c.segments << " segments " << c.ei << " " << c.e1 << " " << c.e2 << " " << c.ef;
    }
}

// Rates that the interval cannot give exactly come back as the rate it does give, e.g. 3000
// becomes 3030 and 7000 becomes 7143. Dt must equal Dt_Mant divided by ten -Dt_Exp times, with the
// mantissa below 65535. A rate of 100 gives 1000 × 10^-6 = 0.001.
TEST(CheckDt, IntervalAndTheScanRateItGives) {
    struct Case {
        int16_t rate, back;
    };
    for (const Case c : {Case{100, 100}, Case{3000, 3030}, Case{7000, 7143}, Case{9999, 10000},
                         Case{12345, 12500}, Case{25000, 25000}, Case{1, 1}}) {
        EXParameters ex;
        EXPECT_EQ(Check_dt(ex, c.rate), c.back) << c.rate;
        // The interval the instrument gets is the one the rate was computed from.
        double rebuilt = ex.Dt_Mant;
        for (int i = 0; i < -ex.Dt_Exp; ++i)
            rebuilt /= 10;
        EXPECT_NEAR(ex.Dt, rebuilt, 1e-6) << c.rate;
        EXPECT_LT(ex.Dt_Mant, 65535);
    }
    EXParameters ex;
    Check_dt(ex, 100);
    EXPECT_DOUBLE_EQ(ex.Dt, 0.001);
    EXPECT_EQ(ex.Dt_Mant, 1000);
    EXPECT_EQ(ex.Dt_Exp, -6);
}

// When the first argument is 1, index 0 reads Amp and 2 reads mA. Otherwise indexes 0 to 2 read
// mA, 3 reads uA, 6 and 8 read nA, and 9 reads pA.
TEST(CVCurrentLabel, StandardAndHighCurrent) {
    EXPECT_EQ(CV_Current_Label(1, 0), "Current (Amp)");
    EXPECT_EQ(CV_Current_Label(1, 2), "Current (mA)");
    EXPECT_EQ(CV_Current_Label(0, 0), "Current (mA)");
    EXPECT_EQ(CV_Current_Label(0, 2), "Current (mA)");
    EXPECT_EQ(CV_Current_Label(0, 3), "Current (uA)");
    EXPECT_EQ(CV_Current_Label(0, 6), "Current (nA)");
    EXPECT_EQ(CV_Current_Label(0, 8), "Current (nA)");
    EXPECT_EQ(CV_Current_Label(0, 9), "Current (pA)");
}
