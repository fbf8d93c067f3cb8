// The ".seq" set-up file: its exact text, the round trip of every technique's block, and the
// reader's refusals, which leave nothing half-read.
#include "instrument/sequence_file.h"

#include "records/app_globals.h"
#include "records/exp_data.h"
#include "records/golb_var.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace sequence;

namespace {

// Builds a fresh window with the defaults for the technique `tech`, taken from a throwaway
// App_Globals. It is returned on the heap so each test can change its fields before packing them
// with step_of.
std::unique_ptr<Exp_Data> window_of(int16_t tech) {
    auto w = std::make_unique<Exp_Data>();
    App_Globals g;
    Set_Technique_Defaults(*w, g, tech);
    return w;
}

// Packs a window into one file step: its technique code and the records taken from the window and
// the stand. With no stand given, the stand is value-initialised, so all its fields start at zero.
File_Step step_of(const Exp_Data& w, const StandParameters& stand = {}) {
    File_Step s;
    s.Tech = w.EXParameters.Tech;
    s.Records = Records_Of(w, stand);
    return s;
}

} // namespace

// Pins the writer's exact text for one LSV step. Every line ends in CRLF. In order come the set
// count 3, the continuous flag, the last step index (0 for a single step), the bracketed technique
// title, the step line, the common experiment line, the stand line and the LSV block.
TEST(Sequence_File, AnLsvStepIsWrittenAsItsLines) {
    auto w = window_of(golb::Tech_LSV);
    auto& p = w->LSVParameters;
    // Resetting the gain record makes every gain field that is not set below write as 0, so the
    // block line does not depend on the defaults.
    p.Gain_Filter = {};
    p.Gain_Filter.FS_Index = 3;
    p.Gain_Filter.Filter_Index = 5;
    p.Gain_Filter.Gain1_Index = 2;
    p.Gain_Filter.Auto_FS = true;
    p.E_Initial = -200;
    p.E_Final = 600;
    p.Scan_Rate = 50;
    // All the experiment fields are set by hand so the sixth line, "0 -1 0 0 2 0 0 0 0", is fixed:
    // end state, sign, OCP, deposition time, quiet time 2, then four false flags.
    w->EXParameters.End_State = 0;
    w->EXParameters.Sign = -1;
    w->EXParameters.Use_OCP = 0;
    w->EXParameters.Dep_Time = 0;
    w->EXParameters.Quiet_Time = 2;
    w->EXParameters.Stir_Dep = false;
    w->EXParameters.Purge_Dep = false;
    w->EXParameters.Ext_Trigger = false;
    w->EXParameters.Ei_As_Dep_E = false;
    // The stand line "1000 2 0 1" carries the RPM, the drop count and the knock flag set here.
    StandParameters stand;
    stand.RPM = 1000;
    stand.Drops = 2;
    stand.Knock = true;

    Seq_Setup setup;
    setup.Total_Sets = 3;
    setup.Continuous = true;
    setup.Steps.push_back(step_of(*w, stand));
    setup.Steps[0].Values.Delay = 5;
    setup.Steps[0].Values.SR_Inc = -1;
    // The block line keeps a trailing space before its CRLF. The step line carries the delay 5 and
    // the scan-rate increment -1 set just above.
    EXPECT_EQ(Write_Setup(setup), "3\r\n"
                                  "1\r\n"
                                  "0\r\n"
                                  "[Linear Sweep Voltammetry (LSV)]\r\n"
                                  "1 5 1 0 0 0 -1 0 0 0\r\n"
                                  "0 -1 0 0 2 0 0 0 0\r\n"
                                  "1000 2 0 1\r\n"
                                  "3 5 2 0 1 0 -200 600 50 \r\n");
}

// Each technique's block comes back as it was written, with its reals and flags.
TEST(Sequence_File, EveryTechniqueRoundTrips) {
    Seq_Setup setup;
    setup.Total_Sets = 1;
    // The bound is inclusive, so technique codes 0 through Max_Tech are each written and read
    // once.
    for (int16_t tech = 0; tech <= Max_Tech; ++tech) {
        Seq_Setup one;
        auto w = window_of(tech);
        one.Steps.push_back(step_of(*w));
        // Distinct values where the blocks have reals and second lines.
        Step_Records& r = one.Steps[0].Records;
        // Every technique's record gets non-default reals, flags and second-line values, whichever
        // technique is written. Each pass therefore exercises whatever its own block holds.
        r.CAParameters.Run_Interval = 0.00025;
        // Mixed signs, a zero and a large exponent test whether reals survive the text form.
        r.CPEParameters.Run_Results = {1.5e-3, -2.25, 0.0, 3e10, 7.0};
        r.CPEParameters.Stab_Cap = 2;
        r.MCCVParameters.Gain_Filter2.Gain2_Index = 4;
        r.MCCVParameters.Gain_Filter2.Auto_Filter = true;
        r.EXParameters.Ei_As_Dep_E = true;
        r.Stand.Rotate_QT_Exp = true;
        one.Steps[0].Values.Inc_Mode = 3;
        one.Steps[0].Values.E_Inc = -25;
        const std::string text = Write_Setup(one);
        const Read_Result back = Read_Setup(text);
        ASSERT_TRUE(back.Ok) << tech << ": " << back.Error;
        ASSERT_EQ(back.Value.Steps.size(), 1u);
        EXPECT_EQ(back.Value.Steps[0].Tech, tech);
        // The step values are compared on their own because they are kept apart from the technique
        // records.
        EXPECT_EQ(back.Value.Steps[0].Values, one.Steps[0].Values);
        // Writing the read-back setup must give byte-identical text, so nothing the writer emits
        // is lost or reformatted by the reader.
        EXPECT_EQ(Write_Setup(back.Value), text) << tech;
    }
}

