/*
 * Turns a sequence setup into text and reads it back. Each step's records are described by a table
 * of typed pointers into the records (Lines of Fields) built by step_lines: a common line, a stand
 * line, then the technique's block. Write_Setup walks that table to print values. Read_Setup walks
 * the same table to parse them and then runs the record_rules checks. Records_Of and Put_Records
 * use the table to copy values between a window and a step, so a field added to a line is written,
 * read and copied alike.
 */
#include "instrument/sequence_file.h"

#include "records/exp_data.h"
#include "records/golb_var.h"
#include "records/real_text.h"
#include "records/record_rules.h"
#include "records/technique_table.h"
#include "techniques/gain_filter.h"

#include <limits>
#include <sstream>
#include <variant>

namespace sequence {

namespace {

using Field = std::variant<int16_t*, bool*, double*>;

// One line of a block: its fields and whether a blank follows the last one.
struct Line {
    // Pointers into the record the table was built from, in file order; they are valid only while
    // that record lives.
    std::vector<Field> Fields;
    // Writing adds one space after the last value when set; reading splits on whitespace, so the
    // blank is never checked.
    bool Trailing_Blank = true;
};
using Lines = std::vector<Line>;

// The six gain and filter fields always come in this order, ahead of a technique's own fields.
void add_gains(std::vector<Field>& f, Gain_Filter_Cap& g) {
    f.insert(f.end(), {&g.FS_Index, &g.Filter_Index, &g.Gain1_Index, &g.Gain2_Index, &g.Auto_FS,
                       &g.Auto_Filter});
}

// The common line of a step (the window's EXParameters).
template <class R> Line common_line(R& r) {
    EXParameters& e = r.EXParameters;
    return {{&e.End_State, &e.Sign, &e.Use_OCP, &e.Dep_Time, &e.Quiet_Time, &e.Stir_Dep,
             &e.Purge_Dep, &e.Ext_Trigger, &e.Ei_As_Dep_E},
            false};
}

Line stand_line(StandParameters& s) {
    return {{&s.RPM, &s.Drops, &s.Rotate_QT_Exp, &s.Knock}, false};
}

// The technique block of code `tech` (0..16).
template <class R> Lines technique_lines(R& r, int tech) {
    // The block starts as one line that the switch fills; a code the switch does not list gets no
    // technique lines at all.
    Lines out(1);
    std::vector<Field>& f = out[0].Fields;
    switch (tech) {
    case golb::Tech_CV: {
        auto& p = r.CVParameters;
        add_gains(f, p.Gain_Filter);
        f.insert(f.end(),
                 {&p.E_Initial, &p.E_Switch1, &p.E_Switch2, &p.E_Final, &p.Segments, &p.Scan_Rate});
        break;
    }
    case golb::Tech_LSV: {
        auto& p = r.LSVParameters;
        add_gains(f, p.Gain_Filter);
        f.insert(f.end(), {&p.E_Initial, &p.E_Final, &p.Scan_Rate});
        break;
    }
    case golb::Tech_CA: {
        auto& p = r.CAParameters;
        add_gains(f, p.Gain_Filter);
        f.insert(f.end(), {&p.Points_Choice, &p.E_Step1, &p.E_Step2, &p.E_Start, &p.T1, &p.T2,
                           &p.Time_Unit});
        // CA has a second line holding only Run_Interval.
        out.push_back({{&p.Run_Interval}, false});
        break;
    }
    case golb::Tech_CPE: {
        auto& p = r.CPEParameters;
        add_gains(f, p.Gain_Filter);
        f.insert(f.end(), {&p.E_Applied, &p.Time_Limit, &p.Time_Unit, &p.End_Ratio, &p.Sample_Index,
                           &p.Min_Current, &p.Min_Current_Unit, &p.Charge_Limit, &p.Charge_Unit,
                           &p.End_Flags});
        // CPE writes one line per stored run result, each with a trailing blank; the Stab_Cap line
        // comes after them.
        for (double& result : p.Run_Results)
            out.push_back({{&result}, true});
        out.push_back({{&p.Stab_Cap, &p.Cap_Auto}, false});
        break;
    }
    case golb::Tech_DCPA: {
        auto& p = r.DCPAParameters;
        add_gains(f, p.Gain_Filter);
        f.insert(f.end(), {&p.E_Applied, &p.Time_Limit, &p.Sample_Index});
        break;
    }
    case golb::Tech_CP: {
        auto& p = r.CPParameters;
        f = {&p.I_Applied, &p.I_Unit,       &p.Time,         &p.Time_Unit,
             &p.E_Range,   &p.Sample_Index, &p.Filter_Index, &p.Sample_Copy,
             &p.Upper_On,  &p.Lower_On,     &p.E_Upper,      &p.E_Lower};
        break;
    }
    case golb::Tech_OP: {
        auto& p = r.OPParameters;
        f = {&p.Time, &p.Time_Unit, &p.E_Range, &p.Sample_Index, &p.Sample_Copy, &p.Filter_Index};
        break;
    }
    case golb::Tech_SW: {
        auto& p = r.SWParameters;
        add_gains(f, p.Gain_Filter);
        f.insert(f.end(), {&p.E_Initial, &p.E_Final, &p.Step_E, &p.SW_Amplitude, &p.Sample_Period,
                           &p.SW_Frequency});
        break;
    }
    case golb::Tech_NP: {
        auto& p = r.NPParameters;
        add_gains(f, p.Gain_Filter);
        f.insert(f.end(), {&p.E_Initial, &p.E_Final, &p.Step_E, &p.Sample_Period, &p.Pulse_Period,
                           &p.Pulse_Width, &p.NP_Type});
        break;
    }
    case golb::Tech_DSCP: {
        auto& p = r.DSCPParameters;
        f = {&p.I_Step1,
             &p.I_Step2,
             &p.I_Unit,
             &p.T1,
             &p.T2,
             &p.Time_Unit,
             &p.E_Range,
             &p.Filter_Index,
             &p.Points_Choice,
             &p.Interval_Index,
             &p.Auto_Filter};
        break;
    }
    case golb::Tech_LSSV: {
        auto& p = r.LSSVParameters;
        add_gains(f, p.Gain_Filter);
        f.insert(f.end(), {&p.E_Dep, &p.E_Initial, &p.E_Final, &p.Scan_Rate});
        break;
    }
    case golb::Tech_DP: {
        auto& p = r.DPParameters;
        add_gains(f, p.Gain_Filter);
        f.insert(f.end(), {&p.E_Initial, &p.E_Final, &p.Step_E, &p.Pulse_Amplitude, &p.Pulse_Period,
                           &p.Pulse_Width, &p.Sample_Period, &p.DP_Type});
        break;
    }
    case golb::Tech_SWSV: {
        auto& p = r.SWSVParameters;
        add_gains(f, p.Gain_Filter);
        f.insert(f.end(), {&p.E_Initial, &p.E_Final, &p.Step_E, &p.SW_Amplitude, &p.E_Dep,
                           &p.Sample_Period, &p.SW_Frequency});
        break;
    }
    case golb::Tech_DPSV: {
        auto& p = r.DPSVParameters;
        add_gains(f, p.Gain_Filter);
        f.insert(f.end(), {&p.E_Initial, &p.E_Final, &p.Step_E, &p.Pulse_Amplitude, &p.E_Dep,
                           &p.Pulse_Period, &p.Pulse_Width, &p.Sample_Period, &p.DP_Type});
        break;
    }
    case golb::Tech_MCA: {
        auto& p = r.MCAParameters;
        f = {&p.E_Ch1,        &p.E_Ch2,        &p.Ch2_Same, &p.Time_Limit,
             &p.Sample_Index, &p.Filter_Index, &p.FS_Index};
        break;
    }
    case golb::Tech_SCP: {
        auto& p = r.SCPParameters;
        add_gains(f, p.Gain_Filter);
        f.insert(f.end(), {&p.E_Initial, &p.E_Final, &p.Step_E, &p.E_Fourth, &p.Step_Width,
                           &p.Sample_Period, &p.SCP_Type});
        break;
    }
    case golb::Tech_MCCV: {
        auto& p = r.MCCVParameters;
        auto& g1 = p.Gain_Filter;
        auto& g2 = p.Gain_Filter2;
        // MCCV interleaves its two channels' gains instead of using add_gains twice, so its order
        // differs from the one-channel blocks.
        f = {&g1.FS_Index,     &g1.Filter_Index, &g1.Gain1_Index, &g1.Gain2_Index, &g2.FS_Index,
             &g2.Filter_Index, &g2.Gain1_Index,  &g2.Gain2_Index, &g1.Auto_FS,     &g2.Auto_FS,
             &g1.Auto_Filter,  &g2.Auto_Filter,  &p.E_Initial,    &p.E_Switch1,    &p.E_Switch2,
             &p.E_Final,       &p.E_Ch2,         &p.Segments,     &p.Scan_Rate,    &p.Ch2_Same};
        break;
    }
    default:
        out.clear();
        break;
    }
    return out;
}

// The lines after the step line: common, stand, technique.
template <class R> Lines step_lines(R& r, StandParameters& stand, int tech) {
    // Only the common and stand lines come first, so a technique without a block still has two
    // lines.
    Lines out{common_line(r), stand_line(stand)};
    for (Line& l : technique_lines(r, tech))
        out.push_back(std::move(l));
    return out;
}

// Copies position by position, up to the shorter of the two tables. Both tables must be built from
// step_lines with the same tech, so that each position holds the same pointer type, which
// std::get<T*> requires.
void copy_lines(const Lines& from, const Lines& to) {
    for (size_t i = 0; i < from.size() && i < to.size(); ++i)
        for (size_t k = 0; k < from[i].Fields.size() && k < to[i].Fields.size(); ++k)
            std::visit(
                [&](auto* src) {
                    using T = std::remove_pointer_t<decltype(src)>;
                    *std::get<T*>(to[i].Fields[k]) = *src;
                },
                from[i].Fields[k]);
}

// ---- writing ----

void put(std::string& out, const Field& f) {
    // An int16_t is written as decimal, a bool as 1 or 0, and a double through golb::format_real.
    if (auto* i = std::get_if<int16_t*>(&f))
        out += std::to_string(**i);
    else if (auto* b = std::get_if<bool*>(&f))
        out += **b ? "1" : "0";
    else
        out += golb::format_real(*std::get<double*>(f));
}

// Single spaces between values and CRLF at the end; an empty list with trailing set gives " \r\n".
void put_line(std::string& out, const std::vector<std::string>& values, bool trailing) {
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += ' ';
        out += values[i];
    }
    if (trailing) out += ' ';
    out += "\r\n";
}

void put_line(std::string& out, const Line& line) {
    std::vector<std::string> values;
    for (const Field& f : line.Fields) {
        std::string v;
        put(v, f);
        values.push_back(std::move(v));
    }
    put_line(out, values, line.Trailing_Blank);
}

// Ten tokens: tech first, then nine step values in this order, which is the order Read_Setup
// parses t[0]..t[9] in.
std::vector<std::string> step_values_text(int16_t tech, const Step_Values& v) {
    std::vector<std::string> t;
    for (int16_t x :
         {tech, v.Delay, v.Save, v.Event, v.Stir, v.Purge, v.SR_Inc, v.E_Inc, v.Base, v.Inc_Mode})
        t.push_back(std::to_string(x));
    return t;
}

// ---- reading ----

struct Reader {
    std::vector<std::string> lines;
    // Index of the next line to take. After a take it equals the 1-based number of the line just
    // taken, which is the number fail reports.
    size_t next = 0;
    std::string error;

