// The records an experiment window holds: the common experiment record, the repeated-run
// options, the IR-compensation block, the gain/filter block, the cell-stand record, the
// notes and one parameter record per technique.
//
// Conventions of all records:
// - Potentials are millivolts; times, counts, indices and choices are 16-bit unless a field
//   says otherwise. Booleans are `bool` (stored as one byte in files).
// - Strings are 8-bit text kept as std::string bytes; conversion to QString happens at the
//   form boundary.
// - Colours are 0x00RRGGBB (the layout of QRgb without alpha; QColor(QRgb) ignores the top
//   byte, so the form converts with QColor(c)).
// - Every field starts at 0, false or an empty string, as a new window's memory does; the
//   per-technique defaults (exp_data.h) fill in the rest.
// - The data file and the sequence file store these fields by tag or by position, never
//   as a memory image, so the field order here is documentation, not a file layout.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Colours, 0x00RRGGBB.
using Color_Value = uint32_t;
constexpr Color_Value Color_Black = 0x000000;
constexpr Color_Value Color_Blue = 0x0000FF;
constexpr Color_Value Color_Red = 0xFF0000;
constexpr Color_Value Color_Green = 0x008000;

// Font style bits of Font_Spec::Style.
constexpr uint8_t Font_Bold = 0x01;
constexpr uint8_t Font_Italic = 0x02;
constexpr uint8_t Font_Underline = 0x04;
constexpr uint8_t Font_StrikeOut = 0x08;

struct Font_Spec {
    Color_Value Color = 0;
    std::string Name;  // face name, at most 21 characters
    int16_t Size = 0;  // points
    uint8_t Style = 0; // Font_Bold | Font_Italic | Font_Underline | Font_StrikeOut

    bool operator==(const Font_Spec& o) const {
        return Color == o.Color && Name == o.Name && Size == o.Size && Style == o.Style;
    }
    bool operator!=(const Font_Spec& o) const { return !(*this == o); }
};

// 15 strings indexed 1..15; index 0 exists but is never used.
//   Notes_Info: 1 Analyst, 2 Solvent, 3 Analyte, 4 Analyte Conc., 5 Supporting Electrolyte,
//   6 S.E. Conc., 7 pH, 8 Temperature, 9 W.E. material, 10 W. E. area, 11 W. E. geometry,
//   12 W. E. radius, 13 W. E. conditioning, 14 Reference electrode, 15 Auxiliary electrode.
//   Notes_Lines: lines 1..15 of the free notes.
struct NotesArray {
    static constexpr int Count = 15;
    std::array<std::string, Count + 1> Items;

    std::string& operator[](int i) { return Items.at(static_cast<size_t>(i)); }
    const std::string& operator[](int i) const { return Items.at(static_cast<size_t>(i)); }
};

// Repeated-run options ("Run Options").
struct BetweenExp {
    int16_t Delay = 0;            // seconds between runs
    int16_t Stir = 0;             // 1 = stir between runs
    int16_t Purge = 0;            // 1 = purge between runs
    int16_t Runs = 0;             // number of runs
    int16_t Run_Counter = 0;      // runs done in the current series
    int16_t Start_Run_Number = 0; // number of the first auto-saved file
    std::string Base_Name;        // base name of auto-saved files (the file system's bytes)
    bool Auto_Save = false;       // save every run
    bool Series_Armed = false;    // while clear, a run start restarts Run_Counter
    bool Spare_Flag = false;      // cleared by every Run Options Apply; no other use
};

// IR-compensation settings and the results of the instrument's IR test.
struct IRCParameters {
    int16_t Conn_Delay = 0;        // connection delay, ms
    int16_t Meas_Delay = 0;        // delay between measurements, ms
    int16_t Pulse_Length = 0;      // ms
    int16_t Sample_Interval = 0;   // µs
    int16_t Sample_Delay = 0;      // µs
    int16_t Test_E = 0;            // test potential, mV
    int16_t Pulse_Magnitude = 0;   // mV
    int16_t Avg_Count = 0;         // measurements to average
    int16_t Comp_Percent = 0;      // percentage of the resistance to compensate
    int16_t Overshoot_Percent = 0; // percentage overshoot allowed
    int32_t Min_Range = 0;         // minimum range, µA
    int32_t R = 0;                 // measured resistance, Ω (IR-test result)
    int32_t RC = 0;                // time constant, µs (IR-test result)
    int32_t To_Compensate = 0;     // share of R to be compensated, % (IR-test result)
    int32_t UCR = 0;               // uncompensated resistance, Ω (IR-test result)
    int16_t Cap_Index = 0;         // 0 "NO Cap", 1 "Small Cap", 2 "Large Cap"
    int32_t User_R = 0;            // user-assigned resistance, Ω
    bool Apply = false;            // run with IR compensation
    bool System_Calc = false;      // the system calculates the resistance
};

