/*
 * Runs a sequence of up to six experiment windows and edits the list of its steps, with all
 * progress kept in a State that the caller passes to every function. Start takes each window's
 * between-experiment options away and starts the first step's run. After Run_Ended, Timer2_Tick
 * waits four ticks and then calls Step_Done. Step_Done saves the data, switches rotation, the
 * event relay and purge or stir, and either starts a delay counted down by Delay_Tick or goes
 * straight on to finish_step. finish_step moves to the next step or the next set, applying the
 * increments of each new set, or ends the sequence; Stop_Between_Runs ends it early and leaves the
 * instrument as the delay's end would.
 */
#include "instrument/sequence_runner.h"

#include "records/exp_data.h"
#include "records/golb_var.h"
#include "records/technique_table.h"
#include "techniques/para_check.h"
#include "techniques/run_options.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace sequence {

using instrument::Stand_QDME_SMDE;
using instrument::Stand_RDE9;

// The 1-2-5 ladder of scan rates: in Inc_Mode 1, SR_Inc holds minus an index into it.
// Apply_Increments picks from the first 12 entries only, so the last entry is reached only by
// stepping up to it.
const std::array<int16_t, 13> SR_125 = {1,   2,   5,    10,   20,   50,   100,
                                        200, 500, 1000, 2000, 5000, 10000};

// The messages returned by check when a typed value lies outside its inclusive range.
const char* const Text_Delay_Range = "Error: Time Delay Range: 1 to 3600 Sec";
const char* const Text_Runs_Range = "Error: Total number of runs Range: 2 to 9999";
const char* const Text_Inc_Range = "Error: E Range: -1000 to 1000";
const char* const Text_No_Window =
    "Please prepare minimum of 1 EC experiment to run in this setup.";

