/*
 * Builds the text of a run report (notes, run parameters, results), derives report file names, and
 * places report lines on a page. Parameter_Lines writes a common header and then hands off to
 * technique_block, which appends lines chosen by the technique code from that technique's
 * parameter record only. Results_Lines adds peak lines through peak_lines, CPE end conditions and
 * CA regression lines. Lines of the form "label: value", "#heading" or empty are meant for
 * Two_Column_Block, while Plain_Block simply stacks lines. Report_File_Name and
 * Overlay_Report_Name build names that Fit_Report_Name cuts to a length limit, and Read_Lines and
 * Write_Lines move line lists to and from files.
 */
#include "datafiles/report_texts.h"

#include "records/file_io.h"
#include "records/golb_var.h"
#include "records/real_text.h"
#include "records/technique_table.h"
#include "techniques/gain_filter.h"
#include "techniques/time_run_data.h"
#include "workspace/data_views.h"
#include "workspace/peak_search.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>

namespace reports {

using namespace golb;

namespace {

// Decimal text of a long; the int16_t and int32_t fields passed in widen without change.
std::string str(long v) {
    return std::to_string(v);
}

// Label at index i, or an empty string when i is negative or not below N, so a stored index out of
// range yields an empty field instead of an out-of-bounds read; for example entry(Cap_Items, 3)
// gives "".
template <typename T, size_t N> std::string entry(const std::array<T, N>& table, int i) {
    return i >= 0 && static_cast<size_t>(i) < N ? std::string(table[static_cast<size_t>(i)])
                                                : std::string();
}

// Indexed by Interval_Index for CA and MCCA; entries keep their padding spaces in the report text.
const std::array<const char*, 12> Step_Interval_Labels = {"20 us ", "50 us ", "100 us", "200 us",
                                                          "500 us", "1 ms  ", "2 ms  ", "5 ms  ",
                                                          "10 ms ", "20 ms ", "50 ms",  "100 ms"};
// Indexed by Sample_Index for CPE, DCPA, CP and OP, and by an offset index for MCA.
const std::array<const char*, 10> Second_Labels = {"60 sec",  "30 sec",  "10 sec",  "5 sec",
                                                   "2 sec",   "1 sec",   "0.5 sec", "0.2 sec",
                                                   "0.1 sec", "0.05 sec"};
// Indexed by I_Unit in the CP and DSCP lines.
const std::array<const char*, 4> Current_Units = {"mA", "uA", "nA", "pA"};
// Indexed by the IR compensation's Cap_Index.
const std::array<const char*, 3> Cap_Items = {"NO Cap", "Small Cap", "Large Cap"};

// Label, number and unit, for example mV("Step E: ", 4) gives "Step E: 4 (mV)"; ms and sec below
// follow the same pattern.
std::string mV(const std::string& label, int v) {
    return label + str(v) + " (mV)";
}
std::string ms(const std::string& label, int v) {
    return label + str(v) + " (mSec)";
}
std::string sec(const std::string& label, int v) {
    return label + str(v) + " (Sec)";
}
// Full-scale label from FS_Labels; empty for an index outside the table.
std::string fs(int i) {
    return entry(FS_Labels, i);
}
// Only an HCB9_Flag of exactly 1 selects the HCB9 table; every other value falls back to the plain
// full-scale labels. Only CV, LSV, CA, CPE and DCPA use this choice.
std::string fs_hcb9(const Exp_Data& w, int i) {
    return w.EXParameters.HCB9_Flag == 1 ? entry(HCB9_FS_Labels, i) : fs(i);
}
std::string filter(int i) {
    return entry(gain_filter::Filter_Labels, i);
}
// The quiet time comes from the shared EXParameters, not from the technique's record, and is shown
// in seconds.
std::string quiet(const Exp_Data& w) {
    return sec("Quiet Time: ", w.EXParameters.Quiet_Time);
}
// Only the codes 1 and 50 have their own text; every other value, 0 included, reads as "1 Line
// Period".
std::string sample_period_text(int16_t period) {
    return period == 1 ? "1 Point" : period == 50 ? "1 mSecond" : "1 Line Period";
}
// Code 0 means milliseconds; any other code is shown as seconds.
std::string time_unit(int16_t unit) {
    return unit == 0 ? " (mSec)" : " (Sec)";
}
// Code 0 gives "Min" and any other code "Sec"; callers wrap the result in parentheses.
std::string min_sec(int16_t unit) {
    return unit == 0 ? "Min" : "Sec";
}
std::string on_off(bool b) {
    return b ? "ON" : "OFF";
}
// Range code 0 is the 10 V range; any other code is shown as the 1 V range.
std::string range_text(int16_t range) {
    return range == 0 ? "+/- 10 V" : "+/- 1 V";
}

// Stir and purge flags come from EXParameters; the stripping techniques (LSSV, SWSV, DPSV) put
// these lines first.
void deposition(const Exp_Data& w, std::vector<std::string>& out) {
    out.push_back("Stir During Dep.: " + on_off(w.EXParameters.Stir_Dep));
    out.push_back("Purge During Dep.: " + on_off(w.EXParameters.Purge_Dep));
}

// With 2 segments only the first switching potential is shown, with 3 or more both, with 1 or
// fewer neither; callers place these lines between the initial and final potentials.
void switching(int16_t segments, int16_t e1, int16_t e2, std::vector<std::string>& out) {
    if (segments > 1) out.push_back(mV("Switching Potential 1: ", e1));
    if (segments > 2) out.push_back(mV("Switching Potential 2: ", e2));
}

// Both channels use the plain full-scale table; the HCB9 flag is not consulted for MCCV and MCCA.
void two_channels(const Gain_Filter_Cap& c1, const Gain_Filter_Cap& c2,
                  std::vector<std::string>& out) {
    out.push_back("Current Full Scale CH1: " + fs(c1.FS_Index));
    out.push_back("Filter CH1: " + filter(c1.Filter_Index));
    out.push_back("Current Full Scale CH2: " + fs(c2.FS_Index));
    out.push_back("Filter CH2: " + filter(c2.Filter_Index));
}

// A Ch2_Same of exactly 1 reports that channel 2 follows channel 1; any other value shows channel
// 2's own potential.
std::string ch2_line(int16_t same, int16_t e_ch2) {
    return same == 1 ? std::string("CH2 Potential: Scan Same as Ch1")
                     : mV("CH2 Potential: ", e_ch2);
}

// Any nonzero type code is reported as polarography, zero as voltammetry.
std::string dp_type(int16_t type) {
    return type != 0 ? "Differential pulse-Type: Polarography"
                     : "Differential pulse-Type: Voltammetry";
}

// Initial and final potential, and the step where the technique has one.
template <typename R> void potentials(const R& r, std::vector<std::string>& out) {
    out.push_back(mV("Initial Potential: ", r.E_Initial));
    out.push_back(mV("Final Potential: ", r.E_Final));
}
// R must expose E_Initial, E_Final and Step_E; the step line follows the two potentials.
template <typename R> void stepped_potentials(const R& r, std::vector<std::string>& out) {
    potentials(r, out);
    out.push_back(mV("Step E: ", r.Step_E));
}

// Full scale (its label already chosen), filter and quiet time.
void gain_lines(const Exp_Data& w, const std::string& full_scale, int16_t filter_index,
                std::vector<std::string>& out) {
    // The caller passes the already chosen full-scale text so that it can decide between the HCB9
    // and plain tables.
    out.push_back("Current Full Scale: " + full_scale);
    out.push_back("Filter: " + filter(filter_index));
    out.push_back(quiet(w));
}

// Square-wave lines from the initial potential to the quiet time (SW, SWSV).
template <typename R>
void square_wave(const Exp_Data& w, const R& r, std::vector<std::string>& out) {
    // The sample period line is left to the callers, because SW and SWSV label it differently
    // ("Sample Period:" and "Sample Period :").
    stepped_potentials(r, out);
    out.push_back(mV("S.W. Amplitude: ", r.SW_Amplitude));
    out.push_back("S.W. Frequency: " + str(r.SW_Frequency) + " (Hz)");
    gain_lines(w, fs(r.Gain_Filter.FS_Index), r.Gain_Filter.Filter_Index, out);
}

// Differential-pulse lines from the initial potential to the sample period (DP, DPSV).
template <typename R>
void differential_pulse(const Exp_Data& w, const R& r, std::vector<std::string>& out) {
    // Unlike square_wave, this helper also writes the type and sample period lines, so DP and DPSV
    // need nothing more.
    stepped_potentials(r, out);
    out.push_back(mV("Pulse Amplitude: ", r.Pulse_Amplitude));
    out.push_back(ms("Pulse Width: ", r.Pulse_Width));
    out.push_back(ms("Pulse Period: ", r.Pulse_Period));
    gain_lines(w, fs(r.Gain_Filter.FS_Index), r.Gain_Filter.Filter_Index, out);
    out.push_back(dp_type(r.DP_Type));
    out.push_back("Sample Period: " + sample_period_text(r.Sample_Period));
}

// Deposition: stir, purge, potential and time (SWSV, DPSV).
template <typename R> void stripping(const Exp_Data& w, const R& r, std::vector<std::string>& out) {
    // The deposition time is taken from EXParameters and the deposition potential from the
    // technique record R.
    deposition(w, out);
    out.push_back(mV("Deposition Potential: ", r.E_Dep));
    out.push_back(sec("Deposition Time: ", w.EXParameters.Dep_Time));
}

// Appends the technique-specific parameter lines for ex.Tech, in the order they appear on the
// report; a technique code not listed in the switch adds nothing.
void technique_block(const Exp_Data& w, std::vector<std::string>& out) {
    const auto& ex = w.EXParameters;
    auto add = [&out](std::string line) { out.push_back(std::move(line)); };
    switch (ex.Tech) {
    case Tech_CV: {
        const auto& r = w.CVParameters;
        add(mV("Initial Potential: ", r.E_Initial));
        switching(r.Segments, r.E_Switch1, r.E_Switch2, out);
        add(mV("Final Potential: ", r.E_Final));
        add("Number of segments: " + str(r.Segments));
        add("Scan rate: " + str(r.Scan_Rate) + " (mV/s)");
        // CV and LSV run their full scale through fs_hcb9, so an HCB9 run shows the HCB9 labels.
        gain_lines(w, fs_hcb9(w, r.Gain_Filter.FS_Index), r.Gain_Filter.Filter_Index, out);
        add("Sample Interval: 1 mV");
        break;
    }
    case Tech_LSV: {
        const auto& r = w.LSVParameters;
        potentials(r, out);
        add("Scan rate: " + str(r.Scan_Rate) + " (mV/s)");
        gain_lines(w, fs_hcb9(w, r.Gain_Filter.FS_Index), r.Gain_Filter.Filter_Index, out);
        add("Sample Interval: 1 mV");
        break;
    }
    case Tech_CA: {
        const auto& r = w.CAParameters;
        add(mV("Start Potential: ", r.E_Start));
        add(mV("First Step E: ", r.E_Step1));
        add(mV("Second Step E: ", r.E_Step2));
        add("Time T1: " + str(r.T1) + time_unit(r.Time_Unit));
        add("Time T2: " + str(r.T2) + time_unit(r.Time_Unit));
        gain_lines(w, fs_hcb9(w, r.Gain_Filter.FS_Index), r.Gain_Filter.Filter_Index, out);
        add("Sample Interval: " + entry(Step_Interval_Labels, r.Interval_Index));
        break;
    }
    // CPE and DCPA share one layout; each value is read from whichever of the two records matches
    // the technique.
    case Tech_CPE:
    case Tech_DCPA: {
        const bool cpe = ex.Tech == Tech_CPE;
        const int16_t e = cpe ? w.CPEParameters.E_Applied : w.DCPAParameters.E_Applied;
        const int16_t limit = cpe ? w.CPEParameters.Time_Limit : w.DCPAParameters.Time_Limit;
        const int16_t unit = cpe ? w.CPEParameters.Time_Unit : w.DCPAParameters.Time_Unit;
        const int16_t sample = cpe ? w.CPEParameters.Sample_Index : w.DCPAParameters.Sample_Index;
        const Gain_Filter_Cap& gf =
            cpe ? w.CPEParameters.Gain_Filter : w.DCPAParameters.Gain_Filter;
        add(mV("Initial Potential: ", e));
        // For example limit 5 with unit 0 gives "Time Limit: 5 (Min)".
        add("Time Limit: " + str(limit) + " (" + min_sec(unit) + ")");
        gain_lines(w, fs_hcb9(w, gf.FS_Index), gf.Filter_Index, out);
        add("Sample Interval: " + entry(Second_Labels, sample));
        break;
    }
    case Tech_CP: {
        const auto& r = w.CPParameters;
        // For example I_Applied 10 with I_Unit 1 gives "Applied Current: 10 (uA)"; a unit index
        // outside the table leaves the parentheses empty.
        add("Applied Current: " + str(r.I_Applied) + " (" + entry(Current_Units, r.I_Unit) + ")");
        add("Time Limit: " + str(r.Time) + " (" + min_sec(r.Time_Unit) + ")");
        add("Potential Range: " + range_text(r.E_Range));
        add("Sample Interval: " + entry(Second_Labels, r.Sample_Index));
        add("Noise Filter Value: " + filter(r.Filter_Index));
        break;
    }
    case Tech_OP: {
        const auto& r = w.OPParameters;
        add("Sample Interval: " + entry(Second_Labels, r.Sample_Index));
        add("Potential Range: " + range_text(r.E_Range));
        add("Filter: " + filter(r.Filter_Index));
        add("Time: " + str(r.Time) + " (" + min_sec(r.Time_Unit) + ")");
        break;
    }
    case Tech_SW:
        square_wave(w, w.SWParameters, out);
        add("Sample Period: " + sample_period_text(w.SWParameters.Sample_Period));
        break;
    case Tech_NP: {
        const auto& r = w.NPParameters;
        stepped_potentials(r, out);
        add(ms("Pulse Width: ", r.Pulse_Width));
        add(ms("Pulse Period: ", r.Pulse_Period));
        gain_lines(w, fs(r.Gain_Filter.FS_Index), r.Gain_Filter.Filter_Index, out);
        add("Sample Period: " + sample_period_text(r.Sample_Period));
        add(r.NP_Type != 0 ? "Normal Pulse-Type: Polarography" : "Normal Pulse-Type: Voltammetry");
        break;
    }
    case Tech_DSCP: {
        const auto& r = w.DSCPParameters;
        // u and v each begin with a space, and the lines below add one more before them, so the
        // text reads for instance "First Step Current: 5  (uA)" with two spaces.
        const std::string u = " (" + entry(Current_Units, r.I_Unit) + ")";
        const std::string v = time_unit(r.Time_Unit);
        add("First Step Current: " + str(r.I_Step1) + " " + u);
        add("Second Step Current: " + str(r.I_Step2) + " " + u);
        add("First StepTime: " + str(r.T1) + " " + v);
        add("Second Step Time: " + str(r.T2) + " " + v);
        add("Potential Range: " + range_text(r.E_Range));
        add("Noise Filter Value: " + filter(r.Filter_Index));
        break;
    }
    case Tech_LSSV: {
        const auto& r = w.LSSVParameters;
        deposition(w, out);
        // LSSV writes deposition time before deposition potential, the reverse of the stripping
        // helper's order, and its labels keep their double spaces.
        add(sec("Deposition  Time: ", ex.Dep_Time));
        add(mV("Deposition  Potential: ", r.E_Dep));
        potentials(r, out);
        add("Scan rate: " + str(r.Scan_Rate) + " (mV/s)");
        gain_lines(w, fs(r.Gain_Filter.FS_Index), r.Gain_Filter.Filter_Index, out);
        add("Sample Interval: 1 mV");
        break;
    }
    case Tech_DP:
        differential_pulse(w, w.DPParameters, out);
        break;
    case Tech_SWSV:
        stripping(w, w.SWSVParameters, out);
        square_wave(w, w.SWSVParameters, out);
        // SWSV's sample period label has a space before the colon; Two_Column_Block then splits
        // the label as "Sample Period ".
        add("Sample Period : " + sample_period_text(w.SWSVParameters.Sample_Period));
        break;
    case Tech_DPSV:
        stripping(w, w.DPSVParameters, out);
        differential_pulse(w, w.DPSVParameters, out);
        break;
    case Tech_MCA: {
        const auto& r = w.MCAParameters;
        // The channel number follows the value here, so Two_Column_Block puts "Applied Potential"
        // in the first column and the rest, from the colon, in the second.
        add("Applied Potential: " + str(r.E_Ch1) + " (mV) - Channel 1:");
        add("Applied Potential: " + str(r.E_Ch2) + " (mV) - Channel 2:");
        add(sec("Time Limit: ", r.Time_Limit));
        // MCA's interval list starts at the "1 sec" item of the time techniques' list.
        add("Sample Interval: " +
            entry(Second_Labels, time_tables::MCA_Sample_Offset + r.Sample_Index));
        add("Full Scale (+/-): " + fs(r.FS_Index));
        add("Noise Filter Value: " + filter(r.Filter_Index));
        break;
    }
    case Tech_SCP: {
        const auto& r = w.SCPParameters;
        stepped_potentials(r, out);
        add(ms("Step Width: ", r.Step_Width));
        gain_lines(w, fs(r.Gain_Filter.FS_Index), r.Gain_Filter.Filter_Index, out);
        add(r.SCP_Type != 0 ? "Sampled Current-Type: Polarography"
                            : "Sampled Current-Type: Voltammetry");
        add("Sample Period: " + sample_period_text(r.Sample_Period));
        break;
    }
    case Tech_MCCV: {
        const auto& r = w.MCCVParameters;
        add(mV("Initial Potential: ", r.E_Initial));
        switching(r.Segments, r.E_Switch1, r.E_Switch2, out);
        add(mV("Final Potential: ", r.E_Final));
        add(ch2_line(r.Ch2_Same, r.E_Ch2));
        add("Number of segments: " + str(r.Segments));
        add("Scan rate: " + str(r.Scan_Rate) + " (mV/s)");
        two_channels(r.Gain_Filter, r.Gain_Filter2, out);
        add(quiet(w));
        add("Sample Interval: 1 mV");
        break;
    }
    case Tech_MCCA: {
        const auto& r = w.MCCAParameters;
        add(mV("Start Potential: ", r.E_Start));
        add(mV("First Step E: ", r.E_Step1));
        add(mV("Second Step E: ", r.E_Step2));
        add(ch2_line(r.Ch2_Same, r.E_Ch2));
        add("Time T1: " + str(r.T1) + time_unit(r.Time_Unit));
        add("Time T2: " + str(r.T2) + time_unit(r.Time_Unit));
        two_channels(r.Gain_Filter, r.Gain_Filter2, out);
        // With external trigger mode 1 the incubation time, in milliseconds, replaces the quiet
        // time line.
        add(r.Ext_Trigger_Mode == 1 ? ms("Incubation Time: ", ex.Incubation_Time) : quiet(w));
        add("Sample Interval: " + entry(Step_Interval_Labels, r.Interval_Index));
        break;
    }
    default: // DA and code 17: nothing after the common part
        break;
    }
}

// Writes peaks numbered 1 to count, reading the peak arrays at index first + n, so first 0 reads
// from index 1 and first 127 from index 128; the loop stops early at the end of Peak_Point.
void peak_lines(const Exp_Data& w, int first, int count, int height_decimals,
                std::vector<std::string>& out) {
    // The data view's units, also while a transformed view has its own y label.
    const Units units = Units_Of_Label(Data_Y_Label(w));
    const bool with_area = w.EXParameters.Peak_Shape != 2;
    for (int n = 1; n <= count; ++n) {
        const auto k = static_cast<size_t>(first + n);
        if (k >= w.Peak_Point.size()) break;
        const int32_t point = w.Peak_Point[k];
        // A peak point outside X_Data reports position 0 instead of reading out of range.
        const int32_t x = point >= 0 && static_cast<size_t>(point) < w.X_Data.size()
                              ? w.X_Data[static_cast<size_t>(point)]
                              : 0;
        // Converts the stored count to current: for example a height of 500 with FS_Value 1e-6 and
        // Count_Span 1000 gives 500 * 2 * 1e-6 / 1000 = 1e-6; a zero span gives 0 instead of
        // dividing by zero.
        const double height =
            w.Count_Span == 0 ? 0.0 : w.Peak_Height[k] * 2.0 * w.FS_Value / w.Count_Span;
        std::string line = "peak [" + str(n) + "] @ " + str(x) + " " + Peak_X_Unit(w) + ", " +
                           Fixed(height, height_decimals) + " " + units.current;
        // The area is appended for every peak shape except 2, in the charge unit matched to the
        // current unit.
        if (with_area) line += ", " + Fixed(w.Peak_Area[k], 4) + " " + units.charge;
        out.push_back(std::move(line));
    }
}

} // namespace

// ---- small texts ---------------------------------------------------------------------------

std::string Caption_Name(const std::string& caption) {
    // Drops the caption's first six characters; a caption of six characters or fewer gives an
    // empty name.
    return caption.size() > 6 ? caption.substr(6) : std::string();
}

// Reads the unit in the last parentheses of a y label, which must be the label's final character;
// any other label gives both units empty.
Units Units_Of_Label(const std::string& y_label) {
    const size_t close = y_label.rfind(')');
    const size_t open = close == std::string::npos ? close : y_label.rfind('(', close);
    if (open == std::string::npos || close + 1 != y_label.size()) return {};
    const std::string inner = y_label.substr(open + 1, close - open - 1);
    // The current unit ends in "A" ("uA") or is a whole word ("Amp"); the charge unit keeps
    // the prefix before it.
    std::string prefix;
    // Examples: "(uA)" gives current "(uA)" and charge "(uC)"; "(A)" or "(Amp)" gives charge
    // "(C)"; "(V)" gives current "(V)" and no charge unit.
    if (inner == "Amp" || inner == "A")
        prefix.clear();
    else if (!inner.empty() && inner.back() == 'A')
        prefix = inner.substr(0, inner.size() - 1);
    else
        return {"(" + inner + ")", {}};
    return {"(" + inner + ")", "(" + prefix + "C)"};
}

// Non-finite values print as 0, and the decimals are clamped to 0 through 20, for example
// Fixed(1.23456, 2) gives "1.23". The 400-byte buffer holds the fixed form of the largest double
// (about 309 digits) plus 20 decimals; if to_chars still fails the text is "0".
std::string Fixed(double value, int decimals) {
    if (!std::isfinite(value)) value = 0.0;
    char buf[400];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed,
                                         std::clamp(decimals, 0, 20));
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// Text of 16 characters or more keeps its first 10 and last 6 characters, so a 20-character number
// loses its middle four and comes out at 16.
std::string Short_Real(double value) {
    const std::string full = format_real(value);
    if (full.size() < 16) return full;
    return full.substr(0, 10) + full.substr(full.size() - 6);
}

// The file is opened in binary mode and a single trailing '\r' is removed by hand, so CRLF and LF
// files give the same lines. A file that cannot be opened or a read error (badbit) gives nullopt;
// an empty file gives an empty vector.
std::optional<std::vector<std::string>> Read_Lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    // Reaching end of file sets failbit and eofbit, which is the normal end; only badbit counts as
    // failure.
    if (in.bad()) return std::nullopt;
    return lines;
}

