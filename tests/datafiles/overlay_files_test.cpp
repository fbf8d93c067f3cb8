/*
 * Tests the overlay's file formats and its plotting arithmetic. A data window's raw counts become
 * physical points through a Conversion, which holds x and y factors, a suffix and whether y is
 * signed. Those points are written and read as .dao text, and lists of data files are kept as .ovl
 * text. The points' Extremes then set an Overlay_State's limits, decade factors, labels and
 * scales, which zooming and frozen limits change afterwards. Curve_Of turns points into clipped
 * pixel pieces and symbols for the screen or the page. Only the .ovl file test touches the disk,
 * in a folder made by mkdtemp.
 */
#include "datafiles/overlay_files.h"
#include "datafiles/overlay_plot.h"
#include "records/exp_data.h"
#include "records/golb_var.h"
#include "records/technique_table.h"
#include "techniques/run_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>

using namespace overlay;
using namespace golb;

namespace {

// mkdtemp fills in the XXXXXX and creates the folder; when it fails, the test works in /tmp
// itself.
std::string Temp_Folder() {
    char name[] = "/tmp/ovl_test_XXXXXX";
    const char* made = ::mkdtemp(name);
    return made ? std::string(made) : std::string("/tmp");
}

// ---- ".dao" ----------------------------------------------------------------------------------

TEST(Dao_File, WritesTwentyThreeCharacterValuesPairedByABlankWithCrLf) {
    // Each value takes 23 characters: a sign place (blank when positive), 14 decimals and a
    // four-digit signed exponent. The two values of a pair are joined by one blank, which is why
    // 123.25 shows two spaces before it.
    const std::string text = Format_Dao({{1.5, -2e-6}, {0.0, 123.25}});
    EXPECT_EQ(text, " 1.50000000000000E+0000 -2.00000000000000E-0006\r\n"
                    " 0.00000000000000E+0000  1.23250000000000E+0002\r\n");
    // These values survive the text round trip exactly, so the points compare equal.
    const Dao_Read r = Parse_Dao(text);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.points, (std::vector<Dao_Point>{{1.5, -2e-6}, {0.0, 123.25}}));
}

TEST(Dao_File, ReadsAnyBlankSeparatedDecimalsAndRefusesEveryOtherLine) {
    // Empty lines are skipped, and blanks, tabs and a CR around the numbers are allowed.
    const Dao_Read ok = Parse_Dao("1 2\n\n  -0.5\t3e-3  \r\n");
    ASSERT_TRUE(ok.ok) << ok.error;
    EXPECT_EQ(ok.points, (std::vector<Dao_Point>{{1, 2}, {-0.5, 3e-3}}));

    struct Case {
        const char* text;
        const char* error;
    };
    // One number, three numbers, a decimal comma, infinity, and a value that overflows a double
    // are all refused with the same message naming the line.
    for (const Case& c : {Case{"1 2\n3\n", "Line 2: two numbers (x and y) expected"},
                          Case{"1 2 3\n", "Line 1: two numbers (x and y) expected"},
                          Case{"1,5 2\n", "Line 1: two numbers (x and y) expected"},
                          Case{"inf 2\n", "Line 1: two numbers (x and y) expected"},
                          Case{"1 1e999\n", "Line 1: two numbers (x and y) expected"}}) {
        const Dao_Read r = Parse_Dao(c.text);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.error, c.error) << c.text;
        // A refusal keeps no points, not even those read before the bad line.
        EXPECT_TRUE(r.points.empty());
    }
    std::string many;
    // One line past Dao_Point_Limit is enough to refuse the whole file.
    for (size_t i = 0; i <= Dao_Point_Limit; ++i)
        many += "1 2\n";
    EXPECT_FALSE(Parse_Dao(many).ok);
}

TEST(Dao_File, NameIsTheDataFileUpToTheFirstDotOfItsNameInItsOwnFolder) {
    // The name keeps the folder and the file name up to its first dot, then appends "_", the
    // technique's suffix and ".dao"; "run.1.MCA0" therefore gives run_MCA.dao.
    EXPECT_EQ(Dao_Path("/data/run.CV0", Tech_CV), "/data/run_CV.dao");
    EXPECT_EQ(Dao_Path("/data/run.1.MCA0", Tech_MCA), "/data/run_MCA.dao");
    // A dot in a folder name does not move the file out of its folder.
    EXPECT_EQ(Dao_Path("/home/u/my.data/run.CV0", Tech_CV), "/home/u/my.data/run_CV.dao");
    EXPECT_EQ(Dao_Path("/home/u/.local/x.DSCP0", Tech_DSCP), "/home/u/.local/x_DSCP.dao");
    // MCCA and DA have no .dao name, so an empty path comes back.
    EXPECT_EQ(Dao_Path("/data/run.MCCA0", Tech_MCCA), "");
    EXPECT_EQ(Dao_Path("/data/run.DA0", Tech_DA), "");
}

