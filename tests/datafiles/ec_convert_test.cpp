/*
 * Checks how ec_convert exports a loaded experiment window as text, byte for byte where the layout
 * is fixed. Each test builds a window with fixture::New_Window on slot 6 and fills header fields
 * and count arrays by hand. It then passes the window, with a Sources built from the same
 * App_Globals, to Convert_Text. The Options pick the header, delimiter, column set, point skipping
 * or the Kinetra layout. For a Kinetra export, Kinetra_Parameters is computed first and its params
 * are passed in. The last test checks spare_window::Reset_For_Load against a freshly set-up
 * window.
 */
#include "datafiles/ec_convert.h"

#include "datafiles/experiment_fixture.h"
#include "datafiles/spare_window.h"
#include "records/technique_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace golb;
namespace ecc = ec_convert;

namespace {

// A small CV window: three points, the header's fields set by hand.
std::unique_ptr<Exp_Data> CV_Window(App_Globals& g) {
    // Slot 6 is the slot Sources_Of names and the index used for the aux and stand arrays in later
    // tests.
    auto w = fixture::New_Window(g, Tech_CV, 6);
    auto& ex = w->EXParameters;
    // With Sign -1 the y column keeps the sign of its counts (32767 prints positive below), while
    // channel-2 columns in later tests come out negated.
    ex.Sign = -1;
    ex.Title = "Run A";
    // Only the bare name reaches the header, so the expected text shows "run".
    ex.File_Name = "/d/run";
    ex.Run_Stamp = "13/12/2024 14:51:02";
    ex.Quiet_Time = 2;
    ex.Points_Expected = 3;
    ex.Points_Received = 3;
    auto& r = w->CVParameters;
    r.E_Initial = 0;
    r.E_Switch1 = 800;
    r.E_Switch2 = -200;
    r.E_Final = 0;
    r.Segments = 2;
    r.Scan_Rate = 100;
    r.Gain_Filter.FS_Index = 4;
    r.Gain_Filter.Filter_Index = 2;
    // Notes arrays run from 1 to Count; clearing them all keeps fixture text out of the byte-exact
    // header, where an empty field prints as "Label : ".
    for (int i = 1; i <= NotesArray::Count; ++i) {
        w->Notes_Info[i].clear();
        w->Notes_Lines[i].clear();
    }
    w->Notes_Info[1] = "Ann";
    w->Notes_Lines[2] = "first note";
    // The expected currents work out to counts × full scale ÷ 32767.5: 32767 at 10 uA gives
    // 9.99984E-6 and -16384 gives -5.00007E-6.
    Set_Data_Range(*w, Tech_CV);
    // Index 0 is filled but does not appear in the output, which starts at index 1. X counts are
    // millivolts, so 100 prints as 1.000E-0001.
    const int32_t x[] = {0, 100, 200, -300}, y[] = {0, 32767, -16384, 0};
    for (size_t i = 0; i < 4; ++i) {
        w->X_Data[i] = x[i];
        w->Y_Data[i] = y[i];
    }
    return w;
}

// The list lookup echoes its arguments as dialog.list[index], so a test can see which list item
// the header asked for, e.g. OP.CB_SI[3].
ecc::Sources Sources_Of(const App_Globals& g) {
    ecc::Sources s;
    s.g = &g;
    s.slot = 6;
    s.lists = [](const std::string& dialog, const std::string& list, int index) {
        return dialog + "." + list + "[" + std::to_string(index) + "]";
    };
    return s;
}

// Puts CRLF after every line, the last one included, matching the export's line endings.
std::string Lines(std::initializer_list<const char*> lines) {
    std::string t;
    for (const char* l : lines)
        t += std::string(l) + "\r\n";
    return t;
}

} // namespace

