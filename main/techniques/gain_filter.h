// Gains and noise filter of a measured channel: the manual gain tables, the filter list and
// the three routines that fill a Gain_Filter_Cap from a full-scale choice, from manual gain
// choices or from the technique's timing.
//
// The current input has three gain stages: Gain1 (1, 10, 100), Gain2 (a decimal exponent)
// and Gain3 (1, 10, 100). The user normally picks only a full-scale range and the gains
// follow from the full-scale tables of golb_var.h; the manual choices set them by hand.
#pragma once

#include "records/exp_data.h"

#include <array>
#include <cstdint>

namespace gain_filter {

// Gain-1 choices: label and (Gain1, Gain2).
constexpr int Gain1_Choice_Count = 7;
struct Gain1_Choice {
    const char* Label;
    int16_t Gain1, Gain2;
};
extern const std::array<Gain1_Choice, Gain1_Choice_Count> Gain1_Choices;

// Gain-2 choices: label and Gain3.
constexpr int Gain2_Choice_Count = 3;
struct Gain2_Choice {
    const char* Label;
    int16_t Gain3;
};
extern const std::array<Gain2_Choice, Gain2_Choice_Count> Gain2_Choices;

// The full-scale index of a manual choice: [gain-1 choice][gain-2 choice]. The full scale is
// the gain-1 label times the gain-2 factor.
extern const std::array<std::array<int16_t, Gain2_Choice_Count>, Gain1_Choice_Count>
    Manual_FS_Index;

// "0.10 Hz" … "10 kHz", index 0..5.
constexpr int Filter_Count = 6;
extern const std::array<const char*, Filter_Count> Filter_Labels;

// "Full Scale = " followed by the label.
std::string FS_Label_Text(const char* label);

} // namespace gain_filter

// Fills the record from a full-scale choice (automatic) or from the two manual gain choices
// (manual); fs_value receives the full-scale value in its own unit (the window's FS_Value).
//   automatic: FS_Index := fs_index, gains from the standard table, the two gain choices
//              follow the gains (unchanged where no choice has them);
//   manual:    the gain choices as given, gains from them, FS_Index from Manual_FS_Index.
// Both set Auto_FS and FS_Label. Indexes outside their tables are taken as the nearest
// entry (the lists of the dialogs can hold more rows than the tables).
void Set_Gains_val(Gain_Filter_Cap& record, double& fs_value, bool automatic, int fs_index,
                   int gain1_choice, int gain2_choice);

// The high-current (HCB9) table: Auto_FS := true whatever `automatic` says; FS_Index, gains,
// FS_Label and fs_value from row fs_index of the high-current table; the gain choices stored
// as given. An fs_index outside 0..2 (a window filled from the standard list while the
// program uses the accessory) is taken as the nearest row, never read past the table.
void Set_Gains_val_HCB9(Gain_Filter_Cap& record, double& fs_value, bool automatic, int fs_index,
                        int gain1_choice, int gain2_choice);

// The filter index that follows the window's technique:
//   CV, LSV, LSSV, MCCV by Scan_Rate:      >20000: 5, >2000: 4, >200: 3, >20: 2, >2: 1, else 0
//   SW, SWSV by SW_Frequency:              >300: 5, >30: 4, >3: 3, else 2
//   NP, DP, DPSV by Pulse_Width, SCP by Step_Width: >999: 1, >99: 2, >9: 3, >2: 4, else 5
//   CA, MCCA: 5; every other technique: 3.
int16_t Auto_Filter_Index(const Exp_Data& w);

// Auto_Filter := automatic; Filter_Index := Auto_Filter_Index(w) when automatic, else index
// (taken into 0..5). Returns the index stored.
int16_t Set_Filter_Val(const Exp_Data& w, Gain_Filter_Cap& record, bool automatic, int index);

// The gain/filter record of the window's technique: channel 0 or 1 (MCCV, MCCA and DA have
// two). Null when the technique has none (CP, OP, DSCP, MCA, code 17) or for channel 1 of a
// one-channel technique.
Gain_Filter_Cap* Gain_Filter_Of(Exp_Data& w, int channel = 0);
