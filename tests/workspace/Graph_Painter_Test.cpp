#include "records/exp_data.h"
#include "records/golb_var.h"
#include "workspace/Graph_Painter.h"
#include "workspace/graph_geometry.h"

#include "datafiles/pdf_text.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace golb;

namespace {

constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb Blue = 0xFF0000FF;
constexpr QRgb White = 0xFFFFFFFF;

// A window on a 1200 × 800 image laid out as the experiment window does.
struct Fixture {
    App_Globals g;
    std::unique_ptr<Exp_Data> w = std::make_unique<Exp_Data>();
    QImage image{1200, 800, QImage::Format_RGB32};

    explicit Fixture(int16_t tech) {
        Reset_Plot_Globals();
        Init_New_Window(*w, g, tech);
        w->Plot_Left = 80;
        w->Plot_Right = 1160;
        w->Plot_Top = 40;
        w->Plot_Bottom = 730;
        image.fill(Qt::lightGray);
    }

    // A straight rising line over points 0..n across the plot.
    void line_data(int n) {
        w->Has_Data = true;
        w->EXParameters.Points_Expected = n;
        w->EXParameters.Points_Received = n;
        w->X_Min = 0;
        w->X_Max = n;
        w->Y_Min = -n;
        w->Y_Max = n;
        for (int i = 0; i <= n; ++i) {
            w->X_Data[static_cast<size_t>(i)] = i;
            w->Y_Data[static_cast<size_t>(i)] = i;
        }
    }

    template <typename F> void paint(F f) {
        QPainter p(&image);
        Graph_Painter gp(p, *w, g);
        f(gp);
    }

    // Pixels of text (drawn smoothed) or black lines.
    int dark(QRect area) const {
        int n = 0;
        area = area.intersected(image.rect());
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += qGray(image.pixel(x, y)) < 100;
        return n;
    }

    int count(QRgb color, QRect area) const {
        int n = 0;
        area = area.intersected(image.rect());
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += image.pixel(x, y) == color;
        return n;
    }
};

} // namespace

TEST(GraphPainter, EmptyWindowShowsTheFrameOnly) {
    Fixture f(Tech_CV);
    f.paint([](Graph_Painter& gp) { gp.Draw_Graph(); });
    EXPECT_EQ(f.image.pixel(70, 40), Blue);    // the frame, 10 pixels out
    EXPECT_EQ(f.image.pixel(620, 385), White); // inside, cleared
    EXPECT_EQ(f.count(Red, QRect(80, 40, 1081, 691)), 0);
    EXPECT_GT(f.dark(QRect(0, 741, 1200, 59)), 50); // tick texts and the axis label
    EXPECT_GT(f.dark(QRect(300, 0, 600, 30)), 20);  // the title

    // On the printer the labels stand further out, and even a plot without curves ends the
    // printer layout.
    f.image.fill(Qt::lightGray);
    f.w->To_Printer = true;
    f.paint([](Graph_Painter& gp) { gp.Draw_Graph(); });
    EXPECT_FALSE(f.w->To_Printer);
    EXPECT_EQ(f.dark(QRect(300, 0, 600, 30)), 0);
}

TEST(GraphPainter, DataCurveIsClippedAndSkipsPointZero) {
    Fixture f(Tech_LSV);
    f.line_data(100);
    f.w->Y_Data[0] = -100000;  // point 0 is never drawn
    f.w->Y_Data[100] = 100000; // far above: cut 3 pixels above the plot
    f.w->To_Printer = true;
    f.paint([](Graph_Painter& gp) { gp.Draw_Graph(); });
    EXPECT_FALSE(f.w->To_Printer);
    // The diagonal is red.
    EXPECT_GT(f.count(Red, QRect(610, 200, 20, 25)), 0);
    // Nothing below the plot (point 0's line), nothing more than 3 pixels above it.
    EXPECT_EQ(f.count(Red, QRect(0, 734, 1200, 66)), 0);
    EXPECT_EQ(f.count(Red, QRect(0, 0, 1200, 37)), 0);
    EXPECT_GT(f.count(Red, QRect(1140, 37, 30, 3)), 0);
}