namespace {

// Gives the step under Step_Index, or null when the index is outside 0..Count-1. The setting
// functions go through it, so with no selection they do nothing.
Step* selected(State& st) {
    if (st.Step_Index < 0 || st.Step_Index >= st.Count) return nullptr;
    return &st.Steps[static_cast<size_t>(st.Step_Index)];
}

// Parses the text and checks it against the inclusive range [low, high], leaving the parsed number
// in value. For example, a delay of "0" returns Text_Delay_Range, and "3600" returns nullopt.
std::optional<std::string> check(const std::string& text, long low, long high, const char* message,
                                 long& value) {
    if (!para_check::Text_to_Int(text, value)) return para_check::Conversion_Message(text);
    if (value < low || value > high) return std::string(message);
    return std::nullopt;
}

// Slots are 0-based but the log shows them 1-based, so slot 2 gives "#CW3".
std::string cw(int16_t slot) {
    return "#CW" + std::to_string(slot + 1);
}

// The caller must already have set Step_Index to a valid step.
void start_step(State& st, Runner_Port& port) {
    const Step& s = st.Steps[static_cast<size_t>(st.Step_Index)];
    port.Log("Active window - CW" + std::to_string(s.Slot + 1) + ":");
    port.Start_Run(s.Slot);
}

// Called once for each set after the first, after Set_No has been raised. Each step's window is
// changed in place, so the values carry over to the following sets.
void apply_set_increments(State& st, Runner_Port& port) {
    const int n = st.Set_No;
    for (int i = 0; i < st.Count; ++i) {
        Step& s = st.Steps[static_cast<size_t>(i)];
        Exp_Data* w = port.Window(s.Slot);
        if (!w) continue;
        Step_Values& v = s.Values;
        const int16_t tech = w->EXParameters.Tech;
        if (Varies_Scan_Rate(tech) && v.Inc_Mode != 0) {
            if (i == 0) port.Log("-Parameters Changing-");
            int16_t* rate = Scan_Rate_Of(*w);
            if (v.Inc_Mode == 2 && v.SR_Inc > 0) {
                // The rate grows linearly from Base. For example, Base 100, SR_Inc 50 and set 3
                // give 100 + 50*2 = 200. A result of 5000 or more leaves the rate unchanged and is
                // not logged.
                const long value = long{v.Base} + long{v.SR_Inc} * (n - 1);
                if (value < 5000) {
                    *rate = static_cast<int16_t>(value);
                    port.Log(cw(s.Slot) + ",SR->" + std::to_string(value));
                }
            } else if (v.Inc_Mode == 1 && v.SR_Inc <= 0 && -v.SR_Inc < 12) {
                // k is the index of the rate used by the last set; this set takes the next entry,
                // and the decrement moves the following set one entry further. For example, SR_Inc
                // -6 (100) gives 200 and SR_Inc -7. After the 10000 rate, SR_Inc is -12 and the
                // climb stops.
                const int k = -v.SR_Inc;
                *rate = SR_125[static_cast<size_t>(k + 1)];
                port.Log(cw(s.Slot) + ",SR125->" + std::to_string(*rate));
                --v.SR_Inc;
            }
        } else if (Varies_E_Applied(tech) && v.Inc_Mode == 3) {
            int16_t* e = E_Applied_Of(*w);
            // The increment adds to the current E, so it accumulates over sets. A sum outside
            // ±3500 leaves E unchanged but is still logged.
            const long value = long{*e} + v.E_Inc;
            if (value >= -3500 && value <= 3500) *e = static_cast<int16_t>(value);
            port.Log(cw(s.Slot) + ",E->" + std::to_string(value));
        }
    }
}

// Acts only when Step_Done switched purge or stir for this step, and clears the flag first, so a
// second call does nothing.
void purge_stir_off(State& st, const Runner_Context& c, Runner_Port& port) {
    if (!st.Switched_Purge_Stir) return;
    st.Switched_Purge_Stir = false;
    c.Settings.Purge_On = false;
    // The idle stir state is on for the QDME/SMDE stand, matching the inverted stir that Step_Done
    // writes for that stand.
    c.Settings.Stir_On = c.Settings.Cell_Stand_Type == Stand_QDME_SMDE;
    port.Send("Set_Purge_and_Stir");
}

// What the step switched on for its delay is switched back: the rotation and the rotating
// electrode's purge, the Event-Out pulse, purge and stir. Run at the delay's end, and by a
// stop during the delay, so that both leave the instrument alike.
void end_delay_work(State& st, const Runner_Context& c, Runner_Port& port) {
    const Step& s = st.Steps[static_cast<size_t>(st.Step_Index)];
    const Step_Values& v = s.Values;
    auto& set = c.Settings;
    // Only a step with a delay switched these on, so only such a step switches them off here.
    if (v.Delay > 0) {
        if (set.Cell_Stand_Type == Stand_RDE9) {
            if (v.Stir == 1) {
                set.RDE_RPM = 0;
                port.Send("RDE_RPM");
            }
            if (v.Purge == 1) port.Send("RDE_Purge_Off");
        }
        if (v.Event == 2) {
            // Flipping bit 0 again restores the relay state that Step_Done flipped, which ends the
            // pulse; a change-state event is left flipped.
            set.Relay_Bits ^= 1;
            port.Send("Set_Bk_Pan_Relays");
            port.Log("Event1 - End Pulse");
        }
    }
    purge_stir_off(st, c, port);
}

// The sequence ends here: nothing more is started and the form is idle again.
void end_sequence(State& st, Runner_Port& port) {
    st.Seq_Running = false;
    // The next Start begins again from set 1.
    st.Set_No = 1;
    // Returns the window options taken in Start.
    Give_Back_Options(st, port);
    port.Show_Idle();
}

// The end of the delay's work and the next step, set or end.
void finish_step(State& st, const Runner_Context& c, Runner_Port& port) {
    const Step_Values& v = st.Steps[static_cast<size_t>(st.Step_Index)].Values;
    auto& set = c.Settings;
    if (v.Delay > 0) port.Log("End Delay");
    end_delay_work(st, c, port);
    // Nothing is started if the sequence has stopped by this point.
    if (!st.Seq_Running) return;

    // Another step remains in this set.
    if (st.Step_Index < st.Count - 1) {
        // The rotation of the delay stops before the next run starts: sent after the start,
        // it would stop the rotation that a deposition step has just switched on.
        if (set.Cell_Stand_Type == Stand_RDE9) {
            set.RDE_RPM = 0;
            port.Send("RDE_RPM");
        }
        ++st.Step_Index;
        port.Select(st.Step_Index);
        start_step(st, port);
        return;
    }
    port.Log("<<End, set " + std::to_string(st.Set_No) + " of " + std::to_string(st.Total_Sets) +
             ">>");
    // Another set remains: the windows get that set's increments before the first step's run.
    if (st.Set_No < st.Total_Sets) {
        ++st.Set_No;
        port.Log(">>Start, set " + std::to_string(st.Set_No) + " of " +
                 std::to_string(st.Total_Sets) + "<<");
        st.Step_Index = 0;
        port.Select(0);
        apply_set_increments(st, port);
        start_step(st, port);
        return;
    }
    port.Log("-END-");
    end_sequence(st, port);
}

} // namespace

