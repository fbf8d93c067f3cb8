#include "records/exp_data.h"
#include "records/golb_var.h"
#include "two_peak_window.h"
#include "workspace/graph_geometry.h"
#include "workspace/mouse_tools.h"
#include "workspace/peak_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace golb;

namespace {

// An LSV window of 451 points with two reduction peaks on a falling background, searched,
// on a plot 80..1160 × 40..730 where one pixel is one x unit (mV) and, in y, ten counts.
// x rises with the index, or falls (an LSV from 450 down to 0 mV) with `falling`.
std::unique_ptr<Exp_Data> lsv(App_Globals& g, int16_t sign = 1, bool falling = false) {
    auto w = std::make_unique<Exp_Data>();
    Init_New_Window(*w, g, Tech_LSV);
    w->Slot = 0;
    g.Active_Slot = 0;
    w->EXParameters.Sign = sign;
    Fill_Two_Peak_Sweep(*w, 450, 1, falling);
    w->EXParameters.Peak_Shape = 0;
    w->X_Min = falling ? 1080 - 50 : -50;
    w->X_Max = falling ? -50 : 1080 - 50;
    w->Y_Min = sign == 1 ? -5900 : -1000;
    w->Y_Max = w->Y_Min + 6900;
    Make_Mapping(*w);
    Find_Peaks(*w, g, 450);
    Plot_G().Current_Segment = 1;
    return w;
}

// The pixel of point i on the curve.
Pixel on_curve(const Exp_Data& w, int i) {
    const size_t k = static_cast<size_t>(i);
    return Mapping_Of(w).to_pixel(w.X_Data[k], w.Y_Data[k]);
}

class Mouse : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_Plot_Globals();
        Reset_Mouse_Globals();
    }
    App_Globals g;
};

// The nine tables and the counts, to see that nothing changed.
struct Tables {
    explicit Tables(const Exp_Data& w)
        : start(w.Peak_Start), end(w.Peak_End), point(w.Peak_Point), seg(w.Peak_Segment),
          dir(w.Peak_Dir), height(w.Peak_Height), area(w.Peak_Area), slope(w.Peak_Slope),
          end_slope(w.Peak_End_Slope), count(w.EXParameters.Peak_Count),
          count2(w.EXParameters.Peak_Count2) {}
    bool operator==(const Tables& o) const {
        return start == o.start && end == o.end && point == o.point && seg == o.seg &&
               dir == o.dir && height == o.height && area == o.area && slope == o.slope &&
               end_slope == o.end_slope && count == o.count && count2 == o.count2;
    }
    decltype(Exp_Data::Peak_Start) start, end, point;
    decltype(Exp_Data::Peak_Segment) seg, dir;
    decltype(Exp_Data::Peak_Height) height;
    decltype(Exp_Data::Peak_Area) area, slope, end_slope;
    int16_t count, count2;
};

} // namespace

// ---- readout ------------------------------------------------------------------------------