// ---- ".ovl" ----------------------------------------------------------------------------------

TEST(Ovl_File, WritesOneItemALineAndReadsItBack) {
    Ovl_List list;
    list.Graph_Type = 1;
    list.Symbols = true;
    list.Symbol_Interval = 7;
    list.Title = std::string(45, 'T');
    list.BW = false;
    list.Data_Files = {"/d/a.CA0", "/d/b c.CA0"};
    // Six settings lines come first: graph type, symbols as 0 or 1, symbol interval, title,
    // black-and-white as 0 or 1, and file count. One path per line follows, every line ending in
    // CRLF. The 45-character title is written as its first 40 characters, and a path containing a
    // blank stays whole.
    const std::string text = Format_Ovl(list);
    EXPECT_EQ(text, "1\r\n1\r\n7\r\n" + std::string(40, 'T') +
                        "\r\n0\r\n2\r\n/d/a.CA0\r\n/d/b c.CA0\r\n");
    const Ovl_Read r = Parse_Ovl(text);
    ASSERT_TRUE(r.ok) << r.error;
    // The list read back carries the cut title, so the original is cut the same way before
    // comparing.
    list.Title.resize(40);
    EXPECT_EQ(r.list, list);
}

TEST(Ovl_File, RefusesEachBadSettingWithItsLineAndKeepsNothing) {
    struct Case {
        std::string text;
        std::string error;
    };
    const std::string tail = "T\r\n0\r\n1\r\n/d/a.CV0\r\n";
    const std::vector<Case> cases{
        {"0\r\n0\r\n20\r\n", "Line 4: the list ends before its six settings lines"},
        {"3\r\n0\r\n20\r\n" + tail, "Line 1: graph type must be 0, 1 or 2"},
        {"x\r\n0\r\n20\r\n" + tail, "Line 1: graph type must be 0, 1 or 2"},
        {"0\r\nyes\r\n20\r\n" + tail, "Line 2: symbol switch must be a whole number"},
        {"0\r\n1\r\n0\r\n" + tail,
         "Line 3: symbol interval must be a whole number from 1 to 32767"},
        {"0\r\n1\r\n-4\r\n" + tail,
         "Line 3: symbol interval must be a whole number from 1 to 32767"},
        {"0\r\n1\r\n40000\r\n" + tail,
         "Line 3: symbol interval must be a whole number from 1 to 32767"},
        {"0\r\n1\r\n2\r\nT\r\nb\r\n1\r\n/d/a.CV0\r\n",
         "Line 5: black-and-white switch must be a whole number"},
        {"0\r\n1\r\n2\r\nT\r\n0\r\n11\r\n", "Line 6: number of files must be 0 to 10"},
        {"0\r\n1\r\n2\r\nT\r\n0\r\n-1\r\n", "Line 6: number of files must be 0 to 10"},
        {"0\r\n1\r\n2\r\nT\r\n0\r\n2\r\n/d/a.CV0\r\n", "Line 8: the list ends before its 2 files"},
        {"0\r\n1\r\n2\r\nT\r\n0\r\n2\r\n/d/a.CV0\r\n\r\n", "Line 8: not a file path"},
        {"0\r\n1\r\n2\r\nT\r\n0\r\n1\r\n/d/a.CV0\r\n/d/b.CV0\r\n",
         "Line 8: text after the 1 files"},
    };
    for (const Case& c : cases) {
        const Ovl_Read r = Parse_Ovl(c.text);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.error, c.error) << c.text;
        // Whatever the fault, the list that comes back holds no files.
        EXPECT_TRUE(r.list.Data_Files.empty()) << c.text;
    }
    // Eleven paths behind a count of eleven: refused whole.
    std::string eleven = "0\r\n0\r\n20\r\nT\r\n0\r\n11\r\n";
    for (int i = 0; i < 11; ++i)
        eleven += "/d/f" + std::to_string(i) + ".CV0\r\n";
    EXPECT_FALSE(Parse_Ovl(eleven).ok);
    // LF-only lines and trailing empty lines are fine.
    EXPECT_TRUE(Parse_Ovl("0\n0\n20\nT\n0\n1\n/d/a.CV0\n\n").ok);
}

