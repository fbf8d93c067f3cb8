// The sequence's step list and runner with a recording port: the list's lines and moves, the
// increments from set to set, and what happens after each run (save, accessories, delay,
// the next step), including a stop between two runs.
#include "instrument/sequence_runner.h"

#include "techniques/run_options.h"

#include "records/app_globals.h"
#include "records/exp_data.h"
#include "records/golb_var.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace sequence;
using instrument::Instrument_Settings;

namespace {

struct Recording_Port : Runner_Port {
    std::map<int, std::unique_ptr<Exp_Data>> windows;
    std::vector<std::string> events; // sends, saves, starts, selections in order
    std::vector<std::string> log;
    const Instrument_Settings* settings = nullptr;
    bool timer_on = false;
    bool save_ok = true;

    Exp_Data* Window(int slot) override {
        auto it = windows.find(slot);
        return it == windows.end() ? nullptr : it->second.get();
    }
    bool Save_Step(int slot, const std::string& path) override {
        events.push_back("save " + std::to_string(slot) + " " + path);
        return save_ok;
    }
    void Send(const std::string& name) override {
        std::string line = name;
        if (name == "RDE_RPM") line += " " + std::to_string(settings->RDE_RPM);
        if (name == "Set_Purge_and_Stir")
            line += std::string(" purge=") + (settings->Purge_On ? "1" : "0") +
                    " stir=" + (settings->Stir_On ? "1" : "0");
        if (name == "Set_Bk_Pan_Relays") line += " " + std::to_string(settings->Relay_Bits);
        events.push_back(line);
    }
    void Log(const std::string& line) override { log.push_back(line); }
    void Select(int index) override { events.push_back("select " + std::to_string(index)); }
    void Start_Run(int slot) override { events.push_back("start " + std::to_string(slot)); }
    void Show_Delay(int16_t) override {}
    void Delay_Timer(bool on) override { timer_on = on; }
    void Show_Idle() override { events.push_back("idle"); }
    std::vector<std::string> warnings;
    void Warn(const std::string& text) override { warnings.push_back(text); }
};

class Sequence_Runner : public testing::Test {
protected:
    Instrument_Settings settings;
    std::array<StandParameters, 7> stands{};
    State st;
    Recording_Port port;

    Sequence_Runner() { port.settings = &settings; }

    Runner_Context context() { return {settings, stands, -1, "/data", "Test"}; }

    Exp_Data& add_window(int slot, int16_t tech) {
        auto w = std::make_unique<Exp_Data>();
        App_Globals g;
        Set_Technique_Defaults(*w, g, tech);
        w->Slot = static_cast<int16_t>(slot);
        Exp_Data& ref = *w;
        port.windows[slot] = std::move(w);
        return ref;
    }

    void fill() {
        std::array<Exp_Data*, 6> w{};
        for (auto& [slot, window] : port.windows)
            w[static_cast<size_t>(slot)] = window.get();
        ASSERT_TRUE(Fill_Step_List(st, w));
    }

    // The end of the running step's run, then Timer2's ticks.
    void run_ends() {
        Run_Ended(st);
        for (int i = 0; i < 10; ++i)
            if (Timer2_Tick(st, context(), port, false)) return;
        ADD_FAILURE() << "Timer2 does not end";
    }

    void delay_ticks(int n) {
        for (int i = 0; i < n; ++i)
            Delay_Tick(st, context(), port);
    }

    int starts() const {
        int n = 0;
        for (const auto& e : port.events)
            if (e.rfind("start", 0) == 0) ++n;
        return n;
    }
};

} // namespace

TEST_F(Sequence_Runner, StepLinesNameTheirWindows) {
    add_window(1, golb::Tech_CV);
    add_window(3, golb::Tech_CA);
    add_window(4, golb::Tech_LSSV);
    fill();
    ASSERT_EQ(st.Count, 3);
    EXPECT_EQ(Step_Text(st.Steps[0], golb::Tech_CV, 0), "CW2 : CV, Save Data");
    EXPECT_EQ(Step_Text(st.Steps[1], golb::Tech_CA, 0), "CW4 : CA, Save Data");
    st.Steps[2].Values = {0, 30, 2, 1, 1};
    EXPECT_EQ(Step_Text(st.Steps[2], golb::Tech_LSSV, instrument::Stand_RDE9),
              "CW5 : LSSV, E1-Pulse, Rotate ON, Purge ON, 30 Sec Delay");
    EXPECT_EQ(Step_Text(st.Steps[2], golb::Tech_LSSV, instrument::Stand_Q5),
              "CW5 : LSSV, E1-Pulse, Stir ON, Purge ON, 30 Sec Delay");
}