// Number_Text(v, d) gives d - 2 mantissa digits, a space in place of a plus sign, and a signed
// four-digit exponent; d = 8 gives 1.50000 and E-0006. Volts_Text turns millivolts into a
// five-character volt text: 800 gives 0.800, -1234 gives -1.23, 20000 gives 20.00.
TEST(EC_Convert, NumberAndVoltTexts) {
    EXPECT_EQ(ecc::Number_Text(1.5e-6, 8), " 1.50000E-0006");
    EXPECT_EQ(ecc::Number_Text(-0.3, 6), "-3.000E-0001");
    EXPECT_EQ(ecc::Number_Text(0.0, 10), " 0.0000000E+0000");
    EXPECT_EQ(ecc::Volts_Text(-1234), "-1.23");
    EXPECT_EQ(ecc::Volts_Text(800), "0.800");
    EXPECT_EQ(ecc::Volts_Text(20000), "20.00");
    EXPECT_EQ(ecc::Volts_Text(1), "0.001");
}

TEST(EC_Convert, CVColumnTextWithHeaderByteExact) {
    App_Globals g;
    auto w = CV_Window(g);
    // Header, notes and an empty line come first, then x cut to 6 and y cut to 8. The columns are
    // separated by two spaces plus the value's own sign place.
    const std::string expected = Lines({"       Experiment Type : Cyclic Voltammetry (CV)",
                                        "                 Title : Run A",
                                        "        Data File Name : run",
                                        "Date & Time of the run : 13/12/2024 14:51:02",
                                        "",
                                        "    Display Convention : IUPAC",
                                        " Number of data points : 3",
                                        "   # of points to skip : 0",
                                        "     Initial Potential : 0 (mV)",
                                        " Switching Potential 1 : 800 (mV)",
                                        " Switching Potential 2 : -200 (mV)",
                                        "       Final Potential : 0 (mV)",
                                        "    Number of segments : 2",
                                        "             Scan rate : 100 (mV/s)",
                                        "    Current Full Scale : 10 uA",
                                        "                Filter : 10 Hz",
                                        "            Quiet Time : 2 (Sec)",
                                        "       Sample Interval : 1 mV",
                                        "",
                                        "               Analyst : Ann",
                                        "              Solution :",
                                        "              --------",
                                        "               Analyte : ",
                                        "         Analyte Conc. : ",
                                        "               Solvent : ",
                                        "Supporting Electrolyte : ",
                                        "            S.E. Conc. : ",
                                        "                    pH : ",
                                        "           Temperature : ",
                                        "            Electrodes :",
                                        "            ----------",
                                        "         W.E. material : ",
                                        "            W. E. area : ",
                                        "        W. E. geometry : ",
                                        "          W. E. radius : ",
                                        "    W. E. conditioning : ",
                                        "   Reference electrode : ",
                                        "   Auxiliary electrode : ",
                                        "Notes :",
                                        "first note",
                                        "",
                                        " 1.000E-0001   9.99984E-0006",
                                        " 2.000E-0001  -5.00007E-0006",
                                        "-3.000E-0001   0.00000E+0000"});
    EXPECT_EQ(ecc::Convert_Text(*w, Sources_Of(g), {}, nullptr), expected);
}

// Delimiter 1 gives a comma and a space, and 2 gives a tab; the value's own sign place follows
// either one. Single_Column puts x and y on separate lines, and Y_Only drops x.
TEST(EC_Convert, ColumnLayouts) {
    App_Globals g;
    auto w = CV_Window(g);
    struct Case {
        ecc::Options o;
        std::string data;
    };
    ecc::Options comma, single, y_only, tab_y_only;
    comma.Delimiter = 1;
    single.Single_Column = true;
    y_only.Y_Only = y_only.Single_Column = true;
    tab_y_only = y_only;
    tab_y_only.Delimiter = 2;
    for (const Case& c :
         {Case{comma, Lines({" 1.000E-0001,  9.99984E-0006"})},
          Case{single, Lines({" 1.000E-0001", " 9.99984E-0006"})},
          Case{y_only, Lines({" 9.99984E-0006"})}, Case{tab_y_only, Lines({" 9.99984E-0006"})}}) {
        ecc::Options o = c.o;
        // Data_Only drops the header but keeps the empty line before the data, hence the leading
        // CRLF.
        o.Data_Only = true;
        const std::string text = ecc::Convert_Text(*w, Sources_Of(g), o, nullptr);
        // An empty line, then the first point.
        EXPECT_EQ(text.substr(0, 2 + c.data.size()), "\r\n" + c.data);
    }
}

