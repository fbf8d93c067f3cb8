/*
 * Turns an experiment window into text: either a labelled header of its parameters and notes
 * followed by columns of scaled data, or a Kinetra-format block for the sweep techniques.
 * Columns_Of derives per-technique scale factors from the channel gain blocks, the count span and
 * the sample-rate tables. Convert_Text then walks the points at a skip step, scaling X_Data,
 * Y_Data and the slot's Aux_Data arrays with those factors. Header builds its text line by line
 * and hands it over once through its rvalue Text(). Output_Suffix, Output_Path, Unique_Path and
 * Planned_Outputs pick the names of the converted files, numbering any that collide.
 */
#include "datafiles/ec_convert.h"

#include "datafiles/data_file.h"
#include "records/golb_var.h"
#include "records/real_text.h"
#include "records/technique_table.h"
#include "techniques/step_run_data.h"
#include "techniques/time_run_data.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace ec_convert {

using namespace golb;

// Indexed by a record's filter index; At gives "" for an index outside the six entries.
const char* const Filter_Labels[6] = {"0.10 Hz", "1.0 Hz", "10 Hz", "100 Hz", "1.0 kHz", "10 kHz"};
// Indexed by a sample index; MCA's index is first shifted by time_tables::MCA_Sample_Offset, both
// here and in its sample rate.
const char* const Sample_Labels[10] = {"60 sec", "30 sec",  "10 sec",  "5 sec",   "2 sec",
                                       "1 sec",  "0.5 sec", "0.2 sec", "0.1 sec", "0.05 sec"};
const char* const DA_Interval_Labels[20] = {"60 sec", "30 sec", "10 sec", "5 sec",  "2 sec",
                                            "1 sec",  "500 ms", "200 ms", "100 ms", "50 ms",
                                            "20 ms",  "10 ms",  "5 ms",   "2 ms",   "1 ms",
                                            "500 us", "200 us", "100 us", "50 us",  "20 us"};