TEST_F(Sequence_Runner, StepsMoveWithAllTheirValues) {
    add_window(0, golb::Tech_CV);
    add_window(2, golb::Tech_CPE);
    add_window(5, golb::Tech_LSV);
    fill();
    st.Step_Index = 1;
    st.Steps[1].Values.Inc_Mode = 3;
    st.Steps[1].Values.E_Inc = 50;
    st.Steps[1].Path = "cpe path";
    EXPECT_TRUE(Move_Up(st));
    EXPECT_EQ(st.Step_Index, 0);
    EXPECT_EQ(st.Steps[0].Slot, 2);
    EXPECT_EQ(st.Steps[0].Values.Inc_Mode, 3);
    EXPECT_EQ(st.Steps[0].Values.E_Inc, 50);
    EXPECT_EQ(st.Steps[0].Path, "cpe path");
    EXPECT_EQ(st.Steps[1].Slot, 0);
    EXPECT_FALSE(Move_Up(st)); // the first goes no higher
    st.Step_Index = 2;
    EXPECT_FALSE(Move_Down(st)); // the last no lower
    EXPECT_EQ(st.Steps[2].Slot, 5);

    // Delete: the later steps move up; the selection stays at the place or the last step.
    st.Step_Index = 0;
    EXPECT_EQ(Delete_Step(st), 0);
    EXPECT_EQ(st.Count, 2);
    EXPECT_EQ(st.Steps[0].Slot, 0);
    st.Step_Index = 1;
    EXPECT_EQ(Delete_Step(st), 0);
    EXPECT_EQ(Delete_Step(st), -1);
    EXPECT_EQ(st.Count, 0);
}

TEST_F(Sequence_Runner, ScanRateStepsThroughOneTwoFive) {
    Exp_Data& w = add_window(0, golb::Tech_CV);
    w.CVParameters.Scan_Rate = 100;
    fill();
    Increment_Input in;
    in.Runs = "13";
    in.SR125 = true; // its edit is disabled
    ASSERT_EQ(Apply_Increments(st, &w, in).Failed, 0);
    EXPECT_EQ(w.CVParameters.Scan_Rate, 100);
    EXPECT_EQ(st.Steps[0].Values.SR_Inc, -6);
    EXPECT_EQ(st.Steps[0].Values.Inc_Mode, 1);
    EXPECT_EQ(st.Total_Sets, 13);

    st.Steps[0].Values.Save = 0;
    Start(st, port);
    std::vector<int16_t> rates;
    for (int set = 1; set < 13; ++set) {
        run_ends();
        rates.push_back(w.CVParameters.Scan_Rate);
    }
    EXPECT_EQ(rates, (std::vector<int16_t>{200, 500, 1000, 2000, 5000, 10000, 10000, 10000, 10000,
                                           10000, 10000, 10000}));
    EXPECT_EQ(port.log[1], "<<End, set 1 of 13>>");
    EXPECT_EQ(port.log[2], ">>Start, set 2 of 13<<");
    EXPECT_EQ(port.log[3], "-Parameters Changing-");
    EXPECT_EQ(port.log[4], "#CW1,SR125->200");
    run_ends();
    EXPECT_FALSE(st.Seq_Running);
    EXPECT_EQ(st.Set_No, 1);
    EXPECT_EQ(port.log.back(), "-END-");
}

