// Operation lists: the initial conditions, cell-on, stop, end and abort lists, the channel-2
// and MCA records, and the two faults mended here: the abort that reset channel 0 twice, and
// the fast-trigger MCCA run that took its end potential from the CPE record.
#include "record_structure.h"
#include "run_record_fixture.h"

#include <gtest/gtest.h>

using namespace run_records_test;
using namespace instrument;

namespace {

// Builds the named list from the fixture's sources. The checks are non-fatal, so one call reports
// both a refusal (with its reason) and any mismatch between code and data. record_structure::Check
// returns an empty string when they agree. The result is returned even when refused, so the
// caller's own byte checks still run.
Built built_ok(Run_Fixture& f, const char* name) {
    const Built r = Build(name, f.sources());
    EXPECT_TRUE(r.Ok) << name << ": " << r.Notes.Refusal;
    EXPECT_EQ(record_structure::Check(r.Code, r.Data), "") << name;
    return r;
}

// Copies count bytes starting at the zero-based offset from in the built data. The casts turn the
// size_t offsets into the signed distance the iterator arithmetic takes.
Bytes at(const Built& r, size_t from, size_t count) {
    return Bytes(r.Data.begin() + static_cast<long>(from),
                 r.Data.begin() + static_cast<long>(from + count));
}

} // namespace

// ---- initial conditions --------------------------------------------------------------------

TEST(Init_Cond_New, ACvWindowsPotentialGainsAndFilter) {
    Run_Fixture f(golb::Tech_CV);
    f.w().CVParameters.E_Initial = -200;
    auto& g = f.w().CVParameters.Gain_Filter;
    g.Gain1 = 10;
    g.Gain2 = -7;
    g.Gain3 = 1;
    g.Filter_Index = 5;
    f.ex().IRC.Cap_Index = 1;
    const Built r = built_ok(f, "Init_Cond_New");
    // A CV window gives a fixed 54-byte list, so every offset checked below is fixed too.
    ASSERT_EQ(r.Data.size(), 54u);
    EXPECT_EQ(at(r, 9, 2), (Bytes{48, 248}));
    EXPECT_EQ(r.Data[11], 76);
    EXPECT_EQ(at(r, 14, 2), (Bytes{10, 249}));
    EXPECT_EQ(r.Data[18], 1);
    EXPECT_EQ(at(r, 21, 5), (Bytes{1, 0, 0, 0, 0})); // Cap_Index; no IR compensation
    EXPECT_EQ(r.Data[33], 0);
    EXPECT_EQ(at(r, 39, 2), (Bytes{10, 3}));
    EXPECT_EQ(r.Data[44], 84);
    EXPECT_EQ(r.Data[46], 1);
    EXPECT_EQ(r.Data[49], 45);
    EXPECT_EQ(r.Data[51], 0);
    EXPECT_EQ(r.Data[53], 1);
    // Building the list also stores the window's initial potential in the globals, a side effect
    // that the later cell lists depend on.
    EXPECT_EQ(f.globals.Cell_E, -200);
}

TEST(Init_Cond_New, IrCompensationTheMercuryStandAndTheExternalBoxes) {
    Run_Fixture f(golb::Tech_CV);
    f.ex().IRC.Apply = true;
    f.ex().IRC.User_R = 100000;
    f.ex().IRC.Cap_Index = 2;
    f.settings.Cell_Stand_Type = Stand_QDME_SMDE;
    f.settings.Ext_E_In = true;
    f.settings.Ext_I_Out = true;
    const Built r = built_ok(f, "Init_Cond_New");
    EXPECT_EQ(r.Data[11], 75);
    // With compensation applied, the five bytes from offset 21 are the Cap_Index byte followed by
    // User_R as a 32-bit value.
    EXPECT_EQ(at(r, 21, 5), cat({{2}, L32(100000)}));
    EXPECT_EQ(r.Data[33], 2);
    EXPECT_EQ(r.Data[46], 0);
    EXPECT_EQ(r.Data[49], 44);
}

