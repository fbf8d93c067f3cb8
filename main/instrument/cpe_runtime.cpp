/*
 * Works out the run-time and final figures of a controlled-potential electrolysis.
 * Begin_CPE_Runtime sets the factors and clears the window's live results, CPE_Add_Line updates a
 * CPE_Runtime from each receiver figure and returns the texts to show, and CPE_Summary closes the
 * run by working out the net charge and storing all five results in the window.
 * CPE_Results_Of_Data replays the same arithmetic over the stored samples, stopping where
 * CPE_End_Condition_Met stops, so the figures can be rebuilt from the data.
 */
#include "instrument/cpe_runtime.h"

#include "records/golb_var.h"
#include "records/real_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace instrument {

namespace {

// An index outside the chosen table gives a full scale of 0, and so 0 amperes per count, instead
// of reading past the table.
double full_scale_amps(const CPEParameters& p, int16_t hcb9_setting) {
    const int index = p.Gain_Filter.FS_Index;
    if (hcb9_setting == 1)
        return index >= 0 && index < golb::HCB9_FS_Count
                   ? golb::HCB9_FS_Amps[static_cast<size_t>(index)]
                   : 0.0;
    return index >= 0 && index < golb::FS_Count ? golb::FS_Amps[static_cast<size_t>(index)] : 0.0;
}

// The factors of a run of the window's record: seconds per sample, amperes per count and
// coulombs per count-sample.
void set_factors(CPE_Runtime& r, const Exp_Data& w, int16_t hcb9_setting) {
    const CPEParameters& p = w.CPEParameters;
    const int index = p.Sample_Index;
    // An out-of-range sample index falls back to one sample per second.
    const double rate = index >= 0 && index < golb::Sample_Rate_Count
                            ? golb::Sample_Rates[static_cast<size_t>(index)]
                            : 1.0;
    r.Sec_Per_Sample = 1.0 / rate;
    // The full scale spans ±FS over Count_Span counts: FS 1e-3 A over 65536 counts gives about
    // 3.05e-8 A per count; a span of 0 or less gives 0.
    r.Amps_Per_Count =
        w.Count_Span > 0 ? full_scale_amps(p, hcb9_setting) * 2.0 / w.Count_Span : 0.0;
    // Each sample stands for Sec_Per_Sample seconds, so counts times this factor is charge in
    // coulombs.
    r.Coulombs_Per_Count_Sample = r.Sec_Per_Sample * r.Amps_Per_Count;
}

// The background current (counts), the mean of the last five samples when more than five
// came (else 0), and the charge less the background's share over the run.
double net_charge(const CPE_Runtime& r, const Exp_Data& w, double& background) {
    const int32_t k = r.Last_Index;
    background = 0.0;
    // Averages Y_Data[k−4..k]; k = 10 uses samples 6 to 10, and k outside the data leaves the
    // background at 0.
    if (k > 5 && static_cast<size_t>(k) < w.Y_Data.size()) {
        for (int32_t i = k - 4; i <= k; ++i)
            background += w.Y_Data[static_cast<size_t>(i)];
        background /= 5.0;
    }
    // Background counts × coulombs per count-sample × k samples is the background's charge: 2
    // counts, 1e-6 and k = 10 take off 2e-5 C.
    return r.Charge_C - background * r.Coulombs_Per_Count_Sample * k;
}

} // namespace

// Any unit other than 0 or 1 is taken as coulombs; 500 with unit 1 is 0.5 C.
double Charge_Limit_Coulombs(const CPEParameters& p) {
    switch (p.Charge_Unit) {
    case 0:
        return p.Charge_Limit * 1e-6;
    case 1:
        return p.Charge_Limit * 1e-3;
    default:
        return p.Charge_Limit;
    }
}

CPE_Runtime Begin_CPE_Runtime(Exp_Data& w, int16_t hcb9_setting) {
    CPE_Runtime r;
    set_factors(r, w, hcb9_setting);
    r.Charge_Limit_C = Charge_Limit_Coulombs(w.CPEParameters);
    // Index 3 is the charge slot that kind 3 keeps up to date during the run.
    w.CPEParameters.Last_Avg_Current = 0.0;
    w.CPEParameters.Run_Results[3] = 0.0;
    return r;
}

std::vector<CPE_Shown> CPE_Add_Line(CPE_Runtime& r, Exp_Data& w, int kind, double x) {
    switch (kind) {
    case 0: {
        // Sample 125 at 0.1 s per sample is 12.5 s, which nearbyint rounds to 12 under the default
        // rounding mode.
        const long seconds = std::lround(std::nearbyint(x * r.Sec_Per_Sample));
        r.Last_Index = static_cast<int32_t>(std::nearbyint(x));
        return {{CPE_Label::Time, Sec_to_HMS(seconds)}};
    }
    case 1:
        // The raw counts are kept for the ratio; the amperes are for display.
        r.Initial_Counts = x;
        r.Initial_A = x * r.Amps_Per_Count;
        return {{CPE_Label::Initial_Current, CPE_Number(r.Initial_A)}};
    case 2:
        r.End_A = x * r.Amps_Per_Count;
        // No initial current: the ratio has no value (not an infinity on the screen).
        r.Ratio_Known = r.Initial_Counts != 0.0;
        // Parts per thousand of the initial counts: 50 against 1000 gives 50, and the sign is
        // dropped.
        r.Ratio = r.Ratio_Known ? std::fabs(x * 1000.0 / r.Initial_Counts) : 0.0;
        return {{CPE_Label::Current, CPE_Number(r.End_A)}, {CPE_Label::Ratio, CPE_Ratio_Text(r)}};
    case 3:
        // The window's Run_Results[3] mirrors the running charge so the window holds it during the
        // run.
        r.Charge_C += x * r.Coulombs_Per_Count_Sample;
        w.CPEParameters.Run_Results[3] = r.Charge_C;
        return {{CPE_Label::Charge, CPE_Number(r.Charge_C)}};
    default:
        return {};
    }
}

