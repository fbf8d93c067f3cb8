// Geometry of an experiment window's plot, with no drawing: the pixel mapping and clipping,
// the frame (tick positions, tick texts and their decimals, grid and zero lines, axis labels,
// title, channel legend), the curves of each technique and view as clipped pixel polylines,
// the incremental live plot and the peak marks. The painter (Graph_Painter) only paints
// what these functions return, on the window image, the printer page or a PDF page alike.
#pragma once

#include "records/app_globals.h"
#include "records/exp_data.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// ---- program-wide plot state -------------------------------------------------------------

struct Plot_Globals {
    int16_t X_Tick_Decimals = 0; // chosen by the last frame drawn
    int16_t Y_Tick_Decimals = 0;
    // The CV/MCCV segment shown by the segment and peak views; −1 all segments. Left at the
    // last segment drawn by the data curve, −1 after the general redraw's peak step.
    int16_t Current_Segment = -1;
    // The segment dialog is showing: the peak marks of every shown segment are drawn.
    bool Segment_Dialog_Showing = false;
};

Plot_Globals& Plot_G();
void Reset_Plot_Globals();

// ---- pixels ------------------------------------------------------------------------------

// A pixel position, always within the 16-bit range the drawing keeps.
struct Pixel {
    int x = 0, y = 0;
    bool operator==(const Pixel& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Pixel& o) const { return !(*this == o); }
};

// Inclusive pixel rectangle.
struct Pixel_Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool contains(double x, double y) const {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
};

struct Pixel_Line {
    Pixel from, to;
    bool operator==(const Pixel_Line& o) const { return from == o.from && to == o.to; }
};

// Curves are clipped this many pixels beyond the plot rectangle.
constexpr int Clip_Margin = 3;

// A pixel coordinate brought into the 16-bit range (NaN gives 0).
int Clamp_Pixel(double v);

// Clips the segment (x0, y0)–(x1, y1) to the rectangle; false when nothing of it is inside.
// A segment wholly inside is returned unchanged.
bool Clip_Segment(const Pixel_Rect& r, double& x0, double& y0, double& x1, double& y1);

// The segment clipped to r, rounded to pixels; nothing when it lies outside.
std::optional<Pixel_Line> Clipped_Line(const Pixel_Rect& r, double x0, double y0, double x1,
                                       double y1);

// ---- mapping -----------------------------------------------------------------------------

// x = (Plot_Right − Plot_Left) / (X_Max − X_Min), y = (Plot_Bottom − Plot_Top) / (Y_Max − Y_Min);
// a zero span gives a scale of 0 (every value on the left or bottom edge) instead of a
// division by zero.
double X_Scale_Of(const Exp_Data& w);
double Y_Scale_Of(const Exp_Data& w);

// Data units to pixels, as every drawing routine recomputes it on entry.
struct Plot_Mapping {
    Pixel_Rect plot; // Plot_Left, Plot_Top, Plot_Right, Plot_Bottom
    double x_min = 0, y_min = 0;
    double x_scale = 0, y_scale = 0;

    // Plot_Left + round((x − X_Min) × X_Scale) and Plot_Bottom − round((y − Y_Min) × Y_Scale),
    // rounded half to even, not yet clamped (a far zoom gives values beyond 16 bits).
    double col(double x) const;
    double row(double y) const;
    // The same, clamped into the 16-bit range.
    Pixel to_pixel(double x, double y) const;
    // The plot rectangle widened by Clip_Margin.
    Pixel_Rect clip() const;
};

// The mapping of the window's current rectangle and ranges (scales computed afresh).
Plot_Mapping Mapping_Of(const Exp_Data& w);
// Recomputes X_Scale and Y_Scale of the window and returns its mapping.
Plot_Mapping Make_Mapping(Exp_Data& w);

// ---- traced curves -----------------------------------------------------------------------

// Pixel polylines, flat: piece k is points[starts[k] .. starts[k+1]) (the last up to the
// end). Every piece has at least two points; consecutive equal pixels are merged.
struct Polyline_Set {
    std::vector<Pixel> points;
    std::vector<size_t> starts;