// ---- the list ----

std::string Short_Name(int16_t tech) {
    // An invalid technique code shows as "?".
    if (!golb::Valid_Tech(tech)) return "?";
    return technique::short_name(tech);
}

// Builds the list line of a step, for example "CW1 : <short name>, Save Data, 10 Sec Delay".
// Stirring reads "Rotate ON" on the RDE9 stand.
std::string Step_Text(const Step& s, int16_t tech, int16_t stand_type) {
    const Step_Values& v = s.Values;
    std::string t = "CW" + std::to_string(s.Slot + 1) + " : " + Short_Name(tech);
    if (v.Save == 1) t += ", Save Data";
    if (v.Event == 1) t += ", E1-Change State";
    if (v.Event == 2) t += ", E1-Pulse";
    if (v.Stir > 0) t += stand_type == Stand_RDE9 ? ", Rotate ON" : ", Stir ON";
    if (v.Purge > 0) t += ", Purge ON";
    if (v.Delay > 0) t += ", " + std::to_string(v.Delay) + " Sec Delay";
    return t;
}

// Rebuilds the list from the six windows in slot order, one step per window present. It returns
// false and sets Step_Index to -1 when there are no windows.
bool Fill_Step_List(State& st, const std::array<Exp_Data*, 6>& windows) {
    st.Total_Sets = 1;
    st.Set_No = 1;
    st.Count = 0;
    for (int16_t slot = 0; slot < 6; ++slot) {
        const Exp_Data* w = windows[static_cast<size_t>(slot)];
        if (!w) continue;
        Step& s = st.Steps[static_cast<size_t>(st.Count++)];
        s.Slot = slot;
        s.Path = w->Data_Path;
    }
    st.Step_Index = st.Count > 0 ? 0 : -1;
    return st.Count > 0;
}

// Refuses a seventh step. The new step has default values and becomes the selection.
bool Add_Step(State& st, int16_t slot, const std::string& path) {
    if (st.Count >= Max_Steps) return false;
    Step& s = st.Steps[static_cast<size_t>(st.Count++)];
    s = Step{};
    s.Slot = slot;
    s.Path = path;
    st.Step_Index = static_cast<int16_t>(st.Count - 1);
    return true;
}

