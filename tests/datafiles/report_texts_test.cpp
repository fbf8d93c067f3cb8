#include "datafiles/report_texts.h"

#include "records/app_globals.h"
#include "records/exp_data.h"
#include "records/golb_var.h"
#include "records/technique_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

using namespace golb;
using namespace reports;

namespace {

std::unique_ptr<Exp_Data> window(int16_t tech) {
    static App_Globals g;
    auto w = std::make_unique<Exp_Data>();
    g.Active_Slot = 0;
    Init_New_Window(*w, g, tech);
    return w;
}

TEST(Report_Name, FromTheCaptionsFileNameAndTheView) {
    struct Case {
        int16_t tech;
        int16_t view;
        const char* caption;
        const char* expected;
    };
    const Case cases[] = {
        {Tech_CV, 0, "CW1 - /data/run.CV0", "run_CV0.pdf"},
        {Tech_CV, 2, "CW1 - /data/run.CV0", "run_CV2.pdf"},
        {Tech_LSV, 0, "CW2 - /data/x.LSV0", "x_LSV.pdf"},
        {Tech_CV, 1, "CW1 - /my.data/run.CV0", "run_CV1.pdf"},
        {Tech_CA, 3, "CW3 - a.b.CA0", "a_b.CA3.pdf"},
        {Tech_CV, 0, "CW1 - ", ""},
    };
    for (const Case& c : cases) {
        auto w = window(c.tech);
        w->CVParameters.View = c.view;
        w->CAParameters.Reg_On = c.view;
        EXPECT_EQ(Report_File_Name(*w, c.caption), c.expected) << c.caption;
    }
}

// A report's name fits the folder's file system for every data name the program saves (up to
// 255 bytes): the part before the first "." is shortened by whole letters, the rest ("_CV0",
// the view digit and ".pdf") kept; names that fit stay as they are; nothing is made when not
// even the ending fits.
TEST(Report_Texts, ReportNamesFitTheFileSystem) {
    auto repeat = [](const std::string& s, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i)
            out += s;
        return out;
    };
    const std::string cjk = "\xe4\xba\x9c"; // one letter, three bytes
    auto w = window(Tech_CV);
    struct Case {
        std::string data_name; // the data file's name (255 bytes at most)
        std::string expected;
    };
    const Case cases[] = {
        // 247 + ".CV0" = 251 bytes: "_CV0.pdf" makes 255, which fits.
        {std::string(247, 'a') + ".CV0", std::string(247, 'a') + "_CV0.pdf"},
        // 251 + ".CV0" = 255: four bytes too many come off the stem.
        {std::string(251, 'a') + ".CV0", std::string(247, 'a') + "_CV0.pdf"},
        // 83 letters + "xx" + ".CV0" = 255: 247 bytes of stem are room for 82 letters (246).
        {repeat(cjk, 83) + "xx.CV0", repeat(cjk, 82) + "_CV0.pdf"},
        // 84 letters + ".CV" = 255: the cut falls inside a letter, which goes whole.
        {repeat(cjk, 84) + ".CV", repeat(cjk, 82) + "_C0.pdf"},
        // Several dots: the first one marks the ending.
        {std::string(200, 'b') + ".1." + std::string(48, 'c') + ".CV0",
         std::string(196, 'b') + "_1." + std::string(48, 'c') + ".CV0.pdf"},
        // No dot at all: the last letter gives way to the view digit, then the name is cut.
        {std::string(255, 'd'), std::string(250, 'd') + "0.pdf"},
        // The ending alone is too long: no name.
        {"a." + std::string(253, 'e'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.data_name.size()) + " bytes");
        ASSERT_LE(c.data_name.size(), 255u);
        const std::string name = Report_File_Name(*w, "CW1 - /data/" + c.data_name, 255);
        EXPECT_EQ(name, c.expected);
        EXPECT_LE(name.size(), 255u);
    }
    // Names that fit are never touched, whatever the limit says of longer ones.
    EXPECT_EQ(Report_File_Name(*w, "CW1 - /d/run.CV0", 11), "run_CV0.pdf");
    EXPECT_EQ(Report_File_Name(*w, "CW1 - /d/run.CV0", 10), "ru_CV0.pdf");
    EXPECT_EQ(Report_File_Name(*w, "CW1 - /d/run.CV0", 8), "");

