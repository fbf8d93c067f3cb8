// The decisions of the run start and stop.
#include "instrument/run_start.h"

#include "records/golb_var.h"

#include <gtest/gtest.h>

#include <array>

using namespace instrument;
using namespace golb;

namespace {

// Builds the baseline for the start cases: a window, an open instrument, the given technique and a
// channel 2 board, with every other field left default-constructed. The "CV" row shows this
// baseline alone gives Start.
RunRequestInput start_input(int16_t tech) {
    RunRequestInput in;
    in.has_window = true;
    in.instrument_open = true;
    in.Tech = tech;
    in.Has_Ch2_Board = true;
    return in;
}

} // namespace

// Run_Active is set together with every condition that makes the table below refuse or ignore a
// start. Stop therefore wins over all of them.
TEST(RunRequest, AStopIsNeverRefused) {
    // Whatever the active window and the instrument look like, a running run stops.
    RunRequestInput in;
    in.Run_Active = true;
    in.Run_Busy = true;
    in.Tech = Tech_CV;
    in.HCB9_Flag = 1; // differs from the setting
    in.has_window = false;
    in.instrument_open = false;
    in.Open_Circuit = true;
    EXPECT_EQ(decide_run_request(in), RunRequest::Stop);
}

// Each case changes exactly one field of the baseline, so each expected outcome is the effect of
// that single field.
TEST(RunRequest, StartsAndRefusals) {
    struct Case {
        const char* what;
        RunRequestInput in;
        RunRequest expected;
    };
    // The change parameter is auto so each case can pass its own lambda type. The baseline is
    // copied, edited in place and returned by value.
    auto with = [](int16_t tech, auto change) {
        RunRequestInput in = start_input(tech);
        change(in);
        return in;
    };
    // A change that does nothing, for a case whose input is the baseline alone.
    const auto same = [](RunRequestInput&) {};
    // The HCB9 rows show that a mismatch refuses only some techniques: CV and DCPA refuse whether
    // the flag or the setting differs, while SW and CP start anyway. Likewise a missing channel 2
    // board refuses MCCV and MCA but not CV.
    const Case cases[] = {
        {"CV", start_input(Tech_CV), RunRequest::Start},
        {"no window", with(Tech_CV, [](auto& in) { in.has_window = false; }), RunRequest::Ignore},
        {"no instrument", with(Tech_CV, [](auto& in) { in.instrument_open = false; }),
         RunRequest::Ignore},
        {"a start still waiting", with(Tech_CV, [](auto& in) { in.Run_Busy = true; }),
         RunRequest::Ignore},
        {"an open-circuit measurement measuring or ending",
         with(Tech_DCPA, [](auto& in) { in.Open_Circuit = true; }), RunRequest::RefuseOcp},
        {"HCB9 flag differs, CV", with(Tech_CV, [](auto& in) { in.HCB9_Flag = 1; }),
         RunRequest::RefuseHcb9},
        {"HCB9 setting differs, DCPA", with(Tech_DCPA, [](auto& in) { in.HCB9_Setting = 1; }),
         RunRequest::RefuseHcb9},
        {"HCB9 differs, SW runs", with(Tech_SW, [](auto& in) { in.HCB9_Flag = 1; }),
         RunRequest::Start},
        {"HCB9 differs, CP runs", with(Tech_CP, [](auto& in) { in.HCB9_Flag = 1; }),
         RunRequest::Start},
        {"MCCV without the board", with(Tech_MCCV, [](auto& in) { in.Has_Ch2_Board = false; }),
         RunRequest::RefuseCh2},
        {"MCA without the board", with(Tech_MCA, [](auto& in) { in.Has_Ch2_Board = false; }),
         RunRequest::RefuseCh2},
        {"MCCA with the board", with(Tech_MCCA, same), RunRequest::Start},
        {"CV without the board", with(Tech_CV, [](auto& in) { in.Has_Ch2_Board = false; }),
         RunRequest::Start},
    };
    // The case name is streamed into the failure message, because nothing else tells which row of
    // the array failed.
    for (const Case& c : cases)
        EXPECT_EQ(decide_run_request(c.in), c.expected) << c.what;
}

