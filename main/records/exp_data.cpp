/*
 * Sets up and maintains a window's Exp_Data without drawing. Init_New_Window sets window flags and
 * then calls Set_Technique_Defaults, which applies the technique table row, sets the count range
 * and ends with Apply_Display_Convention. That step rebuilds Y_Data from Raw_Data or the slot's
 * second-channel arrays in App_Globals and calls Auto_Scale_Y, which reads the same arrays. Array
 * reads go through helpers that treat a bad slot or a short array as empty or zero.
 */
#include "records/exp_data.h"

#include "records/golb_var.h"
#include "records/technique_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

using namespace golb;

namespace {

constexpr int32_t Count_Max_16 = 0x7FFF;
constexpr int32_t Count_Span_16 = 0xFFFF;
constexpr int32_t Count_Max_24 = 0x7FFFFF;
constexpr int32_t Count_Span_24 = 0xFFFFFF;

// Clamps a 64-bit product into int32; e.g. Sign −1 times INT32_MIN would be 2147483648, which
// becomes 2147483647.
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

// An out-of-range slot gets a shared empty vector, so callers' loops see no entries.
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
    // With an empty array the result is −1 and loops over 0..n do nothing; e.g. last 500 with
    // 64001 entries gives 500, last 70000 gives 64000.
    return std::min<int64_t>(last, static_cast<int64_t>(size) - 1);
}

} // namespace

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

// The technique's row supplies both the record-specific defaults and the Defaults struct; a
// Defaults field equal to Unset leaves the field as record_defaults or the constructor left it.
bool Set_Technique_Defaults(Exp_Data& w, App_Globals& g, int16_t tech) {
    const technique::Row& row = technique::row(tech);
    // An invalid code or a row that is no technique returns before anything in w or g is written.
    if (!golb::Valid_Tech(tech) || !row.is_technique()) return false;
    const technique::Defaults& t = row.defaults;
    using technique::Unset;
    auto& ex = w.EXParameters;
    ex.Tech = tech;

    // Runs before the common assignments below, which therefore win over anything it sets in the
    // same fields.
    row.record_defaults(w);

    // Gain and filter blocks: automatic gains and filter, the highest filter, the
    // technique's full scale.
    for (Gain_Filter_Cap* gf : row.gain_blocks(w)) {
        if (!gf) continue;
        gf->Auto_FS = true;
        gf->Auto_Filter = true;
        gf->Filter_Index = 5;
        if (t.FS_Index != Unset) gf->FS_Index = t.FS_Index;
    }

    if (t.Peak_Width != Unset) w.Peak_Min_Width = t.Peak_Width;
    if (t.Peak_Height != Unset) w.Peak_Min_Height = t.Peak_Height;
    if (t.Quiet_Time != Unset) ex.Quiet_Time = t.Quiet_Time;
    ex.Peak_Shape = t.Peak_Shape;
    if (t.Channel_View != Unset) ex.Channel_View = t.Channel_View;
    if (t.Points_Expected >= 0) ex.Points_Expected = t.Points_Expected;
    if (row.has(technique::Deposition)) {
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
    // Full scale: a nonnegative table value wins; otherwise the FS index picks from FS_Unit_Values
    // when it lies in 0..FS_Count−1; otherwise FS_Value keeps its earlier value.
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
    // Sign is −1 (IUPAC) whenever Default_Display_Type is nonzero, else +1;
    // Apply_Display_Convention below uses it.
    ex.Sign = g.Default_Display_Type != 0 ? -1 : 1;
    ex.Title = technique::short_name(tech) + " Run for Orvo-Quorvel";
    g.Cell_E = 0;

    // With the high-current setting 1, the first gain block, the full scale and the y label switch
    // to the accessory's first range; other settings only copy HCB9_Setting into the record.
    if (row.has(technique::HCB9)) {
        ex.HCB9_Flag = g.HCB9_Setting;
        if (g.HCB9_Setting == 1) {
            row.gain_blocks(w)[0]->FS_Index = 0; // "1 Amp"
            w.FS_Value = HCB9_FS_Unit_Values[0];
            w.Y_Label = "Current (Amp)";
        }
    } else {
        ex.HCB9_Flag = 0;
    }

    // Rows without IRC_Defaults keep their IRC values but with Apply cleared.
    if (row.has(technique::IRC_Defaults))
        ex.IRC = IRC_Defaults();
    else
        ex.IRC.Apply = false;

    // The x range is set before Apply_Display_Convention, which swaps X_Min and X_Max for
    // potential-axis techniques; the count range comes first because the autoscale there starts
    // from Count_Min and Count_Max.
    w.X_Min = t.X_Min;
    w.X_Max = t.X_Max;
    Set_Data_Range(w, tech);
    Apply_Display_Convention(w, g);
    return true;
}

// Flags, colours and fonts are set first; if Set_Technique_Defaults then refuses the code, the
// window keeps these and the stored Tech but gets no technique defaults.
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
    w.CV_Segments.set(1);
    w.Show_Peaks = true;

    w.Axes_Color = Color_Blue;
    w.Graph_Color = Color_Red;
    w.Grid_Color = Color_Green;
    w.Label_Font.Color = Color_Black;
    w.Label_Font.Name = "Arial";
    w.Label_Font.Size = 9;
    w.Label_Font.Style = 0;
    w.Title_Font = w.Label_Font;
    w.Tick_Font = w.Label_Font;

    w.Grid_Mode = g.Glob_Grid_Val;
    w.Has_Data = false;

    g.New_Tech = new_tech;
    // The spare override comes before Tech is stored, so both g.New_Tech and the record show CV.
    if (g.Active_Slot == App_Globals::Spare_Slot)
        g.New_Tech = Tech_CV; // the spare window always starts as a CV window

    w.EXParameters.Tech = g.New_Tech;
    Set_Technique_Defaults(w, g, g.New_Tech);
}

