// The run start's state machine with a scripted port: the test is the wait timer (it calls
// tick) and plays the instrument, the dialogs and the user. Every way a start ends is
// checked for what it leaves behind.
#include "instrument/run_starter.h"

#include "records/golb_var.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace instrument;
using Phase = RunStarter::Phase;
using Outcome = RunStarter::Outcome;

namespace {

struct Scripted_Port : RunStartPort {
    std::unique_ptr<Exp_Data> w;
    App_Globals* g = nullptr;
    std::vector<std::string> events; // what the machine asked for, in order
    std::vector<std::string> lines;  // the window's log
    std::vector<std::string> warnings;
    bool main_open = true;
    bool sequence = false;
    bool confirm = true;
    bool refuse_apply = false; // the dialog's Apply clears Para_OK
    bool ocp_window = true;    // the open-circuit window exists
    bool please_wait_exists = true;
    bool please_wait = false; // showing
    bool timer_on = false;
    int interval = receiver_idle_ms;

    Exp_Data* window(int slot) override { return w && w->Slot == slot ? w.get() : nullptr; }
    bool main_window_open() override { return main_open; }
    bool sequence_showing() override { return sequence; }
    bool confirm_data_loss(int) override {
        events.push_back("question");
        return confirm;
    }
    bool apply_clears_data = false; // as the dialog's Apply that passes does
    void apply() override {
        events.push_back("apply");
        if (refuse_apply) g->Para_OK = false;
        if (!refuse_apply && apply_clears_data && w) w->Has_Data = false;
    }
    std::string run_options_folder; // the folder Run Options' Apply sets; empty: none
    void apply_run_options() override {
        events.push_back("run options");
        if (!run_options_folder.empty()) golb::Folders().WorkingDir = run_options_folder;
    }
    bool replace = true;                  // the answer to the question whether to replace
    std::vector<save_rule::Check> checks; // what the saves' check asked
    bool confirm_saves(const save_rule::Check& check) override {
        checks.push_back(check);
        if (check.verdict != save_rule::Verdict::Write) events.push_back("replace question");
        return check.verdict == save_rule::Verdict::Write ||
               (check.verdict == save_rule::Verdict::Ask && replace);
    }
    void close_open_circuit() override { events.push_back("close open circuit"); }
    void hide_overload_lamp() override { events.push_back("lamp off"); }
    bool measure_open_circuit() override {
        events.push_back("measure");
        return ocp_window;
    }
    void send(const std::string& name) override { events.push_back("send " + name); }
    void log(int, const std::string& line) override { lines.push_back(line); }
    void sequence_log(const std::string& line) override { events.push_back("seq log " + line); }
    void reset_sequence_after_abort() override { events.push_back("seq reset"); }
    void warn(const std::string& text) override { warnings.push_back(text); }
    void finish_pending_stop() override { events.push_back("finish stop"); }
    void drain_input() override { events.push_back("drain"); }
    void set_data_range(int) override { events.push_back("data range"); }
    void draw_graph_frame(int) override { events.push_back("frame"); }
    void receiver_interval(int ms) override { interval = ms; }
    bool show_please_wait() override {
        events.push_back("please wait");
        please_wait = please_wait_exists;
        return please_wait_exists;
    }
    bool please_wait_showing() override { return please_wait; }
    void close_please_wait() override {
        events.push_back("close please wait");
        please_wait = false;
    }
    void wait_timer(bool on) override { timer_on = on; }
    void show_running(int) override { events.push_back("running"); }
    void start_sequencer() override { events.push_back("sequencer"); }
    std::string run_stamp() override { return "14.12.2026 05:30:00"; }
    void set_test_names(int) override { events.push_back("test names"); }
    void show_cpe_runtime() override { events.push_back("cpe window"); }
    void set_caption(int, const std::string& caption) override {
        events.push_back("caption " + caption);
    }

    bool saw(const std::string& event) const {
        return std::find(events.begin(), events.end(), event) != events.end();
    }
};

class Run_Starter : public testing::Test {
protected:
    App_Globals g;
    ReceiverState rx;
    RunControlState control;
    Scripted_Port port;
    RunStarter starter{g, rx, control, port};