TEST(Ovl_File, SavedNameIsCutAtTheFirstDotOfTheFileNameOnly) {
    // Only the file name is cut at its first dot before ".ovl" is added. A name without a dot
    // simply gains the suffix, and the dot in my.set leaves the folder alone.
    EXPECT_EQ(Ovl_Save_Path("/d/run.data.txt"), "/d/run.ovl");
    EXPECT_EQ(Ovl_Save_Path("/d/run"), "/d/run.ovl");
    EXPECT_EQ(Ovl_Save_Path("/home/u/my.set/run.ovl"), "/home/u/my.set/run.ovl");
}

TEST(Ovl_File, FilesAreWrittenWholeAndReadBack) {
    const std::string folder = Temp_Folder();
    const std::string path = folder + "/list.ovl";
    Ovl_List list;
    list.Title = "Test";
    list.Data_Files = {folder + "/a.CV0"};
    std::string why;
    // Write_Text_File reports failure through its return value and puts the reason in why.
    ASSERT_TRUE(Write_Text_File(path, Format_Ovl(list), why)) << why;
    const Ovl_Read r = Read_Ovl_File(path);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.list, list);
    const Ovl_Read missing = Read_Ovl_File(folder + "/none.ovl");
    EXPECT_FALSE(missing.ok);
    // A file that cannot be opened is described with the system's own reason text.
    EXPECT_EQ(missing.error, "Cannot read the file " + folder +
                                 "/none.ovl: it cannot be opened (No such file or directory)");
    ASSERT_TRUE(Write_Text_File(path, "9\r\n", why)) << why;
    EXPECT_EQ(Read_Ovl_File(path).error, "The file " + path +
                                             " is not an overlay list: Line 2: the list ends "
                                             "before its six settings lines");
    std::remove(path.c_str());
    ::rmdir(folder.c_str());
}

// ---- conversion --------------------------------------------------------------------------------

// A window of the technique with n + 1 points, rebuilt from its records.
Exp_Data Window_Of(int16_t tech, int32_t n) {
    // Built from a fresh App_Globals so no test's window depends on another's. Expected and
    // received are both n, and raw entries 0 to n hold 0, 100, up to 100n.
    App_Globals g;
    Exp_Data w;
    Init_New_Window(w, g, tech);
    Set_Data_Range(w, tech);
    EXPECT_FALSE(Set_All_Para_to_Run_the_Exp(w).Error);
    w.EXParameters.Points_Expected = n;
    w.EXParameters.Points_Received = n;
    for (int32_t k = 0; k <= n; ++k)
        w.Raw_Data[static_cast<size_t>(k)] = 100 * k;
    return w;
}

TEST(Overlay_Conversion, McaTimeAxisUsesTheIntervalOfTheWindowsOwnAxis) {
    // Only Sample_Index 0 to 4 is taken for MCA. The run parameters are set again after each
    // change, and X_Data is set to 0 to 4 so that x comes out as k times fx.
    for (int16_t index = 0; index < 5; ++index) {
        Exp_Data w = Window_Of(Tech_MCA, 4);
        w.MCAParameters.Sample_Index = index;
        w.MCAParameters.FS_Index = 3;
        ASSERT_FALSE(Set_All_Para_to_Run_the_Exp(w).Error);
        for (int32_t k = 0; k <= 4; ++k)
            w.X_Data[static_cast<size_t>(k)] = k;
        const Conversion c = Conversion_Of(w);
        ASSERT_TRUE(c.ok) << c.error;
        // "1 sec" … "0.05 sec": item i is entry 5 + i of the rates.
        EXPECT_DOUBLE_EQ(c.fx, 1.0 / Sample_Rates[static_cast<size_t>(5 + index)]) << index;
        // The y factor is twice the full scale over Count_Span; with FS_Index 3 that full scale is
        // 1e-4 A.
        EXPECT_DOUBLE_EQ(c.fy, 1e-4 * 2 / w.Count_Span);
        EXPECT_EQ(c.suffix, "_MCA.dao");
        const auto points = Dao_Points_Of(w, c, -1);
        ASSERT_EQ(points.size(), 5u);
        // X is X_Data times fx, so the fifth point lies at 4 times fx.
        EXPECT_DOUBLE_EQ(points[4].x, 4 * c.fx);
    }
    Exp_Data w = Window_Of(Tech_MCA, 4);
    w.MCAParameters.Sample_Index = 5;
    // Sample_Index 5 is past the MCA items, so the conversion fails.
    EXPECT_FALSE(Conversion_Of(w).ok);
}

