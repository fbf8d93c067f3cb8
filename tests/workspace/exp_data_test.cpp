/*
 * Tests how a new experiment window is initialised for each technique, and how its display state
 * is later derived from run data and from the globals in App_Globals. Init_New_Window is the entry
 * point: it applies the technique's defaults, the sign step, the count range and the HCB9 setting.
 * It also changes globals such as Run_Starting, Cell_E and the deposition countdown. Auto_Scale_Y
 * steps the Y limits in from the count range that Set_Data_Range sets, and
 * Apply_Display_Convention rebuilds Y_Data from Raw_Data or from the slot's second-channel arrays.
 * Run naming, cell-type text and the graph popup menu are tested as functions of the window alone.
 */
#include "records/exp_data.h"
#include "records/golb_var.h"
#include "records/technique_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace golb;

namespace {

// A window as the main window makes it: fresh data, then the creation steps.
std::unique_ptr<Exp_Data> new_window(App_Globals& g, int16_t tech) {
    // Default-constructed data first, then Init_New_Window. Both the window and the globals
    // change, so each test passes in the App_Globals it checks afterwards.
    auto w = std::make_unique<Exp_Data>();
    Init_New_Window(*w, g, tech);
    return w;
}

} // namespace

// ---- creation ---------------------------------------------------------------------------

TEST(NewWindow, CreationStateAndLooks) {
    App_Globals g;
    // A global grid value of 2 and a pending run start show that creation copies the first into
    // the window and clears the second.
    g.Glob_Grid_Val = 2;
    g.Run_Starting = true;
    auto w = new_window(g, Tech_CV);

    EXPECT_FALSE(g.Run_Starting);
    EXPECT_TRUE(g.First_Activation);
    EXPECT_FALSE(w->EXParameters.Unsaved);
    EXPECT_FALSE(w->Has_Data);
    EXPECT_TRUE(w->Show_Log);
    EXPECT_TRUE(w->Show_Peaks);
    EXPECT_EQ(w->Grid_Mode, 2);

    // Apply_Pending is a field of its own: the peak table's entry 0 stays 0.
    EXPECT_TRUE(w->Apply_Pending);
    EXPECT_EQ(w->Peak_Segment[0], 0);
    // Peak_Point is sized 256, the same as the CV_Segments bitset.
    EXPECT_EQ(w->Peak_Point.size(), 256u);

    // Only segment 1 is shown at creation.
    EXPECT_EQ(w->CV_Segments.count(), 1u);
    EXPECT_TRUE(w->CV_Segments.test(1));

    EXPECT_EQ(w->Axes_Color, 0x0000FFu);
    EXPECT_EQ(w->Graph_Color, 0xFF0000u);
    EXPECT_EQ(w->Grid_Color, 0x008000u);
    EXPECT_EQ(w->Label_Font.Name, "Arial");
    EXPECT_EQ(w->Label_Font.Size, 9);
    EXPECT_EQ(w->Label_Font.Color, 0u);
    EXPECT_EQ(w->Label_Font.Style, 0);
    // All three fonts start as the same plain black Arial 9.
    EXPECT_EQ(w->Title_Font, w->Label_Font);
    EXPECT_EQ(w->Tick_Font, w->Label_Font);

    // Every data array holds 64001 entries, indices 0 through 64000.
    for (const auto* a :
         {&w->Work_Data2, &w->Work_Data1, &w->X_Data, &w->Y_Data, &w->Recv_Data, &w->Raw_Data})
        EXPECT_EQ(a->size(), 64001u);
    EXPECT_EQ(w->Alt_X.size(), 64001u);
    EXPECT_EQ(w->Alt_Y.size(), 64001u);
}

// Creating in the spare slot forces CV. Both the window's technique and g.New_Tech are rewritten,
// and only the CV defaults are set.
TEST(NewWindow, SpareWindowIsAlwaysCV) {
    App_Globals g;
    g.Active_Slot = App_Globals::Spare_Slot;
    auto spare = new_window(g, Tech_SW);
    EXPECT_EQ(spare->EXParameters.Tech, Tech_CV);
    EXPECT_EQ(g.New_Tech, Tech_CV);
    EXPECT_EQ(spare->CVParameters.Segments, 2);
    EXPECT_EQ(spare->SWParameters.SW_Frequency, 0); // the SW defaults never ran

    // In an ordinary slot the requested technique is kept and its own defaults run.
    g.Active_Slot = 2;
    auto sw = new_window(g, Tech_SW);
    EXPECT_EQ(sw->EXParameters.Tech, Tech_SW);
    EXPECT_EQ(sw->SWParameters.SW_Frequency, 15);
}