TEST_F(Mouse, ReadoutWithinFivePixelsOfThePlotOnlyAndForTheActiveOrRunningWindow) {
    auto w = lsv(g);
    w->FS_Value = 100.0;
    w->Count_Span = 65535;
    w->X_Step = 1.0;
    Plot_G().X_Tick_Decimals = 0;
    Plot_G().Y_Tick_Decimals = 1;
    // (180, 730): x = 100 − 50 mV; y = −5900 counts = −18.0056 uA with 2 decimals.
    EXPECT_EQ(Mouse_Readout(*w, g, 180, 730), std::optional<std::string>("50 : -18.01"));
    // Each text is cut to 6 characters.
    Plot_G().Y_Tick_Decimals = 3;
    EXPECT_EQ(Mouse_Readout(*w, g, 180, 730), std::optional<std::string>("50 : -18.00"));
    struct Case {
        int x, y;
        bool shown;
    } cases[] = {
        {75, 400, true}, {74, 400, false}, {1165, 400, true}, {1166, 400, false},
        {500, 35, true}, {500, 34, false}, {500, 735, true},  {500, 736, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Mouse_Readout(*w, g, c.x, c.y).has_value(), c.shown) << c.x << ", " << c.y;

    g.Active_Slot = 1;
    EXPECT_FALSE(Mouse_Readout(*w, g, 500, 400));
    g.Run_Active = true;
    g.Run_Slot = 0;
    EXPECT_TRUE(Mouse_Readout(*w, g, 500, 400)); // the running window
}

// The transformed CA views label their y axis in the view's own units: the readout reads y
// in those units too, not as counts.
TEST_F(Mouse, ReadoutOfATransformedCaViewIsInTheAxissUnits) {
    for (int16_t tech : {Tech_CA, Tech_MCCA}) {
        for (int16_t view : {1, 2, 3}) {
            auto w = std::make_unique<Exp_Data>();
            Init_New_Window(*w, g, tech);
            w->Slot = 0;
            g.Active_Slot = 0;
            (tech == Tech_CA ? w->CAParameters.Reg_On : w->MCCAParameters.Reg_On) = view;
            w->FS_Value = 10.0;
            w->Count_Span = 65535;
            w->X_Step = 1.0;
            w->Plot_Left = 0;
            w->Plot_Right = 400;
            w->Plot_Top = 0;
            w->Plot_Bottom = 200;
            w->X_Min = 0;
            w->X_Max = 40;
            w->Y_Min = -10;
            w->Y_Max = 10; // 10 pixels a unit
            Make_Mapping(*w);
            Plot_G().X_Tick_Decimals = 1;
            Plot_G().Y_Tick_Decimals = 1;
            // Row 182 is 1.8 units above the bottom: y = −8.2.
            EXPECT_EQ(Mouse_Readout(*w, g, 355, 182), std::optional<std::string>("35.5 : -8.20"))
                << tech << " view " << view;
        }
    }
}

// ---- rectangle zoom -----------------------------------------------------------------------

TEST_F(Mouse, RectangleZoomsOnlyWhenWiderThanSixUnitsAndHigherThanHundredCounts) {
    auto w = lsv(g);
    // One pixel is 1 mV across and 10 counts up.
    struct Case {
        int width_px, height_px;
        bool zooms;
    } cases[] = {{5, 50, false}, {50, 10, false}, {7, 11, true}, {6, 11, false}, {7, 10, false}};
    for (const Case& c : cases) {
        const Pixel a{300, 400}, b{300 + c.width_px, 400 - c.height_px};
        EXPECT_EQ(Rectangle_Zoom(*w, a, b).has_value(), c.zooms)
            << c.width_px << "×" << c.height_px;
    }
    // Corners in any order give the same range, the left edge to X_Min, the lower to Y_Min.
    const auto r = Rectangle_Zoom(*w, {400, 300}, {300, 500});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->x_min, 170);
    EXPECT_EQ(r->x_max, 270);
    EXPECT_EQ(r->y_min, -5900 + 2300);
    EXPECT_EQ(r->y_max, -5900 + 4300);
    const auto same = Rectangle_Zoom(*w, {300, 500}, {400, 300});
    ASSERT_TRUE(same);
    EXPECT_EQ(same->x_min, r->x_min);
    EXPECT_EQ(same->y_max, r->y_max);

    // Without data the x range stays; only y zooms.
    w->Has_Data = false;
    const auto y_only = Rectangle_Zoom(*w, {400, 300}, {300, 500});
    ASSERT_TRUE(y_only);
    EXPECT_EQ(y_only->x_min, w->X_Min);
    EXPECT_EQ(y_only->x_max, w->X_Max);
    EXPECT_EQ(y_only->y_min, -3600);
}

// ---- the manual tool ------------------------------------------------------------------------

TEST_F(Mouse, SegmentPointFollowsTheSweepDirection) {
    for (bool falling : {false, true}) {
        auto w = lsv(g, 1, falling);
        const int col_100 = Mapping_Of(*w).to_pixel(100, 0).x; // 100 mV
        const auto p = Segment_Point(*w, 1, col_100, false);
        ASSERT_TRUE(p);
        EXPECT_EQ(w->X_Data[static_cast<size_t>(*p)], 100) << falling;
        // Past the segment's end: one point before it at the press, two at the release.
        const int beyond = Mapping_Of(*w).to_pixel(falling ? -40 : 1000, 0).x;
        EXPECT_EQ(Segment_Point(*w, 1, beyond, false), 449);
        EXPECT_EQ(Segment_Point(*w, 1, beyond, true), 448);
        EXPECT_FALSE(Segment_Point(*w, -1, col_100, false)); // no segment chosen
    }
}