// Follows the values from a window, through the file, back into a second window built from
// defaults. A match means they came from the file, not from the defaults.
TEST(Sequence_File, TheBlocksCarryTheWindowsValues) {
    auto w = window_of(golb::Tech_CPE);
    w->CPEParameters.E_Applied = 3400;
    w->CPEParameters.Run_Results[3] = 12.5;
    Seq_Setup setup;
    setup.Steps.push_back(step_of(*w));
    const Read_Result back = Read_Setup(Write_Setup(setup));
    ASSERT_TRUE(back.Ok) << back.Error;
    auto loaded = window_of(golb::Tech_CPE);
    StandParameters stand;
    // Put_Records copies the read records into the loaded window for the CPE technique; the stand
    // receives the stand record.
    Put_Records(back.Value.Steps[0].Records, golb::Tech_CPE, *loaded, stand);
    EXPECT_EQ(loaded->CPEParameters.E_Applied, 3400);
    EXPECT_EQ(loaded->CPEParameters.Run_Results[3], 12.5);
}

// A step whose full scale was chosen by hand keeps its gain choices through a load.
TEST(Sequence_File, ManualGainsSurviveALoad) {
    // Sets every gain choice by hand so that a load that restored automatic gain would show up as
    // a change.
    auto w = window_of(golb::Tech_CV);
    Gain_Filter_Cap& g = w->CVParameters.Gain_Filter;
    g.Auto_FS = false;
    g.Gain1_Index = 1;
    g.Gain2_Index = 2;
    g.Auto_Filter = false;
    g.Filter_Index = 4;
    Seq_Setup setup;
    setup.Steps.push_back(step_of(*w));
    const Read_Result back = Read_Setup(Write_Setup(setup));
    ASSERT_TRUE(back.Ok) << back.Error;
    auto loaded = window_of(golb::Tech_CV);
    StandParameters stand;
    Put_Records(back.Value.Steps[0].Records, golb::Tech_CV, *loaded, stand);
    // The manual gains must still be there after the stored gains are applied on top of the
    // records.
    Apply_Stored_Gains(*loaded);
    const Gain_Filter_Cap& l = loaded->CVParameters.Gain_Filter;
    EXPECT_FALSE(l.Auto_FS);
    EXPECT_EQ(l.Gain1_Index, 1);
    EXPECT_EQ(l.Gain2_Index, 2);
    EXPECT_EQ(l.Filter_Index, 4);
    EXPECT_FALSE(l.Auto_Filter);
}

// The step count is held to six steps and every technique code to the techniques a
// sequence can run; any other fault of form stops the read with its line.
TEST(Sequence_File, TheReaderRefusesWhatItCannotRun) {
    auto w = window_of(golb::Tech_CV);
    Seq_Setup setup;
    setup.Steps.push_back(step_of(*w));
    const std::string good = Write_Setup(setup);
    ASSERT_TRUE(Read_Setup(good).Ok);
    const auto with_line = [&](int index, const std::string& line) {
        std::string text;
        size_t start = 0;
        for (int i = 0; i < index; ++i)
            start = good.find("\r\n", start) + 2;
        const size_t end = good.find("\r\n", start);
        return good.substr(0, start) + line + good.substr(end);
    };
    // Each case pairs a damaged text with the exact refusal. In the case that cuts the last ten
    // characters, the CV block's eighth line is left with nine of its twelve values.
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {with_line(2, "6"), "Line 3: 6 lies outside -1 .. 5"},
        {with_line(2, "99"), "Line 3: 99 lies outside -1 .. 5"},
        {with_line(4, "17 0 1 0 0 0 0 0 0 0"), "Line 5: 17 lies outside 0 .. 16"},
        {with_line(4, "-1 0 1 0 0 0 0 0 0 0"), "Line 5: -1 lies outside 0 .. 16"},
        {with_line(4, "0 0 1 0 0 0"), "Line 5: expected 10 values, found 6"},
        {with_line(0, "0"), "Line 1: 0 lies outside 1 .. 9999"},
        {with_line(7, "3 5 2 0 1 0 -200 x 50 100 2 100"), "Line 8: 'x' is not a whole number"},
        {with_line(7, "3 5 2 0 1 0 -200 99999 50 100 2 100"),
         "Line 8: 99999 lies outside -32768 .. 32767"},
        {good.substr(0, good.size() - 10), "Line 8: expected 12 values, found 9"},
        {"1\r\n0\r\n0\r\n", "Line 4: the file ends early"},
        {"", "Line 1: the file ends early"},
    };
    // Each case must fail, and its error must match the expected text word for word.
    for (const Case& c : cases) {
        const Read_Result r = Read_Setup(c.text);
        EXPECT_FALSE(r.Ok) << c.error;
        EXPECT_EQ(r.Error, c.error);
    }
}