// SEQ windows get no defaults at all: the title stays empty, the count range is not set and Cell_E
// is not reset.
TEST(NewWindow, SequentialTechniquesHaveNoDefaults) {
    App_Globals g;
    g.Cell_E = 123;
    auto w = new_window(g, Tech_SEQ);
    EXPECT_EQ(w->EXParameters.Tech, Tech_SEQ);
    EXPECT_EQ(w->EXParameters.Title, "");
    EXPECT_EQ(w->Count_Max, 0);
    EXPECT_EQ(g.Cell_E, 123);
    // Set_Technique_Defaults reports false both for SEQ and for the unknown value 20.
    EXPECT_FALSE(Set_Technique_Defaults(*w, g, Tech_SEQ));
    EXPECT_FALSE(Set_Technique_Defaults(*w, g, 20));
}

// The common fields of every technique's defaults, after the sign step.
TEST(NewWindow, CommonFieldsByTechnique) {
    // One row per technique that has defaults. x_min and x_max are 800 and 0 for the potential
    // techniques because the sign step swaps them, and run from 0 upward for the time techniques.
    struct Row {
        int16_t tech;
        int32_t x_min, x_max; // after the sign step
        int32_t count_max;
        int16_t width, height, quiet, shape;
        int32_t points;
        const char* x_label;
        const char* y_label;
        double fs_value;
        bool irc;
    };
    // clang-format off
    const Row rows[] = {
        {Tech_CV,   800, 0,    32767,   200, 300, 2,  0, 0,  "Potential (mV)", "Current (uA)",  100.0, true},
        {Tech_LSV,  800, 0,    32767,   200, 300, 2,  0, 0,  "Potential (mV)", "Current (uA)",  100.0, true},
        {Tech_CA,   0,   200,  32767,   0,   0,   2, -1, 0,  "Time (mSec)",    "Current (uA)",  100.0, true},
        {Tech_CPE,  0,   10,   8388607, 0,   0,   0, -1, 10, "Time (Sec)",     "Current (uA)",  100.0, true},
        {Tech_DCPA, 0,   10,   8388607, 0,   0,   0, -1, 10, "Time (Sec)",     "Current (uA)",  100.0, true},
        {Tech_CP,   0,   10,   8388607, 0,   0,   0, -1, 10, "Time (Sec)",     "Potential (V)", 10.0,  false},
        {Tech_OP,   0,   10,   8388607, 0,   0,   0, -1, 10, "Time (Sec)",     "Potential (V)", 10.0,  false},
        {Tech_SW,   800, 0,    32767,   50,  300, 2,  1, 0,  "Potential (mV)", "Current (uA)",  100.0, true},
        {Tech_NP,   800, 0,    32767,   50,  300, 2, -1, 0,  "Potential (mV)", "Current (uA)",  100.0, true},
        {Tech_DSCP, 0,   2000, 32767,   0,   0,   0, -1, 0,  "Time (Sec)",     "Potential (V)", 10.0,  false},
        {Tech_LSSV, 800, 0,    32767,   200, 300, 5,  1, 0,  "Potential (mV)", "Current (uA)",  100.0, true},
        {Tech_DP,   800, 0,    32767,   50,  300, 2,  1, 0,  "Potential (mV)", "Current (uA)",  100.0, true},
        {Tech_SWSV, 800, 0,    32767,   50,  300, 5,  1, 0,  "Potential (mV)", "Current (uA)",  100.0, true},
        {Tech_DPSV, 800, 0,    32767,   50,  300, 5,  1, 0,  "Potential (mV)", "Current (uA)",  100.0, true},
        {Tech_MCA,  0,   10,   8388607, 0,   0,   0, -1, 10, "Time (Sec)",     "Current (uA)",  100.0, false},
        {Tech_SCP,  800, 0,    32767,   50,  300, 2,  0, 0,  "Potential (mV)", "Current (uA)",  100.0, true},
        {Tech_MCCV, 800, 0,    32767,   200, 300, 2,  0, 0,  "Potential (mV)", "Current (uA)",  100.0, true},
        {Tech_MCCA, 0,   200,  32767,   0,   0,   0, -1, 0,  "Time (mSec)",    "Current (uA)",  10.0,  false},
        {Tech_DA,   0,   10,   32767,   0,   0,   0, -1, 10, "Time (Sec)",     "Potential (V)", 10.0,  false},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(technique::short_name(r.tech));
        App_Globals g;
        // Each row starts from fresh globals with Cell_E at -500, so the reset to 0 can be seen.
        g.Cell_E = -500;
        auto w = new_window(g, r.tech);
        const auto& ex = w->EXParameters;
        EXPECT_EQ(w->X_Min, r.x_min);
        EXPECT_EQ(w->X_Max, r.x_max);
        EXPECT_EQ(w->Count_Max, r.count_max);
        EXPECT_EQ(w->Count_Min, -r.count_max);
        // Count_Span is 2 * Count_Max + 1: 65535 for the 16-bit range and 16777215 for the 24-bit
        // range.
        EXPECT_EQ(w->Count_Span, r.count_max == 32767 ? 65535 : 16777215);
        EXPECT_EQ(w->Y_Min, w->Count_Min);
        EXPECT_EQ(w->Y_Max, w->Count_Max);
        EXPECT_EQ(w->Peak_Min_Width, r.width);
        EXPECT_EQ(w->Peak_Min_Height, r.height);
        EXPECT_EQ(ex.Quiet_Time, r.quiet);
        EXPECT_EQ(ex.Peak_Shape, r.shape);
        EXPECT_EQ(ex.Points_Expected, r.points);
        EXPECT_EQ(w->X_Label, r.x_label);
        EXPECT_EQ(w->Y_Label, r.y_label);
        EXPECT_DOUBLE_EQ(w->FS_Value, r.fs_value);
        // The IRC fields move together: percent 100 with system calc on, or 0 with it off, and
        // Apply starts off in every row.
        EXPECT_EQ(ex.IRC.Comp_Percent, r.irc ? 100 : 0);
        EXPECT_EQ(ex.IRC.System_Calc, r.irc);
        EXPECT_FALSE(ex.IRC.Apply);
        // The title is the technique's short name followed by a fixed suffix.
        EXPECT_EQ(ex.Title, technique::short_name(r.tech) + " Run for Orvo-Quorvel");
        // With Default_Display_Type left at its default, every technique in the table starts with
        // Sign 1.
        EXPECT_EQ(ex.Sign, 1);
        EXPECT_EQ(ex.HCB9_Flag, 0);
        // Creation resets Cell_E to 0 and sets the same between-experiment delay, run count and
        // base name for every technique in the table.
        EXPECT_EQ(g.Cell_E, 0);
        EXPECT_EQ(w->BetweenExp.Delay, 2);
        EXPECT_EQ(w->BetweenExp.Runs, 1);
        EXPECT_EQ(w->BetweenExp.Base_Name, "Test");
    }
}