// Returns the new selection. With 3 steps, deleting index 2 selects 1. Deleting index 1 keeps 1,
// which is now the step that followed. Deleting the only step gives -1.
int Delete_Step(State& st) {
    if (!selected(st)) return st.Step_Index;
    const int i = st.Step_Index;
    int next = i;
    if (st.Count == 1)
        next = -1;
    else if (i == 0)
        next = 0;
    else if (i == st.Count - 1)
        next = i - 1;
    // Shifts every entry up to the array's end, so the freed last entry copies its neighbour
    // before being marked by Slot -1.
    for (int k = i; k < Max_Steps - 1; ++k)
        st.Steps[static_cast<size_t>(k)] = st.Steps[static_cast<size_t>(k + 1)];
    --st.Count;
    st.Steps[static_cast<size_t>(st.Count)].Slot = -1;
    st.Step_Index = static_cast<int16_t>(next);
    return next;
}

namespace {

// The selected step trades places with its neighbour `by` positions away.
bool move_by(State& st, int by) {
    const int to = st.Step_Index + by;
    // Refused with no selection or when the move would leave the list; the selection follows the
    // moved step.
    if (!selected(st) || to < 0 || to >= st.Count) return false;
    std::swap(st.Steps[static_cast<size_t>(st.Step_Index)], st.Steps[static_cast<size_t>(to)]);
    st.Step_Index = static_cast<int16_t>(to);
    return true;
}

} // namespace

bool Move_Up(State& st) {
    return move_by(st, -1);
}

bool Move_Down(State& st) {
    return move_by(st, 1);
}

// ---- the settings of the selected step ----

void Toggle_Save(State& st) {
    // Save flips between 1 and 0.
    if (Step* s = selected(st)) s->Values.Save = s->Values.Save == 1 ? 0 : 1;
}

// The item is clamped to 0..2. A step with no delay gets a delay of 1 s, because the pulse is
// ended only by the end-of-delay work, which acts only when Delay > 0. Returns the delay for the
// form to show.
int16_t Apply_Event(State& st, int16_t item) {
    Step* s = selected(st);
    if (!s) return 0;
    s->Values.Event = std::clamp<int16_t>(item, 0, 2);
    if (s->Values.Delay <= 0) s->Values.Delay = 1;
    return s->Values.Delay;
}

// The delay is checked before any field is stored, so a refused value leaves the step unchanged.
// With no selection, nothing is returned.
std::optional<std::string> Apply_Delay(State& st, const std::string& delay, bool stir, bool purge) {
    Step* s = selected(st);
    if (!s) return std::nullopt;
    long value = 0;
    if (auto m = check(delay, 1, 3600, Text_Delay_Range, value)) return m;
    s->Values.Delay = static_cast<int16_t>(value);
    s->Values.Purge = purge ? 1 : 0;
    s->Values.Stir = stir ? 1 : 0;
    return std::nullopt;
}

// Clears the increments of all six entries, not only the first Count.
void Reset_Continuous(State& st) {
    st.Total_Sets = 1;
    for (Step& s : st.Steps) {
        s.Values.SR_Inc = 0;
        s.Values.E_Inc = 0;
        s.Values.Base = 0;
        s.Values.Inc_Mode = 0;
    }
}

bool Varies_Scan_Rate(int16_t tech) {
    return tech == golb::Tech_CV || tech == golb::Tech_LSV || tech == golb::Tech_LSSV;
}

bool Varies_E_Applied(int16_t tech) {
    return tech == golb::Tech_CPE || tech == golb::Tech_DCPA;
}

// Returns a pointer into the window's record for its own technique, or null for any other
// technique; callers test Varies_Scan_Rate first.
int16_t* Scan_Rate_Of(Exp_Data& w) {
    switch (w.EXParameters.Tech) {
    case golb::Tech_CV:
        return &w.CVParameters.Scan_Rate;
    case golb::Tech_LSV:
        return &w.LSVParameters.Scan_Rate;
    case golb::Tech_LSSV:
        return &w.LSSVParameters.Scan_Rate;
    default:
        return nullptr;
    }
}

int16_t* E_Applied_Of(Exp_Data& w) {
    switch (w.EXParameters.Tech) {
    case golb::Tech_CPE:
        return &w.CPEParameters.E_Applied;
    case golb::Tech_DCPA:
        return &w.DCPAParameters.E_Applied;
    default:
        return nullptr;
    }
}

