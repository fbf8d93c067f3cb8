#include "records/exp_data.h"
#include "records/golb_var.h"
#include "records/technique_table.h"
#include "techniques/run_data.h"
#include "workspace/graph_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace golb;

namespace {

// A window as the main window makes it, on a 1200 × 800 image laid out as the window does
// (left + 80, right − 40, top + 40, bottom − 70).
std::unique_ptr<Exp_Data> window(App_Globals& g, int16_t tech) {
    auto w = std::make_unique<Exp_Data>();
    Init_New_Window(*w, g, tech);
    w->Plot_Left = 80;
    w->Plot_Right = 1160;
    w->Plot_Top = 40;
    w->Plot_Bottom = 730;
    return w;
}

std::vector<std::string> texts(const std::array<Text_Item, 5>& items) {
    std::vector<std::string> out;
    for (const auto& t : items)
        out.push_back(t.text);
    return out;
}

class Geometry : public ::testing::Test {
protected:
    void SetUp() override { Reset_Plot_Globals(); }
    App_Globals g;
};

} // namespace

// ---- frame -------------------------------------------------------------------------------

TEST_F(Geometry, TickPositionsRoundHalfToEven) {
    auto w = window(g, Tech_CV);
    const Frame_Geometry f = Compute_Frame(*w);
    EXPECT_EQ(f.x_ticks, (std::array<int, 5>{80, 350, 620, 890, 1160}));
    // 730 − 172.5 = 557.5 → 558, 730 − 517.5 = 212.5 → 212.
    EXPECT_EQ(f.y_ticks, (std::array<int, 5>{730, 558, 385, 212, 40}));
    EXPECT_EQ(f.frame_rect.left, 70);
    EXPECT_EQ(f.frame_rect.bottom, 740);
    EXPECT_EQ(f.clear_rect.left, -20);
    EXPECT_EQ(f.clear_rect.right, 1200);
    ASSERT_EQ(f.tick_marks.size(), 20u);
    // The marks reach inwards from the frame: 5 to 10 pixels outside the plot rectangle.
    EXPECT_EQ(f.tick_marks[0], (Pixel_Line{{80, 35}, {80, 30}}));
    EXPECT_EQ(f.tick_marks[3], (Pixel_Line{{1165, 730}, {1170, 730}}));
}

struct Tick_Case {
    const char* name;
    int16_t tech;
    std::function<void(Exp_Data&)> set;
    std::vector<std::string> x_texts, y_texts;
    int16_t x_decimals, y_decimals;
};