TEST(Overlay_Conversion, FactorsByTechniqueAndSignOnlyForCurrents) {
    Exp_Data cv = Window_Of(Tech_CV, 3);
    cv.CVParameters.Gain_Filter.FS_Index = 5; // 1 uA
    // For CV the x factor is 0.001 and the y factor is twice the 1 uA full scale over Count_Span.
    // Passing 1 instead of -1 as the last argument flips each current's sign.
    Conversion c = Conversion_Of(cv);
    ASSERT_TRUE(c.ok);
    EXPECT_DOUBLE_EQ(c.fx, 0.001);
    EXPECT_DOUBLE_EQ(c.fy, 1e-6 * 2 / cv.Count_Span);
    EXPECT_DOUBLE_EQ(Dao_Points_Of(cv, c, 1)[2].y, -Dao_Points_Of(cv, c, -1)[2].y);
    // With HCB9_Flag set, FS_Index 0 selects a full scale of 1 A, so fy becomes 2 / Count_Span.
    cv.EXParameters.HCB9_Flag = 1;
    cv.CVParameters.Gain_Filter.FS_Index = 0; // 1 Amp
    EXPECT_DOUBLE_EQ(Conversion_Of(cv).fy, 2.0 / cv.Count_Span);

    Exp_Data cp = Window_Of(Tech_CP, 3);
    // CP's y is a potential: E_Range 1 gives a full scale of 1 V, Sample_Index 9 gives an x step
    // of 0.05, and the sign argument leaves y alone.
    cp.CPParameters.E_Range = 1;
    cp.CPParameters.Sample_Index = 9;
    c = Conversion_Of(cp);
    ASSERT_TRUE(c.ok);
    EXPECT_DOUBLE_EQ(c.fy, 2.0 / cp.Count_Span);
    EXPECT_DOUBLE_EQ(c.fx, 0.05);
    EXPECT_EQ(Dao_Points_Of(cp, c, 1)[2].y, Dao_Points_Of(cp, c, -1)[2].y);

    // MCCA and DA cannot be converted, and DA's refusal carries its own message.
    EXPECT_FALSE(Conversion_Of(Window_Of(Tech_MCCA, 3)).ok);
    EXPECT_EQ(Conversion_Of(Window_Of(Tech_DA, 3)).error,
              "Error: DA data files can not be overlaid");
}