namespace {

// Entry i of a table, or "" outside it: records read from files may hold any index.
template <typename Table> std::string At(const Table& table, int i) {
    // Bounds-checked lookup. For example, At(Filter_Labels, 6) and At(Filter_Labels, -1) both give
    // "" rather than reading past the table.
    const int n = static_cast<int>(std::size(table));
    return i >= 0 && i < n ? std::string(table[static_cast<size_t>(i)]) : std::string();
}
// Unlike At, an out-of-range index is clamped to the nearest entry: -1 reads entry 0 and 99 reads
// the last entry. Only an empty table gives 0.0.
template <typename Table> double Value_At(const Table& table, int i) {
    const int n = static_cast<int>(std::size(table));
    return n == 0 ? 0.0 : table[static_cast<size_t>(std::clamp(i, 0, n - 1))];
}

std::string Int(int32_t v) {
    return std::to_string(v);
}

// 1 gives comma-space and 2 gives a tab; every other value, including 0 and any out-of-range
// choice, gives two spaces.
const char* Delimiter_Text(int item) {
    switch (item) {
    case 1:
        return ", ";
    case 2:
        return "\t";
    default:
        return "  ";
    }
}

// The high-current accessory's tables serve the techniques that follow its setting.
bool Uses_HCB9_Scale(const Exp_Data& w) {
    // True only when the technique carries the HCB9 property and its flag is exactly 1; any other
    // flag value uses the standard tables.
    return technique::has(w.EXParameters.Tech, technique::HCB9) && w.EXParameters.HCB9_Flag == 1;
}

// Full scale in amperes of a record's index: the high-current table with the accessory, else
// the standard table.
double FS_A(const Exp_Data& w, int16_t fs_index) {
    // The value lookup clamps while CFS_Label's lookup does not, so an out-of-range index still
    // gives a full scale here but an empty label in the header.
    if (Uses_HCB9_Scale(w)) return Value_At(HCB9_FS_Amps, fs_index);
    return Value_At(FS_Amps, fs_index);
}
std::string CFS_Label(const Exp_Data& w, int16_t fs_index) {
    if (Uses_HCB9_Scale(w)) return At(HCB9_FS_Labels, fs_index);
    return At(FS_Labels, fs_index);
}

// The channel-1 gain block of the current techniques. DA's blocks are its dialog's only: its
// y is a potential, scaled by its range.
const Gain_Filter_Cap* Channel1(const Exp_Data& w) {
    const int tech = w.EXParameters.Tech;
    // Returns nullptr for techniques without Sends_Gains. Columns_Of then leaves y_factor at 0
    // unless its switch sets it.
    if (!technique::has(tech, technique::Sends_Gains)) return nullptr;
    return technique::gain_blocks(w, tech)[0];
}

// How a technique's columns are made.
struct Columns {
    // Zero by default, so a technique that sets no factor prints zeros in that column.
    double x_factor = 0.0; // x value = X_Data × x_factor
    // Digits kept by Number_Text: the cut length taken from the front of the formatted number.
    int x_d = 6;
    double y_factor = 0.0; // y value = Y_Data × y_factor
    int y_d = 8;
    // Counts how many Aux columns follow y; Convert_Text tests it with >= 1 and >= 2.
    int further = 0; // 0, 1 (Aux_Data_1) or 2 (Aux_Data_1 and Aux_Data_2)
    double further_factor = 0.0;
};

double Potential_Range(int16_t e_range) {
    // E_Range 0 means ±10 V; any nonzero value means ±1 V, matching the header's "Potential Range"
    // lines.
    return e_range != 0 ? 1.0 : 10.0;
}

Columns Columns_Of(const Exp_Data& w) {
    Columns c;
    const auto tech = w.EXParameters.Tech;
    // A zero Count_Span is replaced by 1 so the divisions below never divide by zero.
    const double span = w.Count_Span != 0 ? static_cast<double>(w.Count_Span) : 1.0;
    const double sign = w.EXParameters.Sign;
    // Seconds per sample: the reciprocal of the clamped Sample_Rates entry.
    auto rate = [](int i) { return 1.0 / Value_At(Sample_Rates, i); };
    // Two full scales per span of counts. For example, a 0.001 A full scale with span 4000 gives
    // 5e-7 A per count, so 2000 counts print as 0.001.
    if (const Gain_Filter_Cap* ch1 = Channel1(w)) c.y_factor = 2.0 * FS_A(w, ch1->FS_Index) / span;
    // Potentials are kept in mV and written in V.
    if (technique::has(tech, technique::Potential_Axis)) c.x_factor = 0.001;
    // The forward and reverse arrays are printed as Aux_Data_1 and Aux_Data_2, both using the
    // channel-1 scale times the display sign.
    if (technique::has(tech, technique::Forward_Reverse)) {
        c.further = 2;
        c.further_factor = sign * c.y_factor;
    }
    // The second channel in the range of its own gain block (MCA's share one: below).
    if (technique::has(tech, technique::Second_Channel)) {
        // This overrides the forward/reverse count if a technique has both properties. When
        // gain_blocks gives no second block, further_factor keeps its earlier value.
        c.further = 1;
        if (const Gain_Filter_Cap* ch2 = technique::gain_blocks(w, tech)[1])
            c.further_factor = sign * 2.0 * Value_At(FS_Amps, ch2->FS_Index) / span;
    }
    // The cases below run after the flag-based settings above and replace them. For example, CP's
    // y_factor becomes a potential scale instead of a current one.
    switch (tech) {
    case Tech_LSSV:
        c.x_d = 8;
        break;
    case Tech_CA:
        // CA's x step is its Run_Interval taken as is, not a sample-rate reciprocal.
        c.x_factor = w.CAParameters.Run_Interval;
        c.x_d = 8;
        break;
    case Tech_CPE:
        c.x_factor = rate(w.CPEParameters.Sample_Index);
        c.x_d = 8;
        c.y_d = 10;
        break;
    case Tech_DCPA:
        c.x_factor = rate(w.DCPAParameters.Sample_Index);
        c.x_d = 8;
        c.y_d = 10;
        break;
    case Tech_CP:
        // CP and OP take their rate from Sample_Copy, not from Sample_Index.
        c.x_factor = rate(w.CPParameters.Sample_Copy);
        c.x_d = 8;
        c.y_factor = 2.0 * Potential_Range(w.CPParameters.E_Range) / span;
        c.y_d = 10;
        break;
    case Tech_OP:
        c.x_factor = rate(w.OPParameters.Sample_Copy);
        c.x_d = 8;
        c.y_factor = 2.0 * Potential_Range(w.OPParameters.E_Range) / span;
        c.y_d = 10;
        break;
    case Tech_DSCP:
        c.x_factor = w.DSCPParameters.Run_Interval;
        c.x_d = 8;
        c.y_factor = 2.0 * Potential_Range(w.DSCPParameters.E_Range) / span;
        c.y_d = 10;
        break;
    case Tech_MCA:
        c.x_factor = rate(time_tables::MCA_Sample_Offset + w.MCAParameters.Sample_Index);
        c.x_d = 8;
        // MCA's current comes from its own record's full scale in the standard table. Both
        // channels share it through further_factor, signed like the forward/reverse columns.
        c.y_factor = 2.0 * Value_At(FS_Amps, w.MCAParameters.FS_Index) / span;
        c.y_d = 10;
        c.further_factor = sign * c.y_factor;
        break;
    case Tech_MCCA:
        // Only the x step changes here; the digit counts stay at their defaults of 6 and 8.
        c.x_factor = w.MCCAParameters.Run_Interval;
        break;
    case Tech_DA:
        // The x step comes from DA_Interval_Of of its sample index, and the y scale from its
        // potential range.
        c.x_factor = DA_Interval_Of(w.DAParameters.Sample_Index);
        c.x_d = 8;
        c.y_factor = 2.0 * Potential_Range(w.DAParameters.E_Range) / span;
        c.y_d = 10;
        break;
    // Techniques without a case keep the flag-derived factors, or zeros when no flag applies.
    default:
        break;
    }
    return c;
}

// ---- text header ---------------------------------------------------------------------------

class Header {
public:
    // Holds references only, so a Header must not outlive the window or the sources passed to it.
    Header(const Exp_Data& w, const Sources& s) : w_(w), s_(s) {}