TEST_F(Geometry, TickTextsByTechniqueAndRange) {
    const std::vector<Tick_Case> cases = {
        {"new CV window: reversed potential axis, ±FS",
         Tech_CV,
         [](Exp_Data&) {},
         {"800.0", "600.0", "400.0", "200.0", "0.0"},
         {"-100.0", "-50.0", "0.0", "50.0", "100.0"},
         1,
         1},
        {"CV rising axis: wide steps lose their decimal",
         Tech_CV,
         [](Exp_Data& w) {
             w.X_Min = -200;
             w.X_Max = 600;
         },
         {"-200", "0", "200", "400", "600"},
         {"-100.0", "-50.0", "0.0", "50.0", "100.0"},
         0,
         1},
        {"1000 points over 10 s",
         Tech_CPE,
         [](Exp_Data& w) {
             w.CPEParameters.Time_Limit = 10;
             w.EXParameters.Points_Expected = 1000;
             w.X_Min = 0;
             w.X_Max = 1000;
         },
         {"0.0", "2.5", "5.0", "7.5", "10.0"},
         {"-100.0", "-50.0", "0.0", "50.0", "100.0"},
         1,
         1},
        {"CA sampled at 1 ms, labels in ms",
         Tech_CA,
         [](Exp_Data& w) {
             w.CAParameters.Interval_Index = 5;
             w.CAParameters.Time_Unit = 0;
             w.X_Min = 0;
             w.X_Max = 200;
         },
         {"0", "50", "100", "150", "200"},
         {"-100.0", "-50.0", "0.0", "50.0", "100.0"},
         0,
         1},
        {"CA Q vs T: the y range as it stands, x in seconds",
         Tech_CA,
         [](Exp_Data& w) {
             w.CAParameters.Interval_Index = 5;
             w.CAParameters.Reg_On = 1;
             w.X_Min = 0;
             w.X_Max = 200;
             w.Y_Min = 0;
             w.Y_Max = 12;
         },
         {"0.000", "0.050", "0.100", "0.150", "0.200"},
         {"0.0", "3.0", "6.0", "9.0", "12.0"},
         3,
         1},
        {"a 10 nA range: four decimals",
         Tech_LSV,
         [](Exp_Data& w) {
             w.FS_Value = 0.01;
             w.X_Min = 0;
             w.X_Max = 800;
         },
         {"0.0", "200.0", "400.0", "600.0", "800.0"},
         {"-0.0100", "-0.0050", "0.0000", "0.0050", "0.0100"},
         1,
         4},
        {"24-bit counts",
         Tech_MCA,
         [](Exp_Data& w) {
             w.X_Min = 0;
             w.X_Max = 10;
             w.EXParameters.Points_Expected = 10;
         },
         {"0.0", "2.5", "5.0", "7.5", "10.0"},
         {"-100.0", "-50.0", "0.0", "50.0", "100.0"},
         1,
         1},
        {"a narrowed y range",
         Tech_SW,
         [](Exp_Data& w) {
             w.Y_Min = -3277;
             w.Y_Max = 3277;
         },
         {"800.0", "600.0", "400.0", "200.0", "0.0"},
         {"-10.0", "-5.0", "0.0", "5.0", "10.0"},
         1,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = window(g, c.tech);
        c.set(*w);
        const Frame_Geometry f = Compute_Frame(*w);
        EXPECT_EQ(texts(f.x_tick_texts), c.x_texts);
        EXPECT_EQ(texts(f.y_tick_texts), c.y_texts);
        EXPECT_EQ(f.X_Tick_Decimals, c.x_decimals);
        EXPECT_EQ(f.Y_Tick_Decimals, c.y_decimals);
    }
}

TEST_F(Geometry, TickTextFormat) {
    EXPECT_EQ(Tick_Text(-1.25, 1), "-1.2"); // halves to even
    EXPECT_EQ(Tick_Text(2.5, 0), "2");      // halves to even
    EXPECT_EQ(Tick_Text(-0.00001, 2), "0.00");
    EXPECT_EQ(Tick_Text(123456789.125, 3), "123456789."); // first 10 characters
    EXPECT_EQ(Tick_Text(-12345.6789, 4), "-12345.678");
}

TEST_F(Geometry, DecimalRules) {
    // x: CV by the step in mV (signed, as the rule stands); time techniques by step × 5 × X_Step.
    EXPECT_EQ(X_Tick_Decimals_Of(Tech_CV, 3.0, 1.0), 1);
    EXPECT_EQ(X_Tick_Decimals_Of(Tech_MCCV, 3.5, 1.0), 0);
    EXPECT_EQ(X_Tick_Decimals_Of(Tech_CV, -200.0, 1.0), 1);
    EXPECT_EQ(X_Tick_Decimals_Of(Tech_CA, 20.0, 1.0), 1); // u = 100 is not above 100
    EXPECT_EQ(X_Tick_Decimals_Of(Tech_CA, 20.0, 1.01), 0);
    EXPECT_EQ(X_Tick_Decimals_Of(Tech_DCPA, 2.0, 1.0), 2); // u = 10 is not above 10
    EXPECT_EQ(X_Tick_Decimals_Of(Tech_DCPA, 2.1, 1.0), 1);
    EXPECT_EQ(X_Tick_Decimals_Of(Tech_MCA, 2.0, 0.1), 3); // u = 1
    EXPECT_EQ(X_Tick_Decimals_Of(Tech_MCCA, 2.0, 0.11), 2);
    EXPECT_EQ(X_Tick_Decimals_Of(Tech_SW, 500.0, 1.0), 1);
    EXPECT_EQ(X_Tick_Decimals_Of(Tech_SEQ, 500.0, 1.0), 0);
    // y by step × 5 × FS_Value.
    EXPECT_EQ(Y_Tick_Decimals_Of(50.0, 100.0), 1);
    EXPECT_EQ(Y_Tick_Decimals_Of(0.5, 10.0), 2);
    EXPECT_EQ(Y_Tick_Decimals_Of(0.03, 10.0), 3);
    EXPECT_EQ(Y_Tick_Decimals_Of(0.02, 1.0), 4);
}

TEST_F(Geometry, XStepByTechnique) {
    struct Case {
        int16_t tech;
        std::function<void(Exp_Data&)> set;
        double x_step;
    };
    const std::vector<Case> cases = {
        {Tech_CV, [](Exp_Data&) {}, 1.0},
        {Tech_NP, [](Exp_Data&) {}, 1.0},
        {Tech_SEQ, [](Exp_Data&) {}, 1.0},
        {Tech_CPE,
         [](Exp_Data& w) {
             w.CPEParameters.Time_Limit = 10;
             w.EXParameters.Points_Expected = 1000;
         },
         0.01},
        {Tech_DCPA,
         [](Exp_Data& w) {
             w.DCPAParameters.Time_Limit = 30;
             w.EXParameters.Points_Expected = 600;
         },
         0.05},
        {Tech_CP,
         [](Exp_Data& w) {
             w.CPParameters.Time = 20;
             w.EXParameters.Points_Expected = 2000;
         },
         0.01},
        {Tech_OP,
         [](Exp_Data& w) {
             w.OPParameters.Time = 5;
             w.EXParameters.Points_Expected = 50;
         },
         0.1},
        {Tech_MCA,
         [](Exp_Data& w) {
             w.MCAParameters.Time_Limit = 10;
             w.EXParameters.Points_Expected = 10;
         },
         1.0},
        {Tech_DA,
         [](Exp_Data& w) {
             w.DAParameters.Time = 100;
             w.EXParameters.Points_Expected = 10;
         },
         10.0},
        {Tech_CA, [](Exp_Data& w) { w.CAParameters.Interval_Index = 5; }, 1.0},
        {Tech_CA,
         [](Exp_Data& w) {
             w.CAParameters.Interval_Index = 5;
             w.CAParameters.Time_Unit = 1;
         },
         0.001},
        {Tech_CA,
         [](Exp_Data& w) {
             w.CAParameters.Interval_Index = 5;
             w.CAParameters.Reg_On = 1;
         },
         0.001},
        {Tech_CA,
         [](Exp_Data& w) {
             w.CAParameters.Interval_Index = 5;
             w.CAParameters.Reg_On = 3;
         },
         1.0},
        {Tech_MCCA,
         [](Exp_Data& w) {
             w.MCCAParameters.Interval_Index = 1;
             w.MCCAParameters.Time_Unit = 1;
         },
         5e-5},
        {Tech_DSCP, [](Exp_Data& w) { w.DSCPParameters.Interval_Index = 8; }, 10.0},
        {Tech_DSCP,
         [](Exp_Data& w) {
             w.DSCPParameters.Interval_Index = 8;
             w.DSCPParameters.Time_Unit = 1;
         },
         0.01},
        // A time technique without points yet divides by nothing.
        {Tech_CPE, [](Exp_Data& w) { w.EXParameters.Points_Expected = 0; }, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(technique::row(c.tech).name));
        auto w = window(g, c.tech);
        c.set(*w);
        EXPECT_DOUBLE_EQ(X_Step_Of(*w), c.x_step);
    }
}

// Data shown by number are counted on their axis: an MCA run of 64000 points whose records
// make a 10-second run reads 0 .. 64000 "Point", not 0 .. 10 seconds, with whole numbers;
// its own records, fitting again, give the time axis back.
TEST_F(Geometry, PointsShownByNumberAreCounted) {
    auto w = window(g, Tech_MCA);
    w->MCAParameters.Time_Limit = 10;
    w->EXParameters.Points_Expected = 64000;
    ASSERT_TRUE(Rebuild_Run_Data(*w).Error.has_value());
    const Frame_Geometry f = Compute_Frame(*w);
    EXPECT_DOUBLE_EQ(f.X_Step, 1.0);
    EXPECT_DOUBLE_EQ(f.x_values[4], 64000.0);
    EXPECT_EQ(f.X_Tick_Decimals, 0);
    EXPECT_EQ(texts(f.x_tick_texts)[4], "64000");
    EXPECT_EQ(f.x_label.text, "Point");

    // A CV shown by number is one run of its points, drawn from point 1 to its last.
    auto cv = window(g, Tech_CV);
    cv->CVParameters = {};
    cv->CVParameters.Segments = 2;
    cv->CVParameters.E_Switch1 = 800; // 0 -> 800 -> 0 mV: 1601 points
    cv->EXParameters.Points_Expected = 1599;
    ASSERT_TRUE(Rebuild_Run_Data(*cv).Error.has_value());
    EXPECT_EQ(Segment_Count(*cv), 1);
    EXPECT_EQ(CV_Segment_Span(*cv, 1), (std::pair<int32_t, int32_t>{1, 1599}));
    EXPECT_FALSE(CV_Segment_Span(*cv, 2));

    Exp_Data fits = *w;
    fits.EXParameters.Points_Expected = 10;
    ASSERT_FALSE(Rebuild_Run_Data(fits).Error.has_value());
    const Frame_Geometry timed = Compute_Frame(fits);
    EXPECT_DOUBLE_EQ(timed.x_values[4], 10.0);
    EXPECT_EQ(timed.x_label.text, "Time (Sec)");
}

TEST_F(Geometry, LabelsTitleAndLegendOnScreenAndPrinter) {
    auto w = window(g, Tech_MCCV);
    Frame_Geometry f = Compute_Frame(*w);
    EXPECT_EQ(f.x_label.text, "Potential (mV)");
    EXPECT_EQ(f.x_label.x, 620);
    EXPECT_EQ(f.x_label.y, 770);
    EXPECT_TRUE(f.y_label.rotated);
    EXPECT_EQ(f.y_label.x, 0);
    EXPECT_EQ(f.y_label.y, 385);
    EXPECT_EQ(f.title.text, "MCCV Run for Orvo-Quorvel");
    EXPECT_EQ(f.title.y, 5);
    EXPECT_EQ(f.y_tick_texts[0].x, 60);
    EXPECT_EQ(f.y_tick_texts[0].y, 723);
    EXPECT_EQ(f.y_tick_texts[0].anchor, Text_Anchor::Top_Right);
    EXPECT_EQ(f.x_tick_texts[1].y, 745);
    ASSERT_TRUE(f.legend);
    EXPECT_EQ(f.legend_ch1, (Pixel_Line{{5, 775}, {25, 775}}));
    EXPECT_EQ(f.legend_ch2_text.text, "CH2");
    EXPECT_EQ(f.legend_ch2_text.y, 785);

    w->To_Printer = true;
    f = Compute_Frame(*w);
    EXPECT_FALSE(f.legend);
    EXPECT_EQ(f.y_label.x, 0);
    EXPECT_EQ(f.x_label.y, 830);
    EXPECT_EQ(f.title.y, -60);
    EXPECT_EQ(f.y_tick_texts[0].y, 715);

    auto cv = window(g, Tech_CV);
    EXPECT_FALSE(Compute_Frame(*cv).legend);
}

TEST_F(Geometry, GridModes) {
    auto w = window(g, Tech_CV);
    w->X_Min = -400;
    w->X_Max = 400;
    for (int i = 0; i <= 800; ++i)
        w->X_Data[static_cast<size_t>(i)] = i - 400;
    w->Zero_Index = 400;

    w->Grid_Mode = 0;
    EXPECT_TRUE(Compute_Frame(*w).grid_lines.empty());

    w->Grid_Mode = 1;
    const auto full = Compute_Frame(*w).grid_lines;
    ASSERT_EQ(full.size(), 10u);
    EXPECT_EQ(full[1], (Pixel_Line{{350, 730}, {350, 40}}));
    EXPECT_EQ(full[6], (Pixel_Line{{80, 558}, {1160, 558}}));

    // Zero lines: at x = 0 and y = 0 when they lie within the plot.
    w->Grid_Mode = 2;
    auto zero = Compute_Frame(*w).grid_lines;
    ASSERT_EQ(zero.size(), 2u);
    EXPECT_EQ(zero[0], (Pixel_Line{{620, 40}, {620, 730}}));
    EXPECT_EQ(zero[1], (Pixel_Line{{80, 385}, {1160, 385}}));

    // No point at 0 mV; 0 outside the y range.
    w->Zero_Index = -20000;
    w->Y_Min = 100;
    w->Y_Max = 1000;
    EXPECT_TRUE(Compute_Frame(*w).grid_lines.empty());

    // The zero column outside the plot.
    w->Zero_Index = 400;
    w->X_Min = 100;
    w->X_Max = 400;
    EXPECT_TRUE(Compute_Frame(*w).grid_lines.empty());
}

TEST_F(Geometry, ApplyFrameKeepsStepAndDecimals) {
    auto w = window(g, Tech_CPE);
    w->CPEParameters.Time_Limit = 10;
    w->EXParameters.Points_Expected = 1000;
    w->X_Max = 1000;
    Apply_Frame(*w, Compute_Frame(*w));
    EXPECT_DOUBLE_EQ(w->X_Step, 0.01);
    EXPECT_EQ(Plot_G().X_Tick_Decimals, 1);
    EXPECT_EQ(Plot_G().Y_Tick_Decimals, 1);
}

// ---- mapping and clipping ---------------------------------------------------------------

TEST_F(Geometry, MappingAndZeroSpans) {
    auto w = window(g, Tech_CV);
    w->X_Min = 800;
    w->X_Max = 0;
    Plot_Mapping m = Make_Mapping(*w);
    EXPECT_DOUBLE_EQ(w->X_Scale, -1080.0 / 800);
    EXPECT_EQ(m.to_pixel(800, 32767), (Pixel{80, 40}));
    EXPECT_EQ(m.to_pixel(0, -32767), (Pixel{1160, 730}));
    EXPECT_EQ(m.to_pixel(400, 0).x, 620);

    // Equal limits: no division by zero, everything on the left or bottom edge.
    w->X_Max = 800;
    w->Y_Max = w->Y_Min;
    m = Make_Mapping(*w);
    EXPECT_EQ(w->X_Scale, 0.0);
    EXPECT_EQ(w->Y_Scale, 0.0);
    EXPECT_EQ(m.to_pixel(123, 456), (Pixel{80, 730}));
}

TEST_F(Geometry, FarZoomClampsAndKeepsTheLineDirection) {
    auto w = window(g, Tech_LSV);
    // 1 mV across 1080 pixels: a point 10 V away is ten million pixels off.
    w->X_Min = 0;
    w->X_Max = 1;
    w->Y_Min = -32767;
    w->Y_Max = 32767;
    const Plot_Mapping m = Make_Mapping(*w);
    EXPECT_EQ(m.to_pixel(10000, 0).x, 32767);
    EXPECT_EQ(m.to_pixel(-10000, 0).x, -32768);

    // A line from the middle of the plot to a far point leaves the clip rectangle where the
    // true line does, not where a wrapped or clamped end would take it.
    Curve_Tracer t(m, false);
    t.move_to(0.5, 0);         // (620, 385)
    t.line_to(10000.5, 65534); // ten million pixels right, 690 pixels up
    ASSERT_EQ(t.lines().piece_count(), 1u);
    const auto& p = t.lines().points;
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0], (Pixel{620, 385}));
    EXPECT_EQ(p[1].x, 1163); // the clip edge: plot right + 3
    EXPECT_EQ(p[1].y, 385);  // still level within a pixel

    // Wholly outside: nothing.
    Curve_Tracer out(m, true);
    out.move_to(5000, 0);
    out.line_to(6000, 0);
    EXPECT_TRUE(out.lines().empty());
    EXPECT_TRUE(out.crosses().empty());
}