TEST_F(Sequence_Runner, ScanRateAndPotentialIncrements) {
    // Without "SR by" the scan rate is snapped down to the 1-2-5 series.
    Exp_Data& cv = add_window(0, golb::Tech_CV);
    cv.CVParameters.Scan_Rate = 300;
    Exp_Data& lsv = add_window(1, golb::Tech_LSV);
    lsv.LSVParameters.Scan_Rate = 4800;
    Exp_Data& cpe = add_window(2, golb::Tech_CPE);
    cpe.CPEParameters.E_Applied = 3400;
    fill();
    Increment_Input none;
    none.Runs = "3";
    ASSERT_EQ(Apply_Increments(st, &cv, none).Failed, 0);
    EXPECT_EQ(cv.CVParameters.Scan_Rate, 200);

    st.Step_Index = 1;
    Increment_Input by;
    by.Runs = "3";
    by.SR_Enabled = true;
    by.SRmv = true;
    by.SR_mv = "100";
    ASSERT_EQ(Apply_Increments(st, &lsv, by).Failed, 0);
    EXPECT_EQ(st.Steps[1].Values.Base, 4800);

    st.Step_Index = 2;
    Increment_Input e;
    e.Runs = "3";
    e.E_Enabled = true;
    e.EInc = true;
    e.E_mv = "200";
    ASSERT_EQ(Apply_Increments(st, &cpe, e).Failed, 0);

    for (Step& s : st.Steps)
        s.Values.Save = 0;
    st.Steps[0].Values.Inc_Mode = 0;
    st.Step_Index = 0;
    Start(st, port);
    for (int i = 0; i < 3; ++i)
        run_ends();
    EXPECT_EQ(lsv.LSVParameters.Scan_Rate, 4900);
    EXPECT_EQ(cpe.CPEParameters.E_Applied, 3400);
    EXPECT_NE(std::find(port.log.begin(), port.log.end(), "#CW2,SR->4900"), port.log.end());
    EXPECT_NE(std::find(port.log.begin(), port.log.end(), "#CW3,E->3600"), port.log.end());
    for (int i = 0; i < 3; ++i)
        run_ends();
    // Set 3 would reach 5000 mV/s: not applied, not logged.
    EXPECT_EQ(lsv.LSVParameters.Scan_Rate, 4900);
    EXPECT_EQ(std::count(port.log.begin(), port.log.end(), "#CW2,SR->4900"), 1);

    // The checks of the edits.
    Increment_Input bad;
    bad.Runs = "1";
    EXPECT_EQ(Apply_Increments(st, &cv, bad).Message, Text_Runs_Range);
    bad.Runs = "2";
    bad.E_Enabled = true;
    bad.E_mv = "1001";
    EXPECT_EQ(Apply_Increments(st, &cv, bad).Failed, 3);
}

TEST_F(Sequence_Runner, StepFileNames) {
    EXPECT_EQ(Step_File_Name("/x", "run", 0, 12, golb::Tech_CV), "/x/run_1_0012.CV0");
    EXPECT_EQ(Step_File_Name("/data/", "Test", 1, 3, golb::Tech_CA), "/data/Test_2_0003.CA0");
    EXPECT_EQ(Step_File_Name("/d", "T", 5, 12345, golb::Tech_CV), "/d/T_6_12345.CV0");
}

// After a step: its own window's data are saved, purge and stir run through the delay with
// the event pulse, then the next step starts.
TEST_F(Sequence_Runner, AStepsDelayWithPurgeStirAndPulse) {
    add_window(0, golb::Tech_CV);
    add_window(3, golb::Tech_CV);
    fill();
    st.Steps[0].Values = {1, 2, 2, 1, 1};
    Start(st, port);
    EXPECT_EQ(port.events, std::vector<std::string>{"start 0"});
    port.events.clear();
    run_ends();
    EXPECT_EQ(port.events,
              (std::vector<std::string>{"save 0 /data/Test_1_0001.CV0", "Set_Bk_Pan_Relays 1",
                                        "Set_Purge_and_Stir purge=1 stir=1"}));
    EXPECT_EQ(st.Steps[0].Path, "/data/Test_1_0001.CV0");
    EXPECT_TRUE(port.timer_on);
    port.events.clear();
    delay_ticks(1);
    EXPECT_TRUE(port.events.empty());
    delay_ticks(1);
    EXPECT_FALSE(port.timer_on);
    EXPECT_EQ(port.events,
              (std::vector<std::string>{"Set_Bk_Pan_Relays 0", "Set_Purge_and_Stir purge=0 stir=0",
                                        "select 1", "start 3"}));
    EXPECT_EQ(port.log, (std::vector<std::string>{"Active window - CW1:", "Save data",
                                                  "Event1 - State Change", "End Delay",
                                                  "Event1 - End Pulse", "Active window - CW4:"}));
}

