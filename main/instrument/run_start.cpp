/*
 * Holds the host-side steps of starting and stopping a run. A press of RUN is first classified
 * (stop, ignore, refuse or start); a start then clears the window's counters and view, may set its
 * start potential from a measured value, and arms the deposition and quiet countdowns. Captions
 * name the run, and at a stop the abort state, the between-runs choice, the series numbering and
 * the kept points are worked out. The only shared state is the RunControlState returned by
 * run_control.
 */
#include "instrument/run_start.h"

#include "records/golb_var.h"
#include "records/technique_table.h"

#include <algorithm>
#include <limits>

namespace instrument {

using namespace golb;

// One instance, built on the first call and shared by every caller; reset_run_control replaces it
// with a default-constructed value.
RunControlState& run_control() {
    static RunControlState state;
    return state;
}

void reset_run_control() {
    run_control() = RunControlState{};
}

const char* const text_hcb9_refusal = "Error in HCB9 setting: Run is disabled for this Experiment";
const char* const text_no_ch2_board = "Do not have 2nd Analog board to run";
const char* const text_ext_trigger = "Waiting for Ext-Trigger";
const char* const text_ocp_failed =
    "Error: No Open Circuit Potential was measured - the run is not started";
const char* const text_ocp_in_hand =
    "An Open Circuit Potential measurement is still under way: Exit it and wait for its end "
    "before starting a run";

// ---- what a press of RUN does ---------------------------------------------------------------

RunRequest decide_run_request(const RunRequestInput& in) {
    // The order of the checks decides the answer. A press during a run always stops it, whatever
    // else holds. Refusals are tested in order: OCP, then HCB9, then the second board. So a run
    // that fails both the HCB9 and board checks reports only HCB9.
    if (in.Run_Active) return RunRequest::Stop;
    if (in.Run_Busy || !in.has_window || !in.instrument_open) return RunRequest::Ignore;
    if (in.Open_Circuit) return RunRequest::RefuseOcp;
    // The techniques that use the HCB9 current ranges need the window's HCB9 flag to match.
    if (technique::has(in.Tech, technique::HCB9) && in.HCB9_Flag != in.HCB9_Setting)
        return RunRequest::RefuseHcb9;
    if (technique::has(in.Tech, technique::Second_Channel) && !in.Has_Ch2_Board)
        return RunRequest::RefuseCh2;
    return RunRequest::Start;
}

// ---- preparing the window -------------------------------------------------------------------

void reset_run_counters(Exp_Data& w) {
    // Nothing derived from the earlier data stays with the new run's: no peaks of either
    // channel, no fits.
    w.EXParameters.Peak_Count = 0;
    w.EXParameters.Peak_Count2 = 0;
    // The fit results of both CA and MCCA are cleared, whichever technique the window runs.
    w.CAParameters.Reg_Results.fill(0.0);
    w.MCCAParameters.Reg_Results.fill(0.0);
    w.EXParameters.Points_Received = 0;
    w.EXParameters.Points_Expected = 0;
    w.Last_Plotted = 0;
    // -1 means no point has been received yet for the new run.
    w.Point_Index = -1;
}

void reset_run_view(Exp_Data& w) {
    w.Has_Data = false;
    switch (w.EXParameters.Tech) {
    case Tech_CA:
        w.CAParameters.Reg_On = 0;
        break;
    case Tech_CV:
        w.CVParameters.View = 0;
        break;
    default:
        // Forward, reverse and difference: a new run shows the difference.
        if (technique::has(w.EXParameters.Tech, technique::Forward_Reverse))
            w.EXParameters.Channel_View = 0;
        break;
    }
}

// Returns false without writing for deposition techniques, for MCA, and for a technique that has
// no initial-potential field; returns true only after writing mv.
bool set_start_potential(Exp_Data& w, int16_t mv) {
    // The stripping techniques (they start with a deposition) and MCA do not start from the
    // open-circuit potential.
    const int16_t tech = w.EXParameters.Tech;
    if (technique::has(tech, technique::Deposition) || tech == Tech_MCA) return false;
    int16_t* e = Initial_Potential_Field(w);
    if (!e) return false;
    *e = mv;
    return true;
}

// ---- the waits ------------------------------------------------------------------------------

namespace {

// Converts to four counts per second, clamped to int16. For example, 10 s gives 40, 9000 s gives
// 32767 instead of overflowing, and -9000 s gives -32768.
int16_t quarters(int16_t seconds) {
    return static_cast<int16_t>(std::clamp<int32_t>(int32_t{seconds} * 4,
                                                    std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

} // namespace

CountdownSetup countdowns_for(const Exp_Data& w) {
    const auto& ex = w.EXParameters;
    CountdownSetup c;
    switch (ex.Tech) {
    case Tech_CP:
    case Tech_OP:
    case Tech_MCA:
    case Tech_DA:
        // These techniques get a default CountdownSetup: neither countdown is set.
        return c;
    case Tech_MCCA:
        c.sets_quiet = true;
        c.Quiet_Count = quarters(ex.Quiet_Time);
        // In MCCA the quiet countdown runs only for at least one second and only when
        // Ext_Trigger_Mode is not 1; the count is stored either way.
        c.Quiet_Counting = ex.Quiet_Time >= 1 && w.MCCAParameters.Ext_Trigger_Mode != 1;
        return c;
    default:
        if (technique::has(ex.Tech, technique::Deposition)) {
            c.sets_dep = true;
            c.Dep_Count = quarters(ex.Dep_Time);
            c.Dep_Counting = ex.Dep_Time > 0;
        }
        c.sets_quiet = true;
        c.Quiet_Count = quarters(ex.Quiet_Time);
        c.Quiet_Counting = ex.Quiet_Time > 0;
        return c;
    }
}

// ---- naming ---------------------------------------------------------------------------------

std::string run_number_text(int number) {
    std::string text = std::to_string(number);
    // Pads 0 to 999 to four digits: 7 gives "0007". Values of 1000 and up, and negative values,
    // are unchanged, so -5 stays "-5".
    if (number >= 0 && number < 1000) text.insert(0, 4 - text.size(), '0');
    return text;
}

std::string run_caption(const Exp_Data& w, int slot) {
    const int16_t tech = w.EXParameters.Tech;
    const std::string ext = technique::row(tech).extension;
    const std::string number = std::to_string(slot + 1);
    const BetweenExp& b = w.BetweenExp;
    // With a series armed, base "Run", start 5 and counter 2 give "Run0007". Otherwise slot 0
    // gives "Test1", and the caption becomes "CW1 - Test1." followed by the technique's extension.
    const std::string name = b.Series_Armed
                                 ? b.Base_Name + run_number_text(b.Start_Run_Number + b.Run_Counter)
                                 : "Test" + number;
    return "CW" + number + " - " + name + "." + ext;
}

// ---- the stop ---------------------------------------------------------------------------------

int16_t abort_state(int tech) {
    // These numbers are lx::Gal_Abort, CPE_Abort, OpenC_Abort, DA_Abort and EC_Abort.
    switch (tech) {
    case Tech_CP:
    case Tech_DSCP:
        return 800;
    case Tech_CPE:
        return 401;
    case Tech_OP:
        return 810;
    case Tech_DA:
        return 410;
    default:
        return 400;
    }
}

StopPhase stop_phase_of(int tech, const BetweenExp& b, bool cond_stop) {
    StopPhase p;
    // A condition stop in a series of more than one run goes to the between-runs phase with no
    // abort state. Only CP also names "Gal_Abort" to halt.
    if (cond_stop && b.Runs > 1) {
        p.between_runs = true;
        if (tech == Tech_CP) p.halt = "Gal_Abort";
        return p;
    }
    p.abort_state = abort_state(tech);
    return p;
}

bool series_on_stop(BetweenExp& b, bool cpe_cond_stop) {
    if (!b.Series_Armed || cpe_cond_stop) return false;
    // Start 5 with counter 3 becomes 10. An unarmed series or a CPE condition stop leaves b
    // untouched and returns false.
    b.Start_Run_Number = static_cast<int16_t>(b.Start_Run_Number + b.Run_Counter + 2);
    b.Run_Counter = 0;
    b.Series_Armed = false;
    return true;
}

void lines_after_deposition(const EXParameters& ex, Instrument_Settings& settings) {
    settings.Purge_On = ex.Purge_Dep;
    // On the QDME/SMDE stand the stir line is the inverse of the deposition stir flag.
    settings.Stir_On = settings.Cell_Stand_Type == Stand_QDME_SMDE ? !ex.Stir_Dep : ex.Stir_Dep;
}

KeptRun keep_received(Exp_Data& w, App_Globals& g, int slot) {
    auto& ex = w.EXParameters;
    const int32_t index = w.Point_Index;

    KeptRun k;
    k.Points_Received = technique::last_whole_point(ex.Tech, index);
    // A negative last whole point means nothing was kept, so Has_Data goes false.
    k.Has_Data = k.Points_Received >= 0;
    w.Has_Data = k.Has_Data;
    ex.Points_Received = k.Points_Received;
    k.abort_line = "Abort Run, [" + std::to_string(ex.Points_Expected) + ", " +
                   std::to_string(k.Points_Received) + "]";

    // The pulse techniques keep a point per pair: the entries after the last whole point
    // were never written by this run.
    const int32_t last_array = static_cast<int32_t>(w.Raw_Data.size()) - 1;
    // Clears from after the last whole point through the smaller of Points_Expected and the last
    // index. For example, received 9, expected 20 and size 16 clear entries 10 to 15. Y_Data and
    // the MCA aux array are bounds-checked separately.
    const int32_t first = std::max<int32_t>(0, k.Points_Received + 1);
    const int32_t last = std::min(ex.Points_Expected, last_array);
    const bool mca = ex.Tech == Tech_MCA;
    std::vector<int32_t>* aux = nullptr;
    if (mca && slot >= 0 && slot < App_Globals::Slot_Count)
        aux = &g.Aux_Data_1[static_cast<size_t>(slot)];
    for (int32_t i = first; i <= last; ++i) {
        const auto u = static_cast<size_t>(i);
        w.Raw_Data[u] = 0;
        if (u < w.Y_Data.size()) w.Y_Data[u] = 0;
        if (aux && u < aux->size()) (*aux)[u] = 0;
    }
    return k;
}

} // namespace instrument