TEST(GraphPainter, SquareWaveViewsDrawOneCurveEach) {
    Fixture f(Tech_SW);
    f.w->Slot = 0;
    f.g.Take_Aux_Data(0);
    f.line_data(100);
    for (int i = 0; i <= 100; ++i)
        f.g.Aux_Data_1[0][static_cast<size_t>(i)] = -i;
    f.w->EXParameters.Peak_Shape = -1;
    f.w->EXParameters.Channel_View = 1;
    f.paint([](Graph_Painter& gp) { gp.Draw_Graph(); });
    const QRect plot(80, 40, 1081, 691);
    EXPECT_EQ(f.count(Red, plot), 0);
    EXPECT_GT(f.count(0xFF000000, plot), 500);
}

TEST(GraphPainter, LivePlotDrawsOnlyNewPoints) {
    Fixture f(Tech_LSV);
    f.line_data(100);
    f.w->Has_Data = false;
    f.paint([](Graph_Painter& gp) { gp.Draw_Graph_Frame(); });
    f.w->Last_Plotted = 0;
    f.w->Point_Index = -1;

    const QImage before = f.image;
    std::optional<QPoint> last;
    f.paint([&](Graph_Painter& gp) { last = gp.Plot_New_Points(); });
    EXPECT_FALSE(last);
    EXPECT_EQ(f.image, before);
    EXPECT_EQ(f.w->Last_Plotted, 0);

    f.w->Point_Index = 50;
    f.paint([&](Graph_Painter& gp) { last = gp.Plot_New_Points(); });
    ASSERT_TRUE(last);
    const Pixel p50 = Mapping_Of(*f.w).to_pixel(50, 50);
    EXPECT_EQ(*last, QPoint(p50.x, p50.y));
    EXPECT_EQ(f.w->Last_Plotted, 50);
    EXPECT_GT(f.count(Red, QRect(80, 200, 541, 531)), 0);
    EXPECT_EQ(f.count(Red, QRect(625, 40, 536, 691)), 0); // nothing past point 50 yet

    const QImage after_first = f.image;
    f.paint([&](Graph_Painter& gp) { last = gp.Plot_New_Points(); });
    EXPECT_FALSE(last);
    EXPECT_EQ(f.image, after_first);

    f.w->Point_Index = 100;
    f.paint([&](Graph_Painter& gp) { gp.Plot_New_Points(); });
    EXPECT_GT(f.count(Red, QRect(625, 40, 536, 691)), 0);
    EXPECT_EQ(f.w->Last_Plotted, 100);
}

TEST(GraphPainter, SegmentsAndPeaksLeaveThePrinterFlag) {
    Fixture f(Tech_LSV);
    f.line_data(100);
    f.w->Seg_Ends[1] = 100;
    f.w->To_Printer = true;
    Plot_G().Current_Segment = 1;
    f.paint([](Graph_Painter& gp) {
        gp.Draw_CV_Segment(true);
        gp.Draw_Peaks();
    });
    EXPECT_TRUE(f.w->To_Printer);
    f.paint([](Graph_Painter& gp) { gp.Draw_Alt_Curve(); });
    EXPECT_FALSE(f.w->To_Printer);
}

TEST(GraphPainter, PeakMarkIsDrawnAtTheApex) {
    Fixture f(Tech_LSV);
    f.line_data(100);
    f.w->Y_Data[50] = -40; // a dip
    f.w->EXParameters.Peak_Shape = 0;
    f.w->EXParameters.Peak_Count = 1;
    f.w->Peak_Segment[1] = 1;
    f.w->Peak_Dir[1] = -1;
    f.w->Peak_Start[1] = 40;
    f.w->Peak_Point[1] = 50;
    f.w->Peak_End[1] = 60;
    f.paint([](Graph_Painter& gp) { gp.Draw_Graph(); });
    const Pixel apex = Mapping_Of(*f.w).to_pixel(50, -40);
    // The arrow below the dip points up at it.
    for (int dy = 2; dy <= 9; ++dy)
        EXPECT_EQ(f.image.pixel(apex.x, apex.y + dy), 0xFF000000u);
}

