/*
 * Tests the plot-style, font and CV-segment helpers that act on a window's Exp_Data.
 * Apply_Plot_Style writes one chosen colour and one chosen font into the window, along with the
 * title and axis labels. Work_Color_Of and Work_Font_Of read back the current value for each
 * choice. The segment tests cover how many segment lines are listed, how a segment number turns
 * into a line and back, and how the chosen lines become the CV_Segments bitset.
 */
#include "workspace/display_choices.h"

#include "records/exp_data.h"
#include "records/golb_var.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace golb;

namespace {

// Builds a freshly initialised CV window and gives the three colours and the three font colours
// distinct values, so each assertion can tell which field an Apply wrote. The title size of 14
// differs from the default so a later check can see it was left alone.
std::unique_ptr<Exp_Data> cv_window() {
    App_Globals g;
    auto w = std::make_unique<Exp_Data>();
    Init_New_Window(*w, g, Tech_CV);
    w->Axes_Color = 0x0000FF;
    w->Graph_Color = 0xFF0000;
    w->Grid_Color = 0x008000;
    w->Title_Font.Color = 0x111111;
    w->Label_Font.Color = 0x222222;
    w->Tick_Font.Color = 0x333333;
    w->Title_Font.Size = 14;
    return w;
}

// ---- colours, fonts and labels ------------------------------------------------------------

TEST(Plot_Style, Work_Values_Follow_The_Choices) {
    auto w = cv_window();
    EXPECT_EQ(Work_Color_Of(*w, Color_Choice::Axes), 0x0000FFu);
    EXPECT_EQ(Work_Color_Of(*w, Color_Choice::Graph), 0xFF0000u);
    EXPECT_EQ(Work_Color_Of(*w, Color_Choice::Grid), 0x008000u);
    // All_Black is not a stored field; it reads as Color_Black even though none of the three
    // stored colours is black.
    EXPECT_EQ(Work_Color_Of(*w, Color_Choice::All_Black), Color_Black);
    EXPECT_EQ(Work_Font_Of(*w, Font_Choice::Title), w->Title_Font);
    EXPECT_EQ(Work_Font_Of(*w, Font_Choice::Labels), w->Label_Font);
    EXPECT_EQ(Work_Font_Of(*w, Font_Choice::Ticks), w->Tick_Font);
}

// Apply sets only the chosen colour and font, and the title and labels.
TEST(Plot_Style, Apply_Sets_The_Chosen_Colour_And_Font) {
    struct Case {
        Color_Choice color;
        Font_Choice font;
    };
    // Each case pairs a different colour with a different font. Across the three runs, each colour
    // field and each font field is chosen once and left alone twice.
    const Case cases[] = {{Color_Choice::Axes, Font_Choice::Title},
                          {Color_Choice::Graph, Font_Choice::Labels},
                          {Color_Choice::Grid, Font_Choice::Ticks}};
    for (const Case& c : cases) {
        auto w = cv_window();
        // A full copy taken before Apply; every field that was not chosen is compared against it.
        const auto before = std::make_unique<Exp_Data>(*w);
        Plot_Style_Choice choice;
        choice.color = c.color;
        choice.work_color = 0xABCDEF;
        choice.font = c.font;
        choice.work_font = {0x010203, "Courier", 20, Font_Bold};
        choice.title = "Zn run";
        choice.x_label = "E (mV)";
        choice.y_label = "I (uA)";
        // Apply returns the colour now in effect, here the chosen work colour.
        EXPECT_EQ(Apply_Plot_Style(*w, choice), 0xABCDEFu);
        EXPECT_EQ(w->Axes_Color, c.color == Color_Choice::Axes ? 0xABCDEFu : before->Axes_Color);
        EXPECT_EQ(w->Graph_Color, c.color == Color_Choice::Graph ? 0xABCDEFu : before->Graph_Color);
        EXPECT_EQ(w->Grid_Color, c.color == Color_Choice::Grid ? 0xABCDEFu : before->Grid_Color);
        EXPECT_EQ(w->Title_Font,
                  c.font == Font_Choice::Title ? choice.work_font : before->Title_Font);
        EXPECT_EQ(w->Label_Font,
                  c.font == Font_Choice::Labels ? choice.work_font : before->Label_Font);
        EXPECT_EQ(w->Tick_Font,
                  c.font == Font_Choice::Ticks ? choice.work_font : before->Tick_Font);
        EXPECT_EQ(w->EXParameters.Title, "Zn run");
        EXPECT_EQ(w->X_Label, "E (mV)");
        EXPECT_EQ(w->Y_Label, "I (uA)");
    }
}

// "All Black" turns the frame, the curve, the grid and all three fonts black in one Apply,
// the font chosen at the same time included.
TEST(Plot_Style, All_Black) {
    auto w = cv_window();
    Plot_Style_Choice choice;
    choice.color = Color_Choice::All_Black;
    choice.work_color = 0xABCDEF;
    choice.font = Font_Choice::Labels;
    choice.work_font = {0x010203, "Courier", 20, 0};
    // With All_Black the returned colour is Color_Black, and the work colour 0xABCDEF ends up in
    // none of the six colours checked below.
    EXPECT_EQ(Apply_Plot_Style(*w, choice), Color_Black);
    for (Color_Value c : {w->Axes_Color, w->Graph_Color, w->Grid_Color, w->Title_Font.Color,
                          w->Label_Font.Color, w->Tick_Font.Color})
        EXPECT_EQ(c, Color_Black);
    // Black overrides only the colour: the label font still takes the rest of the chosen work
    // font, such as its name, while the title font keeps its size 14 from cv_window.
    EXPECT_EQ(w->Label_Font.Name, "Courier");
    EXPECT_EQ(w->Title_Font.Size, 14);
}

TEST(Plot_Style, Font_From_Dialog) {
    // The family name is cut to its first 20 characters; size, style and colour pass through
    // unchanged.
    const Font_Spec f = Font_From_Dialog("A Very Long Font Family Name", 11, Font_Italic, 0x10);
    EXPECT_EQ(f.Name, "A Very Long Font Fam");
    EXPECT_EQ(f.Size, 11);
    EXPECT_EQ(f.Style, Font_Italic);
    EXPECT_EQ(f.Color, 0x10u);
    // An empty family name falls back to Arial.
    EXPECT_EQ(Font_From_Dialog("", 9, 0, 0).Name, "Arial");
}

// ---- CV segments -------------------------------------------------------------------------

TEST(Segments, Listed_Count) {
    App_Globals g;
    auto w = std::make_unique<Exp_Data>();
    Init_New_Window(*w, g, Tech_CV);
    // Segments are listed only when there is more than one: 12 segments give 12 lines, a single
    // segment gives none.
    w->CVParameters.Segments = 12;
    EXPECT_EQ(Listed_Segment_Count(*w), 12);
    w->CVParameters.Segments = 1;
    EXPECT_EQ(Listed_Segment_Count(*w), 0);
    Init_New_Window(*w, g, Tech_MCCV);
    w->MCCVParameters.Segments = 5;
    // The comma expression sets the view and then counts. An MCCV window lists its segments in
    // views 0 and 1 and none in view 2.
    for (int16_t view : {0, 1, 2})
        EXPECT_EQ((w->EXParameters.Channel_View = view, Listed_Segment_Count(*w)),
                  view < 2 ? 5 : 0);
    // A technique without segments, here LSV, lists none.
    Init_New_Window(*w, g, Tech_LSV);
    EXPECT_EQ(Listed_Segment_Count(*w), 0);
}

TEST(Segments, Lines_And_Their_Numbers) {
    // Numbers below 10 are zero-padded to two digits; wider numbers are written in full.
    EXPECT_EQ(Segment_Line(3), "03 - Segment");
    EXPECT_EQ(Segment_Line(12), "12 - Segment");
    EXPECT_EQ(Segment_Line(300), "300 - Segment");
    EXPECT_EQ(Segment_Of_Line("03 - Segment"), 3);
    EXPECT_EQ(Segment_Of_Line("300 - Segment"), 300);
    // Parsing needs digits at the start of the line: no number, an empty number or a leading
    // non-digit all give nullopt.
    EXPECT_EQ(Segment_Of_Line("Segment"), std::nullopt);
    EXPECT_EQ(Segment_Of_Line(" - Segment"), std::nullopt);
    EXPECT_EQ(Segment_Of_Line("x3 - Segment"), std::nullopt);
    // An eleven-digit number is rejected as well.
    EXPECT_EQ(Segment_Of_Line("99999999999 - Segment"), std::nullopt);
}

// CV_Segments becomes exactly the segments of the display list; above 255 none is kept.
TEST(Segments, Shown_Segments_Are_Exactly_The_Display_List) {
    auto w = std::make_unique<Exp_Data>();
    // Bits set beforehand must end up cleared, because the result has to equal the list alone.
    w->CV_Segments.set(1);
    w->CV_Segments.set(5);
    // 256 lies past the last index of the 256-bit set and is dropped, while 255, the last valid
    // index, is kept.
    Set_Shown_Segments(*w, {"03 - Segment", "12 - Segment", "256 - Segment", "255 - Segment"});
    std::bitset<256> expected;
    expected.set(3);
    expected.set(12);
    expected.set(255);
    EXPECT_EQ(w->CV_Segments, expected);
}

} // namespace
