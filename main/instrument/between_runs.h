// The wait between the runs of a series: the countdown of the delay, the rotating electrode
// spun during it when the series stirs, and the user's abort of the series. The decisions are
// plain functions over the running window's series record; what they do to the world goes
// through a Between_Runs_Port (the between-runs window implements it, tests record it).
#pragma once

#include "instrument/instrument_settings.h"
#include "records/app_globals.h"
#include "records/exp_data.h"

#include <cstdint>
#include <string>

namespace instrument {

class Between_Runs_Port {
public:
    virtual ~Between_Runs_Port() = default;
    // Builds and posts the named record; true when the link library accepted it.
    virtual bool Send(const std::string& name) = 0;
    // LX_State := state, the sequencer's timer at interval_ms and on.
    virtual void Start_Sequencer(int16_t state, int interval_ms) = 0;
    // A line in the running window's log; a line below the last of the link dialog's log.
    virtual void Run_Log(const std::string& text) = 0;
    virtual void Link_Log_Append(const std::string& text) = 0;
    // Main status panel.
    virtual void Main_Panel(int index, const std::string& text) = 0;
    // The run-options dialog's start-number and run-count edits.
    virtual void Show_Run_Option_Numbers(int16_t start_run_number, int16_t runs) = 0;
};

// The countdown.
struct Between_Runs_Wait {
    int Count = 0;        // seconds left; −1: the wait is over (abort, or the instrument's end)
    int Delay = 0;        // the series' delay, s
    bool Aborted = false; // the user ended the series
    bool Running = false; // the one-second timer runs
};

// The rows of the window.
struct Between_Runs_Rows {
    std::string Delay, Runs, Start_Run_Number, Next_Run_Number;
};

// Interval the sequencer's timer keeps after an abort until the next phase sets its own.
constexpr int Between_Runs_Abort_ms = 25;

// The window shows: the count starts at the delay; with the series stirring, a delay and the
// RDE9 stand, the electrode turns at the slot's rate ("RDE_RPM").
Between_Runs_Rows Begin_Between_Runs(Between_Runs_Wait& wait, const BetweenExp& b,
                                     const StandParameters& stand, Instrument_Settings& s,
                                     Between_Runs_Port& port);

// One second: whether "Abort Run" is enabled (after the first second), and whether the wait
// is over (the count below 1): then the electrode stops, Run_Starting is set unless the
// series was aborted, and the window closes.
struct Between_Runs_Tick {
    bool Abort_Enabled = false;
    bool Close = false;
};
Between_Runs_Tick Between_Runs_Second(Between_Runs_Wait& wait, const BetweenExp& b,
                                      Instrument_Settings& s, App_Globals& g,
                                      Between_Runs_Port& port);

// "Abort Run": the series ends. The finished runs stay saved; the start number moves past
// them, the counter restarts and the series is disarmed; the run is off; the sequencer
// sends the technique's own abort (the same as a stop of that technique's run).
void Abort_Between_Runs(Between_Runs_Wait& wait, BetweenExp& b, int tech, App_Globals& g,
                        Between_Runs_Port& port);

} // namespace instrument