    // The overlay's report keeps the part from its ".dao"'s first "." on.
    EXPECT_EQ(Overlay_Report_Name("/d/my.data/run_CV.dao", 255), "run_CV_dao_OL.pdf");
    const std::string dao = std::string(248, 'a') + "_CV.dao"; // 255 bytes
    EXPECT_EQ(Overlay_Report_Name("/d/" + dao, 255), std::string(244, 'a') + "_dao_OL.pdf");
    EXPECT_EQ(Overlay_Report_Name("/d/" + repeat(cjk, 82) + "_CV.dao", 255),
              repeat(cjk, 81) + "_dao_OL.pdf");
}

TEST(Report_Units, BracketedUnitOfTheLabel) {
    EXPECT_EQ(Units_Of_Label("Current (uA)").current, "(uA)");
    EXPECT_EQ(Units_Of_Label("Current (uA)").charge, "(uC)");
    EXPECT_EQ(Units_Of_Label("Current (Amp)").current, "(Amp)");
    EXPECT_EQ(Units_Of_Label("Current (Amp)").charge, "(C)");
    EXPECT_EQ(Units_Of_Label("Potential (V)").current, "(V)");
    EXPECT_EQ(Units_Of_Label("Counts").current, "");
}

TEST(Results_Text, PeakLinesByShape) {
    auto w = window(Tech_SW);
    auto& ex = w->EXParameters;
    w->Y_Label = "Current (uA)";
    w->FS_Value = 100.0;
    w->Count_Span = 20000;
    ex.Peak_Count = 3;
    ex.Peak_Shape = 1;
    for (int n = 1; n <= 3; ++n) {
        w->Peak_Point[static_cast<size_t>(n)] = n * 10;
        w->X_Data[static_cast<size_t>(n * 10)] = -100 * n;
        w->Peak_Height[static_cast<size_t>(n)] = 100 * n;
        w->Peak_Area[static_cast<size_t>(n)] = 0.5 * n;
    }
    std::vector<std::string> lines = Results_Lines(*w, 2, nullptr);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Peak Data:");
    EXPECT_EQ(lines[1], "peak [1] @ -100 [mV], 1.0000 (uA), 0.5000 (uC)");
    EXPECT_EQ(lines[3], "peak [3] @ -300 [mV], 3.0000 (uA), 1.5000 (uC)");

    ex.Peak_Shape = 2; // sigmoidal: no area
    EXPECT_EQ(Results_Lines(*w, 2, nullptr)[1], "peak [1] @ -100 [mV], 1.0000 (uA)");

    w->Y_Label = "Current (Amp)"; // a high-current window
    ex.Peak_Shape = 0;
    EXPECT_EQ(Results_Lines(*w, 2, nullptr)[1], "peak [1] @ -100 [mV], 1.0000 (Amp), 0.5000 (C)");

    // Data shown by number: the peak stands at a point, not at a potential.
    w->Points_By_Number = true;
    EXPECT_EQ(Results_Lines(*w, 2, nullptr)[1],
              "peak [1] @ -100 [Point], 1.0000 (Amp), 0.5000 (C)");
    w->Points_By_Number = false;

    ex.Peak_Shape = -1;
    EXPECT_TRUE(Results_Lines(*w, 2, nullptr).empty());
}

// The peaks of a square-wave window are always its processed curve's; a report made while a
// sample view shows says which curve the plot beside them is.
TEST(Results_Text, SquareWaveSampleViewNamesTheCurveItPlots) {
    struct Case {
        int16_t tech, view;
        const char* said; // the line under the heading; none in the processed view
    };
    const Case cases[] = {
        {Tech_SW, 0, nullptr},
        {Tech_SW, 1, "(processed curve; plot: forward currents)"},
        {Tech_SW, 2, "(processed curve; plot: reverse currents)"},
        {Tech_SWSV, 1, "(processed curve; plot: forward currents)"},
        {Tech_SWSV, 2, "(processed curve; plot: reverse currents)"},
        {Tech_DP, 1, nullptr}, // no sample views
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tech) + " view " + std::to_string(c.view));
        auto w = window(c.tech);
        auto& ex = w->EXParameters;
        w->Y_Label = "Current (uA)";
        w->FS_Value = 100.0;
        w->Count_Span = 20000;
        ex.Peak_Shape = 1;
        ex.Peak_Count = 1;
        ex.Channel_View = c.view;
        w->Peak_Point[1] = 10;
        w->X_Data[10] = 250;
        w->Peak_Height[1] = 100;
        w->Peak_Area[1] = 0.5;
        const std::vector<std::string> lines = Results_Lines(*w, 2, nullptr);
        std::vector<std::string> expected = {"Peak Data:"};
        if (c.said) expected.push_back(c.said);
        expected.push_back("peak [1] @ 250 [mV], 1.0000 (uA), 0.5000 (uC)");
        EXPECT_EQ(lines, expected);
    }
}

