/*
 * A table with one row per technique code bundles the technique's names, file extension, flags,
 * new-window defaults and function pointers that reach into the window's Exp_Data. The small
 * templates at the top build those pointers: they select the technique's parameter record inside
 * Exp_Data, then a block or field inside that record. Every public function goes through
 * row(code), which returns a shared empty row when golb::Valid_Tech rejects the code, so callers
 * get empty names and null functions instead of a lookup outside the table. Window_Techniques is
 * computed once, when the program starts, by keeping each row that has an extension.
 */
#include "records/technique_table.h"

#include "techniques/cv_run_data.h"
#include "techniques/pulse_run_data.h"
#include "techniques/run_data.h"
#include "techniques/step_run_data.h"
#include "techniques/sweep_run_data.h"
#include "techniques/time_run_data.h"

namespace technique {

namespace {

// ---- how a row reaches into the window ------------------------------------------------------

template <auto Record, auto... Blocks> Gain_Blocks blocks(Exp_Data& w) {
    // Record picks the technique's record out of the window, and each of Blocks picks a
    // Gain_Filter_Cap inside it. With one block, the second array entry is value-initialised to
    // null; the two-channel records (MCCV, MCCA, DA) pass two blocks and fill both. The pointers
    // point into w and stay valid only while w does.
    Gain_Blocks b{{&((w.*Record).*Blocks)...}};
    return b;
}

// For the records without a gain/filter block (CP, OP, DSCP, MCA, code 17 and the empty row), both
// entries are null.
Gain_Blocks no_blocks(Exp_Data&) {
    return {};
}

// Returns the address of the field rather than its value, so a caller can read or change the
// window's potential in place. It serves as the row's initial, final and deposition potential
// accessor.
template <auto Record, auto Field> int16_t* field(Exp_Data& w) {
    return &((w.*Record).*Field);
}

// A derivation that reads nothing but the window.
template <Run_Data_Result (*F)(Exp_Data&)>
Run_Data_Result window_only(Exp_Data& w, const Set_All_Context&) {
    // Gives a derivation that needs only the window the Set_All_Function signature; the context
    // argument is dropped.
    return F(w);
}

// DA's derivation also needs Has_Ch2_Board from the context, so it cannot use window_only.
Run_Data_Result da_set_all(Exp_Data& w, const Set_All_Context& c) {
    return Set_All_DA_Para_to_Run_the_Exp(w, c.Has_Ch2_Board);
}

// ---- the records' own defaults ----------------------------------------------------------------

void cv_record(Exp_Data& w) {
    // E_Initial 0 and E_Switch1 800 match the CV row's x range of 0..800 mV.
    auto& r = w.CVParameters;
    r.E_Initial = 0;
    r.E_Switch1 = 800;
    r.E_Switch2 = 0;
    r.E_Final = 0;
    r.Segments = 2;
    r.Scan_Rate = 100;
}

// The sweep from 0 to 800 matches the LSV row's x range of 0..800.
void lsv_record(Exp_Data& w) {
    auto& r = w.LSVParameters;
    r.E_Initial = 0;
    r.E_Final = 800;
    r.Scan_Rate = 100;
}

// T1 + T2 = 100 + 100 = 200 matches the CA row's x range of 0..200 on the Time (mSec) axis.
void ca_record(Exp_Data& w) {
    auto& r = w.CAParameters;
    r.E_Step1 = 0;
    r.E_Step2 = 0;
    r.E_Start = 0;
    r.T1 = 100;
    r.T2 = 100;
    r.Time_Unit = 0;
    r.Points_Choice = 2;
    r.Base_Interval = 2e-5;
    r.Reg_On = 0;
}

// Time_Limit 10 matches the CPE row's Points_Expected of 10 and its x range of 0..10 s.
void cpe_record(Exp_Data& w) {
    auto& r = w.CPEParameters;
    r.E_Applied = 0;
    r.Time_Limit = 10;
    r.Time_Unit = 1;
    r.End_Ratio = 10;
    r.Sample_Index = 5;
    r.Min_Current = 100;
    r.Min_Current_Unit = 0;
    r.Charge_Limit = 100;
    r.Charge_Unit = 0;
    r.End_Flags = 0;
    r.Stab_Cap = 2;
    r.Cap_Auto = 1;
}

// Time_Limit 10 matches the DCPA row's x range of 0..10 s and its 10 expected points.
void dcpa_record(Exp_Data& w) {
    auto& r = w.DCPAParameters;
    r.Time_Unit = 1;
    r.E_Applied = 100;
    r.Time_Limit = 10;
    r.Sample_Index = 5;
}

// E_Upper and E_Lower hold 100 and -100 while Upper_On and Lower_On are 0.
void cp_record(Exp_Data& w) {
    auto& r = w.CPParameters;
    r.I_Applied = 0;
    r.I_Unit = 1;
    r.Time = 10;
    r.Time_Unit = 1;
    r.E_Range = 0;
    r.Sample_Index = 5;
    r.Filter_Index = 3;
    r.Upper_On = 0;
    r.E_Upper = 100;
    r.Lower_On = 0;
    r.E_Lower = -100;
}

// Time, range, sample and filter values are the same as CP's, and match the OP row's 0..10 s axis.
void op_record(Exp_Data& w) {
    auto& r = w.OPParameters;
    r.Time = 10;
    r.Time_Unit = 1;
    r.E_Range = 0;
    r.Sample_Index = 5;
    r.Filter_Index = 3;
}

void sw_record(Exp_Data& w) {
    auto& r = w.SWParameters;
    r.E_Initial = 0;
    r.E_Final = 800;
    r.Step_E = 4;
    r.SW_Amplitude = 25;
    r.SW_Frequency = 15;
    r.Sample_Period = -1;
}

// From 0 to 800 in steps of 4 (200 steps), the same span as SW and DP.
void np_record(Exp_Data& w) {
    auto& r = w.NPParameters;
    r.E_Initial = 0;
    r.E_Final = 800;
    r.Step_E = 4;
    r.Pulse_Period = 200;
    r.Pulse_Width = 50;
    r.Sample_Period = -1;
    r.NP_Type = 0;
}

// Auto_Filter is set alongside a fixed Filter_Index of 5.
void dscp_record(Exp_Data& w) {
    auto& r = w.DSCPParameters;
    r.I_Step1 = 0;
    r.I_Step2 = 0;
    r.I_Unit = 1;
    r.T1 = 10;
    r.T2 = 10;
    r.Time_Unit = 0;
    r.E_Range = 0;
    r.Filter_Index = 5;
    r.Points_Choice = 2;
    r.Base_Interval = 2e-5;
    r.Auto_Filter = true;
}

// E_Dep is the field that the LSSV row's deposition_potential accessor returns.
void lssv_record(Exp_Data& w) {
    auto& r = w.LSSVParameters;
    r.E_Dep = 0;
    r.E_Initial = -800;
    r.E_Final = 0;
    r.Scan_Rate = 20;
}

// The same span and step as SW and NP, with Pulse_Amplitude 50 added.
void dp_record(Exp_Data& w) {
    auto& r = w.DPParameters;
    r.E_Initial = 0;
    r.E_Final = 800;
    r.Step_E = 4;
    r.Pulse_Amplitude = 50;
    r.Pulse_Period = 200;
    r.Pulse_Width = 50;
    r.Sample_Period = -1;
    r.DP_Type = 0;
}

// E_Dep is the field that the SWSV row's deposition_potential accessor returns; the span runs from
// -800 to 0.
void swsv_record(Exp_Data& w) {
    auto& r = w.SWSVParameters;
    r.E_Initial = -800;
    r.E_Final = 0;
    r.Step_E = 4;
    r.SW_Amplitude = 25;
    r.E_Dep = 0;
    r.SW_Frequency = 15;
    r.Sample_Period = -1;
}

// E_Dep is the field that the DPSV row's deposition_potential accessor returns; the pulse values
// are the same as DP's.
void dpsv_record(Exp_Data& w) {
    auto& r = w.DPSVParameters;
    r.E_Initial = -800;
    r.E_Final = 0;
    r.Step_E = 4;
    r.Pulse_Amplitude = 50;
    r.E_Dep = 0;
    r.Pulse_Period = 200;
    r.Pulse_Width = 50;
    r.Sample_Period = -1;
    r.DP_Type = 0;
}

// E_Ch1 is both the initial and the final potential in the MCA row, since the technique holds one
// potential.
void mca_record(Exp_Data& w) {
    auto& r = w.MCAParameters;
    r.E_Ch1 = 100;
    r.E_Ch2 = 50;
    r.Ch2_Same = 0;
    r.Time_Limit = 10;
    r.Sample_Index = 0;
    r.Filter_Index = 2;
    r.FS_Index = 0;
}

// The same 0..800 span in steps of 4 as the other pulse techniques.
void scp_record(Exp_Data& w) {
    auto& r = w.SCPParameters;
    r.E_Initial = 0;
    r.E_Final = 800;
    r.Step_E = 4;
    r.E_Fourth = 0;
    r.Step_Width = 100;
    r.Sample_Period = -1;
    r.SCP_Type = 1;
}

// Both channel scales start at 1.0; the MCCV row carries Channel_Scales.
void mccv_record(Exp_Data& w) {
    auto& r = w.MCCVParameters;
    r.E_Initial = 0;
    r.E_Switch1 = 800;
    r.E_Switch2 = 0;
    r.E_Final = 0;
    r.E_Ch2 = 0;
    r.Segments = 2;
    r.Scan_Rate = 100;
    r.Ch2_Same = 1;
    r.Ch1_Scale = 1.0;
    r.Ch2_Scale = 1.0;
}

// Besides its own record, this also sets EXParameters.Incubation_Time, so a new MCCA window
// changes that field of the window too.
void mcca_record(Exp_Data& w) {
    auto& r = w.MCCAParameters;
    r.Ext_Trigger_Mode = 0;
    r.E_Step1 = -100;
    r.E_Step2 = 100;
    r.E_Start = 0;
    r.E_Ch2 = 0;
    r.T1 = 100;
    r.T2 = 100;
    r.Time_Unit = 0;
    r.Points_Choice = 2;
    r.Reg_On = 0;
    r.Ch2_Same = 1;
    r.Base_Interval = 5e-5;
    r.Ch1_Scale = 1.0;
    r.Ch2_Scale = 1.0;
    w.EXParameters.Incubation_Time = 5000;
}

// Both channel scales (Ch1_Scale and Spare_Scale) start at 1.0, and both filter indices start at
// 5.
void da_record(Exp_Data& w) {
    auto& r = w.DAParameters;
    r.Sample_Period = 1;
    r.Time = 100;
    r.Time_Unit = 2;
    r.Ch2_Same = 1;
    r.E_Range = 1;
    r.E_Range2 = 1;
    r.Sample_Index = 14;
    r.Filter_Index = 5;
    r.Filter_Index2 = 5;
    r.Ch1_Scale = 1.0;
    r.Spare_Scale = 1.0;
}

// ---- the rows ---------------------------------------------------------------------------------

constexpr const char* Pot_mV = "Potential (mV)";
// The rows keep these pointers, and the string literals they point to last for the whole program.
constexpr const char* Pot_V = "Potential (V)";
constexpr const char* Cur_uA = "Current (uA)";
constexpr const char* Time_s = "Time (Sec)";
constexpr const char* Time_ms = "Time (mSec)";

// The groups of the sweeps and pulse techniques that take IR compensation and send gains.
constexpr uint32_t Gains_IRC = IRC_Defaults | IRC_In_Run | Sends_Gains;

using golb::Tech_Count;

// By code; row 17 (the sequential techniques) is no technique of a window.
// clang-format off
const std::array<Row, Tech_Count> Rows = {{
    {golb::Tech_CV, "Cyclic Voltammetry (CV)", "CV0",
     Potential_Axis | HCB9 | Gains_IRC | IRC_In_File | Wide_Y_Margin | Semi_Views,
     //FS width  height quiet shape view   N   x range  x label  y label  FS value
     {3,  200,   300,   2,    0,    Unset, -1, 0, 800,  Pot_mV,  Cur_uA,  -1.0},
     cv_record, blocks<&Exp_Data::CVParameters, &CVParameters::Gain_Filter>,
     field<&Exp_Data::CVParameters, &CVParameters::E_Initial>,
     field<&Exp_Data::CVParameters, &CVParameters::E_Final>,
     window_only<Set_All_CV_Para_to_Run_the_Exp>,
     nullptr},
    {golb::Tech_LSV, "Linear Sweep Voltammetry (LSV)", "LSV0",
     Potential_Axis | HCB9 | Gains_IRC | IRC_In_File | Wide_Y_Margin,
     {3,  200,   300,   2,    0,    Unset, -1, 0, 800,  Pot_mV,  Cur_uA,  -1.0},
     lsv_record, blocks<&Exp_Data::LSVParameters, &LSVParameters::Gain_Filter>,
     field<&Exp_Data::LSVParameters, &LSVParameters::E_Initial>,
     field<&Exp_Data::LSVParameters, &LSVParameters::E_Final>,
     window_only<Set_All_LSV_Para_to_Run_the_Exp>,
     nullptr},
    {golb::Tech_CA, "Chronoamperometry / Chronocoulometry (CA)", "CA0",
     HCB9 | Gains_IRC | CA_Views,
     {3,  Unset, Unset, 2,    -1,   Unset, -1, 0, 200,  Time_ms, Cur_uA,  -1.0},
     ca_record, blocks<&Exp_Data::CAParameters, &CAParameters::Gain_Filter>,
     field<&Exp_Data::CAParameters, &CAParameters::E_Start>,
     field<&Exp_Data::CAParameters, &CAParameters::E_Step2>,
     window_only<Set_All_CA_Para_to_Run_the_Exp>,
     nullptr},
    {golb::Tech_CPE, "Controlled Potential Electrolysis (CPE)", "CPE0",
     Data_24Bit | HCB9 | Gains_IRC,
     {3,  Unset, Unset, 0,    -1,   Unset, 10, 0, 10,   Time_s,  Cur_uA,  -1.0},
     cpe_record, blocks<&Exp_Data::CPEParameters, &CPEParameters::Gain_Filter>,
     field<&Exp_Data::CPEParameters, &CPEParameters::E_Applied>,
     field<&Exp_Data::CPEParameters, &CPEParameters::E_Applied>,
     window_only<Set_All_CPE_Para_to_Run_the_Exp>,
     nullptr},
    {golb::Tech_DCPA, "DC Potential Amperometry (DCPA)", "DCPA0",
     Data_24Bit | HCB9 | Ignores_Sign | Gains_IRC,
     {3,  Unset, Unset, 0,    -1,   Unset, 10, 0, 10,   Time_s,  Cur_uA,  -1.0},
     dcpa_record, blocks<&Exp_Data::DCPAParameters, &DCPAParameters::Gain_Filter>,
     field<&Exp_Data::DCPAParameters, &DCPAParameters::E_Applied>,
     field<&Exp_Data::DCPAParameters, &DCPAParameters::E_Applied>,
     window_only<Set_All_DCPA_Para_to_Run_the_Exp>,
     nullptr},
    {golb::Tech_CP, "Chronopotentiometry (CP)", "CP0",
     Data_24Bit | Ignores_Sign | Potential_Y,
     {Unset, Unset, Unset, 0, -1,   Unset, 10, 0, 10,   Time_s,  Pot_V,   10.0},
     cp_record, no_blocks, nullptr, nullptr,
     window_only<Set_All_CP_Para_to_Run_the_Exp>,
     nullptr},
    {golb::Tech_OP, "Open Circuit Potential Vs Time (OP)", "OP0",
     Data_24Bit | Ignores_Sign | Potential_Y,
     {Unset, Unset, Unset, 0, -1,   Unset, 10, 0, 10,   Time_s,  Pot_V,   10.0},
     op_record, no_blocks, nullptr, nullptr,
     window_only<Set_All_OP_Para_to_Run_the_Exp>,
     nullptr},
    {golb::Tech_SW, "Square Wave Voltammetry (SW)", "SW0",
     Two_Samples_Per_Point | Aux1_Array | Aux2_Array | Forward_Reverse | Potential_Axis | Gains_IRC |
         Wide_Y_Margin,
     {3,  50,    300,   2,    1,    0,     -1, 0, 800,  Pot_mV,  Cur_uA,  -1.0},
     sw_record, blocks<&Exp_Data::SWParameters, &SWParameters::Gain_Filter>,
     field<&Exp_Data::SWParameters, &SWParameters::E_Initial>,
     field<&Exp_Data::SWParameters, &SWParameters::E_Final>,
     window_only<Set_All_SW_Para_to_Run_the_Exp>,
     nullptr},
    {golb::Tech_NP, "Normal Pulse Voltammetry / Polarography (NP)", "NP0",
     Potential_Axis | Gains_IRC,
     {3,  50,    300,   2,    -1,   Unset, -1, 0, 800,  Pot_mV,  Cur_uA,  -1.0},
     np_record, blocks<&Exp_Data::NPParameters, &NPParameters::Gain_Filter>,
     field<&Exp_Data::NPParameters, &NPParameters::E_Initial>,
     field<&Exp_Data::NPParameters, &NPParameters::E_Final>,
     window_only<Set_All_NP_Para_to_Run_the_Exp>,
     nullptr},
    {golb::Tech_DSCP, "Double Step Chronopotentiometry (DSCP)", "DSCP0",
     Ignores_Sign | Potential_Y,
     {Unset, Unset, Unset, 0, -1,   Unset, -1, 0, 2000, Time_s,  Pot_V,   10.0},
     dscp_record, no_blocks, nullptr, nullptr,
     window_only<Set_All_DSCP_Para_to_Run_the_Exp>,
     nullptr},
    {golb::Tech_LSSV, "Linear Sweep Stripping Voltammetry (LSSV)", "LSSV0",
     Potential_Axis | Gains_IRC | IRC_In_File | Deposition | Wide_Y_Margin,
     {3,  200,   300,   5,    1,    Unset, -1, 0, 800,  Pot_mV,  Cur_uA,  -1.0},
     lssv_record, blocks<&Exp_Data::LSSVParameters, &LSSVParameters::Gain_Filter>,
     field<&Exp_Data::LSSVParameters, &LSSVParameters::E_Initial>,
     field<&Exp_Data::LSSVParameters, &LSSVParameters::E_Final>,
     window_only<Set_All_LSSV_Para_to_Run_the_Exp>,
     field<&Exp_Data::LSSVParameters, &LSSVParameters::E_Dep>},
    {golb::Tech_DP, "Differential Pulse Voltammetry/Polarography (DP)", "DP0",
     Two_Samples_Per_Point | Potential_Axis | Gains_IRC | Wide_Y_Margin,
     {3,  50,    300,   2,    1,    0,     -1, 0, 800,  Pot_mV,  Cur_uA,  -1.0},
     dp_record, blocks<&Exp_Data::DPParameters, &DPParameters::Gain_Filter>,
     field<&Exp_Data::DPParameters, &DPParameters::E_Initial>,
     field<&Exp_Data::DPParameters, &DPParameters::E_Final>,
     window_only<Set_All_DP_Para_to_Run_the_Exp>,
     nullptr},
    {golb::Tech_SWSV, "Square Wave Stripping Voltammetry (SWSV)", "SWSV0",
     Two_Samples_Per_Point | Aux1_Array | Aux2_Array | Forward_Reverse | Potential_Axis | Gains_IRC |
         Deposition | Wide_Y_Margin,
     {3,  50,    300,   5,    1,    0,     -1, 0, 800,  Pot_mV,  Cur_uA,  -1.0},
     swsv_record, blocks<&Exp_Data::SWSVParameters, &SWSVParameters::Gain_Filter>,
     field<&Exp_Data::SWSVParameters, &SWSVParameters::E_Initial>,
     field<&Exp_Data::SWSVParameters, &SWSVParameters::E_Final>,
     window_only<Set_All_SWSV_Para_to_Run_the_Exp>,
     field<&Exp_Data::SWSVParameters, &SWSVParameters::E_Dep>},
    {golb::Tech_DPSV, "Differential Pulse Stripping Voltammetry (DPSV)", "DPSV0",
     Two_Samples_Per_Point | Potential_Axis | Gains_IRC | Deposition | Wide_Y_Margin,
     {3,  50,    300,   5,    1,    0,     -1, 0, 800,  Pot_mV,  Cur_uA,  -1.0},
     dpsv_record, blocks<&Exp_Data::DPSVParameters, &DPSVParameters::Gain_Filter>,
     field<&Exp_Data::DPSVParameters, &DPSVParameters::E_Initial>,
     field<&Exp_Data::DPSVParameters, &DPSVParameters::E_Final>,
     window_only<Set_All_DPSV_Para_to_Run_the_Exp>,
     field<&Exp_Data::DPSVParameters, &DPSVParameters::E_Dep>},
    {golb::Tech_MCA, "Multi-Channel Amperometry (MCA)", "MCA0",
     Data_24Bit | Second_Channel | Aux1_Array | Ignores_Sign,
     {Unset, Unset, Unset, 0, -1,   Unset, 10, 0, 10,   Time_s,  Cur_uA,  100.0},
     mca_record, no_blocks,
     field<&Exp_Data::MCAParameters, &MCAParameters::E_Ch1>,
     field<&Exp_Data::MCAParameters, &MCAParameters::E_Ch1>,
     window_only<Set_All_MCA_Para_to_Run_the_Exp>,
     nullptr},
    {golb::Tech_SCP, "Sampled Current Polarography (SCP)", "SCP0",
     Potential_Axis | Gains_IRC | Wide_Y_Margin,
     {3,  50,    300,   2,    0,    0,     -1, 0, 800,  Pot_mV,  Cur_uA,  -1.0},
     scp_record, blocks<&Exp_Data::SCPParameters, &SCPParameters::Gain_Filter>,
     field<&Exp_Data::SCPParameters, &SCPParameters::E_Initial>,
     field<&Exp_Data::SCPParameters, &SCPParameters::E_Final>,
     window_only<Set_All_SCP_Para_to_Run_the_Exp>,
     nullptr},
    {golb::Tech_MCCV, "Multi-Channel Cyclic Voltammetry (MCCV)", "MCCV0",
     Second_Channel | Aux1_Array | Aux2_Array | Potential_Axis | IRC_Defaults | IRC_In_File |
         Sends_Gains | Channel_Scales | Semi_Views,
     {3,  200,   300,   2,    0,    2,     -1, 0, 800,  Pot_mV,  Cur_uA,  -1.0},
     mccv_record,
     blocks<&Exp_Data::MCCVParameters, &MCCVParameters::Gain_Filter, &MCCVParameters::Gain_Filter2>,
     field<&Exp_Data::MCCVParameters, &MCCVParameters::E_Initial>,
     field<&Exp_Data::MCCVParameters, &MCCVParameters::E_Final>,
     window_only<Set_All_MCCV_Para_to_Run_the_Exp>,
     nullptr},
    {golb::Tech_SEQ, "Sequential Techniques", "",
     Ignores_Sign,
     {Unset, Unset, Unset, Unset, -1, Unset, -1, 0, 0,  "",      "",      -1.0},
     nullptr, no_blocks, nullptr, nullptr, nullptr, nullptr},
    {golb::Tech_MCCA, "Multi-Channel Chronoamperometry (MCCA)", "MCCA0",
     Second_Channel | Aux1_Array | Aux2_Array | Sends_Gains | Channel_Scales | CA_Views,
     {4,  Unset, Unset, 0,    -1,   2,     -1, 0, 200,  Time_ms, Cur_uA,  10.0},
     mcca_record,
     blocks<&Exp_Data::MCCAParameters, &MCCAParameters::Gain_Filter, &MCCAParameters::Gain_Filter2>,
     field<&Exp_Data::MCCAParameters, &MCCAParameters::E_Start>,
     field<&Exp_Data::MCCAParameters, &MCCAParameters::E_Step2>,
     window_only<Set_All_MCCA_Para_to_Run_the_Exp>,
     nullptr},
    {golb::Tech_DA, "External Data Acquisition (DA)", "DA0",
     Ignores_Sign,
     {4,  Unset, Unset, Unset, -1,  Unset, 10, 0, 10,   Time_s,  Pot_V,   10.0},
     da_record,
     blocks<&Exp_Data::DAParameters, &DAParameters::Gain_Filter, &DAParameters::Gain_Filter2>,
     nullptr, nullptr, da_set_all, nullptr},
}};
// clang-format on

const std::array<int16_t, 19> Window_Techniques = [] {
    // Filled in table order, so the codes come out in the order the rows are listed.
    std::array<int16_t, 19> codes{};
    size_t n = 0;
    for (const Row& r : Rows)
        if (r.is_technique()) codes[n++] = r.code;
    return codes;
}();

// What a code outside 0..19 (a damaged file, a bad list) is: nothing.
const Row No_Technique = {-1,
                          "",
                          "",
                          Ignores_Sign,
                          {Unset, Unset, Unset, Unset, -1, Unset, -1, 0, 0, "", "", -1.0},
                          nullptr,
                          no_blocks,
                          nullptr,
                          nullptr,
                          nullptr,
                          nullptr};

} // namespace

// Rows is indexed directly by code, so the row for code c must sit at index c; the table is listed
// in code order for that reason.
const Row& row(int code) {
    return golb::Valid_Tech(code) ? Rows[static_cast<size_t>(code)] : No_Technique;
}

// Returns the table built once at start-up, so every caller sees the same array.
const std::array<int16_t, 19>& window_techniques() {
    return Window_Techniques;
}

// Drops the last character of the extension: "CV0" gives "CV". Code 17's extension is already
// empty, so pop_back is skipped.
std::string short_name(int code) {
    std::string ext = golb::Valid_Tech(code) ? row(code).extension : "";
    if (!ext.empty()) ext.pop_back();
    return ext;
}

// An empty short_name returns a default File_Type with all its strings empty. For the CV row:
// Extension "CV0", Pattern "*.CV0" and Open_Title "Open a CV-data file".
File_Type file_type(int code) {
    File_Type f;
    const std::string s = short_name(code);
    if (s.empty()) return f;
    f.Extension = row(code).extension;
    f.Pattern = "*." + f.Extension;
    f.Open_Title = "Open a " + s + "-data file";
    f.Save_Title = "Save a " + s + "-data file to disk";
    return f;
}

// Goes through row, so a rejected code calls no_blocks and gets two nulls.
Gain_Blocks gain_blocks(Exp_Data& w, int code) {
    return row(code).gain_blocks(w);
}

// The row functions take a non-const Exp_Data, hence the const_cast. blocks<> only takes addresses
// and writes nothing, and the result is handed back as pointers to const.
std::array<const Gain_Filter_Cap*, 2> gain_blocks(const Exp_Data& w, int code) {
    const Gain_Blocks b = row(code).gain_blocks(const_cast<Exp_Data&>(w));
    return {b[0], b[1]};
}

// For a two-sample technique, point_index 5 means samples 0..5, which are 3 pairs, so the result
// is 2. Point_index 4 also gives 1 (5 / 2 - 1), because the fifth sample still lacks its partner.
// Point_index 0 gives -1.
int32_t last_whole_point(int code, int32_t point_index) {
    if (point_index < 0) return -1;
    // Samples 0..point_index make (point_index + 1) / 2 whole pairs.
    return has(code, Two_Samples_Per_Point) ? (point_index + 1) / 2 - 1 : point_index;
}

} // namespace technique