    Run_Starter() { fresh(); }

    // A new world: a CV window in slot 2 with a quiet time of 2 s, nothing else going on.
    void fresh() {
        g = App_Globals{};
        rx = ReceiverState{};
        port = Scripted_Port{};
        port.g = &g;
        port.w = std::make_unique<Exp_Data>();
        Set_Technique_Defaults(*port.w, g, golb::Tech_CV);
        port.w->Slot = 2;
        port.w->EXParameters.Quiet_Time = 2;
        g.Active_Slot = 2;
    }

    Exp_Data& w() { return *port.w; }

    // The wait timer's ticks while nothing changes: the start stays where it is.
    void idle_ticks() {
        for (int i = 0; i < 5; ++i)
            starter.tick();
    }

    // What an ended start that did not run leaves behind.
    void expect_nothing_left(const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(starter.phase(), Phase::Idle);
        EXPECT_EQ(starter.outcome(), Outcome::Cancelled);
        EXPECT_FALSE(control.Run_Busy);
        EXPECT_FALSE(g.Run_Starting);
        EXPECT_FALSE(g.Run_Active);
        EXPECT_FALSE(rx.Quiet_Counting);
        EXPECT_FALSE(g.Dep_Counting);
        EXPECT_FALSE(rx.OCP_Measuring);
        EXPECT_EQ(port.interval, receiver_idle_ms);
        EXPECT_FALSE(port.timer_on);
        EXPECT_FALSE(port.saw("sequencer"));
        EXPECT_FALSE(port.saw("running"));
    }
};

} // namespace

TEST_F(Run_Starter, APlainStartHandsTheRunToTheSequencer) {
    w().Apply_Pending = true;
    rx.Overload_On = true;
    rx.Trigger_State = 2; // left by an earlier start: a start without trigger ignores it
    starter.start(2);

    EXPECT_EQ(starter.outcome(), Outcome::Started);
    EXPECT_EQ(starter.phase(), Phase::Idle);
    EXPECT_EQ(port.events,
              (std::vector<std::string>{"finish stop", "question", "apply", "lamp off", "drain",
                                        "data range", "apply", "frame", "running", "sequencer",
                                        "test names", "caption CW3 - Test3.CV0"}));
    EXPECT_EQ(port.lines, std::vector<std::string>{"Start Run [ 14.12.2026 05:30:00 ]"});
    EXPECT_EQ(w().EXParameters.Run_Stamp, "14.12.2026 05:30:00");
    EXPECT_TRUE(g.Run_Active);
    EXPECT_TRUE(g.Run_Starting); // until the sequencer starts the time line
    EXPECT_FALSE(control.Run_Busy);
    EXPECT_EQ(g.Run_Slot, 2);
    EXPECT_FALSE(rx.Overload_On);
    EXPECT_FALSE(w().Apply_Pending);
    EXPECT_TRUE(w().EXParameters.Unsaved);
    EXPECT_FALSE(w().Has_Data);
    EXPECT_EQ(w().Point_Index, -1);
    EXPECT_EQ(port.interval, receiver_run_ms);
    EXPECT_EQ(rx.Quiet_Count, 8); // 2 s in quarter seconds
    EXPECT_TRUE(rx.Quiet_Counting);
    EXPECT_FALSE(port.timer_on);
}

TEST_F(Run_Starter, ASeriesRunIsNotAskedAboutAndKeepsItsCaption) {
    w().BetweenExp.Series_Armed = true;
    w().BetweenExp.Runs = 3;
    w().BetweenExp.Run_Counter = 1;
    w().BetweenExp.Start_Run_Number = 7;
    w().BetweenExp.Base_Name = "Zn";
    starter.start(2);
    EXPECT_EQ(starter.outcome(), Outcome::Started);
    EXPECT_FALSE(port.saw("question"));
    EXPECT_FALSE(port.saw("test names"));
    EXPECT_TRUE(port.saw("caption CW3 - Zn0008.CV0"));
    EXPECT_EQ(w().BetweenExp.Run_Counter, 1);
    EXPECT_TRUE(rx.Multi_Run_Gate);
}

