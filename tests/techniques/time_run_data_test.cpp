/*
 * Checks the timed techniques CPE, DCPA, CP, OP, MCA and DA. It covers how a run time, a time unit
 * and a sample-interval index become a point count capped at 64000, a flat x axis and labels, and
 * which records are refused before the window changes. Derive routes one Timed row into the
 * matching record and setter, so most tests are tables across techniques. The DA point count, the
 * allowed sample period, the whole-multiple check, the CP limit counts, the applied-current range
 * and the MCA potential are number helpers called directly.
 */
#include "records/golb_var.h"
#include "records/technique_table.h"
#include "techniques/time_run_data.h"

#include <gtest/gtest.h>

#include <memory>

using namespace golb;

namespace {

// Holds one run's inputs: technique, time, unit code and sample-interval index. MCA has no time
// unit, so Derive ignores unit for it.
struct Timed {
    int16_t tech, time, unit, sample_index;
};

// Sets the tech and the record's time fields, then returns what the setter gives. CP, OP and DA
// name their time Time; CPE, DCPA and MCA name it Time_Limit. Any tech not listed, DA included,
// goes to the DA setter with the board flag false.
Run_Data_Result Derive(Exp_Data& w, const Timed& t) {
    w.EXParameters.Tech = t.tech;
    switch (t.tech) {
    case Tech_CPE:
        w.CPEParameters.Time_Limit = t.time;
        w.CPEParameters.Time_Unit = t.unit;
        w.CPEParameters.Sample_Index = t.sample_index;
        return Set_All_CPE_Para_to_Run_the_Exp(w);
    case Tech_DCPA:
        w.DCPAParameters.Time_Limit = t.time;
        w.DCPAParameters.Time_Unit = t.unit;
        w.DCPAParameters.Sample_Index = t.sample_index;
        return Set_All_DCPA_Para_to_Run_the_Exp(w);
    case Tech_CP:
        w.CPParameters.Time = t.time;
        w.CPParameters.Time_Unit = t.unit;
        w.CPParameters.Sample_Index = t.sample_index;
        return Set_All_CP_Para_to_Run_the_Exp(w);
    case Tech_OP:
        w.OPParameters.Time = t.time;
        w.OPParameters.Time_Unit = t.unit;
        w.OPParameters.Sample_Index = t.sample_index;
        return Set_All_OP_Para_to_Run_the_Exp(w);
    case Tech_MCA:
        w.MCAParameters.Time_Limit = t.time;
        w.MCAParameters.Sample_Index = t.sample_index;
        return Set_All_MCA_Para_to_Run_the_Exp(w);
    default:
        w.DAParameters.Time = t.time;
        w.DAParameters.Time_Unit = t.unit;
        w.DAParameters.Sample_Index = t.sample_index;
        return Set_All_DA_Para_to_Run_the_Exp(w, false);
    }
}

} // namespace