TEST(Init_Cond_New, AGalvanostaticWindowLosesItsIrCompensationAndSendsNoGains) {
    Run_Fixture f(golb::Tech_CP);
    f.ex().IRC.Apply = true;
    f.ex().IRC.User_R = 500;
    // Cell_E is preset to 123 so the final check proves the build overwrites it with zero.
    f.globals.Cell_E = 123;
    const Built r = built_ok(f, "Init_Cond_New");
    // The build clears IRC.Apply on the window record itself, not only in the bytes it sends.
    EXPECT_FALSE(f.ex().IRC.Apply);
    EXPECT_EQ(at(r, 9, 2), E(0));
    EXPECT_EQ(at(r, 14, 2), (Bytes{0, 0}));
    EXPECT_EQ(r.Data[18], 0);
    EXPECT_EQ(at(r, 22, 4), L32(0));
    EXPECT_EQ(at(r, 39, 2), (Bytes{1, 255}));
    EXPECT_EQ(f.globals.Cell_E, 0);
}

// One fixture is rebuilt three times. Each build reads the state at that moment: first NP_Type,
// then the first stand's Knock flag.
TEST(Init_Cond_New, KnockOnlyForThePolarographicPulseTypesWithTheStandsKnockOn) {
    Run_Fixture np(golb::Tech_NP); // NP_Type 0: voltammetry
    EXPECT_EQ(built_ok(np, "Init_Cond_New").Data[51], 0);
    np.w().NPParameters.NP_Type = 1;
    EXPECT_EQ(built_ok(np, "Init_Cond_New").Data[51], 1);
    np.globals.Stand_Params[0].Knock = false;
    EXPECT_EQ(built_ok(np, "Init_Cond_New").Data[51], 0);
}

// ---- stop lists ------------------------------------------------------------------------------

struct End_Case {
    int16_t end_state;
    int16_t end_e;
    Bytes e;
    // Expected byte that follows 68 at offset 10 of the stop list.
    int x;
};

class Stop_Lists : public testing::TestWithParam<End_Case> {};

// CV from −100 to 300 mV.
TEST_P(Stop_Lists, TheEndPotentialAndEndByteFollowTheEndState) {
    const End_Case& c = GetParam();
    Run_Fixture f(golb::Tech_CV);
    f.w().CVParameters.E_Initial = -100;
    f.w().CVParameters.E_Final = 300;
    f.ex().End_State = c.end_state;
    f.ex().End_E = c.end_e;
    const Built r = built_ok(f, "TFunc_Stop");
    EXPECT_EQ(at(r, 7, 2), c.e);
    EXPECT_EQ(at(r, 9, 2), (Bytes{68, c.x}));
}

// State 0 gives 0 mV and x 0. State 1 takes the initial −100 mV and state 2 the final 300 mV.
// State 3 takes End_E (150) as the bytes {220, 5}. The unknown state 7 falls back to 0 mV but
// keeps x 1.
INSTANTIATE_TEST_SUITE_P(States, Stop_Lists,
                         testing::Values(End_Case{0, 150, E(0), 0}, End_Case{1, 150, E(-100), 1},
                                         End_Case{2, 150, E(300), 1},
                                         End_Case{3, 150, Bytes{220, 5}, 1},
                                         End_Case{7, 150, E(0), 1})); // no such state: 0 mV

TEST(Stop_Lists, TheHcb9AccessoryIsSwitchedBackWhenTheRunEnds) {
    Run_Fixture f(golb::Tech_CV);
    // With the accessory set, the stop list grows to 34 bytes and ends with four extra bytes. The
    // cell-on list grows to 27 bytes and the CPE spare stop list to 35 bytes.
    f.globals.HCB9_Setting = 1;
    const Built stop = built_ok(f, "TFunc_Stop");
    EXPECT_EQ(stop.Data.size(), 34u);
    EXPECT_EQ(at(stop, 3, 2), W(29));
    EXPECT_EQ(at(stop, 30, 4), (Bytes{96, 4, 0, 0}));

    const Built on = built_ok(f, "Cell_On_New");
    EXPECT_EQ(on.Data.size(), 27u);
    EXPECT_EQ(at(on, 19, 8), (Bytes{96, 4, 171, 0, 96, 5, 0, 0}));

    Run_Fixture cpe(golb::Tech_CPE);
    cpe.globals.HCB9_Setting = 1;
    const Built spare = built_ok(cpe, "TFunc_CPE_Stop1");
    EXPECT_EQ(spare.Data.size(), 35u);
    EXPECT_EQ(at(spare, 3, 2), W(30));
}