// reset_run_counters and reset_run_view are separate calls. Each is checked here on the fields it
// clears.
TEST(Run_Prepare, CountersAndViewStartAfresh) {
    Exp_Data w;
    w.EXParameters.Tech = Tech_CV;
    w.EXParameters.Peak_Count = 3;
    w.EXParameters.Points_Received = 800;
    w.EXParameters.Points_Expected = 1600;
    w.Last_Plotted = 700;
    w.Point_Index = 799;
    w.Has_Data = true;
    w.CVParameters.View = 2;
    // The counters drop to zero, but Point_Index goes to -1 and Has_Data to false. keep_received
    // below treats -1 as no sample at all.
    reset_run_counters(w);
    reset_run_view(w);
    EXPECT_EQ(w.EXParameters.Peak_Count, 0);
    EXPECT_EQ(w.EXParameters.Points_Received, 0);
    EXPECT_EQ(w.EXParameters.Points_Expected, 0);
    EXPECT_EQ(w.Last_Plotted, 0);
    EXPECT_EQ(w.Point_Index, -1);
    EXPECT_FALSE(w.Has_Data);
    EXPECT_EQ(w.CVParameters.View, 0);

    // For CA, the view reset clears Reg_On rather than a CV view.
    Exp_Data ca;
    ca.EXParameters.Tech = Tech_CA;
    ca.CAParameters.Reg_On = 2;
    reset_run_view(ca);
    EXPECT_EQ(ca.CAParameters.Reg_On, 0);

    // Nothing derived from the earlier run's data is kept (or saved) with the new run's:
    // neither MCCV channel's peaks nor a CA or MCCA fit.
    for (int16_t tech : {Tech_MCCV, Tech_CA, Tech_MCCA}) {
        Exp_Data before;
        before.EXParameters.Tech = tech;
        before.EXParameters.Peak_Count = 2;
        before.EXParameters.Peak_Count2 = 2;
        // Both fit arrays and both peak counts are filled whatever the technique. The checks
        // therefore show that all four are cleared for each of the three techniques, not only
        // those of the one in use.
        before.CAParameters.Reg_Results.fill(0.5);
        before.MCCAParameters.Reg_Results.fill(0.5);
        reset_run_counters(before);
        EXPECT_EQ(before.EXParameters.Peak_Count, 0) << tech;
        EXPECT_EQ(before.EXParameters.Peak_Count2, 0) << tech;
        EXPECT_EQ(before.CAParameters.Reg_Results, (std::array<double, 12>{})) << tech;
        EXPECT_EQ(before.MCCAParameters.Reg_Results, (std::array<double, 12>{})) << tech;
    }

    // SWSV's Channel_View goes back to 0, whereas MCCV's below keeps its value.
    Exp_Data sw;
    sw.EXParameters.Tech = Tech_SWSV;
    sw.EXParameters.Channel_View = 2;
    reset_run_view(sw);
    EXPECT_EQ(sw.EXParameters.Channel_View, 0);

    Exp_Data mccv; // its channel view is the user's choice and stays
    mccv.EXParameters.Tech = Tech_MCCV;
    mccv.EXParameters.Channel_View = 2;
    reset_run_view(mccv);
    EXPECT_EQ(mccv.EXParameters.Channel_View, 2);
}