TEST_F(Run_Starter, TheUnsavedDataQuestionAnsweredCancelStartsNothing) {
    port.confirm = false;
    starter.start(2);
    expect_nothing_left("Cancel");
    EXPECT_EQ(port.events, (std::vector<std::string>{"finish stop", "question"}));
    EXPECT_FALSE(w().EXParameters.Unsaved);
}

TEST_F(Run_Starter, ARefusedApplyStartsNothing) {
    port.refuse_apply = true;
    starter.start(2);
    expect_nothing_left("refused Apply");
    EXPECT_EQ(port.events, (std::vector<std::string>{"finish stop", "question", "apply"}));
    EXPECT_NE(g.Run_Slot, 2);
}

// A run sends its window's record: the start applies it twice (the check, and the rebuild
// after the open-circuit measurement), never filling a dialog from it.
TEST_F(Run_Starter, TheStartAppliesTheWindowsRecordTwice) {
    for (const bool pending : {true, false}) {
        for (const bool ocp : {false, true}) {
            SCOPED_TRACE(std::string(pending ? "never applied" : "applied") +
                         (ocp ? ", from the open-circuit potential" : ""));
            fresh();
            control = RunControlState{};
            w().Apply_Pending = pending;
            w().EXParameters.Use_OCP = ocp ? 1 : 0;
            starter.start(2);
            if (ocp) {
                rx.OCP_Value = -50;
                rx.OCP_Valid = true;
                rx.OCP_Measuring = false;
                starter.tick();
            }
            ASSERT_EQ(starter.outcome(), Outcome::Started);
            EXPECT_EQ(std::count(port.events.begin(), port.events.end(), "apply"), 2);
        }
    }
}

TEST_F(Run_Starter, TheOpenCircuitPotentialBecomesTheStartingPotential) {
    w().EXParameters.Use_OCP = 1;
    w().CVParameters.E_Initial = 0;
    rx.OCP_Valid = true; // an earlier measurement's
    starter.start(2);
    ASSERT_EQ(starter.phase(), Phase::MeasuringOcp);
    EXPECT_TRUE(port.timer_on);
    EXPECT_TRUE(control.Run_Busy);
    EXPECT_TRUE(g.Run_Starting);
    EXPECT_TRUE(rx.OCP_Measuring);
    EXPECT_FALSE(rx.OCP_Valid);
    EXPECT_FALSE(port.saw("drain"));

    idle_ticks();
    EXPECT_EQ(starter.phase(), Phase::MeasuringOcp);
    EXPECT_FALSE(port.saw("send OpenC_Abort"));
    // A second start while it waits does nothing.
    starter.start(2);
    EXPECT_EQ(std::count(port.events.begin(), port.events.end(), "measure"), 1);

    // The receiver averages the packets; the window's Exit ends the measurement. The
    // measurement's own time line cleared Run_Starting when it started.
    g.Run_Starting = false;
    rx.OCP_Value = -123;
    rx.OCP_Valid = true;
    rx.OCP_Measuring = false;
    starter.tick();
    EXPECT_EQ(starter.outcome(), Outcome::Started);
    // The run's own time line has not started: readings the measurement still sends are not
    // the run's data.
    EXPECT_TRUE(g.Run_Starting);
    EXPECT_EQ(w().CVParameters.E_Initial, -123);
    EXPECT_FALSE(port.timer_on);
    EXPECT_TRUE(g.Run_Active);
}