// Fault mended: an MCCA run that waits for the fast trigger stops with the CPE stop list, whose
// end potential now comes from the running technique (MCCA's start and second step), not from
// the CPE record of the same window.
TEST(Stop_Lists, AFastTriggerMccaRunEndsAtItsOwnPotential) {
    Run_Fixture f(golb::Tech_MCCA);
    f.w().MCCAParameters.Ext_Trigger_Mode = 1;
    f.w().MCCAParameters.E_Start = -50;
    f.w().CPEParameters.E_Applied = 999; // stale CPE values must not leak in
    f.ex().End_State = 1;
    EXPECT_EQ(at(built_ok(f, "TFunc_CPE_Stop"), 8, 2), E(-50));
    f.ex().End_State = 2;
    // E(100) is never set in this test, so it comes from the fixture's MCCA values. If the CPE
    // record leaked in, 999 would show instead.
    EXPECT_EQ(at(built_ok(f, "TFunc_CPE_Stop"), 8, 2), E(100));
    EXPECT_EQ(at(built_ok(f, "CPE_Exit_on_Condition"), 4, 2), E(100));

    // The same stop list in a real CPE run still takes its end potential from the CPE record, 250
    // here.
    Run_Fixture cpe(golb::Tech_CPE);
    cpe.w().CPEParameters.E_Applied = 250;
    cpe.ex().End_State = 2;
    EXPECT_EQ(at(built_ok(cpe, "TFunc_CPE_Stop"), 8, 2), E(250));
}

TEST(Stop_Lists, TheFastTriggerMeasurementStartHoldsTheTriggerOperations) {
    Run_Fixture f(golb::Tech_MCCA);
    f.w().MCCAParameters.Ext_Trigger_Mode = 1;
    EXPECT_EQ(
        built_ok(f, "TFunc_MS_Start").ints(),
        cat({{57, 13, 14}, W(17), {37, 56, 21, 16, 0, 30, 0, 18, 0, 18, 1, 82, 0, 1, 82, 1, 1}}));
}

TEST(Stop_Lists, CellEndFollowsTheEndOfExperimentForm) {
    Run_Fixture f(golb::Tech_CA);
    f.w().CAParameters.E_Step1 = -300; // CA's initial potential here is its first step
    f.w().CAParameters.E_Start = 40;
    // Run_Records() is shared state, so each flag is set or cleared explicitly before the build
    // that reads it.
    Run_Records().CB_E_ie = true;
    // With CB_E_ie, the end potential is CA's first step (−300), not E_Start (40), followed by 68
    // and 1.
    EXPECT_EQ(at(built_ok(f, "Cell_end"), 7, 4), cat({E(-300), {68, 1}}));
    Run_Records().CB_E_ie = false;
    Run_Records().CB_E_any = true;
    Run_Records().CB_E_Cell_Off = true;
    f.ex().End_E = 75;
    // With CB_E_any and CB_E_Cell_Off, End_E (75) is used and the byte after 68 becomes 0.
    EXPECT_EQ(at(built_ok(f, "Cell_end"), 7, 4), cat({E(75), {68, 0}}));
}

// ---- abort lists ------------------------------------------------------------------------------

// Fault mended: the abort resets channel 0 and then channel 1, as the stop list does (it
// reset channel 0 twice). Every other byte is as before.
TEST(Abort_Lists, TheAbortResetsBothChannels) {
    Run_Fixture f(golb::Tech_CV);
    const Built r = built_ok(f, "EC_Abort_New");
    // The eight bytes from offset 9 are two four-byte reset groups that differ only in the channel
    // byte, 0 and then 1.
    EXPECT_EQ(at(r, 9, 8), (Bytes{86, 0, 0, 0, 86, 1, 0, 0}));
    f.settings.Cell_Stand_Type = Stand_QDME_SMDE;
    f.globals.HCB9_Setting = 1;
    // With the mercury stand and the accessory, the abort grows to 26 bytes and ends with the same
    // four bytes the stop list appends.
    const Built q = built_ok(f, "EC_Abort_New");
    EXPECT_EQ(q.Data[6], 0);
    EXPECT_EQ(q.Data.size(), 26u);
    EXPECT_EQ(at(q, 22, 4), (Bytes{96, 4, 0, 0}));
}

// ---- cell on -------------------------------------------------------------------------------

struct Cell_Case {
    int16_t tech;
    int16_t cell;
    const char* name;
    Bytes bytes;
    // Text expected both as the single log line and as the status text.
    const char* text;
};

class Cell_On : public testing::TestWithParam<Cell_Case> {};

