/*
 * Paints an experiment window's plot through a QPainter, using layouts computed elsewhere from the
 * window's data. Draw_Graph_Frame computes the frame, writes it back into the window and paints
 * it. The curve routines then build a mapping from the window, clip to its plot area and paint the
 * traces that the geometry functions return. Draw_By_Technique chooses among these by technique
 * and view. The routines that end a plot clear To_Printer. Plot_New_Points paints only the points
 * after Last_Plotted and then advances it.
 */
#include "workspace/Graph_Painter.h"

#include "records/golb_var.h"
#include "records/technique_table.h"
#include "workspace/Qt_Text.h"
#include "workspace/Rotated_TextOut.h"
#include "workspace/graph_geometry.h"
#include "workspace/window_layout.h"

#include <QFont>
#include <QFontMetrics>
#include <QLine>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <array>
#include <vector>

using namespace golb;

namespace {

// Saves the painter's state and gives it back however the scope is left.
class Painter_State {
public:
    // Saves the painter's state on construction and restores it on destruction, so clip
    // rectangles, pens and fonts set in a scope are undone on every exit path.
    explicit Painter_State(QPainter& p) : p_(p) { p_.save(); }
    ~Painter_State() { p_.restore(); }
    Painter_State(const Painter_State&) = delete;
    Painter_State& operator=(const Painter_State&) = delete;

private:
    QPainter& p_;
};

QColor rgb(Color_Value c) {
    return QColor(static_cast<QRgb>(c));
}

QPen line_pen(const QColor& c, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(c, 0, style); // cosmetic: one device pixel, as the plot's lines always are
    return pen;
}

QLine q_line(const Pixel_Line& l) {
    return QLine(l.from.x, l.from.y, l.to.x, l.to.y);
}

QRect clip_rect(const Plot_Mapping& m) {
    const Pixel_Rect c = m.clip();
    return QRect(QPoint(c.left, c.top), QPoint(c.right, c.bottom));
}

constexpr std::array<bool, 5> all_shown = {true, true, true, true, true};

// The room each of five placed texts takes along the x axis (horizontal) or the y axis, with
// the painter's font, and which of them to draw so that none runs into the next.
std::array<bool, 5> texts_apart(const QFontMetrics& fm, const std::array<Text_Item, 5>& texts,
                                bool horizontal) {
    // Each text gets a span [from, to) along the axis. For example, a Top_Center text at x = 100
    // that is 40 wide spans 80 to 120. Horizontal spans are compared with a space's width as the
    // gap, and vertical spans with no gap.
    std::array<int, 5> from{}, to{};
    for (size_t i = 0; i < texts.size(); ++i) {
        const Text_Item& t = texts[i];
        if (horizontal) {
            const int width = fm.horizontalAdvance(To_Q(t.text));
            switch (t.anchor) {
            case Text_Anchor::Top_Left:
                from[i] = t.x;
                break;
            case Text_Anchor::Top_Right:
                from[i] = t.x - width;
                break;
            case Text_Anchor::Top_Center:
            case Text_Anchor::Bottom_Center:
                from[i] = t.x - width / 2;
                break;
            }
            to[i] = from[i] + width;
        } else {
            // On the y axis a Bottom_Center text lies above y, and any other anchor lies below it.
            from[i] = t.anchor == Text_Anchor::Bottom_Center ? t.y - fm.height() : t.y;
            to[i] = from[i] + fm.height();
        }
    }
    return window_layout::Tick_Texts_Shown(from, to, horizontal ? fm.horizontalAdvance(' ') : 0);
}

} // namespace

Graph_Painter::Graph_Painter(QPainter& canvas, Exp_Data& w, const App_Globals& g,
                             const Page_Geometry* page)
    : p_(canvas), w_(w), g_(g), page_(page) {}

int Graph_Painter::page_unit() const {
    // The unit is 1 on the screen or without a device. On a printer it is the device height
    // divided by 1000, at least 1; for example, a height of 6600 gives 6.
    if (!w_.To_Printer || !p_.device()) return 1;
    return std::max(1, p_.device()->height() / 1000);
}