    // Every line, the empty one included, ends with Eol.
    void Line(const std::string& text) { out_ += text + Eol; }
    // The labels are padded with spaces so that their colons line up in one column.
    void L(const char* label, const std::string& value) { Line(std::string(label) + value); }

    // Text of entry index of the named dialog list, supplied by the caller's lists callback.
    // Without a callback every such value prints empty.
    std::string Item(const char* dialog, const char* list, int index) const {
        return s_.lists ? s_.lists(dialog, list, index) : std::string();
    }

    // The shared parts of the technique lines.
    void Ei(int16_t v) { L("     Initial Potential : ", Int(v) + " (mV)"); }
    void Ef(int16_t v) { L("       Final Potential : ", Int(v) + " (mV)"); }
    void dE(int16_t v) { L("                Step E : ", Int(v) + " (mV)"); }
    void Rate(int16_t v) { L("             Scan rate : ", Int(v) + " (mV/s)"); }
    void CFS(const Gain_Filter_Cap& g) {
        L("    Current Full Scale : ", CFS_Label(w_, g.FS_Index));
    }
    void FI(int16_t filter) { L("                Filter : ", At(Filter_Labels, filter)); }
    void QT() { L("            Quiet Time : ", Int(w_.EXParameters.Quiet_Time) + " (Sec)"); }
    // Period 1 prints "1 Point" and 50 prints "1 mSecond"; every other value prints "1 Line
    // Period".
    void SP(int16_t period) {
        L("         Sample Period : ", period == 1    ? "1 Point"
                                       : period == 50 ? "1 mSecond"
                                                      : "1 Line Period");
    }
    void SI1() { Line("       Sample Interval : 1 mV"); }
    void SIs(int16_t interval) {
        L("       Sample Interval : ", At(step_tables::Step_Interval_Labels, interval));
    }
    // Unit 0 is milliseconds and 1 is seconds; any other unit adds no unit text.
    static std::string TU(int16_t unit) {
        return unit == 0 ? " (mSec)" : unit == 1 ? " (Sec)" : "";
    }
    void DEP() {
        const auto& ex = w_.EXParameters;
        L("      Stir During Dep. : ", ex.Stir_Dep ? "ON" : "OFF");
        L("     Purge During Dep. : ", ex.Purge_Dep ? "ON" : "OFF");
    }
    void Dep_Time() { L("      Deposition  Time : ", Int(w_.EXParameters.Dep_Time) + " (Sec)"); }
    void Pulse_Amplitude(int16_t v) { L("       Pulse Amplitude : ", Int(v) + " (mV)"); }
    void Pulse_Width(int16_t v) { L("           Pulse Width : ", Int(v) + " (mSec)"); }
    void Pulse_Period(int16_t v) { L("          Pulse Period : ", Int(v) + " (mSec)"); }
    void SW_Amplitude(int16_t v) { L("        S.W. Amplitude : ", Int(v) + " (mV)"); }
    void SW_Frequency(int16_t v) { L("        S.W. Frequency : ", Int(v) + " (Hz)"); }
    void DP_Type(int16_t type) {
        Line(type != 0 ? "Differential pulse-Type: Polarography"
                       : "Differential pulse-Type: Voltammetry");
    }
    void Sweep_Vertices(int16_t ei, int16_t s1, int16_t s2, int16_t ef, int16_t segments,
                        int16_t rate) {
        Ei(ei);
        L(" Switching Potential 1 : ", Int(s1) + " (mV)");
        L(" Switching Potential 2 : ", Int(s2) + " (mV)");
        Ef(ef);
        L("    Number of segments : ", Int(segments));
        Rate(rate);
    }
    // Shared by CPE and DCPA, whose records have the same fields; this fixes the order of their
    // lines.
    void Time_Technique(int16_t e, int16_t limit, int16_t unit, const Gain_Filter_Cap& g,
                        int16_t sample) {
        Ei(e);
        // The limit is kept in the unit its dialog chose: 0 minutes, 1 seconds.
        L("            Time Limit : ", Int(limit) + (unit == 0 ? " (Min)" : " (Sec)"));
        Current_Lines(g);
        L("       Sample Interval : ", At(Sample_Labels, sample));
    }

