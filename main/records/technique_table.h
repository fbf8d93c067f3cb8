// One row per technique code: what every part of the program needs to know about a technique
// without knowing which technique it is. Names and file extension, the record of the window
// that holds its parameters and that record's gain/filter blocks, its groups (flags), the
// defaults of a new window and the set-all derivation of its run data.
//
// Adding a technique means adding its row here, its record (exp_records.h and the member of
// Exp_Data), its dialog, and the code that is its own (its derivation, its instrument
// records, its data-file items); nothing else asks "which technique is this" by a list.
#pragma once

#include "records/exp_data.h"
#include "records/golb_var.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

struct Run_Data_Result;
struct Set_All_Context;

// One technique's set-all derivation (techniques/run_data.h).
using Set_All_Function = Run_Data_Result (*)(Exp_Data&, const Set_All_Context&);

namespace technique {

// The groups a technique belongs to. Each says one fact; where two lists of the program's
// behaviour look alike but are not the same list, they are separate flags.
enum Flag : uint32_t {
    // Samples of 24 bits (CPE, DCPA, CP, OP, MCA); every other technique 16.
    Data_24Bit = 1u << 0,
    // Two samples make one point (SW, DP, SWSV, DPSV): the instrument sends a pair.
    Two_Samples_Per_Point = 1u << 1,
    // Records a second channel and needs the second analog board (MCA, MCCV, MCCA).
    Second_Channel = 1u << 2,
    // Keeps data in the slot's Aux_Data_1 array (SW, SWSV: forward currents; MCA, MCCV,
    // MCCA: channel 2) ...
    Aux1_Array = 1u << 3,
    // ... and in its Aux_Data_2 array (SW, SWSV: reverse currents; MCCV, MCCA).
    Aux2_Array = 1u << 4,
    // Forward and reverse currents besides the difference (SW, SWSV).
    Forward_Reverse = 1u << 5,
    // x is a potential, reversed with the sign convention (CV, LSV, SW, NP, LSSV, DP, SWSV,
    // DPSV, SCP, MCCV).
    Potential_Axis = 1u << 6,
    // New windows follow the high-current accessory setting (CV, LSV, CA, CPE, DCPA).
    HCB9 = 1u << 7,
    // y is shown without the sign convention (DCPA, CP, OP, DSCP, MCA, DA).
    Ignores_Sign = 1u << 8,
    // A new window gets the IR-compensation defaults.
    IRC_Defaults = 1u << 9,
    // A run may apply IR compensation (the cell records carry it; others clear Apply).
    IRC_In_Run = 1u << 10,
    // The data file holds the IR-compensation items (CV, LSV, LSSV, MCCV).
    IRC_In_File = 1u << 11,
    // The instrument records take their gains and filter from the record's first gain
    // block (every technique with a block but DA, whose blocks are the dialog's only).
    Sends_Gains = 1u << 12,
    // The stripping techniques (LSSV, SWSV, DPSV): a run starts with a deposition at the
    // row's deposition_potential, and a new window gets the deposition defaults.
    Deposition = 1u << 13,
    // The y range keeps four twentieths of the count range clear of the data, not one (CV,
    // LSV, SW, LSSV, DP, SWSV, DPSV, SCP).
    Wide_Y_Margin = 1u << 14,
    // Each channel has its own scale, and the channel views show channel 1 (0), channel 2
    // alone (1) or both (2) (MCCV, MCCA).
    Channel_Scales = 1u << 15,
    // y is a potential against time, kept as measured: without the sign convention in the
    // plot, the raw-data view, the peak search, the mouse readout, the subtraction and the
    // overlay (CP, OP, DSCP; DA's external signal follows the convention).
    Potential_Y = 1u << 16,
    // The record's View shows the semi-integral (1) or semi-derivative (2) of the current
    // instead of the current (CV, MCCV).
    Semi_Views = 1u << 17,
    // The record's Reg_On shows Q vs T (1), Q vs sqrt(T) (2) or I vs 1/sqrt(T) (3) instead of
    // the current (CA, MCCA).
    CA_Views = 1u << 18,
};

// Value a default leaves a field as it is.
constexpr int16_t Unset = -32768;

// A new window's defaults beyond its record's own.
struct Defaults {
    int16_t FS_Index;    // of every gain/filter block of the record; Unset: none
    int16_t Peak_Width;  // Unset: not set
    int16_t Peak_Height; // Unset: not set
    int16_t Quiet_Time;  // Unset: not set
    int16_t Peak_Shape;
    int16_t Channel_View;    // Unset: not set
    int32_t Points_Expected; // −1: not set
    int32_t X_Min, X_Max;
    const char* X_Label;
    const char* Y_Label;
    double FS_Value; // < 0: the full-scale table value of FS_Index
};

// The record's gain/filter blocks: the first, and the second of the two-channel records;
// null where the record has none.
using Gain_Blocks = std::array<Gain_Filter_Cap*, 2>;

struct Row {
    int16_t code;
    const char* name;      // "Cyclic Voltammetry (CV)"
    const char* extension; // "CV0"; empty for code 17, which is no technique of a window
    uint32_t flags;
    Defaults defaults;
    // The record's defaults (its own fields) for a new window; null for code 17.
    void (*record_defaults)(Exp_Data&);
    Gain_Blocks (*gain_blocks)(Exp_Data&);
    // The field that holds the potential the run starts at (E_Initial, E_Start, E_Applied,
    // E_Ch1) and the one it ends at (E_Final); null where the technique has none.
    int16_t* (*initial_potential)(Exp_Data&);
    int16_t* (*final_potential)(Exp_Data&);
    Set_All_Function set_all; // null for code 17
    // The field that holds the potential of the deposition that comes before the run (E_Dep
    // of LSSV, SWSV and DPSV); null for the techniques without a deposition.
    int16_t* (*deposition_potential)(Exp_Data&);

