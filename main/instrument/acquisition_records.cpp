/*
 * Builds the instrument's acquisition records and time-line records for the running experiment
 * from its stored parameters. Most builders first find the run's window with Run_Window. They
 * refuse through Refuse_Record when a value would give a bad record, and otherwise write bytes
 * into the link buffer with a Record_Writer, returning what finish returns. An acquisition record
 * is acquisition_start's header, a point count, then acquisition_end's width, phase count and
 * phases. A time line is bytes 49 and 69, an entry count, then one slot pair and time pair per
 * entry. The six pulse techniques share pulse_data, which gets its sampling window from
 * Sampling_Window_Of.
 */
#include "instrument/acquisition_records.h"

#include "instrument/run_record_support.h"
#include "records/golb_var.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace instrument {

// Sample intervals of the ten-step index, in units of 10 ms: they go out as the pair {value, -2},
// and electrolysis_stop divides them by 100 to get seconds, so index 2 is 10 s.
const std::array<int16_t, Ten_Step_Count> Ten_Step_Intervals = {6000, 3000, 1000, 500, 200,
                                                                100,  50,   20,   10,  5};

namespace {

using namespace golb;

// The zero time pair, for entries that fire as soon as the time line starts.
constexpr Time_Pair At_Once{0, 0};

// The seconds a mantissa/exponent pair stands for. pulse_data uses it to learn how long the
// instrument will actually time a rounded pair.
double seconds_of(Time_Pair p) {
    return Div_by_Decade(p.M, p.E);
}

// Must pass before ten_step is called, which indexes the table unchecked.
bool ten_step_index_ok(int index) {
    return index >= 0 && index < Ten_Step_Count;
}

int32_t ten_step(int index) {
    return Ten_Step_Intervals[static_cast<size_t>(index)];
}

// ---- acquisition records ----------------------------------------------------------------

struct Phase {
    // Count is the samples taken in the phase, Pair its length (written twice by acquisition_end),
    // and Flag 1 for a sampling phase or 0 for a wait.
    int32_t Count;
    Time_Pair Pair;
    uint8_t Flag;
};

// Bytes 0-2 of an acquisition record; the caller writes the point count and its decade byte.
Record_Writer acquisition_start(Link_Buf& buf, const Record_Sources& s) {
    Record_Writer w(buf, Code_Record);
    w.byte(55);
    Put_Slot_Pair(w, s.Settings, Slot_Acquisition);
    return w;
}

// Width, phase count, 0 and the phases; Link_Len := 9 + 13p.
bool acquisition_end(Record_Writer& w, int width, std::initializer_list<Phase> phases) {
    // The phase count byte is the initializer list's size, so callers pass 1, 2 or 4 phases.
    w.byte(width).byte(static_cast<int32_t>(phases.size())).byte(0);
    for (const Phase& p : phases)
        w.word(p.Count).time_pair(p.Pair).time_pair(p.Pair).byte(p.Flag);
    return w.finish();
}

// A record whose point count is the word N + 1 with the decade byte 0.
bool plain_count_record(const Record_Sources& s, Link_Buf& buf, int64_t points, int width,
                        Phase phase) {
    Record_Writer w = acquisition_start(buf, s);
    // Only the low 16 bits of the count go out, so 70000 points would be written as 4464.
    w.word(static_cast<int32_t>(points & 0xFFFF)).byte(0);
    return acquisition_end(w, width, {phase});
}

// The ten-step phase: count samples over the interval of `index` (units of 10 ms).
bool ten_step_record(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes, const char* name,
                     int index, int32_t count) {
    const Exp_Data* run = Run_Window(s, notes, name);
    if (!run) return false;
    if (!ten_step_index_ok(index)) return Refuse_Record(notes, name, "no such sample interval");
    const int64_t n = run->EXParameters.Points_Expected;
    // Example: Points_Expected 99 and index 3 give the count word 100 and one phase of `count`
    // samples every 500 × 10 ms = 5 s, at width 24.
    return plain_count_record(s, buf, n + 1, 24, {count, {ten_step(index), -2}, 1});
}

// ---- pulse acquisition ---------------------------------------------------------------------

const char* data_name(Pulse_Tech t) {
    // The name serves both the run lookup and any refusal note. The empty string is returned only
    // for a value outside the six cases.
    switch (t) {
    case Pulse_Tech::SW:
        return "SW_Data";
    case Pulse_Tech::SWSV:
        return "SWSV_Data";
    case Pulse_Tech::DP:
        return "DP_Data";
    case Pulse_Tech::DPSV:
        return "DPSV_Data";
    case Pulse_Tech::NP:
        return "NP_Data";
    case Pulse_Tech::SCP:
        return "SCP_Data";
    }
    return "";
}

// Each pulse technique keeps its sample period in its own parameter block.
int16_t sample_period_of(const Exp_Data& w, Pulse_Tech t) {
    switch (t) {
    case Pulse_Tech::SW:
        return w.SWParameters.Sample_Period;
    case Pulse_Tech::SWSV:
        return w.SWSVParameters.Sample_Period;
    case Pulse_Tech::DP:
        return w.DPParameters.Sample_Period;
    case Pulse_Tech::DPSV:
        return w.DPSVParameters.Sample_Period;
    case Pulse_Tech::NP:
        return w.NPParameters.Sample_Period;
    case Pulse_Tech::SCP:
        return w.SCPParameters.Sample_Period;
    }
    return 0;
}

// Exp_Cycle is the line frequency, and Sampling_Window_Of divides by it in its fallback case. Zero
// or negative is refused here before any window is worked out.
bool line_frequency_ok(const Record_Sources& s, Build_Notes& notes, const char* name) {
    if (s.Settings.Exp_Cycle > 0) return true;
    return Refuse_Record(notes, name, "the line frequency setting is 0");
}

bool pulse_data(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes, Pulse_Tech tech) {
    const char* name = data_name(tech);
    const Exp_Data* run = Run_Window(s, notes, name);
    if (!run) return false;
    if (!line_frequency_ok(s, notes, name)) return false;
    const Exp_Data& r = *run;
    const Pulse_Program program = Pulse_Program_Of(r, tech);
    // Written as a negated comparison so that a NaN period is refused too, along with zero and
    // negative ones.
    if (!(program.Period > 0.0)) return Refuse_Record(notes, name, "the pulse period is 0");

    const Sampling_Window win =
        Sampling_Window_Of(tech, sample_period_of(r, tech), s.Settings.Exp_Cycle);
    const int64_t n = r.EXParameters.Points_Expected;
    const auto refuse_negative = [&] {
        return Refuse_Record(notes, name, "the sampling window is longer than its phase");
    };

    // A phase whose time comes out negative (a sampling window longer than the phase it sits
    // in) is never sent.
    const auto negative = [](std::initializer_list<Time_Pair> pairs) {
        for (const Time_Pair& p : pairs)
            if (p.M < 0) return true;
        return false;
    };

    Record_Writer w = acquisition_start(buf, s);
    if (tech == Pulse_Tech::DP || tech == Pulse_Tech::DPSV) {
        const bool dp = tech == Pulse_Tech::DP;
        // The pulse width is scaled by 0.001 to seconds before it is set against the window
        // length.
        const double width =
            (dp ? r.DPParameters.Pulse_Width : r.DPSVParameters.Pulse_Width) * 0.001;
        const Time_Pair sample = T16(win.W);
        const Time_Pair wait = T16(width - win.W);
        // The first phase takes what is left of the period after the other three as the
        // instrument will time them, so the four add up to the pulse period.
        const Time_Pair rest = T20(program.Period - (2 * seconds_of(sample) + seconds_of(wait)));
        // Example: a 0.5 s period, 50 ms width and a 60 Hz window of about 16.7 ms give sample ≈
        // 16.7 ms, wait ≈ 33.3 ms and rest ≈ 0.5 − 0.0667 ≈ 433 ms. The phases go out as rest,
        // sample, wait, sample.
        if (negative({sample, wait, rest})) return refuse_negative();
        w.word(static_cast<int32_t>((n + 1) & 0xFFFF)).byte(0);
        return acquisition_end(w, 16,
                               {{win.Count, rest, 0},
                                {win.Count, sample, 1},
                                {win.Count, wait, 0},
                                {win.Count, sample, 1}});
    }

    // SW and SWSV describe half a square-wave period and keep two values per period.
    const bool square = tech == Pulse_Tech::SW || tech == Pulse_Tech::SWSV;
    // Square-wave records count 2N + 4 points (N = 100 gives 204) over half-period phases. NP and
    // SCP count N + 1 points over the whole period.
    const double p = square ? program.Period / 2 : program.Period;
    const int64_t points = square ? 2 * n + 4 : n + 1;
    // The wait is taken against W_Timed, the window as the instrument will time it, so wait plus
    // sample equals p. Example: p = 0.1 s and a 0.1 ms window give a wait of about 99.9 ms.
    const Time_Pair wait = T20(p - win.W_Timed);
    const Time_Pair sample = T16(win.W);
    if (negative({wait, sample})) return refuse_negative();
    w.word(static_cast<int32_t>(points & 0xFFFF)).byte(0);
    return acquisition_end(w, 16, {{win.Count, wait, 0}, {win.Count, sample, 1}});
}

// ---- time lines ------------------------------------------------------------------------------

struct Entry {
    // One time-line entry: the slot to fire and when, relative to the line's start.
    int Slot;
    Time_Pair At;
};

// `spare` lengthens the posted record past the last entry. Only Build_RestE_TLine_Load passes a
// nonzero value (2).
bool time_line(const Record_Sources& s, Link_Buf& buf, const std::vector<Entry>& entries,
               int spare = 0) {
    Record_Writer w(buf, Code_Record);
    w.bytes({49, 69}).byte(static_cast<int32_t>(entries.size()));
    for (const Entry& e : entries) {
        Put_Slot_Pair(w, s.Settings, e.Slot);
        w.time_pair(e.At);
    }
    return w.finish(w.position() + spare);
}

// Stop time of a CPE or DCPA run: the time limit in seconds plus the sample interval and one
// second, in whole seconds.
double electrolysis_stop(int16_t time_unit, int16_t time_limit, int index) {
    // Time_Unit 0 counts the limit in minutes, any other value in seconds. Example: unit 0, limit
    // 5, index 4 (2 s) gives 300 + nearbyint(3) = 303 s.
    const double limit = time_unit == 0 ? time_limit * 60.0 : time_limit;
    const double interval = ten_step(index) / 100.0;
    return limit + std::nearbyint(interval + 1);
}

// The time of the sweep between two potentials: 10 × Dt per mV.
double sweep_seconds(double dt, int32_t mv) {
    // Example: Dt 0.001 over a 500 mV sweep gives 10 × 0.001 × 500 = 5 s. The sign of mv is
    // dropped, so either direction takes the same time.
    return 10 * dt * std::abs(mv);
}

} // namespace