    // Full scale, filter and quiet time of a current technique.
    void Current_Lines(const Gain_Filter_Cap& g) {
        CFS(g);
        FI(g.Filter_Index);
        QT();
    }
    void Staircase(int16_t ei, int16_t ef, int16_t step) {
        Ei(ei);
        Ef(ef);
        dE(step);
    }
    // The deposition lines of the stripping square-wave and differential-pulse techniques.
    void Stripping_Start(int16_t e_dep) {
        DEP();
        L("  Deposition Potential : ", Int(e_dep) + " (mV)");
        Dep_Time();
    }
    // Shared by SW and SWSV. The record type only needs the fields used below, with its gain block
    // named Gain_Filter.
    template <typename Record> void Square_Wave(const Record& r) {
        Staircase(r.E_Initial, r.E_Final, r.Step_E);
        SW_Amplitude(r.SW_Amplitude);
        SW_Frequency(r.SW_Frequency);
        Current_Lines(r.Gain_Filter);
        SP(r.Sample_Period);
    }
    // Shared by DP and DPSV; the lines follow the same staircase-first order as Square_Wave.
    template <typename Record> void Differential_Pulse(const Record& r) {
        Staircase(r.E_Initial, r.E_Final, r.Step_E);
        Pulse_Amplitude(r.Pulse_Amplitude);
        Pulse_Width(r.Pulse_Width);
        Pulse_Period(r.Pulse_Period);
        Current_Lines(r.Gain_Filter);
        DP_Type(r.DP_Type);
        SP(r.Sample_Period);
    }
    void Technique_Lines();
    void Whole(int skip);
    // Callable only on an rvalue: the text is moved out, leaving this Header empty, as
    // Convert_Text does with std::move(h).Text().
    std::string Text() && { return std::move(out_); }

private:
    const Exp_Data& w_;
    const Sources& s_;
    std::string out_;
};

// Writes one block per technique; an unknown technique adds no lines.
void Header::Technique_Lines() {
    const Exp_Data& w = w_;
    switch (w.EXParameters.Tech) {
    case Tech_CV: {
        const auto& r = w.CVParameters;
        Sweep_Vertices(r.E_Initial, r.E_Switch1, r.E_Switch2, r.E_Final, r.Segments, r.Scan_Rate);
        Current_Lines(r.Gain_Filter);
        SI1();
        break;
    }
    case Tech_LSV: {
        const auto& r = w.LSVParameters;
        Ei(r.E_Initial);
        Ef(r.E_Final);
        Rate(r.Scan_Rate);
        Current_Lines(r.Gain_Filter);
        SI1();
        break;
    }
    case Tech_CA: {
        const auto& r = w.CAParameters;
        L("      Start Potential  : ", Int(r.E_Start) + " (mV)");
        L("         First Step E  : ", Int(r.E_Step1) + " (mV)");
        L("        Second Step E  : ", Int(r.E_Step2) + " (mV)");
        L("               Time T1 : ", Int(r.T1) + TU(r.Time_Unit));
        L("               Time T2 : ", Int(r.T2) + TU(r.Time_Unit));
        Current_Lines(r.Gain_Filter);
        SIs(r.Interval_Index);
        break;
    }
    case Tech_CPE: {
        const auto& r = w.CPEParameters;
        Time_Technique(r.E_Applied, r.Time_Limit, r.Time_Unit, r.Gain_Filter, r.Sample_Index);
        break;
    }
    case Tech_DCPA: {
        const auto& r = w.DCPAParameters;
        Time_Technique(r.E_Applied, r.Time_Limit, r.Time_Unit, r.Gain_Filter, r.Sample_Index);
        break;
    }
    case Tech_CP: {
        const auto& r = w.CPParameters;
        // The current and time units come from the CP dialog's lists by index, so they print empty
        // when no lists callback is set.
        L("       Applied Current : ",
          Int(r.I_Applied) + " (" + Item("CP", "CB_acU", r.I_Unit) + ")");
        L("            Time Limit : ", Int(r.Time) + " (" + Item("CP", "CB_TU", r.Time_Unit) + ")");
        L("       Potential Range : ", Item("CP", "CB_ADR", r.E_Range));
        L("       Sample Interval : ", Item("CP", "CB_SI", r.Sample_Index));
        L("    Noise Filter Value : ", Item("CP", "CB_Fi", r.Filter_Index));
        break;
    }
    case Tech_OP: {
        const auto& r = w.OPParameters;
        L("       Sample Interval : ", Item("OP", "CB_SI", r.Sample_Index));
        L("       Potential Range : ", Item("OP", "CB_ADR", r.E_Range));
        L("                Filter : ", Item("OP", "CB_Fi", r.Filter_Index));
        L("                  Time : ", Int(r.Time) + " (" + Item("OP", "CB_TU", r.Time_Unit) + ")");
        break;
    }
    case Tech_SW:
        Square_Wave(w.SWParameters);
        break;
    case Tech_NP: {
        const auto& r = w.NPParameters;
        Staircase(r.E_Initial, r.E_Final, r.Step_E);
        Pulse_Width(r.Pulse_Width);
        Pulse_Period(r.Pulse_Period);
        Current_Lines(r.Gain_Filter);
        SP(r.Sample_Period);
        Line(r.NP_Type != 0 ? "     Normal Pulse-Type : Polarography"
                            : "     Normal Pulse-Type : Voltammetry");
        break;
    }
    case Tech_DSCP: {
        const auto& r = w.DSCPParameters;
        // I_Unit indexes this table; an index outside it gives an empty unit.
        static const char* const units[] = {" (mA)", " (uA)", " (nA)", " (pA)"};
        const std::string unit = At(units, r.I_Unit);
        L("    First Step Current : ", Int(r.I_Step1) + " " + unit);
        L("   Second Step Current : ", Int(r.I_Step2) + " " + unit);
        // The extra " " plus TU's own leading space gives two spaces before the unit, for example
        // "5  (mSec)".
        L("        First StepTime : ", Int(r.T1) + " " + TU(r.Time_Unit));
        L("      Second Step Time : ", Int(r.T2) + " " + TU(r.Time_Unit));
        L("       Potential Range : ", r.E_Range == 0 ? "+/- 10 V" : "+/- 1 V");
        L("   Noise Filter Value  : ", At(Filter_Labels, r.Filter_Index));
        SIs(r.Interval_Index);
        break;
    }
    case Tech_LSSV: {
        const auto& r = w.LSSVParameters;
        DEP();
        Dep_Time();
        L(" Deposition  Potential : ", Int(r.E_Dep) + " (mV)");
        Ei(r.E_Initial);
        Ef(r.E_Final);
        Rate(r.Scan_Rate);
        Current_Lines(r.Gain_Filter);
        SI1();
        break;
    }
    case Tech_DP:
        Differential_Pulse(w.DPParameters);
        break;
    case Tech_SWSV:
        Stripping_Start(w.SWSVParameters.E_Dep);
        Square_Wave(w.SWSVParameters);
        break;
    case Tech_DPSV:
        Stripping_Start(w.DPSVParameters.E_Dep);
        Differential_Pulse(w.DPSVParameters);
        break;
    case Tech_MCA: {
        const auto& r = w.MCAParameters;
        L("    Applied Potential  : ", Int(r.E_Ch1) + " (mV) - Channel 1:");
        L("    Applied Potential  : ", Int(r.E_Ch2) + " (mV) - Channel 2:");
        L("           Time Limit  : ", Int(r.Time_Limit) + " (Sec)");
        L("      Sample Interval  : ",
          At(Sample_Labels, time_tables::MCA_Sample_Offset + r.Sample_Index));
        L("     Full Scale (+/-)  : ", At(FS_Labels, r.FS_Index));
        L("   Noise Filter Value  : ", At(Filter_Labels, r.Filter_Index));
        break;
    }
    case Tech_SCP: {
        const auto& r = w.SCPParameters;
        Staircase(r.E_Initial, r.E_Final, r.Step_E);
        L("            Step Width : ", Int(r.Step_Width) + " (mSec)");
        Current_Lines(r.Gain_Filter);
        Line(r.SCP_Type != 0 ? "  Sampled Current-Type : Polarography"
                             : "  Sampled Current-Type : Voltammetry");
        SP(r.Sample_Period);
        break;
    }
    case Tech_MCCV: {
        const auto& r = w.MCCVParameters;
        Sweep_Vertices(r.E_Initial, r.E_Switch1, r.E_Switch2, r.E_Final, r.Segments, r.Scan_Rate);
        FI(r.Gain_Filter.Filter_Index);
        QT();
        SI1();
        L("CH1-Current Full Scale : ", At(FS_Labels, r.Gain_Filter.FS_Index));
        L("CH2-Current Full Scale : ", At(FS_Labels, r.Gain_Filter2.FS_Index));
        // Only a Ch2_Same of exactly 1 prints the "same as channel 1" line; any other value prints
        // channel 2's potential.
        if (r.Ch2_Same == 1)
            Line("       CH2 - Potential : Potential Scan Same as Channel 1");
        else
            L("       CH2 - Potential : ", Int(r.E_Ch2) + " (mV)");
        break;
    }
    case Tech_MCCA: {
        const auto& r = w.MCCAParameters;
        L("      Start Potential  : ", Int(r.E_Start) + " (mV)");
        L("         First Step E  : ", Int(r.E_Step1) + " (mV)");
        L("        Second Step E  : ", Int(r.E_Step2) + " (mV)");
        // Ch2_Same 0 prints the potential and 1 prints the "same" line; any other value prints no
        // channel-2 line at all.
        if (r.Ch2_Same == 0)
            L("         CH2 Potential : ", Int(r.E_Ch2) + " (mV)");
        else if (r.Ch2_Same == 1)
            Line("         CH2 Potential : Scan Same as Ch1");
        L("               Time T1 : ", Int(r.T1) + TU(r.Time_Unit));
        L("               Time T2 : ", Int(r.T2) + TU(r.Time_Unit));
        L("Current Full Scale CH1 : ", At(FS_Labels, r.Gain_Filter.FS_Index));
        L("            Filter CH1 : ", At(Filter_Labels, r.Gain_Filter.Filter_Index));
        L("Current Full Scale CH2 : ", At(FS_Labels, r.Gain_Filter2.FS_Index));
        L("            Filter CH2 : ", At(Filter_Labels, r.Gain_Filter2.Filter_Index));
        // Under external trigger mode 1 the incubation time replaces the quiet-time line.
        if (r.Ext_Trigger_Mode == 1)
            L("       Incubation Time : ", Int(w.EXParameters.Incubation_Time) + " (mSec)");
        else
            QT();
        SIs(r.Interval_Index);
        break;
    }
    case Tech_DA: {
        const auto& r = w.DAParameters;
        // Unlike TU, DA's unit 0 is minutes and 1 is seconds, and any other value means
        // milliseconds.
        const char* unit = r.Time_Unit == 0 ? " (Min)" : r.Time_Unit == 1 ? " (Sec)" : " (mSec)";
        L("           Sample Time : ", Int(r.Time) + unit);
        L("       Sample Interval : ", At(DA_Interval_Labels, r.Sample_Index));
        L("       Potential Range : ", r.E_Range != 0 ? "+/- 1V" : "+/- 10V");
        L("   Noise Filter Value  : ", Item("DA", "CB_Fi", r.Filter_Index));
        break;
    }
    default:
        break;
    }
}

// The header's order is: identity lines, rotation, sign and IR lines, point counts, the technique
// block, the note fields, and finally the free note lines.
void Header::Whole(int skip) {
    const auto& ex = w_.EXParameters;
    const int16_t tech = ex.Tech;
    L("       Experiment Type : ", technique::row(tech).name);
    L("                 Title : ", ex.Title);
    // The data file's name alone, without its folder and extension.
    L("        Data File Name : ",
      golb::Strip_Ext(ex.File_Name.substr(ex.File_Name.find_last_of('/') + 1)));
    L("Date & Time of the run : ", ex.Run_Stamp);
    Line("");
    // The slot is range-checked before Stand_Params is indexed; without globals or with a bad slot
    // the rotation line is left out.
    if (s_.g && s_.slot >= 0 && s_.slot < App_Globals::Slot_Count) {
        const StandParameters& stand = s_.g->Stand_Params[static_cast<size_t>(s_.slot)];
        // Printed only when rotation is enabled, RPM is positive and the stand type is exactly 2.
        if (stand.Rotate_QT_Exp && stand.RPM > 0 && s_.Cell_Stand_Type == 2)
            L("RDE Rotation Rate (RPM): ", Int(stand.RPM));
    }
    // OP gets no convention line. A Sign of -1 prints IUPAC; every other value prints
    // POLAROGRAPHIC.
    if (tech != Tech_OP) L("    Display Convention : ", ex.Sign == -1 ? "IUPAC" : "POLAROGRAPHIC");
    if (ex.IRC.Apply) {
        L("        IR-Comp. Value : ", Int(ex.IRC.User_R) + " Ohm");
        L("          IR-Comp. Cap : ", Item("IRC", "CB_IRCap", ex.IRC.Cap_Index));
    }
    L(" Number of data points : ", Int(ex.Points_Expected));
    L("   # of points to skip : ", Int(skip));
    Technique_Lines();

    // The notes' fields by their number; 0: a caption line of its own.
    static const std::pair<const char*, int> notes[] = {
        {"               Analyst : ", 1},  {"              Solution :", 0},
        {"              --------", 0},     {"               Analyte : ", 3},
        {"         Analyte Conc. : ", 4},  {"               Solvent : ", 2},
        {"Supporting Electrolyte : ", 5},  {"            S.E. Conc. : ", 6},
        {"                    pH : ", 7},  {"           Temperature : ", 8},
        {"            Electrodes :", 0},   {"            ----------", 0},
        {"         W.E. material : ", 9},  {"            W. E. area : ", 10},
        {"        W. E. geometry : ", 11}, {"          W. E. radius : ", 12},
        {"    W. E. conditioning : ", 13}, {"   Reference electrode : ", 14},
        {"   Auxiliary electrode : ", 15}};
    Line("");
    for (const auto& [label, note] : notes)
        Line(note == 0 ? std::string(label) : label + w_.Notes_Info[note]);
    Line("Notes :");
    // Notes_Lines is read from 1 to Count inclusive, and empty lines are skipped.
    for (int i = 1; i <= NotesArray::Count; ++i)
        if (!w_.Notes_Lines[i].empty()) Line(w_.Notes_Lines[i]);
}

// Gives 0 outside the array, so an array shorter than the point count prints zeros instead of
// reading past its end.
int32_t Array_Value(const std::vector<int32_t>& a, int32_t i) {
    return i >= 0 && static_cast<size_t>(i) < a.size() ? a[static_cast<size_t>(i)] : 0;
}

} // namespace