TEST_F(Run_Starter, OpenCircuitStartsThatEndWithoutARun) {
    struct Case {
        const char* what;
        bool ocp_window;                                // measure_open_circuit succeeds
        void (*during)(Scripted_Port&, ReceiverState&); // what happens while it measures
        bool sends_abort;
        bool warns;
    };
    const Case cases[] = {
        {"no open-circuit window", false, nullptr, false, true},
        {"no value came", true, [](Scripted_Port&, ReceiverState& r) { r.OCP_Measuring = false; },
         true, true},
        {"window closed", true, [](Scripted_Port& p, ReceiverState&) { p.w.reset(); }, true, false},
        {"main window closed", true, [](Scripted_Port& p, ReceiverState&) { p.main_open = false; },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        port.w->EXParameters.Use_OCP = 1;
        port.w->CVParameters.E_Initial = 0;
        port.ocp_window = c.ocp_window;
        rx.OCP_Value = 321; // an earlier measurement's value must not be used
        starter.start(2);
        if (c.during) {
            idle_ticks();
            c.during(port, rx);
            starter.tick();
        }
        expect_nothing_left(c.what);
        EXPECT_EQ(port.saw("send OpenC_Abort"), c.sends_abort);
        EXPECT_EQ(port.warnings.size(), c.warns ? 1u : 0u);
        if (c.warns) {
            EXPECT_EQ(port.lines, std::vector<std::string>{text_ocp_failed});
        }
        if (port.w) {
            EXPECT_EQ(port.w->CVParameters.E_Initial, 0);
        }
        EXPECT_FALSE(port.saw("drain"));
    }
}

TEST_F(Run_Starter, TheTriggerStartsTheRunOnStartIn) {
    w().EXParameters.Ext_Trigger = true;
    port.sequence = true;
    starter.start(2);
    ASSERT_EQ(starter.phase(), Phase::AwaitingTrigger);
    EXPECT_EQ(port.lines, std::vector<std::string>{text_ext_trigger});
    EXPECT_TRUE(port.saw(std::string("seq log ") + text_ext_trigger));
    EXPECT_EQ(rx.Trigger_State, 0);
    EXPECT_TRUE(port.timer_on);
    EXPECT_TRUE(control.Run_Busy);
    // The countdowns wait for the run itself.
    EXPECT_FALSE(rx.Quiet_Counting);

    idle_ticks();
    EXPECT_FALSE(port.saw("sequencer"));

    // "Start IN": the receiver closes "Please Wait".
    rx.Trigger_State = 1;
    port.please_wait = false;
    starter.tick();
    EXPECT_EQ(starter.outcome(), Outcome::Started);
    EXPECT_TRUE(port.saw("sequencer"));
    EXPECT_TRUE(rx.Quiet_Counting);
    EXPECT_FALSE(control.Run_Busy);
    EXPECT_FALSE(port.timer_on);
}

// The trigger wait ends only on "Start IN" or the user's Abort Run (the sequence's Stop and
// Exit included); anything else that ends it ends the start, and the user is told why.
TEST_F(Run_Starter, TriggerWaitsThatEndWithoutARun) {
    struct Case {
        const char* what;
        void (*during)(Scripted_Port&, ReceiverState&, RunStarter&);
        bool closes_please_wait;
        bool abort_line;
        const char* warning; // null: none
    };
    const Case cases[] = {
        // Abort Run in "Please Wait": it marks the trigger aborted and closes.
        {"Abort Run",
         [](Scripted_Port& p, ReceiverState& r, RunStarter&) {
             r.Trigger_State = 2;
             p.please_wait = false;
         },
         false, true, nullptr},
        // The sequence window's Stop or Exit while its step waits for the trigger.
        {"the sequence stopped", [](Scripted_Port&, ReceiverState&, RunStarter& s) { s.abort(); },
         true, true, nullptr},
        {"window closed", [](Scripted_Port& p, ReceiverState&, RunStarter&) { p.w.reset(); }, true,
         false, nullptr},
        {"main window closed",
         [](Scripted_Port& p, ReceiverState&, RunStarter&) { p.main_open = false; }, true, false,
         nullptr},
        // A refused send of the sequencer abandons the waits: "Please Wait" closes with the
        // trigger still awaited.
        {"Please Wait closed by something else",
         [](Scripted_Port& p, ReceiverState&, RunStarter&) { p.please_wait = false; }, false, false,
         text_trigger_wait_ended},
        // The technique dialog's Apply failed while the start waited: "Start IN" must not run
        // parameters that did not pass.
        {"a failed Apply during the wait, then Start IN",
         [](Scripted_Port& p, ReceiverState& r, RunStarter&) {
             p.g->Para_OK = false;
             r.Trigger_State = 1;
             p.please_wait = false;
         },
         false, false, text_para_failed_in_wait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        port.sequence = true;
        port.w->EXParameters.Ext_Trigger = true;
        starter.start(2);
        ASSERT_EQ(starter.phase(), Phase::AwaitingTrigger);
        idle_ticks();
        c.during(port, rx, starter);
        starter.tick();
        idle_ticks();
        expect_nothing_left(c.what);
        EXPECT_EQ(port.saw("close please wait"), c.closes_please_wait);
        EXPECT_FALSE(port.please_wait);
        EXPECT_EQ(port.saw("seq reset"), c.abort_line || c.warning);
        if (c.abort_line) {
            EXPECT_EQ(port.lines.back(), "Abort Run");
        }
        if (c.warning) {
            EXPECT_EQ(port.warnings, std::vector<std::string>{c.warning});
            EXPECT_EQ(port.lines.back(), c.warning);
        } else {
            EXPECT_TRUE(port.warnings.empty());
        }
        // Nothing was sent to the instrument.
        for (const auto& e : port.events)
            EXPECT_NE(e.rfind("send ", 0), 0u) << e;
    }
}

// Without its "Please Wait" there is nothing to wait on and no way to abort: a run that asks
// for the trigger does not start without it.
TEST_F(Run_Starter, ATriggerRunWithoutPleaseWaitDoesNotStart) {
    w().EXParameters.Ext_Trigger = true;
    port.please_wait_exists = false;
    starter.start(2);
    idle_ticks();
    expect_nothing_left("no Please Wait");
    EXPECT_EQ(port.warnings, std::vector<std::string>{text_trigger_wait_ended});
}

// The sequence's Stop and Exit end a step start that waits for its open-circuit value as
// Abort Run would: the measurement is ended, nothing of the run goes out.
TEST_F(Run_Starter, AnAbortDuringTheOpenCircuitWaitEndsTheMeasurementAndTheStart) {
    w().EXParameters.Use_OCP = 1;
    w().CVParameters.E_Initial = 0;
    port.sequence = true;
    starter.start(2);
    ASSERT_EQ(starter.phase(), Phase::MeasuringOcp);
    rx.OCP_Value = -123;
    rx.OCP_Valid = true;
    starter.abort();
    idle_ticks();
    expect_nothing_left("aborted open-circuit wait");
    EXPECT_TRUE(port.saw("close open circuit"));
    EXPECT_TRUE(port.saw("send OpenC_Abort"));
    EXPECT_TRUE(port.saw("seq reset"));
    EXPECT_EQ(port.lines.back(), "Abort Run");
    EXPECT_EQ(w().CVParameters.E_Initial, 0);
    EXPECT_FALSE(port.saw("drain"));
    // Outside a wait an abort does nothing.
    const auto events = port.events;
    starter.abort();
    EXPECT_EQ(port.events, events);
}

// Run Options' Apply sets the working folder (a series with Auto Save applies them at the
// start): the series is saved where Run Options said, not where a file was opened from.
TEST_F(Run_Starter, TheSeriesFolderIsTakenAfterRunOptionsAreApplied) {
    golb::Folders().WorkingDir = "/opened/from/B";
    port.run_options_folder = "/run/options/A";
    w().BetweenExp.Auto_Save = true;
    w().BetweenExp.Series_Armed = true;
    w().BetweenExp.Runs = 2;
    starter.start(2);
    EXPECT_EQ(starter.outcome(), Outcome::Started);
    EXPECT_TRUE(port.saw("run options"));
    EXPECT_EQ(control.series_dir, "/run/options/A");
    golb::Folders().WorkingDir.clear();
}

// A series that saves its runs checks all its files before its first run: over nothing it
// starts without a word; over an earlier run's file it asks once, naming the first, and a
// "no" starts nothing while a "yes" lets exactly the files there now be replaced; a
// read-only file refuses the series. The runs after the first are not asked again.
TEST_F(Run_Starter, ASeriesChecksItsFilesBeforeItsFirstRun) {
    char name[] = "/tmp/quorvel_rs_XXXXXX";
    const std::string dir = ::mkdtemp(name);
    auto put = [&](const std::string& file) {
        FILE* f = std::fopen((dir + "/" + file).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    };
    auto series = [&]() {
        fresh();
        port.run_options_folder = dir;
        w().BetweenExp.Auto_Save = true;
        w().BetweenExp.Series_Armed = true;
        w().BetweenExp.Runs = 3;
        w().BetweenExp.Start_Run_Number = 1;
        w().BetweenExp.Base_Name = "Zn";
    };

    series();
    starter.start(2);
    EXPECT_EQ(starter.outcome(), Outcome::Started);
    ASSERT_EQ(port.checks.size(), 1u);
    EXPECT_EQ(port.checks[0].verdict, save_rule::Verdict::Write);
    EXPECT_TRUE(rx.series_replace.empty());

    put("Zn0003.CV0");
    put("Zn0002.CV0");
    series();
    port.replace = false;
    starter.start(2);
    expect_nothing_left("a series over earlier files, not replaced");
    ASSERT_EQ(port.checks.size(), 1u);
    EXPECT_EQ(port.checks[0].verdict, save_rule::Verdict::Ask);
    EXPECT_EQ(port.checks[0].first, dir + "/Zn0002.CV0");

    series();
    starter.start(2);
    EXPECT_EQ(starter.outcome(), Outcome::Started);
    EXPECT_EQ(rx.series_replace,
              (std::vector<std::string>{dir + "/Zn0002.CV0", dir + "/Zn0003.CV0"}));
    // The second run of the series is not asked about again.
    w().BetweenExp.Run_Counter = 1;
    port.checks.clear();
    g.Run_Active = false;
    starter.start(2);
    EXPECT_EQ(starter.outcome(), Outcome::Started);
    EXPECT_TRUE(port.checks.empty());

    ::chmod((dir + "/Zn0003.CV0").c_str(), 0444);
    series();
    starter.start(2);
    expect_nothing_left("a series over a read-only file");
    ASSERT_EQ(port.checks.size(), 1u);
    EXPECT_EQ(port.checks[0].verdict, save_rule::Verdict::Refuse);
    EXPECT_EQ(port.checks[0].first, dir + "/Zn0003.CV0");

    std::system(("rm -rf '" + dir + "'").c_str());
    golb::Folders().WorkingDir.clear();
}

// Every question about files comes before the window changes: RUN on a window that holds an
// unsaved run, with Auto Save armed at numbers already used, asks about the unsaved data (with
// Auto Save armed too), then whether to replace; a "No" or a refusal leaves the window's run
// (Has_Data, Unsaved, its points) as it was, and only a "Yes" goes on to the Apply.
TEST_F(Run_Starter, EveryFileQuestionComesBeforeTheWindowChanges) {
    char name[] = "/tmp/quorvel_rs_XXXXXX";
    const std::string dir = ::mkdtemp(name);
    const std::string used = dir + "/Zn0001.CV0";
    if (FILE* f = std::fopen(used.c_str(), "w")) std::fclose(f);
    struct Row {
        const char* what;
        bool read_only, replace, started;
    };
    for (const Row row : {Row{"No", false, false, false}, Row{"Yes", false, true, true},
                          Row{"a refusal", true, true, false}}) {
        SCOPED_TRACE(row.what);
        fresh();
        control = RunControlState{};
        ::chmod(used.c_str(), row.read_only ? 0444 : 0644);
        port.apply_clears_data = true;
        port.run_options_folder = dir;
        port.replace = row.replace;
        w().Has_Data = true;
        w().EXParameters.Unsaved = true;
        w().EXParameters.Points_Received = 1600;
        w().Y_Data[800] = 4242;
        w().BetweenExp.Auto_Save = true;
        w().BetweenExp.Series_Armed = true;
        w().BetweenExp.Runs = 2;
        w().BetweenExp.Start_Run_Number = 1;
        w().BetweenExp.Base_Name = "Zn";
        starter.start(2);

        const auto at = [&](const char* event) {
            return std::find(port.events.begin(), port.events.end(), event) - port.events.begin();
        };
        ASSERT_TRUE(port.saw("question")); // the unsaved run is asked about
        ASSERT_TRUE(port.saw("replace question"));
        EXPECT_LT(at("question"), at("replace question"));
        if (row.started) {
            EXPECT_EQ(starter.outcome(), Outcome::Started);
            EXPECT_LT(at("replace question"), at("apply"));
            continue;
        }
        expect_nothing_left(row.what);
        EXPECT_FALSE(port.saw("apply"));
        EXPECT_TRUE(w().Has_Data);
        EXPECT_TRUE(w().EXParameters.Unsaved);
        EXPECT_EQ(w().EXParameters.Points_Received, 1600);
        EXPECT_EQ(w().Y_Data[800], 4242);
        EXPECT_TRUE(rx.series_replace.empty());
    }
    ::chmod(used.c_str(), 0644);
    std::system(("rm -rf '" + dir + "'").c_str());
    golb::Folders().WorkingDir.clear();
}

// An agreement covers the names it was asked about for its own series: a series without
// Auto Save carries none, and one that gets Auto Save between its runs has its remaining
// names checked at its next run, as a new series would.
TEST_F(Run_Starter, AnEarlierSeriesAgreementReplacesNothingLater) {
    char name[] = "/tmp/quorvel_rs_XXXXXX";
    const std::string dir = ::mkdtemp(name);
    const std::string second = dir + "/Zn0002.CV0";
    if (FILE* f = std::fopen(second.c_str(), "w")) std::fclose(f); // the user's own file
    golb::Folders().WorkingDir = dir;
    // What an earlier series over Zn0001..Zn0002, answered "Yes", left behind.
    rx.series_replace = {dir + "/Zn0001.CV0", second};
    control.series_checked_slot = 2;

    // A new three-run series without Auto Save: its first run.
    w().BetweenExp.Runs = 3;
    w().BetweenExp.Start_Run_Number = 1;
    w().BetweenExp.Base_Name = "Zn";
    starter.start(2);
    EXPECT_EQ(starter.outcome(), Outcome::Started);
    EXPECT_TRUE(rx.series_replace.empty());
    EXPECT_TRUE(port.checks.empty());

    // After it, Auto Save is turned on (start 1): the next run asks about the names its runs
    // left will take, Zn0002 and Zn0003, and a "No" starts nothing.
    g.Run_Active = g.Run_Starting = false; // the first run has ended
    rx.Quiet_Counting = false;
    port.events.clear();
    port.interval = receiver_idle_ms;
    w().BetweenExp.Run_Counter = 1;
    w().BetweenExp.Runs = 2;
    w().BetweenExp.Series_Armed = true;
    w().BetweenExp.Auto_Save = true;
    port.replace = false;
    port.run_options_folder = dir;
    starter.start(2);
    ASSERT_EQ(port.checks.size(), 1u);
    EXPECT_EQ(port.checks[0].verdict, save_rule::Verdict::Ask);
    EXPECT_EQ(port.checks[0].first, second);
    expect_nothing_left("Auto Save turned on under way, not replaced");
    EXPECT_TRUE(rx.series_replace.empty());

    // "Yes": the word covers Zn0002 for this series; its later runs are not asked again.
    port.replace = true;
    port.checks.clear();
    starter.start(2);
    EXPECT_EQ(starter.outcome(), Outcome::Started);
    EXPECT_EQ(rx.series_replace, std::vector<std::string>{second});
    g.Run_Active = false;
    w().BetweenExp.Run_Counter = 2;
    w().BetweenExp.Runs = 1;
    port.checks.clear();
    starter.start(2);
    EXPECT_EQ(starter.outcome(), Outcome::Started);
    EXPECT_TRUE(port.checks.empty());

    std::system(("rm -rf '" + dir + "'").c_str());
    golb::Folders().WorkingDir.clear();
}

TEST_F(Run_Starter, TicksOutsideAWaitDoNothing) {
    starter.tick();
    EXPECT_TRUE(port.events.empty());
    starter.start(2);
    const auto events = port.events;
    starter.tick();
    EXPECT_EQ(port.events, events);
}