// Every technique's y column and further columns: from the current range of its channel-1
// gain block (the high-current table only for codes 0 to 4), from the potential range for the
// potential techniques, and channel 2 from its own block (MCA's from the shared range).
TEST(EC_Convert, EachTechniquesColumnsTakeTheirScaleFromTheRightRange) {
    // y of 1000 counts over a span of 2000 counts is the full scale itself; Sign is -1.
    struct Case {
        int16_t tech;
        double y;    // the value of the y column
        int y_d;     // its cut length
        int further; // 0, 1 (channel 2 or Aux_Data_1) or 2 (forward and reverse)
        double further_value;
    };
    // H is the top range of the high-current table, and A0 and A1 are the first two ranges of the
    // ordinary table. The potential techniques expect 10.0 from E_Range 0.
    const double H = HCB9_FS_Amps[0], A0 = FS_Amps[0], A1 = FS_Amps[1];
    const Case cases[] = {
        {Tech_CV, H, 8, 0, 0},       {Tech_LSV, H, 8, 0, 0},     {Tech_CA, H, 8, 0, 0},
        {Tech_CPE, H, 10, 0, 0},     {Tech_DCPA, H, 10, 0, 0},   {Tech_CP, 10.0, 10, 0, 0},
        {Tech_OP, 10.0, 10, 0, 0},   {Tech_SW, A0, 8, 2, -A0},   {Tech_NP, A0, 8, 0, 0},
        {Tech_DSCP, 10.0, 10, 0, 0}, {Tech_LSSV, A0, 8, 0, 0},   {Tech_DP, A0, 8, 0, 0},
        {Tech_SWSV, A0, 8, 2, -A0},  {Tech_DPSV, A0, 8, 0, 0},   {Tech_MCA, A0, 10, 1, -A0},
        {Tech_SCP, A0, 8, 0, 0},     {Tech_MCCV, A0, 8, 1, -A1}, {Tech_MCCA, A0, 8, 1, -A1},
        {Tech_DA, 10.0, 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tech);
        App_Globals g;
        // Taking slot 6's aux arrays lets Aux_Data_1 and Aux_Data_2 be written at index 1 below.
        g.Take_Aux_Data(6);
        auto w = fixture::New_Window(g, c.tech, 6);
        auto& ex = w->EXParameters;
        ex.Sign = -1;
        // With HCB9_Flag 1 the expected y for CV, LSV, CA, CPE and DCPA comes from the
        // high-current table.
        ex.HCB9_Flag = 1;
        ex.Points_Received = 1;
        // A span of 2000 makes 1000 counts exactly one full scale.
        w->Count_Span = 2000;
        // Channel 1 at the top range, channel 2 one below; every record's own ranges too.
        for (int16_t tech : technique::window_techniques()) {
            const auto blocks = technique::gain_blocks(*w, tech);
            if (blocks[0]) blocks[0]->FS_Index = 0;
            if (blocks[1]) blocks[1]->FS_Index = 1;
        }
        w->MCAParameters.FS_Index = 0;
        w->CPParameters.E_Range = w->OPParameters.E_Range = 0;
        w->DSCPParameters.E_Range = w->DAParameters.E_Range = 0;
        // With one point received, only index 1 is printed.
        w->X_Data[1] = 1000;
        w->Y_Data[1] = 1000;
        g.Aux_Data_1[6][1] = 1000;
        g.Aux_Data_2[6][1] = 1000;

        ecc::Options o;
        o.Data_Only = true;
        // Y_Only with Single_Column still keeps the further columns on the y line, comma
        // separated, as line is built below.
        o.Y_Only = o.Single_Column = true;
        o.Delimiter = 1;
        // Further columns use the y column's cut length. Under Sign -1 they come out negated: SW's
        // forward and reverse columns print -A0 while y prints +A0.
        std::string line = ecc::Number_Text(c.y, c.y_d);
        for (int k = 0; k < c.further; ++k)
            line += ", " + ecc::Number_Text(c.further_value, c.y_d);
        EXPECT_EQ(ecc::Convert_Text(*w, Sources_Of(g), o, nullptr), "\r\n" + line + "\r\n");
    }
}

