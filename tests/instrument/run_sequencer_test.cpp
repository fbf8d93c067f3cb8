/*
 * Tests of the run sequencer, driven through a recording port that logs every send, log line,
 * panel text and dialog call as one string, in order. Each test builds a Sequencer_Context from
 * the fixture's globals, settings, window and dialog flags. It calls Run_Tick or Choose_State,
 * copies the flags back so that calls in a row act like ticks of one link dialog, and compares the
 * trace with the expected sequence. Parameterised suites cover whole runs, phase by phase for each
 * technique, and single failed sends state by state. Other tests cover timer intervals, stopped
 * runs, the state chooser and the connection states. A final sweep checks that every name sent has
 * a builder in the command catalog.
 */
#include "instrument/run_sequencer.h"

#include "instrument/command_catalog.h"
#include "records/golb_var.h"
#include "records/technique_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace instrument;
using namespace golb;

namespace {

using Trace = std::vector<std::string>;

// Records what the sequencer does, in order. Sends of the records that read a setting the
// sequencer writes show that setting as it was when the record was built. A send fails while
// its name has failures left in `failures`.
class Recording_Port : public Sequencer_Port {
public:
    // The port holds references to the fixture's globals and settings, so Send can show the value
    // a setting had at the moment of the send. Sequencer_Fixture declares g and s before port, so
    // both exist when port is constructed with them.
    Recording_Port(App_Globals& g, Instrument_Settings& s) : g_(g), s_(s) {}

    // Holds one string per port call. phase and tick_trace clear it; tick and choose only append
    // to it.
    Trace trace;
    // Never cleared, so it gathers names across every tick of a test. The sweep at the end reads
    // it to check each name against the catalog.
    std::set<std::string> sent;          // every name sent, however it went
    // Counts down per send, so a value of 1 fails only the next send of that name. The key is the
    // plain record name, so {"Set_Purge_and_Stir", 1} fails the send traced as
    // "Set_Purge_and_Stir(P=1,S=0) FAILS".
    std::map<std::string, int> failures; // name → how many of its next sends fail
    // Returned by Register_Client. ConnectionStates sets it to lx::Wait_Retry and expects that as
    // the next state; the default 2 is the state it expects after registering.
    int16_t register_result = 2;
    // Returned by Open_Device. The default 3 is the next state ConnectionStates expects after a
    // successful opening.
    int16_t open_result = 3;

    // The annotations are added before the failure check, so a failed send still shows the values
    // it was built with. The return value is false only while the name has failures left.
    bool Send(const std::string& name, bool need_reply) override {
        sent.insert(name);
        std::string entry = name;
        // Shows Cell_E, so a test can check the potential the sequencer set before this send. For
        // example, an LSSV deposition with E_Dep -800 appears as "Cell_on_Static(E=-800)".
        if (name == "Cell_on_Static") entry += "(E=" + std::to_string(g_.Cell_E) + ")";
        // Shows the purge and stir lines as 0 or 1. With the QDME stand a requested stir is traced
        // as S=0, which the drop-phase and between-runs cases rely on.
        if (name == "Set_Purge_and_Stir")
            entry += std::string("(P=") + (s_.Purge_On ? "1" : "0") +
                     ",S=" + (s_.Stir_On ? "1" : "0") + ")";
        // Shows the rate the sequencer stored in the settings. The rotating-disk test checks both
        // this trace and s.RDE_RPM.
        if (name == "RDE_RPM") entry += "(" + std::to_string(s_.RDE_RPM) + ")";
        // Marks sends that wait for an answer; in these tests only FW_Ver_N is sent this way.
        if (need_reply) entry += "(reply)";
        auto f = failures.find(name);
        // A name missing from the map, or one whose count has reached 0, succeeds.
        const bool fail = f != failures.end() && f->second > 0;
        if (fail) {
            // Spends one failure, so the next send of the same name goes through. This is how the
            // retry cases can be followed over several ticks.
            --f->second;
            entry += " FAILS";
        }
        // Every send is traced, whether it fails or not.
        trace.push_back(entry);
        return !fail;
    }
    // The prefixes "log:", "panel N:" and "caption:" keep these apart from record names in the
    // expected traces.
    void Log(const std::string& text) override { trace.push_back("log: " + text); }
    void Main_Panel(int index, const std::string& text) override {
        trace.push_back("panel " + std::to_string(index) + ": " + text);
    }
    void Main_Caption(const std::string& text) override { trace.push_back("caption: " + text); }
    // The expected traces show "register" only when the sequencer actually asks; with Client_ID
    // already set, state 1 skips it.
    int16_t Register_Client() override {
        trace.push_back("register");
        return register_result;
    }
    // Traced as "open" before the result is handed back, so a failed opening still shows in the
    // trace.
    int16_t Open_Device() override {
        trace.push_back("open");
        return open_result;
    }
    void Create_Report_Form() override { trace.push_back("report form"); }
    void Show_Link_Status_USB() override { trace.push_back("status USB"); }
    void Finish_Connection() override { trace.push_back("connection done"); }
    void Show_Retry() override { trace.push_back("retry"); }
    void Run_Log(const std::string& text) override { trace.push_back("run log: " + text); }
    void Close_Please_Wait() override { trace.push_back("close please wait"); }
    void Abandon_Waits() override { trace.push_back("waits abandoned"); }
    // The run ends on the host, as the receiver ends it.
    void End_Failed_Run(const std::string& record) override {
        trace.push_back("run ended: " + record);
        // Clears Run_Active the way the receiver ends a run. The failure tests check g.Run_Active
        // afterwards, and a run that is no longer active changes what the following states do.
        g_.Run_Active = false;
    }
    // Traced as "ocp on" or "ocp off". The open-circuit exit case expects "ocp off" even after its
    // abort fails.
    void Set_OCP_Measuring(bool on) override { trace.push_back(on ? "ocp on" : "ocp off"); }

private:
    App_Globals& g_;
    Instrument_Settings& s_;
};

// A running window in slot 0 with a run in progress, its globals, settings and the port.
struct Sequencer_Fixture : testing::Test {
    // Declared before port, which is built with references to g and s, so this order is required.
    App_Globals g;
    Instrument_Settings s;
    // The window the context points to, unless with_window is false.
    Exp_Data w;
    Recording_Port port{g, s};
    // When false, the context carries a null window. The late-event test expects Choose_State to
    // return no state for Kind_Quiet_Over and lx::Idle for Kind_Run_Start.
    bool with_window = true;
    // Passed into the context. A value of -1 makes the CPE stop list and cell-on failures go to
    // lx::Send_Failed instead of being tried again.
    int32_t dev_id = 1;
    // Connect clears drop_done, and the sweep resets it to false before each tick. The dialog
    // flags are kept here between calls by keep.
    bool drop_done = false;
    bool report_form_tried = false;
    // Set by a run that has switched its cell on. The failed-set-up test expects it false after
    // the run ends, and it decides whether the technique's abort is sent.
    bool cell_switched_on = false;
    // Copied back from the context after each call. End_Failed_Run is expected to receive the
    // failing record's name, e.g. "run ended: Tline_go".
    std::string failed_record;

    // The fixture starts with a run active and starting in slot 0, client 1 and a CV window. The
    // stand is whatever Instrument_Settings defaults to, which the chooser tests treat as the Q5
    // stand.
    Sequencer_Fixture() {
        g.Run_Slot = 0;
        g.Run_Active = true;
        g.Run_Starting = true;
        s.Client_ID = 1;
        w.Slot = 0;
        w.EXParameters.Tech = Tech_CV;
    }

    // Built afresh for every call, so setting with_window or the flag fields between calls takes
    // effect on the next tick.
    Sequencer_Context context() {
        return Sequencer_Context{with_window ? &w : nullptr,
                                 g,
                                 s,
                                 dev_id,
                                 drop_done,
                                 report_form_tried,
                                 cell_switched_on,
                                 failed_record};
    }