void Graph_Painter::set_font(const Font_Spec& font_spec, int size) {
    QFont f(To_Q(font_spec.Name));
    // Callers pass the size minus 1 or minus 3, so a small font size could reach zero; the size is
    // clamped to at least 1.
    f.setPointSize(std::max(1, size));
    f.setBold(font_spec.Style & Font_Bold);
    f.setItalic(font_spec.Style & Font_Italic);
    f.setUnderline(font_spec.Style & Font_Underline);
    f.setStrikeOut(font_spec.Style & Font_StrikeOut);
    p_.setFont(f);
    // Every set_font replaces the pen as well, so a line pen must be set after it, and callers
    // keep a copy of this pen to restore it for texts.
    p_.setPen(rgb(font_spec.Color)); // text takes the font's colour
}

void Draw_Text_Item(QPainter& p, const Text_Item& item) {
    const QString text = item.path ? Path_Text(item.text) : To_Q(item.text);
    const QFontMetrics fm = p.fontMetrics();
    const int width = fm.horizontalAdvance(text);
    if (item.rotated) {
        // Reads upwards, centred on y along its length; its top edge at x, or with a
        // bottom anchor its bottom edge (the text lies left of x).
        const int x = item.anchor == Text_Anchor::Bottom_Center ? item.x - fm.height() : item.x;
        // Starting at y + width/2 and reading upwards centres the text on y. For example, a text
        // 60 wide at y = 200 starts at 230.
        Rotated_TextOut(p, x, item.y + width / 2, text, 900);
        return;
    }
    int top = item.y;
    // A box height centres the line vertically in the box: with a box of 30 and a font height of
    // 14, the top moves down by 8.
    if (item.box_height > 0) top += std::max(0, (item.box_height - fm.height()) / 2);
    int x = item.x, baseline = top + fm.ascent();
    switch (item.anchor) {
    case Text_Anchor::Top_Left:
        break;
    case Text_Anchor::Top_Right:
        x -= width;
        break;
    case Text_Anchor::Top_Center:
        x -= width / 2;
        break;
    case Text_Anchor::Bottom_Center:
        x -= width / 2;
        // The text sits above y: its descent ends exactly at y.
        baseline = item.y - fm.descent();
        break;
    }
    p.drawText(x, baseline, text);
}

void Graph_Painter::draw_text(const Text_Item& item) {
    Draw_Text_Item(p_, item);
}

void Graph_Painter::paint_curves(const std::vector<Curve_Trace>& curves) {
    // Both buffers are reused for every curve, so they are not allocated again for each trace.
    std::vector<QPoint> points;
    std::vector<QLine> crosses;
    for (const Curve_Trace& c : curves) {
        QColor color;
        switch (c.color) {
        case Curve_Color::Graph:
            color = rgb(w_.Graph_Color);
            break;
        case Curve_Color::Black:
            color = Qt::black;
            break;
        case Curve_Color::Blue:
            color = Qt::blue;
            break;
        case Curve_Color::Silver:
            color = QColor(0xC0, 0xC0, 0xC0);
            break;
        }
        if (c.dotted) {
            // Dashes long and far enough apart that a curve under the line still shows, at
            // the same size on the screen and on a page.
            QPen pen(color);
            // On a page the dash is twice the page unit, at least 1 pixel wide; for example, a
            // unit of 3 gives 6. On the screen it is 1 pixel wide.
            pen.setWidthF(page_ ? std::max(1.0, 2 * page_->unit) : 1.0);
            pen.setDashPattern({4.0, 4.0});
            pen.setCapStyle(Qt::FlatCap);
            p_.setPen(pen);
        } else if (page_) {
            // A tenth of a millimetre on a page, whatever the device's resolution.
            QPen pen(color);
            pen.setWidthF(std::max(1.0, page_->unit));
            p_.setPen(pen);
        } else {
            p_.setPen(line_pen(color));
        }

        // All points are converted once, and each piece is drawn as its own polyline from
        // piece_begin to piece_end, so no line joins one piece to the next.
        points.resize(c.lines.points.size());
        for (size_t i = 0; i < points.size(); ++i)
            points[i] = QPoint(c.lines.points[i].x, c.lines.points[i].y);
        for (size_t k = 0; k < c.lines.piece_count(); ++k) {
            const size_t begin = c.lines.piece_begin(k);
            p_.drawPolyline(points.data() + begin, static_cast<int>(c.lines.piece_end(k) - begin));
        }

        if (!c.crosses.empty()) {
            crosses.clear();
            for (const Pixel& centre : c.crosses)
                for (const Pixel_Line& l : Cross_Lines(centre))
                    crosses.push_back(q_line(l));
            // All crosses of one curve are drawn in a single call, two lines per cross.
            p_.drawLines(crosses.data(), static_cast<int>(crosses.size()));
        }
    }
}