// Gains and noise filter of one measured channel.
struct Gain_Filter_Cap {
    int16_t Gain1 = 0;       // 1, 10 or 100
    int16_t Gain2 = 0;       // decimal exponent (−4, −7, −9)
    int16_t Gain3 = 0;       // 1, 10 or 100
    int16_t FS_Index = 0;    // full-scale index 0..8, or 0..2 with the HCB9 accessory
    int16_t Gain1_Index = 0; // manual gain-1 choice
    int16_t Gain2_Index = 0; // manual gain-2 choice
    std::string FS_Label;    // "Full Scale = " + the full-scale label
    bool Auto_FS = false;
    bool Auto_Filter = false;
    int16_t Filter_Index = 0; // 0..5 = "0.10 Hz" … "10 kHz"
};

// Cell-stand settings, one per window slot (held by App_Globals, not by the window).
struct StandParameters {
    int16_t RPM = 0;   // RDE rotation rate
    int16_t Drops = 0; // pre-run mercury drops 0..9
    bool Rotate_QT_Exp = false;
    bool Knock = false;
};

// The part of the experiment common to every technique.
struct EXParameters {
    int16_t Init_Dir = 0;  // −1 first sweep or step toward more negative potentials, else +1
    int16_t Use_OCP = 0;   // 1 = measure the open-circuit potential and start from it
    int16_t Tech = 0;      // technique code 0..19
    int16_t End_E = 0;     // cell potential for end state 3, mV
    int16_t End_State = 0; // 0 cell off, 1 on at E initial, 2 on at E final, 3 on at End_E
    int16_t Sign = 0;      // −1 "IUPAC", +1 "POLAROGRAPHIC"
    // ms (MCCA), 0..65000. Unsigned so that the default 5000 and the largest value fit;
    // the data file keeps it as the same 16-bit word.
    uint16_t Incubation_Time = 0;
    int16_t Quiet_Time = 0;      // s
    int16_t Dep_Time = 0;        // deposition time, s
    int16_t Dt_Exp = 0;          // decimal exponent of the sample interval
    int16_t Peak_Shape = 0;      // −1 no peak work, 0 tailing, 1 symmetrical, 2 sigmoidal
    int16_t Peak_Count = 0;      // peaks found (channel 1)
    int16_t Peak_Count2 = 0;     // channel-2 peaks (MCCV)
    int16_t Cell = 0;            // 0 external, 1 internal 10 MΩ dummy, 2 internal 10 kΩ dummy
    int16_t Channel_View = 0;    // MCCV/MCCA: 0 ch 1, 1 ch 2, 2 both; SW/SWSV: 0 difference,
                                 // 1 second, 2 first of each pair; MCA: 1 channel 2
    int32_t Dt_Mant = 0;         // integer mantissa of the sample interval
    int32_t Points_Received = 0; // last index received
    int32_t Points_Expected = 0; // N, the last index of the run
    bool Ext_Trigger = false;
    bool Paint_Peaks = false;
    bool Unsaved = false;
    bool Stir_Dep = false;
    bool Purge_Dep = false;
    bool Ei_As_Dep_E = false;
    std::string File_Name;
    std::string Title;
    std::string Extra_Text;
    std::string Run_Stamp; // date, a blank and time of the run
    IRCParameters IRC;
    double Dt = 0.0; // sample interval of sweeps, s
    int16_t HCB9_Flag = 0;
};

// ---- technique records ----------------------------------------------------------------

struct CVParameters {
    int16_t E_Initial = 0, E_Switch1 = 0, E_Switch2 = 0, E_Final = 0;
    int16_t View = 0; // 0 data, 1 semi-integral, 2 semi-derivative
    int16_t Segments = 0;
    int16_t Scan_Rate = 0; // mV/s
    Gain_Filter_Cap Gain_Filter;
};