// Skipping is off unless checked, and always off for Kinetra output; the count is clamped to
// 0..100. For example, a Skip of 150 becomes 100, so every 101st point is written.
int Effective_Skip(const Options& o) {
    return o.Skip_Checked && !o.Kinetra ? std::clamp(o.Skip, 0, 100) : 0;
}

bool Delimiter_Enabled(const Options& o) {
    // Convert_Text turns the delimiter back on for Kinetra output regardless of this result.
    return !o.Single_Column && !o.Y_Only && !o.Kinetra;
}

std::string Number_Text(double v, int d) {
    const std::string text = format_real(v);
    // Keeps the first d characters of the formatted text, then appends its last six. For example,
    // a 20-character text with d = 8 keeps characters 1–8 and 15–20.
    const size_t cut = std::min(static_cast<size_t>(std::max(d, 0)), text.size());
    return text.substr(0, cut) + text.substr(text.size() >= 6 ? text.size() - 6 : 0);
}

std::string Volts_Text(int32_t millivolts) {
    // The millivolts are written as volts with three decimals, then cut to at most five
    // characters, so a longer text loses its trailing digits.
    std::string text = format_fixed(millivolts / 1000.0, 3);
    if (text.size() > 5) text.resize(5);
    return text;
}

Kinetra_Result Kinetra_Parameters(const Exp_Data& w) {
    Kinetra_Result r;
    // Converts the sweep vertices into Kinetra start, switch and end potentials plus a cycle
    // count; a return here leaves only the lambda, with ok still false.
    auto sweep = [&r](int16_t ei, int16_t s1, int16_t s2, int16_t ef, int16_t segments,
                      int16_t rate) {
        Kinetra_Params& p = r.params;
        p.Estart = Volts_Text(ei);
        p.Rate = Volts_Text(rate);
        p.Cycles = "1";
        // One segment makes the switch and end potentials both Ef; two segments switch at s1.
        if (segments == 1) {
            p.Eswitch = p.Eend = Volts_Text(ef);
        } else if (segments == 2) {
            p.Eswitch = Volts_Text(s1);
            p.Eend = Volts_Text(ef);
        } else if (segments < 1 || segments % 2 != 0) {
            r.error = "Error : number of Segments";
            return;
        } else if (s2 != ef) {
            r.error = "Error : Esw2 and Ef must have the same value";
            return;
        } else {
            p.Eswitch = Volts_Text(s1);
            p.Eend = Volts_Text(ef);
            p.Cycles = std::to_string(segments / 2);
        }
        r.ok = true;
    };
    switch (w.EXParameters.Tech) {
    case Tech_LSV: {
        const auto& l = w.LSVParameters;
        // LSV has no switch potential, so Eswitch and Eend both carry E_Final, with one cycle.
        r.params = {Volts_Text(l.E_Initial), Volts_Text(l.E_Final), Volts_Text(l.E_Final),
                    Volts_Text(l.Scan_Rate), "1"};
        r.ok = true;
        break;
    }
    case Tech_CV: {
        const auto& c = w.CVParameters;
        sweep(c.E_Initial, c.E_Switch1, c.E_Switch2, c.E_Final, c.Segments, c.Scan_Rate);
        break;
    }
    case Tech_MCCV: {
        const auto& c = w.MCCVParameters;
        sweep(c.E_Initial, c.E_Switch1, c.E_Switch2, c.E_Final, c.Segments, c.Scan_Rate);
        break;
    }
    default:
        r.error = "Error : only CV, LSV and MCCV data can be written in the Kinetra format";
        break;
    }
    // On any error the parameters are cleared, so no partly filled values reach the caller.
    if (!r.ok) r.params = {};
    return r;
}