// With the rotating electrode, the delay's rotation stops before the next step starts, so
// a deposition step's own rotation is not stopped by it.
TEST_F(Sequence_Runner, TheNextStepsRotationIsNotStopped) {
    settings.Cell_Stand_Type = instrument::Stand_RDE9;
    add_window(0, golb::Tech_CV);
    add_window(1, golb::Tech_LSSV);
    stands[0].RPM = 800;
    fill();
    st.Steps[0].Values = {0, 1, 0, 1, 0};
    Start(st, port);
    run_ends();
    delay_ticks(1);
    EXPECT_EQ(port.events,
              (std::vector<std::string>{
                  "start 0", "RDE_RPM 800", "Set_Purge_and_Stir purge=0 stir=1", "RDE_RPM 0",
                  "Set_Purge_and_Stir purge=0 stir=0", "RDE_RPM 0", "select 1", "start 1"}));
    EXPECT_EQ(port.events.back(), "start 1"); // nothing after the start
}

// Stop or Exit between two runs ends the sequence: the pending step end and the delay start
// nothing, and purge and stir go off.
TEST_F(Sequence_Runner, AStopBetweenRunsStartsNothing) {
    add_window(0, golb::Tech_CV);
    add_window(1, golb::Tech_CV);
    fill();
    st.Steps[0].Values = {0, 0, 0, 0, 0};
    Start(st, port);
    Run_Ended(st);
    Timer2_Tick(st, context(), port, false);
    Stop_Between_Runs(st, context(), port); // before Step_Done
    for (int i = 0; i < 6; ++i)
        if (Timer2_Tick(st, context(), port, false)) break;
    EXPECT_EQ(starts(), 1);

    // Again, now during the delay.
    port.events.clear();
    st.Steps[0].Values = {0, 5, 0, 0, 1};
    Start(st, port);
    run_ends();
    EXPECT_TRUE(st.Delay_Running);
    Stop_Between_Runs(st, context(), port);
    EXPECT_FALSE(port.timer_on);
    delay_ticks(6);
    EXPECT_EQ(starts(), 1);
    EXPECT_EQ(port.events.back(), "idle");
    EXPECT_NE(
        std::find(port.events.begin(), port.events.end(), "Set_Purge_and_Stir purge=0 stir=0"),
        port.events.end());
    EXPECT_FALSE(settings.Purge_On);
    EXPECT_EQ(port.log.back(), "# Abort #");
}

// A run start or stop at work holds the step's end back until it is done.
TEST_F(Sequence_Runner, TheStepEndWaitsForABusyRunStart) {
    add_window(0, golb::Tech_CV);
    add_window(1, golb::Tech_CV);
    fill();
    st.Steps[0].Values.Save = 0;
    Start(st, port);
    Run_Ended(st);
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(Timer2_Tick(st, context(), port, true));
    EXPECT_EQ(starts(), 1);
    EXPECT_TRUE(Timer2_Tick(st, context(), port, false));
    EXPECT_EQ(starts(), 2);
}

// A step whose data cannot be saved ends the sequence there: the next run would start over
// the unsaved data. Nothing of the step's after-run work is done, nothing is started, and
// the log says why; the window keeps its data (the save routine has told the user).
TEST_F(Sequence_Runner, AFailedStepSaveStopsTheSequence) {
    add_window(0, golb::Tech_CV);
    add_window(1, golb::Tech_CV);
    fill();
    st.Total_Sets = 2;
    st.Steps[0].Values = {1, 2, 2, 1, 1};
    st.Steps[0].Path = "/data/own.CV0";
    Start(st, port);
    port.events.clear();
    port.save_ok = false;
    run_ends();
    EXPECT_EQ(port.events, (std::vector<std::string>{"save 0 /data/Test_1_0001.CV0", "idle"}));
    EXPECT_FALSE(st.Seq_Running);
    EXPECT_FALSE(st.Delay_Running);
    EXPECT_EQ(st.Set_No, 1);
    EXPECT_EQ(st.Steps[0].Path, "/data/own.CV0");
    EXPECT_EQ(port.log.back(), "* Save failed: /data/Test_1_0001.CV0 - sequence stopped");
    delay_ticks(3);
    EXPECT_EQ(starts(), 0);

    // The last step of a set: no further set starts either.
    port.events.clear();
    port.save_ok = true;
    st.Steps[0].Values = {0, 0, 0, 0, 0};
    st.Steps[1].Values = {1, 0, 0, 0, 0};
    Start(st, port);
    run_ends(); // step 1 starts
    port.save_ok = false;
    run_ends();
    EXPECT_EQ(starts(), 2);
    EXPECT_FALSE(st.Seq_Running);
    EXPECT_EQ(port.events.back(), "idle");
}

