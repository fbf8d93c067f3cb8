/*
 * Draws the main window's small indicator widgets and tool-bar pictures entirely with QPainter, so
 * no image files are used. Panel_Bar positions its row of sunken plain-text labels itself instead
 * of through a layout, and it places them again on every resize. Led_Lamp and Run_Animation
 * repaint only by calling update(): the lamp when its state changes, and the animation on each
 * tick of a 60 ms timer while it plays. One helper, cv_point, gives a voltammogram loop in the
 * unit square. Both the animation and the application icon trace that curve, while the tool icons
 * are fixed drawings on a 24 by 24 pixmap.
 */
#include "workspace/Main_Widgets.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>

#include <cmath>

// ---- Panel_Bar -----------------------------------------------------------------------------

Panel_Bar::Panel_Bar(const QList<int>& widths, QWidget* parent) : QWidget(parent), widths_(widths) {
    // Ignored horizontally, so the bar takes whatever width its parent gives and place_panels cuts
    // off what does not fit; Fixed vertically, so the height stays at sizeHint's.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    for (qsizetype i = 0; i < widths_.size(); ++i) {
        auto* panel = new QLabel(this);
        // The names Panel0, Panel1, ... let other code find a panel by its index.
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // PlainText makes a status text containing "<" show literally instead of being parsed as
        // rich text.
        panel->setTextFormat(Qt::PlainText);
        panels_.append(panel);
    }
    // The panels are placed once here because the bar may not get a resize before it is first
    // shown; height() can still be 0 at this point, and place_panels falls back for that.
    place_panels();
}

void Panel_Bar::set_text(int index, const QString& text) {
    // An index out of range is ignored.
    if (index >= 0 && index < panels_.size()) panels_[index]->setText(text);
}

QString Panel_Bar::text(int index) const {
    // An index out of range gives a null QString.
    return index >= 0 && index < panels_.size() ? panels_[index]->text() : QString();
}

QSize Panel_Bar::sizeHint() const {
    int width = 0;
    // Each panel adds its width plus a 2-pixel gap, so widths {100, 60} give a hint 164 pixels
    // wide.
    for (int w : widths_)
        width += w + 2;
    // One line of the font plus 8 pixels for the sunken frames and the 1-pixel margins.
    return {width, fontMetrics().height() + 8};
}

QSize Panel_Bar::minimumSizeHint() const {
    // A zero minimum width lets the bar shrink below the panels' total; panels past the right edge
    // are then cut off.
    return {0, sizeHint().height()};
}

void Panel_Bar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place_panels();
}

void Panel_Bar::place_panels() {
    int x = 0;
    // Before the first layout the height can be 0; using sizeHint's height keeps h - 2 from going
    // negative.
    const int h = height() > 0 ? height() : sizeHint().height();
    for (qsizetype i = 0; i < panels_.size(); ++i) {
        int w = widths_[i];
        // Only the last panel stretches to the remaining width, and it never drops below its own
        // width. With widths {100, 60} on a 300-pixel bar the first panel is at x 0 with width
        // 100, and the last is at x 102 with width max(60, 198) = 198.
        if (i == panels_.size() - 1) w = std::max(w, width() - x);
        // A 1-pixel margin is left above and below each panel.
        panels_[i]->setGeometry(x, 1, w, h - 2);
        x += w + 2;
    }
}

// ---- Led_Lamp ----------------------------------------------------------------------------

Led_Lamp::Led_Lamp(QWidget* parent) : QWidget(parent) {
    // Fixed size, so the lamp stays at its 22 by 22 hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Led_Lamp::set_lit(bool lit) {
    // Setting the same state again does not repaint.
    if (lit_ == lit) return;
    lit_ = lit;
    update();
}

QSize Led_Lamp::sizeHint() const {
    return {22, 22};
}

void Led_Lamp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The disc is 4 pixels smaller than the shorter side and centred; at 22 by 22, d is 18 and r
    // starts at (2, 2).
    const int d = std::min(width(), height()) - 4;
    const QRectF r((width() - d) / 2.0, (height() - d) / 2.0, d, d);
    // The gradient's centre is moved up and left by d/6 (3 pixels at d = 18), which puts the
    // lighter colour toward the top left; the radius d/1.5 (12) reaches across to the far side of
    // the disc.
    QRadialGradient g(r.center() - QPointF(d / 6.0, d / 6.0), d / 1.5);
    g.setColorAt(0, lit_ ? QColor(255, 160, 160) : QColor(150, 90, 90));
    g.setColorAt(1, lit_ ? QColor(220, 0, 0) : QColor(70, 20, 20));
    p.setBrush(g);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.drawEllipse(r);
}