// set_start_potential stores the open-circuit value in the technique's own starting field, which
// is E_Initial, E_Start or E_Applied. The read lambda mirrors that mapping so the stored value can
// be read back.
TEST(Run_Prepare, OpenCircuitPotentialBecomesTheStartingPotential) {
    const auto read = [](const Exp_Data& w) -> int16_t {
        switch (w.EXParameters.Tech) {
        case Tech_CV:
            return w.CVParameters.E_Initial;
        case Tech_LSV:
            return w.LSVParameters.E_Initial;
        case Tech_SW:
            return w.SWParameters.E_Initial;
        case Tech_NP:
            return w.NPParameters.E_Initial;
        case Tech_DP:
            return w.DPParameters.E_Initial;
        case Tech_SCP:
            return w.SCPParameters.E_Initial;
        case Tech_MCCV:
            return w.MCCVParameters.E_Initial;
        case Tech_CA:
            return w.CAParameters.E_Start;
        case Tech_MCCA:
            return w.MCCAParameters.E_Start;
        case Tech_CPE:
            return w.CPEParameters.E_Applied;
        case Tech_DCPA:
            return w.DCPAParameters.E_Applied;
        default:
            return 0;
        }
    };
    // Each of these eleven techniques must accept the value and hold -237 in the field that read
    // looks at.
    for (int16_t tech : {Tech_CV, Tech_LSV, Tech_SW, Tech_NP, Tech_DP, Tech_SCP, Tech_MCCV, Tech_CA,
                         Tech_MCCA, Tech_CPE, Tech_DCPA}) {
        Exp_Data w;
        w.EXParameters.Tech = tech;
        EXPECT_TRUE(set_start_potential(w, -237)) << tech;
        EXPECT_EQ(read(w), -237) << tech;
    }
    // For these techniques the call returns false. LSSV's E_Initial is preset to 55 so a stray
    // write would show, and it must stay 55.
    for (int16_t tech :
         {Tech_LSSV, Tech_SWSV, Tech_DPSV, Tech_CP, Tech_OP, Tech_DSCP, Tech_MCA, Tech_DA}) {
        Exp_Data w;
        w.EXParameters.Tech = tech;
        w.LSSVParameters.E_Initial = 55;
        EXPECT_FALSE(set_start_potential(w, -237)) << tech;
        EXPECT_EQ(w.LSSVParameters.E_Initial, 55);
    }
}

TEST(Run_Countdowns, ByTechniqueInQuarterSeconds) {
    struct Case {
        int16_t tech;
        int16_t quiet, dep, trigger_mode;
        // The braced expected values line up, in order, with the six fields compared below.
        CountdownSetup expected;
    };
    // Times are in seconds and counts in quarter seconds: a quiet time of 2 gives 8, and a
    // deposition time of 30 gives 120. A zero time gives a zero count with its counting flag off.
    // Only the SWSV and LSSV rows set the deposition countdown. CP, DA and MCA expect a
    // value-initialized setup. MCCA with trigger mode 1 still gets 20 from 5 seconds, but without
    // counting.
    const Case cases[] = {
        {Tech_CV, 2, 5, 0, {true, 8, true, false, 0, false}},
        {Tech_CV, 0, 5, 0, {true, 0, false, false, 0, false}},
        {Tech_DSCP, 3, 0, 0, {true, 12, true, false, 0, false}},
        {Tech_SWSV, 2, 30, 0, {true, 8, true, true, 120, true}},
        {Tech_LSSV, 0, 0, 0, {true, 0, false, true, 0, false}},
        {Tech_MCCA, 1, 0, 0, {true, 4, true, false, 0, false}},
        {Tech_MCCA, 5, 0, 1, {true, 20, false, false, 0, false}}, // fast trigger: no display
        {Tech_CP, 5, 5, 0, {}},
        {Tech_DA, 5, 5, 0, {}},
        {Tech_MCA, 5, 5, 0, {}},
    };
    for (const Case& c : cases) {
        Exp_Data w;
        w.EXParameters.Tech = c.tech;
        w.EXParameters.Quiet_Time = c.quiet;
        w.EXParameters.Dep_Time = c.dep;
        // Ext_Trigger_Mode is 0 in every row but the second MCCA one.
        w.MCCAParameters.Ext_Trigger_Mode = c.trigger_mode;
        const CountdownSetup got = countdowns_for(w);
        EXPECT_EQ(got.sets_quiet, c.expected.sets_quiet) << c.tech;
        EXPECT_EQ(got.Quiet_Count, c.expected.Quiet_Count) << c.tech;
        EXPECT_EQ(got.Quiet_Counting, c.expected.Quiet_Counting) << c.tech;
        EXPECT_EQ(got.sets_dep, c.expected.sets_dep) << c.tech;
        EXPECT_EQ(got.Dep_Count, c.expected.Dep_Count) << c.tech;
        EXPECT_EQ(got.Dep_Counting, c.expected.Dep_Counting) << c.tech;
    }
    // 30000 seconds is 120000 quarter seconds, beyond int16_t's 32767, so the count is clamped to
    // 32767 instead of wrapping.
    Exp_Data longest; // a count that does not fit 16 bits stays at the largest one
    longest.EXParameters.Tech = Tech_CV;
    longest.EXParameters.Quiet_Time = 30000;
    EXPECT_EQ(countdowns_for(longest).Quiet_Count, 32767);
}