// ---- frame -------------------------------------------------------------------------------

void Graph_Painter::Draw_Graph_Frame() {
    // The frame comes from the page layout when a page is given and from the window layout
    // otherwise. Apply_Frame writes the result into the window before anything is painted.
    const Frame_Geometry f = page_ ? Compute_Page_Frame(w_, *page_) : Compute_Frame(w_);
    Apply_Frame(w_, f);
    Painter_State state(p_);
    // Clipping is turned off so that ticks, labels and the title outside the plot area still
    // paint, whatever clip the caller left.
    p_.setClipping(false);

    if (f.clear) {
        const Pixel_Rect& c = f.clear_rect;
        p_.fillRect(QRect(c.left, c.top, c.right - c.left, c.bottom - c.top), Qt::white);
    }
    const Pixel_Rect& r = f.frame_rect;
    p_.setPen(line_pen(rgb(w_.Axes_Color)));
    p_.setBrush(Qt::white);
    // With a one-pixel pen drawRect covers one pixel past the width and height, so subtracting 1
    // keeps the outline within frame_rect's right and bottom edges.
    p_.drawRect(QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1));
    p_.setBrush(Qt::NoBrush);

    for (const Pixel_Line& l : f.tick_marks)
        p_.drawLine(q_line(l));

    set_font(w_.Tick_Font, w_.Tick_Font.Size - 1);
    // A small window on the screen keeps the tick texts that do not run into each other.
    const bool screen = !w_.To_Printer && !page_;
    // On a printer or a page, every tick text is drawn.
    const auto x_shown = screen ? texts_apart(p_.fontMetrics(), f.x_tick_texts, true) : all_shown;
    const auto y_shown = screen ? texts_apart(p_.fontMetrics(), f.y_tick_texts, false) : all_shown;
    for (size_t i = 0; i < f.x_tick_texts.size(); ++i)
        if (x_shown[i]) draw_text(f.x_tick_texts[i]);
    for (size_t i = 0; i < f.y_tick_texts.size(); ++i)
        if (y_shown[i]) draw_text(f.y_tick_texts[i]);

    if (!f.grid_lines.empty()) {
        p_.setPen(line_pen(rgb(w_.Grid_Color), Qt::DotLine));
        for (const Pixel_Line& l : f.grid_lines)
            p_.drawLine(q_line(l));
    }

    set_font(w_.Label_Font, w_.Label_Font.Size);
    // A small window on the screen leaves out an axis label that its image cannot hold whole.
    const QPaintDevice* device = p_.device();
    const QFontMetrics fm = p_.fontMetrics();
    // On a printer or a page every label fits. A rotated label is checked only along its length,
    // against the device height. A flat label is checked on both axes.
    const auto fits = [&](const Text_Item& t) {
        if (!screen || !device) return true;
        const int length = fm.horizontalAdvance(To_Q(t.text));
        if (t.rotated) // reads upwards, centred on y
            return window_layout::Label_Fits(t.y - length / 2, t.y - length / 2 + length,
                                             device->height());
        return window_layout::Label_Fits(t.x - length / 2, t.x - length / 2 + length,
                                         device->width()) &&
               window_layout::Label_Fits(t.y, t.y + fm.height(), device->height());
    };
    if (fits(f.x_label)) draw_text(f.x_label);
    if (fits(f.y_label)) draw_text(f.y_label);

    // The title is drawn at its font size plus the increase that the frame geometry gives.
    set_font(w_.Title_Font, w_.Title_Font.Size + f.title_size_increase);
    draw_text(f.title);

    if (f.legend) {
        // The legend text is 6 points in the title font. Channel 1's sample line takes the graph
        // colour and channel 2's is black, and the text pen from set_font is put back before each
        // text.
        set_font(w_.Title_Font, 6);
        const QPen text_pen = p_.pen();
        p_.setPen(line_pen(rgb(w_.Graph_Color)));
        p_.drawLine(q_line(f.legend_ch1));
        p_.setPen(text_pen);
        draw_text(f.legend_ch1_text);
        p_.setPen(line_pen(Qt::black));
        p_.drawLine(q_line(f.legend_ch2));
        p_.setPen(text_pen);
        draw_text(f.legend_ch2_text);
    }
}