    bool has(Flag f) const { return (flags & f) != 0; }
    // A technique a window can hold (every code but 17).
    bool is_technique() const { return extension[0] != '\0'; }
};

// The row of a code; codes outside 0..19 get a row with no name, record or derivation, that
// ignores the sign convention (as code 17 does).
const Row& row(int code);

// The techniques a window can hold, by code: 0..16, 18, 19.
const std::array<int16_t, 19>& window_techniques();

inline bool has(int code, Flag f) {
    return row(code).has(f);
}

// The extension without its trailing "0" ("CV", "MCCA"); empty for code 17 and codes
// outside 0..19.
std::string short_name(int code);
// The open and save dialogs' texts of a technique's data files; all empty where short_name
// is.
struct File_Type {
    std::string Pattern;    // "*.CV0"
    std::string Extension;  // "CV0"
    std::string Open_Title; // "Open a CV-data file"
    std::string Save_Title; // "Save a CV-data file to disk"
};
File_Type file_type(int code);

// The record's gain/filter blocks (none for code 17 and codes outside 0..19).
Gain_Blocks gain_blocks(Exp_Data& w, int code);
std::array<const Gain_Filter_Cap*, 2> gain_blocks(const Exp_Data& w, int code);

// The last whole point of a run whose last sample index is point_index (−1 before the
// first): a pair makes a point for the two-sample techniques.
int32_t last_whole_point(int code, int32_t point_index);

// Calls f with the window's record of the technique (f(w.CVParameters), …); for code 17 and
// codes outside 0..19 it calls nothing and returns false.
template <typename W, typename F> bool visit_record(W& w, int code, F&& f) {
    switch (code) {
    case golb::Tech_CV:
        f(w.CVParameters);
        return true;
    case golb::Tech_LSV:
        f(w.LSVParameters);
        return true;
    case golb::Tech_CA:
        f(w.CAParameters);
        return true;
    case golb::Tech_CPE:
        f(w.CPEParameters);
        return true;
    case golb::Tech_DCPA:
        f(w.DCPAParameters);
        return true;
    case golb::Tech_CP:
        f(w.CPParameters);
        return true;
    case golb::Tech_OP:
        f(w.OPParameters);
        return true;
    case golb::Tech_SW:
        f(w.SWParameters);
        return true;
    case golb::Tech_NP:
        f(w.NPParameters);
        return true;
    case golb::Tech_DSCP:
        f(w.DSCPParameters);
        return true;
    case golb::Tech_LSSV:
        f(w.LSSVParameters);
        return true;
    case golb::Tech_DP:
        f(w.DPParameters);
        return true;
    case golb::Tech_SWSV:
        f(w.SWSVParameters);
        return true;
    case golb::Tech_DPSV:
        f(w.DPSVParameters);
        return true;
    case golb::Tech_MCA:
        f(w.MCAParameters);
        return true;
    case golb::Tech_SCP:
        f(w.SCPParameters);
        return true;
    case golb::Tech_MCCV:
        f(w.MCCVParameters);
        return true;
    case golb::Tech_MCCA:
        f(w.MCCAParameters);
        return true;
    case golb::Tech_DA:
        f(w.DAParameters);
        return true;
    default:
        return false;
    }
}

} // namespace technique