    size_t piece_count() const { return starts.size(); }
    size_t piece_begin(size_t k) const { return starts[k]; }
    size_t piece_end(size_t k) const {
        return k + 1 < starts.size() ? starts[k + 1] : points.size();
    }
    bool empty() const { return starts.empty(); }
};

// Follows a pen through data points with move-to and line-to, as a plot routine walks a
// curve, and keeps what is visible within the clip rectangle: the clipped polylines and,
// when asked, the centres of the point crosses.
class Curve_Tracer {
public:
    Curve_Tracer(const Plot_Mapping& mapping, bool crosses);

    void move_to(double x, double y);
    void line_to(double x, double y);

    const Polyline_Set& lines() const { return lines_; }
    // Centres of the crosses near enough to the clip rectangle to be seen.
    const std::vector<Pixel>& crosses() const { return crosses_; }
    // The pen position (clamped), once the pen has been placed.
    std::optional<Pixel> pen() const;

    // Moves the result out (the tracer is spent).
    Polyline_Set take_lines() { return std::move(lines_); }
    std::vector<Pixel> take_crosses() { return std::move(crosses_); }

private:
    void add_cross(double px, double py);
    void append(double x0, double y0, double x1, double y1);

    Plot_Mapping m_;
    Pixel_Rect clip_;
    bool with_crosses_;
    bool has_pen_ = false;
    double pen_x_ = 0, pen_y_ = 0; // pixels, unclamped
    bool open_ = false;            // the last piece ends at the pen
    Polyline_Set lines_;
    std::vector<Pixel> crosses_;
};

// The four line segments of a point cross at (px, py): (px − 4, py)–(px + 4, py) and
// (px, py − 3)–(px, py + 3).
std::array<Pixel_Line, 2> Cross_Lines(Pixel p);

// ---- frame -------------------------------------------------------------------------------

// Where a text stands relative to its anchor point.
enum class Text_Anchor { Top_Left, Top_Right, Top_Center, Bottom_Center };

struct Text_Item {
    std::string text;
    int x = 0, y = 0;
    Text_Anchor anchor = Text_Anchor::Top_Center;
    bool rotated = false; // turned by 90° (reads upwards), centred on (x, y) along its length,
                          // its top edge at x (its bottom edge with Bottom_Center)
    // Above zero: the text is centred vertically in a box this high whose top is y, and a
    // text taller than the box starts at its top (never above it).
    int box_height = 0;
    // The text holds a path's bytes (with the program's ASCII words): shown as the name was
    // typed, not as 8-bit text.
    bool path = false;
};

// Multiplier from x data units to the units of the x tick labels, by technique: 1 for the
// potential axes; the time per point of the time techniques; for CA, MCCA and DSCP the sample
// interval (in ms when the time unit is ms); 1 for the transformed CA views 2 and 3.
double X_Step_Of(const Exp_Data& w);

// The decimals of the x tick texts for the technique; x_step is the tick step in data units.
int16_t X_Tick_Decimals_Of(int tech, double x_step, double X_Step);
// The decimals of the y tick texts; y_step is the tick step in axis units.
int16_t Y_Tick_Decimals_Of(double y_step, double FS_Value);

// A value in fixed point with the given decimals ("-" for negatives, never "-0.0"), cut to
// its first 10 characters. Independent of the locale.
std::string Tick_Text(double value, int decimals);

// Counts to the y axis unit: c × 2 × FS_Value / Count_Span (0 for a zero span).
double Count_To_Axis(const Exp_Data& w, double counts);

// The y axis shows the transformed CA units as they stand (CA, MCCA with Reg_On 1..3).
bool Y_Axis_Transformed(const Exp_Data& w);

// The view a window shows instead of its current, asked of the technique's group in the
// technique table, never of a list of codes:
// - Semi_View_Shown: the record's View (1 semi-integral, 2 semi-derivative) of a technique
//   with semi views; a two-channel window shows it only with one channel shown. 0 otherwise.
// - CA_View_Shown: the record's Reg_On (1..3, or any other value the record holds) of a
//   technique with the CA views; 0 otherwise.
// - In_Transformed_View: either is not 0. The zoom commands and the mouse zoom leave such a
//   view alone, and every redraw, print and report draws it, not the current.
int16_t Semi_View_Shown(const Exp_Data& w);
int16_t CA_View_Shown(const Exp_Data& w);
bool In_Transformed_View(const Exp_Data& w);
// Ends a semi view (View := 0): the window shows its current again. Nothing for a technique
// without semi views.
void End_Semi_View(Exp_Data& w);

