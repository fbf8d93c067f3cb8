/*
 * Tests the choice of gain and filter settings for a window. Set_Gains_val and Set_Gains_val_HCB9
 * fill a Gain_Filter_Cap either from a full-scale index when automatic, or from gain-1 and gain-2
 * choices when manual. They set the three gains, their indexes, the full-scale index and label,
 * and write the full-scale number, in the label's unit, to fs_value. Auto_Filter_Index picks a
 * filter row from the technique's scan rate, frequency, pulse or step width. Set_Filter_Val stores
 * that row or a given one, and Gain_Filter_Of finds the technique's record for a channel.
 */
#include "records/golb_var.h"
#include "techniques/gain_filter.h"

#include <gtest/gtest.h>

// Automatic full scale 4 sets gains 10, -7 and 1 with gain indexes 4 and 2. The label reads 10 uA,
// and fs_value is 10.
TEST(SetGainsVal, AutomaticFollowsTheFullScaleTable) {
    Gain_Filter_Cap r;
    double fs_value = 0;
    Set_Gains_val(r, fs_value, true, 4, 0, 0); // "10 uA"
    EXPECT_TRUE(r.Auto_FS);
    EXPECT_EQ(r.FS_Index, 4);
    EXPECT_EQ(r.Gain1, 10);
    EXPECT_EQ(r.Gain2, -7);
    EXPECT_EQ(r.Gain3, 1);
    EXPECT_EQ(r.Gain1_Index, 4);
    EXPECT_EQ(r.Gain2_Index, 2);
    EXPECT_EQ(r.FS_Label, "Full Scale = 10 uA");
    EXPECT_DOUBLE_EQ(fs_value, 10.0);

    // "1 nA" uses gain 3 = 100: the "100 nA" gain-1 choice with "x 0.01".
    Set_Gains_val(r, fs_value, true, 8, 0, 0);
    EXPECT_EQ(r.Gain1_Index, 6);
    EXPECT_EQ(r.Gain2_Index, 0);
    EXPECT_EQ(r.Gain3, 100);
    EXPECT_EQ(r.FS_Label, "Full Scale = 1 nA");
}

// In manual mode the full-scale argument is ignored. Gain-1 choice 0 and gain-2 choice 0 give gain
// 3 = 100, so 100 mA × 0.01 = 1 mA, which is full-scale index 2 with fs_value 1.
TEST(SetGainsVal, ManualChoicesDecideTheFullScale) {
    Gain_Filter_Cap r;
    double fs_value = 0;
    Set_Gains_val(r, fs_value, false, 7, 0, 0); // "100 mA" with "x 0.01"
    EXPECT_FALSE(r.Auto_FS);
    EXPECT_EQ(r.FS_Index, 2);
    EXPECT_EQ(r.Gain1, 100);
    EXPECT_EQ(r.Gain2, -4);
    EXPECT_EQ(r.Gain3, 100);
    EXPECT_EQ(r.FS_Label, "Full Scale = 1 mA");
    EXPECT_DOUBLE_EQ(fs_value, 1.0);

    Set_Gains_val(r, fs_value, false, 0, 6, 2); // "100 nA" with "x 1"
    EXPECT_EQ(r.FS_Index, 6);
    EXPECT_EQ(r.Gain1_Index, 6);
    EXPECT_EQ(r.Gain2_Index, 2);
}

// Automatic indexes are clamped to 0..8, so 12 becomes 8 and -1 becomes 0.
TEST(SetGainsVal, IndexesBeyondTheTablesTakeTheNearestRow) {
    Gain_Filter_Cap r;
    double fs_value = 0;
    // A nine-row list offers "10 nA" and "1 nA" as gain-1 choices: the last choice is used.
    Set_Gains_val(r, fs_value, false, 0, 8, 0);
    EXPECT_EQ(r.Gain1_Index, 6);
    EXPECT_EQ(r.FS_Index, 8);
    Set_Gains_val(r, fs_value, true, 12, 0, 0);
    EXPECT_EQ(r.FS_Index, 8);
    Set_Gains_val(r, fs_value, true, -1, 0, 0);
    EXPECT_EQ(r.FS_Index, 0);
}

// The accessory version sets Auto_FS even when asked for manual. Index 1 gives 100 mA with gains
// 100, -7 and 1. Index 5 is past the accessory table and becomes 2 (10 mA).
TEST(SetGainsValHCB9, AlwaysAutomaticAndNeverPastTheTable) {
    Gain_Filter_Cap r;
    double fs_value = 0;
    Set_Gains_val_HCB9(r, fs_value, false, 1, 1, 0);
    EXPECT_TRUE(r.Auto_FS);
    EXPECT_EQ(r.FS_Index, 1);
    EXPECT_EQ(r.Gain1, 100);
    EXPECT_EQ(r.Gain2, -7);
    EXPECT_EQ(r.Gain3, 1);
    EXPECT_EQ(r.FS_Label, "Full Scale = 100 mA");
    EXPECT_DOUBLE_EQ(fs_value, 100.0);
    EXPECT_EQ(r.Gain1_Index, 1);
    EXPECT_EQ(r.Gain2_Index, 0);

    // A window filled from the nine standard rows while the program uses the accessory.
    Set_Gains_val_HCB9(r, fs_value, true, 5, 5, 0);
    EXPECT_EQ(r.FS_Index, 2);
    EXPECT_EQ(r.FS_Label, "Full Scale = 10 mA");
    EXPECT_DOUBLE_EQ(fs_value, 10.0);
}