std::string Output_Suffix(int tech, bool kinetra) {
    // An empty suffix means no output file for that technique: invalid codes and Tech_SEQ get
    // none.
    if (!Valid_Tech(tech) || tech == Tech_SEQ) return {};
    if (kinetra) {
        switch (tech) {
        case Tech_SW:
        case Tech_NP:
        case Tech_DSCP:
        case Tech_DP:
        case Tech_SWSV:
        case Tech_DPSV:
        case Tech_SCP:
            // In the Kinetra format these pulse and staircase techniques share the "_CV.use"
            // suffix; every other technique uses its own short name.
            return "_CV.use";
        default:
            return "_" + technique::short_name(tech) + ".use";
        }
    }
    return "_" + technique::short_name(tech) + ".dat";
}

std::string Unique_Path(const std::string& path, const std::set<std::string>& written) {
    // A path not yet written is returned unchanged.
    if (written.count(path) == 0) return path;
    const size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    // A dot that lies before the last slash belongs to a folder name, so the number goes at the
    // end of the path. The same happens when there is no dot at all.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
    for (int n = 2;; ++n) {
        // For example, with "/d/a.txt" and "/d/a_2.txt" both taken, this tries "/d/a_2.txt" and
        // then returns "/d/a_3.txt". The loop ends because the set is finite.
        std::string candidate = path.substr(0, dot) + "_" + std::to_string(n) + path.substr(dot);
        if (written.count(candidate) == 0) return candidate;
    }
}