// Picks samples per window and window length (s) from the technique family and sample period. An
// unlisted period falls back to one line-frequency cycle, with 200 samples at 50 Hz and 166
// otherwise.
Sampling_Window Sampling_Window_Of(Pulse_Tech tech, int16_t sample_period, int16_t exp_cycle) {
    Sampling_Window win;
    const bool square = tech == Pulse_Tech::SW || tech == Pulse_Tech::SWSV;
    const bool np = tech == Pulse_Tech::NP;
    // The branches are tried in order. Square-wave and NP share period 1, and period 50 means 50
    // samples for square waves but 10 for DP/DPSV/SCP.
    if ((square || np) && sample_period == 1) {
        win.Count = 1;
        win.W = 1e-4;
    } else if (square && sample_period == 50) {
        win.Count = 50;
        win.W = 0.001;
    } else if (np && sample_period == 10) {
        win.Count = 10;
        win.W = 0.001;
    } else if (!square && !np && sample_period == 2) {
        win.Count = 2;
        win.W = 2e-4;
    } else if (!square && !np && sample_period == 50) {
        win.Count = 10;
        win.W = 0.001;
    } else {
        win.Count = exp_cycle == 50 ? 200 : 166;
        // The window is 1/Exp_Cycle s, or 0 when the line frequency is unset. pulse_data refuses
        // that case before calling.
        win.W = exp_cycle > 0 ? 1.0 / exp_cycle : 0.0;
    }
    // W_Timed is W after going through T16 and back, i.e. the window length the instrument will
    // actually time.
    win.W_Timed = seconds_of(T16(win.W));
    return win;
}