// Returns no message on success. On a refusal, the first value names the field: 1 runs, 2 scan
// rate, 3 E. All values are checked before any is stored.
Increment_Outcome Apply_Increments(State& st, Exp_Data* w, const Increment_Input& in) {
    Step* s = selected(st);
    if (!s) return {};
    long runs = 0, sr = 0, e = 0;
    if (auto m = check(in.Runs, 2, 9999, Text_Runs_Range, runs)) return {1, *m};
    if (in.SR_Enabled)
        if (auto m = check(in.SR_mv, -1000, 1000, Text_Inc_Range, sr)) return {2, *m};
    if (in.E_Enabled)
        if (auto m = check(in.E_mv, -1000, 1000, Text_Inc_Range, e)) return {3, *m};
    Step_Values& v = s->Values;
    // An SR_Inc of -1 marks the 1-2-5 choice, which is resolved below into minus an index.
    v.SR_Inc = in.SRmv ? static_cast<int16_t>(sr) : -1;
    v.E_Inc = in.EInc ? static_cast<int16_t>(e) : 0;
    // The choices take priority in this order: 1-2-5, then scan-rate step, then E step.
    v.Inc_Mode = in.SR125 ? 1 : in.SRmv ? 2 : in.EInc ? 3 : 0;
    st.Total_Sets = static_cast<int16_t>(runs);
    // Base records the window's scan rate at the moment the increments were applied.
    if (w && Varies_Scan_Rate(w->EXParameters.Tech)) {
        int16_t* rate = Scan_Rate_Of(*w);
        v.Base = *rate;
        // The rate is rounded down to the largest of the first 12 ladder entries not above it. For
        // example, 300 gives index 7, so Base, the rate and SR_Inc become 200, 200 and -7; 20000
        // gives 5000.
        if (v.SR_Inc == -1) {
            int index = 0;
            int16_t value = 0;
            for (int k = 0; k < 12; ++k)
                if (SR_125[static_cast<size_t>(k)] <= v.Base) {
                    index = k;
                    value = SR_125[static_cast<size_t>(k)];
                }
            v.Base = value;
            *rate = value;
            v.SR_Inc = static_cast<int16_t>(-index);
        }
    }
    return {};
}

// ---- running ----

std::string Step_File_Name(const std::string& folder, const std::string& name, int16_t slot,
                           int16_t set_no, int16_t tech) {
    // The set number is zero-padded to four digits. For example, folder "data", name "run", slot 1
    // and set 3 give "data/run_2_0003." plus the technique's extension.
    char number[16];
    std::snprintf(number, sizeof number, "%04d", static_cast<int>(set_no));
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    const char* ext = technique::row(tech).extension;
    return path + name + "_" + std::to_string(slot + 1) + "_" + number + "." + ext;
}

// Lists every file the rest of the sequence will write, from the current step of the current set
// to the last set. Steps that don't save, or whose window is absent, are skipped. For example, 2
// saving steps with Set_No 1 of 2 at step 0 give 4 names.
std::vector<std::string> Planned_Files(const State& st, const Runner_Context& c,
                                       Runner_Port& port) {
    std::vector<std::string> files;
    if (st.Step_Index < 0 || st.Step_Index >= st.Count) return files;
    for (int set = st.Set_No; set <= st.Total_Sets; ++set) {
        for (int i = set == st.Set_No ? st.Step_Index : 0; i < st.Count; ++i) {
            const Step& s = st.Steps[static_cast<size_t>(i)];
            const Exp_Data* w = port.Window(s.Slot);
            if (s.Values.Save != 1 || !w) continue;
            files.push_back(Step_File_Name(c.Folder, c.Name, s.Slot, static_cast<int16_t>(set),
                                           w->EXParameters.Tech));
        }
    }
    return files;
}

