// The experiment window's mouse tools, with no drawing: the pixel/data mapping of the
// pointer, the status-bar readout, the clamping of a drag, the rectangle zoom's decision and
// the manual peak tool (picking the point of a segment under the pointer, updating the
// selected peak or inserting a new one from a drawn line). The form feeds it pixel points
// and paints the band; everything it decides comes from here.
#pragma once

#include "records/app_globals.h"
#include "records/exp_data.h"
#include "workspace/graph_geometry.h"

#include <cstdint>
#include <optional>
#include <string>

// ---- program-wide state of the tools -------------------------------------------------------

struct Mouse_Globals {
    int16_t Band_Mode = 2;      // 1 line (manual peak tool), 2 rectangle (zoom), −1 none
    Pixel Band_Start, Band_End; // the band's two ends, pixels of the window image
    bool Manual_Armed = false;  // the next left drag edits a peak (the peak dialog's Update)
    bool Manual_Insert = false; // ... and inserts one (the peak dialog's Insert)
    bool Start_Side = false;    // Sigmoidal update: the press lay before the half-wave point
};

Mouse_Globals& Mouse_G();
void Reset_Mouse_Globals();

// Arms the manual tool for one drag (update, or insert when `insert`), or disarms it.
void Arm_Manual_Tool(bool armed, bool insert);

// ---- mapping ------------------------------------------------------------------------------

// The data x and y (counts) under pixel column px and row py, with the window's scales; not
// rounded. A zero scale gives X_Min or Y_Min.
double Pixel_To_Data_X(const Exp_Data& w, double px);
double Pixel_To_Data_Y(const Exp_Data& w, double py);

// How far beyond the plot rectangle the pointer still counts.
constexpr int Band_Margin = 5;

// The pointer clamped to the plot rectangle widened by Band_Margin: x both ways, y at the
// top, and at the bottom too when `bottom` is set.
Pixel Clamp_To_Plot(const Exp_Data& w, Pixel p, bool bottom = true);

// ---- readout --------------------------------------------------------------------------------

// The readout "x : y" of pixel (x, y), each value cut to 6 characters; nothing (the status
// bar keeps its text) for a window that is neither the active one nor the running one, a
// point beyond the plot rectangle widened by Band_Margin, or a window without scales.
std::optional<std::string> Mouse_Readout(const Exp_Data& w, const App_Globals& g, int x, int y);

// ---- the press ------------------------------------------------------------------------------

// The drag the window accepts: false for a window that is not the active one, CA or MCCA in
// a transformed view, CV in a transformed view, and while a drag is in progress.
bool Accepts_Drag(const Exp_Data& w, const App_Globals& g);

// ---- rectangle zoom ---------------------------------------------------------------------------

struct Zoom_Range {
    int32_t x_min = 0, x_max = 0, y_min = 0, y_max = 0;
};

// Smallest rectangle that zooms: more than this many x units wide and counts high.
constexpr int Zoom_Min_X_Units = 6;
constexpr int Zoom_Min_Counts = 100;

// The range of the rectangle between pixel corners a and b, or nothing when it is not more
// than Zoom_Min_X_Units wide and Zoom_Min_Counts high. Without run data only y changes.
std::optional<Zoom_Range> Rectangle_Zoom(const Exp_Data& w, Pixel a, Pixel b);
// The window's ranges := r and its scales recomputed.
void Apply_Zoom_Range(Exp_Data& w, const Zoom_Range& r);
// The same for real limits, each rounded.
void Apply_Zoom_Range(Exp_Data& w, double x_min, double x_max, double y_min, double y_max);

// ---- the manual peak tool ---------------------------------------------------------------------

// The point of segment s (1-based) under pixel column px: the last point, walking the
// segment from its third point, whose x has not passed the pointer's data x. Past the
// segment's end it is the end − 1 (at the press) or end − 2 (at the release); before its
// first point it is that point. Nothing for a segment outside the data.
std::optional<int32_t> Segment_Point(const Exp_Data& w, int s, int px, bool release);

// The manual tool's point indices of the window.
struct Manual_Points {
    int32_t Manual_Start = 0, Manual_End = 0, Manual_Apex = 0;
};

// What a finished manual drag did.
struct Manual_Result {
    bool changed = false;               // the tables changed: redraw the segment view and list
    int list_mode = 2;                  // 2 the dialog's list, 3 the log too (Sigmoidal)
    int peak_current = 0;               // the selected peak afterwards (the inserted one)
    std::optional<std::string> refusal; // shown to the user; nothing changed
};

constexpr const char* Vertical_Baseline_Message =
    "Error: A baseline can not be vertical. Nothing was changed.";
// The refusal of an insert into a channel whose table is full.
std::string Peak_Table_Full_Message();

// The manual edit of a drag from pixel `press` (on the curve at p.Manual_Start, picked at the
// press) to pixel `release`, on segment Plot_G().Current_Segment: inserts a peak (`insert`)
// or updates peak `peak_current` of the shown channel. The drawn line becomes the peak's
// baseline (Sigmoidal: the start or end tangent, by the side of the press), stored in the
// searched curve's terms so that the marks and the height follow the line as drawn; the
// height, area or half-wave point are recomputed. A vertical line, an insert into a full
// channel or an update without a selected peak change nothing.
Manual_Result Manual_Peak_Edit(Exp_Data& w, const App_Globals& g, Manual_Points& p, Pixel press,
                               Pixel release, bool insert, int peak_current);
