// The run sequencer: the link dialog's state machine that talks to the instrument in small
// steps. It connects at start-up, and for every run, wait or test it posts the named
// instrument commands one state per tick, in the order the instrument needs them. Between
// phases it is idle while the instrument works through a time line of its own; the
// instrument's events (handled by the receiver) choose the next state through
// Choose_State and wake it again.
//
// This file is the whole state table as plain code. Run_Tick runs one state: it writes the
// instrument settings a command reads immediately before that command, sends through the
// Sequencer_Port, and returns the next state and what to do with the timer. The link dialog
// (TLX_LinkF_Sequencer.cpp) only supplies the port and applies the result.
//
// Rule of a sending state: it sends its commands in order; when a send fails it goes to
// State_Send_Failed at once and sends nothing more in that tick; when every send succeeds it
// goes to its next state. The exceptions (sends whose result is not looked at, states that
// stay where they are to try again on the next tick while an instrument is open) are noted
// at the states.
//
// Everything here runs on the user-interface thread.
#pragma once

#include "instrument/instrument_settings.h"
#include "records/app_globals.h"
#include "records/exp_data.h"

#include <cstdint>
#include <optional>
#include <string>

namespace instrument {

// ---- states ---------------------------------------------------------------------------------

namespace lx {

constexpr int16_t Idle = -3000;     // the timer is switched off on the next tick
constexpr int16_t Send_Failed = -2; // logs "Error: Can NOT send files", then idle
constexpr int16_t Wait_Retry = -1;  // shows Retry; waits for the user

// Connection: 0 → 1 → 2 → 3 → 4 → 5 → 6 → idle.
constexpr int16_t Connect = 0;
constexpr int16_t Connect_Register = 1;
constexpr int16_t Connect_Open = 2;
constexpr int16_t Connect_Firmware = 3;

// Mercury drop (QDME stand): 80 → 84, idle until event 103.
constexpr int16_t Drop = 80;
// Deposition (LSSV, SWSV, DPSV): 90 → 94, idle until event 102.
constexpr int16_t Deposition = 90;
// Technique set-up: 100 → 101 → 102 → 103 → (1031) → 104 → 105 → Choose_State kind 4.
constexpr int16_t Setup = 100;
constexpr int16_t Setup_Stop_List = 103;
constexpr int16_t Setup_Cell_On = 105;
// Quiet time: 106 → 108, idle until event 101.
constexpr int16_t Quiet_Time = 106;
// Start of the experiment's time line: 109 → 110 → idle.
constexpr int16_t Time_Line = 109;
constexpr int16_t Time_Line_Go = 110;
// Data acquisition: 200 → 206.
constexpr int16_t DA_Run = 200;
// Between repeated runs: 300 → 302 → 303 → 305, idle until event 105.
constexpr int16_t Between_Runs = 300;
// Aborts: one state sends the technique family's abort command.
constexpr int16_t EC_Abort = 400;  // "EC_Abort_New": every technique not named below
constexpr int16_t CPE_Abort = 401; // "CPE_Abort_New": CPE
constexpr int16_t DA_Abort = 410;  // "DA_Abort": DA
// Open-circuit measurement: 500 → 505, idle while the packets are averaged; 510 ends it.
constexpr int16_t OCP_Measure = 500;
constexpr int16_t OCP_Exit = 510;
// IR-compensation test.
constexpr int16_t IR_Test = 600;
// Galvanostatic runs (CP, DSCP): 700 → 707.
constexpr int16_t Gal_Run = 700;
// Open-circuit potential run (OP): 720 → 726.
constexpr int16_t OpenC_Run = 720;
constexpr int16_t Gal_Abort = 800;   // "Gal_Abort": CP and DSCP
constexpr int16_t OpenC_Abort = 810; // "OpenC_Abort": OP
// Multi-channel acquisition (MCA): 900 → 903.
constexpr int16_t MCA_Run = 900;

} // namespace lx

// The kinds of Choose_State (TLX_LinkF::Get_LX_State) and who asks for them.
enum State_Kind : int {
    Kind_Run_Start = 0,       // the run start: the first state of the technique's run
    Kind_Drop_Over = 1,       // instrument event 103: the mercury-drop phase is over
    Kind_Deposition_Over = 2, // instrument event 102: the deposition is over
    Kind_Quiet_Over = 3,      // instrument event 101: the quiet time is over
    Kind_Cell_On = 4,         // state 105, after the cell has been switched on
    Kind_Between_Runs = 5,    // instrument event 104 in a series; a CPE condition stop in one
};

// Timer intervals.
constexpr int Tick_ms = 5;
constexpr int Pause_ms = 1000;   // state 300: one second before the next tick
constexpr int MCA_Step_ms = 500; // states 901 → 903

// Texts.
constexpr const char* Banner_Text = "Orvo Quorvel-EC - Ver. 2.12.76_USB, Please wait";
constexpr const char* Connected_Text = "Orvo Quorvel - EC - OK";
constexpr const char* Version_Caption_Text = "Orvo Quorvel-EC - Ver. 2.12.76_USB";
constexpr const char* Send_Failed_Text = "Error: Can NOT send files";
constexpr const char* FW_Failed_Log_Text = "ERROR : Send_File : FW_Ver_N";
constexpr const char* FW_Failed_Status_Text = "ERROR : Send_File : FW_Ver_N - Call Orvo";
constexpr const char* Fast_Trigger_Text = "Waiting for 'FAST' Ext-Trigger";

// ---- what the states read and write -------------------------------------------------------

// What one tick or one choice works on. Running is the window of Run_Slot (null when there
// is none: the run states then send records that are refused and end in State_Send_Failed).
// The flags at the end are the dialog's own and are written back by the caller.
struct Sequencer_Context {
    Exp_Data* Running;              // the running window's records
    App_Globals& Globals;           // Run_Active, Run_Starting, Cell_E, Stand_Params, …
    Instrument_Settings& Settings;  // Cell_Stand_Type, Purge_On, Stir_On, RDE_RPM, Client_ID
    int32_t Dev_ID = -1;            // the dialog's device id
    bool Drop_Done = false;         // the drop phase has sent the initial conditions
    bool Report_Form_Tried = false; // state 2 has run once since the program started
    // Since the run start (Choose_State kind 0): a record that switches the cell on has been
    // sent (Switches_Cell_On), and the name of the last record whose send failed.
    bool Cell_Switched_On = false;
    std::string Failed_Record;
};

// What the states do to the world besides the settings: sending and the link dialog's and
// other forms' displays. The link dialog implements it; tests record it.
class Sequencer_Port {
public:
    virtual ~Sequencer_Port() = default;
    // Builds and posts the named record; true when the link library accepted it.
    virtual bool Send(const std::string& name, bool need_reply) = 0;
    // A line on top of the link dialog's log.
    virtual void Log(const std::string& text) = 0;
    // A panel of the main window's status bar.
    virtual void Main_Panel(int index, const std::string& text) = 0;
    virtual void Main_Caption(const std::string& text) = 0;
    // The connection routines; each returns the state it chose (2 or −1, 3 or −1).
    virtual int16_t Register_Client() = 0;
    virtual int16_t Open_Device() = 0;
    virtual void Create_Report_Form() = 0;
    // Main status panel 2: "USB".
    virtual void Show_Link_Status_USB() = 0;
    // The end of a successful connection: the animation stops, the link dialog closes and
    // the manual I/O dialog selects the Q5 stand.
    virtual void Finish_Connection() = 0;
    // The link dialog's Retry button appears.
    virtual void Show_Retry() = 0;
    // A line in the running window's log.
    virtual void Run_Log(const std::string& text) = 0;
    // The "Please Wait" dialog closes when it is showing.
    virtual void Close_Please_Wait() = 0;
    // A phase that failed to start: the quiet and deposition countdowns end and "Please
    // Wait" closes (the receiver would otherwise show it again on its next tick).
    virtual void Abandon_Waits() = 0;
    // A run whose set-up could not be sent (`record`, the record that failed) does not run:
    // it ends at once on the host without any data (Run_Active clear, the waits and the
    // receiver's watch for the next event ended, the window's data left as they are) and
    // the user is told which record failed.
    virtual void End_Failed_Run(const std::string& record) = 0;
    // The receiver's open-circuit flag: while set, data packets are averaged, not stored.
    virtual void Set_OCP_Measuring(bool on) = 0;
};

// What the link dialog does after a tick.
struct Tick_Result {
    int16_t Next = lx::Idle;        // the new LX_State
    std::optional<int> Interval_ms; // the timer's new interval
    bool Stop_Timer = false;        // the timer goes off (idle, or waiting for Retry)
};

// Runs the state `state` once.
//
// A failed send during a run's set-up ends the run attempt in the failure state: nothing
// more of the set-up goes out and Sequencer_Port::End_Failed_Run ends the run on the host.
// When a record of this run had already switched the cell on, the technique's abort state
// (abort_state) follows to switch it off again; otherwise nothing more is sent.
Tick_Result Run_Tick(int16_t state, Sequencer_Context& c, Sequencer_Port& port);

// The records that switch the cell (or its working or reference electrode) on, at once or
// from a stored list: "Cell_on_Static", "Cell_On_New", "CPE_Aux_Ref_ON", "CPE_W1_On",
// "MCCA_W1_On", "Gal_Cell_ON", "OpenC_Cell_ON", "DA_Cell_ON".
bool Switches_Cell_On(const std::string& name);

// The first state of a phase (TLX_LinkF::Get_LX_State without the timer). Sends the
// accessory commands that belong to the choice (their results are not looked at) and
// returns the state. Kinds outside 0..5 give idle; kind 0 without a running window too.
//
// Kinds 1 to 4 belong to a run in progress: when no run is active (Run_Active clear, or no
// running window) they send nothing and give nullopt, "leave the sequencer as it is", so
// that an event that arrives after a stop can neither switch the cell on again nor replace
// the abort state the stop has just set. Kind 5 is not tied to an active run: the
// between-runs phase starts after a run has ended.
std::optional<int16_t> Choose_State(int kind, Sequencer_Context& c, Sequencer_Port& port);

// One of the states that send a technique family's abort (EC_Abort .. OpenC_Abort).
bool Is_Abort_State(int16_t state);

// Whether the window runs MCCA waiting for the fast external trigger.
bool Is_MCCA_Fast(const Exp_Data& w);

// The potential the drop phase applies (state 80) before "Cell_on_Static": the technique's
// initial potential; nullopt for a technique without one (DA), which keeps Cell_E.
std::optional<int16_t> Drop_Potential(const Exp_Data& w);

} // namespace instrument