TEST_F(Geometry, ClipSegmentCases) {
    const Pixel_Rect r{0, 0, 100, 100};
    double x0 = -50, y0 = 50, x1 = 150, y1 = 50;
    ASSERT_TRUE(Clip_Segment(r, x0, y0, x1, y1));
    EXPECT_DOUBLE_EQ(x0, 0);
    EXPECT_DOUBLE_EQ(x1, 100);
    x0 = -10, y0 = -10, x1 = -5, y1 = 200;
    EXPECT_FALSE(Clip_Segment(r, x0, y0, x1, y1));
    x0 = 10, y0 = 20, x1 = 30, y1 = 40;
    ASSERT_TRUE(Clip_Segment(r, x0, y0, x1, y1));
    EXPECT_DOUBLE_EQ(x0, 10);
    EXPECT_DOUBLE_EQ(y1, 40);
}

TEST_F(Geometry, TracerMergesEqualPixelsAndSplitsAtTheClip) {
    auto w = window(g, Tech_LSV);
    w->X_Min = 0;
    w->X_Max = 1080; // one pixel per mV
    w->Y_Min = -345;
    w->Y_Max = 345; // one pixel per count
    const Plot_Mapping m = Make_Mapping(*w);
    Curve_Tracer t(m, true);
    t.move_to(0, 0);
    t.line_to(0.2, 0); // same pixel
    t.line_to(10, 0);
    t.line_to(10, 1000); // out through the top
    t.line_to(20, 1000); // outside
    t.line_to(20, 0);    // back in
    const Polyline_Set& s = t.lines();
    ASSERT_EQ(s.piece_count(), 2u);
    EXPECT_EQ(s.piece_end(0) - s.piece_begin(0), 3u); // (80,385) (90,385) (90,37)
    EXPECT_EQ(s.points[2], (Pixel{90, 37}));
    EXPECT_EQ(s.points[s.piece_begin(1)], (Pixel{100, 37}));
    EXPECT_EQ(s.points.back(), (Pixel{100, 385}));
    // Crosses of the points near enough to be seen: not those 600 pixels above the plot.
    EXPECT_EQ(t.crosses().size(), 4u);
}