TEST(Results_Text, CvOnlyInItsDataViewAndMccvChannelTwo) {
    auto cv = window(Tech_CV);
    cv->EXParameters.Peak_Count = 1;
    cv->EXParameters.Peak_Shape = -1; // the CV rule ignores the shape
    EXPECT_EQ(Results_Lines(*cv, 2, nullptr).size(), 2u);
    cv->CVParameters.View = 1;
    EXPECT_TRUE(Results_Lines(*cv, 2, nullptr).empty());

    auto mccv = window(Tech_MCCV);
    mccv->EXParameters.Peak_Shape = 0;
    mccv->EXParameters.Peak_Count2 = 1;
    mccv->Y_Label = "Current (nA)";
    mccv->FS_Value = 1.0;
    mccv->Count_Span = 2;
    mccv->Peak_Height[128] = 3;
    const auto lines = Results_Lines(*mccv, 2, nullptr);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "CH2 - Peak Data:");
    EXPECT_EQ(lines[1].substr(0, 30), "peak [1] @ 0 [mV], 3.00 (nA), ");
}

TEST(Results_Text, CpeEndConditions) {
    auto w = window(Tech_CPE);
    w->CPEParameters.Run_Results = {0.000123456789, -2.5, 12.6, 0.0, 1e10};
    const auto lines = Results_Lines(*w, 2, nullptr);
    const std::vector<std::string> expected = {
        "End conditions:",
        "Initial I (A) =  1.2345678E-0004",
        "End I (A) = -2.5000000E+0000",
        "End Ratio (PPT) = 13",
        "Charge (C) =  0.0000000E+0000",
        "Net Charge (C) =  1.0000000E+0010",
    };
    EXPECT_EQ(lines, expected);
}

TEST(Results_Text, CaRegressionOnlyInATransformedView) {
    auto w = window(Tech_CA);
    Regression_Text reg{"50", "1/x", {"", "a", "b", "", "c", "d", "e", "f", "g", "h", ""}};
    EXPECT_TRUE(Results_Lines(*w, 2, &reg).empty());
    w->CAParameters.Reg_On = 2;
    const auto lines = Results_Lines(*w, 2, &reg);
    const std::vector<std::string> expected = {"Reg. Data::",
                                               "[Reg. Window = 50% of data, Reg. Weight = 1/x]",
                                               std::string(31, '-'),
                                               "c",
                                               "d",
                                               "e",
                                               "f",
                                               "g",
                                               "h"};
    EXPECT_EQ(lines, expected);
}

TEST(Report_Blocks, NotesAndParameterLines) {
    auto w = window(Tech_CV);
    w->Notes_Info[1] = "Ann";
    w->Notes_Info[3] = "Ferrocene";
    w->Notes_Lines[1] = "first";
    w->Notes_Lines[3] = "third";
    const auto notes = Notes_Lines(*w, "CW1 - /d/run.CV0");
    EXPECT_EQ(notes[0], "Analyst: Ann");
    EXPECT_EQ(notes[1], "Data File Name: /d/run.CV0");
    EXPECT_EQ(notes[3], "#Solution:");
    EXPECT_EQ(notes[5], "Analyte: Ferrocene");
    EXPECT_EQ(notes[notes.size() - 2], "first");
    EXPECT_EQ(notes.back(), "third");

    w->EXParameters.Title = "Test";
    w->CVParameters.Segments = 2;
    w->CVParameters.E_Switch1 = 800;
    Parameter_Context c;
    c.caption = "CW1 - run.CV0";
    c.printed = "now";
    c.stand.Rotate_QT_Exp = true;
    c.stand.RPM = 500;
    c.cell_stand_type = 2;
    const auto p = Parameter_Lines(*w, c);
    EXPECT_EQ(p[0], "Data File Name: run.CV0");
    EXPECT_EQ(p[1], "Title: Test");
    EXPECT_EQ(p[2], std::string("Experiment Type: ") + technique::row(0).name);
    EXPECT_EQ(p[3], "Printed: now");
    EXPECT_EQ(p[6], "RDE Rotation Rate (RPM): 500");
    EXPECT_EQ(p[8], "Initial Potential: " + std::to_string(w->CVParameters.E_Initial) + " (mV)");
    EXPECT_EQ(p[9], "Switching Potential 1: 800 (mV)");
    EXPECT_EQ(p.back(), "Sample Interval: 1 mV");
}