struct CAParameters {
    int16_t E_Step1 = 0, E_Step2 = 0, E_Start = 0;
    int16_t T1 = 0, T2 = 0;
    int16_t Time_Unit = 0;      // 0 ms, 1 s
    int16_t Points_Choice = 0;  // 0..4
    int16_t Interval_Index = 0; // 0..11 into Step_Intervals
    int16_t Reg_On = 0;         // view: 0 data, 1 Q vs T, 2 Q vs sqrt(T), 3 I vs 1/sqrt(T)
    double Run_Interval = 0.0;  // s
    double Base_Interval = 0.0; // s
    Gain_Filter_Cap Gain_Filter;
    // slope, intercept, r of Q vs sqrt(T) for step 1 and step 2, then the same six of
    // I vs 1/sqrt(T)
    std::array<double, 12> Reg_Results{};
};

struct MCCAParameters {
    int16_t Ext_Trigger_Mode = 0; // 1 = external-trigger run
    int16_t E_Step1 = 0, E_Step2 = 0, E_Start = 0, E_Ch2 = 0;
    int16_t T1 = 0, T2 = 0;
    int16_t Time_Unit = 0;
    int16_t Points_Choice = 0;
    int16_t Interval_Index = 0;
    int16_t Reg_On = 0; // the MCCA view, as in CA
    int16_t Ch2_Same = 0;
    Gain_Filter_Cap Gain_Filter;
    Gain_Filter_Cap Gain_Filter2;
    double Run_Interval = 0.0;
    double Base_Interval = 0.0;
    double Ch1_Scale = 0.0, Ch2_Scale = 0.0; // divisors of the two channels' curves
    std::array<double, 12> Reg_Results{};
};

struct CPEParameters {
    int16_t E_Applied = 0;
    int16_t Time_Limit = 0;
    int16_t End_Ratio = 0; // parts per thousand
    int16_t Sample_Index = 0;
    int16_t Min_Current = 0;
    int16_t Min_Current_Unit = 0; // 0 nA, 1 µA, 2 mA
    int16_t Charge_Limit = 0;
    int16_t Charge_Unit = 0; // 0 µC, 1 mC, 2 C
    int16_t Time_Unit = 0;   // 0 min, 1 s
    int16_t End_Flags = 0;   // 0 none, 1 minimum current, 2 ratio, 4 charge limit
    Gain_Filter_Cap Gain_Filter;
    int32_t Min_Current_Counts = 0;
    // Work values of the running end-condition test and charge account, in counts.
    double Last_Avg_Current = 0.0; // average current of the last two samples
    double Net_Charge_Work = 0.0;  // background current used for the net charge
    double Initial_Current = 0.0;  // initial current
    // initial current A, end current A, end ratio, charge C, net charge C
    std::array<double, 5> Run_Results{};
    int16_t Stab_Cap = 0; // 0 "NO Cap", 1 small, 2 large
    int16_t Cap_Auto = 0;
};

struct CPParameters {
    int16_t I_Applied = 0;
    int16_t I_Unit = 0; // 0 mA, 1 µA, 2 nA, 3 pA
    int16_t Time = 0;
    int16_t Time_Unit = 0;
    int16_t E_Range = 0; // 0 ±10 V, 1 ±1 V
    int16_t Sample_Index = 0;
    int16_t Filter_Index = 0;
    int16_t Sample_Copy = 0;
    int16_t Upper_On = 0;
    int16_t E_Upper = 0;
    int16_t Lower_On = 0;
    int16_t E_Lower = 0;
    int32_t E_Upper_Counts = 0, E_Lower_Counts = 0;
};

struct OPParameters {
    int16_t Time = 0;
    int16_t Time_Unit = 0;
    int16_t E_Range = 0;
    int16_t Sample_Index = 0;
    int16_t Filter_Index = 0;
    int16_t Sample_Copy = 0;
};

struct LSSVParameters {
    int16_t E_Dep = 0, E_Initial = 0, E_Final = 0;
    int16_t Scan_Rate = 0;
    Gain_Filter_Cap Gain_Filter;
};

struct LSVParameters {
    int16_t E_Initial = 0, E_Final = 0;
    int16_t Scan_Rate = 0;
    Gain_Filter_Cap Gain_Filter;
};

struct DCPAParameters {
    int16_t Time_Unit = 0;
    int16_t E_Applied = 0;
    int16_t Time_Limit = 0;
    int16_t Sample_Index = 0;
    Gain_Filter_Cap Gain_Filter;
};