// run_number_text pads to four digits and keeps longer numbers whole, as 12345 shows.
TEST(Run_Naming, CaptionWithAndWithoutASeries) {
    EXPECT_EQ(run_number_text(7), "0007");
    EXPECT_EQ(run_number_text(999), "0999");
    EXPECT_EQ(run_number_text(1000), "1000");
    EXPECT_EQ(run_number_text(12345), "12345");

    Exp_Data w;
    w.EXParameters.Tech = Tech_CV;
    // The slot argument is zero-based: slot 0 gives CW1 and Test1, and slot 3 gives CW4 and Test4.
    // The extension is the technique name followed by 0.
    EXPECT_EQ(run_caption(w, 0), "CW1 - Test1.CV0");
    w.EXParameters.Tech = Tech_MCCA;
    EXPECT_EQ(run_caption(w, 3), "CW4 - Test4.MCCA0");

    w.EXParameters.Tech = Tech_SW;
    // With a series armed, Base_Name replaces Test and the number is Start_Run_Number plus
    // Run_Counter, 7 + 2 = 9, shown as 0009. The window number still comes from the slot, so slot
    // 1 gives CW2.
    w.BetweenExp.Series_Armed = true;
    w.BetweenExp.Base_Name = "Zinc";
    w.BetweenExp.Start_Run_Number = 7;
    w.BetweenExp.Run_Counter = 2;
    EXPECT_EQ(run_caption(w, 1), "CW2 - Zinc0009.SW0");
}

// abort_state maps each technique to a state number. CP and DSCP share one, and every technique in
// the loop below gets 400.
TEST(Run_Stop, AbortStateByTechnique) {
    EXPECT_EQ(abort_state(Tech_CP), 800);
    EXPECT_EQ(abort_state(Tech_DSCP), 800);
    EXPECT_EQ(abort_state(Tech_CPE), 401);
    EXPECT_EQ(abort_state(Tech_OP), 810);
    EXPECT_EQ(abort_state(Tech_DA), 410);
    for (int16_t tech : {Tech_CV, Tech_LSV, Tech_CA, Tech_DCPA, Tech_SW, Tech_MCA, Tech_MCCA})
        EXPECT_EQ(abort_state(tech), 400) << tech;
}