// What RUN settles before a sequence starts: the step files it will write (the saving steps
// of this set from the selected one on, then every set after it), the file name refused as
// Run Options refuses it, and the files there already asked about once. A sequence run
// again makes the same names (the set number starts at 1 again), so its earlier files are
// asked about; a file there that was not agreed to stops the sequence before writing.
TEST_F(Sequence_Runner, RunChecksTheStepFilesBeforeTheSequenceStarts) {
    char made[] = "/tmp/quorvel_sq_XXXXXX";
    const std::string dir = ::mkdtemp(made);
    add_window(0, golb::Tech_CV);
    add_window(2, golb::Tech_CA);
    add_window(3, golb::Tech_CV);
    fill();
    st.Total_Sets = 2;
    st.Steps[1].Values.Save = 0;
    st.Step_Index = 2;
    Runner_Context c{settings, stands, -1, dir, "Zn"};
    EXPECT_EQ(Planned_Files(st, c, port),
              (std::vector<std::string>{dir + "/Zn_4_0001.CV0", dir + "/Zn_1_0002.CV0",
                                        dir + "/Zn_4_0002.CV0"}));

    // The name typed: a folder separator, or a name whose step files are too long.
    const struct {
        std::string name;
        const char* refusal;
    } names[] = {
        {"a/b", run_options::Text_Base_Name},
        {"a\\b", run_options::Text_Base_Name},
        {std::string(244, 'n'), nullptr}, // "_4_0001.CV0" makes 255 bytes
        {std::string(245, 'n'), run_options::Text_Name_Long},
    };
    for (const auto& n : names) {
        Runner_Context named{settings, stands, -1, dir, n.name};
        const save_rule::Check check = Check_Start(st, named, port);
        if (n.refusal) {
            EXPECT_EQ(check.verdict, save_rule::Verdict::Refuse) << n.name;
            EXPECT_EQ(check.text, n.refusal);
        } else {
            EXPECT_EQ(check.verdict, save_rule::Verdict::Write) << n.name;
        }
    }

    // Over nothing the sequence starts without a question and saves.
    st.Step_Index = 0;
    EXPECT_EQ(Check_Start(st, c, port).verdict, save_rule::Verdict::Write);
    auto write = [](const std::string& path) {
        if (FILE* f = std::fopen(path.c_str(), "w")) std::fclose(f);
    };
    write(dir + "/Zn_4_0002.CV0");
    write(dir + "/Zn_1_0001.CV0");
    const save_rule::Check again = Check_Start(st, c, port);
    EXPECT_EQ(again.verdict, save_rule::Verdict::Ask);
    EXPECT_EQ(again.first, dir + "/Zn_1_0001.CV0");
    EXPECT_EQ(again.existing,
              (std::vector<std::string>{dir + "/Zn_1_0001.CV0", dir + "/Zn_4_0002.CV0"}));

    // Started with the word for Zn_1_0001 only: the step over it saves; a step file that
    // turned up since then stops the sequence before its save.
    Start(st, port, {dir + "/Zn_1_0001.CV0"});
    write(dir + "/Zn_4_0001.CV0");
    port.events.clear();
    Run_Ended(st);
    for (int i = 0; i < 4; ++i)
        Timer2_Tick(st, c, port, false);
    EXPECT_EQ(port.events.front(), "save 0 " + dir + "/Zn_1_0001.CV0");
    EXPECT_TRUE(st.Seq_Running);
    port.events.clear();
    st.Step_Index = 2;
    Run_Ended(st);
    for (int i = 0; i < 4; ++i)
        Timer2_Tick(st, c, port, false);
    EXPECT_EQ(port.events, std::vector<std::string>{"idle"});
    EXPECT_FALSE(st.Seq_Running);
    ASSERT_EQ(port.warnings.size(), 1u);
    EXPECT_NE(port.warnings[0].find(dir + "/Zn_4_0001.CV0"), std::string::npos);
    EXPECT_EQ(port.log.back(), "* Save failed: " + dir + "/Zn_4_0001.CV0 - sequence stopped");
    std::system(("rm -rf '" + dir + "'").c_str());
}