// The cell number is the only input that varies per technique, so each case pins the whole byte
// list and its message.
TEST_P(Cell_On, BytesAndTextByCell) {
    const Cell_Case& c = GetParam();
    Run_Fixture f(c.tech);
    f.ex().Cell = c.cell;
    const Built r = built_ok(f, c.name);
    EXPECT_EQ(r.ints(), c.bytes);
    EXPECT_EQ(r.Notes.Log_Lines, (std::vector<std::string>{c.text}));
    EXPECT_EQ(r.Notes.Status_Text, c.text);
}

// In the two-channel techniques MCCA and MCCV, the group starting 86 is repeated with channel byte
// 1. The last byte of each group is 0 for cell 1 and 1 for cell 2.
INSTANTIATE_TEST_SUITE_P(
    Cells, Cell_On,
    testing::Values(Cell_Case{golb::Tech_CV,
                              1,
                              "Cell_On_New",
                              {49, 68, 0, 86, 0, 1, 0},
                              "Int. Dummy cell (10M) is On"},
                    Cell_Case{golb::Tech_CV,
                              2,
                              "Cell_On_New",
                              {49, 68, 0, 86, 0, 1, 1},
                              "Int. Dummy cell (10K) is On"},
                    Cell_Case{golb::Tech_MCCA,
                              2,
                              "Cell_On_New",
                              {49, 68, 0, 86, 0, 1, 1, 86, 1, 1, 1},
                              "Int. Dummy cell (10K) is On"},
                    Cell_Case{golb::Tech_MCCV,
                              1,
                              "Cell_On_New",
                              {49, 68, 0, 86, 0, 1, 0, 86, 1, 1, 0},
                              "Int. Dummy cell (10M) is On"},
                    // MCA has a second channel, but this list switches on only the first.
                    Cell_Case{golb::Tech_MCA,
                              2,
                              "Cell_On_New",
                              {49, 68, 0, 86, 0, 1, 1},
                              "Int. Dummy cell (10K) is On"},
                    Cell_Case{golb::Tech_CPE,
                              1,
                              "CPE_W1_On",
                              {57, 41, 42, 4, 0, 86, 0, 1, 0},
                              "Int. Dummy cell (10M) is On"},
                    Cell_Case{golb::Tech_CPE,
                              2,
                              "CPE_W1_On",
                              {57, 41, 42, 4, 0, 86, 0, 1, 1},
                              "Int. Dummy cell (10K) is On"},
                    // A cell value no window can hold (a damaged file) is the external cell.
                    Cell_Case{golb::Tech_CPE,
                              9,
                              "CPE_W1_On",
                              {57, 41, 42, 5, 0, 18, 0, 82, 0, 1},
                              "Ext. Cell is ON"}));

TEST(Cell_On, TheAuxiliaryAndReferenceLineOfTheDummyCells) {
    Run_Fixture f(golb::Tech_CPE);
    f.ex().Cell = 2;
    // The dummy cells' auxiliary and reference line is the three-byte list alone, whatever the
    // cell.
    EXPECT_EQ(built_ok(f, "CPE_Aux_Ref_ON").ints(), (Bytes{49, 68, 0}));
}

TEST(Cell_On, DataAcquisitionSwitchesOnItsSecondChannelWhenUsed) {
    Run_Fixture f(golb::Tech_DA);
    f.w().DAParameters.Ch2_On = true;
    // With Ch2_On, the list ends with two groups starting 82, one for each channel byte, 0 and 1.
    EXPECT_EQ(built_ok(f, "DA_Cell_ON").ints(), (Bytes{49, 1, 2, 0, 0, 0, 82, 0, 1, 82, 1, 1}));
}

struct Range_Case {
    int16_t i1, i2, unit;
    // Expected range byte, both in the list and in the shared DSCP_Range record.
    int16_t range;
};

class DSCP_Ranges : public testing::TestWithParam<Range_Case> {};

TEST_P(DSCP_Ranges, TheLargerStepChoosesTheRange) {
    const Range_Case& c = GetParam();
    Run_Fixture f(golb::Tech_DSCP);
    f.w().DSCPParameters.I_Step1 = c.i1;
    f.w().DSCPParameters.I_Step2 = c.i2;
    f.w().DSCPParameters.I_Unit = c.unit;
    // Presetting 99 proves that Gal_Cell_ON writes the chosen range back into the shared record.
    Run_Records().DSCP_Range = 99;
    const Built r = built_ok(f, "Gal_Cell_ON");
    EXPECT_EQ(at(r, 30, 3), (Bytes{81, 0, c.range}));
    EXPECT_EQ(Run_Records().DSCP_Range, c.range);
    EXPECT_EQ(r.Notes.Log_Lines, (std::vector<std::string>{"* Cell is ON"}));
    EXPECT_EQ(r.Notes.Status_Text, "Cell is ON");
}