// Every line ends in CRLF, the last one too; an empty list writes an empty file. The result and
// the reason in why come from file_io::replace_file.
bool Write_Lines(const std::string& path, const std::vector<std::string>& lines, std::string& why) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return file_io::replace_file(path, text.data(), text.size(), why);
}

// ---- the blocks ------------------------------------------------------------------------------

std::vector<std::string> Notes_Lines(const Exp_Data& w, const std::string& caption) {
    // The notes values are read at fixed indices 1 to 15 in report order, not index order
    // (Solvent, index 2, follows the two analyte lines).
    const NotesArray& info = w.Notes_Info;
    std::vector<std::string> out;
    // info[i] is indexed without a check; i stays within 1 to 15 in every call below.
    auto add = [&out, &info](const char* label, int i) {
        out.push_back(std::string(label) + ": " + info[i]);
    };
    add("Analyst", 1);
    // This line's label equals Data_File_Label, which Two_Column_Block flags when it places the
    // value.
    out.push_back(std::string(Data_File_Label) + ": " + Caption_Name(caption));
    // Each section heading starts with "#" and sits between empty lines, which Two_Column_Block
    // turns into a heading and extra spacing.
    out.insert(out.end(), {"", "#Solution:", ""});
    add("Analyte", 3);
    add("Analyte Conc.", 4);
    add("Solvent", 2);
    add("Supporting Electrolyte", 5);
    add("S.E. Conc.", 6);
    add("pH", 7);
    add("Temperature", 8);
    out.insert(out.end(), {"", "#Electrodes:", ""});
    add("W.E. material", 9);
    add("W. E. area", 10);
    add("W. E. geometry", 11);
    add("W. E. radius", 12);
    add("W. E. conditioning", 13);
    add("Reference electrode", 14);
    add("Auxiliary electrode", 15);
    out.insert(out.end(), {"", "#Notes:", ""});
    // Free notes are read at indices 1 to NotesArray::Count; empty ones are skipped.
    for (int i = 1; i <= NotesArray::Count; ++i)
        if (!w.Notes_Lines[i].empty()) out.push_back(w.Notes_Lines[i]);
    return out;
}