// The drawn line becomes the peak's baseline as the marks draw it and the height measures
// from it, whichever way it was drawn, whatever the sign convention and sweep direction.
TEST_F(Mouse, ManualBaselineFollowsTheLineInBothDragDirections) {
    for (int16_t sign : {1, -1})
        for (bool falling : {false, true}) {
            SCOPED_TRACE(testing::Message() << "sign " << sign << " falling " << falling);
            int32_t heights[2] = {};
            for (int way = 0; way < 2; ++way) {
                auto w = lsv(g, sign, falling);
                ASSERT_EQ(w->EXParameters.Peak_Count, 2);
                Manual_Points p;
                // From point 110 on the curve to point 190, and the other way.
                const Pixel press = on_curve(*w, way == 0 ? 110 : 190);
                const Pixel release = on_curve(*w, way == 0 ? 190 : 110);
                p.Manual_Start = way == 0 ? 110 : 190;
                const Manual_Result r = Manual_Peak_Edit(*w, g, p, press, release, false, 1);
                ASSERT_TRUE(r.changed);
                EXPECT_EQ(r.list_mode, 2);
                EXPECT_EQ(w->Peak_Start[1], way == 0 ? 110 : 190);
                // The mark's baseline leaves the start with the drawn pixel slope.
                const auto marks = Peak_Marks(*w, 1);
                ASSERT_FALSE(marks.empty());
                const Pixel_Line base = marks[0].baseline.at(0);
                ASSERT_NE(base.to.x, base.from.x);
                const double drawn = double(release.y - press.y) / (release.x - press.x);
                const double shown = double(base.to.y - base.from.y) / (base.to.x - base.from.x);
                EXPECT_NEAR(shown, drawn, 0.05);
                EXPECT_GT(w->Peak_Height[1], 0);
                heights[way] = w->Peak_Height[1];
            }
            // One baseline either way: the same height above it.
            EXPECT_EQ(heights[0], heights[1]);
        }
}

TEST_F(Mouse, InsertedPeakBeforeTheFirstBecomesPeakOne) {
    auto w = lsv(g);
    ASSERT_EQ(w->EXParameters.Peak_Count, 2);
    const int32_t old_first = w->Peak_Point[1], old_second = w->Peak_Point[2];
    Manual_Points p;
    p.Manual_Start = 40;
    const Manual_Result r = Manual_Peak_Edit(*w, g, p, on_curve(*w, 40), on_curve(*w, 90), true, 2);
    ASSERT_TRUE(r.changed);
    EXPECT_FALSE(r.refusal);
    EXPECT_EQ(r.peak_current, 1);
    EXPECT_EQ(w->EXParameters.Peak_Count, 3);
    EXPECT_EQ(w->Peak_Start[1], 40);
    EXPECT_EQ(w->Peak_End[1], 90);
    EXPECT_EQ(w->Peak_Point[1], 90); // the lowest point of the falling background
    EXPECT_EQ(w->Peak_Segment[1], 1);
    EXPECT_EQ(w->Peak_Dir[1], -1);
    EXPECT_EQ(w->Peak_Point[2], old_first);
    EXPECT_EQ(w->Peak_Point[3], old_second);

    // One after the last goes to the end.
    p.Manual_Start = 360;
    const Manual_Result last =
        Manual_Peak_Edit(*w, g, p, on_curve(*w, 360), on_curve(*w, 420), true, 1);
    EXPECT_EQ(last.peak_current, 4);
    EXPECT_EQ(w->Peak_Point[4], 420);
}