// ---- Run_Animation -------------------------------------------------------------------------

namespace {

// A cyclic voltammogram in unit coordinates (x and y in 0..1, y upwards) at phase t in 0..1:
// the potential sweeps out and back, the current has an oxidation peak on the way out and a
// reduction peak on the way back.
QPointF cv_point(double t) {
    // The first half of t sweeps x from 0 up to 1 and the second half sweeps it back: t = 0.25
    // gives x = 0.5 going out, and t = 0.75 gives x = 0.5 coming back.
    const bool forward = t < 0.5;
    const double x = forward ? 2.0 * t : 2.0 * (1.0 - t);
    // A Gaussian bump that is 1 at x = at and about 0.37 one width away.
    auto peak = [](double x, double at, double width) {
        const double d = (x - at) / width;
        return std::exp(-d * d);
    };
    double y;
    // On the way out the base is 0.5, a ramp adds up to 0.12 by x 0.62, and a 0.38 peak sits at x
    // 0.62, so y reaches 0.55 + 0.38 + 0.12 - 0.05 = 1.0 there. On the way back a 0.33 dip at x
    // 0.48 takes y down to about 0.08.
    if (forward)
        y = 0.55 + 0.38 * peak(x, 0.62, 0.12) + 0.12 * (x > 0.62 ? 1.0 : x / 0.62) - 0.05;
    else
        y = 0.42 - 0.33 * peak(x, 0.48, 0.12) - 0.02 * x;
    // x stays within 0..1 and y within about 0.08..1.0, so callers can scale the point straight
    // into a rectangle.
    return {x, y};
}

} // namespace

// The timer has this widget as its parent, so it is deleted along with the widget.
Run_Animation::Run_Animation(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // 60 ms per frame; one loop of 48 frames therefore takes about 2.9 s.
    timer_->setInterval(60);
    connect(timer_, &QTimer::timeout, this, &Run_Animation::next_frame);
}

void Run_Animation::Play() {
    // Calling Play while already playing neither restarts the timer nor rewinds the frame.
    if (playing_) return;
    playing_ = true;
    timer_->start();
    // Repaints at once, so the lit background shows before the first tick.
    update();
}

void Run_Animation::Stop() {
    if (!playing_) return;
    playing_ = false;
    timer_->stop();
    // Rewinding here makes the next Play start the trace from the beginning of the loop.
    frame_ = 0;
    update();
}

QSize Run_Animation::sizeHint() const {
    return {56, 28};
}

void Run_Animation::next_frame() {
    // Wraps from frame 47 back to 0.
    frame_ = (frame_ + 1) % Frame_Count;
    update();
}

void Run_Animation::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The curve is drawn 3 pixels inside the widget's edges.
    const QRectF area = QRectF(rect()).adjusted(3, 3, -3, -3);
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    p.setBrush(playing_ ? QColor(250, 250, 240) : palette().color(QPalette::Button));
    // The half-pixel inset puts the 1-pixel border on pixel centres, which keeps it sharp.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);

    // Flips y, so unit y 0 lands on the area's bottom and 1 on its top.
    auto map = [&area](QPointF u) {
        return QPointF(area.left() + u.x() * area.width(), area.bottom() - u.y() * area.height());
    };
    // The whole loop is drawn as 96 straight segments and stays visible under the trace.
    constexpr int steps = 96;
    QPainterPath whole;
    whole.moveTo(map(cv_point(0)));
    for (int i = 1; i <= steps; ++i)
        whole.lineTo(map(cv_point(double(i) / steps)));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(playing_ ? QColor(190, 190, 210) : QColor(150, 150, 150), 1.2));
    p.drawPath(whole);
    // When stopped, only the grey loop on the button-coloured background is drawn.
    if (!playing_) return;

    // Frame 12 of 48 gives t = 0.25.
    const double t = double(frame_) / Frame_Count;
    QPainterPath traced;
    traced.moveTo(map(cv_point(0)));
    // The path follows whole steps up to t, then ends exactly at the head. Because 96 steps over
    // 48 frames is 2, frame 12 runs through step 24 and ends at cv_point(0.25).
    const int upto = static_cast<int>(t * steps);
    for (int i = 1; i <= upto; ++i)
        traced.lineTo(map(cv_point(double(i) / steps)));
    const QPointF head = map(cv_point(t));
    traced.lineTo(head);
    p.setPen(QPen(QColor(0, 60, 200), 1.8));
    p.drawPath(traced);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 0, 0));
    // A red dot of radius 2.6 marks the current point.
    p.drawEllipse(head, 2.6, 2.6);
}

// ---- tool-bar icons ------------------------------------------------------------------------