// Writes the common header, then the optional RPM, display-convention and IR compensation lines,
// then the technique's own lines from technique_block.
std::vector<std::string> Parameter_Lines(const Exp_Data& w, const Parameter_Context& c) {
    const auto& ex = w.EXParameters;
    std::vector<std::string> out;
    out.push_back(std::string(Data_File_Label) + ": " + Caption_Name(c.caption));
    out.push_back("Title: " + ex.Title);
    out.push_back(std::string("Experiment Type: ") + technique::row(ex.Tech).name);
    out.push_back("Printed: " + c.printed);
    out.push_back("Date & Time of the run: " + ex.Run_Stamp);
    out.push_back("Number of data points: " + str(ex.Points_Expected));
    // The rotation rate appears only when rotation is on, RPM is positive and the cell stand type
    // is 2.
    if (c.stand.Rotate_QT_Exp && c.stand.RPM > 0 && c.cell_stand_type == 2)
        out.push_back("RDE Rotation Rate (RPM): " + str(c.stand.RPM));
    // Open-circuit runs omit the sign convention; a Sign of -1 reads IUPAC and any other value
    // POLAROGRAPHIC.
    if (ex.Tech != Tech_OP)
        out.push_back(std::string("Display Convention : ") +
                      (ex.Sign == -1 ? "IUPAC" : "POLAROGRAPHIC"));
    if (ex.IRC.Apply) {
        out.push_back("IR-Comp. Value: " + str(ex.IRC.User_R) + " Ohm");
        out.push_back("IR-Comp. Cap: " + entry(Cap_Items, ex.IRC.Cap_Index));
    }
    technique_block(w, out);
    return out;
}