TEST(TimeRunData, PointCountsAndAxes) {
    struct Case {
        Timed t;
        int32_t n;
        bool too_long;
        const char* x_label;
    };
    // Rows are the inputs, Points_Expected, Too_Long and the x label. Unit 0 shows minutes, 1
    // seconds and 2 milliseconds, while MCA shows seconds. A count past the cap, as at 3201 s,
    // sets Too_Long while Points_Expected stays at 64000.
    const Case cases[] = {
        {{Tech_CPE, 60, 1, 5}, 60, false, "Time (Sec)"},
        {{Tech_CPE, 3200, 1, 9}, 64000, false, "Time (Sec)"},
        {{Tech_CPE, 3201, 1, 9}, 64000, true, "Time (Sec)"},
        {{Tech_DCPA, 2, 0, 0}, 2, false, "Time (Min)"}, // round(0.01666666 × 120)
        {{Tech_DCPA, 32000, 0, 0}, 32000, false, "Time (Min)"},
        {{Tech_CP, 100, 1, 1}, 3, false, "Time (Sec)"}, // round(3.333333)
        {{Tech_OP, 1, 1, 5}, 1, false, "Time (Sec)"},
        {{Tech_OP, 32767, 0, 9}, 64000, true, "Time (Min)"},
        {{Tech_MCA, 3200, 0, 4}, 64000, false, "Time (Sec)"},
        {{Tech_MCA, 3201, 0, 4}, 64000, true, "Time (Sec)"},
        {{Tech_MCA, 10, 0, 0}, 10, false, "Time (Sec)"},
        {{Tech_DA, 10, 1, 5}, 10, false, "Time (Sec)"},
        {{Tech_DA, 1, 2, 19}, 50, false, "Time (mSec)"}, // 0.001 s / 20 us
        {{Tech_DA, 3, 0, 0}, 3, false, "Time (Min)"},
        {{Tech_DA, 32000, 1, 19}, 64000, true, "Time (Sec)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(technique::short_name(c.t.tech) + " " + std::to_string(c.t.time) + " unit " +
                     std::to_string(c.t.unit) + " interval " + std::to_string(c.t.sample_index));
        auto w = std::make_unique<Exp_Data>();
        // Sign 1 makes each sign panel that a setter returns read POLAROGRAPHIC.
        w->EXParameters.Sign = 1;
        const Run_Data_Result r = Derive(*w, c.t);
        EXPECT_FALSE(r.Error.has_value());
        EXPECT_EQ(r.Too_Long, c.too_long);
        EXPECT_EQ(w->EXParameters.Points_Expected, c.n);
        // As for step runs, the x axis counts points: entry k holds k, checked at the middle and
        // at n.
        EXPECT_EQ(w->X_Data[static_cast<size_t>(c.n)], c.n);
        EXPECT_EQ(w->X_Data[c.n / 2], c.n / 2);
        EXPECT_EQ(w->X_Min, 0);
        EXPECT_EQ(w->X_Max, c.n);
        EXPECT_EQ(w->Zero_Index, 0);
        EXPECT_EQ(w->Seg_Ends[1], c.n);
        EXPECT_EQ(w->X_Label, c.x_label);
        // OP and DA leave the sign panel alone.
        const bool panel = c.t.tech != Tech_OP && c.t.tech != Tech_DA;
        EXPECT_EQ(r.Sign_Panel.has_value(), panel);
        if (panel) {
            EXPECT_EQ(*r.Sign_Panel, "POLAROGRAPHIC");
        }
    }
}

TEST(TimeRunData, LabelsAndScales) {
    auto w = std::make_unique<Exp_Data>();
    // CPE and DCPA: current label by index, high-current by the window's flag.
    w->CPEParameters.Gain_Filter.FS_Index = 0;
    // FS_Index 0 with the flag set reads as amperes; DCPA's index 4 with the flag cleared reads as
    // uA.
    w->EXParameters.HCB9_Flag = 1;
    Derive(*w, {Tech_CPE, 10, 1, 5});
    EXPECT_EQ(w->Y_Label, "Current (Amp)");
    w->EXParameters.HCB9_Flag = 0;
    w->DCPAParameters.Gain_Filter.FS_Index = 4;
    Derive(*w, {Tech_DCPA, 10, 1, 5});
    EXPECT_EQ(w->Y_Label, "Current (uA)");

    // CP and OP: the potential range's scale, no y label.
    w->Y_Label = "Potential (V)";
    w->CPParameters.E_Range = 1;
    Derive(*w, {Tech_CP, 10, 1, 5});
    EXPECT_DOUBLE_EQ(w->FS_Value, 1.0);
    w->OPParameters.E_Range = 0;
    Derive(*w, {Tech_OP, 10, 1, 5});
    EXPECT_DOUBLE_EQ(w->FS_Value, 10.0);
    EXPECT_EQ(w->Y_Label, "Potential (V)");

    // MCA: its own full-scale index, taken into the table.
    w->MCAParameters.FS_Index = 6;
    Derive(*w, {Tech_MCA, 10, 0, 0});
    EXPECT_EQ(w->Y_Label, "Current (nA)");
    EXPECT_DOUBLE_EQ(w->FS_Value, 100.0);
    w->MCAParameters.FS_Index = 12;
    Derive(*w, {Tech_MCA, 10, 0, 0});
    EXPECT_EQ(w->Y_Label, "Current (pA)");
    EXPECT_DOUBLE_EQ(w->FS_Value, 1.0);
}