QIcon Make_Tool_Icon(Tool_Icon kind) {
    // Each kind is drawn on a transparent 24 by 24 pixmap with the same dark outline pen; a kind
    // the switch does not name leaves the pixmap transparent.
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 40, 60);
    p.setPen(QPen(ink, 1.2));
    switch (kind) {
    case Tool_Icon::New: {
        QPolygonF page({{6, 3}, {15, 3}, {19, 7}, {19, 21}, {6, 21}});
        p.setBrush(Qt::white);
        p.drawPolygon(page);
        // The polyline draws the folded corner over the page's cut-off top right.
        p.drawPolyline(QPolygonF({{15, 3}, {15, 7}, {19, 7}}));
        // An amber plus sign on the page.
        p.setPen(QPen(QColor(200, 150, 0), 1.6));
        p.drawLine(QPointF(9, 14), QPointF(16, 14));
        p.drawLine(QPointF(12.5, 10.5), QPointF(12.5, 17.5));
        break;
    }
    case Tool_Icon::Open:
        p.setBrush(QColor(240, 200, 90));
        p.drawPolygon(QPolygonF({{3, 6}, {9, 6}, {11, 8}, {20, 8}, {20, 19}, {3, 19}}));
        p.setBrush(QColor(250, 225, 140));
        p.drawPolygon(QPolygonF({{5, 11}, {22, 11}, {19, 19}, {3, 19}}));
        break;
    case Tool_Icon::Save:
        p.setBrush(QColor(70, 100, 170));
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 4, 10, 6));
        p.setBrush(QColor(200, 200, 210));
        p.drawRect(QRectF(8, 13, 8, 7));
        break;
    case Tool_Icon::Print:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 3, 10, 7));
        p.setBrush(QColor(160, 160, 170));
        p.drawRoundedRect(QRectF(3, 9, 18, 8), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 14, 10, 7));
        break;
    case Tool_Icon::Grid:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 3.5, 17, 17));
        p.setPen(QPen(QColor(0, 128, 0), 1));
        // The three lines split the 17-pixel square into quarters (3.5 + 17/4 = 7.75, and so on),
        // which makes a grid of 4 by 4 cells.
        for (double v : {7.75, 12.0, 16.25}) {
            p.drawLine(QPointF(v, 4), QPointF(v, 20));
            p.drawLine(QPointF(4, v), QPointF(20, v));
        }
        break;
    case Tool_Icon::Tile_H:
        p.setBrush(QColor(210, 220, 245));
        p.drawRect(QRectF(3.5, 3.5, 17, 7.5));
        p.drawRect(QRectF(3.5, 13, 17, 7.5));
        break;
    case Tool_Icon::Tile_V:
        p.setBrush(QColor(210, 220, 245));
        p.drawRect(QRectF(3.5, 3.5, 7.5, 17));
        p.drawRect(QRectF(13, 3.5, 7.5, 17));
        break;
    case Tool_Icon::Cascade:
        p.setBrush(QColor(210, 220, 245));
        p.drawRect(QRectF(3.5, 3.5, 12, 10));
        p.drawRect(QRectF(6.5, 6.5, 12, 10));
        p.drawRect(QRectF(9.5, 9.5, 11, 11));
        break;
    case Tool_Icon::Parameters:
        p.setPen(QPen(ink, 1.6));
        // Three slider rails, with a square knob placed differently on each.
        for (double y : {6.0, 12.0, 18.0})
            p.drawLine(QPointF(4, y), QPointF(20, y));
        p.setBrush(QColor(230, 120, 40));
        p.setPen(QPen(ink, 1));
        p.drawRect(QRectF(13, 4, 4, 4));
        p.drawRect(QRectF(7, 10, 4, 4));
        p.drawRect(QRectF(15, 16, 4, 4));
        break;
    }
    return QIcon(pm);
}

QIcon Make_App_Icon() {
    // A 32 by 32 rounded tile with the same voltammogram as Run_Animation, traced in 64 steps.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 60), 1));
    p.setBrush(QColor(250, 250, 240));
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 4, 4);
    // The curve's area lies inside the tile's frame and uses the same y flip as Run_Animation's
    // map.
    const QRectF area(4, 5, 24, 22);
    QPainterPath curve;
    constexpr int steps = 64;
    for (int i = 0; i <= steps; ++i) {
        const QPointF u = cv_point(double(i) / steps);
        const QPointF at(area.left() + u.x() * area.width(), area.bottom() - u.y() * area.height());
        // The first point starts the path and every later point extends it.
        if (i == 0)
            curve.moveTo(at);
        else
            curve.lineTo(at);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 60, 200), 2));
    p.drawPath(curve);
    return QIcon(pm);
}