// ---- curves -------------------------------------------------------------------------------

TEST_F(Geometry, CVSegmentSpans) {
    auto w = window(g, Tech_CV);
    w->CVParameters.Segments = 3;
    w->Seg_Ends[0] = 0;
    w->Seg_Ends[1] = 801;
    w->Seg_Ends[2] = 1602;
    w->Seg_Ends[3] = 2403;
    // Each segment runs one point into the next; the last ends at the run's last point;
    // point 0 is never drawn.
    EXPECT_EQ(CV_Segment_Span(*w, 1), std::make_pair(1, 801));
    EXPECT_EQ(CV_Segment_Span(*w, 2), std::make_pair(801, 1602));
    EXPECT_EQ(CV_Segment_Span(*w, 3), std::make_pair(1602, 2402));
    EXPECT_FALSE(CV_Segment_Span(*w, 0));
    EXPECT_FALSE(CV_Segment_Span(*w, 4));
    EXPECT_FALSE(CV_Segment_Span(*w, -1));

    // Without segments the one entry is the last point.
    auto lsv = window(g, Tech_LSV);
    lsv->Seg_Ends[1] = 800;
    EXPECT_EQ(CV_Segment_Span(*lsv, 1), std::make_pair(1, 800));
}

TEST_F(Geometry, DataCurvesShowTheChosenSegmentsAndViews) {
    auto w = window(g, Tech_CV);
    w->CVParameters.Segments = 3;
    w->Seg_Ends = {};
    w->Seg_Ends[1] = 11;
    w->Seg_Ends[2] = 22;
    w->Seg_Ends[3] = 33;
    w->EXParameters.Points_Received = 32;
    w->X_Min = 0;
    w->X_Max = 32;
    for (int i = 0; i <= 32; ++i)
        w->X_Data[static_cast<size_t>(i)] = i;
    w->CV_Segments.reset();
    w->CV_Segments.set(1);
    w->CV_Segments.set(3);
    const auto curves = Data_Curves(*w, g);
    ASSERT_EQ(curves.size(), 2u);
    const Plot_Mapping m = Mapping_Of(*w);
    EXPECT_EQ(curves[0].lines.points.front().x, m.to_pixel(1, 0).x);
    EXPECT_EQ(curves[0].lines.points.back().x, m.to_pixel(11, 0).x); // into segment 2
    EXPECT_EQ(curves[1].lines.points.front().x, m.to_pixel(22, 0).x);
    EXPECT_EQ(curves[1].lines.points.back().x, m.to_pixel(32, 0).x);
    EXPECT_EQ(Plot_G().Current_Segment, 3); // left at the last segment drawn

    // SW: each view draws only its own curve.
    auto sw = window(g, Tech_SW);
    sw->Slot = 0;
    g.Take_Aux_Data(0);
    sw->EXParameters.Points_Received = 10;
    for (int view = 0; view <= 2; ++view) {
        sw->EXParameters.Channel_View = static_cast<int16_t>(view);
        const auto c = Data_Curves(*sw, g);
        ASSERT_EQ(c.size(), 1u);
        const Curve_Color want[] = {Curve_Color::Graph, Curve_Color::Black, Curve_Color::Blue};
        EXPECT_EQ(c[0].color, want[view]);
    }
}