    bool fail(const std::string& why) {
        error = "Line " + std::to_string(next) + ": " + why;
        return false;
    }
    // At the end of the text, next still moves on, so the error names the line one past the last
    // one.
    bool take(std::string& line) {
        if (next >= lines.size()) {
            ++next;
            return fail("the file ends early");
        }
        line = lines[next++];
        return true;
    }
    // The line must hold exactly count whitespace-separated tokens; either more or fewer is an
    // error.
    bool tokens(std::vector<std::string>& out, size_t count) {
        std::string line;
        if (!take(line)) return false;
        std::istringstream in(line);
        out.clear();
        for (std::string t; in >> t;)
            out.push_back(t);
        if (out.size() != count)
            return fail("expected " + std::to_string(count) + " values, found " +
                        std::to_string(out.size()));
        return true;
    }
    // By default any int16_t value is accepted; a caller narrows the range. For example, Save uses
    // 0..1, so "2" fails with "2 lies outside 0 .. 1".
    bool int16(const std::string& text, int16_t& v, long low = std::numeric_limits<int16_t>::min(),
               long high = std::numeric_limits<int16_t>::max()) {
        long x = 0;
        if (!golb::parse_int(text, x)) return fail("'" + text + "' is not a whole number");
        if (x < low || x > high)
            return fail(text + " lies outside " + std::to_string(low) + " .. " +
                        std::to_string(high));
        v = static_cast<int16_t>(x);
        return true;
    }
    bool line(const Line& l) {
        std::vector<std::string> t;
        if (!tokens(t, l.Fields.size())) return false;
        for (size_t i = 0; i < t.size(); ++i) {
            const Field& f = l.Fields[i];
            // A bool takes true only from the token "1"; any other token, such as "2" or "yes",
            // reads as false without an error.
            if (auto* p = std::get_if<int16_t*>(&f)) {
                if (!int16(t[i], **p)) return false;
            } else if (auto* b = std::get_if<bool*>(&f)) {
                **b = t[i] == "1";
            } else {
                double x = 0.0;
                if (!golb::parse_real(t[i], x)) return fail("'" + t[i] + "' is not a number");
                *std::get<double*>(f) = x;
            }
        }
        return true;
    }
};

} // namespace