// ---- count range and y scaling ---------------------------------------------------------

void Set_Data_Range(Exp_Data& w, int16_t tech) {
    if (technique::has(tech, technique::Data_24Bit)) {
        w.Count_Max = Count_Max_24;
        w.Count_Span = Count_Span_24;
    } else {
        w.Count_Max = Count_Max_16;
        w.Count_Span = Count_Span_16;
    }
    w.Count_Min = -w.Count_Max;
    w.Y_Min = w.Count_Min;
    w.Y_Max = w.Count_Max;
}

void Auto_Scale_Y(Exp_Data& w, const App_Globals& g) {
    const auto& ex = w.EXParameters;
    const int tech = ex.Tech;
    const int view = ex.Channel_View;
    const double sign = ex.Sign;
    const technique::Row& row = technique::row(tech);
    const bool two_channel = row.has(technique::Second_Channel);
    const bool scaled = row.has(technique::Channel_Scales);
    const bool sw = row.has(technique::Forward_Reverse);
    // The scales come from MCCVParameters for MCCV and from MCCAParameters for every other
    // technique; they matter only where Channel_Scales is set.
    const double ch1_scale =
        tech == Tech_MCCV ? w.MCCVParameters.Ch1_Scale : w.MCCAParameters.Ch1_Scale;
    const double ch2_scale =
        tech == Tech_MCCV ? w.MCCVParameters.Ch2_Scale : w.MCCAParameters.Ch2_Scale;
    const std::vector<int32_t>& aux1 = aux1_of(g, w.Slot);
    const std::vector<int32_t>& aux2 = aux2_of(g, w.Slot);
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
        // Channel 1 counts unless a two-channel window has view 1; with Channel_Scales it is
        // divided by Ch1_Scale in views 0 and 2.
        const double d = (scaled && (view == 0 || view == 2)) ? ch1_scale : 1.0;
        widen_all(w.Y_Data, 1.0, d);
        // The forward currents, or a channel 2 without a scale of its own.
        if (sw || (two_channel && !scaled)) widen_all(aux1, sign, 1.0);
        if (sw) widen_all(aux2, sign, 1.0);
    }
    // Channel 2.
    if (two_channel) {
        const double d = (scaled && (view == 1 || view == 2)) ? ch2_scale : 1.0;
        // Channel 2 is Aux_Data_1 times Sign, divided by Ch2_Scale in views 1 and 2 of a scaled
        // technique.
        widen_all(aux1, sign, d);
    }

    // Margins: move each limit in by whole twentieths of the count range while m of them
    // still lie between the limit and the data.
    const int64_t m = row.has(technique::Wide_Y_Margin) ? 4 : 1;
    // Worked example, 16-bit, m 1: f is 32767/20 = 1638; with data up to 10000, top steps down
    // from 32767 while 10000 ≤ top − 1638 and stops at 11473 after 13 steps, the first top less
    // than 1638 above the data. The bottom moves up the same way.
    const int64_t f = std::llabs(static_cast<int64_t>(w.Count_Max)) / 20;
    int64_t top = w.Count_Max;
    int64_t bottom = w.Count_Min;
    for (int k = 0; k < 20; ++k)
        if (hi <= static_cast<double>(top - m * f)) top -= f;
    for (int k = 0; k < 20; ++k)
        if (lo >= static_cast<double>(bottom + m * f)) bottom += f;
    w.Y_Max = saturate32(top);
    w.Y_Min = saturate32(bottom);

    // Limits that met fall back to the full count range; the clamps below keep both within it.
    if (w.Y_Min == w.Y_Max) {
        w.Y_Min = w.Count_Min;
        w.Y_Max = w.Count_Max;
    }
    if (w.Y_Min < w.Count_Min) w.Y_Min = w.Count_Min;
    if (w.Y_Max > w.Count_Max) w.Y_Max = w.Count_Max;
}