TEST_F(Geometry, TwoChannelCurvesAreDividedByTheirScales) {
    auto w = window(g, Tech_MCCA);
    w->Slot = 1;
    g.Take_Aux_Data(1);
    w->EXParameters.Channel_View = 2;
    w->EXParameters.Points_Received = 2;
    w->MCCAParameters.Ch1_Scale = 2.0;
    w->MCCAParameters.Ch2_Scale = 4.0;
    w->X_Min = 0;
    w->X_Max = 2;
    w->Y_Min = -1000;
    w->Y_Max = 1000;
    for (int i = 0; i <= 2; ++i) {
        w->X_Data[static_cast<size_t>(i)] = i;
        w->Y_Data[static_cast<size_t>(i)] = 800;
        g.Aux_Data_1[1][static_cast<size_t>(i)] = 800;
    }
    const auto c = Data_Curves(*w, g);
    ASSERT_EQ(c.size(), 2u);
    const Plot_Mapping m = Mapping_Of(*w);
    EXPECT_EQ(c[0].lines.points[0].y, m.to_pixel(0, 400).y);
    EXPECT_EQ(c[1].color, Curve_Color::Black);
    EXPECT_EQ(c[1].lines.points[0].y, m.to_pixel(0, 200).y);
}

TEST_F(Geometry, StepRegressionCurveJoinsNeitherStepToPointB) {
    auto w = window(g, Tech_CA);
    w->EXParameters.Points_Expected = 8;
    w->CAParameters.T1 = 100;
    w->CAParameters.T2 = 100; // b = 4
    w->X_Min = 0;
    w->X_Max = 8;
    w->Y_Min = 0;
    w->Y_Max = 8;
    for (int i = 0; i <= 8; ++i) {
        w->Alt_X[static_cast<size_t>(i)] = i;
        w->Alt_Y[static_cast<size_t>(i)] = i;
    }
    w->CAParameters.Reg_Results[0] = 1.0; // step 1: y = x
    w->CAParameters.Reg_Results[3] = 0.0; // step 2: y = 4
    w->CAParameters.Reg_Results[4] = 4.0;
    const auto c = Step_Regression_Curves(*w, false);
    ASSERT_EQ(c.size(), 2u);
    const Plot_Mapping m = Mapping_Of(*w);
    // The fit lines are painted first and the measured curve over them, so that the data
    // stay visible where a line crosses them.
    EXPECT_TRUE(c[0].dotted);
    ASSERT_EQ(c[0].lines.piece_count(), 2u);
    EXPECT_EQ(c[0].lines.points[2], m.to_pixel(0, 4));
    EXPECT_EQ(c[0].lines.points[3], m.to_pixel(8, 4));
    EXPECT_FALSE(c[1].dotted);
    EXPECT_EQ(c[1].color, Curve_Color::Graph);
    ASSERT_EQ(c[1].lines.piece_count(), 2u);
    EXPECT_EQ(c[1].lines.points[c[1].lines.piece_end(0) - 1], m.to_pixel(3, 3));
    EXPECT_EQ(c[1].lines.points[c[1].lines.piece_begin(1)], m.to_pixel(5, 5));
}

