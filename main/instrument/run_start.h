// The decisions of the run start and stop (TMainForm::RunStopBtnClick): what a press of RUN
// does, how the window is prepared for a run, the countdowns of the waits, the window's
// caption and default name, the technique's abort phase and what a stopped run keeps.
//
// Plain functions over the window's records, the globals and the instrument settings; the
// main window carries out what they decide (messages, sends, timers, drawing).
#pragma once

#include "instrument/instrument_settings.h"
#include "records/app_globals.h"
#include "records/exp_data.h"

#include <cstdint>
#include <string>

namespace instrument {

// What the run start and stop keeps between calls (user-interface thread only).
struct RunControlState {
    // Set while a run start or stop works, including its waits for the open-circuit
    // measurement and the external trigger; the sequence window waits for it to clear.
    bool Run_Busy = false;
    // The folder a series' runs are saved in, fixed when its first run starts: opening a
    // file meanwhile moves the working folder, not the series.
    std::string series_dir;
    // The slot whose series under way had its file names checked since Auto Save was on
    // (-1 none): a series that gets Auto Save between its runs is checked at its next run.
    int series_checked_slot = -1;
};

RunControlState& run_control();
// Puts run_control() back to its start state (for tests).
void reset_run_control();

// ---- texts ------------------------------------------------------------------------------

extern const char* const text_hcb9_refusal; // "Error in HCB9 setting: Run is disabled …"
extern const char* const text_no_ch2_board; // "Do not have 2nd Analog board to run"
extern const char* const text_ext_trigger;  // "Waiting for Ext-Trigger"
extern const char* const text_ocp_failed;   // the open-circuit measurement gave no value
extern const char* const text_ocp_in_hand;  // RUN while an open-circuit measurement is in hand

// ---- what a press of RUN does -----------------------------------------------------------

enum class RunRequest {
    Ignore,     // nothing at all (no window or no instrument for a start; a start waiting)
    RefuseHcb9, // the window's HCB9 flag differs from the setting: text_hcb9_refusal
    RefuseCh2,  // a two-channel technique without the second board: text_no_ch2_board
    RefuseOcp,  // an open-circuit measurement is measuring or ending: text_ocp_in_hand
    Start,
    Stop,
};

struct RunRequestInput {
    bool Run_Active = false;
    bool Run_Busy = false;   // a start is still under way (waiting for OCP or trigger)
    bool has_window = false; // the active slot holds an experiment window 0..5
    bool instrument_open = false;
    int16_t Tech = 0;      // of the active window
    int16_t HCB9_Flag = 0; // of the active window
    int16_t HCB9_Setting = 0;
    bool Has_Ch2_Board = false;
    bool Open_Circuit = false; // open_circuit_in_hand(): a measurement measures or is ending
};

// A stop is never refused: whatever the active window's HCB9 flag, the state of the last
// parameter check or the instrument, a running run can be stopped (the host side is tidied
// even when the abort cannot be sent). A start needs an active window and an open
// instrument, and is refused for an HCB9 mismatch (CV, LSV, CA, CPE, DCPA) or a missing
// second board (MCA, MCCV, MCCA). A press while a start is still waiting does nothing. While
// an open-circuit measurement measures or its end has not yet gone out, a start is refused:
// its readings still come, and the run would store them as its own data.
RunRequest decide_run_request(const RunRequestInput& in);

// ---- preparing the window -----------------------------------------------------------------

// The counters of a new run: Peak_Count, Peak_Count2, Points_Received and Points_Expected
// 0, the CA and MCCA fits (Reg_Results) 0; the live plot starts afresh (Last_Plotted 0,
// Point_Index −1).
void reset_run_counters(Exp_Data& w);

// The plain view of a new run: no data yet, CA without its regression view, CV showing its
// data rather than a transform, SW and SWSV showing the difference.
void reset_run_view(Exp_Data& w);

// Writes the measured open-circuit potential (mV) into the technique's starting potential:
// E_Initial of CV, LSV, SW, NP, DP, SCP and MCCV; E_Start of CA and MCCA; E_Applied of CPE
// and DCPA. False for the other techniques, which keep theirs.
bool set_start_potential(Exp_Data& w, int16_t mv);

// ---- the waits ------------------------------------------------------------------------------

// The countdowns a run sets up, in quarter seconds.
struct CountdownSetup {
    bool sets_quiet = false; // Quiet_Count and Quiet_Counting are set
    int16_t Quiet_Count = 0;
    bool Quiet_Counting = false;
    bool sets_dep = false; // Dep_Count and Dep_Counting are set
    int16_t Dep_Count = 0;
    bool Dep_Counting = false;
};

// Quiet time for CV, LSV, CA, CPE, DCPA, SW, NP, DSCP, DP, SCP, MCCV; quiet and deposition
// time for LSSV, SWSV, DPSV; MCCA counts only at least 1 s and not for a fast-trigger run;
// CP, OP, MCA and DA have none.
CountdownSetup countdowns_for(const Exp_Data& w);

// ---- naming ---------------------------------------------------------------------------------

// A run number in four digits: leading zeros below 1000, unchanged from 1000 on.
std::string run_number_text(int number);

// The caption of a window about to run: "CW" + (slot + 1) + " - " and, with the series clear,
// "Test" + (slot + 1), with it armed Base_Name + the run's number (Start_Run_Number + run
// counter, four digits); then "." and the technique's extension.
std::string run_caption(const Exp_Data& w, int slot);

// ---- the stop ---------------------------------------------------------------------------------

// The sequencer's abort state of the technique: 800 CP and DSCP, 401 CPE, 810 OP, 410 DA,
// 400 every other technique.
int16_t abort_state(int tech);

// A stopped series: with it armed and not ended by a run's own end condition, the start
// number moves on past the stopped run (Start_Run_Number + run counter + 2), the counter
// restarts and the series is disarmed. True when it changed (the run-options dialog shows
// the new numbers).
bool series_on_stop(BetweenExp& b, bool cpe_cond_stop);

// What the sequencer does after a stop. A run of a series that ended by its own end
// condition (cond_stop: CPE's current or charge condition, CP's potential limit) is one of
// the series' runs: with runs after it the series goes on to the between-runs phase, a CP
// run's time line first halted with "Gal_Abort" (a CPE run has left its own with
// "CPE_Exit_on_Condition"). Every other stop, the last run of a series included, sends the
// technique family's abort.
struct StopPhase {
    bool between_runs = false;
    const char* halt = nullptr; // sent before the between-runs phase; null: nothing
    int16_t abort_state = 0;    // the abort state when not between_runs
};
StopPhase stop_phase_of(int tech, const BetweenExp& b, bool cond_stop);

// A stop during the deposition: purge and stir as the deposition had them (stir inverted for
// the QDME stand), for "Set_Purge_and_Stir".
void lines_after_deposition(const EXParameters& ex, Instrument_Settings& settings);

// What a stopped run keeps.
struct KeptRun {
    bool Has_Data = false;
    int32_t Points_Received = 0; // the last index kept (−1 when nothing came)
    std::string abort_line;      // "Abort Run, [" + expected + ", " + received + "]"
};

// Keeps what was received: Has_Data when a whole point came, Points_Received the last whole
// point (a pulse run stopped between the two samples of a pair does not
// keep that pair's point), and every later entry up to
// Points_Expected of Raw_Data and Y_Data (for MCA also the slot's Aux_Data_1) set to 0, so
// that nothing of an earlier run shows behind the stopped one. Indices stay within the
// arrays whatever Point_Index and Points_Expected hold.
KeptRun keep_received(Exp_Data& w, App_Globals& g, int slot);

} // namespace instrument