// Every technique code: its ".dao" suffix, its axis group and the full scale of its y.
TEST(Overlay_Conversion, EachTechniquesSuffixAxisGroupAndFullScale) {
    enum Scale { None, HCB9_Table, Normal_Table, Volts };
    struct Case {
        int16_t tech;
        const char* suffix;
        int group;
        Scale scale;
    };
    const Case cases[] = {
        {Tech_CV, "_CV.dao", 1, HCB9_Table},
        {Tech_LSV, "_LSV.dao", 1, HCB9_Table},
        {Tech_CA, "_CA.dao", 2, HCB9_Table},
        {Tech_CPE, "_CPE.dao", 2, HCB9_Table},
        {Tech_DCPA, "_DCPA.dao", 2, HCB9_Table},
        {Tech_CP, "_CP.dao", 3, Volts},
        {Tech_OP, "_OP.dao", 3, Volts},
        {Tech_SW, "_SW.dao", 1, Normal_Table},
        {Tech_NP, "_NP.dao", 1, Normal_Table},
        {Tech_DSCP, "_DSCP.dao", 3, Volts},
        {Tech_LSSV, "_LSSV.dao", 1, Normal_Table},
        {Tech_DP, "_DP.dao", 1, Normal_Table},
        {Tech_SWSV, "_SWSV.dao", 1, Normal_Table},
        {Tech_DPSV, "_DPSV.dao", 1, Normal_Table},
        {Tech_MCA, "_MCA.dao", -1, Normal_Table},
        {Tech_SCP, "_SCP.dao", 1, Normal_Table},
        {Tech_MCCV, "_MCCV.dao", -1, Normal_Table},
        {Tech_SEQ, "", -1, None},
        {Tech_MCCA, "", -1, None},
        {Tech_DA, "", -1, None},
    };
    // HCB9_Flag is on for every technique, yet only the five HCB9_Table techniques take
    // HCB9_FS_Amps[0]. The other current techniques read FS_Amps[0], and the potential techniques
    // use 1 V.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tech);
        EXPECT_EQ(Dao_Suffix(c.tech), c.suffix);
        EXPECT_EQ(Technique_Axis_Group(c.tech), c.group);
        if (c.scale == None) continue;
        Exp_Data w = Window_Of(c.tech, 3);
        w.EXParameters.HCB9_Flag = 1;
        // Channel 1 at the top of its range, channel 2 one below.
        for (int16_t tech : technique::window_techniques()) {
            const auto blocks = technique::gain_blocks(w, tech);
            if (blocks[0]) blocks[0]->FS_Index = 0;
            if (blocks[1]) blocks[1]->FS_Index = 1;
        }
        w.MCAParameters.FS_Index = 0;
        w.CPParameters.E_Range = w.OPParameters.E_Range = w.DSCPParameters.E_Range = 1;
        const Conversion conv = Conversion_Of(w);
        ASSERT_TRUE(conv.ok) << conv.error;
        EXPECT_EQ(conv.suffix, c.suffix);
        const double full = c.scale == HCB9_Table ? HCB9_FS_Amps[0]
                            : c.scale == Volts    ? 1.0
                                                  : FS_Amps[0];
        EXPECT_DOUBLE_EQ(conv.fy, full * 2 / w.Count_Span);
        EXPECT_EQ(conv.signed_y, c.scale != Volts);
    }
    // Codes outside the table get no suffix and group -1.
    for (int code : {-1, 20}) {
        EXPECT_EQ(Dao_Suffix(code), "");
        EXPECT_EQ(Technique_Axis_Group(code), -1);
    }
}

// ---- scaling -----------------------------------------------------------------------------------

Overlay_State Laid_Out() {
    // The plot rectangle the other tests rely on follows from this 600 by 400 screen: the curve
    // and zoom tests place the plot from x 80 to 560 (480 pixels) and from y 40 to 330 (290
    // pixels).
    Overlay_State s;
    Set_Screen_Rect(s, 0, 0, 600, 400);
    return s;
}

TEST(Overlay_Scaling, BaseFileGivesDecadeFactorsLabelsAndDirection) {
    Overlay_State s = Laid_Out();
    // The base file's x from -0.2 to 0.6 is shown in tenths of a volt (factor 10, limits -2 and 6)
    // and its y in microamps. Range_Text turns a scaled limit back into the volts written, and
    // OL_Y_Span keeps the unscaled range of 3e-6.
    Scale_From_Extremes(s, Extremes_Of({{-0.2, -2e-6}, {0.6, 1e-6}}), 1);
    EXPECT_EQ(s.OL_X_Factor, 10.0);
    EXPECT_EQ(s.OL_X_Label, "Potential (V x e-1)");
    EXPECT_EQ(s.OL_Y_Label, "Current (Amp x e-6)");
    EXPECT_DOUBLE_EQ(s.OL_X_Min, -2.0);
    EXPECT_DOUBLE_EQ(s.OL_X_Max, 6.0);
    EXPECT_EQ(Range_Text(s.OL_X_Min, s.OL_X_Decimals, s.OL_X_Unit), "-2.000e-1");
    EXPECT_EQ(Range_Text(s.OL_X_Max, s.OL_X_Decimals, s.OL_X_Unit), "6.000e-1");
    EXPECT_DOUBLE_EQ(s.OL_Y_Span, 3e-6);

    Overlay_State wide = Laid_Out();
    // At 1.2 V the axis needs no factor, and x label 4 carries the top limit.
    Scale_From_Extremes(wide, Extremes_Of({{-0.2, 0}, {1.2, 1}}), 1);
    EXPECT_EQ(wide.OL_X_Label, "Potential (V)");
    EXPECT_EQ(Frame_Of(wide, Surface::Screen).x_texts[4].text, "1.200");

    // POLAROGRAPHIC: high potential on the left.
    Overlay_State polar = Laid_Out();
    polar.OL_Sign = 1;
    Scale_From_Extremes(polar, Extremes_Of({{-0.2, 0}, {1.2, 1}}), 1);
    EXPECT_DOUBLE_EQ(polar.OL_X_Min, 1.2);
    EXPECT_DOUBLE_EQ(polar.OL_X_Max, -0.2);

    // A time axis beyond any fixed starting value keeps its true extremes.
    Overlay_State time = Laid_Out();
    // Group 2 is the time axis here, and limits of 12000 and 20000 are kept as found.
    Scale_From_Extremes(time, Extremes_Of({{12000, 1}, {20000, 2}}), 2);
    EXPECT_DOUBLE_EQ(time.OL_X_Min, 12000);
    EXPECT_DOUBLE_EQ(time.OL_X_Max, 20000);
}