// Y_Data is rebuilt only when the window has data, and Auto_Scale_Y then runs on the new values;
// the potential-axis swap and the returned text happen either way.
std::optional<std::string> Apply_Display_Convention(Exp_Data& w, const App_Globals& g) {
    auto& ex = w.EXParameters;
    const int tech = ex.Tech;
    // Techniques flagged Ignores_Sign change nothing, not even the x range.
    if (technique::has(tech, technique::Ignores_Sign)) return std::nullopt;

    if (w.Has_Data) {
        // The curve the view shows (as data_views' Show_From_Data has it): MCCV and MCCA
        // channel 2, or the forward or reverse samples of a square-wave window.
        const bool channel2 =
            technique::has(tech, technique::Channel_Scales) && ex.Channel_View == 1;
        const bool samples = technique::has(tech, technique::Forward_Reverse) &&
                             (ex.Channel_View == 1 || ex.Channel_View == 2);
        // Channel 2 of a Channel_Scales technique and view 1 of a square-wave window read
        // Aux_Data_1, view 2 of a square-wave window reads Aux_Data_2, anything else reads
        // Raw_Data.
        const std::vector<int32_t>& src = channel2 || (samples && ex.Channel_View == 1)
                                              ? aux1_of(g, w.Slot)
                                          : samples ? aux2_of(g, w.Slot)
                                                    : w.Raw_Data;
        // Copies up to Points_Expected (the autoscale uses Points_Received), within Y_Data's size;
        // missing source entries give 0. E.g. Sign −1 and a raw 1200 gives −1200.
        const int64_t n = last_index(ex.Points_Expected, w.Y_Data.size());
        for (int64_t i = 0; i <= n; ++i)
            w.Y_Data[static_cast<size_t>(i)] =
                saturate32(static_cast<int64_t>(ex.Sign) * entry(src, i));
        Auto_Scale_Y(w, g);
    }

    // Each call exchanges the two limits again, so two calls restore the original order.
    if (technique::has(tech, technique::Potential_Axis)) std::swap(w.X_Min, w.X_Max);

    return std::string(ex.Sign == -1 ? "IUPAC" : "POLAROGRAPHIC");
}

int16_t* Initial_Potential_Field(Exp_Data& w) {
    const auto field = technique::row(w.EXParameters.Tech).initial_potential;
    // The row's accessor picks the field; a row without one yields null.
    return field ? field(w) : nullptr;
}