// SW at 1 uA with Sign -1: y 100 gives 100 ÷ 32767.5 × 1e-6 = 3.05180E-9 with its sign kept.
// Aux_Data_1 50 gives -1.52590E-9 and Aux_Data_2 -100 gives +3.05180E-9.
TEST(EC_Convert, TwoChannelColumnsFollowTheRadioItemEvenWithYOnly) {
    App_Globals g;
    auto w = fixture::New_Window(g, Tech_SW, 6);
    w->EXParameters.Sign = -1;
    w->EXParameters.Points_Received = 2;
    w->SWParameters.Gain_Filter.FS_Index = 5; // 1 uA
    Set_Data_Range(*w, Tech_SW);
    g.Take_Aux_Data(6);
    w->X_Data[1] = -500;
    w->Y_Data[1] = 100;
    g.Aux_Data_1[6][1] = 50;
    g.Aux_Data_2[6][1] = -100;
    ecc::Options o;
    o.Data_Only = true;
    o.Delimiter = 2;
    // Cuts the text after the first data line; the search starts at 2 to skip the CRLF of the
    // leading empty line.
    auto first = [](const std::string& t) { return t.substr(0, t.find("\r\n", 2) + 2); };
    EXPECT_EQ(first(ecc::Convert_Text(*w, Sources_Of(g), o, nullptr)),
              "\r\n-5.000E-0001\t 3.05180E-0009\t-1.52590E-0009\t 3.05180E-0009\r\n");
    // Y_Only drops only x; both channel-2 columns stay.
    o.Y_Only = o.Single_Column = true;
    EXPECT_EQ(first(ecc::Convert_Text(*w, Sources_Of(g), o, nullptr)),
              "\r\n 3.05180E-0009\t-1.52590E-0009\t 3.05180E-0009\r\n");

    // MCCV: channel 2 on its own full scale.
    auto m = fixture::New_Window(g, Tech_MCCV, 6);
    // With Sign 1, Aux_Data_1 keeps its sign. Only one further column follows, although Aux_Data_2
    // still holds -100 from above.
    m->EXParameters.Sign = 1;
    m->EXParameters.Points_Received = 1;
    m->MCCVParameters.Gain_Filter.FS_Index = 4;  // 10 uA
    m->MCCVParameters.Gain_Filter2.FS_Index = 5; // 1 uA
    Set_Data_Range(*m, Tech_MCCV);
    m->X_Data[1] = 100;
    m->Y_Data[1] = 32767;
    g.Aux_Data_1[6][1] = 100;
    // Back to default Options so the SW Y_Only settings don't carry over.
    o = {};
    o.Data_Only = true;
    o.Delimiter = 1;
    EXPECT_EQ(ecc::Convert_Text(*m, Sources_Of(g), o, nullptr),
              "\r\n 1.000E-0001,  9.99984E-0006,  3.05180E-0009\r\n");
}

TEST(EC_Convert, SkipAppliesOnlyWithItsBoxChecked) {
    App_Globals g;
    auto w = CV_Window(g);
    w->EXParameters.Points_Received = 23;
    ecc::Options o;
    o.Data_Only = true;
    o.Y_Only = o.Single_Column = true;
    o.Skip = 4;
    auto count = [&] {
        const std::string t = ecc::Convert_Text(*w, Sources_Of(g), o, nullptr);
        // Minus one for the empty line before the data.
        return std::count(t.begin(), t.end(), '\n') - 1;
    };
    EXPECT_EQ(count(), 23); // unchecked: every point
    o.Skip_Checked = true;
    // With Skip 4 every fifth point is kept: of 23, points 5, 10, 15 and 20.
    EXPECT_EQ(count(), 4); // 5, 10, 15, 20
    EXPECT_EQ(ecc::Effective_Skip(o), 4);
    o.Kinetra = true;
    // A Kinetra export ignores skipping.
    EXPECT_EQ(ecc::Effective_Skip(o), 0);
    o.Kinetra = false;
    // With the header on, the checked skip value is reported.
    o.Data_Only = false;
    const std::string t = ecc::Convert_Text(*w, Sources_Of(g), o, nullptr);
    EXPECT_NE(t.find("   # of points to skip : 4\r\n"), std::string::npos);
}