// ---- acquisition records ---------------------------------------------------------------

bool Build_Sweep_Data(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const Exp_Data* run = Run_Window(s, notes, "CV_Data");
    if (!run) return false;
    const EXParameters& ex = run->EXParameters;
    Record_Writer w = acquisition_start(buf, s);
    // Sweeps write their point count with scaled16 rather than as a plain word with decade byte 0.
    w.scaled16(static_cast<int64_t>(ex.Points_Expected) + 1);
    return acquisition_end(
        w, 16, {{1, Wide_Time_Pair(static_cast<int64_t>(ex.Dt_Mant) * 10, ex.Dt_Exp), 1}});
}

bool Build_CV_Data_062608(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const Exp_Data* run = Run_Window(s, notes, "CV_Data_062608");
    if (!run) return false;
    const EXParameters& ex = run->EXParameters;
    Record_Writer w = acquisition_start(buf, s);
    w.scaled16(static_cast<int64_t>(ex.Points_Expected) + 1);
    // The same record as Build_Sweep_Data, except that the point time comes from the double Dt
    // through T16.
    return acquisition_end(w, 16, {{1, T16(10 * ex.Dt), 1}});
}

bool Build_DA_CA_MCCA_Data(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const Exp_Data* run = Run_Window(s, notes, "DA_CA_MCCA_Data");
    if (!run) return false;
    // CA's interval is the default, replaced when the run's technique is MCCA or DA.
    double interval = run->CAParameters.Run_Interval;
    if (run->EXParameters.Tech == Tech_MCCA) interval = run->MCCAParameters.Run_Interval;
    if (run->EXParameters.Tech == Tech_DA) interval = run->DAParameters.Run_Interval;
    const int64_t n = run->EXParameters.Points_Expected;
    return plain_count_record(s, buf, n + 1, 16, {1, TA(interval), 1});
}