TEST(DARunData, RangesAndPointCaption) {
    struct Case {
        bool board;
        int16_t same, range1, range2;
        const char* label;
        double fs;
    };
    // Rows are board flag, Ch2_Same, the two ranges, label and FS_Value. Range 1 is ±1 V and range
    // 0 is ±10 V. Channel 2's range counts only on a board with Ch2_Same 0, and then the wider of
    // the two wins, so (1, 0) and (0, 1) both give ±10 V. Without the board, or with Ch2_Same 1,
    // channel 1's range alone decides.
    const Case cases[] = {
        {false, 0, 1, 0, "Potential +/- 1 V", 1.0},  {true, 1, 1, 0, "Potential +/- 1 V", 1.0},
        {true, 0, 1, 1, "Potential +/- 1 V", 1.0},   {true, 0, 1, 0, "Potential +/- 10 V", 10.0},
        {true, 0, 0, 1, "Potential +/- 10 V", 10.0}, {false, 0, 0, 1, "Potential +/- 10 V", 10.0},
    };
    for (const Case& c : cases) {
        auto w = std::make_unique<Exp_Data>();
        auto& r = w->DAParameters;
        // 10 s at 1 s gives the caption's 10 points.
        r.Time = 10;
        r.Time_Unit = 1;
        r.Sample_Index = 5; // "1 sec"
        r.Ch2_Same = c.same;
        r.E_Range = c.range1;
        r.E_Range2 = c.range2;
        r.Ch2_On = true;
        const Run_Data_Result result = Set_All_DA_Para_to_Run_the_Exp(*w, c.board);
        EXPECT_EQ(w->Y_Label, c.label) << c.board << c.same << c.range1 << c.range2;
        EXPECT_DOUBLE_EQ(w->FS_Value, c.fs);
        EXPECT_EQ(result.Interval_Caption, "10 points / Run");
        // The interval of the choice, whatever the record held (a file keeps none).
        EXPECT_DOUBLE_EQ(r.Run_Interval, 1.0);
    }
    // Channel 2 switched off is not recorded: channel 1's range labels and scales the axis.
    auto w = std::make_unique<Exp_Data>();
    auto& off = w->DAParameters;
    off.Time = 10;
    off.Time_Unit = 1;
    off.Sample_Index = 5;
    off.E_Range = 1;
    off.E_Range2 = 0;
    off.Ch2_On = false;
    Set_All_DA_Para_to_Run_the_Exp(*w, true);
    EXPECT_EQ(w->Y_Label, "Potential +/- 1 V");
    EXPECT_DOUBLE_EQ(w->FS_Value, 1.0);

    // DA_Point_Count alone: 9 s at 1 s is 9 points, and index 20, outside the interval list,
    // counts 0.
    DAParameters r;
    r.Time = 9;
    r.Time_Unit = 1;
    r.Sample_Index = 5;
    EXPECT_EQ(DA_Point_Count(r), 9);
    r.Sample_Index = 20;
    EXPECT_EQ(DA_Point_Count(r), 0);
}