TEST(EC_Convert, KinetraParameters) {
    App_Globals g;
    struct Case {
        int16_t segments, s2, ef;
        std::string eswitch, eend, cycles, error;
    };
    // One segment ends where it switches, so Eswitch and Eend both take E_Final. Two segments take
    // E_Switch1 and E_Final with one cycle, and six segments give three cycles when E_Switch2
    // equals E_Final. Three segments, and four segments with E_Switch2 unequal to E_Final, are
    // rejected with the texts shown.
    for (const Case& c :
         {Case{1, -200, 300, "0.300", "0.300", "1", ""},
          Case{2, -200, 300, "0.800", "0.300", "1", ""},
          Case{3, -200, 800, "", "", "", "Error : number of Segments"},
          Case{6, -200, -200, "0.800", "-0.20", "3", ""},
          Case{4, -200, 0, "", "", "", "Error : Esw2 and Ef must have the same value"}}) {
        auto w = fixture::New_Window(g, Tech_CV, 6);
        auto& r = w->CVParameters;
        r.E_Initial = -1234;
        r.E_Switch1 = 800;
        r.E_Switch2 = c.s2;
        r.E_Final = c.ef;
        r.Segments = c.segments;
        r.Scan_Rate = 250;
        const auto k = ecc::Kinetra_Parameters(*w);
        EXPECT_EQ(k.ok, c.error.empty()) << c.segments;
        EXPECT_EQ(k.error, c.error);
        if (!k.ok) continue;
        // -1234 mV in the five-character volt text, the same in every case.
        EXPECT_EQ(k.params.Estart, "-1.23");
        EXPECT_EQ(k.params.Eswitch, c.eswitch);
        EXPECT_EQ(k.params.Eend, c.eend);
        // 250 mV/s given in V/s.
        EXPECT_EQ(k.params.Rate, "0.250");
        EXPECT_EQ(k.params.Cycles, c.cycles);
    }

    // MCCV gives its own sweep, whatever was converted before it.
    auto m = fixture::New_Window(g, Tech_MCCV, 6);
    auto& r = m->MCCVParameters;
    r.E_Initial = 100;
    r.E_Switch1 = 500;
    r.E_Switch2 = 100;
    r.E_Final = 100;
    r.Segments = 2;
    r.Scan_Rate = 50;
    const auto k = ecc::Kinetra_Parameters(*m);
    ASSERT_TRUE(k.ok) << k.error;
    EXPECT_EQ(k.params.Estart, "0.100");
    EXPECT_EQ(k.params.Eswitch, "0.500");
    EXPECT_EQ(k.params.Eend, "0.100");
    EXPECT_EQ(k.params.Rate, "0.050");

    auto sw = fixture::New_Window(g, Tech_SW, 6);
    // SW has no Kinetra sweep, so ok is false.
    EXPECT_FALSE(ecc::Kinetra_Parameters(*sw).ok);
}

TEST(EC_Convert, KinetraFileByteExact) {
    App_Globals g;
    auto w = CV_Window(g);
    const auto k = ecc::Kinetra_Parameters(*w);
    ASSERT_TRUE(k.ok);
    ecc::Options o;
    o.Kinetra = true;
    o.Skip = 4; // left in the spin edit: never used by this format
    // Fixed preamble, then the sweep from Kinetra_Parameters with the rate in V/s, then the count
    // of couples and comma-separated x, y lines. No empty line precedes the data here.
    EXPECT_EQ(ecc::Convert_Text(*w, Sources_Of(g), o, &k.params),
              Lines({"source program: KINETRA WINDOWS", "program version: 2.1", "file type: CV",
                     " ", "experimental parameters:", "Estart (V): 0.000", "Eswitch (V): 0.800",
                     "Eend (V): 0.000", "V (V/s): 0.100", "cycles: 1", " ",
                     "experimental CV curve:", "number of E(V), I(A) couples: 3",
                     " 1.000E-0001,  9.99984E-0006", " 2.000E-0001, -5.00007E-0006",
                     "-3.000E-0001,  0.00000E+0000"}));
}