// Collects the results lines; the optional regression text is used only for CA runs and may be
// null.
std::vector<std::string> Results_Lines(const Exp_Data& w, int16_t y_tick_decimals,
                                       const Regression_Text* regression) {
    const auto& ex = w.EXParameters;
    std::vector<std::string> out;
    const bool cv = ex.Tech == Tech_CV;
    // CV shows peaks only in view 0 and does not check Peak_Shape; every other technique needs a
    // Peak_Shape of 0 or more. Both need at least one peak.
    if (ex.Peak_Count > 0 && ((!cv && ex.Peak_Shape >= 0) || (cv && w.CVParameters.View == 0))) {
        out.push_back("Peak Data:");
        // The peaks are always the processed curve's; a square-wave sample view plots
        // another curve beside them, which the report names.
        if (technique::has(ex.Tech, technique::Forward_Reverse) &&
            (ex.Channel_View == 1 || ex.Channel_View == 2))
            out.push_back(std::string("(processed curve; plot: ") +
                          (ex.Channel_View == 1 ? "forward" : "reverse") + " currents)");
        peak_lines(w, 0, ex.Peak_Count, 4, out);
    }
    if (ex.Tech == Tech_MCCV && ex.Peak_Shape >= 0 && ex.Peak_Count2 > 0) {
        out.push_back("CH2 - Peak Data:");
        // Channel 2 peaks are read from index 128 on; their height decimals follow the y tick
        // decimals, clamped to 1 through 4.
        peak_lines(w, 127, ex.Peak_Count2, std::clamp<int>(y_tick_decimals, 1, 4), out);
    }
    if (ex.Tech == Tech_CPE) {
        // Run_Results must hold at least five values; the end ratio prints with no decimals, the
        // others through Short_Real.
        const auto& r = w.CPEParameters.Run_Results;
        out.push_back("End conditions:");
        out.push_back("Initial I (A) = " + Short_Real(r[0]));
        out.push_back("End I (A) = " + Short_Real(r[1]));
        out.push_back("End Ratio (PPT) = " + Fixed(r[2], 0));
        out.push_back("Charge (C) = " + Short_Real(r[3]));
        out.push_back("Net Charge (C) = " + Short_Real(r[4]));
    }
    // Regression lines need a nonzero Reg_On and a non-null regression text.
    if (ex.Tech == Tech_CA && w.CAParameters.Reg_On != 0 && regression) {
        out.push_back("Reg. Data::");
        out.push_back("[Reg. Window = " + regression->window_percent +
                      "% of data, Reg. Weight = " + regression->weight + "]");
        out.push_back(std::string(31, '-'));
        const auto& lines = regression->result_lines;
        // Only the last eight result lines are shown: with 12 lines the loop starts at index 4;
        // with 8 or fewer it starts at 0.
        const size_t from = lines.size() > 8 ? lines.size() - 8 : 0;
        for (size_t i = from; i < lines.size(); ++i)
            if (!lines[i].empty()) out.push_back(lines[i]);
    }
    return out;
}

