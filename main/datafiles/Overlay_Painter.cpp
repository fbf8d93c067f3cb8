/*
 * Turns the overlay core's computed geometry into QPainter calls for the overlay's frame and for
 * each file's curve. Paint_Frame takes rectangles, ticks, texts, grid and legend from Frame_Of and
 * paints them with the pens and fonts chosen here. Paint_File_Curve reads a file's ".dao" points,
 * gets polyline pieces, crosses and symbols from Curve_Of and paints them. Both save and restore
 * the painter, so the caller's pen, font and clipping are as before. File_Color and Symbol_Unit
 * pick each file's colour and the symbol size for each surface.
 */
#include "datafiles/Overlay_Painter.h"

#include "workspace/Graph_Painter.h"

#include <QFile>
#include <QFont>
#include <QLine>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <vector>

namespace overlay {

namespace {

QLine Q_Line(const Pixel_Line& l) {
    return {l.from.x, l.from.y, l.to.x, l.to.y};
}

QPen Line_Pen(const QColor& color, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(color);
    pen.setStyle(style);
    // Width 0 is Qt's cosmetic pen: one device pixel wide under any transform, so lines stay thin
    // on the printer and the page.
    pen.setWidth(0);
    return pen;
}

QFont Arial(int points) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(points);
    return font;
}

} // namespace

QColor File_Color(const Overlay_State& s, int n) {
    // n counts from 1 and OL_Colors from 0, so file 1 takes OL_Colors[0]; a number outside
    // 1..File_Limit gets black.
    if (s.OL_BW || n < 1 || n > File_Limit) return Qt::black;
    return QColor::fromRgb(OL_Colors[static_cast<size_t>(n - 1)]);
}

int Symbol_Unit(Surface surface) {
    return surface == Surface::Screen ? 1 : surface == Surface::Printer ? 2 : 3;
}

void Paint_Symbol(QPainter& p, int n, int x, int y, int d) {
    for (const Pixel_Line& l : Symbol_Lines(n, x, y, d))
        p.drawLine(Q_Line(l));
}

void Paint_Frame(QPainter& p, const Overlay_State& s, Surface surface, int image_left,
                 int image_height) {
    const Overlay_Frame f = Frame_Of(s, surface, image_left, image_height);
    p.save();
    p.setBrush(Qt::white);
    // Only the screen and the printer get the white clear rectangle; the page is painted over as
    // it is.
    if (surface != Surface::Page) {
        const Pixel_Rect& c = f.clear_rect;
        p.fillRect(c.left, c.top, c.right - c.left, c.bottom - c.top, Qt::white);
    }
    p.setPen(Line_Pen(Qt::black));
    const Pixel_Rect& r = f.frame_rect;
    p.drawRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    p.setFont(Arial(9));
    for (const Pixel_Line& l : f.ticks)
        p.drawLine(Q_Line(l));
    for (const Text_Item& t : f.x_texts)
        Draw_Text_Item(p, t);
    for (const Text_Item& t : f.y_texts)
        Draw_Text_Item(p, t);
    if (!f.grid.empty()) {
        p.setPen(Line_Pen(Qt::gray, Qt::DotLine));
        for (const Pixel_Line& l : f.grid)
            p.drawLine(Q_Line(l));
        p.setPen(Line_Pen(Qt::black));
    }
    Draw_Text_Item(p, f.x_label);
    Draw_Text_Item(p, f.y_label);
    if (surface == Surface::Page) p.setFont(Arial(13));
    Draw_Text_Item(p, f.title);
    p.setFont(Arial(9));
    const int d = Symbol_Unit(surface);
    for (const Legend_Entry& e : f.legend) {
        // Each legend entry's text and symbol take its file's colour, and that pen stays set for
        // the entries after it until they set their own.
        p.setPen(Line_Pen(File_Color(s, e.file)));
        Draw_Text_Item(p, e.text);
        if (e.symbol) Paint_Symbol(p, e.file, e.symbol->x, e.symbol->y, d);
    }
    p.restore();
}

bool Paint_File_Curve(QPainter& p, const Overlay_State& s, int n, Surface surface, bool crosses,
                      std::string& message) {
    if (n < 1 || n > File_Limit) return false;
    // OL_Files is indexed by n itself, so file 1 is entry 1 and entry 0 is never used, unlike the
    // colour table.
    const std::string& path = s.OL_Files[static_cast<size_t>(n)];
    // A file that could not be converted said so then; it has no curve to draw.
    if (path.empty()) return false;
    if (!QFile::exists(QFile::decodeName(QByteArray::fromStdString(path)))) {
        message = "Can NOT find file " + path;
        return false;
    }
    const Dao_Read r = Read_Dao_File(path);
    if (!r.ok) {
        message = r.error;
        return false;
    }
    const Overlay_Curve c = Curve_Of(s, r.points, surface, crosses);
    p.save();
    p.setPen(Line_Pen(File_Color(s, n)));
    // The clip reaches 3 pixels past the frame on the left and top and 4 on the right and bottom:
    // with OL_Left 10 and OL_Right 110 it spans x 7 to 113, so curves lying on the frame stay
    // visible.
    if (surface != Surface::Page)
        p.setClipRect(s.OL_Left - 3, s.OL_Top - 3, s.OL_Right - s.OL_Left + 7,
                      s.OL_Bottom - s.OL_Top + 7);
    std::vector<QPoint> points;
    // Each piece is its own polyline, so the gaps between pieces are never joined; the point
    // buffer is reused across pieces.
    for (size_t k = 0; k < c.lines.piece_count(); ++k) {
        points.clear();
        for (size_t i = c.lines.piece_begin(k); i < c.lines.piece_end(k); ++i)
            points.emplace_back(c.lines.points[i].x, c.lines.points[i].y);
        p.drawPolyline(points.data(), static_cast<int>(points.size()));
    }
    // The page's point crosses, larger than the screen's.
    for (const Pixel& x : c.crosses) {
        // Each cross is 17 pixels wide and 13 tall around its point.
        p.drawLine(x.x - 8, x.y, x.x + 8, x.y);
        p.drawLine(x.x, x.y - 6, x.x, x.y + 6);
    }
    const int d = Symbol_Unit(surface);
    for (const Pixel& at : c.symbols)
        Paint_Symbol(p, n, at.x, at.y, d);
    p.restore();
    return true;
}

} // namespace overlay