bool Build_CPE_Data(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    // s.Running is read for the index only after Run_Window has found a run window.
    // ten_step_record then looks the window up again under the same name.
    if (!Run_Window(s, notes, "CPE_Data")) return false;
    return ten_step_record(s, buf, notes, "CPE_Data", s.Running->CPEParameters.Sample_Index, 250);
}

bool Build_DCPA_Data(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    if (!Run_Window(s, notes, "DCPA_Data")) return false;
    return ten_step_record(s, buf, notes, "DCPA_Data", s.Running->DCPAParameters.Sample_Index, 128);
}

bool Build_OpenC_Data(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    if (!Run_Window(s, notes, "OpenC_Data")) return false;
    return ten_step_record(s, buf, notes, "OpenC_Data", s.Running->OPParameters.Sample_Index, 250);
}

bool Build_Gal_Data(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const Exp_Data* run = Run_Window(s, notes, "Gal_Data");
    if (!run) return false;
    // DSCP counts at its base interval. Other galvanostatic runs use the ten-step table with the
    // index taken from CPParameters.Sample_Copy.
    if (run->EXParameters.Tech == Tech_DSCP) {
        const int64_t n = run->EXParameters.Points_Expected;
        return plain_count_record(s, buf, n + 1, 16, {1, TA(run->DSCPParameters.Base_Interval), 1});
    }
    return ten_step_record(s, buf, notes, "Gal_Data", run->CPParameters.Sample_Copy, 250);
}

bool Build_RestE_Data(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    Record_Writer w = acquisition_start(buf, s);
    // A fixed count word and decade byte that take nothing from a run, so no run window is needed.
    // There is one phase of 250 samples at width 24.
    w.word(65520).byte(4);
    return acquisition_end(w, 24, {{250, {10, -2}, 1}});
}

bool Build_Rest_E_Data(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    // Three points of 128 samples each, again without a run window.
    return plain_count_record(s, buf, 3, 24, {128, {100, -3}, 1});
}

bool Build_SW_Data(const Record_Sources& s, Link_Buf& b, Build_Notes& n) {
    return pulse_data(s, b, n, Pulse_Tech::SW);
}
bool Build_SWSV_Data(const Record_Sources& s, Link_Buf& b, Build_Notes& n) {
    return pulse_data(s, b, n, Pulse_Tech::SWSV);
}
bool Build_NP_Data(const Record_Sources& s, Link_Buf& b, Build_Notes& n) {
    return pulse_data(s, b, n, Pulse_Tech::NP);
}
bool Build_SCP_Data(const Record_Sources& s, Link_Buf& b, Build_Notes& n) {
    return pulse_data(s, b, n, Pulse_Tech::SCP);
}
bool Build_DP_Data(const Record_Sources& s, Link_Buf& b, Build_Notes& n) {
    return pulse_data(s, b, n, Pulse_Tech::DP);
}
bool Build_DPSV_Data(const Record_Sources& s, Link_Buf& b, Build_Notes& n) {
    return pulse_data(s, b, n, Pulse_Tech::DPSV);
}