TEST(Report_Blocks, TwoColumnAndPlainPlacement) {
    const auto two = Two_Column_Block({"Title: Test", "", "#Notes:", "no colon"}, 350, 900, 0, 50);
    ASSERT_EQ(two.size(), 4u);
    EXPECT_EQ(two[0].text, "Title");
    EXPECT_EQ(two[0].x, 350);
    EXPECT_EQ(two[0].y, 50);
    EXPECT_EQ(two[1].text, ": Test");
    EXPECT_EQ(two[1].x, 900);
    EXPECT_EQ(two[2].text, "Notes:");
    EXPECT_TRUE(two[2].heading);
    EXPECT_EQ(two[2].y, 200); // the empty line left a gap of two steps
    EXPECT_EQ(two[3].text, "no colon");
    EXPECT_EQ(two[3].x, 900);

    const auto plain = Plain_Block({"Peak Data:", "", "peak [1]"}, 10, 0, 50, true);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_TRUE(plain[0].heading);
    EXPECT_EQ(plain[1].y, 100); // empty lines leave no gap
    EXPECT_FALSE(plain[1].heading);
}

// The data file's name is a path's bytes (a Cyrillic name here, in UTF-8): its line keeps
// them unchanged and marks them as a path, so that the painter shows the name as typed; every
// other text is the program's 8-bit text.
TEST(Report_Blocks, OnlyTheDataFileNameIsMarkedAsAPath) {
    const std::string name = "/d/\xd0\x9f\xd1\x80\xd0\xbe\xd0\xb1\xd0\xb0: 1.CV0"; // "Проба: 1"
    auto w = window(Tech_CV);
    w->Notes_Info[1] = "Ann";
    Parameter_Context c;
    c.caption = "CW1 - " + name;
    for (const auto& lines : {Notes_Lines(*w, c.caption), Parameter_Lines(*w, c)}) {
        int paths = 0;
        for (const Placed_Text& t : Two_Column_Block(lines, 350, 900, 0, 50)) {
            if (!t.path) continue;
            ++paths;
            EXPECT_EQ(t.text, ": " + name);
            EXPECT_EQ(t.x, 900);
        }
        EXPECT_EQ(paths, 1);
    }
    for (const Placed_Text& t :
         Two_Column_Block({"Title: /d/x.CV0", "Data File Name", "#Data File Name: x"}, 1, 2, 0, 5))
        EXPECT_FALSE(t.path) << t.text;
    for (const Placed_Text& t : Plain_Block({"Data File Name: x"}, 1, 0, 5, false))
        EXPECT_FALSE(t.path);
}

TEST(Report_Layout, PageAndPrinterRectangles) {
    const Page_Rect page = Page_Plot_Rect(Page_Width, Page_Height);
    EXPECT_EQ(page.left, 350);
    EXPECT_EQ(page.top, 200);
    EXPECT_EQ(page.right, 1959);
    EXPECT_EQ(page.bottom, 1197);

    // The PDF page: the parameter block from 30 mm below the plot with its second column at
    // 90 mm, the results from 50 mm below the plot at 135.4 mm, the notes from 10 mm.
    const Report_Page pdf = Report_Page_Of(Page_Width, Page_Height, 1.0);
    EXPECT_EQ(pdf.page.plot.left, 350);
    EXPECT_EQ(pdf.page.plot.bottom, 1197);
    EXPECT_EQ(pdf.step, 50);
    EXPECT_EQ(pdf.params_x, 350);
    EXPECT_EQ(pdf.column2, 900);
    EXPECT_EQ(pdf.params_y, 1497);
    EXPECT_EQ(pdf.results_x, 1354);
    EXPECT_EQ(pdf.results_y, 1697);
    EXPECT_EQ(pdf.notes_y, 100);

    // The printed page is the same page at the printer's resolution: every place scales by
    // the same factor, so the x label's box (8 to 10 mm below the plot) stays clear of the
    // parameter block's first line (35 mm below it).
    const double unit = 600 / 254.0;
    const Report_Page printed = Report_Page_Of(5100, 6600, unit);
    auto d = [unit](double tenths) { return static_cast<int>(std::nearbyint(tenths * unit)); };
    EXPECT_EQ(printed.page.plot.left, d(350));
    EXPECT_EQ(printed.page.plot.bottom, d(1197));
    EXPECT_EQ(printed.step, d(50));
    EXPECT_EQ(printed.column2, d(900));
    EXPECT_EQ(printed.params_y, d(1197) + d(300));
    EXPECT_EQ(printed.results_x, d(1354));
    EXPECT_EQ(printed.notes_y, d(100));
}