// ---- whole plots ---------------------------------------------------------------------------

bool Graph_Painter::draw_run_in_progress() {
    // Only for a window that shows a run in progress. It clears To_Printer itself because no curve
    // routine ends this plot.
    if (!Shows_Run_In_Progress(w_, g_)) return false;
    Draw_Graph_Frame();
    paint_live(Received_Points_Geometry(w_, g_));
    w_.To_Printer = false;
    return true;
}

void Graph_Painter::Draw_Graph() {
    // The running window (MCA's Zoom Out during its run): what it has received so far.
    if (draw_run_in_progress()) return;
    Draw_Graph_Frame();
    if (!w_.Has_Data) {
        // No curve routine ends this plot: the printer layout ends here.
        w_.To_Printer = false;
        return;
    }
    // Peak marks are painted before the data curve, so the curve lies over them.
    if (Prepare_Peak_Step(w_, g_)) Draw_Peaks();
    Draw_Data_Curve();
}

void Graph_Painter::Draw_CA_Graph() {
    const int tech = w_.EXParameters.Tech;
    if (tech != Tech_CA && tech != Tech_MCCA) return;
    // Reg_On picks the view; an unknown value leaves only the frame and clears the printer flag.
    const int16_t reg = tech == Tech_CA ? w_.CAParameters.Reg_On : w_.MCCAParameters.Reg_On;
    Draw_Graph_Frame();
    switch (reg) {
    case 0:
        Draw_Data_Curve();
        break;
    case 1:
        Draw_Alt_Curve();
        break;
    case 2:
        Draw_Q_SqrtT_Curve();
        break;
    case 3:
        Draw_I_InvSqrtT_Curve();
        break;
    default:
        w_.To_Printer = false;
        break;
    }
}

void Graph_Painter::Draw_CV_Graph() {
    const int tech = w_.EXParameters.Tech;
    // Any other technique uses view 0, the plain data curve.
    const int16_t view = tech == Tech_CV     ? w_.CVParameters.View
                         : tech == Tech_MCCV ? w_.MCCVParameters.View
                                             : 0;
    Draw_Graph_Frame();
    if (view == 0)
        Draw_Data_Curve();
    else if (view == 1 || view == 2)
        Draw_Alt_Curve();
    else
        w_.To_Printer = false;
}

void Graph_Painter::Draw_By_Technique() {
    // The running window (a resize, tile, cascade or the grid during its run): what it has
    // received so far, from which its live plot goes on.
    if (draw_run_in_progress()) return;
    // CA views take precedence; then a shown semi view; otherwise the general plot.
    if (technique::has(w_.EXParameters.Tech, technique::CA_Views))
        Draw_CA_Graph();
    else if (Semi_View_Shown(w_) != 0)
        Draw_CV_Graph();
    else
        Draw_Graph();
}

void Graph_Painter::Draw_Segment_View() {
    Draw_Graph_Frame();
    Draw_CV_Segment(true);
    Draw_Peaks();
}