// ---- live plot ---------------------------------------------------------------------------

TEST_F(Geometry, LivePlotDrawsOnlyWhatIsNew) {
    auto w = window(g, Tech_LSV);
    w->X_Min = 0;
    w->X_Max = 100;
    for (int i = 0; i <= 100; ++i) {
        w->X_Data[static_cast<size_t>(i)] = i;
        w->Y_Data[static_cast<size_t>(i)] = i * 100;
    }
    const Plot_Mapping m = Mapping_Of(*w);

    // Before the first packet, and again with nothing new.
    w->Last_Plotted = 0;
    w->Point_Index = -1;
    Live_Plot p = Plot_New_Points_Geometry(*w, g);
    EXPECT_FALSE(p.anything);
    EXPECT_TRUE(p.curves.empty());
    EXPECT_EQ(p.new_last, 0);

    // The first call starts at point 1.
    w->Point_Index = 10;
    p = Plot_New_Points_Geometry(*w, g);
    ASSERT_TRUE(p.anything);
    ASSERT_EQ(p.curves.size(), 1u);
    EXPECT_EQ(p.curves[0].lines.points.front(), m.to_pixel(1, 100));
    EXPECT_EQ(p.curves[0].lines.points.back(), m.to_pixel(10, 1000));
    EXPECT_EQ(p.new_last, 10);
    EXPECT_EQ(p.last_point, m.to_pixel(10, 1000));
    w->Last_Plotted = p.new_last;

    p = Plot_New_Points_Geometry(*w, g);
    EXPECT_FALSE(p.anything);
    EXPECT_EQ(p.new_last, 10);

    // The next call goes on from the last point drawn.
    w->Point_Index = 15;
    p = Plot_New_Points_Geometry(*w, g);
    ASSERT_EQ(p.curves.size(), 1u);
    EXPECT_EQ(p.curves[0].lines.points.front(), m.to_pixel(10, 1000));
    EXPECT_EQ(p.curves[0].lines.points.back(), m.to_pixel(15, 1500));
}

TEST_F(Geometry, LivePlotHalvesPairedSamplesAndAgreesWithTheRedraw) {
    auto sw = window(g, Tech_SW);
    sw->Slot = 2;
    g.Take_Aux_Data(2);
    sw->Point_Index = 21; // samples 0..21: points 0..10
    const Live_Plot p = Plot_New_Points_Geometry(*sw, g);
    EXPECT_EQ(p.new_last, 10);
    ASSERT_EQ(p.curves.size(), 3u);
    EXPECT_EQ(p.curves[1].color, Curve_Color::Black);
    EXPECT_EQ(p.curves[2].color, Curve_Color::Blue);

    // DA: the full redraw does not divide by the channel scale, and neither does the live plot.
    auto da = window(g, Tech_DA);
    da->DAParameters.Ch1_Scale = 4.0;
    da->X_Min = 0;
    da->X_Max = 10;
    for (int i = 0; i <= 10; ++i) {
        da->X_Data[static_cast<size_t>(i)] = i;
        da->Y_Data[static_cast<size_t>(i)] = 20000;
    }
    da->Point_Index = 10;
    da->EXParameters.Points_Received = 10;
    const Live_Plot live = Plot_New_Points_Geometry(*da, g);
    const auto full = Data_Curves(*da, g);
    ASSERT_EQ(live.curves.size(), 1u);
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(live.curves[0].lines.points, full[0].lines.points);
}

// ---- peak marks and small steps ----------------------------------------------------------

namespace {

// A sweep over x 0..400 with one tailing peak at point 200 (from 100 to 300), shown for all
// segments.
void one_peak(Exp_Data& w) {
    w.X_Min = 0;
    w.X_Max = 400;
    for (int i = 0; i <= 400; ++i)
        w.X_Data[static_cast<size_t>(i)] = i;
    w.EXParameters.Peak_Shape = 0;
    w.EXParameters.Peak_Count = 1;
    w.Peak_Segment[1] = 1;
    w.Peak_Dir[1] = 1;
    w.Peak_Start[1] = 100;
    w.Peak_Point[1] = 200;
    w.Peak_End[1] = 300;
    Plot_G().Current_Segment = -1;
}

} // namespace