    // The dialog's flags, as the link dialog keeps them from one tick to the next.
    void keep(const Sequencer_Context& c) {
        drop_done = c.Drop_Done;
        report_form_tried = c.Report_Form_Tried;
        cell_switched_on = c.Cell_Switched_On;
        failed_record = c.Failed_Record;
    }

    // One tick: the context is built, the sequencer runs, and the flags it changed are kept, the
    // way the link dialog's timer does it.
    Tick_Result tick(int16_t state) {
        Sequencer_Context c = context();
        const Tick_Result r = Run_Tick(state, c, port);
        keep(c);
        return r;
    }

    // Gives no value when the event has no phase to start, as with the late events after a stop.
    // Any sends made while choosing, such as RDE_RPM, land in the trace.
    std::optional<int16_t> choose(int kind) {
        Sequencer_Context c = context();
        const auto r = Choose_State(kind, c, port);
        keep(c);
        return r;
    }

    // Ticks from `state` until idle (or until a state repeats too often); the states passed.
    std::vector<int16_t> run_from(int16_t state) {
        std::vector<int16_t> states;
        // The bound of 60 ends state chains that never reach idle, such as a retrying state whose
        // send keeps failing. The returned list leaves out the final idle state.
        for (int i = 0; i < 60 && state != lx::Idle; ++i) {
            states.push_back(state);
            state = tick(state).Next;
        }
        return states;
    }

    // The trace of one phase: its first state chosen by `kind`, then ticks until idle.
    Trace phase(int kind) {
        // Clearing before choose means the phase's trace includes sends made by Choose_State
        // itself, e.g. "RDE_RPM(1500)" and "RDE_Purge_ON" at the start of the SWSV run.
        port.trace.clear();
        const auto first = choose(kind);
        // A missing first state fails the test here, and the phase then returns only what choose
        // traced.
        EXPECT_TRUE(first.has_value());
        if (first) run_from(*first);
        return port.trace;
    }

