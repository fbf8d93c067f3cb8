/*
 * Checks how the step techniques CA, MCCA and DSCP turn step times, a time unit and a points
 * choice into a sample interval, a point count and the plot axes. Each run fills a fresh Exp_Data,
 * calls that technique's Set_All_..._Para_to_Run_the_Exp, and then reads back both the technique
 * record and the window fields the setter wrote. Step_Interval_Index and Round_Step_Times are
 * called directly. A refusal test shows that a record with no usable time leaves the window
 * exactly as it was.
 */
#include "records/golb_var.h"
#include "records/technique_table.h"
#include "techniques/step_run_data.h"

#include <gtest/gtest.h>

#include <memory>

using namespace golb;

TEST(StepIntervalChoice, LongestStepAndPointsChoice) {
    struct Case {
        int choice;
        int64_t longest_ms;
        int16_t index;
    };
    // Each row is a choice, the longest step in ms and the interval index expected. -1 lies
    // outside the list too and is read the same way as 7.
    const Case cases[] = {
        {2, 100, 1},                                   // 162 ≥ 100; 80 is not
        {2, 80, 0},     {0, 65000, 11}, {4, 65000, 7}, // the row's last usable interval
        {4, 100000, 7},                                // longer than the table: the last index
        {0, 10, 0},     {7, 320, 0},                   // a choice outside the list is the last row
        {-1, 650, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Step_Interval_Index(c.choice, c.longest_ms), c.index)
            << c.choice << " " << c.longest_ms;
}

TEST(StepRunData, PointCountsAndIntervals) {
    struct Case {
        int16_t tech, t1, t2, unit, choice;
        int32_t n;
        int16_t index;
        double run_interval;
        const char* caption;
    };
    // The point count is the total time over the run interval. 100 + 100 ms at 50 us is 0.2 / 5e-5
    // = 4000, and 65 + 65 s at 5 ms is 130 / 0.005 = 26000. MCCA at 10/5 ms gets index 1 and 300
    // points, where DSCP gets index 0 and 15 ms / 20 us = 750.
    const Case cases[] = {
        {Tech_CA, 100, 100, 0, 2, 4000, 1, 5e-5, "Sample Interval = 50 us "},
        {Tech_CA, 65, 65, 1, 0, 1300, 11, 0.1, "Sample Interval = 100 ms"},
        {Tech_CA, 65, 65, 1, 4, 26000, 7, 0.005, "Sample Interval = 5 ms  "},
        // A zero second step is a single step.
        {Tech_CA, 100, 0, 0, 2, 2000, 1, 5e-5, "Sample Interval = 50 us "},
        // Seconds × 1000 beyond 16 bits; more time than the cap at the last interval: the
        // cap's points spread over the whole time.
        {Tech_CA, 32767, 32767, 1, 0, 4000, 11, 65534.0 / 4000, "Sample Interval = 100 ms"},
        // MCCA never samples faster than 50 us; DSCP does.
        {Tech_MCCA, 10, 5, 0, 0, 300, 1, 5e-5, "Sample Interval = 50 us "},
        {Tech_DSCP, 10, 5, 0, 0, 750, 0, 2e-5, "Sample Interval = 20 us "},
        {Tech_DSCP, 65, 65, 1, 0, 1300, 11, 0.1, "Sample Interval = 100 ms"},
        // A choice outside the list caps at 64000 (its last row).
        {Tech_CA, 65, 65, 1, 9, 26000, 7, 0.005, "Sample Interval = 5 ms  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(technique::short_name(c.tech) + " " + std::to_string(c.t1) + "/" +
                     std::to_string(c.t2) + " unit " + std::to_string(c.unit) + " choice " +
                     std::to_string(c.choice));
        auto w = std::make_unique<Exp_Data>();
        w->EXParameters.Tech = c.tech;
        w->EXParameters.Sign = -1;
        Run_Data_Result r;
        // index and choice start at -1, so a technique that none of the three branches handles
        // fails every check instead of passing on zeros.
        int16_t index = -1, choice = -1;
        double run_interval = 0, base = 0;
        // One generic lambda serves all three records, which share their field names. It writes
        // the inputs, runs the setter on the whole window, and copies back what the setter
        // derived, including Points_Choice, which the setter may rewrite.
        const auto derive = [&](auto& rec, auto set_all) {
            rec.T1 = c.t1;
            rec.T2 = c.t2;
            rec.Time_Unit = c.unit;
            rec.Points_Choice = c.choice;
            r = set_all(*w);
            index = rec.Interval_Index;
            choice = rec.Points_Choice;
            run_interval = rec.Run_Interval;
            base = rec.Base_Interval;
        };
        if (c.tech == Tech_CA) derive(w->CAParameters, Set_All_CA_Para_to_Run_the_Exp);
        if (c.tech == Tech_MCCA) derive(w->MCCAParameters, Set_All_MCCA_Para_to_Run_the_Exp);
        if (c.tech == Tech_DSCP) derive(w->DSCPParameters, Set_All_DSCP_Para_to_Run_the_Exp);
        EXPECT_FALSE(r.Error.has_value());
        EXPECT_FALSE(r.Too_Long);
        EXPECT_EQ(w->EXParameters.Points_Expected, c.n);
        EXPECT_EQ(index, c.index);
        // A choice outside 0..4 is stored back as 4, as the row with choice 9 shows.
        EXPECT_EQ(choice, c.choice >= 0 && c.choice <= 4 ? c.choice : 4);
        // Base_Interval equals the table entry of the chosen index. Run_Interval may be longer
        // once the point cap spreads the points, as in the 32767 s row: 65534 / 4000.
        EXPECT_DOUBLE_EQ(base, step_tables::Step_Intervals[static_cast<size_t>(c.index)]);
        EXPECT_NEAR(run_interval, c.run_interval, 1e-12);
        EXPECT_EQ(r.Interval_Caption, c.caption);
        EXPECT_EQ(r.Sign_Panel, "IUPAC");
        EXPECT_EQ(w->X_Label, c.unit == 0 ? "Time (mSec)" : "Time (Sec)");
        // The x axis numbers the points: entry n holds n, so X_Data has room for n + 1 points, one
        // segment ends at n, and the axis spans 0..n.
        EXPECT_EQ(w->X_Data[static_cast<size_t>(c.n)], c.n);
        EXPECT_EQ(w->X_Data[17], 17);
        EXPECT_EQ(w->X_Min, 0);
        EXPECT_EQ(w->X_Max, c.n);
        EXPECT_EQ(w->Zero_Index, 0);
        EXPECT_EQ(w->Seg_Ends[1], c.n);
    }
}

TEST(StepRunData, YLabelsAndScales) {
    auto w = std::make_unique<Exp_Data>();
    w->CAParameters = {};
    w->CAParameters.T1 = 100;
    w->CAParameters.Gain_Filter.FS_Index = 0;
    // With HCB9_Flag set, gain index 0 reads as amperes; with the flag cleared, index 7 reads as
    // nA.
    w->EXParameters.HCB9_Flag = 1;
    Set_All_CA_Para_to_Run_the_Exp(*w);
    EXPECT_EQ(w->Y_Label, "Current (Amp)");
    w->EXParameters.HCB9_Flag = 0;
    w->CAParameters.Gain_Filter.FS_Index = 7;
    Set_All_CA_Para_to_Run_the_Exp(*w);
    EXPECT_EQ(w->Y_Label, "Current (nA)");

    // MCCA, both channels: the larger range labels and scales the other.
    auto& m = w->MCCAParameters;
    m.T1 = 100;
    m.Gain_Filter.FS_Index = 6;
    m.Gain_Filter2.FS_Index = 3;
    // View 2 plots both channels. Channel 2's index 3 sets the label and FS_Value, 100 uA, and
    // channel 1 at index 6 is drawn at Ch1_Scale 1000.
    w->EXParameters.Channel_View = 2;
    Set_All_MCCA_Para_to_Run_the_Exp(*w);
    EXPECT_EQ(w->Y_Label, "Current (uA)");
    EXPECT_DOUBLE_EQ(w->FS_Value, 100.0);
    EXPECT_NEAR(m.Ch1_Scale, 1000.0, 1e-9);
    EXPECT_DOUBLE_EQ(m.Ch2_Scale, 1.0);
    // A view outside 0..2 keeps the label of channel 1's index.
    w->EXParameters.Channel_View = 5;
    Set_All_MCCA_Para_to_Run_the_Exp(*w);
    EXPECT_EQ(w->Y_Label, "Current (nA)");

    // DSCP: the potential range's scale, no y label.
    w->Y_Label = "Potential (V)";
    w->DSCPParameters.T1 = 10;
    w->DSCPParameters.E_Range = 1;
    Set_All_DSCP_Para_to_Run_the_Exp(*w);
    EXPECT_DOUBLE_EQ(w->FS_Value, 1.0);
    w->DSCPParameters.E_Range = 0;
    Set_All_DSCP_Para_to_Run_the_Exp(*w);
    EXPECT_DOUBLE_EQ(w->FS_Value, 10.0);
    EXPECT_EQ(w->Y_Label, "Potential (V)");
}

// Records from files may hold no time: refused with the system's message, the window as it
// was.
TEST(StepRunData, RunsWithoutTimeAreRefused) {
    struct Case {
        int16_t t1, t2;
    };
    // A T1 of zero or below is refused, and so is a negative T2. A zero T2 alone is accepted, as
    // the single-step row above shows.
    for (const Case c : {Case{0, 100}, Case{0, 0}, Case{-5, 100}, Case{5, -10}}) {
        for (int16_t tech : {int16_t{Tech_CA}, int16_t{Tech_MCCA}, int16_t{Tech_DSCP}}) {
            auto w = std::make_unique<Exp_Data>();
            // These sentinels must survive the refusal, which proves the setter writes nothing
            // before it refuses.
            w->EXParameters.Points_Expected = 21;
            w->X_Data[3] = -9;
            Run_Data_Result r;
            if (tech == Tech_CA) {
                w->CAParameters.T1 = c.t1;
                w->CAParameters.T2 = c.t2;
                r = Set_All_CA_Para_to_Run_the_Exp(*w);
            } else if (tech == Tech_MCCA) {
                w->MCCAParameters.T1 = c.t1;
                w->MCCAParameters.T2 = c.t2;
                r = Set_All_MCCA_Para_to_Run_the_Exp(*w);
            } else {
                w->DSCPParameters.T1 = c.t1;
                w->DSCPParameters.T2 = c.t2;
                r = Set_All_DSCP_Para_to_Run_the_Exp(*w);
            }
            ASSERT_TRUE(r.Error.has_value())
                << technique::short_name(tech) << " " << c.t1 << "/" << c.t2;
            EXPECT_EQ(*r.Error, "Error: Total Run time OR First Step time can NOT be 0");
            EXPECT_EQ(w->EXParameters.Points_Expected, 21);
            EXPECT_EQ(w->X_Data[3], -9);
        }
    }
}

TEST(StepDialogNumbers, LongStepsInMillisecondsGoToTens) {
    struct Case {
        int16_t t1, t2, unit, r1, r2;
        bool changed;
    };
    // Each row is t1, t2, unit, then the expected t1, t2 and whether anything changed. Once either
    // time in ms reaches 1000, both go to tens with halves to even: 1005 → 1000, 1015 → 1020, 15 →
    // 20, 5 → 0. 32767 becomes 32760, since 32770 would not fit int16_t. At 999 ms, in seconds, or
    // when both are already tens, nothing changes and the call returns false.
    const Case cases[] = {
        {1000, 15, 0, 1000, 20, true}, {1005, 1015, 0, 1000, 1020, true},
        {999, 15, 0, 999, 15, false},  {1500, 15, 1, 1500, 15, false},
        {32767, 5, 0, 32760, 0, true}, {1000, 1000, 0, 1000, 1000, false},
    };
    for (const Case& c : cases) {
        int16_t t1 = c.t1, t2 = c.t2;
        EXPECT_EQ(Round_Step_Times(t1, t2, c.unit), c.changed) << c.t1 << " " << c.t2;
        EXPECT_EQ(t1, c.r1);
        EXPECT_EQ(t2, c.r2);
    }
}