// A condition stop with runs still left goes between runs with abort state 0, and only CP names a
// halt there, Gal_Abort. On the series' last run, or on a user stop, the result falls back to the
// technique's abort_state.
TEST(Run_Stop, ARunEndedByItsConditionCarriesItsSeriesOn) {
    struct Case {
        int16_t tech;
        int16_t runs; // left, this one included
        bool cond_stop;
        bool between_runs;
        const char* halt;
        int16_t abort_state;
    };
    // A null halt prints as "-", so a null and a name compare as plain strings.
    const auto text = [](const char* s) { return std::string(s ? s : "-"); };
    for (const Case& c :
         {Case{Tech_CP, 3, true, true, "Gal_Abort", 0}, Case{Tech_CPE, 3, true, true, nullptr, 0},
          Case{Tech_CP, 1, true, false, nullptr, 800}, // the series' last run
          Case{Tech_CPE, 1, true, false, nullptr, 401},
          Case{Tech_CP, 3, false, false, nullptr, 800}, // the user's stop
          Case{Tech_CV, 3, false, false, nullptr, 400}}) {
        BetweenExp b;
        b.Runs = c.runs;
        b.Series_Armed = true;
        const StopPhase p = stop_phase_of(c.tech, b, c.cond_stop);
        // SCOPED_TRACE attaches the technique and the runs left to every failure in this
        // iteration.
        SCOPED_TRACE(std::to_string(c.tech) + " runs " + std::to_string(c.runs));
        EXPECT_EQ(p.between_runs, c.between_runs);
        EXPECT_EQ(text(p.halt), text(c.halt));
        EXPECT_EQ(p.abort_state, c.abort_state);
    }
}

TEST(Run_Stop, StoppedSeriesMovesItsStartNumberOn) {
    // The third run of five, start number 10: two runs done.
    BetweenExp b;
    b.Series_Armed = true;
    b.Start_Run_Number = 10;
    b.Run_Counter = 2;
    b.Runs = 3;
    // On a stop without the CPE condition, the series is disarmed and its counter cleared. Its
    // start number moves from 10 to 14 while Runs stays 3, and the call returns true.
    EXPECT_TRUE(series_on_stop(b, false));
    EXPECT_EQ(b.Start_Run_Number, 14);
    EXPECT_EQ(b.Run_Counter, 0);
    EXPECT_FALSE(b.Series_Armed);
    EXPECT_EQ(b.Runs, 3);

    BetweenExp cpe = BetweenExp{};
    cpe.Series_Armed = true;
    cpe.Start_Run_Number = 10;
    cpe.Run_Counter = 2;
    // With the CPE condition flag, the series keeps its armed state and its start number, and the
    // call returns false.
    EXPECT_FALSE(series_on_stop(cpe, true)); // a CPE condition carries the series on
    EXPECT_TRUE(cpe.Series_Armed);
    EXPECT_EQ(cpe.Start_Run_Number, 10);

    // A default BetweenExp, with no series armed, gives false.
    BetweenExp single;
    EXPECT_FALSE(series_on_stop(single, false));
}

// Purge_Dep is on and Stir_Dep off. Stand_Q5 then turns purge on and stir off, while
// Stand_QDME_SMDE turns stir on even though Stir_Dep is off.
TEST(Run_Stop, LinesAfterADepositionFollowTheStand) {
    EXParameters ex;
    ex.Purge_Dep = true;
    ex.Stir_Dep = false;
    Instrument_Settings s;
    s.Cell_Stand_Type = Stand_Q5;
    lines_after_deposition(ex, s);
    EXPECT_TRUE(s.Purge_On);
    EXPECT_FALSE(s.Stir_On);
    s.Cell_Stand_Type = Stand_QDME_SMDE;
    lines_after_deposition(ex, s);
    EXPECT_TRUE(s.Stir_On);
}

