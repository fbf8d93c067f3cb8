/*
 * Gain tables and the routines that fill a channel's Gain_Filter_Cap. In automatic mode the
 * full-scale index picks a gain triple from the standard table, and the dialog's gain choices are
 * found back by searching the manual tables. In manual mode the two choices give the gains, and
 * Manual_FS_Index maps them back to a full-scale index. Both modes write FS_Label from the final
 * index. The filter follows the technique's scan rate, frequency or pulse width unless it is set
 * by hand, and Gain_Filter_Of reaches the record of channel 0 or 1 through the technique table.
 */
#include "techniques/gain_filter.h"

#include "records/golb_var.h"
#include "records/technique_table.h"

#include <algorithm>

namespace gain_filter {

// The automatic path matches a gain triple against these (Gain1, Gain2) pairs in row order, so the
// first matching row wins.
const std::array<Gain1_Choice, Gain1_Choice_Count> Gain1_Choices = {{
    {"100 mA", 100, -4},
    {"10 mA", 10, -4},
    {"1 mA", 1, -4},
    {"100 uA", 100, -7},
    {"10 uA", 10, -7},
    {"1 uA", 1, -7},
    {"100 nA", 10, -9},
}};

const std::array<Gain2_Choice, Gain2_Choice_Count> Gain2_Choices = {{
    {"x 0.01", 100},
    {"x 0.1", 10},
    {"x 1", 1},
}};

// Example: "1 mA" (row 2) with "x 0.1" (column 1) gives 3. One row down or one column left raises
// the index by one.
const std::array<std::array<int16_t, Gain2_Choice_Count>, Gain1_Choice_Count> Manual_FS_Index = {{
    {2, 1, 0},
    {3, 2, 1},
    {4, 3, 2},
    {5, 4, 3},
    {6, 5, 4},
    {7, 6, 5},
    {8, 7, 6},
}};

const std::array<const char*, Filter_Count> Filter_Labels = {"0.10 Hz", "1.0 Hz",  "10 Hz",
                                                             "100 Hz",  "1.0 kHz", "10 kHz"};

std::string FS_Label_Text(const char* label) {
    return std::string("Full Scale = ") + label;
}

} // namespace gain_filter

namespace {

// Maps an out-of-range list row to the nearest table entry; count must be at least 1.
int clamp_index(int index, int count) {
    return std::clamp(index, 0, count - 1);
}

} // namespace

void Set_Gains_val(Gain_Filter_Cap& record, double& fs_value, bool automatic, int fs_index,
                   int gain1_choice, int gain2_choice) {
    using namespace gain_filter;
    record.Auto_FS = automatic;
    if (automatic) {
        const int fs = clamp_index(fs_index, golb::FS_Count);
        const golb::Gain_Triple& gains = golb::FS_Gains[fs];
        record.FS_Index = static_cast<int16_t>(fs);
        fs_value = golb::FS_Unit_Values[fs];
        record.Gain1 = gains.Gain1;
        record.Gain2 = gains.Gain2;
        record.Gain3 = gains.Gain3;
        // When no row matches, Gain1_Index keeps its previous value; the same holds for
        // Gain2_Index below.
        for (int i = 0; i < Gain1_Choice_Count; ++i) {
            if (Gain1_Choices[i].Gain1 == gains.Gain1 && Gain1_Choices[i].Gain2 == gains.Gain2) {
                record.Gain1_Index = static_cast<int16_t>(i);
                break;
            }
        }
        for (int i = 0; i < Gain2_Choice_Count; ++i) {
            if (Gain2_Choices[i].Gain3 == gains.Gain3) {
                record.Gain2_Index = static_cast<int16_t>(i);
                break;
            }
        }
    } else {
        const int g1 = clamp_index(gain1_choice, Gain1_Choice_Count);
        const int g2 = clamp_index(gain2_choice, Gain2_Choice_Count);
        record.Gain1_Index = static_cast<int16_t>(g1);
        record.Gain2_Index = static_cast<int16_t>(g2);
        record.Gain1 = Gain1_Choices[g1].Gain1;
        record.Gain2 = Gain1_Choices[g1].Gain2;
        record.Gain3 = Gain2_Choices[g2].Gain3;
        record.FS_Index = Manual_FS_Index[g1][g2];
        fs_value = golb::FS_Unit_Values[record.FS_Index];
    }
    // Both branches have set FS_Index by this point, so the label always matches the stored index.
    record.FS_Label = FS_Label_Text(golb::FS_Labels[record.FS_Index]);
}