TEST_F(Geometry, PeakMarkArrowFollowsDirectionAndSign) {
    auto w = window(g, Tech_LSV);
    one_peak(*w);
    w->EXParameters.Sign = 1;
    Plot_G().Current_Segment = -1;
    const Plot_Mapping m = Mapping_Of(*w);
    const Pixel apex = m.to_pixel(200, 0);

    auto marks = Peak_Marks(*w, 1);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].label.text, "[1]");
    EXPECT_EQ(marks[0].label.anchor, Text_Anchor::Bottom_Center);
    EXPECT_EQ(marks[0].label.y, apex.y - 8);
    EXPECT_EQ(marks[0].arrow[0], (Pixel_Line{{apex.x, apex.y - 2}, {apex.x, apex.y - 9}}));

    // IUPAC: the arrow and the label go to the other side.
    w->EXParameters.Sign = -1;
    marks = Peak_Marks(*w, 1);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].label.anchor, Text_Anchor::Top_Center);
    EXPECT_EQ(marks[0].label.y, apex.y + 8);
    EXPECT_EQ(marks[0].arrow[0], (Pixel_Line{{apex.x, apex.y + 2}, {apex.x, apex.y + 9}}));

    // Hatching of a tailing peak: every 10th point of a sweep from start + 2 to apex − 2.
    w->EXParameters.Paint_Peaks = true;
    marks = Peak_Marks(*w, 1);
    EXPECT_EQ(marks[0].hatch.size(), 10u); // 102, 112, …, 192

    // Only the current segment's marks, unless all are shown.
    Plot_G().Current_Segment = 2;
    EXPECT_TRUE(Peak_Marks(*w, 1).empty());
    w->Show_Peaks = false;
    Plot_G().Current_Segment = -1;
    EXPECT_TRUE(Peak_Marks(*w, 1).empty());
}

TEST_F(Geometry, PeakStepAndPointToggle) {
    auto w = window(g, Tech_SW);
    EXPECT_FALSE(Prepare_Peak_Step(*w, g)); // no data
    w->Has_Data = true;
    Plot_G().Current_Segment = 4;
    EXPECT_TRUE(Prepare_Peak_Step(*w, g));
    EXPECT_EQ(Plot_G().Current_Segment, -1);
    w->EXParameters.Channel_View = 1;
    EXPECT_FALSE(Prepare_Peak_Step(*w, g));

    // MCCV showing channel 2: Y_Data becomes that channel × Sign.
    auto mccv = window(g, Tech_MCCV);
    mccv->Slot = 3;
    g.Take_Aux_Data(3);
    mccv->Has_Data = true;
    mccv->EXParameters.Channel_View = 1;
    mccv->EXParameters.Sign = -1;
    mccv->EXParameters.Points_Expected = 5;
    g.Aux_Data_1[3][5] = 77;
    EXPECT_TRUE(Prepare_Peak_Step(*mccv, g));
    EXPECT_EQ(mccv->Y_Data[5], -77);
    mccv->EXParameters.Channel_View = 2;
    EXPECT_FALSE(Prepare_Peak_Step(*mccv, g));

    auto ca = window(g, Tech_CA);
    ca->CAParameters.Reg_On = 2;
    EXPECT_FALSE(Toggle_Show_Points(*ca));
    EXPECT_FALSE(ca->Show_Points);
    ca->CAParameters.Reg_On = 0;
    EXPECT_TRUE(Toggle_Show_Points(*ca));
    EXPECT_TRUE(ca->Show_Points);
}

// ---- the plot on a page ------------------------------------------------------------------

namespace {

// Letter at `unit` device units per tenth of a millimetre, the window's plot laid on it.
Page_Geometry letter(double unit) {
    return Page_Geometry_Of(static_cast<int>(std::nearbyint(2159 * unit)),
                            static_cast<int>(std::nearbyint(2794 * unit)), unit);
}

void lay_on(Exp_Data& w, const Page_Geometry& page) {
    w.Plot_Left = static_cast<int16_t>(page.plot.left);
    w.Plot_Top = static_cast<int16_t>(page.plot.top);
    w.Plot_Right = static_cast<int16_t>(page.plot.right);
    w.Plot_Bottom = static_cast<int16_t>(page.plot.bottom);
}

} // namespace

// The page's layout is in tenths of a millimetre and comes out the same on a 254-dpi PDF
// page and on a 600-dpi printer, every offset scaled alike.
TEST_F(Geometry, PageFrameFollowsThePagesTableAtAnyResolution) {
    for (double unit : {1.0, 600 / 254.0}) {
        auto d = [unit](double tenths) { return static_cast<int>(std::nearbyint(tenths * unit)); };
        const Page_Geometry page = letter(unit);
        EXPECT_EQ(page.plot.left, d(350)) << unit;
        EXPECT_EQ(page.plot.top, d(200));
        EXPECT_EQ(page.plot.right, d(1959));
        EXPECT_EQ(page.plot.bottom, d(1197));

        auto w = window(g, Tech_CV);
        w->EXParameters.Title = "Run";
        lay_on(*w, page);
        const Frame_Geometry f = Compute_Page_Frame(*w, page);
        const int L = page.plot.left, T = page.plot.top, R = page.plot.right, B = page.plot.bottom,
                  m = (L + R) / 2;
        EXPECT_FALSE(f.clear); // nothing is painted white over the page
        EXPECT_EQ(f.frame_rect.left, L - d(10));
        EXPECT_EQ(f.frame_rect.bottom, B + d(10));
        EXPECT_EQ(f.tick_marks[1], (Pixel_Line{{L, B + d(5)}, {L, B + d(10)}}));
        for (size_t i = 0; i < 5; ++i) {
            // x: centred on the tick in the box from 1.5 to 4.5 mm below the plot.
            EXPECT_EQ(f.x_tick_texts[i].anchor, Text_Anchor::Top_Center);
            EXPECT_EQ(f.x_tick_texts[i].x, f.x_ticks[i]);
            EXPECT_EQ(f.x_tick_texts[i].y, B + d(15));
            EXPECT_EQ(f.x_tick_texts[i].box_height, d(30));
            // y: left-aligned from 14 mm left of the plot, in a box 1.7 mm above to 0.3 mm
            // below the tick.
            EXPECT_EQ(f.y_tick_texts[i].anchor, Text_Anchor::Top_Left);
            EXPECT_EQ(f.y_tick_texts[i].x, L - d(140));
            EXPECT_EQ(f.y_tick_texts[i].y, f.y_ticks[i] - d(17));
            EXPECT_EQ(f.y_tick_texts[i].box_height, d(20));
        }
        EXPECT_EQ(f.x_label.x, m);
        EXPECT_EQ(f.x_label.y, B + d(80));
        EXPECT_EQ(f.x_label.box_height, d(20));
        // The y label stands 18 mm from the page's left edge.
        EXPECT_TRUE(f.y_label.rotated);
        EXPECT_EQ(f.y_label.anchor, Text_Anchor::Bottom_Center); // the text left of x
        EXPECT_EQ(f.y_label.x, d(180));
        EXPECT_EQ(f.y_label.y, (T + B) / 2);
        EXPECT_EQ(f.title.text, "Run");
        EXPECT_EQ(f.title.x, m);
        EXPECT_EQ(f.title.y, T - d(80));
        EXPECT_EQ(f.title.box_height, d(20));
        EXPECT_EQ(f.title_size_increase, 4);
        EXPECT_FALSE(f.legend);

        auto mca = window(g, Tech_MCA);
        lay_on(*mca, page);
        const Frame_Geometry fm = Compute_Page_Frame(*mca, page);
        ASSERT_TRUE(fm.legend);
        EXPECT_EQ(fm.legend_ch1, (Pixel_Line{{d(205), B + d(100)}, {d(225), B + d(100)}}));
        EXPECT_EQ(fm.legend_ch2_text.x, d(235));
        EXPECT_EQ(fm.legend_ch2_text.y, B + d(110));
    }
}

