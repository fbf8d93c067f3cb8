// Everything of one experiment window that is not a Qt object: the plot state, the data
// arrays, the peak tables, the notes and one record of every kind; and the operations on
// them that need no drawing: the new window's set-up and per-technique defaults, the count
// range, the y autoscaling, the sign convention, the default file name of a run and the
// enabling of the window's popup menu.
//
// Every other part of the program reads and writes these fields directly through the window
// at Active_Slot or Run_Slot; there are no accessors.
#pragma once

#include "records/app_globals.h"
#include "records/exp_records.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Exp_Data {
    static constexpr int Seg_Ends_Size = 10002;
    static constexpr int Peak_Table_Size = 256;

    bool Show_Points = false; // draw a cross at every data point
    int16_t Zero_Index = 0;   // first point at 0 mV (negative: none)
    int16_t Peak_Min_Width = 0, Peak_Min_Height = 0;
    int16_t Plot_Left = 0, Plot_Right = 0, Plot_Top = 0, Plot_Bottom = 0; // pixels
    int16_t Slot = 0;             // the window's own slot 0..6
    int16_t Grid_Mode = 0;        // 0 no grid, 1 full grid, 2 zero line
    int32_t X_Min = 0, X_Max = 0; // X_Min is drawn at the left
    int32_t Count_Max = 0, Count_Min = 0, Count_Span = 0;
    bool Has_Data = false;
    // The data do not fit their records (another point count than the records make, or
    // records that make no run): X_Data is the point number, the x axis reads "Point" and the
    // subtraction refuses the window. A derivation from the records clears it.
    bool Points_By_Number = false;
    bool To_Printer = false;
    bool Band_Active = false;
    bool Show_Log = false;
    Color_Value Axes_Color = 0, Graph_Color = 0, Grid_Color = 0;
    int32_t Y_Min = 0, Y_Max = 0; // counts
    std::string X_Label, Y_Label;
    Font_Spec Label_Font, Tick_Font, Title_Font;
    // Entry 0 is 0, entry k one more than the index of the last point of segment k.
    std::array<int32_t, Seg_Ends_Size> Seg_Ends{};
    double X_Step = 0.0;
    double FS_Value = 0.0;               // full scale in the unit of Y_Label
    double X_Scale = 0.0, Y_Scale = 0.0; // pixels per x unit and per count

    // Data arrays, 64001 entries each (indices 0..64000), taken by the constructor.
    std::vector<int32_t> Work_Data2, Work_Data1, X_Data, Y_Data, Recv_Data, Raw_Data;
    std::vector<double> Alt_Y, Alt_X;

    NotesArray Notes_Info;
    NotesArray Notes_Lines;
    std::array<int32_t, 3> Peak_Scratch{}; // scratch of the peak search

    // Peak tables: index 1..n, MCCV channel 2 from 128; entry 0 is never a peak.
    std::array<int16_t, Peak_Table_Size> Peak_Segment{}, Peak_Dir{};
    // Height in counts. Wider than a count: a peak across the whole ±32767 range is up to
    // 65534 counts high (the data file keeps a 16-bit word and clamps there).
    std::array<int32_t, Peak_Table_Size> Peak_Height{};
    // Set from creation until the first parameter Apply; a run started while it is set
    // applies the parameters first.
    bool Apply_Pending = false;
    std::array<int32_t, Peak_Table_Size> Peak_Start{}, Peak_End{}, Peak_Point{};
    std::array<double, Peak_Table_Size> Peak_Area{}, Peak_Slope{}, Peak_End_Slope{};

    std::bitset<256> CV_Segments; // CV/MCCV segments drawn
    bool Show_Peaks = false;
    std::string Data_Path; // full path of the data file; empty until loaded, saved or run

    // The records. Qualified type names: the members carry the names of their types.
    ::BetweenExp BetweenExp;
    ::EXParameters EXParameters;
    ::CVParameters CVParameters;
    ::CAParameters CAParameters;
    ::MCCAParameters MCCAParameters;
    ::CPEParameters CPEParameters;
    ::CPParameters CPParameters;
    ::OPParameters OPParameters;
    ::LSSVParameters LSSVParameters;
    ::LSVParameters LSVParameters;
    ::DCPAParameters DCPAParameters;
    ::SWParameters SWParameters;
    ::NPParameters NPParameters;
    ::DPParameters DPParameters;
    ::SCPParameters SCPParameters;
    ::DSCPParameters DSCPParameters;
    ::SWSVParameters SWSVParameters;
    ::DPSVParameters DPSVParameters;
    ::MCAParameters MCAParameters;
    ::MCCVParameters MCCVParameters;
    ::DAParameters DAParameters;

    // Live plot: the receiver moves Point_Index to the last sample stored (−1 before the
    // first); Plot_New_Points draws from Last_Plotted on and moves Last_Plotted to it. The run
    // start sets them to −1 and 0.
    int32_t Point_Index = -1;
    int32_t Last_Plotted = 0;

    // A zero-filled window with its eight data arrays taken.
    Exp_Data();
};