// ---- time lines ------------------------------------------------------------------------------

bool Build_Tline_ld(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const char* name = "Tline_ld";
    const Exp_Data* run = Run_Window(s, notes, name);
    if (!run) return false;
    const Exp_Data& r = *run;
    const EXParameters& ex = r.EXParameters;
    const int16_t tech = ex.Tech;
    const int64_t n = ex.Points_Expected;

    // An MCCA run that waits for the fast trigger starts everything after its incubation.
    const bool mcca = tech == Tech_MCCA;
    // Incubation_Time is in ms. Example: 5000 gives t0 = 5 s, and every start entry shifts to that
    // time.
    const double t0 =
        mcca && r.MCCAParameters.Ext_Trigger_Mode == 1 ? ex.Incubation_Time / 1000.0 : 0.0;
    const Time_Pair start = T16(t0);

    std::vector<Entry> entries;
    Pulse_Tech pulse{};
    const bool is_pulse = Pulse_Tech_Of(tech, pulse);

    // 1. The waveform entries.
    if ((tech == Tech_CV && r.CVParameters.Segments > 3) ||
        (tech == Tech_MCCV && r.MCCVParameters.Segments > 3)) {
        const bool cv = tech == Tech_CV;
        const int16_t ei = cv ? r.CVParameters.E_Initial : r.MCCVParameters.E_Initial;
        const int16_t s1 = cv ? r.CVParameters.E_Switch1 : r.MCCVParameters.E_Switch1;
        const int16_t s2 = cv ? r.CVParameters.E_Switch2 : r.MCCVParameters.E_Switch2;
        const int segments = cv ? r.CVParameters.Segments : r.MCCVParameters.Segments;
        const double first = sweep_seconds(ex.Dt, ei - s1);
        const double middle = 2 * sweep_seconds(ex.Dt, s2 - s1) * (segments / 2 - 1);
        entries.push_back({cv ? Slot_CV_First : Slot_MCCV_First, start});
        entries.push_back({cv ? Slot_CV_Middle : Slot_MCCV_Middle, T16(t0 + first)});
        entries.push_back({cv ? Slot_CV_End : Slot_MCCV_End, T16(t0 + first + middle)});
    } else if (is_pulse) {
        entries.push_back({Slot_Technique_Wave, start});
        entries.push_back({Slot_Pulse_Step, start});
    } else if (tech == Tech_CV) {
        entries.push_back({Slot_CV, start});
    } else if (tech == Tech_MCCV) {
        entries.push_back({Slot_MCCV, start});
    } else if (tech == Tech_LSV || tech == Tech_CA || tech == Tech_LSSV || mcca) {
        entries.push_back({Slot_Technique_Wave, start});
    } else {
        // Techniques not listed here (CPE, DCPA, DA, OpenC, galvanostatic) are built by their own
        // time-line builders below.
        return Refuse_Record(notes, name, "the technique has a time line of its own");
    }

    // 2. The acquisition.
    entries.push_back({Slot_Acquisition, start});

    // 3. The stop list.
    Time_Pair stop{};
    if (tech == Tech_CA || mcca) {
        int16_t t1 = r.CAParameters.T1, t2 = r.CAParameters.T2, unit = r.CAParameters.Time_Unit;
        double interval = r.CAParameters.Run_Interval;
        if (mcca) {
            t1 = r.MCCAParameters.T1, t2 = r.MCCAParameters.T2, unit = r.MCCAParameters.Time_Unit;
            interval = r.MCCAParameters.Run_Interval;
        }
        // Unit 0 is ms and 1 is seconds. Any other unit drops T1 and T2 from the stop.
        const double u = unit == 0 ? 0.001 : (unit == 1 ? 1.0 : 0.0);
        // Example: T1 = T2 = 1000 ms, interval 0.01 s, t0 0 give a stop at 0.005 + 2 + 0.03 =
        // 2.035 s.
        stop = TB(0.005 + t0 + (t1 + t2) * u + 3 * interval);
    } else if (is_pulse) {
        const Pulse_Program p = Pulse_Program_Of(r, pulse);
        if (!Pulse_Program_Usable(p, notes, name)) return false;
        // Example: 0 to 500 mV in steps of 4 gives 125 + 1 = 126 steps.
        const double steps = std::abs(static_cast<int32_t>(p.E_Final) - p.E_Initial) /
                                 static_cast<double>(p.Step_E) +
                             1;
        if (pulse == Pulse_Tech::SW || pulse == Pulse_Tech::SWSV) {
            if (!line_frequency_ok(s, notes, name)) return false;
            const int16_t period = pulse == Pulse_Tech::SW ? r.SWParameters.Sample_Period
                                                           : r.SWSVParameters.Sample_Period;
            const double w = Sampling_Window_Of(pulse, period, s.Settings.Exp_Cycle).W;
            // Square waves stop one window and one extra period after the last step.
            stop = TB(0.005 + t0 + p.Period * steps + w + p.Period);
        } else {
            // The other pulse techniques stop 0.1 s plus one extra period after the last step.
            stop = TB(0.005 + t0 + 0.1 + p.Period * steps + p.Period);
        }
    } else {
        // The sweeps: one sample time beyond the last point (two when a sample is slower
        // than 5 ms), and 5 ms.
        const double per_point = 10 * ex.Dt;
        // Example: Dt 0.01 (> 0.005) and N 100 give 0.1 × 102 + 0.005 = 10.205 s.
        stop = T20(per_point * static_cast<double>(ex.Dt > 0.005 ? n + 2 : n + 1) + 0.005);
    }
    entries.push_back({Slot_Stop, stop});

    // 4. The incubation alarms of MCCA.
    if (mcca) {
        // The incubation alarms bracket the delay: one at once, one at t0.
        entries.push_back({Slot_Incubation_Start, At_Once});
        entries.push_back({Slot_Incubation_End, TB(t0)});
    }

    // 5. The measurement start.
    entries.push_back({Slot_Measure_Start, start});
    return time_line(s, buf, entries);
}