// ---- name ----------------------------------------------------------------------------------

std::string Fit_Report_Name(const std::string& name, size_t ending, size_t name_max) {
    // Returns a name that fits unchanged; otherwise keeps the first name_max - ending bytes and
    // the last ending bytes, for example 30 bytes with ending 10 and name_max 20 gives 10 + 10
    // bytes. It gives an empty name when the ending alone fills the limit or exceeds the name.
    if (name.size() <= name_max) return name;
    if (ending >= name_max || ending > name.size()) return {};
    // Cut before the first byte that does not fit; a letter of several bytes goes whole.
    size_t end = name_max - ending;
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to that
    // character's first byte and the result may come out shorter than name_max.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    if (end == 0) return {};
    return name.substr(0, end) + name.substr(name.size() - ending);
}

std::string Report_File_Name(const Exp_Data& w, const std::string& caption, size_t name_max) {
    // The caption names the data file by its path: only its last component names the
    // report, so a dot in a folder name changes nothing.
    std::string name = caption.substr(0, std::min<size_t>(caption.size(), 6));
    const std::string rest = Caption_Name(caption);
    const size_t slash = rest.rfind('/');
    name += slash == std::string::npos ? rest : rest.substr(slash + 1);
    const size_t dot = name.find('.');
    // Only the first dot becomes '_'; later dots stay.
    if (dot != std::string::npos) name[dot] = '_';
    if (name.size() <= 7) return {};
    name = name.substr(6, name.size() - 7);
    // What is kept when the name must be shortened: from the first "." on.
    const size_t keep_from =
        dot != std::string::npos && dot >= 6 ? std::min(dot - 6, name.size()) : name.size();
    // CV and MCCV append their view code, CA and MCCA their regression flag, so runs differing in
    // these get distinct report names.
    switch (w.EXParameters.Tech) {
    case Tech_CV:
        name += str(w.CVParameters.View);
        break;
    case Tech_MCCV:
        name += str(w.MCCVParameters.View);
        break;
    case Tech_CA:
        name += str(w.CAParameters.Reg_On);
        break;
    case Tech_MCCA:
        name += str(w.MCCAParameters.Reg_On);
        break;
    default:
        break;
    }
    // Nothing that would leave the chosen folder.
    std::replace(name.begin(), name.end(), '/', '_');
    if (name == "." || name == "..") return {};
    name += ".pdf";
    // The ending covers everything from keep_from on, for example "run_da0.pdf" with keep_from 3
    // keeps "_da0.pdf" (8 bytes) whole when cutting.
    return Fit_Report_Name(name, name.size() - keep_from, name_max);
}