// Records from files: an interval outside its table or a negative time is refused and the
// window stays as it was.
TEST(TimeRunData, RecordsThatMakeNoRunAreRefused) {
    struct Case {
        Timed t;
        const char* message;
    };
    // Rows are the inputs and the message expected. The time-range message names the record's
    // unit, and MCA's lower bound is 5 s. MCA refuses index 5 yet passes 2 on to the time check,
    // so its list differs from CPE's. DA takes 19 but refuses 20.
    const Case cases[] = {
        {{Tech_CPE, 60, 1, 10}, "Error: Sample Interval is not one of the list"},
        {{Tech_DCPA, 60, 1, -1}, "Error: Sample Interval is not one of the list"},
        // A run of no time would have an axis of no width.
        {{Tech_CPE, -60, 1, 5}, "Error: Step Time range: 1 to 32000 Sec"},
        {{Tech_CPE, 0, 1, 5}, "Error: Step Time range: 1 to 32000 Sec"},
        {{Tech_DCPA, 0, 0, 5}, "Error: Step Time range: 1 to 32000 Min"},
        {{Tech_CP, -1, 0, 5}, "Error: Step Time range: 1 to 32000 Min"},
        {{Tech_CP, 0, 1, 5}, "Error: Step Time range: 1 to 32000 Sec"},
        {{Tech_OP, 0, 1, 5}, "Error: Step Time range: 1 to 32000 Sec"},
        {{Tech_OP, 10, 1, 12}, "Error: Sample Interval is not one of the list"},
        {{Tech_MCA, 10, 0, 5}, "Error: Sample Interval is not one of the list"},
        {{Tech_MCA, -10, 0, 2}, "Error: Time range: 5 to 32000 Sec"},
        {{Tech_DA, 10, 1, 20}, "Error: Sample Interval is not one of the list"},
        {{Tech_DA, -10, 2, 3}, "Error: Time range: 1 to 32000 mSec"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(technique::short_name(c.t.tech));
        auto w = std::make_unique<Exp_Data>();
        // These sentinels must survive the refusal: a count of 44, X_Data[2] = 77 and the label
        // "old".
        w->EXParameters.Points_Expected = 44;
        w->X_Data[2] = 77;
        w->X_Label = "old";
        const Run_Data_Result r = Derive(*w, c.t);
        ASSERT_TRUE(r.Error.has_value());
        EXPECT_EQ(*r.Error, c.message);
        EXPECT_EQ(w->EXParameters.Points_Expected, 44);
        EXPECT_EQ(w->X_Data[2], 77);
        EXPECT_EQ(w->X_Label, "old");
    }
}

TEST(TimeDialogNumbers, WholeMultipleOfTheInterval) {
    // The arguments are time, unit and interval index. 90 s is no whole multiple of the 60 s at
    // index 0, while 120 s is. 7 s is no multiple of the 2 s at index 4.
    EXPECT_FALSE(Whole_Multiple_OK(90, 1, 0));
    EXPECT_TRUE(Whole_Multiple_OK(120, 1, 0));
    EXPECT_TRUE(Whole_Multiple_OK(90, 0, 0)); // minutes are whole multiples
    EXPECT_FALSE(Whole_Multiple_OK(7, 1, 4));
    EXPECT_TRUE(Whole_Multiple_OK(7, 1, 5)); // the shorter intervals take any time
}

// A long run at a short interval: the count is far beyond 32 bits, shown as it is and refused
// as too long, never wrapped or clipped into a count that looks possible.
TEST(DARunData, PointCountIsComputedWide) {
    auto w = std::make_unique<Exp_Data>();
    auto& r = w->DAParameters;
    // 32000 min is 1,920,000 s, and at 20 us that is 96,000,000,000 points, a count that needs 64
    // bits.
    r.Time = 32000;
    r.Time_Unit = 0;
    r.Sample_Index = 19; // 20 us
    EXPECT_EQ(DA_Point_Count(r), 96000000000LL);
    const Run_Data_Result result = Set_All_DA_Para_to_Run_the_Exp(*w, false);
    EXPECT_TRUE(result.Too_Long);
    // The caption prints the full count, while Points_Expected holds the 64000 cap.
    EXPECT_EQ(result.Interval_Caption, "96000000000 points / Run");
    EXPECT_EQ(w->EXParameters.Points_Expected, 64000);
}

// The count is round(run time / interval) with halves to even, exact however the time and
// the interval are written: a time of exactly n + 1/2 intervals gives the even neighbour.
TEST(DARunData, PointCountRoundsHalvesToEven) {
    struct Case {
        int16_t time, unit, index;
        int64_t points;
    };
    const Case cases[] = {
        {1900, 2, 7, 10}, // 1.9 s at 200 ms: 9.5
        {2100, 2, 7, 10}, // 10.5
        {2300, 2, 7, 12}, // 11.5
        {43, 2, 13, 22},  // 43 ms at 2 ms: 21.5
        {45, 2, 13, 22},  // 22.5
        {75, 2, 9, 2},    // 75 ms at 50 ms: 1.5
        {150, 2, 8, 2},   // 150 ms at 100 ms: 1.5
        {250, 2, 8, 2},   // 2.5
        {1, 1, 4, 0},     // 1 s at 2 s: 0.5
        {3, 1, 4, 2},     // 1.5
        {1, 0, 1, 2},     // 1 min at 30 s
        {7, 2, 0, 0},     // 7 ms at 60 s
        {1, 2, 19, 50},   // 1 ms at 20 us
        {1, 2, 18, 20},   // 1 ms at 50 us
        {32000, 0, 18, 38400000000LL},
    };
    for (const Case& c : cases) {
        DAParameters r;
        r.Time = c.time;
        r.Time_Unit = c.unit;
        r.Sample_Index = c.index;
        EXPECT_EQ(DA_Point_Count(r), c.points)
            << c.time << " unit " << c.unit << " item " << c.index;
    }
    // The window setter rounds the same way: 9.5 intervals give 10 points, and the caption shows
    // 10.
    auto w = std::make_unique<Exp_Data>();
    w->DAParameters.Time = 1900;
    w->DAParameters.Time_Unit = 2;
    w->DAParameters.Sample_Index = 7;
    const Run_Data_Result result = Set_All_DA_Para_to_Run_the_Exp(*w, false);
    EXPECT_EQ(w->EXParameters.Points_Expected, 10);
    EXPECT_EQ(result.Interval_Caption, "10 points / Run");
}

TEST(DARunData, SamplePeriodsTheIntervalAllows) {
    struct Case {
        int16_t index, stored, allowed;
    };
    // Rows are interval index, stored period and the period expected. In every row the result
    // follows the index alone: 0 to 9 give -1, 10 to 13 give 50, and 14 to 19 give 1.
    const Case cases[] = {
        {0, -1, -1},  {9, -1, -1}, {10, -1, 50}, {13, -1, 50}, {14, -1, 1},
        {13, 50, 50}, {14, 50, 1}, {19, 50, 1},  {19, 1, 1},   {0, 7, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DA_Allowed_Sample_Period(c.index, c.stored), c.allowed)
            << c.index << " " << c.stored;
}

TEST(CPNumbers, LimitCountsCurrentsAndRanges) {
    // 1000 x 0.5 x 16777215 / 10000 = 838860.75.
    EXPECT_EQ(CP_Limit_Counts(1000, 0, 16777215), 838861);
    // Negative limits round the same way: -838860.75 goes to -838861.
    EXPECT_EQ(CP_Limit_Counts(-1000, 0, 16777215), -838861);
    EXPECT_EQ(CP_Limit_Counts(999, 1, 16777215), 8380219); // 8380218.89
    // Range 0 allows up to 9999, and range 1 allows -999 to 999.
    EXPECT_EQ(CP_Limit_Range(0).High, 9999);
    EXPECT_EQ(CP_Limit_Range(1).Message, "Error: E Limit : -999 to 999");

    struct Case {
        long value;
        int16_t unit;
        int ma_limit;
        const char* message; // null: passes
    };
    const char* const pa = "Error: Applied Current range: -10000 to -50 and 50 to 10000 pA";
    // Rows are value, unit code (0 mA, 1 uA, 2 nA, 3 pA), mA limit and the message expected. In pA
    // zero passes, but any other value must lie between 50 and 10000 in size, so ±49 fail. mA is
    // bounded by the limit passed in, 32 or 50. uA and nA are bounded by ±10000 whatever the
    // limit.
    const Case cases[] = {
        {0, 3, 50, nullptr},
        {49, 3, 50, pa},
        {-49, 3, 50, pa},
        {50, 3, 50, nullptr},
        {-10000, 3, 50, nullptr},
        {10001, 3, 50, pa},
        {50, 0, 50, nullptr},
        {33, 0, 32, "Error: Applied Current range: -32 to + 32 mA"},
        {-51, 0, 50, "Error: Applied Current range: -50 to + 50 mA"},
        {10001, 1, 50, "Error: Applied Current range: -10000 to + 10000 uA"},
        {-10001, 2, 32, "Error: Applied Current range: -10000 to + 10000 nA"},
    };
    for (const Case& c : cases) {
        const auto message = Applied_Current_Message(c.value, c.unit, c.ma_limit);
        // A passing value returns no message. value_or turns that into an empty string, so both
        // outcomes compare as strings.
        EXPECT_EQ(message.value_or(""), c.message ? c.message : "") << c.value << " " << c.unit;
    }
}

TEST(MCANumbers, PotentialAsTheInstrumentTakesIt) {
    // The typed mV value goes to tens with halves to even: 2555 → 2560 and 1225 → 1220, the same
    // way for negatives.
    for (auto [typed, taken] :
         {std::pair{1234L, 1230L}, {2555L, 2560L}, {-2555L, -2560L}, {1225L, 1220L}, {0L, 0L}})
        EXPECT_EQ(MCA_Potential(typed), taken) << typed;
}