std::vector<std::string> CPE_Summary(CPE_Runtime& r, Exp_Data& w, const std::string& ratio_text) {
    double background = 0.0;
    const double net = net_charge(r, w, background);
    CPEParameters& p = w.CPEParameters;
    // This field receives the background in counts, not the net charge.
    p.Net_Charge_Work = background;
    // Same order as CPE_Results_Of_Data returns: initial, end, ratio, charge, net.
    p.Run_Results = {r.Initial_A, r.End_A, r.Ratio, r.Charge_C, net};
    const std::string dashes = "--------------------------";
    return {dashes,
            "Initial I (A) = " + CPE_Number(r.Initial_A),
            "End I (A) = " + CPE_Number(r.End_A),
            "End Ratio (PPT) = " + ratio_text,
            "Charge (C) = " + CPE_Number(r.Charge_C),
            "Net Charge (C) = " + CPE_Number(net),
            dashes};
}

bool CPE_End_Condition_Met(const CPEParameters& p, double raw, double initial_current,
                           double charge_c) {
    const double current = std::fabs(raw);
    // End_Flags is matched as a whole value, so a combination such as 3 meets no condition.
    switch (p.End_Flags) {
    case 1:
        return current <= p.Min_Current_Counts;
    case 2:
        // A ratio to no initial current has no meaning.
        return initial_current > 0 && current <= p.End_Ratio * initial_current / 1000.0;
    case 4:
        // Both sides are compared by magnitude, so a negative charge or limit ends the run too.
        return std::fabs(charge_c) >= std::fabs(Charge_Limit_Coulombs(p));
    default:
        return false;
    }
}

std::array<double, 5> CPE_Results_Of_Data(const Exp_Data& w) {
    const CPEParameters& p = w.CPEParameters;
    CPE_Runtime r;
    // The factors use the window's own HCB9_Flag, not the present global setting.
    set_factors(r, w, w.EXParameters.HCB9_Flag);
    // Received 100, expected 80 and 90 samples held give last = min(80, 89) = 80.
    const int32_t last = std::clamp<int32_t>(
        std::min(w.EXParameters.Points_Received, w.EXParameters.Points_Expected), 0,
        static_cast<int32_t>(std::min(w.Y_Data.size(), w.Raw_Data.size())) - 1);
    const auto y = [&w](int32_t i) {
        return static_cast<double>(w.Y_Data[static_cast<size_t>(i)]);
    };
    // The samples in the order the receiver handed them over. A run its end condition ended
    // counted up to the sample before the one that met it; the samples after that one in the
    // same packet are kept in the data, but were never part of the run's figures.
    double initial_current = 0.0;
    for (int32_t k = 0; k <= last; ++k) {
        // Sample 1 overwrites sample 0, so a run of two or more samples takes its initial current
        // from index 1.
        if (k < 2) {
            r.Initial_Counts = y(k);
            initial_current = std::fabs(y(k));
        }
        // The test comes before sample k is counted, so charge_c is the charge before it and a
        // break leaves Last_Index at k − 1.
        if (CPE_End_Condition_Met(p, w.Raw_Data[static_cast<size_t>(k)], initial_current,
                                  r.Charge_C))
            break;
        r.Last_Index = k;
        r.End_A = y(k) * r.Amps_Per_Count;
        r.Ratio = r.Initial_Counts != 0.0 ? std::fabs(y(k) * 1000.0 / r.Initial_Counts) : 0.0;
        if (k > 0)
            r.Charge_C += (k == 1 ? y(1) : (y(k) + y(k - 1)) / 2.0) * r.Coulombs_Per_Count_Sample;
    }
    // The initial current in amperes is set once, from the last initial counts the loop kept.
    r.Initial_A = r.Initial_Counts * r.Amps_Per_Count;
    double background = 0.0;
    const double net = net_charge(r, w, background);
    return {r.Initial_A, r.End_A, r.Ratio, r.Charge_C, net};
}

std::string Sec_to_HMS(long seconds) {
    // Negative seconds show as 00:00:00.
    if (seconds < 0) seconds = 0;
    char text[32];
    // 3725 s gives "01:02:05"; hours above 99 take more digits.
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

std::string CPE_Number(double value) {
    const std::string full = golb::format_real(value);
    // Text of 16 characters or more keeps its first 10 and its last 6.
    if (full.size() < 16) return full;
    return full.substr(0, 10) + full.substr(full.size() - 6);
}

std::string CPE_Ratio_Text(const CPE_Runtime& r) {
    if (!r.Ratio_Known) return "---";
    char text[32];
    // No decimals: the ratio is rounded to a whole number.
    std::snprintf(text, sizeof text, "%.0f", r.Ratio);
    return text;
}

} // namespace instrument