struct Frame_Geometry {
    Pixel_Rect clear_rect; // filled white, no border
    Pixel_Rect frame_rect; // Axes_Color border, white inside

    double X_Step = 1.0;
    int16_t X_Tick_Decimals = 0, Y_Tick_Decimals = 0;
    std::array<int, 5> x_ticks{}, y_ticks{};      // columns, rows (y_ticks[0] the bottom)
    std::array<double, 5> x_values{}, y_values{}; // shown values (x already × X_Step)
    std::vector<Pixel_Line> tick_marks;           // 20 short lines, Axes_Color
    std::array<Text_Item, 5> x_tick_texts, y_tick_texts;
    std::vector<Pixel_Line> grid_lines; // dotted, Grid_Color
    Text_Item x_label, y_label, title;
    bool clear = true;           // the clearing rectangle is filled (never on a page)
    int title_size_increase = 0; // points added to the title font's size
    bool legend = false;         // MCA, MCCV, MCCA on the screen
    Pixel_Line legend_ch1, legend_ch2;
    Text_Item legend_ch1_text, legend_ch2_text;
};

// The frame of the window's plot: on the printer layout while To_Printer is set.
Frame_Geometry Compute_Frame(const Exp_Data& w);

// ---- the plot on a page ------------------------------------------------------------------

// A page the plot is laid out on, printed or saved as PDF alike. The page's layout is given
// in tenths of a millimetre from the page's top-left corner; `unit` is the device units of
// one tenth (1 on a 254-dpi PDF page, resolution / 254 on a printer), so that every offset
// scales with the page and the layout is the same at any resolution.
struct Page_Geometry {
    double unit = 1.0;
    Pixel_Rect plot; // device units: 350, 200, width − 200, (height − 400) / 2 in tenths
    Pixel_Rect page; // the whole page, device units

    // Tenths of a millimetre in device units, rounded.
    int dev(double tenths) const;
};

// The plot on a page of width × height device units, `unit` device units per tenth of a
// millimetre.
Page_Geometry Page_Geometry_Of(int width, int height, double unit);

// The frame of the window's plot laid out on the page: no clearing rectangle; the frame
// 1 mm outside the plot; x tick texts centred in (x − 10 mm, B + 1.5 mm)–(x + 10 mm,
// B + 4.5 mm); y tick texts left-aligned and vertically centred in (L − 14 mm, y − 1.7 mm)–
// (L + 6 mm, y + 0.3 mm); the x label centred in (m − 30 mm, B + 8 mm)–(m + 30 mm, B + 10 mm);
// the y label turned, its foot at L − 17 mm; the title (4 points larger) centred in (m − 40 mm,
// T − 8 mm)–(m + 40 mm, T − 6 mm); the channel legend of MCA, MCCV and MCCA below the plot.
// Ticks, values, decimals and grid as for the window (Compute_Frame).
Frame_Geometry Compute_Page_Frame(const Exp_Data& w, const Page_Geometry& page);
// Keeps what a frame drawing chooses: X_Step in the window, the tick decimals in Plot_G().
void Apply_Frame(Exp_Data& w, const Frame_Geometry& f);

// ---- curves ------------------------------------------------------------------------------

enum class Curve_Color { Graph, Black, Blue, Silver };

struct Curve_Trace {
    Curve_Color color = Curve_Color::Graph;
    bool dotted = false;
    Polyline_Set lines;
    std::vector<Pixel> crosses;
};

// The data curves of the window's technique and channel view (the data-curve routine),
// with the point crosses when Show_Points is set. Sets Plot_G().Current_Segment for CV and
// MCCV channel views 0 and 1 (left at the last segment drawn).
std::vector<Curve_Trace> Data_Curves(const Exp_Data& w, const App_Globals& g);