struct SWParameters {
    int16_t E_Initial = 0, E_Final = 0, Step_E = 0, SW_Amplitude = 0;
    int16_t SW_Frequency = 0;  // Hz
    int16_t Sample_Period = 0; // 1 "1 Point", 50 "1 mSecond", −1 "1 Line Period"
    Gain_Filter_Cap Gain_Filter;
};

struct NPParameters {
    int16_t E_Initial = 0, E_Final = 0, Step_E = 0;
    int16_t Pulse_Period = 0; // ms
    int16_t Pulse_Width = 0;  // ms
    int16_t Sample_Period = 0;
    int16_t NP_Type = 0; // 0 voltammetry, 1 polarography
    Gain_Filter_Cap Gain_Filter;
};

struct DPParameters {
    int16_t E_Initial = 0, E_Final = 0, Step_E = 0, Pulse_Amplitude = 0;
    int16_t Pulse_Period = 0;
    int16_t Pulse_Width = 0;
    int16_t Sample_Period = 0;
    int16_t DP_Type = 0;
    Gain_Filter_Cap Gain_Filter;
};

struct SCPParameters {
    int16_t E_Initial = 0, E_Final = 0, Step_E = 0;
    int16_t E_Fourth = 0;   // a fourth potential word with no use of its own
    int16_t Step_Width = 0; // ms
    int16_t Sample_Period = 0;
    int16_t SCP_Type = 0;
    Gain_Filter_Cap Gain_Filter;
};

struct DSCPParameters {
    int16_t I_Step1 = 0, I_Step2 = 0;
    int16_t I_Unit = 0;
    int16_t T1 = 0, T2 = 0;
    int16_t Time_Unit = 0;
    int16_t E_Range = 0;
    int16_t Filter_Index = 0;
    int16_t Points_Choice = 0;
    int16_t Interval_Index = 0;
    double Run_Interval = 0.0;
    double Base_Interval = 0.0;
    bool Auto_Filter = false;
};

struct SWSVParameters {
    int16_t E_Initial = 0, E_Final = 0, Step_E = 0, SW_Amplitude = 0, E_Dep = 0;
    int16_t SW_Frequency = 0;
    int16_t Sample_Period = 0;
    Gain_Filter_Cap Gain_Filter;
};

struct DPSVParameters {
    int16_t E_Initial = 0, E_Final = 0, Step_E = 0, Pulse_Amplitude = 0, E_Dep = 0;
    int16_t Pulse_Period = 0;
    int16_t Pulse_Width = 0;
    int16_t Sample_Period = 0;
    int16_t DP_Type = 0;
    Gain_Filter_Cap Gain_Filter;
};

struct MCAParameters {
    int16_t E_Ch1 = 0, E_Ch2 = 0;
    int16_t Ch2_Same = 0;   // "E Same as Channel 1"
    int16_t Time_Limit = 0; // s
    int16_t Sample_Index = 0;
    int16_t Filter_Index = 0;
    int16_t FS_Index = 0; // "Full Scale (+/-)"
};

struct MCCVParameters {
    int16_t E_Initial = 0, E_Switch1 = 0, E_Switch2 = 0, E_Final = 0, E_Ch2 = 0;
    int16_t View = 0; // as in CV
    int16_t Segments = 0;
    int16_t Scan_Rate = 0;
    int16_t Ch2_Same = 0; // "CH2 Potential: Scan Same as Ch1"
    Gain_Filter_Cap Gain_Filter;
    Gain_Filter_Cap Gain_Filter2;
    double Ch1_Scale = 0.0, Ch2_Scale = 0.0;
};

struct DAParameters {
    int16_t Sample_Period = 0;
    int16_t Time = 0;
    int16_t Time_Unit = 0; // 0 "Min", 1 "Sec", 2 "mSes"
    int16_t Ch2_Same = 0;
    int16_t E_Range = 0;
    int16_t Sample_Index = 0;
    int16_t Filter_Index = 0;
    int16_t E_Range2 = 0;
    int16_t Filter_Index2 = 0;
    double Run_Interval = 0.0; // sample interval, s
    double Ch1_Scale = 0.0;
    double Spare_Scale = 0.0; // 1.0 in a new window; nothing else uses it
    Gain_Filter_Cap Gain_Filter;
    Gain_Filter_Cap Gain_Filter2;
    bool Ch2_On = false; // "Channel 2:"
};