TEST(Report_Files, LinesRoundTripWithCrLf) {
    char name[] = "/tmp/report_texts_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string folder = name;
    const std::string path = folder + "/b.gsg";
    std::string why;
    ASSERT_TRUE(Write_Lines(path, {"a: 1", "", "#h"}, why)) << why;
    const auto back = Read_Lines(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, (std::vector<std::string>{"a: 1", "", "#h"}));
    EXPECT_FALSE(Read_Lines(folder + "/missing"));
    EXPECT_FALSE(Write_Lines(folder + "/no/such/file", {"x"}, why));
    EXPECT_EQ(why, "No such file or directory");
    std::filesystem::remove_all(folder);
}

} // namespace

namespace {

bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(Report_Blocks, TechniqueLinesKeepTheirOwnSpelling) {
    Parameter_Context c;
    c.caption = "CW1 - x";

    auto dscp = window(Tech_DSCP);
    dscp->DSCPParameters.I_Step1 = 5;
    dscp->DSCPParameters.I_Unit = 1;
    dscp->DSCPParameters.T1 = 7;
    dscp->DSCPParameters.Time_Unit = 1;
    auto lines = Parameter_Lines(*dscp, c);
    EXPECT_TRUE(has(lines, "First Step Current: 5  (uA)"));
    EXPECT_TRUE(has(lines, "First StepTime: 7  (Sec)"));

    auto lssv = window(Tech_LSSV);
    lssv->EXParameters.Dep_Time = 30;
    lssv->EXParameters.Stir_Dep = false;
    lines = Parameter_Lines(*lssv, c);
    EXPECT_TRUE(has(lines, "Deposition  Time: 30 (Sec)"));
    EXPECT_TRUE(has(lines, "Stir During Dep.: OFF"));

    auto swsv = window(Tech_SWSV);
    swsv->SWSVParameters.Sample_Period = 50;
    lines = Parameter_Lines(*swsv, c);
    EXPECT_TRUE(has(lines, "Sample Period : 1 mSecond"));
    EXPECT_TRUE(
        has(lines, "Deposition Time: " + std::to_string(swsv->EXParameters.Dep_Time) + " (Sec)"));

    auto mcca = window(Tech_MCCA);
    mcca->MCCAParameters.Ext_Trigger_Mode = 1;
    mcca->MCCAParameters.Ch2_Same = 1;
    mcca->EXParameters.Incubation_Time = 65000;
    mcca->MCCAParameters.Interval_Index = 0;
    lines = Parameter_Lines(*mcca, c);
    EXPECT_TRUE(has(lines, "Incubation Time: 65000 (mSec)"));
    EXPECT_TRUE(has(lines, "CH2 Potential: Scan Same as Ch1"));
    EXPECT_EQ(lines.back(), "Sample Interval: 20 us ");

    // MCA's interval list is "1 sec" … "0.05 sec".
    auto mca = window(Tech_MCA);
    for (const auto& [index, text] : {std::pair{0, "1 sec"}, {1, "0.5 sec"}, {4, "0.05 sec"}}) {
        mca->MCAParameters.Sample_Index = static_cast<int16_t>(index);
        EXPECT_TRUE(has(Parameter_Lines(*mca, c), std::string("Sample Interval: ") + text))
            << index;
    }

    auto op = window(Tech_OP);
    lines = Parameter_Lines(*op, c);
    for (const std::string& l : lines)
        EXPECT_EQ(l.rfind("Display Convention", 0), std::string::npos);

    auto cv = window(Tech_CV);
    cv->EXParameters.HCB9_Flag = 1;
    cv->CVParameters.Gain_Filter.FS_Index = 0;
    cv->EXParameters.IRC.Apply = true;
    cv->EXParameters.IRC.User_R = 250;
    cv->EXParameters.IRC.Cap_Index = 1;
    lines = Parameter_Lines(*cv, c);
    EXPECT_TRUE(has(lines, "Current Full Scale: 1 Amp"));
    EXPECT_TRUE(has(lines, "IR-Comp. Value: 250 Ohm"));
    EXPECT_TRUE(has(lines, "IR-Comp. Cap: Small Cap"));
}

} // namespace