bool Build_Tline_QT(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const Exp_Data* run = Run_Window(s, notes, "Tline_QT");
    if (!run) return false;
    // The quiet time goes out as an integer time pair for the quiet-time alarm.
    return time_line(s, buf, {{Slot_Alarm_QT, Integer_Time_Pair(run->EXParameters.Quiet_Time)}});
}

bool Build_Tline_DPT(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const Exp_Data* run = Run_Window(s, notes, "Tline_DPT");
    if (!run) return false;
    return time_line(s, buf, {{Slot_Alarm_DPT, Integer_Time_Pair(run->EXParameters.Dep_Time)}});
}

bool Build_Tline_BetExp(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const Exp_Data* run = Run_Window(s, notes, "Tline_BetExp");
    if (!run) return false;
    return time_line(s, buf, {{Slot_Alarm_BetExp, Integer_Time_Pair(run->BetweenExp.Delay)}});
}

bool Build_Tline_PRD(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    // An out-of-range run slot means no knocks, and a negative Drops count is clamped to 0.
    const int slot = s.Globals.Run_Slot;
    int drops = 0;
    if (slot >= 0 && slot < App_Globals::Slot_Count)
        drops = std::max<int>(s.Globals.Stand_Params[static_cast<size_t>(slot)].Drops, 0);
    std::vector<Entry> entries;
    // Knocks fall every 0.3 s, and the alarm 0.3 s after the last one. Example: 3 drops give
    // knocks at 0.3, 0.6 and 0.9 s and the alarm at 1.2 s.
    for (int i = 1; i <= drops; ++i)
        entries.push_back({Slot_Knock, T16(0.3 * i)});
    entries.push_back({Slot_Alarm_PRD, T16(0.3 * (drops + 1))});
    return time_line(s, buf, entries);
}

bool Build_Tline_ld_CPE(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const char* name = "Tline_ld_CPE";
    const Exp_Data* run = Run_Window(s, notes, name);
    if (!run) return false;
    const CPEParameters& p = run->CPEParameters;
    if (!ten_step_index_ok(p.Sample_Index))
        return Refuse_Record(notes, name, "no such sample interval");
    const Time_Pair quiet = TB(run->EXParameters.Quiet_Time);
    // The electrolysis starts after the quiet time, so its stop lies that much later too: a
    // stop within the quiet time would end the run before its last points.
    const Time_Pair stop = TB(run->EXParameters.Quiet_Time +
                              electrolysis_stop(p.Time_Unit, p.Time_Limit, p.Sample_Index));
    return time_line(s, buf,
                     {{Slot_Acquisition, quiet},
                      {Slot_Measure_Start, quiet},
                      {Slot_Stop, stop},
                      {Slot_W1_On, quiet}});
}