// Stop or Exit during a step's delay leaves the instrument as the end of the delay would:
// the rotation and the rotating electrode's purge off, the Event-Out pulse ended, purge and
// stir off.
TEST_F(Sequence_Runner, AStopDuringTheDelayLeavesWhatAFinishedStepLeaves) {
    settings.Cell_Stand_Type = instrument::Stand_RDE9;
    add_window(0, golb::Tech_CV);
    add_window(1, golb::Tech_CV);
    stands[0].RPM = 800;
    fill();
    st.Steps[0].Values = {0, 5, 2, 1, 1};
    Start(st, port);
    run_ends();
    EXPECT_EQ(port.events, (std::vector<std::string>{"start 0", "RDE_RPM 800", "RDE_Purge_ON",
                                                     "Set_Bk_Pan_Relays 1",
                                                     "Set_Purge_and_Stir purge=1 stir=1"}));
    ASSERT_TRUE(st.Delay_Running);
    port.events.clear();
    Stop_Between_Runs(st, context(), port);
    EXPECT_EQ(port.events,
              (std::vector<std::string>{"RDE_RPM 0", "RDE_Purge_Off", "Set_Bk_Pan_Relays 0",
                                        "Set_Purge_and_Stir purge=0 stir=0", "idle"}));
    EXPECT_EQ(settings.Relay_Bits, 0);
    EXPECT_EQ(settings.RDE_RPM, 0);
    EXPECT_FALSE(settings.Purge_On);
    EXPECT_EQ(port.log.back(), "# Abort #");
    delay_ticks(6);
    EXPECT_EQ(starts(), 0);
}

// The sequence takes over the repeated-run options of the windows it runs, only while it
// runs: the steps' windows run single runs and get their options back when it ends; a
// window that is no step is never touched, and a step whose window closed gets nothing.
TEST_F(Sequence_Runner, TakesOverTheStepsRepeatedRunOptionsOnlyWhileItRuns) {
    const auto arm = [](Exp_Data& w) {
        w.BetweenExp.Auto_Save = true;
        w.BetweenExp.Series_Armed = true;
        w.BetweenExp.Run_Counter = 2;
        w.BetweenExp.Runs = 3;
    };
    Exp_Data& first = add_window(0, golb::Tech_CV);
    Exp_Data& second = add_window(2, golb::Tech_CV);
    arm(first);
    arm(second);
    fill();
    EXPECT_TRUE(first.BetweenExp.Auto_Save) << "filling the list changed a window";
    // A window made after the list was filled is no step.
    Exp_Data& other = add_window(4, golb::Tech_CV);
    arm(other);
    ASSERT_EQ(st.Count, 2);

    Start(st, port);
    for (Exp_Data* w : {&first, &second}) {
        EXPECT_FALSE(w->BetweenExp.Auto_Save);
        EXPECT_FALSE(w->BetweenExp.Series_Armed);
        EXPECT_EQ(w->BetweenExp.Run_Counter, 0);
        EXPECT_EQ(w->BetweenExp.Runs, 1);
    }
    EXPECT_TRUE(other.BetweenExp.Auto_Save);
    EXPECT_EQ(other.BetweenExp.Run_Counter, 2);
    EXPECT_EQ(other.BetweenExp.Runs, 3);

    run_ends();
    ASSERT_TRUE(st.Seq_Running);
    EXPECT_FALSE(first.BetweenExp.Auto_Save) << "given back before the sequence ended";
    Stop_Between_Runs(st, context(), port);
    for (Exp_Data* w : {&first, &second, &other}) {
        EXPECT_TRUE(w->BetweenExp.Auto_Save);
        EXPECT_TRUE(w->BetweenExp.Series_Armed);
        EXPECT_EQ(w->BetweenExp.Run_Counter, 2);
        EXPECT_EQ(w->BetweenExp.Runs, 3);
    }

    // The second step's window closes (its slot then holds another window) during a run.
    Start(st, port);
    auto replacement = std::make_unique<Exp_Data>();
    Exp_Data* in_slot = replacement.get();
    port.windows[2] = std::move(replacement);
    Give_Back_Options(st, port);
    EXPECT_TRUE(first.BetweenExp.Auto_Save);
    EXPECT_FALSE(in_slot->BetweenExp.Auto_Save);
    EXPECT_FALSE(in_slot->BetweenExp.Series_Armed);
}