TEST(EC_Convert, HeaderVariants) {
    App_Globals g;
    // OP: no display convention; its lists come from the dialog.
    auto op = fixture::New_Window(g, Tech_OP, 6);
    // Sample_Index 3 and Time_Unit 1 show up through the list lookup as OP.CB_SI[3] and
    // OP.CB_TU[1].
    op->OPParameters.Sample_Index = 3;
    op->OPParameters.Time = 40;
    op->OPParameters.Time_Unit = 1;
    std::string t = ecc::Convert_Text(*op, Sources_Of(g), {}, nullptr);
    EXPECT_EQ(t.find("Display Convention"), std::string::npos);
    EXPECT_NE(t.find("       Sample Interval : OP.CB_SI[3]\r\n"), std::string::npos);
    EXPECT_NE(t.find("                  Time : 40 (OP.CB_TU[1])\r\n"), std::string::npos);

    // The RDE line needs a rotating stand of type 2; IR compensation adds its two lines.
    auto w = CV_Window(g);
    // Stand data is read at the slot that Sources_Of names.
    g.Stand_Params[6].RPM = 2500;
    g.Stand_Params[6].Rotate_QT_Exp = true;
    w->EXParameters.IRC.Apply = true;
    w->EXParameters.IRC.User_R = 150;
    w->EXParameters.IRC.Cap_Index = 1;
    ecc::Sources s = Sources_Of(g);
    t = ecc::Convert_Text(*w, s, {}, nullptr);
    // Without Cell_Stand_Type 2 in Sources no RDE line is written, even with RPM and Rotate_QT_Exp
    // set.
    EXPECT_EQ(t.find("RDE Rotation"), std::string::npos);
    s.Cell_Stand_Type = 2;
    t = ecc::Convert_Text(*w, s, {}, nullptr);
    // The RDE line follows the blank line and comes before Display Convention. The two IR lines
    // come after it, with the cap taken through the IRC.CB_IRCap list.
    EXPECT_NE(
        t.find("\r\n\r\nRDE Rotation Rate (RPM): 2500\r\n    Display Convention : IUPAC\r\n"
               "        IR-Comp. Value : 150 Ohm\r\n          IR-Comp. Cap : IRC.CB_IRCap[1]\r\n"),
        std::string::npos);
}

TEST(EC_Convert, TimeLimitOfCPEAndDCPAInItsOwnUnit) {
    App_Globals g;
    for (const int16_t tech : {Tech_CPE, Tech_DCPA}) {
        auto w = fixture::New_Window(g, tech, 6);
        auto set = [&](int16_t unit) { // 0 minutes, 1 seconds
            // Both records are set so the lambda serves either technique; unit 0 prints Min and 1
            // prints Sec.
            w->CPEParameters.Time_Limit = w->DCPAParameters.Time_Limit = 10;
            w->CPEParameters.Time_Unit = w->DCPAParameters.Time_Unit = unit;
        };
        set(0);
        std::string t = ecc::Convert_Text(*w, Sources_Of(g), {}, nullptr);
        EXPECT_NE(t.find("            Time Limit : 10 (Min)\r\n"), std::string::npos) << tech;
        set(1);
        t = ecc::Convert_Text(*w, Sources_Of(g), {}, nullptr);
        EXPECT_NE(t.find("            Time Limit : 10 (Sec)\r\n"), std::string::npos) << tech;
    }
}