// One CV segment (Plot_G().Current_Segment), optionally over the whole curve in silver.
std::vector<Curve_Trace> CV_Segment_Curves(const Exp_Data& w, bool background);
// The indices drawn for segment s: first..last inclusive (point 0 never); nothing for a
// segment outside 1..Segments.
std::optional<std::pair<int32_t, int32_t>> CV_Segment_Span(const Exp_Data& w, int s);
// CV/MCCV: Segments of the record; every other technique, and points shown by number, 1.
int Segment_Count(const Exp_Data& w);

// The colour of a transformed view's measured curve: channel 2's (black, as its data view
// and the CH1/CH2 legend draw it) for MCCV and MCCA showing channel 2, else the graph's.
Curve_Color Transformed_Curve_Color(const Exp_Data& w);
// Alt_Y against X_Data, points 1..Points_Expected, in Transformed_Curve_Color.
std::vector<Curve_Trace> Alt_Curve(const Exp_Data& w);

// Alt_Y against Alt_X in the two pieces of the two steps, with the two regression lines of
// the Q vs sqrt(T) view (inverse false) or of the I vs 1/sqrt(T) view (inverse true): the
// dotted lines first, the measured curve after them (painted over the lines).
std::vector<Curve_Trace> Step_Regression_Curves(const Exp_Data& w, bool inverse);

// ---- live plot ---------------------------------------------------------------------------

struct Live_Plot {
    std::vector<Curve_Trace> curves; // Graph colour, then black, then blue
    std::optional<Pixel> last_point; // pixel of the last point of the first curve
    int32_t new_last = 0;            // the value Last_Plotted takes
    bool anything = false;           // there were new points
};

// The points received since the last call (Last_Plotted .. Point_Index, halved for the
// techniques with two samples per point), continuing each curve from the last point drawn.
// Costs a pass over the new points only. Does not change the window; the caller stores
// new_last in Last_Plotted.
Live_Plot Plot_New_Points_Geometry(const Exp_Data& w, const App_Globals& g);

// The window shows its own run in progress (running, its data not yet kept): a redraw of it
// is the frame and the points drawn so far, never the frame alone.
bool Shows_Run_In_Progress(const Exp_Data& w, const App_Globals& g);
// The live plot's curves through every point drawn so far (1 .. Last_Plotted): the redraw of
// a run in progress, from which the live plot goes on.
Live_Plot Received_Points_Geometry(const Exp_Data& w, const App_Globals& g);

// ---- peak marks --------------------------------------------------------------------------

struct Peak_Mark {
    int number = 0;                // the n of "[n]"
    std::vector<Pixel_Line> arrow; // shaft and two barbs, arrow_color
    Curve_Color arrow_color = Curve_Color::Black;
    Text_Item label;                  // "[n]", black
    std::vector<Pixel_Line> baseline; // black
    std::vector<Pixel_Line> hatch;    // grey
};

// The marks of the shown channel's peaks: arrows, "[n]" labels, baselines and, with
// Paint_Peaks, the hatching. unit: 1 on the screen, the page height / 1000 on the printer.
// Lines are already clipped to the plot rectangle widened by Clip_Margin.
std::vector<Peak_Mark> Peak_Marks(const Exp_Data& w, int unit);
// The same marks on a page: blue arrows from 0.5 to 2.5 mm off the peak with barbs 0.8 mm
// aside at 1.5 mm, the "[n]" label centred on the peak's column with its top 2.8 mm below
// the peak (a peak pointing down) or 7.8 mm above it.
std::vector<Peak_Mark> Page_Peak_Marks(const Exp_Data& w, const Page_Geometry& page);

// ---- small window steps ------------------------------------------------------------------

// The general redraw's peak step, before the marks are drawn: false when no marks are due.
// For MCCV showing one channel it rebuilds Y_Data from that channel (× Sign).
bool Prepare_Peak_Step(Exp_Data& w, const App_Globals& g);

// The point-cross toggle: false (nothing changes) for CA or MCCA in a transformed view;
// otherwise Show_Points is inverted and the window is to be redrawn.
bool Toggle_Show_Points(Exp_Data& w);