// Values of the right form that the program cannot use are refused with the line that
// holds them, by the same rules as a data file's records: an end state or sign convention
// the run would misread, a cell stand the instrument cannot follow, an index beyond its
// table.
TEST(Sequence_File, TheReaderRefusesValuesTheProgramCannotUse) {
    // Each case is a technique, a change to its records and the expected refusal. The changes are
    // captureless lambdas, so they convert to plain function pointers.
    struct Case {
        int16_t tech;
        void (*change)(Step_Records&);
        const char* error;
    } cases[] = {
        {golb::Tech_CV, [](Step_Records& r) { r.EXParameters.End_State = 5; },
         "Line 6: the cell end state 5 is outside 0..3"},
        {golb::Tech_CV, [](Step_Records& r) { r.EXParameters.End_State = -1; },
         "Line 6: the cell end state -1 is outside 0..3"},
        {golb::Tech_CV, [](Step_Records& r) { r.EXParameters.Sign = 0; },
         "Line 6: the sign convention 0 is unknown"},
        {golb::Tech_LSV, [](Step_Records& r) { r.Stand.Drops = 12; },
         "Line 7: the pre-run drop count 12 is outside 0..9"},
        {golb::Tech_LSV, [](Step_Records& r) { r.Stand.RPM = 30; },
         "Line 7: the rotation rate 30 is outside 50..10000"},
        {golb::Tech_CV, [](Step_Records& r) { r.CVParameters.Gain_Filter.FS_Index = 9; },
         "Line 8: the full-scale index 9 is outside 0..8"},
        {golb::Tech_SW, [](Step_Records& r) { r.SWParameters.Gain_Filter.Filter_Index = 6; },
         "Line 8: the filter index 6 is outside 0..5"},
        {golb::Tech_MCCV, [](Step_Records& r) { r.MCCVParameters.Gain_Filter2.FS_Index = -1; },
         "Line 8: the full-scale index -1 is outside 0..8"},
        {golb::Tech_CV, [](Step_Records& r) { r.CVParameters.Segments = 10001; },
         "Line 8: the segment count 10001 is outside 0..10000"},
        {golb::Tech_CPE, [](Step_Records& r) { r.CPEParameters.Sample_Index = 10; },
         "Line 8: the sample index 10 is outside 0..9"},
        {golb::Tech_CP, [](Step_Records& r) { r.CPParameters.I_Unit = 4; },
         "Line 8: the current unit 4 is outside 0..3"},
        {golb::Tech_DSCP, [](Step_Records& r) { r.DSCPParameters.Interval_Index = 12; },
         "Line 8: the interval index 12 is outside 0..11"},
        {golb::Tech_MCA, [](Step_Records& r) { r.MCAParameters.Sample_Index = 5; },
         "Line 8: the sample index 5 is outside 0..4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        Seq_Setup setup;
        // A valid LSV step goes first, so the second step's errors must be reported with shifted
        // line numbers.
        auto first = window_of(golb::Tech_LSV);
        setup.Steps.push_back(step_of(*first));
        auto w = window_of(c.tech);
        File_Step bad = step_of(*w);
        // A sound step first: the whole file is refused for the second.
        ASSERT_TRUE(Read_Setup(Write_Setup(Seq_Setup{1, false, {bad}})).Ok);
        c.change(bad.Records);
        // Alone in the file, the bad step's lines start at 4, which gives the line numbers in the
        // case table.
        const Read_Result alone = Read_Setup(Write_Setup(Seq_Setup{1, false, {bad}}));
        EXPECT_FALSE(alone.Ok);
        EXPECT_EQ(alone.Error, c.error);
        setup.Steps.push_back(bad);
        // With two steps, the whole read fails even though the first step is valid.
        const Read_Result r = Read_Setup(Write_Setup(setup));
        EXPECT_FALSE(r.Ok);
        // The second step's lines come five after the first's.
        const std::string error = c.error;
        // The number sits between "Line " (five characters) and the colon.
        const size_t colon = error.find(':');
        EXPECT_EQ(r.Error, "Line " + std::to_string(std::stoi(error.substr(5, colon - 5)) + 5) +
                               error.substr(colon));
    }
}