std::string Overlay_Report_Name(const std::string& dao_path, size_t name_max) {
    if (dao_path.empty()) return {};
    // Only the file name counts: a dot in a folder name stays where it is.
    std::string name = dao_path.substr(dao_path.rfind('/') + 1);
    const size_t dot = name.find('.');
    if (dot != std::string::npos) name[dot] = '_';
    const size_t keep_from = dot != std::string::npos ? dot : name.size();
    // For example "a/b/run.dao" becomes "run_dao_OL.pdf" with keep_from 3, so the last 11 bytes
    // survive any shortening.
    name += "_OL.pdf";
    return Fit_Report_Name(name, name.size() - keep_from, name_max);
}

// ---- layout --------------------------------------------------------------------------------

Page_Rect Page_Plot_Rect(int width, int height) {
    // The plot rectangle is taken at unit 1.0 and copied field by field into a Page_Rect.
    const Pixel_Rect plot = Page_Geometry_Of(width, height, 1.0).plot;
    return {plot.left, plot.top, plot.right, plot.bottom};
}

// Positions are given in the page's own unit and converted by page.dev; right_tenths is the page
// width in those units minus 200.
Report_Page Report_Page_Of(int width, int height, double unit) {
    Report_Page r;
    r.page = Page_Geometry_Of(width, height, unit);
    const Pixel_Rect& plot = r.page.plot;
    const int left_tenths = 350;
    const int right_tenths = static_cast<int>(std::nearbyint(width / r.page.unit)) - 200;
    r.step = r.page.dev(50);
    r.params_x = plot.left;
    r.column2 = r.page.dev(2 * left_tenths + 200);
    r.params_y = plot.bottom + r.page.dev(300);
    // For example a page 2000 units wide gives right_tenths 1800 and results_x dev((350 + 1800) /
    // 2 + 200), which is dev(1275) with integer division.
    r.results_x = r.page.dev((left_tenths + right_tenths) / 2 + 200);
    r.results_y = plot.bottom + r.page.dev(500);
    r.notes_y = r.page.dev(100);
    return r;
}

