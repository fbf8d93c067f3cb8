#include "datafiles/file_subtraction.h"

#include "records/golb_var.h"
#include "records/real_text.h"
#include "records/technique_table.h"
#include "techniques/step_run_data.h"
#include "techniques/time_run_data.h"
#include "workspace/data_views.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace subtraction {

using namespace golb;

namespace {

// Compared by initial scan direction as well.
bool Compares_Direction(int tech) {
    switch (tech) {
    case Tech_CV:
    case Tech_LSV:
    case Tech_SW:
    case Tech_LSSV:
    case Tech_DP:
    case Tech_SWSV:
    case Tech_DPSV:
        return true;
    default:
        return false;
    }
}

// The points both windows hold: 0 .. the smaller Points_Expected, within the arrays.
int32_t Shared_Last(const Exp_Data& w, const Exp_Data& file) {
    const int64_t last = std::min(
        {int64_t{w.EXParameters.Points_Expected}, int64_t{file.EXParameters.Points_Expected},
         static_cast<int64_t>(std::min(w.X_Data.size(), file.X_Data.size())) - 1});
    return static_cast<int32_t>(std::max<int64_t>(last, -1));
}

// The first shared point whose potential differs, or −1.
int32_t First_Other_Potential(const Exp_Data& w, const Exp_Data& file) {
    const int32_t last = Shared_Last(w, file);
    for (int32_t i = 0; i <= last; ++i)
        if (w.X_Data[static_cast<size_t>(i)] != file.X_Data[static_cast<size_t>(i)]) return i;
    return -1;
}

// A time axis's sample interval: the record's index into its technique's table (CA, MCCA
// and DSCP Interval_Index into Step_Intervals; CPE, DCPA, CP and OP Sample_Index into
// Sample_Rates, MCA from its entry 5; DA Sample_Index into DA_Intervals). The index tells
// two intervals apart; the seconds name them.
struct Interval {
    int16_t index = -1;
    double seconds = 0.0; // 0: not known
};

Interval Interval_Of(const Exp_Data& w) {
    Interval out;
    const auto pick = [](const auto& table, int i) {
        return i >= 0 && i < static_cast<int>(table.size()) ? table[static_cast<size_t>(i)] : 0.0;
    };
    const auto per_second = [](double rate) { return rate > 0.0 ? 1.0 / rate : 0.0; };
    switch (w.EXParameters.Tech) {
    case Tech_CA:
        out.index = w.CAParameters.Interval_Index;
        out.seconds = pick(step_tables::Step_Intervals, out.index);
        break;
    case Tech_MCCA:
        out.index = w.MCCAParameters.Interval_Index;
        out.seconds = pick(step_tables::Step_Intervals, out.index);
        break;
    case Tech_DSCP:
        out.index = w.DSCPParameters.Interval_Index;
        out.seconds = pick(step_tables::Step_Intervals, out.index);
        break;
    case Tech_CPE:
        out.index = w.CPEParameters.Sample_Index;
        out.seconds = per_second(pick(Sample_Rates, out.index));
        break;
    case Tech_DCPA:
        out.index = w.DCPAParameters.Sample_Index;
        out.seconds = per_second(pick(Sample_Rates, out.index));
        break;
    case Tech_CP:
        out.index = w.CPParameters.Sample_Index;
        out.seconds = per_second(pick(Sample_Rates, out.index));
        break;
    case Tech_OP:
        out.index = w.OPParameters.Sample_Index;
        out.seconds = per_second(pick(Sample_Rates, out.index));
        break;
    case Tech_MCA:
        out.index = w.MCAParameters.Sample_Index;
        out.seconds = per_second(pick(Sample_Rates, 5 + out.index));
        break;
    case Tech_DA:
        out.index = w.DAParameters.Sample_Index;
        out.seconds = pick(time_tables::DA_Intervals, out.index);
        break;
    default:
        break;
    }
    return out;
}

// "1 ms", "20 us", "0.5 s": the interval in the unit that keeps it above 1 where it can.
std::string Interval_Text(const Interval& i) {
    if (!(i.seconds > 0.0)) return "setting " + std::to_string(i.index);
    double v = i.seconds;
    const char* unit = " s";
    if (v < 1e-3) {
        v *= 1e6;
        unit = " us";
    } else if (v < 1.0) {
        v *= 1e3;
        unit = " ms";
    }
    std::string text = format_fixed(v, 3);
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text + unit;
}

int Direction(const Exp_Data& w) {
    if (w.X_Data.size() < 3) return 0;
    const int32_t d = w.X_Data[2] - w.X_Data[1];
    return (d > 0) - (d < 0);
}

double Full_Scale(const Exp_Data& w, const Gain_Filter_Cap& gf, bool hcb9_aware) {
    const int i = gf.FS_Index;
    if (hcb9_aware && w.EXParameters.HCB9_Flag == 1)
        return i >= 0 && i < HCB9_FS_Count ? HCB9_FS_Amps[static_cast<size_t>(i)] : 0.0;
    return i >= 0 && i < FS_Count ? FS_Amps[static_cast<size_t>(i)] : 0.0;
}

double Range_Volts(int16_t range) {
    return range == 0 ? 10.0 : 1.0;
}

int32_t Saturated(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Lowers target[0..last] by round(source[i] × ratio), half to even.
void Lower(std::vector<int32_t>& target, const std::vector<int32_t>& source, int32_t last,
           double ratio) {
    const int32_t n =
        std::min<int32_t>(last, static_cast<int32_t>(std::min(target.size(), source.size())) - 1);
    for (int32_t i = 0; i <= n; ++i) {
        const auto k = static_cast<size_t>(i);
        // The ranges are decades apart, so the exact product is a whole or half count; the
        // ratio of two full scales in doubles can miss it by an ulp and round a half the
        // wrong way, so a product within rounding error of a half is taken as that half.
        double scaled = source[k] * ratio;
        const double half = std::round(scaled * 2.0) / 2.0;
        if (std::fabs(scaled - half) <= 1e-9 * std::max(1.0, std::fabs(scaled))) scaled = half;
        const double removed = std::nearbyint(scaled);
        target[k] = Saturated(int64_t{target[k]} - static_cast<int64_t>(removed));
    }
}

} // namespace

int16_t Check_File_Compatibility(const Exp_Data& w, const Exp_Data& file) {
    const int tech = w.EXParameters.Tech;
    if (tech != file.EXParameters.Tech) return 1;
    // Data shown by number have no axis to pair their points on: records that do not fit
    // them would otherwise pass every test below (point numbers equal point numbers).
    if (w.Points_By_Number || file.Points_By_Number) return 6;
    // The techniques of a potential axis are compared by their initial potential.
    if (technique::has(tech, technique::Potential_Axis)) {
        const int16_t* a = Initial_Potential_Field(w);
        const int16_t* b = Initial_Potential_Field(file);
        if (a && b && *a != *b) return 2;
    }
    if (Compares_Direction(tech) && Direction(w) != Direction(file)) return 3;
    // The subtraction pairs points by index: they must stand on the same potentials, or, on
    // a time axis, at the same times.
    if (technique::has(tech, technique::Potential_Axis)) {
        if (First_Other_Potential(w, file) >= 0) return 4;
    } else if (Interval_Of(w).index != Interval_Of(file).index) {
        return 5;
    }
    return 0;
}

std::string Compatibility_Text(const Exp_Data& w, const Exp_Data& file, int16_t r) {
    if (r < 1 || r > static_cast<int16_t>(Compat_Msgs.size())) return {};
    std::string text = Compat_Msgs[static_cast<size_t>(r - 1)];
    if (r == 4) {
        const int32_t i = First_Other_Potential(w, file);
        if (i >= 0)
            text += ": point " + std::to_string(i) + " is at " +
                    std::to_string(w.X_Data[static_cast<size_t>(i)]) + " mV here and at " +
                    std::to_string(file.X_Data[static_cast<size_t>(i)]) + " mV in the file";
    } else if (r == 5) {
        text += ": " + Interval_Text(Interval_Of(w)) + " here and " +
                Interval_Text(Interval_Of(file)) + " in the file";
    } else if (r == 6) {
        text += std::string(": the points ") +
                (w.Points_By_Number ? (file.Points_By_Number ? "here and in the file" : "here")
                                    : "in the file") +
                " are shown by number";
    }
    return text;
}

Channel_Scales Current_Scale(const Exp_Data& w) {
    Channel_Scales s;
    const int tech = w.EXParameters.Tech;
    double full = 0.0;
    // The current techniques: the range of the (channel-1) gain block, from the high-current
    // table for those that follow the accessory; a second block scales channel 2.
    if (technique::has(tech, technique::Sends_Gains)) {
        const auto blocks = technique::gain_blocks(w, tech);
        full = Full_Scale(w, *blocks[0], technique::has(tech, technique::HCB9));
        if (blocks[1] && w.Count_Span != 0)
            s.ch2 = Full_Scale(w, *blocks[1], false) * 2.0 / w.Count_Span;
    } else {
        switch (tech) {
        case Tech_MCA: {
            const int i = w.MCAParameters.FS_Index;
            full = i >= 0 && i < FS_Count ? FS_Amps[static_cast<size_t>(i)] : 0.0;
            break;
        }
        case Tech_CP:
            full = Range_Volts(w.CPParameters.E_Range);
            break;
        case Tech_DSCP:
            full = Range_Volts(w.DSCPParameters.E_Range);
            break;
        case Tech_OP:
            full = Range_Volts(w.OPParameters.E_Range);
            break;
        case Tech_DA:
            full = Range_Volts(w.DAParameters.E_Range);
            break;
        default:
            return s;
        }
    }
    s.ch1 = w.Count_Span != 0 ? full * 2.0 / w.Count_Span : 0.0;
    return s;
}

bool Subtract_File(Exp_Data& w, const Exp_Data& file, App_Globals& g) {
    const Channel_Scales sw = Current_Scale(w), sf = Current_Scale(file);
    const double ratio1 = sf.ch1 / sw.ch1;
    const double ratio2 = sf.ch2 / sw.ch2;
    if (!(sw.ch1 > 0.0) || !std::isfinite(ratio1) || !(sw.ch2 > 0.0) || !std::isfinite(ratio2))
        return false;

    auto& ex = w.EXParameters;
    const int tech = ex.Tech;
    const int32_t last = std::min(ex.Points_Expected, file.EXParameters.Points_Expected);

    // The data are subtracted, never the views: each window's processed curve and the arrays
    // it derives from, whatever either window shows. The second channel (MCA, MCCV, MCCA) and
    // the two samples of each pair (SW, SWSV) live in the slot's arrays; they are lowered with
    // the scale of the range they were measured in: MCA's two channels share one range, MCCV
    // and MCCA have one per channel. What was received stays as received (Recv_Data, and
    // channel 2's Aux_Data_2), so that the raw view can bring it back.
    const bool pairs = technique::has(tech, technique::Forward_Reverse);
    const bool channel2 = technique::has(tech, technique::Second_Channel);
    const bool ch2_own_range = channel2 && technique::gain_blocks(w, tech)[1] != nullptr;
    const auto ws = static_cast<size_t>(w.Slot), fs = static_cast<size_t>(file.Slot);
    const bool slots = ws < App_Globals::Slot_Count && fs < App_Globals::Slot_Count;
    const auto held = [&](const std::vector<int32_t>& a) {
        return static_cast<int64_t>(a.size()) > int64_t{last};
    };
    const bool pair_arrays = pairs && slots && held(g.Aux_Data_1[ws]) && held(g.Aux_Data_2[ws]) &&
                             held(g.Aux_Data_1[fs]) && held(g.Aux_Data_2[fs]);
    if (pair_arrays) {
        // Each sample is rounded once; the processed curve is their difference, so the
        // difference view and "Processed Data" can never disagree.
        Lower(g.Aux_Data_1[ws], g.Aux_Data_1[fs], last, ratio1);
        Lower(g.Aux_Data_2[ws], g.Aux_Data_2[fs], last, ratio1);
        Derive_Processed(w, g);
    } else {
        Lower(w.Raw_Data, file.Raw_Data, last, ratio1);
        if (channel2 && slots)
            Lower(g.Aux_Data_1[ws], g.Aux_Data_1[fs], last, ch2_own_range ? ratio2 : ratio1);
    }

    // What the view shows is rebuilt from the data.
    Show_From_Data(w, g);
    ex.Unsaved = true;
    return true;
}

} // namespace subtraction
