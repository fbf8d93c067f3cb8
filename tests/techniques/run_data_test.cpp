/*
 * Tests the run-data entry points on whole windows: Set_All_Of maps each technique code to its
 * derivation, Set_All_Para_to_Run_the_Exp runs it or refuses codes without one, and
 * Rebuild_Run_Data redoes a window that already holds data. When the records' point count matches
 * the held data, the axis comes from the records. Otherwise the data are kept and plotted against
 * point number until records that fit are rebuilt.
 */
#include "records/app_globals.h"
#include "records/exp_data.h"
#include "records/golb_var.h"
#include "records/technique_table.h"
#include "techniques/pulse_run_data.h"
#include "techniques/run_data.h"

#include <gtest/gtest.h>

#include <memory>

using namespace golb;

namespace {

// A window holding the technique's defaults, as Init_New_Window sets them from a fresh
// App_Globals.
std::unique_ptr<Exp_Data> New_Window(int16_t tech) {
    App_Globals g;
    auto w = std::make_unique<Exp_Data>();
    Init_New_Window(*w, g, tech);
    return w;
}

} // namespace

// Every technique with a data file has a derivation, reached by its code: a new window's
// defaults make the run each family's rule gives.
TEST(RunDataDispatch, EveryTechniqueReachesItsOwnDerivation) {
    struct Case {
        int16_t tech;
        int32_t n;
        const char* x_label;
    };
    const Case cases[] = {
        {Tech_CV, 1600, "Potential (mV)"},   {Tech_LSV, 800, "Potential (mV)"},
        {Tech_CA, 4000, "Time (mSec)"},      {Tech_CPE, 10, "Time (Sec)"},
        {Tech_DCPA, 10, "Time (Sec)"},       {Tech_CP, 10, "Time (Sec)"},
        {Tech_OP, 10, "Time (Sec)"},         {Tech_SW, 200, "Potential (mV)"},
        {Tech_NP, 200, "Potential (mV)"},    {Tech_DSCP, 1000, "Time (mSec)"},
        {Tech_LSSV, 800, "Potential (mV)"},  {Tech_DP, 200, "Potential (mV)"},
        {Tech_SWSV, 200, "Potential (mV)"},  {Tech_DPSV, 200, "Potential (mV)"},
        {Tech_MCA, 10, "Time (Sec)"},        {Tech_SCP, 200, "Potential (mV)"},
        {Tech_MCCV, 1600, "Potential (mV)"}, {Tech_MCCA, 4000, "Time (mSec)"},
        {Tech_DA, 100, "Time (mSec)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(technique::short_name(c.tech));
        ASSERT_NE(Set_All_Of(c.tech), nullptr);
        auto w = New_Window(c.tech);
        // Cleared so the label check proves the derivation wrote it, not Init_New_Window.
        w->X_Label.clear();
        const Run_Data_Result r = Set_All_Para_to_Run_the_Exp(*w);
        EXPECT_FALSE(r.Error.has_value());
        EXPECT_FALSE(r.Too_Long);
        EXPECT_EQ(w->EXParameters.Points_Expected, c.n);
        EXPECT_EQ(w->X_Label, c.x_label);
        EXPECT_EQ(w->Seg_Ends[0], 0);
        // The last segment ends at N (one past it for the sweeps).
        const bool cyclic = c.tech == Tech_CV || c.tech == Tech_MCCV;
        // CV and MCCV end their last segment at index 2, the others at index 1; either end may be
        // N or N + 1.
        EXPECT_GE(w->Seg_Ends[cyclic ? 2 : 1], c.n);
        EXPECT_LE(w->Seg_Ends[cyclic ? 2 : 1], c.n + 1);
    }
}

TEST(RunDataDispatch, CodesWithoutRunDataAreRefused) {
    // int{} makes the first element an int, so the braced list has one type together with -1 and
    // 20.
    for (int tech : {int{Tech_SEQ}, -1, 20}) {
        EXPECT_EQ(Set_All_Of(tech), nullptr) << tech;
        auto w = std::make_unique<Exp_Data>();
        w->EXParameters.Tech = static_cast<int16_t>(tech);
        w->EXParameters.Points_Expected = 5;
        const Run_Data_Result r = Set_All_Para_to_Run_the_Exp(*w);
        ASSERT_TRUE(r.Error.has_value());
        EXPECT_EQ(*r.Error, No_Run_Data_Message(tech));
        // The unchanged count shows that a refusal leaves the window as it was.
        EXPECT_EQ(w->EXParameters.Points_Expected, 5);
    }
}

// A window with data rebuilt from records: the axis from the records when they fit the data;
// the data kept whole, shown by number, when they do not.
TEST(RebuildRunData, RecordsThatFitTheDataGiveTheAxis) {
    auto w = New_Window(Tech_SW);
    w->EXParameters.Points_Expected = 200; // 0 → 800 mV by 4
    w->EXParameters.Points_Received = 200;
    w->SWParameters.Gain_Filter.FS_Index = 6;
    // 55 matches no full-scale value, so the checks below show the rebuild took FS_Value from
    // FS_Index: 6 gives 100 and 4 gives 10.
    w->FS_Value = 55.0;
    const Run_Data_Result r = Rebuild_Run_Data(*w);
    EXPECT_FALSE(r.Error.has_value());
    // 0 mV plus 50 steps of 4 mV gives 200.
    EXPECT_EQ(w->X_Data[50], 200);
    EXPECT_EQ(w->Seg_Ends[1], 200);
    EXPECT_EQ(w->EXParameters.Init_Dir, 1);
    // The scale of the record's full-scale index ("100 nA").
    EXPECT_DOUBLE_EQ(w->FS_Value, 100.0);
    EXPECT_EQ(w->Y_Label, "Current (nA)");

    w->SWParameters.Gain_Filter.FS_Index = 4;
    Rebuild_Run_Data(*w);
    EXPECT_DOUBLE_EQ(w->FS_Value, 10.0);
}

TEST(RebuildRunData, RecordsThatDoNotFitKeepTheDataByNumber) {
    struct Case {
        const char* what;
        int16_t step;
        int32_t held;
        std::string message;
    };
    // Over the default 0 to 800 mV span, step 2 gives 400 points and step 8 gives 100, neither
    // matching the 120 held; the mismatch message takes the held count first.
    const Case cases[] = {
        {"a zero step", 0, 120, Zero_Step_Message},
        {"more points than the data", 2, 120, Points_Mismatch_Message(120, 400)},
        {"fewer points than the data", 8, 120, Points_Mismatch_Message(120, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = New_Window(Tech_SW);
        w->SWParameters.Step_E = c.step;
        w->EXParameters.Points_Expected = c.held;
        w->EXParameters.Points_Received = c.held;
        const Run_Data_Result r = Rebuild_Run_Data(*w);
        ASSERT_TRUE(r.Error.has_value());
        EXPECT_EQ(*r.Error, c.message);
        EXPECT_EQ(w->EXParameters.Points_Expected, c.held);
        EXPECT_EQ(w->EXParameters.Points_Received, c.held);
        // By number, point i sits at x = i, so the axis runs from 0 to the held count.
        EXPECT_EQ(w->X_Data[57], 57);
        EXPECT_EQ(w->X_Data[c.held], c.held);
        EXPECT_EQ(w->X_Min, 0);
        EXPECT_EQ(w->X_Max, c.held);
        EXPECT_EQ(w->Seg_Ends[1], c.held);
        // The axis says what it shows.
        EXPECT_TRUE(w->Points_By_Number);
        EXPECT_EQ(w->X_Label, "Point");
    }
}

// Records that fit the data again give the window their axis back.
TEST(RebuildRunData, RecordsThatFitAgainEndTheNumbering) {
    auto w = New_Window(Tech_SW);
    w->EXParameters.Points_Expected = w->EXParameters.Points_Received = 200; // 0 -> 800 by 4
    w->SWParameters.Step_E = 8;
    // Step 8 gives 100 points against the 200 held, so numbering starts here.
    ASSERT_TRUE(Rebuild_Run_Data(*w).Error.has_value());
    ASSERT_TRUE(w->Points_By_Number);
    w->SWParameters.Step_E = 4;
    EXPECT_FALSE(Rebuild_Run_Data(*w).Error.has_value());
    EXPECT_FALSE(w->Points_By_Number);
    EXPECT_EQ(w->X_Label, "Potential (mV)");
    EXPECT_EQ(w->X_Data[50], 200);
}

TEST(RebuildRunData, ReceivedPointsStayWithinTheAxis) {
    auto w = New_Window(Tech_LSV); // 0 → 800 mV
    w->EXParameters.Points_Expected = 800;
    w->EXParameters.Points_Received = 900;
    EXPECT_FALSE(Rebuild_Run_Data(*w).Error.has_value());
    // The received count is cut to the 800 points the records give.
    EXPECT_EQ(w->EXParameters.Points_Received, 800);
}