save_rule::Check Check_Start(const State& st, const Runner_Context& c, Runner_Port& port) {
    const std::vector<std::string> files = Planned_Files(st, c, port);
    // The name is refused whether or not a step saves: it is checked where it is typed, as
    // Run Options checks its own.
    if (auto refusal = run_options::File_Name_Refusal(c.Name, files)) {
        save_rule::Check refused;
        refused.verdict = save_rule::Verdict::Refuse;
        refused.text = *refusal;
        return refused;
    }
    return save_rule::Check_Names(files);
}

// The four options go back only if the slot still holds the same window object; the entry is
// cleared either way.
void Give_Back_Options(State& st, Runner_Port& port) {
    for (size_t slot = 0; slot < st.Taken.size(); ++slot) {
        Taken_Options& t = st.Taken[slot];
        if (!t.Window) continue;
        Exp_Data* w = port.Window(static_cast<int>(slot));
        if (w && w == t.Window) {
            w->BetweenExp.Series_Armed = t.Series_Armed;
            w->BetweenExp.Auto_Save = t.Auto_Save;
            w->BetweenExp.Run_Counter = t.Run_Counter;
            w->BetweenExp.Runs = t.Runs;
        }
        t = Taken_Options{};
    }
}

void Start(State& st, Runner_Port& port, std::vector<std::string> agreed) {
    if (!selected(st)) return;
    // These are the names the user agreed at RUN to replace; Step_Done consults them before each
    // save.
    st.Replace_Agreed = std::move(agreed);
    Give_Back_Options(st, port); // nothing is left taken from an earlier run
    for (int i = 0; i < st.Count; ++i) {
        const int16_t slot = st.Steps[static_cast<size_t>(i)].Slot;
        Exp_Data* w = slot >= 0 && slot < Max_Steps ? port.Window(slot) : nullptr;
        // A window is taken only once, even if several steps use it, so the values kept are its
        // values before the sequence.
        Taken_Options& t = st.Taken[static_cast<size_t>(slot < 0 ? 0 : slot)];
        if (!w || t.Window) continue;
        const BetweenExp& b = w->BetweenExp;
        t = {w, b.Series_Armed, b.Auto_Save, b.Run_Counter, b.Runs};
        // Each run is a single run with no auto-save, because Step_Done saves the data itself.
        w->BetweenExp.Series_Armed = false;
        w->BetweenExp.Auto_Save = false;
        w->BetweenExp.Run_Counter = 0;
        w->BetweenExp.Runs = 1;
    }
    st.Seq_Running = true;
    st.Delay_Running = false;
    st.Switched_Purge_Stir = false;
    start_step(st, port);
}

// A stop during a delay first does the delay's end work; purge_stir_off then covers a stop with no
// delay running.
void Stop_Between_Runs(State& st, const Runner_Context& c, Runner_Port& port) {
    const bool was_running = st.Seq_Running;
    if (st.Delay_Running) {
        st.Delay_Running = false;
        port.Delay_Timer(false);
        if (selected(st)) end_delay_work(st, c, port);
    }
    purge_stir_off(st, c, port);
    if (was_running) port.Log("# Abort #");
    end_sequence(st, port);
}

void Run_Ended(State& st) {
    // Makes Timer2_Tick wait four ticks again before the step counts as done.
    st.Tick_Count = 0;
}

// Returns true when no sequence is running or the step was handled, and false while waiting. After
// Run_Ended, ticks 1 to 3 return false; the fourth calls Step_Done unless run_busy, and Tick_Count
// stays at 4 until it does.
bool Timer2_Tick(State& st, const Runner_Context& c, Runner_Port& port, bool run_busy) {
    if (!st.Seq_Running) return true;
    if (st.Tick_Count < 4) ++st.Tick_Count;
    if (st.Tick_Count < 4) return false;
    // A run start or stop still at work: the next tick tries again, so the start it waits
    // for is never blocked by the wait.
    if (run_busy) return false;
    Step_Done(st, c, port);
    return true;
}