// Every line first moves y down one step, and an empty line takes one extra step, so a blank line
// leaves two steps before the next text.
std::vector<Placed_Text> Two_Column_Block(const std::vector<std::string>& lines, int x1, int x2,
                                          int y, int step) {
    std::vector<Placed_Text> out;
    for (const std::string& line : lines) {
        y += step;
        if (line.empty()) {
            y += step;
        } else if (line[0] == '#') {
            // A heading drops its "#" and is placed at x1 with the heading flag set.
            out.push_back({line.substr(1), x1, y, true});
        } else if (const size_t colon = line.find(':'); colon == std::string::npos) {
            out.push_back({line, x2, y, false});
        } else {
            const std::string label = line.substr(0, colon);
            if (colon > 0) out.push_back({label, x1, y, false});
            // The value keeps its leading colon in the second column; a line starting with a colon
            // places no label, and the last field is set only when the label equals
            // Data_File_Label.
            out.push_back({line.substr(colon), x2, y, false, label == Data_File_Label});
        }
    }
    return out;
}

// Empty lines are skipped without moving y; only index 0 can carry the heading flag, so an empty
// first line means no heading at all.
std::vector<Placed_Text> Plain_Block(const std::vector<std::string>& lines, int x, int y, int step,
                                     bool first_heading) {
    std::vector<Placed_Text> out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        y += step;
        out.push_back({lines[i], x, y, first_heading && i == 0});
    }
    return out;
}

} // namespace reports