// ---- curves ------------------------------------------------------------------------------

void Graph_Painter::Draw_Data_Curve() {
    const Plot_Mapping m = Make_Mapping(w_);
    {
        Painter_State state(p_);
        p_.setClipRect(clip_rect(m));
        paint_curves(Data_Curves(w_, g_));
    }
    w_.To_Printer = false;
}

void Graph_Painter::Draw_CV_Segment(bool background) {
    const Plot_Mapping m = Make_Mapping(w_);
    Painter_State state(p_);
    p_.setClipRect(clip_rect(m));
    paint_curves(CV_Segment_Curves(w_, background));
}

void Graph_Painter::Draw_Alt_Curve() {
    const Plot_Mapping m = Make_Mapping(w_);
    {
        Painter_State state(p_);
        p_.setClipRect(clip_rect(m));
        paint_curves(Alt_Curve(w_));
    }
    w_.To_Printer = false;
}

void Graph_Painter::Draw_Q_SqrtT_Curve() {
    const Plot_Mapping m = Make_Mapping(w_);
    {
        Painter_State state(p_);
        p_.setClipRect(clip_rect(m));
        paint_curves(Step_Regression_Curves(w_, false));
    }
    w_.To_Printer = false;
}

void Graph_Painter::Draw_I_InvSqrtT_Curve() {
    const Plot_Mapping m = Make_Mapping(w_);
    {
        Painter_State state(p_);
        p_.setClipRect(clip_rect(m));
        paint_curves(Step_Regression_Curves(w_, true));
    }
    w_.To_Printer = false;
}

void Graph_Painter::Draw_Peaks() {
    const Plot_Mapping m = Make_Mapping(w_);
    // A page takes its marks from the page layout; the screen and the printer without a page scale
    // them by page_unit.
    const std::vector<Peak_Mark> marks =
        page_ ? Page_Peak_Marks(w_, *page_) : Peak_Marks(w_, page_unit());
    // With no marks the routine returns before it touches the clip or the font.
    if (marks.empty()) return;
    Painter_State state(p_);
    p_.setClipRect(clip_rect(m));
    set_font(w_.Title_Font, w_.Title_Font.Size - 3);
    const QPen text_pen = p_.pen();
    const QPen black = line_pen(Qt::black);
    const QPen grey = line_pen(Qt::gray);
    for (const Peak_Mark& mark : marks) {
        // Arrows are blue or black by the mark's colour, baselines are black, hatching is grey,
        // and labels use the font's pen.
        p_.setPen(mark.arrow_color == Curve_Color::Blue ? line_pen(Qt::blue) : black);
        for (const Pixel_Line& l : mark.arrow)
            p_.drawLine(q_line(l));
        p_.setPen(black);
        for (const Pixel_Line& l : mark.baseline)
            p_.drawLine(q_line(l));
        if (!mark.hatch.empty()) {
            p_.setPen(grey);
            for (const Pixel_Line& l : mark.hatch)
                p_.drawLine(q_line(l));
        }
        p_.setPen(text_pen);
        draw_text(mark.label);
    }
}

// ---- live plot ---------------------------------------------------------------------------

void Graph_Painter::paint_live(const Live_Plot& live) {
    const Plot_Mapping m = Make_Mapping(w_);
    Painter_State state(p_);
    p_.setClipRect(clip_rect(m));
    paint_curves(live.curves);
}

std::optional<QPoint> Graph_Painter::Plot_New_Points() {
    const Live_Plot live = Plot_New_Points_Geometry(w_, g_);
    // With nothing new, nothing is painted and Last_Plotted stays where it was.
    if (!live.anything) return std::nullopt;
    paint_live(live);
    // Last_Plotted moves only after the points are painted, so the next call starts after them.
    w_.Last_Plotted = live.new_last;
    // Points may be painted without a last point, and then nothing is returned for the readout.
    if (!live.last_point) return std::nullopt;
    return QPoint(live.last_point->x, live.last_point->y);
}