std::vector<std::string> Planned_Outputs(const std::vector<std::string>& data_paths,
                                         const Out_Name& out_name, std::set<std::string> taken) {
    // taken is a copy, so the caller's set is not changed; each chosen name is added to it, so
    // later duplicates in the list get numbered.
    std::vector<std::string> planned;
    // One heap-allocated window and globals are reused for every file, read into the spare slot so
    // no real slot is touched.
    auto w = std::make_unique<Exp_Data>();
    auto g = std::make_unique<App_Globals>();
    for (const std::string& path : data_paths) {
        // Files that fail to read are skipped without a name. A refused read leaves w and g as
        // they were.
        if (!ecfiles::Read_Data_File(path, *w, *g, App_Globals::Spare_Slot).ok) continue;
        const std::string name = out_name(path, *w);
        if (name.empty()) continue;
        const std::string out = Unique_Path(name, taken);
        taken.insert(out);
        planned.push_back(out);
    }
    return planned;
}

std::string Output_Path(const std::string& data_path, const Exp_Data& w, bool kinetra) {
    // Kinetra output is planned only for windows whose sweep parameters convert; the rest get an
    // empty path, meaning no file.
    if (kinetra && !Kinetra_Parameters(w).ok) return {};
    const std::string suffix = Output_Suffix(w.EXParameters.Tech, kinetra);
    // The data file's extension is replaced by the technique suffix, for example "_CV.dat".
    return suffix.empty() ? std::string() : golb::Strip_Ext(data_path) + suffix;
}