// ---- creation and defaults ---------------------------------------------------------------

// The data steps of a new window's creation, for a freshly constructed Exp_Data: run flags,
// window flags, colours and fonts, grid mode, then the technique's defaults. The spare window
// (g.Active_Slot 6) is always made a CV window whatever new_tech asks. Leaves g.New_Tech and
// w.EXParameters.Tech at the technique used. The window's Slot is the caller's to set.
void Init_New_Window(Exp_Data& w, App_Globals& g, int16_t new_tech);

// The defaults of a new window of technique `tech` (also written to EXParameters.Tech): the
// technique record, the common fields, the repeated-run options, sign, title, IR block, axis
// labels and full scale, x range, count range and the sign step. Returns false and changes
// nothing for code 17 and codes outside 0..19.
bool Set_Technique_Defaults(Exp_Data& w, App_Globals& g, int16_t tech);

// The repeated-run options of a new window.
::BetweenExp BetweenExp_Defaults();
// The IR-compensation block of the techniques that offer IR compensation.
IRCParameters IRC_Defaults();

// ---- count range and y scaling ---------------------------------------------------------

// Count range of the technique's converter (±32767 / 65535 or, for 24-bit techniques,
// ±8388607 / 16777215; the minimum is the negative of the maximum), then Y_Min := Count_Min,
// Y_Max := Count_Max. This is the part of the window's data-range step that needs no drawing;
// the form extends it with what it draws.
void Set_Data_Range(Exp_Data& w, int16_t tech);

// y limits from the data over 0..Points_Received: the smallest range that keeps whole
// twentieths of the count range between the data and each limit (4 twentieths for the sweep
// and pulse techniques, 1 for the others); the full count range when the limits meet.
// Reads the slot's second-channel arrays from g where the technique has them.
void Auto_Scale_Y(Exp_Data& w, const App_Globals& g);

// The data part of the sign step, run after Sign changed and at the end of each defaults
// routine: with data, Y_Data := Sign × Raw_Data (or × the slot's Aux_Data_1 for MCCV and
// MCCA showing channel 2) and the y autoscale; X_Min and X_Max exchanged for the
// potential-axis techniques. Returns the status-panel text "IUPAC" or "POLAROGRAPHIC" (the
// form shows it and redraws), or nothing when the technique ignores the convention.
std::optional<std::string> Apply_Display_Convention(Exp_Data& w, const App_Globals& g);

// The status-panel text of the cell: "External Cell", "Internal Cell [10M]",
// "Internal Cell [10k]" for 0, 1, 2; nothing for other values (the panel keeps its text).
std::optional<std::string> Cell_Type_Text(int16_t cell);

// The field in which the window's technique keeps the potential its run starts at:
// E_Initial of the sweeps and pulse techniques, E_Start of CA and MCCA, E_Applied of CPE
// and DCPA, E_Ch1 of MCA; null for the techniques without one (CP, OP, DSCP, DA, 17).
int16_t* Initial_Potential_Field(Exp_Data& w);
const int16_t* Initial_Potential_Field(const Exp_Data& w);

// ---- naming of a run ---------------------------------------------------------------------

struct Test_Names {
    std::string File_Name;    // "Test" + (slot + 1) + "." + extension
    std::string Caption;      // first three characters of the old caption + " - " + ...
    std::string Menu_Caption; // "CW&" + (slot + 1) + " - " + File_Name
};

// The default file name, window caption and Window-menu caption of a window about to run.
Test_Names Make_Test_Names(int16_t active_slot, int16_t tech, const std::string& old_caption);

// Make_Test_Names for the window's technique, storing File_Name in EXParameters.File_Name
// and in Data_Path. The form sets the returned captions.
Test_Names Set_Test_FN_and_Caption(Exp_Data& w, int16_t active_slot,
                                   const std::string& old_caption);

// ---- popup menu ----------------------------------------------------------------------

// Captions and enabled states of the view items of the window's popup menu. A caption
// without a value stays as the menu has it.
struct Graph_Menu_State {
    std::optional<std::string> QvsT1_Caption, QvssqrtT1_Caption, Ivs1sqrtT1_Caption;
    std::optional<std::string> Forward1_Caption, Reverse1_Caption;

    bool RawData1 = false;
    bool Original1 = false;
    bool QvsT1 = false;
    bool QvssqrtT1 = false;
    bool Ivs1sqrtT1 = false;
    bool Forward1 = false;
    bool Reverse1 = false;
    bool ChangeCVPP1 = false;
    bool CalculateCASIR1 = false;
};

Graph_Menu_State Compute_Graph_Menu(const Exp_Data& w);

// The view items' captions as a new window's menu has them, before any technique's ("&Q vs
// T", "Q vs sqrt(&T)", "&I vs 1/sqrt(T)", "&Forward", "R&everse"). The captions a technique
// leaves as they are must be its own: a window made for one technique and loaded with a file
// of another starts again from these, so that none of the first technique's stays.
Graph_Menu_State New_Window_Captions();