// A channel holds 127 peaks: an insert into a full channel is refused and never reaches the
// next channel's entries (MCCV channel 2 from entry 128) or past the tables.
TEST_F(Mouse, InsertIntoAFullChannelIsRefused) {
    for (int channel : {1, 2}) {
        SCOPED_TRACE(channel);
        auto w = lsv(g);
        w->EXParameters.Tech = Tech_MCCV;
        w->MCCVParameters.Segments = 1;
        w->EXParameters.Channel_View = channel == 1 ? 0 : 1;
        g.Take_Aux_Data(0);
        g.Aux_Data_1[0] = w->Raw_Data;
        for (int k = 1; k <= 254; ++k) {
            w->Peak_Point[static_cast<size_t>(k)] = 400;
            w->Peak_Segment[static_cast<size_t>(k)] = 1;
        }
        w->Peak_Start[128] = 77; // channel 2's first peak
        w->EXParameters.Peak_Count = 127;
        w->EXParameters.Peak_Count2 = 127;
        const Tables before(*w);
        Manual_Points p;
        p.Manual_Start = 40;
        const Manual_Result r =
            Manual_Peak_Edit(*w, g, p, on_curve(*w, 40), on_curve(*w, 90), true, 1);
        ASSERT_TRUE(r.refusal);
        EXPECT_EQ(*r.refusal, Peak_Table_Full_Message());
        EXPECT_FALSE(r.changed);
        EXPECT_TRUE(Tables(*w) == before);
        EXPECT_EQ(w->Peak_Start[128], 77);
        // One place left: the insert goes in.
        w->EXParameters.Peak_Count = 126;
        w->EXParameters.Peak_Count2 = 126;
        EXPECT_TRUE(
            Manual_Peak_Edit(*w, g, p, on_curve(*w, 40), on_curve(*w, 90), true, 1).changed);
        EXPECT_EQ(Shown_Peak_Count(*w), 127);
        if (channel == 1) {
            EXPECT_EQ(w->Peak_Start[128], 77);
        }
    }
}

// A line from a press to a release at the same data x has no slope: refused, nothing changed.
TEST_F(Mouse, VerticalBaselineIsRefused) {
    for (bool insert : {false, true}) {
        SCOPED_TRACE(insert);
        auto w = lsv(g);
        const Tables before(*w);
        Manual_Points p;
        p.Manual_Start = 120;
        const Pixel press = on_curve(*w, 120);
        const Manual_Result r =
            Manual_Peak_Edit(*w, g, p, press, {press.x, press.y + 80}, insert, 1);
        ASSERT_TRUE(r.refusal);
        EXPECT_EQ(*r.refusal, Vertical_Baseline_Message);
        EXPECT_FALSE(r.changed);
        EXPECT_TRUE(Tables(*w) == before);
    }
}

TEST_F(Mouse, SigmoidalUpdateEditsTheTangentOnThePressSide) {
    auto w = lsv(g, -1);
    w->EXParameters.Peak_Shape = 2;
    w->Peak_Start[1] = 100;
    w->Peak_End[1] = 200;
    w->Peak_Point[1] = 150;
    w->Peak_Slope[1] = 0.0;
    w->Peak_End_Slope[1] = 0.0;
    Manual_Points p;
    p.Manual_Start = 90; // before the half-wave point: the start tangent
    const Pixel press = on_curve(*w, 90);
    const Manual_Result r =
        Manual_Peak_Edit(*w, g, p, press, {press.x + 100, press.y - 100}, false, 1);
    ASSERT_TRUE(r.changed);
    EXPECT_EQ(r.list_mode, 3);
    EXPECT_TRUE(Mouse_G().Start_Side);
    EXPECT_EQ(w->Peak_Start[1], 90);
    // 100 px up is 1000 counts of the plot over 100 mV; the searched curve is the plot × −1.
    EXPECT_NEAR(w->Peak_Slope[1], -10.0, 1e-9);
    EXPECT_EQ(w->Peak_End_Slope[1], 0.0);

    p.Manual_Start = 210; // after it: the end tangent
    const Pixel end_press = on_curve(*w, 210);
    Manual_Peak_Edit(*w, g, p, end_press, {end_press.x + 100, end_press.y + 50}, false, 1);
    EXPECT_FALSE(Mouse_G().Start_Side);
    EXPECT_EQ(w->Peak_End[1], 210);
    EXPECT_NEAR(w->Peak_End_Slope[1], 5.0, 1e-9);
    EXPECT_GT(w->Peak_Point[1], 90);
    EXPECT_LT(w->Peak_Point[1], 210);
}

TEST_F(Mouse, ClampingKeepsTheBandNearThePlot) {
    auto w = lsv(g);
    EXPECT_EQ(Clamp_To_Plot(*w, {0, 0}), (Pixel{75, 35}));
    EXPECT_EQ(Clamp_To_Plot(*w, {2000, 2000}), (Pixel{1165, 735}));
    EXPECT_EQ(Clamp_To_Plot(*w, {2000, 2000}, false), (Pixel{1165, 2000}));
}