const int16_t* Initial_Potential_Field(const Exp_Data& w) {
    return Initial_Potential_Field(const_cast<Exp_Data&>(w));
}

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
    // Slot numbers are shown from 1: slot 0 gives "Test1." plus the row's extension, and the menu
    // caption "CW&1 - " plus that file name.
    const std::string number = std::to_string(active_slot + 1);
    const technique::Row& row = technique::row(tech);
    const std::string ext = row.extension;
    // An invalid code leaves the technique name empty in the caption while the extension still
    // comes from its row.
    const std::string name = Valid_Tech(tech) ? row.name : "";

    Test_Names t;
    t.File_Name = "Test" + number + "." + ext;
    // substr keeps at most three characters, and an old caption shorter than that is taken whole.
    t.Caption = old_caption.substr(0, 3) + " - " + name + " [" + t.File_Name + "]";
    t.Menu_Caption = "CW&" + number + " - " + t.File_Name;
    return t;
}

Test_Names Set_Test_FN_and_Caption(Exp_Data& w, int16_t active_slot,
                                   const std::string& old_caption) {
    Test_Names t = Make_Test_Names(active_slot, w.EXParameters.Tech, old_caption);
    w.EXParameters.File_Name = t.File_Name;
    w.Data_Path = t.File_Name;
    return t;
}

// ---- popup menu ----------------------------------------------------------------------

Graph_Menu_State New_Window_Captions() {
    Graph_Menu_State s;
    s.QvsT1_Caption = "&Q vs T";
    s.QvssqrtT1_Caption = "Q vs sqrt(&T)";
    s.Ivs1sqrtT1_Caption = "&I vs 1/sqrt(T)";
    s.Forward1_Caption = "&Forward";
    s.Reverse1_Caption = "R&everse";
    return s;
}

Graph_Menu_State Compute_Graph_Menu(const Exp_Data& w) {
    const auto& ex = w.EXParameters;
    const int tech = ex.Tech;
    const int view = ex.Channel_View;
    const bool cv = tech == Tech_CV;
    const bool ca = tech == Tech_CA;
    const bool mccv = tech == Tech_MCCV;
    const bool mcca = tech == Tech_MCCA;
    const bool sw = technique::has(tech, technique::Forward_Reverse);
    const bool cv_multi = cv && w.CVParameters.Segments > 1;
    const bool mccv_multi = mccv && w.MCCVParameters.Segments > 1;
    // Points shown by number are one run of points: no segments to choose.
    const bool segments = !w.Points_By_Number;

    Graph_Menu_State s;

    // Captions.
    if ((mccv || mcca) && view == 2) {
        // The both-channel view of MCCV and MCCA relabels the first three items as channel
        // choices; Forward and Reverse keep the menu's captions.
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
    s.Original1 = !mccv;
    s.QvsT1 = cv || ca || mccv || mcca;
    s.QvssqrtT1 = s.QvsT1;
    s.Ivs1sqrtT1 = ca || mccv || mcca;
    // Segment choice is offered only when the points follow their records, so Points_By_Number
    // disables Forward for multi-segment CV and MCCV.
    s.Forward1 =
        sw || (mcca && view < 2) || (cv_multi && segments) || (mccv_multi && view < 2 && segments);
    s.Reverse1 = sw || (cv && (cv_view == 1 || cv_view == 2)) ||
                 (ca && ca_reg >= 1 && ca_reg <= 3) || ((mccv || mcca) && view < 2);
    s.ChangeCVPP1 = tech == Tech_LSV || tech == Tech_LSSV || tech == Tech_DP || tech == Tech_DPSV ||
                    tech == Tech_SCP || (sw && view == 0) || (cv && cv_view == 0) ||
                    (mccv && view < 2);
    // Reg_On 2 or 3 of CA or MCCA enables the calculation item; Reverse accepts 1 to 3 for CA.
    s.CalculateCASIR1 =
        (ca && (ca_reg == 2 || ca_reg == 3)) || (mcca && (mcca_reg == 2 || mcca_reg == 3));
    return s;
}
