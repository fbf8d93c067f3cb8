/*
 * Checks manual zoom: the factor each technique applies to x, turning a window's ranges into shown
 * limits and texts, and Manual_Zoom_Apply. That function parses four texts, orders them by axis
 * direction, maps y back to counts and refuses a range that is too narrow or not a number. The
 * window helper builds a window with Init_New_Window and sets the plot rectangle, Sign, FS_Value
 * 100 and Count_Span 65535. Each test then sets the data ranges and calls Make_Mapping before
 * asking for limits.
 */
#include "records/exp_data.h"
#include "records/golb_var.h"
#include "workspace/graph_geometry.h"
#include "workspace/manual_zoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace golb;

namespace {

// A window of the technique on a plot 80..1160 × 40..730 (1080 by 690 pixels).
std::unique_ptr<Exp_Data> window(int16_t tech, int16_t sign = -1) {
    App_Globals g;
    auto w = std::make_unique<Exp_Data>();
    Init_New_Window(*w, g, tech);
    w->EXParameters.Sign = sign;
    w->Plot_Left = 80;
    w->Plot_Right = 1160;
    w->Plot_Top = 40;
    w->Plot_Bottom = 730;
    w->FS_Value = 100.0;
    w->Count_Span = 65535;
    return w;
}

} // namespace

// Traced factors: a CA run interval of 0.002 s gives 2 in ms, or 0.002 with Time_Unit 1. Reg_On 2
// gives sqrt(2) and Reg_On 3 gives 1/sqrt(2). CPE gives 100/1000 = 0.1 and CP gives 50/1000 =
// 0.05.
TEST(ManualZoom, FactorByTechnique) {
    struct Case {
        int16_t tech;
        int16_t reg_on, time_unit;
        double expected;
    } cases[] = {
        {Tech_CV, 0, 0, 1.0},
        {Tech_CA, 0, 0, 2.0},            // 0.002 s in ms
        {Tech_CA, 1, 1, 0.002},          // in s
        {Tech_CA, 2, 0, std::sqrt(2.0)}, // Q vs sqrt(T)
        {Tech_CA, 3, 0, 1 / std::sqrt(2.0)},
        {Tech_CPE, 0, 0, 0.1}, // 100 / 1000 points
        {Tech_CP, 0, 0, 0.05},
    };
    // Every technique's fields are filled on each window, so a case passes only if Zoom_Factor_Of
    // reads the fields of its own technique.
    for (const Case& c : cases) {
        auto w = window(c.tech);
        w->EXParameters.Points_Expected = 1000;
        w->CAParameters.Run_Interval = 0.002;
        w->CAParameters.Reg_On = c.reg_on;
        w->CAParameters.Time_Unit = c.time_unit;
        w->CPEParameters.Time_Limit = 100;
        w->CPParameters.Time = 50;
        EXPECT_DOUBLE_EQ(Zoom_Factor_Of(*w), c.expected) << c.tech << "/" << c.reg_on;
    }
    // With zero expected points the factor falls back to 1.0 instead of dividing.
    auto empty = window(Tech_CPE);
    empty->EXParameters.Points_Expected = 0;
    EXPECT_EQ(Zoom_Factor_Of(*empty), 1.0); // no division by zero
}

// With factor 1, x shows as stored. The y counts ±32767 over a span of 65535 at full scale 100
// give 32767·200/65535, about 100.0. The x texts carry no decimals and the y texts carry one.
TEST(ManualZoom, ShownLimitsAndTheirTexts) {
    auto w = window(Tech_CV);
    w->X_Min = -200;
    w->X_Max = 880;
    w->Y_Min = -32767;
    w->Y_Max = 32767;
    Make_Mapping(*w);
    const Zoom_Limits shown = Shown_Limits(*w, Window_Ranges(*w), 1.0);
    EXPECT_DOUBLE_EQ(shown.x_min, -200);
    EXPECT_DOUBLE_EQ(shown.x_max, 880);
    const auto texts = Shown_Texts(shown);
    EXPECT_EQ(texts[0], "-200");
    EXPECT_EQ(texts[1], "880");
    EXPECT_EQ(texts[2], "-100.0");
    EXPECT_EQ(texts[3], "100.0");
}

TEST(ManualZoom, ApplyOrdersMapsAndChecks) {
    auto w = window(Tech_CV, -1); // IUPAC: the left limit is the smaller
    w->X_Min = -1000;
    w->X_Max = 1000;
    w->Y_Min = -32767;
    w->Y_Max = 32767;
    Make_Mapping(*w);
    const Zoom_Limits shown = Shown_Limits(*w, Window_Ranges(*w), 1.0);

    // The limits are typed larger first. With Sign -1 the left limit must be the smaller, so both
    // axes report a swap. y returns to counts as -50·65535/200, rounded.
    Manual_Zoom_Result r = Manual_Zoom_Apply(*w, shown, {"500", "-500", "50", "-50.0"});
    EXPECT_EQ(r.outcome, Manual_Zoom_Result::Outcome::Applied);
    EXPECT_TRUE(r.swap_x);
    EXPECT_TRUE(r.swap_y);
    EXPECT_DOUBLE_EQ(r.range.x_min, -500);
    EXPECT_DOUBLE_EQ(r.range.x_max, 500);
    EXPECT_DOUBLE_EQ(r.range.y_min, std::nearbyint(-50 * 65535 / 200.0));
    EXPECT_DOUBLE_EQ(r.range.y_max, std::nearbyint(50 * 65535 / 200.0));

    // POLAROGRAPHIC reverses the potential axis: the larger left limit stays.
    w->EXParameters.Sign = 1;
    // With Sign 1 the larger left potential is kept, so neither axis is swapped.
    r = Manual_Zoom_Apply(*w, shown, {"500", "-500", "-50", "50"});
    EXPECT_FALSE(r.swap_x);
    EXPECT_FALSE(r.swap_y);
    // A time axis is never reversed.
    auto ca = window(Tech_CA, 1);
    ca->X_Min = 0;
    ca->X_Max = 1000;
    ca->Y_Min = -100;
    ca->Y_Max = 100;
    Make_Mapping(*ca);
    // On a CA time axis, typing 500 before 100 is swapped even with Sign 1.
    EXPECT_TRUE(Manual_Zoom_Apply(*ca, Shown_Limits(*ca, Window_Ranges(*ca), 1.0),
                                  {"500", "100", "-1", "1"})
                    .swap_x);

    // A comma is not read as a decimal point, and an empty text is not a number either.
    EXPECT_EQ(Manual_Zoom_Apply(*w, shown, {"1,5", "2", "3", "4"}).outcome,
              Manual_Zoom_Result::Outcome::Not_A_Number);
    EXPECT_EQ(Manual_Zoom_Apply(*w, shown, {"", "2", "3", "4"}).outcome,
              Manual_Zoom_Result::Outcome::Not_A_Number);
    // 6 mV across is too narrow; 7 is not.
    EXPECT_EQ(Manual_Zoom_Apply(*w, shown, {"0", "6", "-50", "50"}).outcome,
              Manual_Zoom_Result::Outcome::Too_Small);
    // With a factor of 1, a width of 6 is refused and 7 applied, so the minimum width lies between
    // them.
    EXPECT_EQ(Manual_Zoom_Apply(*w, shown, {"0", "7", "-50", "50"}).outcome,
              Manual_Zoom_Result::Outcome::Applied);
}
