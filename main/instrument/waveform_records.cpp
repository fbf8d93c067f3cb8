/*
 * Builds the waveform records a run sends to the instrument. Each public builder finds the running
 * window through Run_Window and derives segments from that window's technique parameters. It
 * writes a head with Record_Writer (class byte, slot pair, repeat count, end level, segment
 * count), then the segments with Segment_Writer. CV and MCCV sweeps go through sweep_wave, either
 * as one record or split into first, repeated middle and end records. Pulse techniques share one
 * single-segment base wave and one two-segment pulse step, both from a Pulse_Program that
 * Pulse_Program_Usable must accept first. finish_wave then posts the length, or clears it when
 * anything did not fit; the CP current step is instead a fixed operation list.
 */
#include "instrument/waveform_records.h"

#include "instrument/list_records.h"
#include "instrument/run_record_support.h"
#include "records/golb_var.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace instrument {

namespace {

using golb::Tech_CP;
using golb::Tech_MCCA;
using golb::Tech_OP;

// The sweep records that are posted longer than they fill.
constexpr int Sweep_Spare_Bytes = 4;

// Rounds to the nearest integer (halfway cases follow the current rounding mode, to even by
// default) and clamps to the int32 range instead of overflowing; NaN gives 0. E.g. 2.5 gives 2 and
// 3e10 gives 2147483647.
int32_t round_i32(double v) {
    if (std::isnan(v)) return 0;
    const double r = std::nearbyint(v);
    if (r >= 2147483647.0) return 2147483647;
    if (r <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(r);
}

// Amperes per unit of I_Unit 0..3 (mA, µA, nA, pA); 0 for any other unit.
double current_unit(int16_t unit) {
    switch (unit) {
    case 0:
        return 1e-3;
    case 1:
        return 1e-6;
    case 2:
        return 1e-9;
    case 3:
        return 1e-12;
    default:
        // An unknown unit makes every derived current 0, so CP_Current_Step then yields range 0, N
        // 0 and W 0, and DSCP levels come out 0.
        return 0.0;
    }
}

// Bytes 0-9 of a waveform record.
void wave_head(Record_Writer& w, const Record_Sources& s, int slot, int32_t repeat,
               int32_t end_word, int segments) {
    w.byte(51);
    Put_Slot_Pair(w, s.Settings, slot);
    // The segment count goes into the head before any segment is written, so each caller must know
    // it in advance (the list size or a fixed 2).
    w.word(repeat).byte(0).word(end_word).word(segments);
}

// Link_Len := the bytes the segments filled plus `spare`; false when a field or a segment
// did not fit.
bool finish_wave(Record_Writer& w, const Segment_Writer& sw, Link_Buf& buf, int spare) {
    // When a segment did not fit, Link_Len is left 0 rather than a length covering a partial
    // record, and finish is never called.
    if (!sw.Ok()) {
        buf.Link_Len = 0;
        return false;
    }
    // The posted length is head plus the bytes the segments filled plus the spare; finish's result
    // becomes the builder's result.
    return w.finish(Wave_Head_Size + sw.Position() + spare);
}

// ---- sweeps -------------------------------------------------------------------------------

struct Sweep_Vertices {
    // Filled from the window's E_Initial, E_Switch1, E_Switch2 and E_Final in that order; Segments
    // is at least 1.
    int16_t Ei, S1, S2, Ef;
    int Segments;
};

// A segment count of 0 or below becomes 1, so the split builders and full_cv_wave never handle an
// empty sweep.
Sweep_Vertices cv_vertices(const CVParameters& p) {
    return {p.E_Initial, p.E_Switch1, p.E_Switch2, p.E_Final, std::max<int>(p.Segments, 1)};
}

Sweep_Vertices mccv_vertices(const MCCVParameters& p) {
    return {p.E_Initial, p.E_Switch1, p.E_Switch2, p.E_Final, std::max<int>(p.Segments, 1)};
}

using Sweep_List = std::vector<std::pair<int16_t, int16_t>>;

// Writes a sweep waveform: head, the sweeps of the list, and the length.
bool sweep_wave(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes, const char* name,
                int slot, int32_t repeat, int16_t end_mv, const Sweep_List& list, int spare) {
    // Nothing is written into buf when there is no running window.
    const Exp_Data* run = Run_Window(s, notes, name);
    if (!run) return false;
    // Checked before the head is written, because Max_Segments depends on the spare bytes the same
    // record must also hold.
    if (static_cast<int>(list.size()) > Segment_Writer::Max_Segments(spare))
        return Refuse_Record(notes, name, "too many segments for one record");
    // Every sweep segment uses the same time step: the window's EXParameters mantissa and
    // exponent.
    const EXParameters& ex = run->EXParameters;
    Record_Writer w(buf, Code_Record);
    wave_head(w, s, slot, repeat, E_Word(end_mv), static_cast<int>(list.size()));
    Segment_Writer sw(buf);
    for (const auto& seg : list)
        sw.Put_Sweep_Segment(seg.first, seg.second, ex.Dt_Mant, ex.Dt_Exp);
    return finish_wave(w, sw, buf, spare);
}

// The whole list: Ei→S1, the switching segments S1↔S2, and the last end point → Ef.
bool full_cv_wave(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes, const char* name,
                  int slot, const Sweep_Vertices& v) {
    // The same limit is checked here before building a list whose length follows the user's
    // segment count.
    if (v.Segments > Segment_Writer::Max_Segments(Sweep_Spare_Bytes))
        return Refuse_Record(notes, name, "too many segments for one record");
    Sweep_List list;
    // Trace for Segments 4, Ei 0, S1 500, S2 -500, Ef 0: Ei→S1, then S1→S2 (i 1), S2→S1 (i 2),
    // then S1→Ef, which is four segments, one per count.
    if (v.Segments == 1) {
        list.push_back({v.Ei, v.Ef});
    } else {
        list.push_back({v.Ei, v.S1});
        int16_t last = v.S1;
        for (int i = 1; i <= v.Segments - 2; ++i) {
            if (i % 2 == 1) {
                list.push_back({v.S1, v.S2});
                last = v.S2;
            } else {
                list.push_back({v.S2, v.S1});
                last = v.S1;
            }
        }
        // The last segment starts where the switching stopped: at S2 when an odd number of middle
        // segments was written, else at S1 (also for Segments 2, where there are none).
        list.push_back({last, v.Ef});
    }
    // Repeat 1: the whole list plays once and ends at Ef.
    return sweep_wave(s, buf, notes, name, slot, 1, v.Ef, list, Sweep_Spare_Bytes);
}

bool first_cv_wave(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes, const char* name,
                   int slot, const Sweep_Vertices& v) {
    // The first split record holds only Ei→S1, ends at S1 and carries no spare bytes.
    return sweep_wave(s, buf, notes, name, slot, 1, v.S1, {{v.Ei, v.S1}}, 0);
}

bool middle_cv_wave(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes, const char* name,
                    int slot, const Sweep_Vertices& v) {
    // The pair S1→S2→S1 is repeated. Segments 7 gives 7/2-1 = 2 repeats and Segments 4 gives 1.
    // The clamp keeps Segments 1 from giving -1.
    const int32_t repeat = std::max(v.Segments / 2 - 1, 0);
    return sweep_wave(s, buf, notes, name, slot, repeat, v.S1, {{v.S1, v.S2}, {v.S2, v.S1}}, 0);
}

bool end_cv_wave(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes, const char* name,
                 int slot, const Sweep_Vertices& v) {
    // Even counts end with one S1→Ef; odd counts need one more switch, S1→S2, before S2→Ef. That
    // way first + repeated middle + end add up to Segments (4 is 1+2+1, 7 is 1+4+2).
    if (v.Segments % 2 == 0)
        return sweep_wave(s, buf, notes, name, slot, 1, v.Ef, {{v.S1, v.Ef}}, 0);
    return sweep_wave(s, buf, notes, name, slot, 1, v.Ef, {{v.S1, v.S2}, {v.S2, v.Ef}}, 0);
}

// ---- pulse techniques -------------------------------------------------------------------

const char* wave_name(Pulse_Tech t) {
    // These names are the ones handed to Run_Window and Refuse_Record, so notes name the record
    // that failed.
    switch (t) {
    case Pulse_Tech::SW:
        return "SW_Wave";
    case Pulse_Tech::SWSV:
        return "SWSV_Wave";
    case Pulse_Tech::DP:
        return "DP_Wave";
    case Pulse_Tech::DPSV:
        return "DPSV_Wave";
    case Pulse_Tech::NP:
        return "NP_Wave";
    case Pulse_Tech::SCP:
        return "SCP_Wave";
    }
    return "";
}

const char* step_name(Pulse_Tech t) {
    switch (t) {
    case Pulse_Tech::SW:
        return "SW_Step";
    case Pulse_Tech::SWSV:
        return "SWSV_Step";
    case Pulse_Tech::DP:
        return "DP_Step";
    case Pulse_Tech::DPSV:
        return "DPSV_Step";
    case Pulse_Tech::NP:
        return "NP_Step";
    case Pulse_Tech::SCP:
        return "SCP_Step";
    }
    return "";
}

// The base wave is one segment from E_Initial lasting Period × |E_Final − E_Initial| / Step_E
// seconds, one period per potential step. E.g. DP with E_Initial 0, E_Final 500, Step_E 4 and
// Pulse_Period 200 gives 0.2 × 500 / 4 = 25 s.
bool pulse_wave(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes, Pulse_Tech tech) {
    const char* name = wave_name(tech);
    const Exp_Data* run = Run_Window(s, notes, name);
    if (!run) return false;
    const Pulse_Program p = Pulse_Program_Of(*run, tech);
    // Must pass before the divisions by Step_E and the use of Period below.
    if (!Pulse_Program_Usable(p, notes, name)) return false;

    const double span = std::abs(static_cast<int32_t>(p.E_Final) - p.E_Initial);
    Record_Writer w(buf, Code_Record);
    // A single segment played once, ending at E_Final.
    wave_head(w, s, Slot_Technique_Wave, 1, E_Word(p.E_Final), 1);
    Segment_Writer sw(buf);
    sw.Put_Segment(E_Word(p.E_Initial), T16(p.Period * span / p.Step_E), T16(p.Period), 1);
    return finish_wave(w, sw, buf, 0);
}

// Level is ±10 × amplitude (sign by sweep direction) for the SW segments and the DP pulse, 0 for
// the DP rest and both SCP segments, and E_Word(E_Initial) for NP; Flag is 0 only for the NP rest.
struct Pulse_Segment {
    int32_t Level; // the level word's value (its low 16 bits are sent)
    double Seconds;
    uint8_t Flag;
};

bool pulse_step(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes, Pulse_Tech tech) {
    const char* name = step_name(tech);
    const Exp_Data* run = Run_Window(s, notes, name);
    if (!run) return false;
    const Exp_Data& r = *run;
    const Pulse_Program p = Pulse_Program_Of(r, tech);
    if (!Pulse_Program_Usable(p, notes, name)) return false;

    // Pulses follow the sweep: +1 upward, −1 for a downward or flat (E_Initial equal to E_Final)
    // sweep.
    const int32_t dir = p.E_Initial < p.E_Final ? 1 : -1;
    Pulse_Segment one{}, two{};
    switch (tech) {
    case Pulse_Tech::SW:
    case Pulse_Tech::SWSV: {
        const int16_t amplitude =
            tech == Pulse_Tech::SW ? r.SWParameters.SW_Amplitude : r.SWSVParameters.SW_Amplitude;
        // Two half periods: SW_Frequency 25 gives Period 0.04 s and two 0.02 s segments at +10 and
        // −10 times the amplitude for an upward sweep.
        const double half = p.Period / 2; // 0.5 / SW_Frequency
        one = {dir * 10 * amplitude, half, 1};
        two = {-dir * 10 * amplitude, half, 1};
        break;
    }
    case Pulse_Tech::DP:
    case Pulse_Tech::DPSV: {
        const bool dp = tech == Pulse_Tech::DP;
        const int32_t period = dp ? r.DPParameters.Pulse_Period : r.DPSVParameters.Pulse_Period;
        const int32_t width = dp ? r.DPParameters.Pulse_Width : r.DPSVParameters.Pulse_Width;
        const int32_t amplitude =
            dp ? r.DPParameters.Pulse_Amplitude : r.DPSVParameters.Pulse_Amplitude;
        // Rest then pulse, ms converted to s: Pulse_Period 200 and Pulse_Width 50 give 0.15 s at
        // level 0, then 0.05 s at 10 × amplitude in the sweep's direction.
        one = {0, (period - width) * 0.001, 1};
        two = {dir * 10 * amplitude, width * 0.001, 1};
        break;
    }
    case Pulse_Tech::NP: {
        const int32_t period = r.NPParameters.Pulse_Period;
        const int32_t width = r.NPParameters.Pulse_Width;
        // Both NP segments hold the initial potential; only their durations and flags differ.
        one = {E_Word(p.E_Initial), (period - width) * 0.001, 0};
        two = {E_Word(p.E_Initial), width * 0.001, 1};
        break;
    }
    case Pulse_Tech::SCP:
        // SCP: 1 ms, then the rest of Step_Width, both at level 0; Step_Width 50 gives 0.001 s and
        // 0.049 s.
        one = {0, 0.001, 1};
        two = {0, (r.SCPParameters.Step_Width - 1) * 0.001, 1};
        break;
    }
    // A width above the period, or an SCP Step_Width of 0, makes a duration negative; this is
    // refused before anything is written.
    if (one.Seconds < 0 || two.Seconds < 0)
        return Refuse_Record(notes, name, "the pulse is longer than its period");

    // One pulse cycle per potential step, both ends included: 0 → 500 with Step_E 4 gives 125 + 1
    // = 126 repeats; integer division drops a partial last step.
    const int32_t repeat = std::abs(static_cast<int32_t>(p.E_Final) - p.E_Initial) / p.Step_E + 1;
    Record_Writer w(buf, Code_Record);
    wave_head(w, s, Slot_Pulse_Step, repeat, E_Word(p.E_Final), 2);
    Segment_Writer sw(buf);
    for (const Pulse_Segment& seg : {one, two}) {
        const Time_Pair t = T16(seg.Seconds);
        // Only the low 16 bits of the level are sent, and the same time pair serves as both
        // duration and step time.
        sw.Put_Segment(static_cast<uint16_t>(seg.Level & 0xFFFF), t, t, seg.Flag);
    }
    return finish_wave(w, sw, buf, 0);
}

} // namespace

// ---- pulse programs --------------------------------------------------------------------

bool Pulse_Program_Usable(const Pulse_Program& p, Build_Notes& notes, const char* name) {
    // Any step below 1 is refused, and the negated comparison also refuses a NaN period.
    if (p.Step_E <= 0) return Refuse_Record(notes, name, "the potential step is 0");
    if (!(p.Period > 0.0)) return Refuse_Record(notes, name, "the pulse period is 0");
    return true;
}

// For a technique code that is not a pulse technique, tech is left as it was.
bool Pulse_Tech_Of(int16_t tech_code, Pulse_Tech& tech) {
    switch (tech_code) {
    case golb::Tech_SW:
        tech = Pulse_Tech::SW;
        return true;
    case golb::Tech_SWSV:
        tech = Pulse_Tech::SWSV;
        return true;
    case golb::Tech_DP:
        tech = Pulse_Tech::DP;
        return true;
    case golb::Tech_DPSV:
        tech = Pulse_Tech::DPSV;
        return true;
    case golb::Tech_NP:
        tech = Pulse_Tech::NP;
        return true;
    case golb::Tech_SCP:
        tech = Pulse_Tech::SCP;
        return true;
    default:
        return false;
    }
}

Pulse_Program Pulse_Program_Of(const Exp_Data& w, Pulse_Tech tech) {
    // A frequency of 0 or below gives Period 0, which Pulse_Program_Usable refuses instead of
    // letting a division by zero through.
    const auto per_frequency = [](int16_t f) { return f > 0 ? 1.0 / f : 0.0; };
    switch (tech) {
    case Pulse_Tech::SW: {
        const auto& r = w.SWParameters;
        return {r.E_Initial, r.E_Final, r.Step_E, per_frequency(r.SW_Frequency)};
    }
    case Pulse_Tech::SWSV: {
        const auto& r = w.SWSVParameters;
        return {r.E_Initial, r.E_Final, r.Step_E, per_frequency(r.SW_Frequency)};
    }
    case Pulse_Tech::DP: {
        const auto& r = w.DPParameters;
        return {r.E_Initial, r.E_Final, r.Step_E, r.Pulse_Period * 0.001};
    }
    case Pulse_Tech::DPSV: {
        const auto& r = w.DPSVParameters;
        return {r.E_Initial, r.E_Final, r.Step_E, r.Pulse_Period * 0.001};
    }
    case Pulse_Tech::NP: {
        const auto& r = w.NPParameters;
        return {r.E_Initial, r.E_Final, r.Step_E, r.Pulse_Period * 0.001};
    }
    case Pulse_Tech::SCP: {
        const auto& r = w.SCPParameters;
        return {r.E_Initial, r.E_Final, r.Step_E, r.Step_Width * 0.001};
    }
    }
    return {};
}

// ---- current steps ---------------------------------------------------------------------

CP_Step CP_Current_Step(const Exp_Data& w) {
    const int16_t tech = w.EXParameters.Tech;
    const CPParameters& cp = w.CPParameters;
    // OP, and CP with no applied current, get the all-zero step.
    if ((tech == Tech_CP && cp.I_Applied == 0) || tech == Tech_OP) return {};

    // Any Sign other than −1 counts as positive.
    const double sign = w.EXParameters.Sign == -1 ? -1.0 : 1.0;
    const double i = sign * cp.I_Applied * current_unit(cp.I_Unit);
    const double a = std::abs(i);
    CP_Step step;
    double v = 0;
    // Examples: 2 mA (I_Applied 2, unit 0) is above 0.0005, giving R 4 and v 0.2; 10 µA gives R 2
    // and v 0.1. Currents under 1e-10 A or over 0.051 A fall back to range 0 with the 1e8 factor.
    if (a < 1e-10 || a > 0.051) {
        step.R = 0;
        v = i * 1e8;
    } else if (a > 0.0005) {
        step.R = 4;
        v = i * 100;
    } else if (a > 5e-6) {
        step.R = 2;
        v = i * 1e4;
    } else if (a > 5e-8) {
        step.R = 1;
        v = i * 1e6;
    } else {
        step.R = 0;
        v = i * 1e8;
    }
    // Values beyond ±3 are sent as ±2 around an offset of ±20000.
    int32_t offset = 0;
    // E.g. v 4.5 becomes 2.5 with offset 20000, and −4.5 becomes −2.5 with −20000; exactly 3 is
    // shifted but exactly −3 is not.
    if (v >= 3) {
        v -= 2;
        offset = 20000;
    }
    if (v < -3) {
        v += 2;
        offset = -20000;
    }
    // N is v × 10000, rounded and cut to 16 bits: v 2.5 gives 25000, v 0.2 gives 2000.
    step.N = static_cast<int16_t>(round_i32(v * 10000) & 0xFFFF);
    step.W = static_cast<int16_t>(offset);
    return step;
}

int32_t DSCP_Step_Level(int16_t current, int16_t unit, int16_t sign, int16_t range) {
    // A zero current returns 0 whatever the unit, sign or range. Otherwise, e.g., current 5, unit
    // 1, sign 1, range 2 gives 5e-6 × 1e8 = 500.
    if (current == 0) return 0;
    const double i = (sign == -1 ? -1.0 : 1.0) * current * current_unit(unit);
    double f = 1e6;
    switch (range) {
    case 0:
        f = 1e12;
        break;
    case 1:
        f = 1e10;
        break;
    case 2:
        f = 1e8;
        break;
    default:
        f = 1e6;
        break;
    }
    return round_i32(i * f);
}

// ---- builders --------------------------------------------------------------------------

bool Build_CV_Wave(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    // Checked first, so s.Running's parameters are read only when a running window was found.
    if (!Run_Window(s, notes, "CV_Wave")) return false;
    return full_cv_wave(s, buf, notes, "CV_Wave", Slot_CV, cv_vertices(s.Running->CVParameters));
}

bool Build_CV_Wave_34(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    if (!Run_Window(s, notes, "CV_Wave_34")) return false;
    // Together the _34, _35 and _36 records carry the same sweep as the whole list, with the
    // middle pair sent once and repeated rather than listed per segment.
    return first_cv_wave(s, buf, notes, "CV_Wave_34", Slot_CV_First,
                         cv_vertices(s.Running->CVParameters));
}

bool Build_CV_Wave_35(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    if (!Run_Window(s, notes, "CV_Wave_35")) return false;
    return middle_cv_wave(s, buf, notes, "CV_Wave_35", Slot_CV_Middle,
                          cv_vertices(s.Running->CVParameters));
}

bool Build_CV_Wave_36(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    if (!Run_Window(s, notes, "CV_Wave_36")) return false;
    return end_cv_wave(s, buf, notes, "CV_Wave_36", Slot_CV_End,
                       cv_vertices(s.Running->CVParameters));
}

bool Build_MCCV_Wave(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    if (!Run_Window(s, notes, "MCCV_Wave")) return false;
    // MCCV uses the same vertex logic as CV, at its own slots.
    return full_cv_wave(s, buf, notes, "MCCV_Wave", Slot_MCCV,
                        mccv_vertices(s.Running->MCCVParameters));
}

bool Build_MCCV_Wave_34(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    if (!Run_Window(s, notes, "MCCV_Wave_34")) return false;
    return first_cv_wave(s, buf, notes, "MCCV_Wave_34", Slot_MCCV_First,
                         mccv_vertices(s.Running->MCCVParameters));
}

bool Build_MCCV_Wave_35(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    if (!Run_Window(s, notes, "MCCV_Wave_35")) return false;
    return middle_cv_wave(s, buf, notes, "MCCV_Wave_35", Slot_MCCV_Middle,
                          mccv_vertices(s.Running->MCCVParameters));
}

bool Build_MCCV_Wave_36(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    if (!Run_Window(s, notes, "MCCV_Wave_36")) return false;
    return end_cv_wave(s, buf, notes, "MCCV_Wave_36", Slot_MCCV_End,
                       mccv_vertices(s.Running->MCCVParameters));
}

bool Build_LSV_Wave(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    if (!Run_Window(s, notes, "LSV_Wave")) return false;
    const LSVParameters& p = s.Running->LSVParameters;
    // One segment played once, ending at E_Final, with the sweep spare bytes.
    return sweep_wave(s, buf, notes, "LSV_Wave", Slot_Technique_Wave, 1, p.E_Final,
                      {{p.E_Initial, p.E_Final}}, Sweep_Spare_Bytes);
}

bool Build_LSSV_Wave(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    if (!Run_Window(s, notes, "LSSV_Wave")) return false;
    const LSSVParameters& p = s.Running->LSSVParameters;
    return sweep_wave(s, buf, notes, "LSSV_Wave", Slot_Technique_Wave, 1, p.E_Final,
                      {{p.E_Initial, p.E_Final}}, Sweep_Spare_Bytes);
}

bool Build_CA_MCCA_Wave(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const Exp_Data* run = Run_Window(s, notes, "CA_MCCA_Wave");
    if (!run) return false;
    int16_t e1 = 0, e2 = 0, t1 = 0, t2 = 0, unit = 0;
    // Only an MCCA window reads MCCAParameters; every other technique reads CA's.
    if (run->EXParameters.Tech == Tech_MCCA) {
        const auto& p = run->MCCAParameters;
        e1 = p.E_Step1, e2 = p.E_Step2, t1 = p.T1, t2 = p.T2, unit = p.Time_Unit;
    } else {
        const auto& p = run->CAParameters;
        e1 = p.E_Step1, e2 = p.E_Step2, t1 = p.T1, t2 = p.T2, unit = p.Time_Unit;
    }
    // Step times are in ms (unit 0) or s (unit 1); any other unit gives steps of 0.
    const double scale = unit == 0 ? 0.001 : (unit == 1 ? 1.0 : 0.0);
    Record_Writer w(buf, Code_Record);
    // The end level is the second step's potential, and each potential step is one segment.
    wave_head(w, s, Slot_Technique_Wave, 1, E_Word(e2), 2);
    Segment_Writer sw(buf);
    sw.Put_Step_Segment(e1, t1 * scale);
    sw.Put_Step_Segment(e2, t2 * scale);
    return finish_wave(w, sw, buf, 0);
}

bool Build_SW_Wave(const Record_Sources& s, Link_Buf& b, Build_Notes& n) {
    return pulse_wave(s, b, n, Pulse_Tech::SW);
}
bool Build_SW_Step(const Record_Sources& s, Link_Buf& b, Build_Notes& n) {
    return pulse_step(s, b, n, Pulse_Tech::SW);
}
bool Build_SWSV_Wave(const Record_Sources& s, Link_Buf& b, Build_Notes& n) {
    return pulse_wave(s, b, n, Pulse_Tech::SWSV);
}
bool Build_SWSV_Step(const Record_Sources& s, Link_Buf& b, Build_Notes& n) {
    return pulse_step(s, b, n, Pulse_Tech::SWSV);
}
bool Build_DP_Wave(const Record_Sources& s, Link_Buf& b, Build_Notes& n) {
    return pulse_wave(s, b, n, Pulse_Tech::DP);
}
bool Build_DP_Step(const Record_Sources& s, Link_Buf& b, Build_Notes& n) {
    return pulse_step(s, b, n, Pulse_Tech::DP);
}
bool Build_DPSV_Wave(const Record_Sources& s, Link_Buf& b, Build_Notes& n) {
    return pulse_wave(s, b, n, Pulse_Tech::DPSV);
}
bool Build_DPSV_Step(const Record_Sources& s, Link_Buf& b, Build_Notes& n) {
    return pulse_step(s, b, n, Pulse_Tech::DPSV);
}
bool Build_NP_Wave(const Record_Sources& s, Link_Buf& b, Build_Notes& n) {
    return pulse_wave(s, b, n, Pulse_Tech::NP);
}
bool Build_NP_Step(const Record_Sources& s, Link_Buf& b, Build_Notes& n) {
    return pulse_step(s, b, n, Pulse_Tech::NP);
}
bool Build_SCP_Wave(const Record_Sources& s, Link_Buf& b, Build_Notes& n) {
    return pulse_wave(s, b, n, Pulse_Tech::SCP);
}
bool Build_SCP_Step(const Record_Sources& s, Link_Buf& b, Build_Notes& n) {
    return pulse_step(s, b, n, Pulse_Tech::SCP);
}

bool Build_Gal_i_Step(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const Exp_Data* run = Run_Window(s, notes, "Gal_i_Step");
    if (!run) return false;
    const CP_Step step = CP_Current_Step(*run);
    Record_Writer w(buf, Code_Record);
    // This builder writes a class 57 operation list with its own fixed byte layout, not a
    // waveform. N, W and R from CP_Current_Step sit between constant operands, and finish is
    // called without a computed length.
    w.byte(57);
    Put_Slot_Pair(w, s.Settings, Slot_Current_Step);
    w.word(12)
        .bytes({37, 7, 0})
        .word(step.N)
        .bytes({9, 0})
        .word(step.W)
        .bytes({81, 0})
        .byte(step.R);
    return w.finish();
}

bool Build_DSCP_i_Step(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const Exp_Data* run = Run_Window(s, notes, "DSCP_i_Step");
    if (!run) return false;
    const DSCPParameters& p = run->DSCPParameters;
    const int16_t sign = run->EXParameters.Sign;
    // The range is read from the run records, so this record must be built after DSCP_Range has
    // been set for the run.
    const int16_t range = Run_Records().DSCP_Range;
    const int32_t v1 = DSCP_Step_Level(p.I_Step1, p.I_Unit, sign, range);
    const int32_t v2 = DSCP_Step_Level(p.I_Step2, p.I_Unit, sign, range);
    // Time_Unit 0 means milliseconds; any other value is taken as seconds.
    const double scale = p.Time_Unit == 0 ? 0.001 : 1.0;

    Record_Writer w(buf, Code_Record);
    // The second step's 32-bit level doubles as the head's end word.
    wave_head(w, s, Slot_Current_Step, 1, v2, 2);
    Segment_Writer sw(buf);
    const Time_Pair t1 = TA(p.T1 * scale);
    const Time_Pair t2 = TA(p.T2 * scale);
    // Both segments carry flag 0 and send only the low 16 bits of their level.
    sw.Put_Segment(static_cast<uint16_t>(v1 & 0xFFFF), t1, t1, 0);
    sw.Put_Segment(static_cast<uint16_t>(v2 & 0xFFFF), t2, t2, 0);
    return finish_wave(w, sw, buf, 0);
}

} // namespace instrument