TEST(Overlay_Scaling, AFlatBaseTakesTheYRangeOfTheFirstLaterFileWithOne) {
    const Extremes flat = Extremes_Of({{-0.2, 0}, {0.6, 0}});
    const Extremes also_flat = Extremes_Of({{0, 3e-6}, {1, 3e-6}});
    const Extremes ranged = Extremes_Of({{-1, -2e-6}, {1, 1e-6}});
    const Extremes other = Extremes_Of({{0, -5e-6}, {1, 5e-6}});
    // The first entry is the base and gives x. Its y is flat, so the y range comes from the first
    // later entry whose y is not flat: the empty entry and also_flat are passed over and ranged is
    // taken, not the wider other.
    const Extremes e = Scale_Extremes({flat, Extremes{}, also_flat, ranged, other});
    EXPECT_DOUBLE_EQ(e.x_min, -0.2); // the base's own x
    EXPECT_DOUBLE_EQ(e.x_max, 0.6);
    EXPECT_DOUBLE_EQ(e.y_min, -2e-6);
    EXPECT_DOUBLE_EQ(e.y_max, 1e-6);
    // A base with a range keeps it; a flat base alone stays flat.
    EXPECT_DOUBLE_EQ(Scale_Extremes({other, ranged}).y_max, 5e-6);
    EXPECT_DOUBLE_EQ(Scale_Extremes({flat}).y_max, 0.0);
    EXPECT_TRUE(Scale_Extremes({}).empty);
}

TEST(Overlay_Scaling, FlatDataGetsAnAxisOfOneUnitInsteadOfADivisionByZero) {
    struct Case {
        std::vector<Dao_Point> points;
        double x_min, x_max, y_min, y_max;
    };
    // Each case has points after the first, which is never drawn.
    for (const Case& c : {Case{{{0, 0}, {0, 0}, {0, 0}}, -0.5, 0.5, -0.5, 0.5},
                          Case{{{0.5, 2e-6}, {0.5, 2e-6}, {0.5, 2e-6}}, 4.5, 5.5, 1.5, 2.5},
                          Case{{{0, 1}, {1, 1}, {0.5, 1}}, 0, 1, 0.5, 1.5}}) {
        Overlay_State s = Laid_Out();
        Scale_From_Extremes(s, Extremes_Of(c.points), 1);
        EXPECT_DOUBLE_EQ(s.OL_X_Min, c.x_min);
        EXPECT_DOUBLE_EQ(s.OL_X_Max, c.x_max);
        EXPECT_DOUBLE_EQ(s.OL_Y_Min, c.y_min);
        EXPECT_DOUBLE_EQ(s.OL_Y_Max, c.y_max);
        EXPECT_TRUE(std::isfinite(s.OL_X_Scale) && s.OL_X_Scale > 0);
        EXPECT_TRUE(std::isfinite(s.OL_Y_Scale) && s.OL_Y_Scale > 0);
        // Every point after the first maps to a pixel inside the plot: its symbol is there.
        s.OL_Symbols = true;
        s.OL_Symbol_Interval = 1;
        const std::vector<Pixel> drawn = Curve_Of(s, c.points, Surface::Screen).symbols;
        // Point 0 is never drawn, so with a symbol on every point there is one symbol fewer than
        // there are points.
        EXPECT_EQ(drawn.size(), c.points.size() - 1);
        for (const Pixel& p : drawn) {
            EXPECT_TRUE(p.x >= s.OL_Left && p.x <= s.OL_Right) << p.x;
            EXPECT_TRUE(p.y >= s.OL_Top && p.y <= s.OL_Bottom) << p.y;
        }
    }
    // A zero range set by hand gives a zero scale, never infinity.
    Overlay_State s = Laid_Out();
    s.OL_X_Min = s.OL_X_Max = 3;
    Set_Scales(s);
    // Equal limits make Set_Scales give a zero scale, and Zoom_To then refuses to zoom.
    EXPECT_EQ(s.OL_X_Scale, 0.0);
    EXPECT_FALSE(Zoom_To(s, 100, 300, 400, 100));
}