void Set_Gains_val_HCB9(Gain_Filter_Cap& record, double& fs_value, bool /*automatic*/, int fs_index,
                        int gain1_choice, int gain2_choice) {
    // The high-current ranges are always chosen by full scale: the accessory has no manual
    // gain setting.
    const int fs = clamp_index(fs_index, golb::HCB9_FS_Count);
    const golb::Gain_Triple& gains = golb::HCB9_FS_Gains[fs];
    record.Auto_FS = true;
    record.FS_Index = static_cast<int16_t>(fs);
    fs_value = golb::HCB9_FS_Unit_Values[fs];
    record.Gain1 = gains.Gain1;
    record.Gain2 = gains.Gain2;
    record.Gain3 = gains.Gain3;
    record.FS_Label = gain_filter::FS_Label_Text(golb::HCB9_FS_Labels[fs]);
    // Unlike Set_Gains_val, the gain choices are stored without clamping.
    record.Gain1_Index = static_cast<int16_t>(gain1_choice);
    record.Gain2_Index = static_cast<int16_t>(gain2_choice);
}

int16_t Auto_Filter_Index(const Exp_Data& w) {
    // The thresholds are strict: a rate of 20000 gives 4, and 20001 gives 5.
    const auto by_scan_rate = [](int rate) -> int16_t {
        if (rate > 20000) return 5;
        if (rate > 2000) return 4;
        if (rate > 200) return 3;
        if (rate > 20) return 2;
        if (rate > 2) return 1;
        return 0;
    };
    const auto by_frequency = [](int hz) -> int16_t {
        if (hz > 300) return 5;
        if (hz > 30) return 4;
        if (hz > 3) return 3;
        return 2;
    };
    // Longer pulses get a lower filter index: 100 ms gives 2, and 5 ms gives 4.
    const auto by_width = [](int ms) -> int16_t {
        if (ms > 999) return 1;
        if (ms > 99) return 2;
        if (ms > 9) return 3;
        if (ms > 2) return 4;
        return 5;
    };
    switch (w.EXParameters.Tech) {
    case golb::Tech_CV:
        return by_scan_rate(w.CVParameters.Scan_Rate);
    case golb::Tech_LSV:
        return by_scan_rate(w.LSVParameters.Scan_Rate);
    case golb::Tech_LSSV:
        return by_scan_rate(w.LSSVParameters.Scan_Rate);
    case golb::Tech_MCCV:
        return by_scan_rate(w.MCCVParameters.Scan_Rate);
    case golb::Tech_SW:
        return by_frequency(w.SWParameters.SW_Frequency);
    case golb::Tech_SWSV:
        return by_frequency(w.SWSVParameters.SW_Frequency);
    case golb::Tech_NP:
        return by_width(w.NPParameters.Pulse_Width);
    case golb::Tech_DP:
        return by_width(w.DPParameters.Pulse_Width);
    case golb::Tech_DPSV:
        return by_width(w.DPSVParameters.Pulse_Width);
    case golb::Tech_SCP:
        return by_width(w.SCPParameters.Step_Width);
    case golb::Tech_CA:
    case golb::Tech_MCCA:
        return 5;
    default:
        return 3;
    }
}

int16_t Set_Filter_Val(const Exp_Data& w, Gain_Filter_Cap& record, bool automatic, int index) {
    record.Auto_Filter = automatic;
    record.Filter_Index = automatic
                              ? Auto_Filter_Index(w)
                              : static_cast<int16_t>(clamp_index(index, gain_filter::Filter_Count));
    return record.Filter_Index;
}

Gain_Filter_Cap* Gain_Filter_Of(Exp_Data& w, int channel) {
    // Any channel other than 0 or 1 gets null without reading the technique table.
    if (channel != 0 && channel != 1) return nullptr;
    return technique::gain_blocks(w, w.EXParameters.Tech)[static_cast<size_t>(channel)];
}