// On a page the peak arrows are blue and sized in tenths of a millimetre; the label sits
// 2.8 mm below a downward peak or 7.8 mm above an upward one.
TEST_F(Geometry, PagePeakMarksFollowThePagesTable) {
    const double unit = 600 / 254.0;
    auto d = [unit](double tenths) { return tenths * unit; };
    const Page_Geometry page = letter(unit);
    auto w = window(g, Tech_LSV);
    lay_on(*w, page);
    one_peak(*w);
    w->Y_Min = -1000;
    w->Y_Max = 1000;
    for (int16_t sign : {1, -1}) {
        w->EXParameters.Sign = sign;
        const Plot_Mapping m = Mapping_Of(*w);
        const double x = m.col(200), y = m.row(0);
        const double t = sign; // the direction, turned for IUPAC
        const auto marks = Page_Peak_Marks(*w, page);
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0].arrow_color, Curve_Color::Blue);
        ASSERT_EQ(marks[0].arrow.size(), 3u);
        auto px = [](double v) { return static_cast<int>(std::nearbyint(v)); };
        EXPECT_EQ(marks[0].arrow[0],
                  (Pixel_Line{{px(x), px(y - d(5) * t)}, {px(x), px(y - d(25) * t)}}));
        EXPECT_EQ(marks[0].arrow[1].to, (Pixel{px(x - d(8)), px(y - d(15) * t)}));
        EXPECT_EQ(marks[0].label.anchor, Text_Anchor::Top_Center);
        EXPECT_EQ(marks[0].label.y, px(t == -1 ? y + d(28) : y - d(78)));
    }
}

// A transformed view of a two-channel window draws the channel it transforms in that
// channel's colour, the one the CH1/CH2 legend gives it (channel 2 black, as its data view
// draws it); channel 1 and the one-channel techniques keep the graph colour.
TEST_F(Geometry, TransformedViewsDrawInTheShownChannelsColour) {
    struct Case {
        int16_t tech;
        int16_t channel_view;
        Curve_Color expected;
    };
    const Case cases[] = {
        {Tech_MCCA, 1, Curve_Color::Black}, {Tech_MCCA, 0, Curve_Color::Graph},
        {Tech_MCCV, 1, Curve_Color::Black}, {Tech_MCCV, 0, Curve_Color::Graph},
        {Tech_CA, 0, Curve_Color::Graph},   {Tech_CV, 0, Curve_Color::Graph},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tech) + " channel view " + std::to_string(c.channel_view));
        auto w = window(g, c.tech);
        w->EXParameters.Channel_View = c.channel_view;
        w->EXParameters.Points_Expected = 8;
        w->X_Min = 0;
        w->X_Max = 8;
        w->Y_Min = 0;
        w->Y_Max = 8;
        for (int i = 0; i <= 8; ++i) {
            w->X_Data[static_cast<size_t>(i)] = i;
            w->Alt_X[static_cast<size_t>(i)] = i;
            w->Alt_Y[static_cast<size_t>(i)] = i;
        }
        // The semi views and Q vs T.
        const auto alt = Alt_Curve(*w);
        ASSERT_EQ(alt.size(), 1u);
        EXPECT_EQ(alt[0].color, c.expected);
        // The root views of the CA techniques: the measured curve (the fit lines stay blue).
        if (c.tech == Tech_CA || c.tech == Tech_MCCA) {
            w->CAParameters.T1 = w->CAParameters.T2 = 100;
            w->MCCAParameters.T1 = w->MCCAParameters.T2 = 100;
            const auto root = Step_Regression_Curves(*w, false);
            ASSERT_EQ(root.size(), 2u);
            EXPECT_EQ(root[0].color, Curve_Color::Blue);
            EXPECT_EQ(root[1].color, c.expected);
        }
    }
}