TEST(Overlay_Scaling, FrozenLimitsFollowTheAxisDirectionAndZoomNeedsAWideEnoughBand) {
    Overlay_State s = Laid_Out();
    s.OL_Axis_Group = 1;
    // Limits passed high before low are swapped to fit the axis direction, and each swap is
    // reported. The stored limits are in axis units, so -0.2 V reads as -2 tenths and 2e-6 A reads
    // as 2 uA.
    const Limit_Swaps swaps = Apply_Frozen_Limits(s, 0.6, -0.2, 2e-6, -1e-6);
    EXPECT_TRUE(swaps.x);
    EXPECT_TRUE(swaps.y);
    EXPECT_DOUBLE_EQ(s.OL_X_Min, -2.0);
    EXPECT_DOUBLE_EQ(s.OL_Y_Max, 2.0);
    EXPECT_DOUBLE_EQ(s.OL_Y_Span, 3e-6);

    Overlay_State z = Laid_Out();
    Scale_From_Extremes(z, Extremes_Of({{0, 0}, {1, 1}}), 2);
    EXPECT_FALSE(Zoom_To(z, 100, 300, 110, 100)); // 10 pixels of 480: below 0.1 unit
    EXPECT_DOUBLE_EQ(z.OL_X_Max, 1.0);
    // Pixel 80 is x 0, and 320 is 240 of 480 pixels, or x 0.5; pixel 330 is y 0 and pixel 40 is y
    // 1.
    EXPECT_TRUE(Zoom_To(z, 80, 330, 320, 40));
    EXPECT_DOUBLE_EQ(z.OL_X_Min, 0.0);
    EXPECT_DOUBLE_EQ(z.OL_X_Max, 0.5);
    EXPECT_EQ(Position_Text(z, 80, 330), "0.0000 : 0.0000");

    // On a potential axis from high to low the band's width counts the same.
    Overlay_State polar = Laid_Out();
    polar.OL_Sign = 1;
    Scale_From_Extremes(polar, Extremes_Of({{0, 0}, {1, 1}}), 1);
    // With OL_Sign 1 the left edge holds the high limit 1.0, so the same band runs from 1.0 down
    // to 0.5.
    EXPECT_TRUE(Zoom_To(polar, 80, 330, 320, 40));
    EXPECT_DOUBLE_EQ(polar.OL_X_Min, 1.0);
    EXPECT_DOUBLE_EQ(polar.OL_X_Max, 0.5);
    // The screen's corner lies outside the plot, so no position text is given.
    EXPECT_FALSE(Position_Text(z, 0, 0));
}

TEST(Overlay_Scaling, ScaleTestComparesWithTenTimesTheBaseSpan) {
    Overlay_State s;
    s.OL_Y_Span = 1.0;
    // A base span of 1 allows a file spanning up to 10: -5 to 5 fits, and -5 to 5.1 does not.
    EXPECT_TRUE(Fits_Scale(s, Extremes_Of({{0, -5}, {1, 5}})));
    EXPECT_FALSE(Fits_Scale(s, Extremes_Of({{0, -5}, {1, 5.1}})));
}

TEST(Overlay_Geometry, CurveSkipsPointZeroAndDrawsSymbolsEveryInterval) {
    Overlay_State s = Laid_Out();
    Scale_From_Extremes(s, Extremes_Of({{0, 0}, {10, 10}}), 2);
    s.OL_Symbols = true;
    s.OL_Symbol_Interval = 2;
    std::vector<Dao_Point> points;
    for (int k = 0; k <= 6; ++k)
        points.push_back({k * 1.0, k * 1.0});
    const Overlay_Curve screen = Curve_Of(s, points, Surface::Screen);
    ASSERT_EQ(screen.lines.piece_count(), 1u);
    // On 0 to 10 over 480 by 290 pixels, one unit is 48 pixels across and 29 up. Point 1 at (1, 1)
    // is therefore the first pixel, showing that point 0 is left out.
    EXPECT_EQ(screen.lines.points.front(), (Pixel{80 + 48, 330 - 29}));
    EXPECT_EQ(screen.symbols.size(), 3u); // points 2, 4, 6
    points[4] = {100, 100};               // far outside: no symbol there on the page
    // On the page, point 4 moved far outside the plot loses its symbol, leaving those of points 2
    // and 6.
    EXPECT_EQ(Curve_Of(s, points, Surface::Page).symbols.size(), 2u);

    // A single point draws nothing.
    EXPECT_TRUE(Curve_Of(s, {{0, 0}}, Surface::Screen).lines.empty());
}

