/*
 * Runs the wait between the runs of a series through three functions that share one
 * Between_Runs_Wait. Begin_Between_Runs arms the countdown and returns the window's rows,
 * Between_Runs_Second is called once a second and ends the wait when the count drops below 1, and
 * Abort_Between_Runs ends it early. Aborted is set only by the abort, and it stops the closing
 * tick from marking a run as starting.
 */
#include "instrument/between_runs.h"

#include "instrument/run_start.h"

namespace instrument {

Between_Runs_Rows Begin_Between_Runs(Between_Runs_Wait& wait, const BetweenExp& b,
                                     const StandParameters& stand, Instrument_Settings& s,
                                     Between_Runs_Port& port) {
    wait.Delay = b.Delay;
    // The count starts equal to the delay, so the first tick sees Count == Delay and leaves Abort
    // disabled. With Delay 5, ticks 2 to 5 enable Abort and the fifth brings the count to 0 and
    // closes; with Delay 0 the first tick closes at once.
    wait.Count = b.Delay;
    wait.Aborted = false;
    wait.Running = true;
    // The electrode is spun only when there is a delay to spin through, but the stop at the end of
    // the wait does not check the delay.
    if (b.Stir == 1 && b.Delay > 0 && s.Cell_Stand_Type == Stand_RDE9) {
        s.RDE_RPM = stand.RPM;
        port.Send("RDE_RPM");
    }
    Between_Runs_Rows rows;
    rows.Delay = std::to_string(b.Delay);
    rows.Runs = std::to_string(b.Runs);
    rows.Start_Run_Number = std::to_string(b.Start_Run_Number);
    // The next run number is the series start plus the runs already counted, e.g. start 3 with
    // counter 2 shows 5.
    rows.Next_Run_Number = std::to_string(b.Start_Run_Number + b.Run_Counter);
    return rows;
}

Between_Runs_Tick Between_Runs_Second(Between_Runs_Wait& wait, const BetweenExp& b,
                                      Instrument_Settings& s, App_Globals& g,
                                      Between_Runs_Port& port) {
    Between_Runs_Tick t;
    t.Abort_Enabled = wait.Count < wait.Delay;
    --wait.Count;
    // Any count of 1 or more keeps waiting; an abort's −1, decremented again by a late tick, still
    // falls through to the close.
    if (wait.Count >= 1) return t;
    wait.Running = false;
    if (b.Stir == 1 && s.Cell_Stand_Type == Stand_RDE9) {
        s.RDE_RPM = 0;
        port.Send("RDE_RPM");
    }
    // A run that has started meanwhile (the instrument ended the wait first) is not starting.
    if (!wait.Aborted && !g.Run_Active) g.Run_Starting = true;
    t.Close = true;
    return t;
}

void Abort_Between_Runs(Between_Runs_Wait& wait, BetweenExp& b, int tech, App_Globals& g,
                        Between_Runs_Port& port) {
    // −1 makes any tick that still arrives go straight to the closing branch.
    wait.Count = -1;
    wait.Aborted = true;
    g.Run_Starting = false;
    g.Run_Active = false;
    port.Main_Panel(1, "Cell - OFF");
    // The start number moves past the runs already finished, so a restarted series does not reuse
    // their numbers; the sum is narrowed back to int16_t.
    b.Start_Run_Number = static_cast<int16_t>(b.Start_Run_Number + b.Run_Counter);
    port.Show_Run_Option_Numbers(b.Start_Run_Number, b.Runs);
    b.Run_Counter = 0;
    b.Series_Armed = false;
    port.Start_Sequencer(abort_state(tech), Between_Runs_Abort_ms);
    port.Run_Log("Abort Run - Between Exp");
    port.Run_Log("* Cell OFF");
    port.Link_Log_Append("* Cell OFF");
}

} // namespace instrument