TEST(EC_Convert, DataFileNameIsTheNameAlone) {
    App_Globals g;
    auto w = CV_Window(g);
    // The directory, even one with a dot, and any extension are stripped.
    for (const char* name : {"/d/cv1", "cv1", "/d.x/cv1.CV0", "/d/cv1.2"}) {
        w->EXParameters.File_Name = name;
        const std::string t = ecc::Convert_Text(*w, Sources_Of(g), {}, nullptr);
        EXPECT_NE(t.find("\r\n        Data File Name : cv1\r\n"), std::string::npos) << name;
    }
}

TEST(EC_Convert, OutputNames) {
    // A Kinetra export gets .use; SW maps to _CV.use, and SEQ gets no suffix.
    EXPECT_EQ(ecc::Output_Suffix(Tech_CV, false), "_CV.dat");
    EXPECT_EQ(ecc::Output_Suffix(Tech_MCCA, false), "_MCCA.dat");
    EXPECT_EQ(ecc::Output_Suffix(Tech_SW, true), "_CV.use");
    EXPECT_EQ(ecc::Output_Suffix(Tech_LSV, true), "_LSV.use");
    EXPECT_EQ(ecc::Output_Suffix(Tech_SEQ, false), "");

    std::set<std::string> written;
    // A path not yet written comes back as is. Each taken path gets _2, _3 and so on before its
    // extension, and the dot in directory a.b is not taken as one.
    EXPECT_EQ(ecc::Unique_Path("/d/a.b/run_CV.dat", written), "/d/a.b/run_CV.dat");
    written.insert("/d/a.b/run_CV.dat");
    EXPECT_EQ(ecc::Unique_Path("/d/a.b/run_CV.dat", written), "/d/a.b/run_CV_2.dat");
    written.insert("/d/a.b/run_CV_2.dat");
    EXPECT_EQ(ecc::Unique_Path("/d/a.b/run_CV.dat", written), "/d/a.b/run_CV_3.dat");
    written.insert("/d/a.b/x");
    // With no extension, the number goes at the end.
    EXPECT_EQ(ecc::Unique_Path("/d/a.b/x", written), "/d/a.b/x_2");
}

TEST(Spare_Window, ResetLeavesNothingOfTheLastFile) {
    App_Globals g;
    g.HCB9_Setting = 0;
    auto w = fixture::New_Window(g, Tech_MCCV, 6);
    fixture::Fill_Common(*w, g, Tech_MCCV, 6);
    fixture::Fill_Data(*w, g, 6, 100);
    w->Slot = 6;
    w->Zero_Index = 17;
    w->Alt_Y[5] = 2.5;
    w->CVParameters.Segments = 9;
    // Reset runs on an MCCV window on slot 6 that has been filled and altered.
    spare_window::Reset_For_Load(*w, g, 6);

    App_Globals g2;
    g2.Active_Slot = App_Globals::Spare_Slot;
    // The reference is a new MCCV window set up with an App_Globals whose active slot is the spare
    // one.
    Exp_Data fresh;
    Init_New_Window(fresh, g2, Tech_MCCV);
    // Slot is kept and the technique falls back to CV. The checked records, arrays and slot-6
    // globals return to new-window values, and the aux array keeps Array_Size entries, zeroed.
    EXPECT_EQ(w->Slot, 6);
    EXPECT_EQ(w->EXParameters.Tech, Tech_CV);
    EXPECT_EQ(w->MCCVParameters.Segments, fresh.MCCVParameters.Segments);
    EXPECT_EQ(w->CVParameters.Segments, fresh.CVParameters.Segments);
    EXPECT_EQ(w->EXParameters.Title, fresh.EXParameters.Title);
    EXPECT_EQ(w->Zero_Index, fresh.Zero_Index);
    EXPECT_EQ(w->Alt_Y[5], 0.0);
    EXPECT_EQ(w->Raw_Data[3], 0);
    EXPECT_EQ(g.Stand_Params[6].RPM, New_Window_Stand_Params().RPM);
    EXPECT_EQ(g.Aux_Data_1[6][3], 0);
    EXPECT_EQ(g.Aux_Data_1[6].size(), static_cast<size_t>(Array_Size));
}