// The step with the larger magnitude picks the range. For {5, −20, µA}, |−20| exceeds 5, so 20 µA
// gives range 2. Equal steps of 3 µA give range 1, and an unknown unit or an out-of-range current
// gives 0.
INSTANTIATE_TEST_SUITE_P(Currents, DSCP_Ranges,
                         testing::Values(Range_Case{5, -20, 1, 2},                       // 20 µA
                                         Range_Case{0, 0, 1, 0}, Range_Case{1, 0, 0, 4}, // 1 mA
                                         Range_Case{40, 0, 0, 0},  // 40 mA: out of range
                                         Range_Case{0, -50, 2, 1}, // 50 nA
                                         Range_Case{30, 0, 2, 0},  // 30 nA
                                         Range_Case{3, 3, 1, 1},   // 3 µA is not above 3.2 µA
                                         Range_Case{5, 5, 9, 0})); // no such unit

// ---- channel 2, IR test and MCA ------------------------------------------------------------

TEST(Channel_2, OutsideMccaTheSecondChannelSetUpCarriesNoPotentialGainsOrFilter) {
    Run_Fixture f(golb::Tech_CV);
    // These MCCA values are set only to show that a CV window ignores them; the list carries E(0)
    // instead.
    f.w().MCCAParameters.E_Ch2 = 500;
    f.w().MCCAParameters.Gain_Filter2.Gain1 = 100;
    const Built r = built_ok(f, "Init_Cond_New_C2");
    EXPECT_EQ(r.ints(), cat({{49, 22, 9, 1}, E(0), {25, 1,  0, 0, 14,  1,  0, 81, 1,  0,  23, 1,
                                                    0,  12, 1, 1, 255, 20, 1, 7,  84, 95, 3}}));
}

TEST(IR_Test, WithoutAnActiveWindowTheRequestUsesTheTestRecordAndUnitGains) {
    Run_Fixture f(golb::Tech_CV);
    f.ex().IRC.Test_E = 321;
    // The first build runs with the active window and copies its Test_E into the shared IRC_Test
    // record.
    ASSERT_TRUE(Build("ir_comp", f.sources()).Ok);
    EXPECT_EQ(Run_Records().IRC_Test.Test_E, 321); // copied from the active window

    f.with_active = false;
    // Without an active window, the request reads that shared record, so 321 still appears, with
    // the gain bytes {1, 0}.
    const Built r = built_ok(f, "ir_comp");
    EXPECT_EQ(at(r, 11, 2), W(321));
    EXPECT_EQ(at(r, 22, 2), (Bytes{1, 0}));

    Run_Fixture mca(golb::Tech_MCA); // no gains of its own
    EXPECT_EQ(at(built_ok(mca, "ir_comp"), 22, 2), (Bytes{1, 0}));
}

TEST(MCA, TheRateAndRunTimeOfTheMultiChannelRecord) {
    Run_Fixture f(golb::Tech_MCA);
    f.w().MCAParameters.Time_Limit = 60;
    const Built r = built_ok(f, "BP_C2");
    // With no cycle setting, the default rate bytes are followed by the run time 62 at offset 24.
    EXPECT_EQ(at(r, 2, 3), (Bytes{128, 60, 0}));
    EXPECT_EQ(at(r, 24, 2), (Bytes{62, 0}));

    f.settings.Exp_Cycle = 60;
    f.w().MCAParameters.Sample_Index = 4; // 20 per second, 0.05 s: 60 + round(1.05)
    const Built fast = built_ok(f, "BP_C2");
    // Exp_Cycle 60 at 20 samples per second gives the 1200 expected after the leading 0.
    EXPECT_EQ(at(fast, 2, 3), cat({{0}, W(1200)}));
    EXPECT_EQ(at(fast, 24, 2), W(61));

    f.w().MCAParameters.Sample_Index = 5;
    // Sample_Index 5 has no rate, so the build refuses rather than sending a list.
    EXPECT_FALSE(Build("BP_C2", f.sources()).Ok);
}