// Compares all nine step values; the step's technique is not part of Step_Values.
bool Step_Values::operator==(const Step_Values& o) const {
    return Save == o.Save && Delay == o.Delay && Event == o.Event && Stir == o.Stir &&
           Purge == o.Purge && SR_Inc == o.SR_Inc && E_Inc == o.E_Inc && Base == o.Base &&
           Inc_Mode == o.Inc_Mode;
}

std::string Write_Setup(const Seq_Setup& setup) {
    std::string out;
    // Header: the total sets, Continuous as 1/0, then the index of the last step (size − 1, so an
    // empty list writes −1).
    out += std::to_string(setup.Total_Sets) + "\r\n";
    out += std::string(setup.Continuous ? "1" : "0") + "\r\n";
    out += std::to_string(static_cast<int>(setup.Steps.size()) - 1) + "\r\n";
    for (const File_Step& s : setup.Steps) {
        // An unknown code falls back to technique 0 only for the bracketed name. The values line
        // and the block still use s.Tech, so they get only the common and stand lines.
        const int tech = golb::Valid_Tech(s.Tech) ? s.Tech : 0;
        out += std::string("[") + technique::row(tech).name + "]\r\n";
        put_line(out, step_values_text(s.Tech, s.Values), false);
        // A copy, because step_lines needs non-const pointers and setup is const.
        Step_Records r = s.Records;
        for (const Line& l : step_lines(r, r.Stand, s.Tech))
            put_line(out, l);
    }
    return out;
}