// A curve that crosses the frame: the page draws it as the screen does, clipped where it
// leaves the plot and where it comes back, never broken at its last point inside. The page
// also joins point 0; with point 0 on point 1 the two surfaces draw the same lines.
TEST(Overlay_Geometry, ThePageClipsACurveAtTheFrameAsTheScreenDoes) {
    for (const auto& [name, zoomed] :
         {std::pair{"a curve beyond its range", false}, std::pair{"a zoomed overlay", true}}) {
        SCOPED_TRACE(name);
        Overlay_State s = Laid_Out();
        // Point 0 lies on point 1 (both are at k - 1 = 0), so the page's join of point 0 adds no
        // line and the two surfaces compare point for point.
        Scale_From_Extremes(s, Extremes_Of({{0, -1}, {10, 1}}), 2);
        if (zoomed) {
            s.OL_X_Min = 3.0;
            s.OL_X_Max = 7.0;
            s.OL_Y_Min = -0.4;
            s.OL_Y_Max = 0.4;
            Set_Scales(s);
        }
        // A sine of 1.6 units on a range of 1 either way: every swing leaves the frame.
        std::vector<Dao_Point> points;
        for (int k = 0; k <= 200; ++k)
            points.push_back({std::max(k - 1, 0) * 0.05, 1.6 * std::sin(std::max(k - 1, 0) * 0.3)});
        const Overlay_Curve screen = Curve_Of(s, points, Surface::Screen);
        const Overlay_Curve page = Curve_Of(s, points, Surface::Page);
        ASSERT_GT(screen.lines.piece_count(), 3u);
        EXPECT_EQ(page.lines.points, screen.lines.points);
        EXPECT_EQ(page.lines.starts, screen.lines.starts);
        // Each piece but the curve's own ends runs from the clip rectangle's edge to its
        // edge: the lines are cut there, not at the last point inside.
        const Pixel_Rect clip = {s.OL_Left - 3, s.OL_Top - 3, s.OL_Right + 3, s.OL_Bottom + 3};
        auto on_edge = [&clip](const Pixel& p) {
            return p.x == clip.left || p.x == clip.right || p.y == clip.top || p.y == clip.bottom;
        };
        for (size_t k = 0; k < page.lines.piece_count(); ++k) {
            const Pixel a = page.lines.points[page.lines.piece_begin(k)];
            const Pixel b = page.lines.points[page.lines.piece_end(k) - 1];
            if (k > 0) {
                EXPECT_TRUE(on_edge(a)) << k;
            }
            if (k + 1 < page.lines.piece_count()) {
                EXPECT_TRUE(on_edge(b)) << k;
            }
        }
        // No drawn point lies outside that rectangle.
        for (const Pixel& p : page.lines.points)
            EXPECT_TRUE(clip.contains(p.x, p.y));
    }
}

TEST(Overlay_Geometry, SymbolShapesScaleWithTheSurface) {
    // Shape 1 at (10, 10) with size 1 is a cross reaching 4 pixels to each side and 3 up and down.
    // At size 3, shape 10's last stroke sits 6 pixels to the right and reaches 18 above and below.
    EXPECT_EQ(Symbol_Lines(1, 10, 10, 1),
              (std::vector<Pixel_Line>{{{6, 10}, {14, 10}}, {{10, 7}, {10, 13}}}));
    EXPECT_EQ(Symbol_Lines(10, 100, 100, 3).back(), (Pixel_Line{{106, 82}, {106, 118}}));
    // Shape 7 draws six strokes, and shape 11 draws none.
    EXPECT_EQ(Symbol_Lines(7, 0, 0, 1).size(), 6u);
    EXPECT_TRUE(Symbol_Lines(11, 0, 0, 1).empty());
}

} // namespace