// Scan-rate techniques use one table: above 20000 gives 5, above 2000 gives 4, above 200 gives 3,
// above 20 gives 2, above 2 gives 1, otherwise 0. Square-wave frequency gives 5 above 300, 4 above
// 30, 3 above 3, otherwise 2. Pulse widths give 1 at 1000, 2 from 100, 3 from 10, 4 from 3, and 5
// at 2. With value 0, CA and MCCA give 5, and CPE and DA give 3.
TEST(AutoFilter, TableBoundaries) {
    struct Case {
        int16_t tech;
        int value;
        int16_t index;
    };
    const Case cases[] = {
        {golb::Tech_CV, 25000, 5},  {golb::Tech_CV, 20001, 5}, {golb::Tech_CV, 20000, 4},
        {golb::Tech_CV, 2001, 4},   {golb::Tech_CV, 2000, 3},  {golb::Tech_CV, 201, 3},
        {golb::Tech_CV, 200, 2},    {golb::Tech_CV, 21, 2},    {golb::Tech_CV, 20, 1},
        {golb::Tech_CV, 3, 1},      {golb::Tech_CV, 2, 0},     {golb::Tech_LSV, 100, 2},
        {golb::Tech_LSSV, 5000, 4}, {golb::Tech_MCCV, 1, 0},   {golb::Tech_SW, 301, 5},
        {golb::Tech_SW, 300, 4},    {golb::Tech_SW, 31, 4},    {golb::Tech_SW, 30, 3},
        {golb::Tech_SW, 15, 3},     {golb::Tech_SW, 3, 2},     {golb::Tech_SWSV, 4, 3},
        {golb::Tech_NP, 1000, 1},   {golb::Tech_NP, 999, 2},   {golb::Tech_NP, 100, 2},
        {golb::Tech_NP, 99, 3},     {golb::Tech_NP, 50, 3},    {golb::Tech_NP, 10, 3},
        {golb::Tech_NP, 9, 4},      {golb::Tech_NP, 3, 4},     {golb::Tech_NP, 2, 5},
        {golb::Tech_DP, 50, 3},     {golb::Tech_DPSV, 2, 5},   {golb::Tech_SCP, 1000, 1},
        {golb::Tech_CA, 0, 5},      {golb::Tech_MCCA, 0, 5},   {golb::Tech_CPE, 0, 3},
        {golb::Tech_DA, 0, 3},
    };
    for (const Case& c : cases) {
        Exp_Data w;
        w.EXParameters.Tech = c.tech;
        const auto v = static_cast<int16_t>(c.value);
        w.CVParameters.Scan_Rate = w.LSVParameters.Scan_Rate = w.LSSVParameters.Scan_Rate =
            w.MCCVParameters.Scan_Rate = v;
        w.SWParameters.SW_Frequency = w.SWSVParameters.SW_Frequency = v;
        w.NPParameters.Pulse_Width = w.DPParameters.Pulse_Width = w.DPSVParameters.Pulse_Width = v;
        w.SCPParameters.Step_Width = v;
        EXPECT_EQ(Auto_Filter_Index(w), c.index) << "tech " << c.tech << " value " << c.value;
    }
}

// When automatic, the row comes from Auto_Filter_Index (25000 gives 5). When manual, the given row
// is used, and 9 comes back as 5.
TEST(SetFilterVal, AutomaticOrGiven) {
    Exp_Data w;
    w.EXParameters.Tech = golb::Tech_CV;
    w.CVParameters.Scan_Rate = 25000;
    Gain_Filter_Cap r;
    EXPECT_EQ(Set_Filter_Val(w, r, true, 0), 5);
    EXPECT_TRUE(r.Auto_Filter);
    EXPECT_EQ(r.Filter_Index, 5);
    EXPECT_EQ(Set_Filter_Val(w, r, false, 1), 1);
    EXPECT_FALSE(r.Auto_Filter);
    EXPECT_EQ(r.Filter_Index, 1);
    EXPECT_EQ(Set_Filter_Val(w, r, false, 9), 5);
}

// For MCCV, channel 0 and 1 map to the two gain-filter records. CV has no channel-1 record, and CP
// has none, so the result is nullptr.
TEST(GainFilterOf, RecordsByTechniqueAndChannel) {
    Exp_Data w;
    w.EXParameters.Tech = golb::Tech_MCCV;
    EXPECT_EQ(Gain_Filter_Of(w, 0), &w.MCCVParameters.Gain_Filter);
    EXPECT_EQ(Gain_Filter_Of(w, 1), &w.MCCVParameters.Gain_Filter2);
    w.EXParameters.Tech = golb::Tech_CV;
    EXPECT_EQ(Gain_Filter_Of(w, 1), nullptr);
    w.EXParameters.Tech = golb::Tech_CP;
    EXPECT_EQ(Gain_Filter_Of(w, 0), nullptr);
}