Read_Result Read_Setup(const std::string& text) {
    Read_Result result;
    Reader in;
    {
        std::string line;
        for (char c : text) {
            if (c == '\n') {
                // Lines are split on LF, and one CR before it is dropped, so both CRLF and LF
                // files read.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                in.lines.push_back(std::move(line));
                line.clear();
            } else {
                line += c;
            }
        }
        // A final line without a newline is kept only when it is not empty.
        if (!line.empty()) in.lines.push_back(std::move(line));
    }
    Seq_Setup& setup = result.Value;
    std::vector<std::string> t;
    int16_t continuous = 0, last = 0;
    // Each check runs only if the ones before it passed, so in.error holds the first failure.
    // Total_Sets must be 1..9999, and the last index −1..Max_Steps − 1 (−1 reads no steps).
    const bool header = in.tokens(t, 1) && in.int16(t[0], setup.Total_Sets, 1, 9999) &&
                        in.tokens(t, 1) && in.int16(t[0], continuous) && in.tokens(t, 1) &&
                        in.int16(t[0], last, -1, Max_Steps - 1);
    if (!header) {
        result.Error = in.error;
        return result;
    }
    // Any whole number is accepted here, but only 1 means continuous.
    setup.Continuous = continuous == 1;
    for (int k = 0; k <= last; ++k) {
        File_Step s;
        std::string name;
        Step_Values& v = s.Values;
        // The bracketed name line is taken but never compared with the tech code; only the
        // ten-value line decides the technique.
        const bool ok = in.take(name) && in.tokens(t, 10) && in.int16(t[0], s.Tech, 0, Max_Tech) &&
                        in.int16(t[1], v.Delay, 0, 3600) && in.int16(t[2], v.Save, 0, 1) &&
                        in.int16(t[3], v.Event, 0, 2) && in.int16(t[4], v.Stir, 0, 1) &&
                        in.int16(t[5], v.Purge, 0, 1) && in.int16(t[6], v.SR_Inc) &&
                        in.int16(t[7], v.E_Inc) && in.int16(t[8], v.Base) &&
                        in.int16(t[9], v.Inc_Mode, 0, 3);
        if (!ok) {
            result.Error = in.error;
            return result;
        }
        Step_Records& r = s.Records;
        // Tech is set before the table is built, so Technique_Records_Error later sees the step's
        // own technique.
        r.EXParameters.Tech = s.Tech;
        // Each value is held to the rules of every record from outside: the common line and
        // the stand line on their own, the technique's records once its block is read.
        const Lines lines = step_lines(r, r.Stand, s.Tech);
        const size_t block = in.next + 2;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (!in.line(lines[i])) {
                result.Error = in.error;
                return result;
            }
            std::string refused;
            // The common and stand checks run right after their own line. The technique check runs
            // only after the last line is read, and only if nothing was refused on that line
            // already.
            if (i == 0) refused = record_rules::Common_Error(r.EXParameters);
            if (i == 1) refused = record_rules::Stand_Error(r.Stand);
            if (i + 1 == lines.size() && refused.empty())
                refused = record_rules::Technique_Records_Error(r, s.Tech);
            if (!refused.empty()) {
                // A refusal on the block's last line is reported at block + 1, the first technique
                // line, rather than at the last line read.
                if (i + 1 == lines.size()) in.next = block + 1;
                in.fail(refused);
                result.Error = in.error;
                return result;
            }
        }
        setup.Steps.push_back(std::move(s));
    }
    result.Ok = true;
    return result;
}