// The order is save, rotation and purge, event relay, purge and stir, then either the delay or the
// next step.
void Step_Done(State& st, const Runner_Context& c, Runner_Port& port) {
    if (!st.Seq_Running || !selected(st)) return;
    Step& s = st.Steps[static_cast<size_t>(st.Step_Index)];
    const Step_Values& v = s.Values;
    auto& set = c.Settings;
    Exp_Data* w = port.Window(s.Slot);

    if (v.Save == 1 && w) {
        const std::string path =
            Step_File_Name(c.Folder, c.Name, s.Slot, st.Set_No, w->EXParameters.Tech);
        // A file of that name the user was not asked about at RUN is not replaced: the
        // sequence stops before writing, the window keeps the data.
        const auto stop = save_rule::Stop_Before(path, st.Replace_Agreed);
        if (stop) port.Warn(*stop);
        // When stop is set, the save is skipped, so saved is false and the failure branch ends the
        // sequence.
        const bool saved = !stop && port.Save_Step(s.Slot, path);
        port.Log("Save data");
        if (!saved) {
            // The next run would start over the unsaved data: the sequence stops here and
            // the window keeps them. The save has told the user why.
            port.Log("* Save failed: " + path + " - sequence stopped");
            end_sequence(st, port);
            return;
        }
        // The step's Path becomes the file just written.
        s.Path = path;
    }
    // On the RDE9 stand, rotation and its purge use the RPM from the slot's stand record, only for
    // steps with a delay.
    if (set.Cell_Stand_Type == Stand_RDE9 && v.Delay > 0 && s.Slot >= 0 && s.Slot < 7) {
        const int16_t rpm = c.Stand_Params[static_cast<size_t>(s.Slot)].RPM;
        if (v.Stir == 1) {
            set.RDE_RPM = rpm;
            port.Send("RDE_RPM");
        }
        if (v.Purge == 1) {
            set.RDE_RPM = rpm;
            port.Send("RDE_Purge_ON");
        }
    }
    // Both event kinds flip bit 0 at the run's end; for a pulse, end_delay_work flips it back.
    if (v.Event == 1 || v.Event == 2) {
        set.Relay_Bits ^= 1;
        port.Send("Set_Bk_Pan_Relays");
        port.Log("Event1 - State Change");
    }
    st.Switched_Purge_Stir = false;
    if (v.Purge > 0 || v.Stir > 0) {
        set.Purge_On = v.Purge > 0;
        const bool stir = v.Stir > 0;
        // On the QDME/SMDE stand the stir value is written inverted: asking to stir stores false.
        set.Stir_On = set.Cell_Stand_Type == Stand_QDME_SMDE ? !stir : stir;
        port.Send("Set_Purge_and_Stir");
        st.Switched_Purge_Stir = true;
    }
    // The delay timer takes over here, and Delay_Tick calls finish_step when it runs out.
    if (v.Delay > 0) {
        st.Delay_Left = v.Delay;
        st.Delay_Running = true;
        port.Show_Delay(st.Delay_Left);
        port.Delay_Timer(true);
        return;
    }
    finish_step(st, c, port);
}

// Each tick takes one from Delay_Left, and the display never shows below 0. At zero the timer
// stops and the step finishes. A tick with no delay running only stops the timer.
void Delay_Tick(State& st, const Runner_Context& c, Runner_Port& port) {
    if (!st.Delay_Running) {
        port.Delay_Timer(false);
        return;
    }
    --st.Delay_Left;
    port.Show_Delay(std::max<int16_t>(st.Delay_Left, 0));
    if (st.Delay_Left > 0) return;
    st.Delay_Running = false;
    port.Delay_Timer(false);
    if (!st.Seq_Running || !selected(st)) return;
    finish_step(st, c, port);
}

} // namespace sequence
