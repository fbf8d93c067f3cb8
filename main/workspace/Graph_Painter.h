// Paints an experiment window's plot over a QPainter: the window's image, the printer page or
// a PDF page alike. All positions come from the core (graph_geometry.h); this class only sets
// pens, fonts and clipping and paints what the core returns.
//
// The printer protocol: the print job sets the window's To_Printer, paints one plot with a
// painter on the printer and lets the curve routine that ends the plot clear the flag again,
// so that every later drawing is laid out for the screen. While the flag is set the frame
// uses the printer layout (labels further out, no channel legend) and the peak marks scale
// with the page.
#pragma once

#include "records/app_globals.h"
#include "records/exp_data.h"

#include <QPoint>
#include <optional>

class QPainter;
struct Curve_Trace;
struct Live_Plot;
struct Page_Geometry;
struct Text_Item;

// Paints a placed text with the painter's font and pen: the anchor says which point of the
// text's box (x, y) is; a rotated text reads upwards, its top edge at x, centred on y.
void Draw_Text_Item(QPainter& p, const Text_Item& item);

class Graph_Painter {
public:
    // Paints on canvas the plot of window w, reading the slot's second-channel arrays in g.
    // With a page the frame, the peak marks and the line widths follow the page's layout
    // (the printed page and the PDF page alike); the page must outlive the painter.
    Graph_Painter(QPainter& canvas, Exp_Data& w, const App_Globals& g,
                  const Page_Geometry* page = nullptr);

    // Clears the plot area and draws frame, ticks, tick texts, grid, axis labels, title and
    // channel legend; keeps X_Step and the tick decimals.
    void Draw_Graph_Frame();
    // The general redraw: frame, peak marks and data curves (the frame alone without data).
    void Draw_Graph();
    // CA and MCCA: frame and the curve of the view (Reg_On); nothing for other techniques.
    void Draw_CA_Graph();
    // CV and MCCV: frame and the plain or transformed curve (View).
    void Draw_CV_Graph();
    // The data curves of the technique and channel view.
    void Draw_Data_Curve();
    // One segment (Plot_G().Current_Segment), with the whole curve in silver behind it.
    void Draw_CV_Segment(bool background);
    // Alt_Y against X_Data.
    void Draw_Alt_Curve();
    // Alt_Y against Alt_X in two pieces, with the step regression lines.
    void Draw_Q_SqrtT_Curve();
    void Draw_I_InvSqrtT_Curve();
    // The marks, baselines and hatching of the shown channel's peaks.
    void Draw_Peaks();

    // What the window draws when shown or resized: the running window its points so far,
    // CA and MCCA by their view, CV in a transformed view by Draw_CV_Graph, every other plot
    // by Draw_Graph.
    void Draw_By_Technique();
    // The segment view of the peak and segment dialogs: frame, the current segment over the
    // silver curve, and the peak marks.
    void Draw_Segment_View();

    // The live plot: the points received since the last call, from Last_Plotted on, and
    // Last_Plotted moved. Returns the pixel of the last point drawn (for the mouse readout),
    // nothing when there was no new point. Costs in proportion to the new points only.
    std::optional<QPoint> Plot_New_Points();

private:
    void paint_curves(const std::vector<Curve_Trace>& curves);
    // The live plot's curves, clipped as every curve is.
    void paint_live(const Live_Plot& live);
    // The running window's plot during its run, the frame and the points received so far:
    // false, drawing nothing, for any other window.
    bool draw_run_in_progress();
    void draw_text(const Text_Item& item);
    void set_font(const Font_Spec& font_spec, int size);
    int page_unit() const;

    QPainter& p_;
    Exp_Data& w_;
    const App_Globals& g_;
    const Page_Geometry* page_ = nullptr;
};