Step_Records Records_Of(const Exp_Data& w, const StandParameters& stand) {
    Step_Records r;
    // Only read through the pointers; the destination table points into r.
    Exp_Data& window = const_cast<Exp_Data&>(w); // read only: the table takes pointers
    StandParameters& s = const_cast<StandParameters&>(stand);
    const int tech = w.EXParameters.Tech;
    copy_lines(step_lines(window, s, tech), step_lines(r, r.Stand, tech));
    // Set separately because step_lines writes no Tech field.
    r.EXParameters.Tech = w.EXParameters.Tech;
    return r;
}

// The given tech chooses the block, not r's own EXParameters.Tech; both tables are built with it,
// so their shapes match.
void Put_Records(const Step_Records& r, int16_t tech, Exp_Data& w, StandParameters& stand) {
    Step_Records& from = const_cast<Step_Records&>(r); // read only, as above
    copy_lines(step_lines(from, from.Stand, tech), step_lines(w, stand, tech));
}

void Apply_Stored_Gains(Exp_Data& w) {
    for (int channel = 0; channel < 2; ++channel) {
        // Channel 1 is handled only for MCCV; every other technique stops after channel 0.
        if (channel == 1 && w.EXParameters.Tech != golb::Tech_MCCV) break;
        Gain_Filter_Cap* g = Gain_Filter_Of(w, channel);
        if (!g) continue;
        double second = 0.0;
        // Only channel 0's full-scale value lands in w.FS_Value; channel 1's is written to a local
        // and discarded.
        double& fs = channel == 0 ? w.FS_Value : second;
        Set_Gains_val(*g, fs, g->Auto_FS, g->FS_Index, g->Gain1_Index, g->Gain2_Index);
        Set_Filter_Val(w, *g, g->Auto_Filter, g->Filter_Index);
    }
}

} // namespace sequence
