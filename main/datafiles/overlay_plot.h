// The file overlay without drawing: its state, the conversion of a data file's window into
// ".dao" points, the scaling from the base file, the frozen limits, the mouse zoom and
// read-out, and the geometry of its plot (frame, ticks, labels, legend, curves, symbols) on
// the screen, the printer and the PDF page. The forms only paint what these return.
#pragma once

#include "datafiles/overlay_files.h"
#include "workspace/graph_geometry.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Exp_Data;

namespace overlay {

constexpr int16_t No_Graph_Type = -11;
constexpr int16_t No_Axis_Group = -12;

// Colours of files 1..10 as 0xRRGGBB: red, blue, purple, navy, black, grey, green, aqua,
// lime, maroon.
extern const std::array<uint32_t, File_Limit> OL_Colors;

// Everything the overlay keeps; start values as a new overlay window has them. Files are
// numbered 1..OL_Limit (entry 0 of the arrays is never used).
struct Overlay_State {
    int16_t OL_Count = 0;
    int16_t OL_Limit = File_Limit;
    std::array<std::string, File_Limit + 1> OL_Files{};      // ".dao" paths
    std::array<std::string, File_Limit + 1> OL_Data_Files{}; // data-file paths; 1 the base
    std::string OL_List_File;
    std::string OL_Folder;
    int16_t OL_Graph_Type = No_Graph_Type;
    int16_t OL_Axis_Group = No_Axis_Group;
    int16_t OL_Sign = -1;
    bool OL_First_File = false;
    bool OL_Frozen = false;
    bool OL_BW = false;
    bool OL_Symbols = false;
    int16_t OL_Symbol_Interval = 20;
    bool OL_Grid = false;
    std::string OL_Title = "Test Overlay files";
    std::string OL_X_Label = "Potential (mV)", OL_Y_Label = "Current (Amp)";
    std::string OL_X_Unit, OL_Y_Unit;
    double OL_X_Factor = 1.0, OL_Y_Factor = 1.0;
    double OL_X_Min = 0.0, OL_X_Max = 1000.0, OL_Y_Min = -10.0, OL_Y_Max = 10.0;
    int16_t OL_X_Decimals = 3, OL_Y_Decimals = 3;
    double OL_Y_Span = 0.0;
    int OL_Left = 0, OL_Top = 0, OL_Right = 0, OL_Bottom = 0;
    double OL_X_Scale = 0.0, OL_Y_Scale = 0.0;
    bool OL_Printing = false;
};

// Empties the ".dao" and data-file entries of every file (the count is left as it is).
void Clear_Files(Overlay_State& s);
// The list an ".ovl" keeps of the overlay: its settings and files 1..OL_Count.
Ovl_List List_Of(const Overlay_State& s);

// 1 current against potential (CV, LSV, LSSV, DP, DPSV, SW, SWSV, SCP, NP), 2 current
// against time (CA, CPE, DCPA), 3 potential against time (CP, DSCP, OP); −1 otherwise.
int Technique_Axis_Group(int tech);

// ---- conversion ----------------------------------------------------------------------------

struct Conversion {
    bool ok = false;
    std::string error;    // the technique is not converted, or its records are out of range
    double fx = 1.0;      // x value per unit of X_Data (V per mV, s per point)
    double fy = 1.0;      // y value per count (A or V)
    bool signed_y = true; // y follows the overlay's sign convention (not CP, OP, DSCP)
    std::string suffix;
};

// The factors of the window's technique, from its records after the set-all rebuild and
// its count range. The time techniques use the interval their run was sampled at, the one
// the window's own axis uses (MCA's items are entries 5..9 of the rate table).
Conversion Conversion_Of(const Exp_Data& w);

// Points 0..Points_Received: x = X_Data × fx; y = Raw_Data × fy, times ol_sign where the
// conversion says so.
std::vector<Dao_Point> Dao_Points_Of(const Exp_Data& w, const Conversion& c, int16_t ol_sign);

// ---- scaling -------------------------------------------------------------------------------

struct Extremes {
    bool empty = true;
    double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
};
Extremes Extremes_Of(const std::vector<Dao_Point>& points);
// The extremes an overlay is scaled from: the base file's (files[0]); when its y values are
// all one value (a flat current), the y extremes of the first later file that has a y range,
// since a flat base would draw every real curve as a flat line and warn about its scale.
Extremes Scale_Extremes(const std::vector<Extremes>& files);
// Whether the y values are all one value.
bool Flat_Y(const Extremes& e);

// The power of ten that brings m (≥ 0) to at least 1, and its exponent; 1 and 0 for 0.
struct Decade {
    double factor = 1.0;
    int n = 0;
};
Decade Decade_Of(double m);

// The range taken from a base file's extremes (unless frozen, OL_Y_Span too): axis group,
// the x direction (high to low for group 1 with OL_Sign +1), factors, units, labels,
// decimals, ranges and scales. A flat extent (all values equal) is widened to one axis
// unit around the value, so that no scale divides by zero.
void Scale_From_Extremes(Overlay_State& s, const Extremes& e, int axis_group);

// Factors, units and labels for these extremes as the scaling derives them (the ranges
// are not touched).
void Set_Factors_And_Labels(Overlay_State& s, double x_extent, double y_extent, int axis_group);

// OL_X_Scale and OL_Y_Scale from the plot rectangle and the ranges; 0 for a zero range.
void Set_Scales(Overlay_State& s);

// The file's y extent is within ten times the overlay's reference span.
bool Fits_Scale(const Overlay_State& s, const Extremes& e);

// A value with the decimals, followed by the unit ("6.000e-1"); as a range box shows it.
std::string Range_Text(double value, int decimals, const std::string& unit);

// The frozen limits read back from the four boxes (in ".dao" units) applied: the x limits
// follow the present axis direction, the y limits run upward, then factors, units, labels,
// ranges and scales as the scaling derives them, and OL_Y_Span. Tells which pairs of boxes
// were exchanged.
struct Limit_Swaps {
    bool x = false, y = false;
};
Limit_Swaps Apply_Frozen_Limits(Overlay_State& s, double left, double right, double lower,
                                double upper);

// The plot rectangle of the window image and of a printer page; scales recomputed.
void Set_Screen_Rect(Overlay_State& s, int image_left, int image_top, int image_width,
                     int image_height);
void Set_Printer_Rect(Overlay_State& s, int page_width, int page_height);

// ---- mouse ---------------------------------------------------------------------------------

// The position read-out "x : y" (each with 4 decimals, cut to 6 characters) for a pointer
// within the plot rectangle widened by 5; nothing outside it.
std::optional<std::string> Position_Text(const Overlay_State& s, int x, int y);
// A point clamped to the plot rectangle widened by 5.
Pixel Clamp_To_Plot(const Overlay_State& s, int x, int y);
// The rubber band from (x1, y1) to (x2, y2) taken as the new ranges when its x span exceeds
// 0.1 axis units and its y span 0.01 × OL_Y_Span; false (nothing changed) otherwise.
bool Zoom_To(Overlay_State& s, int x1, int y1, int x2, int y2);

// ---- geometry ------------------------------------------------------------------------------

enum class Surface { Screen, Printer, Page };

struct Legend_Entry {
    int file = 0; // 1..OL_Count
    Text_Item text;
    std::optional<Pixel> symbol; // where the file's symbol goes, with symbols on
};

struct Overlay_Frame {
    Pixel_Rect clear_rect; // filled white (screen and printer)
    Pixel_Rect frame_rect;
    std::vector<Pixel_Line> ticks;
    std::array<Text_Item, 5> x_texts, y_texts;
    std::vector<Pixel_Line> grid;
    Text_Item x_label, y_label, title;
    std::vector<Legend_Entry> legend;
};

// The frame of the overlay on a surface. Screen: image_left and image_height place the
// legend row. Page: the plot rectangle of the state is the page's.
Overlay_Frame Frame_Of(const Overlay_State& s, Surface surface, int image_left = 0,
                       int image_height = 0);

// The strokes of symbol n (1..10) at (x, y) with size unit d (1 screen, 2 printer, 3 page);
// nothing for other numbers.
std::vector<Pixel_Line> Symbol_Lines(int n, int x, int y, int d);

struct Overlay_Curve {
    Polyline_Set lines;
    std::vector<Pixel> symbols; // points k > 0, k a multiple of the interval, with symbols on
    std::vector<Pixel> crosses; // page only, with point crosses asked for
};
// Every surface joins the points and clips the lines to the plot rectangle widened by 3, as
// the screen does (a curve that crosses the frame is drawn up to it); the screen and printer
// skip point 0, the page joins it too. Symbols only at points seen (on the page inside the
// rectangle, bounds included, where its crosses stand too).
Overlay_Curve Curve_Of(const Overlay_State& s, const std::vector<Dao_Point>& points,
                       Surface surface, bool crosses = false);

} // namespace overlay