bool Build_Tline_ld_DCPA(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const char* name = "Tline_ld_DCPA";
    const Exp_Data* run = Run_Window(s, notes, name);
    if (!run) return false;
    const DCPAParameters& p = run->DCPAParameters;
    if (!ten_step_index_ok(p.Sample_Index))
        return Refuse_Record(notes, name, "no such sample interval");
    // DCPA has no quiet-time offset: acquisition, start and the stop count from the line's start.
    const Time_Pair now = TB(0);
    const Time_Pair stop = TB(electrolysis_stop(p.Time_Unit, p.Time_Limit, p.Sample_Index));
    return time_line(s, buf,
                     {{Slot_Acquisition, now}, {Slot_Measure_Start, now}, {Slot_Stop, stop}});
}

bool Build_DA_Tline_ld(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const char* name = "DA_Tline_ld";
    const Exp_Data* run = Run_Window(s, notes, name);
    if (!run) return false;
    const int index = run->DAParameters.Sample_Index;
    // DA uses its own interval table, DA_Intervals, not the ten-step one.
    if (index < 0 || index >= DA_Interval_Count)
        return Refuse_Record(notes, name, "no such sample interval");
    // N already counts the samples of the whole run time, whatever unit the time was given
    // in, so (N + 1) intervals are the run's length in seconds.
    const double run_seconds = (static_cast<double>(run->EXParameters.Points_Expected) + 1) *
                               DA_Intervals[static_cast<size_t>(index)];
    // Example: N = 99 at a 0.1 s interval gives a stop at 10 s.
    return time_line(s, buf,
                     {{Slot_Acquisition, At_Once},
                      {Slot_Stop, T16(run_seconds)},
                      {Slot_Measure_Start, At_Once}});
}

bool Build_OpenC_TLine_Load(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const char* name = "OpenC_TLine_Load";
    const Exp_Data* run = Run_Window(s, notes, name);
    if (!run) return false;
    const int index = run->OPParameters.Sample_Index;
    if (!ten_step_index_ok(index)) return Refuse_Record(notes, name, "no such sample interval");
    const double n = static_cast<double>(run->EXParameters.Points_Expected);
    // The interval in seconds times N + 2. Example: index 5 (1 s) and N = 58 give a stop at 60 s.
    return time_line(s, buf,
                     {{Slot_Acquisition, At_Once},
                      {Slot_OpenC_Stop, TA(0.01 * ten_step(index) * (n + 2))},
                      {Slot_Measure_Start, At_Once}});
}

bool Build_Gal_TLine_Load(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const char* name = "Gal_TLine_Load";
    const Exp_Data* run = Run_Window(s, notes, name);
    if (!run) return false;
    Time_Pair stop{};
    if (run->EXParameters.Tech == Tech_DSCP) {
        // Both steps in seconds, then two base intervals (already seconds).
        const DSCPParameters& p = run->DSCPParameters;
        // Time_Unit 0 is ms, anything else seconds. Example: T1 = T2 = 500 ms and a base interval
        // of 0.01 s give a stop at 1.02 s.
        const double u = p.Time_Unit == 0 ? 0.001 : 1.0;
        stop = TA((p.T1 + p.T2) * u + 2 * p.Base_Interval);
    } else {
        const int index = run->CPParameters.Sample_Index;
        if (!ten_step_index_ok(index)) return Refuse_Record(notes, name, "no such sample interval");
        const double n = static_cast<double>(run->EXParameters.Points_Expected);
        // Non-DSCP runs stop after N + 2 ten-step intervals, as OpenC does.
        stop = TA(0.01 * ten_step(index) * (n + 2));
    }
    return time_line(s, buf,
                     {{Slot_Acquisition, At_Once},
                      {Slot_Current_Step, At_Once},
                      {Slot_Gal_Stop, stop},
                      {Slot_Measure_Start, At_Once}});
}

bool Build_RestE_TLine_Load(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    // Posted with two spare bytes after its entries.
    return time_line(s, buf, {{Slot_Acquisition, At_Once}, {Slot_Measure_Start, At_Once}}, 2);
}

bool Build_Rest_E_Tline_ld(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    // The same two immediate entries as Build_RestE_TLine_Load, without the spare bytes.
    return time_line(s, buf, {{Slot_Acquisition, At_Once}, {Slot_Measure_Start, At_Once}});
}

} // namespace instrument