// ---- the plot on a page --------------------------------------------------------------------

namespace {

// The window's plot on a Letter page at `unit` device units per tenth of a millimetre, as the
// printout and the PDF report lay it out.
void paint_page(Fixture& f, QPainter& p, const Page_Geometry& page) {
    f.w->Plot_Left = static_cast<int16_t>(page.plot.left);
    f.w->Plot_Top = static_cast<int16_t>(page.plot.top);
    f.w->Plot_Right = static_cast<int16_t>(page.plot.right);
    f.w->Plot_Bottom = static_cast<int16_t>(page.plot.bottom);
    f.w->To_Printer = true;
    Graph_Painter(p, *f.w, f.g, &page).Draw_Graph();
}

} // namespace

// The page's peak arrows are blue, whatever colour the window draws its own in; the label and
// the frame (here black) are not.
TEST(GraphPainter, PagePeakArrowsArePaintedBlue) {
    Fixture f(Tech_LSV);
    f.line_data(100);
    f.w->Axes_Color = 0xFF000000;
    f.w->Y_Data[50] = -40; // a dip
    f.w->EXParameters.Peak_Shape = 0;
    f.w->EXParameters.Peak_Count = 1;
    f.w->Peak_Segment[1] = 1;
    f.w->Peak_Dir[1] = -1;
    f.w->Peak_Start[1] = 40;
    f.w->Peak_Point[1] = 50;
    f.w->Peak_End[1] = 60;
    const double unit = 0.4;
    QImage page_image(static_cast<int>(2159 * unit), static_cast<int>(2794 * unit),
                      QImage::Format_RGB32);
    page_image.fill(Qt::white);
    const Page_Geometry page = Page_Geometry_Of(page_image.width(), page_image.height(), unit);
    {
        QPainter p(&page_image);
        paint_page(f, p, page);
    }
    f.image = page_image;
    const Pixel apex = Mapping_Of(*f.w).to_pixel(50, -40);
    // The arrow points at the dip from 5 to 25 tenths away, its barbs 8 tenths either side.
    const QRect arrow(apex.x - 6, apex.y - 14, 13, 29);
    EXPECT_GT(f.count(Blue, arrow), 8);
    // Nothing else on the page is blue.
    EXPECT_EQ(f.count(Blue, page_image.rect()), f.count(Blue, arrow));
}

// The page's title is 4 points larger than the title font: a title font of 9 points prints as
// high as a 13-point axis label, where the screen draws it as high as a 9-point one.
TEST(GraphPainter, PageTitleIsFourPointsLargerThanItsFont) {
    Fixture f(Tech_LSV);
    f.line_data(100);
    f.w->EXParameters.Title = "Titled";
    f.w->X_Label = "Labelled";
    f.w->Y_Label = "Upright";
    f.w->Title_Font.Size = 9;
    f.w->Label_Font.Size = 13;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/page.pdf");
    {
        QPdfWriter pdf(path);
        pdf.setResolution(254); // a device unit is a tenth of a millimetre
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
        QPainter p(&pdf);
        paint_page(f, p, Page_Geometry_Of(pdf.width(), pdf.height(), 1.0));
    }
    const QVector<Pdf_Word> words = Pdf_Words(path);
    auto height_of = [&words](const QString& text) {
        for (const Pdf_Word& w : words)
            if (w.text == text) return w.y_max - w.y_min;
        return -1.0;
    };
    const double title = height_of(QStringLiteral("Titled"));
    const double label = height_of(QStringLiteral("Labelled"));
    ASSERT_GT(title, 0) << "no title on the page";
    ASSERT_GT(label, 0) << "no x label on the page";
    EXPECT_NEAR(title / label, 1.0, 0.02);
}
