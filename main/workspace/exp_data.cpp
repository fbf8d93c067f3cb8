/*
 * Builds and maintains the experiment window record. It applies per-technique defaults from a
 * table plus each technique's own record fields, sets the count range for 16- or 24-bit
 * techniques, auto-scales the y axis, applies the sign display convention, and derives run file
 * names and the graph popup menu's state. Init_New_Window resets the window and calls
 * Set_Technique_Defaults. That function ends with Set_Data_Range and then
 * Apply_Display_Convention, which rebuilds Y_Data and calls Auto_Scale_Y when the window holds
 * data. Second-channel and auxiliary arrays live in App_Globals and are looked up by the window's
 * Slot.
 */
#include "workspace/exp_data.h"

#include "workspace/golb_var.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

using namespace golb;

namespace {

// Signed count limits: ±32767 with a span of 65535 for 16-bit techniques, ±8388607 with a span of
// 16777215 for 24-bit ones.
constexpr int32_t Count_Max_16 = 0x7FFF;
constexpr int32_t Count_Span_16 = 0xFFFF;
constexpr int32_t Count_Max_24 = 0x7FFFFF;
constexpr int32_t Count_Span_24 = 0xFFFFFF;

// Clamps instead of wrapping: negating -2147483648 gives 2147483648, which saturates to
// 2147483647.
int32_t saturate32(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Entry i of an array, or 0 when the array is too short (a second-channel array that was
// never taken reads as zeros).
int32_t entry(const std::vector<int32_t>& a, int64_t i) {
    return (i >= 0 && i < static_cast<int64_t>(a.size())) ? a[static_cast<size_t>(i)] : 0;
}

// An out-of-range slot yields a static empty vector, so callers loop over zero entries instead of
// indexing outside Aux_Data_1; aux2_of does the same for Aux_Data_2.
const std::vector<int32_t>& aux1_of(const App_Globals& g, int slot) {
    static const std::vector<int32_t> none;
    if (slot < 0 || slot >= App_Globals::Slot_Count) return none;
    return g.Aux_Data_1[static_cast<size_t>(slot)];
}

const std::vector<int32_t>& aux2_of(const App_Globals& g, int slot) {
    static const std::vector<int32_t> none;
    if (slot < 0 || slot >= App_Globals::Slot_Count) return none;
    return g.Aux_Data_2[static_cast<size_t>(slot)];
}

// Last index to visit for a run's last index `last` within an array of `size` entries.
int64_t last_index(int32_t last, size_t size) {
    // Worked: last 500 with 100 entries gives 99. A negative last gives a negative bound, so loops
    // of the form i <= n run zero times.
    return std::min<int64_t>(last, static_cast<int64_t>(size) - 1);
}

// A null pointer (an invalid technique code) gives an empty string instead of constructing from
// null.
std::string text_of(const char* s) {
    return s ? std::string(s) : std::string();
}

// ---- per-technique defaults table ----

constexpr int16_t Unset = -32768; // "the routine leaves this field as it is"

// One row per technique code. Unset, or −1 for Points_Expected, tells Set_Technique_Defaults to
// keep the window's current value. Peak_Shape, the x range and the labels carry no marker and are
// always written.
struct Tech_Defaults {
    int16_t FS_Index;    // of every Gain_Filter_Cap of the record; Unset: none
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
    bool IRC;        // the routine sets the IR-compensation defaults
    bool Deposition; // quiet 5, deposition 10 s, stir and no purge during deposition,
                     // initial E as deposition E
};

constexpr const char* Pot_mV = "Potential (mV)";
constexpr const char* Pot_V = "Potential (V)";
constexpr const char* Cur_uA = "Current (uA)";
constexpr const char* Time_s = "Time (Sec)";
constexpr const char* Time_ms = "Time (mSec)";

// Rows by technique code; row 17 (sequential techniques) is never used.
// clang-format off
constexpr std::array<Tech_Defaults, Tech_Count> Defaults_Table = {{
    //FS     width  height quiet  shape view   N   x range   x label  y label  FS value IRC   dep
    {3,      200,   300,   2,     0,    Unset, -1, 0, 800,   Pot_mV,  Cur_uA,  -1.0,  true,  false},  // 0 CV
    {3,      200,   300,   2,     0,    Unset, -1, 0, 800,   Pot_mV,  Cur_uA,  -1.0,  true,  false},  // 1 LSV
    {3,      Unset, Unset, 2,     -1,   Unset, -1, 0, 200,   Time_ms, Cur_uA,  -1.0,  true,  false},  // 2 CA
    {3,      Unset, Unset, 0,     -1,   Unset, 10, 0, 10,    Time_s,  Cur_uA,  -1.0,  true,  false},  // 3 CPE
    {3,      Unset, Unset, 0,     -1,   Unset, 10, 0, 10,    Time_s,  Cur_uA,  -1.0,  true,  false},  // 4 DCPA
    {Unset,  Unset, Unset, 0,     -1,   Unset, 10, 0, 10,    Time_s,  Pot_V,   10.0,  false, false},  // 5 CP
    {Unset,  Unset, Unset, 0,     -1,   Unset, 10, 0, 10,    Time_s,  Pot_V,   10.0,  false, false},  // 6 OP
    {3,      50,    300,   2,     1,    0,     -1, 0, 800,   Pot_mV,  Cur_uA,  -1.0,  true,  false},  // 7 SW
    {3,      50,    300,   2,     -1,   Unset, -1, 0, 800,   Pot_mV,  Cur_uA,  -1.0,  true,  false},  // 8 NP
    {Unset,  Unset, Unset, 0,     -1,   Unset, -1, 0, 2000,  Time_s,  Pot_V,   10.0,  false, false},  // 9 DSCP
    {3,      200,   300,   5,     1,    Unset, -1, 0, 800,   Pot_mV,  Cur_uA,  -1.0,  true,  true},   // 10 LSSV
    {3,      50,    300,   2,     1,    0,     -1, 0, 800,   Pot_mV,  Cur_uA,  -1.0,  true,  false},  // 11 DP
    {3,      50,    300,   5,     1,    0,     -1, 0, 800,   Pot_mV,  Cur_uA,  -1.0,  true,  true},   // 12 SWSV
    {3,      50,    300,   5,     1,    0,     -1, 0, 800,   Pot_mV,  Cur_uA,  -1.0,  true,  true},   // 13 DPSV
    {Unset,  Unset, Unset, 0,     -1,   Unset, 10, 0, 10,    Time_s,  Cur_uA,  100.0, false, false},  // 14 MCA
    {3,      50,    300,   2,     0,    0,     -1, 0, 800,   Pot_mV,  Cur_uA,  -1.0,  true,  false},  // 15 SCP
    {3,      200,   300,   2,     0,    2,     -1, 0, 800,   Pot_mV,  Cur_uA,  -1.0,  true,  false},  // 16 MCCV
    {Unset,  Unset, Unset, Unset, -1,   Unset, -1, 0, 0,     "",      "",      -1.0,  false, false},  // 17 (none)
    {4,      Unset, Unset, 0,     -1,   2,     -1, 0, 200,   Time_ms, Cur_uA,  10.0,  false, false},  // 18 MCCA
    {4,      Unset, Unset, Unset, -1,   Unset, 10, 0, 10,    Time_s,  Pot_V,   10.0,  false, false},  // 19 DA
}};
// clang-format on

// The gain/filter blocks of the technique's record (none for CP, OP, DSCP, MCA; two for
// MCCV, MCCA and DA).
std::array<Gain_Filter_Cap*, 2> gain_filters(Exp_Data& w, int tech) {
    // The second pointer is null for single-channel techniques and both are null for techniques
    // without a block, so callers must skip null entries.
    switch (tech) {
    case Tech_CV:
        return {&w.CVParameters.Gain_Filter, nullptr};
    case Tech_LSV:
        return {&w.LSVParameters.Gain_Filter, nullptr};
    case Tech_CA:
        return {&w.CAParameters.Gain_Filter, nullptr};
    case Tech_CPE:
        return {&w.CPEParameters.Gain_Filter, nullptr};
    case Tech_DCPA:
        return {&w.DCPAParameters.Gain_Filter, nullptr};
    case Tech_SW:
        return {&w.SWParameters.Gain_Filter, nullptr};
    case Tech_NP:
        return {&w.NPParameters.Gain_Filter, nullptr};
    case Tech_LSSV:
        return {&w.LSSVParameters.Gain_Filter, nullptr};
    case Tech_DP:
        return {&w.DPParameters.Gain_Filter, nullptr};
    case Tech_SWSV:
        return {&w.SWSVParameters.Gain_Filter, nullptr};
    case Tech_DPSV:
        return {&w.DPSVParameters.Gain_Filter, nullptr};
    case Tech_SCP:
        return {&w.SCPParameters.Gain_Filter, nullptr};
    case Tech_MCCV:
        return {&w.MCCVParameters.Gain_Filter, &w.MCCVParameters.Gain_Filter2};
    case Tech_MCCA:
        return {&w.MCCAParameters.Gain_Filter, &w.MCCAParameters.Gain_Filter2};
    case Tech_DA:
        return {&w.DAParameters.Gain_Filter, &w.DAParameters.Gain_Filter2};
    default:
        return {nullptr, nullptr};
    }
}

// The technique record's own defaults (what the common table cannot say).
void set_record_defaults(Exp_Data& w, int tech) {
    // Writes only the chosen technique's record, and the other records keep their values. MCCA is
    // the only case that also writes outside its record, setting EXParameters.Incubation_Time. An
    // unknown code changes nothing.
    switch (tech) {
    case Tech_CV: {
        auto& r = w.CVParameters;
        r.E_Initial = 0;
        r.E_Switch1 = 800;
        r.E_Switch2 = 0;
        r.E_Final = 0;
        r.Segments = 2;
        r.Scan_Rate = 100;
        break;
    }
    case Tech_LSV: {
        auto& r = w.LSVParameters;
        r.E_Initial = 0;
        r.E_Final = 800;
        r.Scan_Rate = 100;
        break;
    }
    case Tech_CA: {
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
        break;
    }
    case Tech_CPE: {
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
        break;
    }
    case Tech_DCPA: {
        auto& r = w.DCPAParameters;
        r.Time_Unit = 1;
        r.E_Applied = 100;
        r.Time_Limit = 10;
        r.Sample_Index = 5;
        break;
    }
    case Tech_CP: {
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
        break;
    }
    case Tech_OP: {
        auto& r = w.OPParameters;
        r.Time = 10;
        r.Time_Unit = 1;
        r.E_Range = 0;
        r.Sample_Index = 5;
        r.Filter_Index = 3;
        break;
    }
    case Tech_SW: {
        auto& r = w.SWParameters;
        r.E_Initial = 0;
        r.E_Final = 800;
        r.Step_E = 4;
        r.SW_Amplitude = 25;
        r.SW_Frequency = 15;
        r.Sample_Period = -1;
        break;
    }
    case Tech_NP: {
        auto& r = w.NPParameters;
        r.E_Initial = 0;
        r.E_Final = 800;
        r.Step_E = 4;
        r.Pulse_Period = 200;
        r.Pulse_Width = 50;
        r.Sample_Period = -1;
        r.NP_Type = 0;
        break;
    }
    case Tech_DSCP: {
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
        break;
    }
    case Tech_LSSV: {
        auto& r = w.LSSVParameters;
        r.E_Dep = 0;
        r.E_Initial = -800;
        r.E_Final = 0;
        r.Scan_Rate = 20;
        break;
    }
    case Tech_DP: {
        auto& r = w.DPParameters;
        r.E_Initial = 0;
        r.E_Final = 800;
        r.Step_E = 4;
        r.Pulse_Amplitude = 50;
        r.Pulse_Period = 200;
        r.Pulse_Width = 50;
        r.Sample_Period = -1;
        r.DP_Type = 0;
        break;
    }
    case Tech_SWSV: {
        auto& r = w.SWSVParameters;
        r.E_Initial = -800;
        r.E_Final = 0;
        r.Step_E = 4;
        r.SW_Amplitude = 25;
        r.E_Dep = 0;
        r.SW_Frequency = 15;
        r.Sample_Period = -1;
        break;
    }
    case Tech_DPSV: {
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
        break;
    }
    case Tech_MCA: {
        auto& r = w.MCAParameters;
        r.E_Ch1 = 100;
        r.E_Ch2 = 50;
        r.Ch2_Same = 0;
        r.Time_Limit = 10;
        r.Sample_Index = 0;
        r.Filter_Index = 2;
        r.FS_Index = 0;
        break;
    }
    case Tech_SCP: {
        auto& r = w.SCPParameters;
        r.E_Initial = 0;
        r.E_Final = 800;
        r.Step_E = 4;
        r.E_Fourth = 0;
        r.Step_Width = 100;
        r.Sample_Period = -1;
        r.SCP_Type = 1;
        break;
    }
    case Tech_MCCV: {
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
        break;
    }
    case Tech_MCCA: {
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
        break;
    }
    case Tech_DA: {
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
        break;
    }
    default:
        break;
    }
}

} // namespace

// ---- technique groups ------------------------------------------------------------------

bool Is_24Bit_Tech(int tech) {
    // These techniques use the ±8388607 count range in Set_Data_Range; all others use ±32767.
    return tech == Tech_CPE || tech == Tech_DCPA || tech == Tech_CP || tech == Tech_OP ||
           tech == Tech_MCA;
}

// These are the rows with a potential x label. Apply_Display_Convention swaps X_Min and X_Max for
// them.
bool Is_Potential_Axis_Tech(int tech) {
    switch (tech) {
    case Tech_CV:
    case Tech_LSV:
    case Tech_SW:
    case Tech_NP:
    case Tech_LSSV:
    case Tech_DP:
    case Tech_SWSV:
    case Tech_DPSV:
    case Tech_SCP:
    case Tech_MCCV:
        return true;
    default:
        return false;
    }
}

bool Is_HCB9_Tech(int tech) {
    // Relies on CV through DCPA being codes 0 to 4 in the table's row order, so the range covers
    // CV, LSV, CA, CPE and DCPA.
    return tech >= Tech_CV && tech <= Tech_DCPA;
}

// Invalid codes are also reported as ignoring the convention, so Apply_Display_Convention returns
// before indexing anything for them.
bool Ignores_Display_Convention(int tech) {
    switch (tech) {
    case Tech_DCPA:
    case Tech_CP:
    case Tech_OP:
    case Tech_DSCP:
    case Tech_MCA:
    case Tech_DA:
    case Tech_SEQ:
        return true;
    default:
        return !Valid_Tech(tech);
    }
}

// ---- the window ------------------------------------------------------------------------

Exp_Data::Exp_Data()
    : Work_Data2(Array_Size, 0), Work_Data1(Array_Size, 0), X_Data(Array_Size, 0),
      Y_Data(Array_Size, 0), Recv_Data(Array_Size, 0), Raw_Data(Array_Size, 0),
      Alt_Y(Array_Size, 0.0), Alt_X(Array_Size, 0.0) {}

// ---- creation and defaults ---------------------------------------------------------------

::BetweenExp BetweenExp_Defaults() {
    ::BetweenExp b;
    b.Delay = 2;
    b.Stir = 0;
    b.Purge = 0;
    b.Runs = 1;
    b.Run_Counter = 0;
    b.Start_Run_Number = 0;
    b.Base_Name = "Test";
    b.Auto_Save = false;
    b.Series_Armed = false;
    b.Spare_Flag = false;
    return b;
}

IRCParameters IRC_Defaults() {
    // Used only for rows whose IRC flag is set. Apply stays false, so compensation starts off.
    IRCParameters r;
    r.Conn_Delay = 500;
    r.Meas_Delay = 50;
    r.Pulse_Length = 0;
    r.Sample_Interval = 20;
    r.Sample_Delay = 100;
    r.Test_E = 100;
    r.Pulse_Magnitude = 50;
    r.Avg_Count = 10;
    r.Comp_Percent = 100;
    r.Overshoot_Percent = 20;
    r.Min_Range = 0;
    r.R = 0;
    r.RC = 0;
    r.To_Compensate = 0;
    r.UCR = 0;
    r.Cap_Index = 0;
    r.User_R = 0;
    r.Apply = false;
    r.System_Calc = true;
    return r;
}

bool Set_Technique_Defaults(Exp_Data& w, App_Globals& g, int16_t tech) {
    // Row 17 is a placeholder, so Tech_SEQ is rejected along with invalid codes. The window is
    // left untouched and false is returned.
    if (!Valid_Tech(tech) || tech == Tech_SEQ) return false;
    const Tech_Defaults& t = Defaults_Table[static_cast<size_t>(tech)];
    auto& ex = w.EXParameters;
    // Stored before Apply_Display_Convention at the end, which reads ex.Tech rather than the
    // parameter.
    ex.Tech = tech;

    set_record_defaults(w, tech);

    // Gain and filter blocks: automatic gains and filter, the highest filter, the
    // technique's full scale.
    for (Gain_Filter_Cap* gf : gain_filters(w, tech)) {
        if (!gf) continue;
        gf->Auto_FS = true;
        gf->Auto_Filter = true;
        gf->Filter_Index = 5;
        if (t.FS_Index != Unset) gf->FS_Index = t.FS_Index;
    }

    if (t.Peak_Width != Unset) w.Peak_Min_Width = t.Peak_Width;
    if (t.Peak_Height != Unset) w.Peak_Min_Height = t.Peak_Height;
    if (t.Quiet_Time != Unset) ex.Quiet_Time = t.Quiet_Time;
    // Written even when it is −1, since Peak_Shape has no Unset marker.
    ex.Peak_Shape = t.Peak_Shape;
    if (t.Channel_View != Unset) ex.Channel_View = t.Channel_View;
    if (t.Points_Expected >= 0) ex.Points_Expected = t.Points_Expected;
    if (t.Deposition) {
        ex.Dep_Time = 10;
        ex.Stir_Dep = true;
        ex.Purge_Dep = false;
        ex.Ei_As_Dep_E = true;
    }
    if (tech == Tech_LSSV) {
        // A new stripping window stops any deposition countdown still showing.
        g.Dep_Count = 0;
        g.Dep_Counting = false;
    }

    w.X_Label = t.X_Label;
    w.Y_Label = t.Y_Label;
    // Worked: CV has FS_Value −1 and FS_Index 3, so FS_Value becomes FS_Unit_Values[3], while CP's
    // row gives 10.0 directly. A negative value with an index outside the table leaves FS_Value as
    // it was.
    if (t.FS_Value >= 0.0)
        w.FS_Value = t.FS_Value;
    else if (t.FS_Index >= 0 && t.FS_Index < FS_Count)
        w.FS_Value = FS_Unit_Values[static_cast<size_t>(t.FS_Index)];

    // Common to every technique.
    w.BetweenExp = BetweenExp_Defaults();
    ex.End_E = 0;
    ex.End_State = 0;
    ex.Cell = 0;
    ex.Ext_Trigger = false;
    ex.Paint_Peaks = false;
    // −1 when the global default display type is nonzero; Apply_Display_Convention names −1
    // "IUPAC" and 1 "POLAROGRAPHIC".
    ex.Sign = g.Default_Display_Type != 0 ? -1 : 1;
    ex.Title = Short_Name(tech) + " Run for Orvo-Quorvel";
    g.Cell_E = 0;

    // HCB9 setting 1 overrides the full scale, FS value and y label chosen above. Indexing [0] is
    // sound because every technique from CV to DCPA has a first gain block.
    if (Is_HCB9_Tech(tech)) {
        ex.HCB9_Flag = g.HCB9_Setting;
        if (g.HCB9_Setting == 1) {
            gain_filters(w, tech)[0]->FS_Index = 0; // "1 Amp"
            w.FS_Value = HCB9_FS_Unit_Values[0];
            w.Y_Label = "Current (Amp)";
        }
    } else {
        ex.HCB9_Flag = 0;
    }

    // Rows with the flag reset the whole IRC block; the others keep their IRC values but have
    // Apply switched off.
    if (t.IRC)
        ex.IRC = IRC_Defaults();
    else
        ex.IRC.Apply = false;

    // The x range is reset before the convention swaps it, so repeated default calls do not
    // accumulate swaps. CV ends with X_Min 800 and X_Max 0.
    w.X_Min = t.X_Min;
    w.X_Max = t.X_Max;
    // Must come before Apply_Display_Convention, because Auto_Scale_Y starts from Count_Max and
    // Count_Min.
    Set_Data_Range(w, tech);
    Apply_Display_Convention(w, g);
    return true;
}

void Init_New_Window(Exp_Data& w, App_Globals& g, int16_t new_tech) {
    g.Run_Starting = false;
    g.First_Activation = true;

    w.EXParameters.Unsaved = false;
    w.To_Printer = false;
    w.Band_Active = false;
    w.Zero_Index = 0;
    w.Apply_Pending = true;
    w.Show_Log = true;
    w.CV_Segments.reset();
    // A new window shows only segment 1.
    w.CV_Segments.set(1);
    w.Show_Peaks = true;

    w.Axes_Color = Color_Blue;
    w.Graph_Color = Color_Red;
    w.Grid_Color = Color_Green;
    w.Label_Font.Color = Color_Black;
    w.Label_Font.Name = "Arial";
    w.Label_Font.Size = 9;
    w.Label_Font.Style = 0;
    // Title and tick fonts start as copies of the label font: Arial, size 9, style 0, black.
    w.Title_Font = w.Label_Font;
    w.Tick_Font = w.Label_Font;

    w.Grid_Mode = g.Glob_Grid_Val;
    w.Has_Data = false;

    g.New_Tech = new_tech;
    if (g.Active_Slot == App_Globals::Spare_Slot)
        g.New_Tech = Tech_CV; // the spare window always starts as a CV window

    // If the code is invalid or Tech_SEQ, Set_Technique_Defaults returns false. The window then
    // keeps only the resets above and this Tech value, and the result is not checked.
    w.EXParameters.Tech = g.New_Tech;
    Set_Technique_Defaults(w, g, g.New_Tech);
}

// ---- count range and y scaling ---------------------------------------------------------

void Set_Data_Range(Exp_Data& w, int16_t tech) {
    // Also resets the y range to the full count range, e.g. −8388607 to 8388607 for CPE.
    if (Is_24Bit_Tech(tech)) {
        w.Count_Max = Count_Max_24;
        w.Count_Span = Count_Span_24;
    } else {
        w.Count_Max = Count_Max_16;
        w.Count_Span = Count_Span_16;
    }
    // Symmetric: the minimum is −Count_Max, not −Count_Max − 1.
    w.Count_Min = -w.Count_Max;
    w.Y_Min = w.Count_Min;
    w.Y_Max = w.Count_Max;
}

void Auto_Scale_Y(Exp_Data& w, const App_Globals& g) {
    const auto& ex = w.EXParameters;
    const int tech = ex.Tech;
    const int view = ex.Channel_View;
    const double sign = ex.Sign;
    // Only MCCV and MCCA carry channel scales. For other techniques ch1_scale and ch2_scale read
    // MCCA fields but are used only when scaled is true.
    const bool two_channel = tech == Tech_MCA || tech == Tech_MCCV || tech == Tech_MCCA;
    const bool scaled = tech == Tech_MCCV || tech == Tech_MCCA;
    const bool sw = tech == Tech_SW || tech == Tech_SWSV;
    const double ch1_scale =
        tech == Tech_MCCV ? w.MCCVParameters.Ch1_Scale : w.MCCAParameters.Ch1_Scale;
    const double ch2_scale =
        tech == Tech_MCCV ? w.MCCVParameters.Ch2_Scale : w.MCCAParameters.Ch2_Scale;
    const std::vector<int32_t>& aux1 = aux1_of(g, w.Slot);
    const std::vector<int32_t>& aux2 = aux2_of(g, w.Slot);
    // A negative Points_Received makes every widen_all loop run zero times.
    const int32_t last = ex.Points_Received;

    // Start inverted; every value widens the range. Values are kept as doubles so that a
    // curve divided by a tiny or zero scale cannot overflow an integer.
    double lo = w.Count_Max;
    double hi = w.Count_Min;
    auto widen = [&](double v) {
        v = std::nearbyint(v);
        if (v < lo) lo = v;
        if (v > hi) hi = v;
    };
    auto widen_all = [&](const std::vector<int32_t>& a, double factor, double divisor) {
        const int64_t n = last_index(last, a.size());
        for (int64_t i = 0; i <= n; ++i)
            widen(a[static_cast<size_t>(i)] * factor / divisor);
    };

    // Channel 1.
    if (!(two_channel && view == 1)) {
        // Worked: in view 0 or 2, a Y value of 1000 with Ch1_Scale 2 counts as 500.
        const double d = (scaled && (view == 0 || view == 2)) ? ch1_scale : 1.0;
        widen_all(w.Y_Data, 1.0, d);
        if (sw || tech == Tech_MCA) widen_all(aux1, sign, 1.0);
        if (sw) widen_all(aux2, sign, 1.0);
    }
    // Channel 2.
    if (two_channel) {
        // Channel 2 comes from aux1 times the sign, divided by Ch2_Scale in views 1 and 2.
        const double d = (scaled && (view == 1 || view == 2)) ? ch2_scale : 1.0;
        widen_all(aux1, sign, d);
    }

    // Margins: move each limit in by whole twentieths of the count range while m of them
    // still lie between the limit and the data.
    int64_t m = 1;
    switch (tech) {
    case Tech_CV:
    case Tech_LSV:
    case Tech_SW:
    case Tech_LSSV:
    case Tech_DP:
    case Tech_SWSV:
    case Tech_DPSV:
    case Tech_SCP:
        m = 4;
        break;
    default:
        break;
    }
    // Integer division: 32767 / 20 gives steps of 1638 for 16-bit data.
    const int64_t f = std::llabs(static_cast<int64_t>(w.Count_Max)) / 20;
    int64_t top = w.Count_Max;
    int64_t bottom = w.Count_Min;
    // Worked for CV (m 4, f 1638, 16-bit) with hi 5000: top steps down from 32767 while hi <= top
    // − 6552. It stops at 11473 because 11473 − 6552 = 4921 is below 5000. Once the test fails top
    // no longer changes, and 20 iterations bound how far it can move.
    for (int k = 0; k < 20; ++k)
        if (hi <= static_cast<double>(top - m * f)) top -= f;
    for (int k = 0; k < 20; ++k)
        if (lo >= static_cast<double>(bottom + m * f)) bottom += f;
    w.Y_Max = saturate32(top);
    w.Y_Min = saturate32(bottom);

    // Equal limits would leave an empty axis, so the full count range is restored.
    if (w.Y_Min == w.Y_Max) {
        w.Y_Min = w.Count_Min;
        w.Y_Max = w.Count_Max;
    }
    if (w.Y_Min < w.Count_Min) w.Y_Min = w.Count_Min;
    if (w.Y_Max > w.Count_Max) w.Y_Max = w.Count_Max;
}

std::optional<std::string> Apply_Display_Convention(Exp_Data& w, const App_Globals& g) {
    auto& ex = w.EXParameters;
    const int tech = ex.Tech;
    // Returns nothing for these techniques, leaving Y_Data and the x range as they are.
    if (Ignores_Display_Convention(tech)) return std::nullopt;

    if (w.Has_Data) {
        const bool channel2 = (tech == Tech_MCCV || tech == Tech_MCCA) && ex.Channel_View == 1;
        // For MCCV or MCCA showing channel 2 alone, the source is the slot's aux1 array instead of
        // Raw_Data.
        const std::vector<int32_t>& src = channel2 ? aux1_of(g, w.Slot) : w.Raw_Data;
        // Indices run to Points_Expected, bounded by Y_Data's size, and entries past the source's
        // end read as 0. Worked: raw 1200 with Sign −1 becomes −1200.
        const int64_t n = last_index(ex.Points_Expected, w.Y_Data.size());
        for (int64_t i = 0; i <= n; ++i)
            w.Y_Data[static_cast<size_t>(i)] =
                saturate32(static_cast<int64_t>(ex.Sign) * entry(src, i));
        // Rescaled after rebuilding so the y limits match the re-signed values.
        Auto_Scale_Y(w, g);
    }

    // Swaps on every call, so two calls in a row restore the original order.
    if (Is_Potential_Axis_Tech(tech)) std::swap(w.X_Min, w.X_Max);

    // The convention's name is returned for the caller to display.
    return std::string(ex.Sign == -1 ? "IUPAC" : "POLAROGRAPHIC");
}

// Returns a pointer into the technique's record for its starting or applied potential. CP, OP,
// DSCP, DA, SEQ and invalid codes give nullptr, so callers must check before writing.
int16_t* Initial_Potential_Field(Exp_Data& w) {
    switch (w.EXParameters.Tech) {
    case Tech_CV: return &w.CVParameters.E_Initial;
    case Tech_LSV: return &w.LSVParameters.E_Initial;
    case Tech_SW: return &w.SWParameters.E_Initial;
    case Tech_NP: return &w.NPParameters.E_Initial;
    case Tech_DP: return &w.DPParameters.E_Initial;
    case Tech_SCP: return &w.SCPParameters.E_Initial;
    case Tech_SWSV: return &w.SWSVParameters.E_Initial;
    case Tech_DPSV: return &w.DPSVParameters.E_Initial;
    case Tech_LSSV: return &w.LSSVParameters.E_Initial;
    case Tech_MCCV: return &w.MCCVParameters.E_Initial;
    case Tech_CA: return &w.CAParameters.E_Start;
    case Tech_MCCA: return &w.MCCAParameters.E_Start;
    case Tech_CPE: return &w.CPEParameters.E_Applied;
    case Tech_DCPA: return &w.DCPAParameters.E_Applied;
    case Tech_MCA: return &w.MCAParameters.E_Ch1;
    default: return nullptr;
    }
}

const int16_t* Initial_Potential_Field(const Exp_Data& w) {
    // The non-const overload only takes an address and writes nothing, so casting away const here
    // does not modify w.
    return Initial_Potential_Field(const_cast<Exp_Data&>(w));
}

// Only cell codes 0 to 2 have a name; any other value gives nothing.
std::optional<std::string> Cell_Type_Text(int16_t cell) {
    switch (cell) {
    case 0:
        return std::string("External Cell");
    case 1:
        return std::string("Internal Cell [10M]");
    case 2:
        return std::string("Internal Cell [10k]");
    default:
        return std::nullopt;
    }
}

// ---- naming of a run ---------------------------------------------------------------------

Test_Names Make_Test_Names(int16_t active_slot, int16_t tech, const std::string& old_caption) {
    // Slots are shown one-based: slot 2 gives "3", so File_Name is "Test3." followed by the
    // technique's extension. An invalid code gives an empty extension and name.
    const std::string number = std::to_string(active_slot + 1);
    const bool valid = Valid_Tech(tech);
    const std::string ext =
        text_of(valid ? File_Types[static_cast<size_t>(tech)].Extension : nullptr);
    const std::string name = text_of(valid ? Tech_Names[static_cast<size_t>(tech)] : nullptr);

    Test_Names t;
    t.File_Name = "Test" + number + "." + ext;
    // The first three characters of the old caption are kept ahead of the new text.
    t.Caption = old_caption.substr(0, 3) + " - " + name + " [" + t.File_Name + "]";
    t.Menu_Caption = "CW&" + number + " - " + t.File_Name;
    return t;
}

Test_Names Set_Test_FN_and_Caption(Exp_Data& w, int16_t active_slot,
                                   const std::string& old_caption) {
    // Both the record's file name and the data path become the bare name, with no directory.
    Test_Names t = Make_Test_Names(active_slot, w.EXParameters.Tech, old_caption);
    w.EXParameters.File_Name = t.File_Name;
    w.Data_Path = t.File_Name;
    return t;
}

// ---- popup menu ----------------------------------------------------------------------

Graph_Menu_State Compute_Graph_Menu(const Exp_Data& w) {
    // Each menu item's caption depends on the technique and channel view. For example, QvsT1 reads
    // "SemiInt" for CV but "Q vs T" for CA.
    const auto& ex = w.EXParameters;
    const int tech = ex.Tech;
    const int view = ex.Channel_View;
    const bool cv = tech == Tech_CV;
    const bool ca = tech == Tech_CA;
    const bool mccv = tech == Tech_MCCV;
    const bool mcca = tech == Tech_MCCA;
    const bool sw = tech == Tech_SW || tech == Tech_SWSV;
    const bool cv_multi = cv && w.CVParameters.Segments > 1;
    const bool mccv_multi = mccv && w.MCCVParameters.Segments > 1;

    Graph_Menu_State s;

    // Captions.
    if ((mccv || mcca) && view == 2) {
        s.QvsT1_Caption = "Channel 1";
        s.QvssqrtT1_Caption = "Channel 2";
        s.Ivs1sqrtT1_Caption = "Both Channels";
    } else if (ca || (mcca && view < 2)) {
        s.QvsT1_Caption = "Q vs T";
        s.QvssqrtT1_Caption = "Q vs sqrt(T)";
        s.Ivs1sqrtT1_Caption = "I vs 1/sqrt(T)";
        s.Forward1_Caption = "Both Channels";
        s.Reverse1_Caption = "Save to a file";
    } else if (cv || (mccv && view < 2)) {
        s.QvsT1_Caption = "SemiInt";
        s.QvssqrtT1_Caption = "SemiDiff";
        if (cv_multi || mccv_multi) s.Forward1_Caption = "Selected Segments";
        s.Reverse1_Caption = "Save to a file";
    }

    // Enabling: nothing without run data.
    if (!w.Has_Data) return s;
    const int cv_view = w.CVParameters.View;
    const int ca_reg = w.CAParameters.Reg_On;
    const int mcca_reg = w.MCCAParameters.Reg_On;

    s.RawData1 = true;
    // Off only for MCCV.
    s.Original1 = !mccv;
    s.QvsT1 = cv || ca || mccv || mcca;
    s.QvssqrtT1 = s.QvsT1;
    s.Ivs1sqrtT1 = ca || mccv || mcca;
    // Worked: CV with 3 segments enables Forward1, but MCCV with 3 segments does so only while one
    // channel is shown (view 0 or 1).
    s.Forward1 = sw || (mcca && view < 2) || cv_multi || (mccv_multi && view < 2);
    // CV needs CVParameters.View 1 or 2, and CA needs Reg_On between 1 and 3.
    s.Reverse1 = sw || (cv && (cv_view == 1 || cv_view == 2)) ||
                 (ca && ca_reg >= 1 && ca_reg <= 3) || ((mccv || mcca) && view < 2);
    s.ChangeCVPP1 = tech == Tech_LSV || tech == Tech_LSSV || tech == Tech_DP || tech == Tech_DPSV ||
                    tech == Tech_SCP || (sw && view == 0) || (cv && cv_view == 0) ||
                    (mccv && view < 2);
    // Only CA or MCCA with Reg_On 2 or 3 enable this item.
    s.CalculateCASIR1 =
        (ca && (ca_reg == 2 || ca_reg == 3)) || (mcca && (mcca_reg == 2 || mcca_reg == 3));
    return s;
}