    // Clears the trace, runs exactly one tick and optionally hands back the Tick_Result, so a test
    // can check Next, Interval_ms and Stop_Timer.
    Trace tick_trace(int16_t state, Tick_Result* result = nullptr) {
        port.trace.clear();
        const Tick_Result r = tick(state);
        if (result) *result = r;
        return port.trace;
    }
};

// ---- a whole run, technique by technique ---------------------------------------------------

struct Run_Case {
    // Used as the parameter name by the instantiation's name generator, so it has to be a valid
    // test-name identifier.
    const char* name;
    // Runs after the fixture's constructor, on top of a CV run in slot 0 on the default stand.
    std::function<void(Sequencer_Fixture&)> setup;
    // The phases in the order the run goes through them: the kind that starts each (0 the
    // run start, then the instrument's events) and what it sends and does.
    std::vector<std::pair<int, Trace>> phases;
};

// Lets GoogleTest print a case as its name in failure messages instead of dumping its bytes.
void PrintTo(const Run_Case& c, std::ostream* os) {
    *os << c.name;
}

class Technique_Runs : public Sequencer_Fixture, public testing::WithParamInterface<Run_Case> {};

// Each phase starts from a fresh choose, with the trace cleared, and compares what that phase
// alone sends.
TEST_P(Technique_Runs, SendPhaseByPhase) {
    const Run_Case& c = GetParam();
    c.setup(*this);
    for (const auto& [kind, expected] : c.phases) {
        // Set again before each phase, since the previous phase is expected to have cleared it
        // when it started a time line.
        g.Run_Starting = true;
        EXPECT_EQ(phase(kind), expected) << "phase of kind " << kind;
        // Every phase ends by starting a time line of the instrument.
        EXPECT_FALSE(g.Run_Starting) << "phase of kind " << kind;
    }
}

// Only the technique number changes; each technique's parameters keep their defaults unless the
// setup sets them.
void set_tech(Sequencer_Fixture& f, int tech) {
    f.w.EXParameters.Tech = static_cast<int16_t>(tech);
}

// The tail of a set-up when the quiet time is above 0. The quiet-time alarm is armed and its time
// line started, and the run's own time line waits for the Kind_Quiet_Over phase.
const Trace k_quiet_tail = {"Set_Alarm_QT", "Tline_QT", "Tline_go"};
// The tail when nothing precedes the experiment: the run's time line is loaded and started, then
// the please-wait dialog is closed.
const Trace k_start_tail = {"Tline_ld", "Tline_go", "close please wait"};

// Concatenates expected trace pieces in order, so the shared tails can be appended to each
// technique's records.
Trace join(std::initializer_list<Trace> parts) {
    Trace out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The name generator turns each case's name into the test's suffix, e.g.
// Sequencer/Technique_Runs.SendPhaseByPhase/LSV.
INSTANTIATE_TEST_SUITE_P(
    Sequencer, Technique_Runs,
    testing::Values(
        Run_Case{"CV_three_segments_with_quiet_time",
                 [](Sequencer_Fixture& f) {
                     // Three segments still send the single CV_Wave record; the four-segment case
                     // below sends CV_Wave_34, CV_Wave_35 and CV_Wave_36 instead.
                     f.w.CVParameters.Segments = 3;
                     f.w.EXParameters.Quiet_Time = 2;
                 },
                 {{Kind_Run_Start,
                   join({{"Init_Cond_New", "CV_Wave", "CV_Data", "TFunc_Stop", "TFunc_MS_Start",
                          "Cell_On_New"},
                         k_quiet_tail})},
                  {Kind_Quiet_Over, k_start_tail}}},
        Run_Case{"CV_four_segments_without_quiet_time",
                 [](Sequencer_Fixture& f) { f.w.CVParameters.Segments = 4; },
                 {{Kind_Run_Start,
                   join({{"Init_Cond_New", "CV_Wave_34", "CV_Wave_35", "CV_Wave_36", "CV_Data",
                          "TFunc_Stop", "TFunc_MS_Start", "Cell_On_New"},
                         k_start_tail})}}},
        Run_Case{"LSV",
                 [](Sequencer_Fixture& f) { set_tech(f, Tech_LSV); },
                 {{Kind_Run_Start,
                   join({{"Init_Cond_New", "LSV_Wave", "LSV_Data", "TFunc_Stop", "TFunc_MS_Start",
                          "Cell_On_New"},
                         k_start_tail})}}},
        Run_Case{"CA_with_quiet_time",
                 [](Sequencer_Fixture& f) {
                     // CA sends CA_MCCA_Wave with the data record it shares with MCCA and DA, then
                     // takes the quiet-time tail because Quiet_Time is 1.
                     set_tech(f, Tech_CA);
                     f.w.EXParameters.Quiet_Time = 1;
                 },
                 {{Kind_Run_Start,
                   join({{"Init_Cond_New", "CA_MCCA_Wave", "DA_CA_MCCA_Data", "TFunc_Stop",
                          "TFunc_MS_Start", "Cell_On_New"},
                         k_quiet_tail})},
                  {Kind_Quiet_Over, k_start_tail}}},
        Run_Case{"SW", [](Sequencer_Fixture& f) { set_tech(f, Tech_SW); },
                 {{Kind_Run_Start,
                   join({{"Init_Cond_New", "SW_Wave", "SW_Step", "SW_Data", "TFunc_Stop",
                          "TFunc_MS_Start", "Cell_On_New"},
                         k_start_tail})}}},
        Run_Case{"NP", [](Sequencer_Fixture& f) { set_tech(f, Tech_NP); },
                 {{Kind_Run_Start,
                   join({{"Init_Cond_New", "NP_Wave", "NP_Step", "NP_Data", "TFunc_Stop",
                          "TFunc_MS_Start", "Cell_On_New"},
                         k_start_tail})}}},
        Run_Case{"DP", [](Sequencer_Fixture& f) { set_tech(f, Tech_DP); },
                 {{Kind_Run_Start,
                   join({{"Init_Cond_New", "DP_Wave", "DP_Step", "DP_Data", "TFunc_Stop",
                          "TFunc_MS_Start", "Cell_On_New"},
                         k_start_tail})}}},
        Run_Case{"SCP", [](Sequencer_Fixture& f) { set_tech(f, Tech_SCP); },
                 {{Kind_Run_Start,
                   join({{"Init_Cond_New", "SCP_Wave", "SCP_Step", "SCP_Data", "TFunc_Stop",
                          "TFunc_MS_Start", "Cell_On_New"},
                         k_start_tail})}}},
        Run_Case{"DCPA", [](Sequencer_Fixture& f) { set_tech(f, Tech_DCPA); },
                 {{Kind_Run_Start,
                   {"Init_Cond_New", "DCPA_Data", "TFunc_Stop", "TFunc_MS_Start", "Cell_On_New",
                    "Tline_ld_DCPA", "Tline_go", "close please wait"}}}},
        Run_Case{"CPE_starts_at_the_set_up_even_with_the_QDME_stand",
                 [](Sequencer_Fixture& f) {
                     // CPE's first state is 100 on both stands, so the QDME stand adds no drop
                     // phase here. CPE sends its own stop list and switches the auxiliary
                     // reference on before W1.
                     set_tech(f, Tech_CPE);
                     f.s.Cell_Stand_Type = Stand_QDME_SMDE;
                     f.w.EXParameters.Quiet_Time = 3;
                 },
                 {{Kind_Run_Start,
                   join({{"Init_Cond_New", "CPE_Data", "TFunc_CPE_Stop", "TFunc_MS_Start",
                          "CPE_Aux_Ref_ON", "CPE_W1_On"},
                         k_quiet_tail})},
                  {Kind_Quiet_Over, {"Tline_ld_CPE", "Tline_go", "close please wait"}}}},
        Run_Case{"MCCV_four_segments",
                 [](Sequencer_Fixture& f) {
                     // Five segments send MCCV_Wave_34 to MCCV_Wave_36. Init_MCCV_C2 for the
                     // second channel goes between the stop list and TFunc_MS_Start.
                     set_tech(f, Tech_MCCV);
                     f.w.MCCVParameters.Segments = 5;
                 },
                 {{Kind_Run_Start,
                   join({{"Init_Cond_New", "MCCV_Wave_34", "MCCV_Wave_35", "MCCV_Wave_36",
                          "MCCV_Data", "TFunc_Stop", "Init_MCCV_C2", "TFunc_MS_Start",
                          "Cell_On_New"},
                         k_start_tail})}}},
        Run_Case{"MCCA_with_quiet_time",
                 [](Sequencer_Fixture& f) {
                     // MCCA adds the second channel's initial conditions after the first and arms
                     // the two incubation alarms before TFunc_MS_Start.
                     set_tech(f, Tech_MCCA);
                     f.w.EXParameters.Quiet_Time = 2;
                 },
                 {{Kind_Run_Start,
                   join({{"Init_Cond_New", "Init_Cond_New_C2", "CA_MCCA_Wave", "DA_CA_MCCA_Data",
                          "TFunc_Stop", "Set_Alarm_PTKSCA_QT_Start", "Set_Alarm_PTKSCA_QT_End",
                          "TFunc_MS_Start", "Cell_On_New"},
                         k_quiet_tail})},
                  {Kind_Quiet_Over, k_start_tail}}},
        Run_Case{"MCCA_fast_run_skips_the_quiet_time_and_waits_for_the_trigger",
                 [](Sequencer_Fixture& f) {
                     // With the external trigger mode at 1, the quiet time of 5 is not used. The
                     // run uses the CPE stop list and MCCA_W1_On, loads Tline_ld, logs the wait
                     // for the trigger and starts Tline_PTKSCA_go.
                     set_tech(f, Tech_MCCA);
                     f.w.MCCAParameters.Ext_Trigger_Mode = 1;
                     f.w.EXParameters.Quiet_Time = 5;
                 },
                 {{Kind_Run_Start,
                   {"Init_Cond_New", "Init_Cond_New_C2", "CA_MCCA_Wave", "DA_CA_MCCA_Data",
                    "TFunc_CPE_Stop", "Set_Alarm_PTKSCA_QT_Start", "Set_Alarm_PTKSCA_QT_End",
                    "TFunc_MS_Start", "MCCA_W1_On", "Tline_ld",
                    "run log: Waiting for 'FAST' Ext-Trigger", "Tline_PTKSCA_go",
                    "close please wait"}}}},
        Run_Case{"LSSV_deposition_then_quiet_time",
                 [](Sequencer_Fixture& f) {
                     // A deposition time of 30 makes LSSV start at lx::Deposition. The cell goes
                     // on at E_Dep -800 with purge on and stir off, and the deposition alarm and
                     // time line run. The usual set-up follows when the deposition is over, then
                     // the quiet time.
                     set_tech(f, Tech_LSSV);
                     f.w.LSSVParameters.E_Dep = -800;
                     f.w.EXParameters.Dep_Time = 30;
                     f.w.EXParameters.Quiet_Time = 2;
                     f.w.EXParameters.Purge_Dep = true;
                 },
                 {{Kind_Run_Start,
                   {"Init_Cond_New", "Cell_on_Static(E=-800)", "Set_Purge_and_Stir(P=1,S=0)",
                    "Set_Alarm_DPT", "Tline_DPT", "Tline_go"}},
                  {Kind_Deposition_Over,
                   join({{"Init_Cond_New", "LSSV_Wave", "LSSV_Data", "TFunc_Stop",
                          "TFunc_MS_Start", "Cell_On_New"},
                         k_quiet_tail})},
                  {Kind_Quiet_Over, k_start_tail}}},
        Run_Case{"SWSV_on_the_rotating_disk_electrode",
                 [](Sequencer_Fixture& f) {
                     // On the rotating disk with Rotate_QT_Exp and Stir_Dep, rotation at 1500 and
                     // purge start before the deposition, and S=1 is not inverted on this stand.
                     // After the deposition, rotation and purge stop before the set-up, and
                     // rotation resumes once the cell is on.
                     set_tech(f, Tech_SWSV);
                     f.s.Cell_Stand_Type = Stand_RDE9;
                     f.g.Stand_Params[0].RPM = 1500;
                     f.g.Stand_Params[0].Rotate_QT_Exp = true;
                     f.w.SWSVParameters.E_Dep = -1000;
                     f.w.EXParameters.Stir_Dep = true;
                     f.w.EXParameters.Purge_Dep = true;
                 },
                 {{Kind_Run_Start,
                   {"RDE_RPM(1500)", "RDE_Purge_ON", "Init_Cond_New", "Cell_on_Static(E=-1000)",
                    "Set_Purge_and_Stir(P=1,S=1)", "Set_Alarm_DPT", "Tline_DPT", "Tline_go"}},
                  {Kind_Deposition_Over,
                   join({{"RDE_RPM(0)", "RDE_Purge_Off", "Init_Cond_New", "SWSV_Wave",
                          "SWSV_Step", "SWSV_Data", "TFunc_Stop", "TFunc_MS_Start", "Cell_On_New",
                          "RDE_RPM(1500)"},
                         k_start_tail})}}},
        Run_Case{"DPSV_on_the_rotating_disk_without_rotation_or_purge",
                 [](Sequencer_Fixture& f) {
                     // RPM alone starts nothing without Rotate_QT_Exp or the stir and purge boxes.
                     // Yet the deposition-over phase still sends RDE_RPM(0) and RDE_Purge_Off
                     // before the set-up.
                     set_tech(f, Tech_DPSV);
                     f.s.Cell_Stand_Type = Stand_RDE9;
                     f.g.Stand_Params[0].RPM = 1500;
                     f.w.DPSVParameters.E_Dep = -500;
                 },
                 {{Kind_Run_Start,
                   {"Init_Cond_New", "Cell_on_Static(E=-500)", "Set_Purge_and_Stir(P=0,S=0)",
                    "Set_Alarm_DPT", "Tline_DPT", "Tline_go"}},
                  {Kind_Deposition_Over,
                   join({{"RDE_RPM(0)", "RDE_Purge_Off", "Init_Cond_New", "DPSV_Wave",
                          "DPSV_Step", "DPSV_Data", "TFunc_Stop", "TFunc_MS_Start",
                          "Cell_On_New"},
                         k_start_tail})}}},
        Run_Case{"CV_drop_phase_without_deposition",
                 [](Sequencer_Fixture& f) {
                     // On the QDME stand CV starts with a drop phase. The cell goes on at
                     // E_Initial 250, the drop alarm is armed and knocked, and with no deposition
                     // time the Drop_Over phase goes straight to the set-up.
                     f.s.Cell_Stand_Type = Stand_QDME_SMDE;
                     f.w.CVParameters.E_Initial = 250;
                     f.w.CVParameters.Segments = 2;
                 },
                 {{Kind_Run_Start,
                   {"Init_Cond_New", "Cell_on_Static(E=250)", "Set_Alarm_PRD", "TFunc_Knock",
                    "Tline_PRD", "Tline_go"}},
                  {Kind_Drop_Over,
                   join({{"Init_Cond_New", "CV_Wave", "CV_Data", "TFunc_Stop", "TFunc_MS_Start",
                          "Cell_On_New"},
                         k_start_tail})}}},
        Run_Case{"CV_drop_phase_then_deposition_skips_the_initial_conditions",
                 [](Sequencer_Fixture& f) {
                     // With a deposition after the drop, the Drop_Over phase sends no initial
                     // conditions or static cell, since the drop phase already applied them. It
                     // only sets the lines and arms the deposition alarm.
                     f.s.Cell_Stand_Type = Stand_QDME_SMDE;
                     f.w.CVParameters.E_Initial = 250;
                     f.w.CVParameters.Segments = 2;
                     f.w.EXParameters.Dep_Time = 10;
                     f.w.EXParameters.Quiet_Time = 1;
                     f.w.EXParameters.Stir_Dep = true;
                 },
                 {{Kind_Run_Start,
                   {"Init_Cond_New", "Cell_on_Static(E=250)", "Set_Alarm_PRD", "TFunc_Knock",
                    "Tline_PRD", "Tline_go"}},
                  // The stir line is inverted with the QDME stand.
                  {Kind_Drop_Over,
                   {"Set_Purge_and_Stir(P=0,S=0)", "Set_Alarm_DPT", "Tline_DPT", "Tline_go"}},
                  {Kind_Deposition_Over,
                   join({{"Init_Cond_New", "CV_Wave", "CV_Data", "TFunc_Stop", "TFunc_MS_Start",
                          "Cell_On_New"},
                         k_quiet_tail})},
                  {Kind_Quiet_Over, k_start_tail}}},
        Run_Case{"MCCV_drop_phase_applies_its_initial_potential",
                 [](Sequencer_Fixture& f) {
                     // The drop phase takes MCCV's own E_Initial of -120, not CV's.
                     set_tech(f, Tech_MCCV);
                     f.s.Cell_Stand_Type = Stand_QDME_SMDE;
                     f.w.MCCVParameters.E_Initial = -120;
                     f.w.MCCVParameters.Segments = 2;
                 },
                 {{Kind_Run_Start,
                   {"Init_Cond_New", "Cell_on_Static(E=-120)", "Set_Alarm_PRD", "TFunc_Knock",
                    "Tline_PRD", "Tline_go"}}}},
        Run_Case{"CP_with_the_QDME_stand_starts_galvanostatic",
                 [](Sequencer_Fixture& f) {
                     // CP's first state is 700 on both stands, so the QDME stand does not add a
                     // drop phase. The run uses the galvanostatic family's records from Gal_Init
                     // to Gal_TLine_Load.
                     set_tech(f, Tech_CP);
                     f.s.Cell_Stand_Type = Stand_QDME_SMDE;
                 },
                 {{Kind_Run_Start,
                   {"Gal_Init", "Gal_Cell_ON", "Gal_Data", "Gal_MS_Start", "Gal_i_Step",
                    "Gal_Stop", "Gal_TLine_Load", "Tline_go"}}}},
        Run_Case{"DSCP",
                 [](Sequencer_Fixture& f) { set_tech(f, Tech_DSCP); },
                 {{Kind_Run_Start,
                   {"Gal_Init", "Gal_Cell_ON", "Gal_Data", "Gal_MS_Start", "DSCP_i_Step",
                    "Gal_Stop", "Gal_TLine_Load", "Tline_go"}}}},
        Run_Case{"OP",
                 [](Sequencer_Fixture& f) { set_tech(f, Tech_OP); },
                 {{Kind_Run_Start,
                   {"OpenC_Init", "OpenC_Cell_ON", "OpenC_Data", "OpenC_MS_Start", "OpenC_Stop",
                    "OpenC_TLine_Load", "Tline_go"}}}},
        Run_Case{"DA",
                 [](Sequencer_Fixture& f) {
                     // DA's first state is 200 on both stands. Its set-up sends its own stop list
                     // and cell-on, and ends with DA_Tline_ld without closing the please-wait
                     // dialog.
                     set_tech(f, Tech_DA);
                     f.s.Cell_Stand_Type = Stand_QDME_SMDE;
                 },
                 {{Kind_Run_Start,
                   {"DA_Init", "DA_CA_MCCA_Data", "DA_TFunc_Stop", "TFunc_MS_Start", "DA_Cell_ON",
                    "DA_Tline_ld", "Tline_go"}}}},
        Run_Case{"MCA", [](Sequencer_Fixture& f) { set_tech(f, Tech_MCA); },
                 {{Kind_Run_Start, {"BP_C2", "BP_Run"}}}}),
    [](const testing::TestParamInfo<Run_Case>& info) { return std::string(info.param.name); });

// ---- the sending rule and its exceptions ----------------------------------------------------

struct Failure_Case {
    // Also the parameter name used in the test's full name.
    const char* name;
    // May be null; the test then keeps the fixture's CV run.
    std::function<void(Sequencer_Fixture&)> setup;
    // The single state ticked.
    int16_t state;
    // Copied into the port before the tick, so these sends fail in that one tick.
    std::map<std::string, int> failures;
    // The whole trace of that one tick.
    Trace expected;
    // The state the tick must return as Next.
    int16_t next;
};

void PrintTo(const Failure_Case& c, std::ostream* os) {
    *os << c.name;
}

class Failed_Sends : public Sequencer_Fixture, public testing::WithParamInterface<Failure_Case> {};

// One tick per case. The case checks which sends a failure stops, which it lets pass, and whether
// the state retries itself or goes to lx::Send_Failed.
TEST_P(Failed_Sends, StopOrGoOnAsTheStateSays) {
    const Failure_Case& c = GetParam();
    if (c.setup) c.setup(*this);
    port.failures = c.failures;
    Tick_Result r;
    EXPECT_EQ(tick_trace(c.state, &r), c.expected);
    EXPECT_EQ(r.Next, c.next);
}

// The cases show failures in three kinds: a failure that stops the tick and goes to
// lx::Send_Failed, a failure the state retries by returning itself, and a failure that does not
// decide the next state at all.
INSTANTIATE_TEST_SUITE_P(
    Sequencer, Failed_Sends,
    testing::Values(Failure_Case{"second_of_three_waves_leaves_the_third_unsent",
                                 [](Sequencer_Fixture& f) { f.w.CVParameters.Segments = 4; },
                                 101,
                                 {{"CV_Wave_35", 1}},
                                 {"CV_Wave_34", "CV_Wave_35 FAILS"},
                                 lx::Send_Failed},
                    Failure_Case{"drop_phase_initial_conditions_cell_not_switched_on",
                                 nullptr,
                                 lx::Drop,
                                 {{"Init_Cond_New", 1}},
                                 {"Init_Cond_New FAILS"},
                                 lx::Send_Failed},
                    Failure_Case{"deposition_initial_conditions_cell_not_switched_on",
                                 [](Sequencer_Fixture& f) { set_tech(f, Tech_LSSV); },
                                 lx::Deposition,
                                 {{"Init_Cond_New", 1}},
                                 {"Init_Cond_New FAILS"},
                                 lx::Send_Failed},
                    Failure_Case{"MCCA_second_initial_conditions",
                                 [](Sequencer_Fixture& f) { set_tech(f, Tech_MCCA); },
                                 lx::Setup,
                                 {{"Init_Cond_New_C2", 1}},
                                 {"Init_Cond_New", "Init_Cond_New_C2 FAILS"},
                                 lx::Send_Failed},
                    Failure_Case{"CPE_stop_list_is_tried_again",
                                 [](Sequencer_Fixture& f) { set_tech(f, Tech_CPE); },
                                 lx::Setup_Stop_List,
                                 {{"TFunc_CPE_Stop", 1}},
                                 {"TFunc_CPE_Stop FAILS"},
                                 lx::Setup_Stop_List},
                    Failure_Case{"MCCA_fast_stop_list_is_tried_again",
                                 [](Sequencer_Fixture& f) {
                                     // Like CPE, the fast MCCA run uses TFunc_CPE_Stop, and a
                                     // failed send of it leaves the state at lx::Setup_Stop_List
                                     // to be tried again.
                                     set_tech(f, Tech_MCCA);
                                     f.w.MCCAParameters.Ext_Trigger_Mode = 1;
                                 },
                                 lx::Setup_Stop_List,
                                 {{"TFunc_CPE_Stop", 1}},
                                 {"TFunc_CPE_Stop FAILS"},
                                 lx::Setup_Stop_List},
                    Failure_Case{"other_stop_list_fails",
                                 nullptr,
                                 lx::Setup_Stop_List,
                                 {{"TFunc_Stop", 1}},
                                 {"TFunc_Stop FAILS"},
                                 lx::Send_Failed},
                    Failure_Case{"MCCA_incubation_alarms_do_not_decide",
                                 [](Sequencer_Fixture& f) { set_tech(f, Tech_MCCA); },
                                 104,
                                 {{"Set_Alarm_PTKSCA_QT_Start", 1}},
                                 {"Set_Alarm_PTKSCA_QT_Start FAILS", "TFunc_MS_Start"},
                                 lx::Setup_Cell_On},
                    Failure_Case{"CPE_cell_on_is_tried_again_with_the_reference_each_time",
                                 [](Sequencer_Fixture& f) { set_tech(f, Tech_CPE); },
                                 lx::Setup_Cell_On,
                                 {{"CPE_Aux_Ref_ON", 1}, {"CPE_W1_On", 1}},
                                 {"CPE_Aux_Ref_ON FAILS", "CPE_W1_On FAILS"},
                                 lx::Setup_Cell_On},
                    Failure_Case{"CPE_cell_on_ignores_the_reference",
                                 [](Sequencer_Fixture& f) { set_tech(f, Tech_CPE); },
                                 lx::Setup_Cell_On,
                                 {{"CPE_Aux_Ref_ON", 1}},
                                 {"CPE_Aux_Ref_ON FAILS", "CPE_W1_On"},
                                 lx::Time_Line},
                    Failure_Case{"MCCA_fast_cell_on_is_tried_again",
                                 [](Sequencer_Fixture& f) {
                                     // In the fast MCCA run, a failed MCCA_W1_On also keeps
                                     // lx::Setup_Cell_On for another try.
                                     set_tech(f, Tech_MCCA);
                                     f.w.MCCAParameters.Ext_Trigger_Mode = 1;
                                 },
                                 lx::Setup_Cell_On,
                                 {{"MCCA_W1_On", 1}},
                                 {"MCCA_W1_On FAILS"},
                                 lx::Setup_Cell_On},
                    Failure_Case{"CPE_stop_list_is_not_tried_again_with_the_instrument_gone",
                                 [](Sequencer_Fixture& f) {
                                     // A device id of -1 turns the CPE stop list's retry into
                                     // lx::Send_Failed.
                                     set_tech(f, Tech_CPE);
                                     f.dev_id = -1;
                                 },
                                 lx::Setup_Stop_List,
                                 {{"TFunc_CPE_Stop", 1}},
                                 {"TFunc_CPE_Stop FAILS"},
                                 lx::Send_Failed},
                    Failure_Case{"CPE_cell_on_is_not_tried_again_with_the_instrument_gone",
                                 [](Sequencer_Fixture& f) {
                                     // With the device gone, the reference still goes through but
                                     // the failed CPE_W1_On ends at lx::Send_Failed instead of
                                     // retrying.
                                     set_tech(f, Tech_CPE);
                                     f.dev_id = -1;
                                 },
                                 lx::Setup_Cell_On,
                                 {{"CPE_W1_On", 1}},
                                 {"CPE_Aux_Ref_ON", "CPE_W1_On FAILS"},
                                 lx::Send_Failed},
                    Failure_Case{"other_cell_on_fails",
                                 nullptr,
                                 lx::Setup_Cell_On,
                                 {{"Cell_On_New", 1}},
                                 {"Cell_On_New FAILS"},
                                 lx::Send_Failed},
                    Failure_Case{"time_line_start_keeps_please_wait",
                                 nullptr,
                                 lx::Time_Line_Go,
                                 {{"Tline_go", 1}},
                                 {"Tline_go FAILS"},
                                 lx::Send_Failed},
                    Failure_Case{
                        "between_runs_purge_on_does_not_decide",
                        [](Sequencer_Fixture& f) { f.w.BetweenExp.Purge = 1; },
                        303,
                        {{"RDE_Purge_ON", 1}},
                        {"Set_Purge_and_Stir(P=1,S=0)", "RDE_Purge_ON FAILS", "Set_Alarm_BetExp"},
                        304},
                    Failure_Case{"between_runs_lines_fail",
                                 [](Sequencer_Fixture& f) { f.w.BetweenExp.Purge = 1; },
                                 303,
                                 {{"Set_Purge_and_Stir", 1}},
                                 {"Set_Purge_and_Stir(P=1,S=0) FAILS"},
                                 lx::Send_Failed},
                    Failure_Case{"open_circuit_time_line_is_not_looked_at",
                                 nullptr,
                                 505,
                                 {{"Tline_go", 1}},
                                 {"ocp on", "Tline_go FAILS"},
                                 lx::Idle},
                    Failure_Case{"open_circuit_exit_ends_the_measurement_even_when_it_fails",
                                 nullptr,
                                 lx::OCP_Exit,
                                 {{"OpenC_Abort", 1}},
                                 {"OpenC_Abort FAILS", "ocp off"},
                                 lx::Send_Failed},
                    Failure_Case{"abort_fails",
                                 nullptr,
                                 lx::EC_Abort,
                                 {{"EC_Abort_New", 1}},
                                 {"EC_Abort_New FAILS"},
                                 lx::Send_Failed},
                    Failure_Case{"firmware_request_ends_the_connection",
                                 nullptr,
                                 lx::Connect_Firmware,
                                 {{"FW_Ver_N", 1}},
                                 {"FW_Ver_N(reply) FAILS", "log: ERROR : Send_File : FW_Ver_N",
                                  "panel 1: ERROR : Send_File : FW_Ver_N - Call Orvo"},
                                 lx::Idle},
                    Failure_Case{"cell_off_at_connection_ends_it",
                                 nullptr,
                                 4,
                                 {{"Cell_1off", 1}},
                                 {"Cell_1off FAILS"},
                                 lx::Idle},
                    Failure_Case{"relays_at_connection_do_not_decide",
                                 nullptr,
                                 4,
                                 {{"Set_Bk_Pan_Relays", 1}},
                                 {"Cell_1off", "Set_Bk_Pan_Relays FAILS",
                                  "log: Orvo Quorvel - EC - OK", "panel 1: Orvo Quorvel - EC - OK",
                                  "caption: Orvo Quorvel-EC - Ver. 2.12.76_USB"},
                                 5}),
    [](const testing::TestParamInfo<Failure_Case>& info) { return std::string(info.param.name); });

// The failure state logs the error and abandons the waits. It goes idle without stopping the timer
// on this tick; the idle tick that follows sends nothing and stops it.
TEST_F(Sequencer_Fixture, AFailedSendWithoutARunIsReportedThenIdle) {
    // An abort after a stop, a between-runs phase, an open-circuit measurement: no run to
    // end, and the wait the phase belonged to will not end either.
    g.Run_Active = false;
    Tick_Result r;
    EXPECT_EQ(tick_trace(lx::Send_Failed, &r),
              (Trace{"log: Error: Can NOT send files", "waits abandoned"}));
    EXPECT_EQ(r.Next, lx::Idle);
    EXPECT_FALSE(r.Stop_Timer);
    EXPECT_FALSE(g.Run_Starting);

    EXPECT_TRUE(tick_trace(lx::Idle, &r).empty());
    EXPECT_EQ(r.Next, lx::Idle);
    EXPECT_TRUE(r.Stop_Timer);
}

// The failed start first goes to lx::Send_Failed, and that state logs the failure, ends the run
// and clears Run_Starting.
TEST_F(Sequencer_Fixture, AFailureAfterTheTimeLineStartsKeepsNothingStarting) {
    // A failed start of the time line: Run_Starting is cleared only by the failure state
    // that follows, which ends the run.
    port.failures = {{"Tline_go", 1}};
    EXPECT_EQ(run_from(lx::Time_Line_Go),
              (std::vector<int16_t>{lx::Time_Line_Go, lx::Send_Failed}));
    EXPECT_EQ(port.trace,
              (Trace{"Tline_go FAILS", "log: Error: Can NOT send files", "run ended: Tline_go"}));
    EXPECT_FALSE(g.Run_Starting);
}

// A run whose set-up does not reach the instrument whole must not run: the failure ends the
// run at once, names the record, and nothing of the set-up follows. Only a cell this run has
// switched on is switched off again, by the technique's abort.
TEST_F(Sequencer_Fixture, AFailedSetUpEndsTheRunAndSendsNothingMore) {
    // One failing record per case; the test checks only the trace from that failure to the end of
    // the phase.
    struct Case {
        const char* name;
        int16_t tech;
        int16_t stand;
        int16_t quiet_time;
        const char* failing;
        // The failure, the error log and the run's end, followed by the family's abort only when
        // this run had already switched its cell on before the failure.
        Trace after_failure; // from the failed record on, up to idle
    };
    // For example, CV_Wave fails before Cell_On_New, so no abort follows, while Tline_QT fails
    // after it and EC_Abort_New follows. DA_TFunc_Stop comes before DA_Cell_ON, so DA gets no
    // abort.
    const Case cases[] = {
        {"CV waveform",
         Tech_CV,
         Stand_Q5,
         2,
         "CV_Wave",
         {"CV_Wave FAILS", "log: Error: Can NOT send files", "run ended: CV_Wave"}},
        {"CV quiet time after the cell went on",
         Tech_CV,
         Stand_Q5,
         2,
         "Tline_QT",
         {"Tline_QT FAILS", "log: Error: Can NOT send files", "run ended: Tline_QT",
          "EC_Abort_New"}},
        {"CP data after the galvanostat went on",
         Tech_CP,
         Stand_Q5,
         0,
         "Gal_Data",
         {"Gal_Data FAILS", "log: Error: Can NOT send files", "run ended: Gal_Data", "Gal_Abort"}},
        {"OP time line",
         Tech_OP,
         Stand_Q5,
         0,
         "OpenC_TLine_Load",
         {"OpenC_TLine_Load FAILS", "log: Error: Can NOT send files", "run ended: OpenC_TLine_Load",
          "OpenC_Abort"}},
        {"DA before the cell",
         Tech_DA,
         Stand_Q5,
         0,
         "DA_TFunc_Stop",
         {"DA_TFunc_Stop FAILS", "log: Error: Can NOT send files", "run ended: DA_TFunc_Stop"}},
        {"CPE after its electrode list",
         Tech_CPE,
         Stand_Q5,
         2,
         "Set_Alarm_QT",
         {"Set_Alarm_QT FAILS", "log: Error: Can NOT send files", "run ended: Set_Alarm_QT",
          "CPE_Abort_New"}},
        {"drop phase knock after the cell went on",
         Tech_CV,
         Stand_QDME_SMDE,
         0,
         "TFunc_Knock",
         {"TFunc_Knock FAILS", "log: Error: Can NOT send files", "run ended: TFunc_Knock",
          "EC_Abort_New"}},
        {"MCA start",
         Tech_MCA,
         Stand_Q5,
         0,
         "BP_Run",
         {"BP_Run FAILS", "log: Error: Can NOT send files", "run ended: BP_Run"}},
    };
    // The cases share one fixture, so the run flags, technique, stand and quiet time are set again
    // for each case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.Run_Active = true;
        g.Run_Starting = true;
        set_tech(*this, c.tech);
        s.Cell_Stand_Type = c.stand;
        w.EXParameters.Quiet_Time = c.quiet_time;
        // An earlier run switched the cell on: that is no reason for this one's abort.
        cell_switched_on = true;
        // Replaces the map, so no failures are carried over from the previous case.
        port.failures = {{c.failing, 1}};
        const Trace trace = phase(Kind_Run_Start);
        // The part of the trace before the failure is checked by the technique suite; only the
        // tail after it is compared here.
        const auto failed =
            std::find(trace.begin(), trace.end(), std::string(c.failing) + " FAILS");
        ASSERT_NE(failed, trace.end());
        EXPECT_EQ(Trace(failed, trace.end()), c.after_failure);
        EXPECT_FALSE(g.Run_Active);
        EXPECT_FALSE(g.Run_Starting);
        // Cleared whether or not an abort was sent, so the next run starts without a switched-on
        // cell.
        EXPECT_FALSE(cell_switched_on);
    }
}

// ---- timing -----------------------------------------------------------------------------------

TEST_F(Sequencer_Fixture, TimerIntervalsOfThePausesAndTheMultiChannelRun) {
    // Interval_ms without a value means the tick leaves the timer's interval as it was.
    struct Step {
        int16_t state;
        int16_t next;
        std::optional<int> interval;
    };
    set_tech(*this, Tech_MCA);
    // For example, lx::Between_Runs goes to 302 with a 1000 ms pause, 302 goes on to 303 at 5 ms,
    // and the MCA states 901 to 903 set 500 ms and then 5 ms.
    for (const Step& s :
         {Step{lx::Between_Runs, 302, 1000}, Step{302, 303, 5},
          Step{lx::MCA_Run, 901, std::nullopt}, Step{901, 902, 500}, Step{902, 903, std::nullopt},
          Step{903, lx::Idle, 5}, Step{lx::Setup_Cell_On, lx::Time_Line, 5}}) {
        const Tick_Result r = tick(s.state);
        EXPECT_EQ(r.Next, s.next) << s.state;
        EXPECT_EQ(r.Interval_ms, s.interval) << s.state;
        EXPECT_FALSE(r.Stop_Timer) << s.state;
    }
    // A failed run command leaves the 500 ms until the idle state stops the timer.
    port.failures = {{"BP_Run", 1}};
    g.Run_Starting = true;
    const Tick_Result r = tick(903);
    EXPECT_EQ(r.Next, lx::Send_Failed);
    EXPECT_FALSE(r.Interval_ms.has_value());
    EXPECT_TRUE(g.Run_Starting);
}

// A stir of 1 on the QDME stand is traced as S=0. The chain skips 301 and ends with the
// between-runs time line started and Run_Starting cleared.
TEST_F(Sequencer_Fixture, BetweenRunsPauseThenLinesAndTheirTimeLine) {
    w.BetweenExp.Stir = 1;
    s.Cell_Stand_Type = Stand_QDME_SMDE; // stir inverted
    ASSERT_EQ(choose(Kind_Between_Runs), lx::Between_Runs);
    EXPECT_EQ(run_from(lx::Between_Runs), (std::vector<int16_t>{300, 302, 303, 304, 305}));
    EXPECT_EQ(port.trace, (Trace{"Set_Purge_and_Stir(P=0,S=0)", "Set_Alarm_BetExp", "Tline_BetExp",
                                 "Tline_go"}));
    EXPECT_FALSE(g.Run_Starting);
}

// ---- a stopped run ---------------------------------------------------------------------------

TEST_F(Sequencer_Fixture, ARunStoppedBeforeItsTimeLineLoadsItButDoesNotStartIt) {
    // The time line is loaded but not started, the state goes idle, and Run_Starting is left set
    // because nothing was started.
    g.Run_Active = false;
    Tick_Result r;
    EXPECT_EQ(tick_trace(lx::Time_Line, &r), Trace{"Tline_ld"});
    EXPECT_EQ(r.Next, lx::Idle);
    EXPECT_TRUE(g.Run_Starting);
}

// Each abort state sends one record and goes idle: 400 the EC family, 401 CPE, 410 DA, 800
// galvanostatic, 810 open circuit.
TEST_F(Sequencer_Fixture, AbortStatesSendTheirFamilysAbort) {
    struct Case {
        int16_t state;
        const char* command;
    };
    for (const Case& c :
         {Case{400, "EC_Abort_New"}, Case{401, "CPE_Abort_New"}, Case{410, "DA_Abort"},
          Case{800, "Gal_Abort"}, Case{810, "OpenC_Abort"}}) {
        Tick_Result r;
        EXPECT_EQ(tick_trace(c.state, &r), Trace{c.command});
        EXPECT_EQ(r.Next, lx::Idle) << c.state;
    }
}

// After a stop, every event kind returns no state and sends nothing, even with rotation and a
// deposition set up.
TEST_F(Sequencer_Fixture, LateEventsAfterAStopLeaveTheSequencerAlone) {
    s.Cell_Stand_Type = Stand_RDE9;
    g.Stand_Params[0].RPM = 1000;
    g.Stand_Params[0].Rotate_QT_Exp = true;
    set_tech(*this, Tech_LSSV);
    w.EXParameters.Dep_Time = 5;
    w.EXParameters.Quiet_Time = 2;
    g.Run_Active = false; // the user stopped the run
    for (int kind : {Kind_Drop_Over, Kind_Deposition_Over, Kind_Quiet_Over, Kind_Cell_On}) {
        EXPECT_EQ(choose(kind), std::nullopt) << kind;
    }
    EXPECT_TRUE(port.trace.empty()); // no rotation, no purge, nothing
    // A cell switched on with no run in progress goes idle instead of going on.
    Tick_Result r;
    // A cell-on tick still sends Cell_On_New, but with no run active it goes idle instead of on to
    // the time line.
    EXPECT_EQ(tick_trace(lx::Setup_Cell_On, &r), Trace{"Cell_On_New"});
    EXPECT_EQ(r.Next, lx::Idle);

    // A window gone is no run either.
    g.Run_Active = true;
    // With a run active but no window, a quiet-time event has no phase, while a run start gives
    // lx::Idle.
    with_window = false;
    EXPECT_EQ(choose(Kind_Quiet_Over), std::nullopt);
    EXPECT_EQ(choose(Kind_Run_Start), lx::Idle);
}

// ---- the state chooser ------------------------------------------------------------------------

TEST_F(Sequencer_Fixture, FirstStateOfEachTechniquesRun) {
    // The expected first states: 100 is the set-up, 80 the drop phase on the QDME stand, 90 the
    // deposition LSSV, SWSV and DPSV start with on the Q5 stand. CPE, CP, OP, DSCP, MCA and DA
    // start at the same state on both stands.
    struct Case {
        int tech;
        int16_t q5;   // Q5 stand
        int16_t qdme; // QDME stand
    };
    for (const Case& c :
         {Case{Tech_CV, 100, 80}, Case{Tech_LSV, 100, 80}, Case{Tech_CA, 100, 80},
          Case{Tech_CPE, 100, 100}, Case{Tech_DCPA, 100, 80}, Case{Tech_CP, 700, 700},
          Case{Tech_OP, 720, 720}, Case{Tech_SW, 100, 80}, Case{Tech_NP, 100, 80},
          Case{Tech_DSCP, 700, 700}, Case{Tech_LSSV, 90, 80}, Case{Tech_DP, 100, 80},
          Case{Tech_SWSV, 90, 80}, Case{Tech_DPSV, 90, 80}, Case{Tech_MCA, 900, 900},
          Case{Tech_SCP, 100, 80}, Case{Tech_MCCV, 100, 80}, Case{Tech_MCCA, 100, 80},
          Case{Tech_DA, 200, 200}}) {
        set_tech(*this, c.tech);
        s.Cell_Stand_Type = Stand_Q5;
        EXPECT_EQ(choose(Kind_Run_Start), c.q5) << technique::row(c.tech).name;
        s.Cell_Stand_Type = Stand_QDME_SMDE;
        EXPECT_EQ(choose(Kind_Run_Start), c.qdme) << technique::row(c.tech).name;
    }
    // Choosing a run start sends nothing on the Q5 or QDME stand.
    EXPECT_TRUE(port.trace.empty());
}

// Guards against the drop phase of one run leaving state behind that makes a later deposition skip
// its own initial conditions.
TEST_F(Sequencer_Fixture, ADropRunWithoutDepositionDoesNotMakeTheNextDepositionSkipItsStart) {
    // A CV run on the mercury-drop stand: its drop phase sends the initial conditions and
    // goes straight on to the set-up (no deposition time).
    s.Cell_Stand_Type = Stand_QDME_SMDE;
    EXPECT_EQ(choose(Kind_Run_Start), lx::Drop);
    run_from(lx::Drop);
    // With Dep_Time 0 the drop goes straight to the set-up.
    EXPECT_EQ(choose(Kind_Drop_Over), lx::Setup);

    // Then an LSSV run on the Q5 stand: its deposition applies its own conditions.
    set_tech(*this, Tech_LSSV);
    w.LSSVParameters.E_Dep = -900;
    s.Cell_Stand_Type = Stand_Q5;
    EXPECT_EQ(choose(Kind_Run_Start), lx::Deposition);
    // The deposition sends its own Init_Cond_New and the static cell at E_Dep -900, not the drop's
    // potential.
    EXPECT_EQ(tick_trace(lx::Deposition), (Trace{"Init_Cond_New", "Cell_on_Static(E=-900)"}));
}

// The next phase follows the window. Drop_Over picks the set-up or a deposition by Dep_Time, and
// Cell_On picks the time line or a quiet time by Quiet_Time. Kinds outside 0 to 5 give lx::Idle.
TEST_F(Sequencer_Fixture, EventKindsChooseTheNextPhase) {
    EXPECT_EQ(choose(Kind_Drop_Over), lx::Setup);
    w.EXParameters.Dep_Time = 1;
    EXPECT_EQ(choose(Kind_Drop_Over), lx::Deposition);
    EXPECT_EQ(choose(Kind_Deposition_Over), lx::Setup);
    EXPECT_EQ(choose(Kind_Quiet_Over), lx::Time_Line);
    EXPECT_EQ(choose(Kind_Cell_On), lx::Time_Line);
    w.EXParameters.Quiet_Time = 1;
    EXPECT_EQ(choose(Kind_Cell_On), lx::Quiet_Time);
    EXPECT_EQ(choose(Kind_Between_Runs), lx::Between_Runs);
    // Between runs does not depend on Run_Active.
    g.Run_Active = false; // the between-runs phase follows a run that has ended
    EXPECT_EQ(choose(Kind_Between_Runs), lx::Between_Runs);
    EXPECT_EQ(choose(6), lx::Idle);
    EXPECT_EQ(choose(-1), lx::Idle);
    EXPECT_TRUE(port.trace.empty()); // nothing to send with the Q5 stand
}

// Rotation on cell-on needs both Rotate_QT_Exp and a nonzero RPM. When both hold, RDE_RPM is sent
// and the rate is kept in s.RDE_RPM.
TEST_F(Sequencer_Fixture, RotatingDiskDuringQuietTimeAndExperimentOnlyWhenAsked) {
    s.Cell_Stand_Type = Stand_RDE9;
    g.Stand_Params[0].RPM = 2000;
    EXPECT_EQ(choose(Kind_Cell_On), lx::Time_Line);
    EXPECT_TRUE(port.trace.empty()); // rotation not asked for
    g.Stand_Params[0].Rotate_QT_Exp = true;
    g.Stand_Params[0].RPM = 0;
    EXPECT_EQ(choose(Kind_Cell_On), lx::Time_Line);
    EXPECT_TRUE(port.trace.empty()); // no rate
    g.Stand_Params[0].RPM = 2000;
    EXPECT_EQ(choose(Kind_Cell_On), lx::Time_Line);
    EXPECT_EQ(port.trace, Trace{"RDE_RPM(2000)"});
    EXPECT_EQ(s.RDE_RPM, 2000);

    // The deposition's rotation needs its stir box and a rate; purge needs its own box.
    port.trace.clear();
    // Without Stir_Dep the deposition start sends no rotation even with RPM 2000, but Purge_Dep
    // alone still sends RDE_Purge_ON.
    set_tech(*this, Tech_LSSV);
    w.EXParameters.Stir_Dep = false;
    w.EXParameters.Purge_Dep = true;
    EXPECT_EQ(choose(Kind_Run_Start), lx::Deposition);
    EXPECT_EQ(port.trace, Trace{"RDE_Purge_ON"});
}

// ---- the connection ---------------------------------------------------------------------------

TEST_F(Sequencer_Fixture, ConnectionStates) {
    // Set beforehand so the test can see the Connect state clear it while logging the please-wait
    // line.
    drop_done = true;
    Tick_Result r;
    EXPECT_EQ(tick_trace(lx::Connect, &r),
              Trace{"log: Orvo Quorvel-EC - Ver. 2.12.76_USB, Please wait"});
    EXPECT_EQ(r.Next, 1);
    EXPECT_FALSE(drop_done);

    // Registered already: on to the opening without registering again.
    EXPECT_TRUE(tick_trace(1, &r).empty());
    EXPECT_EQ(r.Next, 2);
    // With Client_ID -1 the port's register result decides the next state here.
    s.Client_ID = -1;
    port.register_result = lx::Wait_Retry;
    EXPECT_EQ(tick_trace(1, &r), Trace{"register"});
    EXPECT_EQ(r.Next, lx::Wait_Retry);

    // Opening with no client waits for Retry.
    EXPECT_TRUE(tick_trace(2, &r).empty());
    EXPECT_EQ(r.Next, lx::Wait_Retry);

    // The first opening makes the report form when a printer is there; HCB9 is asked for
    // only when the instrument opened.
    s.Client_ID = 1;
    g.HCB9_Setting = 1;
    g.Has_Printer = true;
    g.PDF_Form_Pending = true;
    // The opening fails, yet the report form is made because a printer exists and the form is
    // pending. Read_HCB9 is not sent.
    port.open_result = lx::Wait_Retry;
    EXPECT_EQ(tick_trace(2, &r), (Trace{"open", "report form"}));
    EXPECT_EQ(r.Next, lx::Wait_Retry);
    port.open_result = 3;
    // Once the opening succeeds, HCB9_Setting 1 makes the state send Read_HCB9 before going on to
    // 3.
    EXPECT_EQ(tick_trace(2, &r), (Trace{"open", "Read_HCB9"}));
    EXPECT_EQ(r.Next, 3);

    // State 3 asks for the firmware version and waits for its reply; 4 and 5 follow with the cell
    // off, relays and USB status.
    EXPECT_EQ(tick_trace(3, &r), Trace{"FW_Ver_N(reply)"});
    EXPECT_EQ(r.Next, 4);
    EXPECT_EQ(tick_trace(5, &r), Trace{"status USB"});
    EXPECT_EQ(r.Next, 6);
    EXPECT_EQ(tick_trace(6, &r), Trace{"connection done"});
    EXPECT_EQ(r.Next, lx::Idle);
}

// With client 1 and device 1 the wait shows nothing, but it stops the timer and stays in
// lx::Wait_Retry.
TEST_F(Sequencer_Fixture, WaitingForRetryShowsItOnlyWithoutClientOrDevice) {
    Tick_Result r;
    EXPECT_TRUE(tick_trace(lx::Wait_Retry, &r).empty()); // client 1, device 1
    EXPECT_EQ(r.Next, lx::Wait_Retry);
    EXPECT_TRUE(r.Stop_Timer);
    s.Client_ID = -1;
    // A missing client shows the Retry prompt, and the state still waits.
    EXPECT_EQ(tick_trace(lx::Wait_Retry, &r), Trace{"retry"});
    EXPECT_EQ(r.Next, lx::Wait_Retry);
}

TEST_F(Sequencer_Fixture, UnknownStatesGoIdle) {
    // Numbers between known states, such as 7 and 111, and negative ones, go idle silently and
    // stop the timer.
    for (int16_t state : {int16_t{7}, int16_t{111}, int16_t{999}, int16_t{-5}}) {
        Tick_Result r;
        EXPECT_TRUE(tick_trace(state, &r).empty());
        EXPECT_EQ(r.Next, lx::Idle);
        EXPECT_TRUE(r.Stop_Timer);
    }
}

// ---- every command is a built-in record -------------------------------------------------------

TEST_F(Sequencer_Fixture, EveryCommandTheSequencerSendsIsBuiltIn) {
    // Every state the sequencer is known to handle, including 1031. Each is ticked for every
    // technique and option below, so that every send path is reached.
    const std::vector<int16_t> states = {
        0,   1,   2,   3,   4,   5,   6,    80,  81,  82,  83,  84,  90,  91,  92,
        93,  94,  100, 101, 102, 103, 1031, 104, 105, 106, 107, 108, 109, 110, 200,
        201, 202, 203, 204, 205, 206, 300,  302, 303, 304, 305, 400, 401, 410, 500,
        501, 502, 503, 504, 505, 510, 600,  700, 701, 702, 703, 704, 705, 706, 707,
        720, 721, 722, 723, 724, 725, 726,  800, 810, 900, 901, 902, 903};
    // Turns on the options that add sends: the rotating-disk stand with a rate, the HCB9 read,
    // deposition stir and purge, and the between-runs purge.
    s.Cell_Stand_Type = Stand_RDE9;
    g.HCB9_Setting = 1;
    g.Stand_Params[0] = {1000, 0, true, false};
    w.EXParameters.Stir_Dep = w.EXParameters.Purge_Dep = true;
    w.BetweenExp.Purge = 1;
    // Every technique is tried with 2 and 6 segments and both MCCA trigger modes. All event kinds
    // 0 to 5 are chosen, then every listed state is ticked.
    for (int tech = 0; tech < Tech_Count; ++tech) {
        set_tech(*this, tech);
        for (int16_t segments : {int16_t{2}, int16_t{6}}) {
            w.CVParameters.Segments = w.MCCVParameters.Segments = segments;
            for (int16_t mode : {int16_t{0}, int16_t{1}}) {
                w.MCCAParameters.Ext_Trigger_Mode = mode;
                for (int kind = 0; kind <= 5; ++kind)
                    choose(kind);
                for (int16_t state : states) {
                    // Reset before each tick so that the drop states act again instead of being
                    // skipped as already done.
                    drop_done = false;
                    tick(state);
                }
            }
        }
    }
    // The lower bound makes sure the sweep really reached the send paths, so that an empty or
    // short set cannot pass the catalog check.
    EXPECT_GT(port.sent.size(), 80u);
    for (const std::string& name : port.sent) {
        const int index = Find_Command(name);
        ASSERT_GE(index, 0) << name;
        // Each name must exist in the catalog and have a builder, so that every record the
        // sequencer sends is built there rather than read from elsewhere.
        EXPECT_NE(Command_Catalog()[static_cast<size_t>(index)].Build, nullptr) << name;
    }
}

} // namespace