TEST(Run_Stop, KeepsWhatCameAndClearsTheRest) {
    // One App_Globals serves every case. Only the MCA block at the end fills its aux data.
    App_Globals g;
    struct Case {
        int16_t tech;
        int32_t point_index;
        int32_t expected_points; // Points_Expected
        bool has_data;
        int32_t received;
        const char* line;
        int32_t first_cleared;
    };
    // Each row gives Point_Index, then the expected Has_Data, Points_Received, abort line "Abort
    // Run, [Points_Expected, Points_Received]" and first cleared index. For CV and SCP,
    // Points_Received equals Point_Index. SW, DP, DPSV and SWSV pair samples, so index 100 (101
    // samples) keeps index 49, and index 0 keeps nothing (-1).
    const Case cases[] = {
        {Tech_CV, 800, 1600, true, 800, "Abort Run, [1600, 800]", 801},
        {Tech_CV, -1, 1600, false, -1, "Abort Run, [1600, -1]", 0},
        // SW: 101 samples make 50 whole points, 0..49; the last sample waits for its pair,
        // and its point is cleared with the rest.
        {Tech_SW, 100, 200, true, 49, "Abort Run, [200, 49]", 50},
        {Tech_SW, 101, 200, true, 50, "Abort Run, [200, 50]", 51},
        {Tech_DP, 100, 200, true, 49, "Abort Run, [200, 49]", 50},
        {Tech_DPSV, 1, 200, true, 0, "Abort Run, [200, 0]", 1},
        // One sample of a pair is no point at all.
        {Tech_SWSV, 0, 200, false, -1, "Abort Run, [200, -1]", 0},
        {Tech_SCP, 100, 200, true, 100, "Abort Run, [200, 100]", 101},
        // Values beyond the arrays never reach past them.
        {Tech_CV, 10, 70000, true, 10, "Abort Run, [70000, 10]", 11},
    };
    for (const Case& c : cases) {
        Exp_Data w;
        w.EXParameters.Tech = c.tech;
        w.EXParameters.Points_Expected = c.expected_points;
        w.Point_Index = c.point_index;
        // Filling both arrays with 9 makes every cleared entry read 0 and every kept entry read 9.
        std::fill(w.Raw_Data.begin(), w.Raw_Data.end(), 9);
        std::fill(w.Y_Data.begin(), w.Y_Data.end(), 9);
        // The kept count and Has_Data come back both in KeptRun and in w itself, and both places
        // are checked.
        const KeptRun k = keep_received(w, g, 0);
        EXPECT_EQ(k.Has_Data, c.has_data) << c.line;
        EXPECT_EQ(w.Has_Data, c.has_data) << c.line;
        EXPECT_EQ(k.Points_Received, c.received) << c.line;
        EXPECT_EQ(w.EXParameters.Points_Received, c.received) << c.line;
        EXPECT_EQ(k.abort_line, c.line);
        // Clearing runs from first_cleared through Points_Expected inclusive, capped at index
        // 64000. The 70000 row therefore clears up to 64000.
        const int32_t last = std::min<int32_t>(c.expected_points, 64000);
        if (c.first_cleared > 0) {
            EXPECT_EQ(w.Raw_Data[static_cast<size_t>(c.first_cleared - 1)], 9) << c.line;
            EXPECT_EQ(w.Y_Data[static_cast<size_t>(c.first_cleared - 1)], 9) << c.line;
        }
        EXPECT_EQ(w.Raw_Data[static_cast<size_t>(c.first_cleared)], 0) << c.line;
        EXPECT_EQ(w.Y_Data[static_cast<size_t>(last)], 0) << c.line;
        // Just past Points_Expected the data must still be 9, showing that the clear stops there.
        // At the cap, the next index is not checked.
        if (last < 64000) {
            EXPECT_EQ(w.Raw_Data[static_cast<size_t>(last + 1)], 9) << c.line;
        }
    }

    // MCA clears the slot's channel 2 as well.
    Exp_Data mca;
    // With Point_Index 9 and Points_Expected 20, slot 2's channel 2 keeps entries 0 to 9, is
    // zeroed from 10 through 20, and keeps 21.
    mca.EXParameters.Tech = Tech_MCA;
    mca.EXParameters.Points_Expected = 20;
    mca.Point_Index = 9;
    // The slot's aux buffer is obtained through Take_Aux_Data before it is filled with 5.
    g.Take_Aux_Data(2);
    std::fill(g.Aux_Data_1[2].begin(), g.Aux_Data_1[2].end(), 5);
    keep_received(mca, g, 2);
    EXPECT_EQ(g.Aux_Data_1[2][9], 5);
    EXPECT_EQ(g.Aux_Data_1[2][10], 0);
    EXPECT_EQ(g.Aux_Data_1[2][20], 0);
    EXPECT_EQ(g.Aux_Data_1[2][21], 5);
}
