// The step list and the step runner of the "Sequential Techniques" window, apart from the
// form: up to six experiment windows run one after another as the steps of a sequence; after
// each run a step may save its data under a generated name, switch the back-panel event
// output, stir or rotate and purge, and wait a delay; the whole list may repeat as numbered
// sets with the scan rate (sweeps) or the potential (CPE, DCPA) stepped from set to set.
//
// The runner never waits in a nested loop: the end of a run starts Timer2 (Run_Ended), whose
// ticks call Step_Done; a delay is counted down by the one-second Delay_Tick, which finishes
// the step. A sequence stopped between two runs (Stop, Exit) ends there and starts nothing.
#pragma once

#include "instrument/instrument_settings.h"
#include "instrument/sequence_file.h"
#include "records/save_rule.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Exp_Data;

namespace sequence {

extern const std::array<int16_t, 13> SR_125;

extern const char* const Text_Delay_Range; // "Error: Time Delay Range: 1 to 3600 Sec"
extern const char* const Text_Runs_Range;  // "Error: Total number of runs Range: 2 to 9999"
extern const char* const Text_Inc_Range;   // "Error: E Range: -1000 to 1000"
extern const char* const Text_No_Window;   // no experiment window to make steps of

// One step: its window's slot and its own values and data path.
struct Step {
    int16_t Slot = -1;
    Step_Values Values;
    std::string Path;
};

// A window's repeated-run options while the sequence runs it: a step's run is one run, never
// a series of its own, so the sequence takes them over (cleared, one run asked for) and gives
// them back as they were when it ends.
struct Taken_Options {
    const Exp_Data* Window = nullptr; // null: nothing taken from this slot
    bool Series_Armed = false;
    bool Auto_Save = false;
    int16_t Run_Counter = 0;
    int16_t Runs = 1;
};

struct State {
    int16_t Total_Sets = 1;
    int16_t Set_No = 1;
    int16_t Step_Index = -1; // selected or running step; -1 none
    bool Seq_Running = false;
    int16_t Delay_Left = 0;
    bool Delay_Running = false;
    int16_t Tick_Count = 0;
    bool Switched_Purge_Stir = false; // the finishing step switched purge or stir on
    int16_t Count = 0;                // steps in the list
    std::array<Step, Max_Steps> Steps{};
    // The step files that existed when the sequence started and that the user agreed to
    // replace; any other existing name stops the sequence before its save.
    std::vector<std::string> Replace_Agreed;
    // By slot: what the running sequence has taken from the window.
    std::array<Taken_Options, Max_Steps> Taken{};
};

// The world of the runner: the windows, the commands, the log and the form.
class Runner_Port {
public:
    virtual ~Runner_Port() = default;
    // The experiment window of a slot, or null.
    virtual Exp_Data* Window(int slot) = 0;
    // Saves the data of the window of `slot` (that window, whichever is active) to `path`.
    virtual bool Save_Step(int slot, const std::string& path) = 0;
    virtual void Send(const std::string& name) = 0;
    virtual void Log(const std::string& line) = 0;
    // The step becomes the selected line (and its values are shown).
    virtual void Select(int index) = 0;
    // The run of the window of `slot` is started (activated, then the main RUN).
    virtual void Start_Run(int slot) = 0;
    // The delay edit shows the seconds left.
    virtual void Show_Delay(int16_t seconds) = 0;
    // The delay's one-second timer on or off.
    virtual void Delay_Timer(bool on) = 0;
    // The sequence is idle again: RUN caption "Run", step panel, Save and Load enabled.
    virtual void Show_Idle() = 0;
    // A message that does not block (the runner works from timer ticks).
    virtual void Warn(const std::string& text) = 0;
};

// What Step_Done reads besides the state.
struct Runner_Context {
    instrument::Instrument_Settings& Settings;
    const std::array<StandParameters, 7>& Stand_Params;
    int16_t Run_Slot = -1;
    std::string Folder; // the step files' folder, as the file system's bytes
    std::string Name;   // the step files' base name, likewise
};

// ---- the list ----

// The step's technique short name from the window: the file extension without its last
// character ("CV" from "CV0").
std::string Short_Name(int16_t tech);
// "CW" + (slot + 1) + " : " + short name, then the step's options.
std::string Step_Text(const Step& s, int16_t tech, int16_t stand_type);
// The steps made from the open windows (slots 0..5 in order): Total_Sets and Set_No 1. The
// caller clears each window's repeated-run flags. False when there is none.
bool Fill_Step_List(State& st, const std::array<Exp_Data*, 6>& windows);
// A new step for the window of `slot` at the end of the list (fewer than six steps): saved
// by default, so that its line and what it does agree.
bool Add_Step(State& st, int16_t slot, const std::string& path);
// The selected step removed; the later steps move up. Returns the new selection (-1 none).
int Delete_Step(State& st);
// The selected step trades places with the one before / after it; the selection follows.
bool Move_Up(State& st);
bool Move_Down(State& st);

// ---- the settings of the selected step ----

void Toggle_Save(State& st);
// Event Out: a step with no delay gets one second. Returns the delay then.
int16_t Apply_Event(State& st, int16_t item);
// Delay (kind 1: 1..3600), stir and purge; the message on failure.
std::optional<std::string> Apply_Delay(State& st, const std::string& delay, bool stir, bool purge);
// "Continuous Run" unticked: one set, no increments anywhere. The steps' event outputs stay:
// they belong to every run, not to the sets.
void Reset_Continuous(State& st);

struct Increment_Input {
    std::string Runs, SR_mv, E_mv;
    bool SR_Enabled = false, E_Enabled = false; // the edits are enabled
    bool SR125 = false, SRmv = false, EInc = false;
};
struct Increment_Outcome {
    int Failed = 0; // 1 the runs, 2 the scan-rate increment, 3 the potential increment
    std::string Message;
};
// The increments "Apply" of the selected step, whose window is `w` (may be null).
Increment_Outcome Apply_Increments(State& st, Exp_Data* w, const Increment_Input& in);

// The techniques whose scan rate (CV, LSV, LSSV) or applied potential (CPE, DCPA) a continuous
// step increments from run to run.
bool Varies_Scan_Rate(int16_t tech);
bool Varies_E_Applied(int16_t tech);
// The window's scan rate (CV, LSV, LSSV) or applied potential (CPE, DCPA); null for others.
int16_t* Scan_Rate_Of(Exp_Data& w);
int16_t* E_Applied_Of(Exp_Data& w);

// ---- running ----

// The generated data path of a step: folder + "/" + name + "_" + (slot + 1) + "_" + set
// number to four digits + "." + the technique's extension.
std::string Step_File_Name(const std::string& folder, const std::string& name, int16_t slot,
                           int16_t set_no, int16_t tech);

// Every step file a sequence started now at the selected step will save, in order: the
// saving steps of the current set from the selected one on, then all saving steps of each
// later set.
std::vector<std::string> Planned_Files(const State& st, const Runner_Context& c, Runner_Port& port);
// What RUN must settle before the sequence starts: the file name typed is refused as Run
// Options refuses it (a folder separator, or step file names longer than the file system
// takes); else the step files are checked by the rule of the program's own saves
// (records/save_rule.h): an existing one is asked about once, a read-only one refused.
save_rule::Check Check_Start(const State& st, const Runner_Context& c, Runner_Port& port);

// RUN pressed while no run is active: the sequence takes over the repeated-run options of
// the windows it runs (and of no other) and starts at the selected step.
// `agreed`: the existing step files the user agreed to replace (Check_Start's existing
// names).
void Start(State& st, Runner_Port& port, std::vector<std::string> agreed = {});
// The windows' repeated-run options given back as they were before the sequence ran (a
// window that has closed meanwhile is left alone); nothing is taken after this. Called
// wherever a sequence ends: its last step, a stop, an abort, its window closing.
void Give_Back_Options(State& st, Runner_Port& port);
// Stop pressed, or Exit, while the sequence runs but no run is active (between two steps):
// the sequence ends there; a delay's purge and stir go off; nothing is started.
void Stop_Between_Runs(State& st, const Runner_Context& c, Runner_Port& port);
// The end of a run (or an abort): Tick_Count 0; the caller starts Timer2.
void Run_Ended(State& st);
// A Timer2 tick: true when the caller should stop Timer2 (the fourth tick, whose Step_Done
// ran, or a sequence no longer running). run_busy: a run start or stop is at work (the tick
// waits for the next one).
bool Timer2_Tick(State& st, const Runner_Context& c, Runner_Port& port, bool run_busy);
// After a step's run: save, accessories, event output, purge and stir, and the delay (its
// countdown started) or, without a delay, the next step at once.
void Step_Done(State& st, const Runner_Context& c, Runner_Port& port);
// The delay's one-second tick: at 0 the step is finished and the next one started.
void Delay_Tick(State& st, const Runner_Context& c, Runner_Port& port);

} // namespace sequence