std::string Convert_Text(const Exp_Data& w, const Sources& s, const Options& o,
                         const Kinetra_Params* kinetra, const std::function<void(int)>& progress) {
    const auto& ex = w.EXParameters;
    const int skip = Effective_Skip(o);
    std::string out;
    // A non-null kinetra selects the Kinetra format: a fixed preamble with the parameter lines and
    // the point count, and no text header.
    if (kinetra) {
        const Kinetra_Params& p = *kinetra;
        for (const std::string& line :
             {std::string("source program: KINETRA WINDOWS"), std::string("program version: 2.1"),
              std::string("file type: CV"), std::string(" "),
              std::string("experimental parameters:"), "Estart (V): " + p.Estart,
              "Eswitch (V): " + p.Eswitch, "Eend (V): " + p.Eend, "V (V/s): " + p.Rate,
              "cycles: " + p.Cycles, std::string(" "), std::string("experimental CV curve:"),
              "number of E(V), I(A) couples: " + Int(ex.Points_Received)})
            out += line + Eol;
    } else {
        if (!o.Data_Only) {
            Header h(w, s);
            h.Whole(skip);
            out += std::move(h).Text();
        }
        // This blank line separates the header from the data, and is still written when only the
        // data is wanted.
        out += Eol;
    }

    const Columns c = Columns_Of(w);
    const bool delimited = Delimiter_Enabled(o) || kinetra;
    const std::string delimiter = Delimiter_Text(kinetra ? 1 : o.Delimiter);
    const std::string further_delimiter = Delimiter_Text(kinetra ? 1 : o.Delimiter);
    // Without usable globals both Aux columns read from this empty vector, so Array_Value prints
    // zeros.
    static const std::vector<int32_t> none;
    const std::vector<int32_t>* aux1 = &none;
    const std::vector<int32_t>* aux2 = &none;
    if (s.g && s.slot >= 0 && s.slot < App_Globals::Slot_Count) {
        aux1 = &s.g->Aux_Data_1[static_cast<size_t>(s.slot)];
        aux2 = &s.g->Aux_Data_2[static_cast<size_t>(s.slot)];
    }
    // Points are taken from index step up to last inclusive, so index 0 is never written. For
    // example, skip 2 writes indices 3, 6, 9 and so on.
    const int32_t last = std::min<int32_t>(ex.Points_Received, Max_Points);
    const int32_t step = skip + 1;
    int shown = -1;
    for (int32_t i = step; i <= last; i += step) {
        // Y-only drops the x column except in Kinetra output. Single-column output puts x on its
        // own line before y.
        if (!o.Y_Only || kinetra) {
            out += Number_Text(Array_Value(w.X_Data, i) * c.x_factor, c.x_d);
            if (o.Single_Column && !kinetra) out += Eol;
        }
        if (delimited) out += delimiter;
        out += Number_Text(Array_Value(w.Y_Data, i) * c.y_factor, c.y_d);
        // Kinetra output carries x and y only; the Aux columns follow y just in the text format.
        if (!kinetra) {
            if (c.further >= 1)
                out += further_delimiter +
                       Number_Text(Array_Value(*aux1, i) * c.further_factor, c.y_d);
            if (c.further >= 2)
                out += further_delimiter +
                       Number_Text(Array_Value(*aux2, i) * c.further_factor, c.y_d);
        }
        out += Eol;
        if (progress && last > 0) {
            // Progress is reported as a rounded percentage of last and sent only when it changes.
            // For example, with last = 400, about one call per 4 points.
            const int percent = static_cast<int>(std::nearbyint(100.0 * i / last));
            if (percent != shown) progress(shown = percent);
        }
    }
    return out;
}

} // namespace ec_convert