// Default_Display_Type 1 gives the new window Sign -1.
TEST(NewWindow, SignFollowsDefaultDisplayType) {
    App_Globals g;
    g.Default_Display_Type = 1;
    auto iupac = new_window(g, Tech_CV);
    EXPECT_EQ(iupac->EXParameters.Sign, -1);
    // The axis is reversed by the sign step whatever the convention.
    EXPECT_EQ(iupac->X_Min, 800);
    EXPECT_EQ(iupac->X_Max, 0);
}

// HCB9_Setting 1 changes only CV, CA and DCPA among these rows: their Y label reads in amps,
// FS_Index becomes 0, FS_Value 1.0 and HCB9_Flag 1. SW and MCCV keep FS_Index 3 and 100.0, as CV
// does with setting 0.
TEST(NewWindow, HCB9SettingAppliesToCurrentTechniquesOnly) {
    struct Row {
        int16_t tech;
        int16_t hcb9;
        const char* y_label;
        int16_t fs_index;
        int16_t flag;
        double fs_value;
    };
    const Row rows[] = {
        {Tech_CV, 1, "Current (Amp)", 0, 1, 1.0},    {Tech_CA, 1, "Current (Amp)", 0, 1, 1.0},
        {Tech_DCPA, 1, "Current (Amp)", 0, 1, 1.0},  {Tech_SW, 1, "Current (uA)", 3, 0, 100.0},
        {Tech_MCCV, 1, "Current (uA)", 3, 0, 100.0}, {Tech_CV, 0, "Current (uA)", 3, 0, 100.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(technique::short_name(r.tech) + " HCB9 " + std::to_string(r.hcb9));
        App_Globals g;
        g.HCB9_Setting = r.hcb9;
        auto w = new_window(g, r.tech);
        // Each technique keeps its gain and filter settings in its own parameter record, so the
        // row's technique picks which record to check.
        const Gain_Filter_Cap& gf = r.tech == Tech_CV     ? w->CVParameters.Gain_Filter
                                    : r.tech == Tech_CA   ? w->CAParameters.Gain_Filter
                                    : r.tech == Tech_DCPA ? w->DCPAParameters.Gain_Filter
                                    : r.tech == Tech_SW   ? w->SWParameters.Gain_Filter
                                                          : w->MCCVParameters.Gain_Filter;
        EXPECT_EQ(w->Y_Label, r.y_label);
        EXPECT_EQ(gf.FS_Index, r.fs_index);
        EXPECT_EQ(w->EXParameters.HCB9_Flag, r.flag);
        EXPECT_DOUBLE_EQ(w->FS_Value, r.fs_value);
    }
}

TEST(NewWindow, TechniqueRecordDefaults) {
    App_Globals g;
    // CV record defaults, including the IRC connection delay and overshoot held in the shared
    // EXParameters.
    auto cv = new_window(g, Tech_CV);
    EXPECT_EQ(cv->CVParameters.E_Switch1, 800);
    EXPECT_EQ(cv->CVParameters.Scan_Rate, 100);
    EXPECT_TRUE(cv->CVParameters.Gain_Filter.Auto_FS);
    EXPECT_TRUE(cv->CVParameters.Gain_Filter.Auto_Filter);
    EXPECT_EQ(cv->CVParameters.Gain_Filter.Filter_Index, 5);
    EXPECT_EQ(cv->EXParameters.IRC.Conn_Delay, 500);
    EXPECT_EQ(cv->EXParameters.IRC.Overshoot_Percent, 20);

    // A running deposition countdown in the globals is stopped when the LSSV window is created.
    g.Dep_Count = 40;
    g.Dep_Counting = true;
    auto lssv = new_window(g, Tech_LSSV);
    EXPECT_EQ(lssv->LSSVParameters.E_Initial, -800);
    EXPECT_EQ(lssv->LSSVParameters.Scan_Rate, 20);
    EXPECT_EQ(lssv->EXParameters.Dep_Time, 10);
    EXPECT_TRUE(lssv->EXParameters.Stir_Dep);
    EXPECT_FALSE(lssv->EXParameters.Purge_Dep);
    EXPECT_TRUE(lssv->EXParameters.Ei_As_Dep_E);
    EXPECT_EQ(g.Dep_Count, 0); // the deposition countdown is stopped
    EXPECT_FALSE(g.Dep_Counting);

    // SW starts with no deposition time, unlike LSSV.
    auto sw = new_window(g, Tech_SW);
    EXPECT_EQ(sw->SWParameters.Sample_Period, -1);
    EXPECT_EQ(sw->EXParameters.Dep_Time, 0);

    auto mca = new_window(g, Tech_MCA);
    EXPECT_EQ(mca->MCAParameters.E_Ch2, 50);
    EXPECT_EQ(mca->MCAParameters.Filter_Index, 2);
    EXPECT_EQ(mca->MCAParameters.FS_Index, 0);

    // MCCV starts in view 2 with both channels' gain records at FS_Index 3 and a channel-2 scale
    // of 1.0.
    auto mccv = new_window(g, Tech_MCCV);
    EXPECT_EQ(mccv->EXParameters.Channel_View, 2);
    EXPECT_EQ(mccv->MCCVParameters.Gain_Filter.FS_Index, 3);
    EXPECT_EQ(mccv->MCCVParameters.Gain_Filter2.FS_Index, 3);
    EXPECT_TRUE(mccv->MCCVParameters.Gain_Filter2.Auto_FS);
    EXPECT_DOUBLE_EQ(mccv->MCCVParameters.Ch2_Scale, 1.0);

    // DA also has two gain records, both at FS_Index 4.
    auto da = new_window(g, Tech_DA);
    EXPECT_EQ(da->DAParameters.Gain_Filter.FS_Index, 4);
    EXPECT_EQ(da->DAParameters.Gain_Filter2.FS_Index, 4);
    EXPECT_EQ(da->DAParameters.Sample_Index, 14);
    EXPECT_DOUBLE_EQ(da->DAParameters.Spare_Scale, 1.0);

    auto cp = new_window(g, Tech_CP);
    EXPECT_EQ(cp->CPParameters.E_Lower, -100);
    EXPECT_EQ(cp->CPParameters.Filter_Index, 3);

    auto scp = new_window(g, Tech_SCP);
    EXPECT_EQ(scp->SCPParameters.SCP_Type, 1);
    EXPECT_EQ(scp->SCPParameters.Step_Width, 100);
}

TEST(NewWindow, MCCAIncubationTimeFitsItsWholeRange) {
    App_Globals g;
    // MCCA's default incubation is 5000.
    auto w = new_window(g, Tech_MCCA);
    EXPECT_EQ(w->EXParameters.Incubation_Time, 5000);
    EXPECT_EQ(w->MCCAParameters.E_Step1, -100);
    EXPECT_EQ(w->MCCAParameters.Gain_Filter2.FS_Index, 4);

    // The largest incubation time survives as the file's 16-bit word.
    w->EXParameters.Incubation_Time = 65000;
    const uint16_t word = w->EXParameters.Incubation_Time;
    // 0xFDE8 is 65000, so the value fits in 16 unsigned bits and reads back unchanged after the
    // round trip.
    EXPECT_EQ(word, 0xFDE8);
    w->EXParameters.Incubation_Time = word;
    EXPECT_EQ(w->EXParameters.Incubation_Time, 65000);
}

// ---- count range and autoscaling -------------------------------------------------------

TEST(DataRange, CountRangeBy24BitTechniques) {
    Exp_Data w;
    // Set_Data_Range runs over every technique index on one window; each call fully replaces the
    // previous range.
    for (int t = 0; t < Tech_Count; ++t) {
        Set_Data_Range(w, static_cast<int16_t>(t));
        // Only CPE, DCPA, CP, OP and MCA use the 24-bit range of plus or minus 8388607; every
        // other index uses 32767. The Y limits are reset to the full range either way.
        const bool wide =
            t == Tech_CPE || t == Tech_DCPA || t == Tech_CP || t == Tech_OP || t == Tech_MCA;
        EXPECT_EQ(w.Count_Max, wide ? 8388607 : 32767) << t;
        EXPECT_EQ(w.Count_Min, wide ? -8388607 : -32767) << t;
        EXPECT_EQ(w.Y_Min, w.Count_Min);
        EXPECT_EQ(w.Y_Max, w.Count_Max);
    }
}

// Each case gives a technique, view, sign and data, and checks the Y limits Auto_Scale_Y picks.
// The step is Count_Max / 20, which is 1638 for 32767 and 419430 for 8388607, leaving 7 at the
// 20th step in both cases.
TEST(AutoScaleY, LimitsFromData) {
    struct Case {
        const char* name;
        int16_t tech;
        int16_t view;
        int16_t sign;
        std::function<void(Exp_Data&, App_Globals&)> fill;
        int32_t y_min, y_max;
    };
    const auto nothing = [](Exp_Data&, App_Globals&) {};
    const Case cases[] = {
        // 17 steps of 1638 in from each end with margin 4; all 20 steps with margin 1.
        {"CV all zero", Tech_CV, 0, 1, nothing, -4921, 4921},
        {"CA all zero", Tech_CA, 0, 1, nothing, -7, 7},
        {"CPE all zero, 24-bit", Tech_CPE, 0, 1, nothing, -7, 7},
        {"NP has margin 1", Tech_NP, 0, 1, nothing, -7, 7},
        {"CV with data", Tech_CV, 0, 1,
         [](Exp_Data& w, App_Globals&) {
             // Worked example. The top starts at the first step below 10000, 32767 - 14 * 1638 =
             // 9835, and moves back four steps to 32767 - 10 * 1638 = 16387. The bottom starts at
             // the first step above -3000, the 19th, and moves back to the 15th, -8197.
             w.Y_Data[10] = 10000;
             w.Y_Data[20] = -3000;
         },
         -8197, 16387},
        {"points beyond Points_Received are ignored", Tech_CV, 0, 1,
         [](Exp_Data& w, App_Globals&) { w.Y_Data[101] = 30000; }, -4921, 4921},
        {"SW widens by the second sample", Tech_SW, 0, 1,
         [](Exp_Data& w, App_Globals& g) { g.Aux_Data_2[w.Slot][3] = 20000; }, -4921, 26215},
        {"MCCA channel 2 alone, scaled and signed", Tech_MCCA, 1, -1,
         [](Exp_Data& w, App_Globals& g) {
             w.Y_Data[5] = 30000; // channel 1 is not shown
             // Channel 2 is divided by Ch2_Scale and signed, so 2000 / 2.0 with Sign -1 gives
             // -1000. With margin 1 the bottom is 19 steps in, -(32767 - 31122) = -1645, and since
             // nothing positive is shown the top stays at 7.
             g.Aux_Data_1[w.Slot][5] = 2000;
             w.MCCAParameters.Ch2_Scale = 2.0;
         },
         -1645, 7},
        {"MCCV both channels, channel 1 scaled", Tech_MCCV, 2, 1,
         [](Exp_Data& w, App_Globals&) {
             // View 2 scans both channels. 8000 lies between step 15 (8197) and step 16 (6559),
             // and margin 1 keeps step 15.
             w.Y_Data[5] = 32000;
             w.MCCVParameters.Ch1_Scale = 4.0; // 8000 after the divisor
         },
         -7, 8197},
        {"data beyond the count range keep the full range", Tech_CA, 0, 1,
         [](Exp_Data& w, App_Globals&) {
             // Values outside the count range leave no step to move in from, so both limits stay
             // at plus and minus 32767.
             w.Y_Data[1] = 40000;
             w.Y_Data[2] = -40000;
         },
         -32767, 32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses slot 2 with its second-channel arrays taken, 100 points received and
        // unit channel scales, so only what the fill sets differs. Set_Data_Range runs before the
        // fill, and Auto_Scale_Y runs after it.
        App_Globals g;
        Exp_Data w;
        w.Slot = 2;
        g.Take_Aux_Data(w.Slot);
        w.EXParameters.Tech = c.tech;
        w.EXParameters.Channel_View = c.view;
        w.EXParameters.Sign = c.sign;
        w.EXParameters.Points_Received = 100;
        w.MCCVParameters.Ch1_Scale = w.MCCVParameters.Ch2_Scale = 1.0;
        w.MCCAParameters.Ch1_Scale = w.MCCAParameters.Ch2_Scale = 1.0;
        Set_Data_Range(w, c.tech);
        c.fill(w, g);
        Auto_Scale_Y(w, g);
        EXPECT_EQ(w.Y_Min, c.y_min);
        EXPECT_EQ(w.Y_Max, c.y_max);
    }
}

// With no second-channel arrays taken and a point count past the 64001-entry arrays, SW still
// scales as for all-zero data. A negative count with an unknown slot still leaves Y_Min below
// Y_Max.
TEST(AutoScaleY, MissingSecondChannelAndOddCountsDoNotCrash) {
    App_Globals g; // no second-channel arrays taken
    Exp_Data w;
    w.Slot = 6;
    w.EXParameters.Tech = Tech_SW;
    w.EXParameters.Sign = 1;
    w.EXParameters.Points_Received = 70000; // beyond the arrays
    Set_Data_Range(w, Tech_SW);
    Auto_Scale_Y(w, g);
    EXPECT_EQ(w.Y_Min, -4921);
    EXPECT_EQ(w.Y_Max, 4921);

    w.EXParameters.Points_Received = -1; // no point at all
    w.Slot = 99;
    Auto_Scale_Y(w, g);
    EXPECT_LT(w.Y_Min, w.Y_Max);
}

// ---- sign convention -------------------------------------------------------------------

namespace {

// A window holding run data: Raw_Data with both signs, Y_Data as the convention left it.
std::unique_ptr<Exp_Data> window_with_data(App_Globals& g, int16_t tech) {
    // Raw_Data runs from -1850 at index 0 to 5550 at index 200 in steps of 37, so both signs are
    // present. Y_Data is Raw_Data times the window's own sign, as a run under that convention
    // would leave it, and Auto_Scale_Y then sets the Y limits to compare against.
    auto w = new_window(g, tech);
    w->Slot = 1;
    w->Has_Data = true;
    w->EXParameters.Points_Expected = 200;
    w->EXParameters.Points_Received = 200;
    for (int i = 0; i <= 200; ++i)
        w->Raw_Data[i] = (i - 50) * 37;
    for (int i = 0; i <= 200; ++i)
        w->Y_Data[i] = w->EXParameters.Sign * w->Raw_Data[i];
    Auto_Scale_Y(*w, g);
    return w;
}

} // namespace

// Switching to Sign -1 rebuilds Y_Data as the negated Raw_Data, returns the convention name and,
// for CV only, swaps X_Min and X_Max. Switching back restores every axis limit and Y_Data exactly.
TEST(DisplayConvention, TwiceRestoresAxesAndDataExactly) {
    for (int16_t tech : {Tech_CV, Tech_CA}) {
        SCOPED_TRACE(technique::short_name(tech));
        App_Globals g;
        auto w = window_with_data(g, tech);
        const auto x_min = w->X_Min, x_max = w->X_Max;
        const auto y_min = w->Y_Min, y_max = w->Y_Max;
        const std::vector<int32_t> y = w->Y_Data;

        w->EXParameters.Sign = -1;
        EXPECT_EQ(Apply_Display_Convention(*w, g), std::optional<std::string>("IUPAC"));
        EXPECT_EQ(w->Y_Data[0], 50 * 37);
        EXPECT_EQ(w->Y_Data[200], -150 * 37);
        if (tech == Tech_CV) {
            EXPECT_EQ(w->X_Min, x_max);
            EXPECT_EQ(w->X_Max, x_min);
        } else {
            EXPECT_EQ(w->X_Min, x_min); // a time axis is not reversed
        }

        w->EXParameters.Sign = 1;
        EXPECT_EQ(Apply_Display_Convention(*w, g), std::optional<std::string>("POLAROGRAPHIC"));
        EXPECT_EQ(w->X_Min, x_min);
        EXPECT_EQ(w->X_Max, x_max);
        EXPECT_EQ(w->Y_Min, y_min);
        EXPECT_EQ(w->Y_Max, y_max);
        EXPECT_EQ(w->Y_Data, y);
    }
}

// In channel-2 view the rebuilt curve comes from the slot's Aux_Data_1, not from Raw_Data. Entry 7
// becomes -1234, and entry 8, which is zero there, becomes 0 even though Raw_Data[8] is not zero.
TEST(DisplayConvention, ChannelTwoViewTakesTheSecondChannel) {
    App_Globals g;
    auto w = window_with_data(g, Tech_MCCV);
    // Take_Aux_Data gives slot 1 its second-channel arrays; only entry 7 is then filled.
    g.Take_Aux_Data(w->Slot);
    g.Aux_Data_1[w->Slot][7] = 1234;
    w->EXParameters.Channel_View = 1;
    w->EXParameters.Sign = -1;
    Apply_Display_Convention(*w, g);
    EXPECT_EQ(w->Y_Data[7], -1234);
    EXPECT_EQ(w->Y_Data[8], 0);
}

// A square-wave window keeps showing its view's samples under the new convention: forward
// the first of each pair, reverse the second, the processed curve otherwise.
TEST(DisplayConvention, SquareWaveViewsKeepTheirSamples) {
    for (int16_t tech : {Tech_SW, Tech_SWSV}) {
        for (int16_t view : {0, 1, 2}) {
            App_Globals g;
            auto w = window_with_data(g, tech);
            g.Take_Aux_Data(w->Slot);
            g.Aux_Data_1[w->Slot][7] = 1234;
            g.Aux_Data_2[w->Slot][7] = 234;
            // Raw_Data[7] differs from both aux values, so each view's source can be told from the
            // other two.
            w->Raw_Data[7] = 1000;
            w->EXParameters.Channel_View = view;
            w->EXParameters.Sign = -1;
            Apply_Display_Convention(*w, g);
            EXPECT_EQ(w->Y_Data[7], view == 0   ? -1000
                                    : view == 1 ? -1234
                                                : -234)
                << tech << " " << view;
        }
    }
}

// Techniques without a sign convention return nullopt and leave X_Min and Y_Data as they were,
// even though the sign was flipped.
TEST(DisplayConvention, IgnoredBySignFreeTechniques) {
    for (int16_t tech : {Tech_DCPA, Tech_CP, Tech_OP, Tech_DSCP, Tech_MCA, Tech_DA}) {
        SCOPED_TRACE(technique::short_name(tech));
        App_Globals g;
        auto w = window_with_data(g, tech);
        const auto x_min = w->X_Min;
        const std::vector<int32_t> y = w->Y_Data;
        w->EXParameters.Sign = -w->EXParameters.Sign;
        EXPECT_FALSE(Apply_Display_Convention(*w, g).has_value());
        EXPECT_EQ(w->X_Min, x_min);
        EXPECT_EQ(w->Y_Data, y);
    }
}

// Only cell types 0, 1 and 2 have a text; any other value, negative included, gives nullopt.
TEST(CellType, Texts) {
    EXPECT_EQ(Cell_Type_Text(0), std::optional<std::string>("External Cell"));
    EXPECT_EQ(Cell_Type_Text(1), std::optional<std::string>("Internal Cell [10M]"));
    EXPECT_EQ(Cell_Type_Text(2), std::optional<std::string>("Internal Cell [10k]"));
    EXPECT_FALSE(Cell_Type_Text(3).has_value());
    EXPECT_FALSE(Cell_Type_Text(-1).has_value());
}

// ---- naming of a run ---------------------------------------------------------------------

TEST(TestNames, FileNameCaptionAndMenu) {
    App_Globals g;
    auto w = new_window(g, Tech_CV);
    // Slot index 1 names the run Test2 with the CV0 extension. The caption keeps its leading CW2
    // prefix, drops the old run name, and adds the technique's full name and the file name in
    // brackets. The menu caption puts an ampersand before the slot digit, and the window's
    // File_Name and Data_Path both take the new name.
    const Test_Names t = Set_Test_FN_and_Caption(*w, 1, "CW2 - MyRun.CV0");
    EXPECT_EQ(t.File_Name, "Test2.CV0");
    EXPECT_EQ(t.Caption, "CW2 - Cyclic Voltammetry (CV) [Test2.CV0]");
    EXPECT_EQ(t.Menu_Caption, "CW&2 - Test2.CV0");
    EXPECT_EQ(w->EXParameters.File_Name, "Test2.CV0");
    EXPECT_EQ(w->Data_Path, "Test2.CV0");

    // Make_Test_Names builds the same three names without a window: slot index 5 yields Test6 with
    // the MCCA0 extension.
    const Test_Names m = Make_Test_Names(5, Tech_MCCA, "CW6 - x");
    EXPECT_EQ(m.File_Name, "Test6.MCCA0");
    EXPECT_EQ(m.Caption, "CW6 - Multi-Channel Chronoamperometry (MCCA) [Test6.MCCA0]");
    EXPECT_EQ(m.Menu_Caption, "CW&6 - Test6.MCCA0");

    // A caption shorter than its prefix is taken whole.
    EXPECT_EQ(Make_Test_Names(0, Tech_DA, "CW").Caption,
              "CW - External Data Acquisition (DA) [Test1.DA0]");
}

// ---- popup menu ----------------------------------------------------------------------

TEST(GraphMenu, CaptionsAndEnabling) {
    // Enabled flags in the order RawData1, Original1, QvsT1, QvssqrtT1, Ivs1sqrtT1,
    // Forward1, Reverse1, ChangeCVPP1, CalculateCASIR1.
    const auto flags = [](const Graph_Menu_State& s) {
        // Packs the nine enabled flags into a string of 0s and 1s so each case checks them in one
        // assertion.
        std::string f;
        for (bool b : {s.RawData1, s.Original1, s.QvsT1, s.QvssqrtT1, s.Ivs1sqrtT1, s.Forward1,
                       s.Reverse1, s.ChangeCVPP1, s.CalculateCASIR1})
            f += b ? '1' : '0';
        return f;
    };
    // A caption left as nullopt means the menu item keeps its current text; it is shown here as
    // (unchanged).
    const auto cap = [](const std::optional<std::string>& c) {
        return c ? *c : std::string("(unchanged)");
    };
    struct Case {
        const char* name;
        int16_t tech;
        bool has_data;
        std::function<void(Exp_Data&)> set;
        const char* enabled;
        const char* q1;
        const char* forward;
        const char* reverse;
    };
    const Case cases[] = {
        {"CV without data", Tech_CV, false, [](Exp_Data&) {}, "000000000", "SemiInt",
         "Selected Segments", "Save to a file"},
        {"CV data", Tech_CV, true, [](Exp_Data&) {}, "111101010", "SemiInt", "Selected Segments",
         "Save to a file"},
        // Points shown by number are one run: no segments to choose, the caption as it was.
        {"CV data shown by number", Tech_CV, true, [](Exp_Data& w) { w.Points_By_Number = true; },
         "111100010", "SemiInt", "Selected Segments", "Save to a file"},
        {"CV one segment, semi-integral", Tech_CV, true,
         [](Exp_Data& w) {
             // Compared with plain CV data (111101010), a single segment in View 1 turns Forward1
             // and ChangeCVPP1 off, turns Reverse1 on, and leaves the Forward1 caption unset.
             w.CVParameters.Segments = 1;
             w.CVParameters.View = 1;
         },
         "111100100", "SemiInt", "(unchanged)", "Save to a file"},
        {"CA Q vs sqrt(T)", Tech_CA, true, [](Exp_Data& w) { w.CAParameters.Reg_On = 2; },
         "111110101", "Q vs T", "Both Channels", "Save to a file"},
        {"CA data view", Tech_CA, true, [](Exp_Data&) {}, "111110000", "Q vs T", "Both Channels",
         "Save to a file"},
        {"MCCV both channels", Tech_MCCV, true, [](Exp_Data&) {}, "101110000", "Channel 1",
         "(unchanged)", "(unchanged)"},
        {"MCCV channel 1", Tech_MCCV, true, [](Exp_Data& w) { w.EXParameters.Channel_View = 0; },
         "101111110", "SemiInt", "Selected Segments", "Save to a file"},
        {"MCCA channel 2, I vs 1/sqrt(T)", Tech_MCCA, true,
         [](Exp_Data& w) {
             // A nonzero Reg_On turns on Reverse1 and CalculateCASIR1, which the plain CA data
             // view leaves off. MCCA in channel-2 view also enables Ivs1sqrtT1 and Forward1.
             w.EXParameters.Channel_View = 1;
             w.MCCAParameters.Reg_On = 3;
         },
         "111111101", "Q vs T", "Both Channels", "Save to a file"},
        {"SW first sample", Tech_SW, true, [](Exp_Data& w) { w.EXParameters.Channel_View = 2; },
         "110001100", "(unchanged)", "(unchanged)", "(unchanged)"},
        {"SWSV difference", Tech_SWSV, true, [](Exp_Data&) {}, "110001110", "(unchanged)",
         "(unchanged)", "(unchanged)"},
        {"LSV", Tech_LSV, true, [](Exp_Data&) {}, "110000010", "(unchanged)", "(unchanged)",
         "(unchanged)"},
        {"NP", Tech_NP, true, [](Exp_Data&) {}, "110000000", "(unchanged)", "(unchanged)",
         "(unchanged)"},
    };
    // Each case builds a fresh window, sets Has_Data, applies its tweak and computes the menu
    // state from the window alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App_Globals g;
        auto w = new_window(g, c.tech);
        w->Has_Data = c.has_data;
        c.set(*w);
        const Graph_Menu_State s = Compute_Graph_Menu(*w);
        EXPECT_EQ(flags(s), c.enabled);
        EXPECT_EQ(cap(s.QvsT1_Caption), c.q1);
        EXPECT_EQ(cap(s.Forward1_Caption), c.forward);
        EXPECT_EQ(cap(s.Reverse1_Caption), c.reverse);
    }
}
