#include "datafiles/Import_Convert_Fixture.h"

#include "datafiles/File_Commands.h"
#include "datafiles/Mk7_Commands.h"
#include "records/golb_var.h"
#include "techniques/run_data.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/data_views.h"

#include <QFile>
#include <QPlainTextEdit>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace golb;

namespace {

// An analyzer's CV file, lines ended with CR LF as the analyzers wrote them.
std::string CV_Text(const std::string& sensitivity, const std::vector<std::string>& currents,
                    int segments = 2) {
    std::string t = "ORV Mk7\r\n12/03/98\r\nTEST1\r\nCyclic Voltammetry\r\n\r\nParameters:\r\n"
                    "Init E (mV) = 0\r\nHigh E (mV) = 300\r\nLow E (mV) = -100\r\n"
                    "Scan Direction = P\r\nScan Rate = 100\r\nNumber of Segments = " +
                    std::to_string(segments) +
                    "\r\nSample Interval (mV) = 1\r\nQuiet Time (sec) = 2\r\n"
                    "Sensitivity (A/V) = " +
                    sensitivity + "\r\n";
    for (int s = 0; s < segments; ++s) {
        t += "#\r\n";
        for (const std::string& c : currents)
            t += "0.1, " + c + "\r\n";
        t += "*\r\n";
    }
    return t;
}

std::string LSV_Text(const std::string& rate, const std::vector<std::string>& currents) {
    std::string t = "a\nb\nc\nLinear Sweep Voltammetry\n\n\nInit E (mV) = -150\n"
                    "Final E (mV) = 650\nScan Rate = " +
                    rate + "\nQuiet Time (sec) = 4\nSensitivity (A/V) = 1e-7\n#\n";
    for (const std::string& c : currents)
        t += "0.1 " + c + "\n";
    return t + "*\n";
}

class Mk7_Commands_Test : public Import_Convert_Fixture {
protected:
    void Import(const std::string& path, bool iupac) {
        ui.files.push_back(QString::fromStdString(path));
        if (iupac)
            main->asIUPAC1Click();
        else
            main->asPOLAROGRAPHIC1Click();
        Flush();
    }
};

} // namespace

TEST_F(Mk7_Commands_Test, CVFileAsIUPACMakesAWindowWithItsCounts) {
    const std::string path = Path("run1.txt");
    Write_Text(path, CV_Text("1e-6", {"5e-6", "-2.5e-6", "1e-5"}));
    Import(path, true);

    ASSERT_EQ(ui.file_requests.size(), 1u);
    EXPECT_EQ(ui.file_requests[0].title, QStringLiteral("Read Orvo Mk7/Mk3 data TEXT file"));
    ASSERT_EQ(Used_Slots(), std::vector<int>{0}) << ui.texts().join(QLatin1Char('|')).toStdString();
    TChild_ExpF* w = Exp_Window(0);
    ASSERT_TRUE(w);
    const auto& ex = w->EXParameters;
    EXPECT_EQ(ex.Tech, Tech_CV);
    EXPECT_EQ(ex.Sign, -1);
    EXPECT_EQ(ex.Quiet_Time, 2);
    EXPECT_EQ(w->CVParameters.E_Switch1, 300);
    EXPECT_EQ(w->CVParameters.E_Switch2, -100);
    EXPECT_EQ(w->CVParameters.E_Final, -100);
    EXPECT_EQ(w->CVParameters.Gain_Filter.FS_Index, 4);
    EXPECT_TRUE(ex.Unsaved);
    EXPECT_TRUE(w->Has_Data);
    EXPECT_EQ(ex.Points_Received, 6);
    const std::vector<int32_t> counts = {16384, -8192, 32767, 16384, -8192, 32767};
    for (size_t j = 1; j <= counts.size(); ++j) {
        // Plotted as the analyzer's currents; kept as received counts, which the IUPAC sign
        // turns back into them when the saved file is opened.
        EXPECT_EQ(w->Raw_Data[j], -counts[j - 1]) << j;
        EXPECT_EQ(w->Y_Data[j], counts[j - 1]) << j;
        // The analyzer's measurement is what this window received.
        EXPECT_EQ(w->Recv_Data[j], -counts[j - 1]) << j;
    }
    // The Apply built the sweep's axis: the first point is the initial potential.
    EXPECT_GT(ex.Points_Expected, 6);
    EXPECT_EQ(w->X_Data[0], 0);
    EXPECT_EQ(w->X_Data[1], 1);
    const QString log = w->Memo1->toPlainText();
    EXPECT_TRUE(
        log.contains(QStringLiteral("Load from Mk7/3 file :\n") + QString::fromStdString(path)));
    EXPECT_EQ(Folders().WorkingDir, data_dir.path().toStdString());
}

TEST_F(Mk7_Commands_Test, LSVFileAsPolarographic) {
    const std::string path = Path("sweep.txt");
    Write_Text(path, LSV_Text("50", {"1e-7", "-5e-7"}));
    Import(path, false);
    ASSERT_EQ(Used_Slots(), std::vector<int>{0}) << ui.texts().join(QLatin1Char('|')).toStdString();
    TChild_ExpF* w = Exp_Window(0);
    EXPECT_EQ(w->EXParameters.Tech, Tech_LSV);
    EXPECT_EQ(w->EXParameters.Sign, 1);
    EXPECT_EQ(w->LSVParameters.E_Initial, -150);
    EXPECT_EQ(w->LSVParameters.E_Final, 650);
    EXPECT_EQ(w->LSVParameters.Scan_Rate, 50);
    EXPECT_EQ(w->LSVParameters.Gain_Filter.FS_Index, 5);
    EXPECT_EQ(w->EXParameters.Points_Received, 2);
    EXPECT_EQ(w->Raw_Data[1], 3277);
    EXPECT_EQ(w->Raw_Data[2], -16384);
    EXPECT_EQ(w->Y_Data[1], 3277);
    EXPECT_EQ(w->Y_Data[2], -16384);
}

TEST_F(Mk7_Commands_Test, ZeroCurrentsWithSignedExponentsAreRead) {
    const std::string path = Path("zero.txt");
    Write_Text(path, LSV_Text("50", {"0.000000e+00", "1.000000e-07", "-5.000000E-07", "+2e-7"}));
    Import(path, false);
    ASSERT_EQ(Used_Slots(), std::vector<int>{0}) << ui.texts().join(QLatin1Char('|')).toStdString();
    TChild_ExpF* w = Exp_Window(0);
    ASSERT_EQ(w->EXParameters.Points_Received, 4);
    const std::vector<int32_t> counts = {0, 3277, -16384, 6553};
    for (size_t j = 1; j <= counts.size(); ++j)
        EXPECT_EQ(w->Y_Data[j], counts[j - 1]) << j;
}

TEST_F(Mk7_Commands_Test, PointsBeyondTheSweepAreDroppedAndTheAxisKept) {
    // 200 to 300 mV at 1 mV: the sweep's points, and one more as an analyzer writing both
    // ends would hold.
    ASSERT_EQ(Used_Slots(), std::vector<int>{});
    std::string text = "a\nb\nc\nLinear Sweep Voltammetry\n\n\nInit E (mV) = 200\n"
                       "Final E (mV) = 300\nScan Rate = 50\nQuiet Time (sec) = 4\n"
                       "Sensitivity (A/V) = 1e-7\n#\n";
    const std::string path = Path("extra.txt");
    // First the sweep's own count, learnt from a file that fits it.
    Write_Text(path, text + "0.1 1e-7\n*\n");
    Import(path, false);
    ASSERT_EQ(Used_Slots(), std::vector<int>{0});
    const int32_t sweep = Exp_Window(0)->EXParameters.Points_Expected;
    ASSERT_GT(sweep, 1);
    const int32_t first_x = Exp_Window(0)->X_Data[1];
    const int32_t last_x = Exp_Window(0)->X_Data[static_cast<size_t>(sweep)];
    ASSERT_NE(last_x, sweep);
    Exp_Window(0)->close();
    Flush();

    for (int32_t i = 0; i <= sweep; ++i)
        text += "0.1 1e-7\n";
    Write_Text(path, text + "*\n");
    ui.clear();
    Import(path, false);
    ASSERT_EQ(Used_Slots(), std::vector<int>{0}) << ui.texts().join(QLatin1Char('|')).toStdString();
    TChild_ExpF* w = Exp_Window(0);
    EXPECT_EQ(w->EXParameters.Points_Received, sweep);
    EXPECT_EQ(w->X_Data[static_cast<size_t>(sweep)], last_x); // the potential axis, not numbers
    EXPECT_EQ(w->X_Data[1], first_x);
    EXPECT_EQ(w->Y_Data[static_cast<size_t>(sweep)], 3277);
    const QString note = QStringLiteral("segment 1: its first point (the potential it starts "
                                        "from, written twice) was dropped");
    EXPECT_TRUE(ui.texts().join(QLatin1Char('|')).contains(note))
        << ui.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(w->Memo1->toPlainText().contains(note));
}

TEST_F(Mk7_Commands_Test, RefusedFilesLeaveNoWindow) {
    std::vector<std::string> many(32001, "1e-7"); // two segments: 64002 points
    struct Case {
        std::string name, text, message;
    };
    const std::vector<Case> cases = {
        {"long.txt", CV_Text("1e-6", many), "Error: File length can not exceed 64000 points"},
        {"range.txt", CV_Text("0.02", {"1e-3"}), "no current range covers ten times"},
        {"fit.txt", CV_Text("1e-6", {"1e-6", "2e-5"}), "does not fit the full scale of 10 uA"},
        {"kind.txt", "a\nb\nc\nCyclic Voltammetry \n", "unknown file format"},
        // The LSV dialog refuses the scan rate: its message, and the window goes again.
        {"rate.txt", LSV_Text("0", {"1e-7"}), "Error: Scan Rate range: 1 to 25000 mV/Sec"},
        // A count the CV dialog refuses as it shows it refuses the import too.
        {"segments.txt", CV_Text("1e-6", {"1e-6"}, 32767), "Error: # of Segments  range: 1 to 999"},
        {"nodata.txt",
         "a\nb\nc\nLinear Sweep Voltammetry\n\n\nInit E (mV) = -150\n"
         "Final E (mV) = 650\nScan Rate = 50\nQuiet Time (sec) = 4\n"
         "Sensitivity (A/V) = 1e-7\n0.1 1e-7\n*\n",
         "no data line begins with \"#\""},
    };
    for (const Case& c : cases) {
        ui.clear();
        Write_Text(Path(c.name), c.text);
        Import(Path(c.name), true);
        EXPECT_TRUE(Used_Slots().empty()) << c.name;
        EXPECT_EQ(G().Active_Slot, -1) << c.name;
        // One message: the reason, nothing after it.
        ASSERT_EQ(ui.count(QStringLiteral("message")), 1)
            << c.name << ": " << ui.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(ui.texts().join(QLatin1Char('|')).contains(QString::fromStdString(c.message)))
            << c.name << ": " << ui.texts().join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(Mk7_Commands_Test, FileEndingEarlyKeepsItsPointsAndSaysSo) {
    std::string text = CV_Text("1e-6", {"1e-6", "2e-6"}, 3);
    text.resize(text.rfind("#\r\n") + 3); // the third segment opened, nothing more
    text += "0.1, 3e-6";
    const std::string path = Path("cut.txt");
    Write_Text(path, text);
    Import(path, true);
    ASSERT_EQ(Used_Slots(), std::vector<int>{0});
    EXPECT_EQ(Exp_Window(0)->EXParameters.Points_Received, 5);
    EXPECT_TRUE(ui.texts()
                    .join(QLatin1Char('|'))
                    .contains(QStringLiteral(
                        "Warning: the file ends in segment 3 of 3; 5 points were read")));
}

// An analyzer that wrote both ends of every segment holds one point more per segment than
// the sweep: each segment's first point is the potential it starts from. Every point kept
// stands at its own potential in every segment, the later ones as much as the first.
TEST_F(Mk7_Commands_Test, EverySegmentsPointsStandAtTheirPotentials) {
    // 0 -> 300 -> -100 -> 300 mV: three segments of 300, 400 and 400 points on the sweep.
    std::string text = "ORV Mk7\r\n12/03/98\r\nTEST1\r\nCyclic Voltammetry\r\n\r\n"
                       "Parameters:\r\nInit E (mV) = 0\r\nHigh E (mV) = 300\r\n"
                       "Low E (mV) = -100\r\nScan Direction = P\r\nScan Rate = 100\r\n"
                       "Number of Segments = 3\r\nSample Interval (mV) = 1\r\n"
                       "Quiet Time (sec) = 2\r\nSensitivity (A/V) = 1e-6\r\n";
    // The current of each point tells its potential: E (mV) x 1e-8 A.
    auto segment = [&text](int from, int to) {
        text += "#\r\n";
        const int step = to > from ? 1 : -1;
        for (int e = from;; e += step) {
            text += std::to_string(e / 1000.0) + ", " + std::to_string(e) + "e-8\r\n";
            if (e == to) break;
        }
        text += "*\r\n";
    };
    segment(0, 300);
    segment(300, -100);
    segment(-100, 300);
    const std::string path = Path("both_ends.txt");
    Write_Text(path, text);
    Import(path, false);
    ASSERT_EQ(Used_Slots(), std::vector<int>{0}) << ui.texts().join(QLatin1Char('|')).toStdString();
    TChild_ExpF* w = Exp_Window(0);
    const int32_t n = w->EXParameters.Points_Expected;
    ASSERT_EQ(n, 1100);
    EXPECT_EQ(w->EXParameters.Points_Received, n);
    for (int32_t i = 1; i <= n; ++i) {
        const auto k = static_cast<size_t>(i);
        // Full scale 10 uA (ten times 1e-6 A): counts = 32767 x E x 1e-8 / 1e-5.
        const auto expected =
            static_cast<int32_t>(std::nearbyint(32767.0 * w->X_Data[k] * 1e-8 / 1e-5));
        ASSERT_EQ(w->Y_Data[k], expected) << "point " << i << " at " << w->X_Data[k] << " mV";
    }
    const QString note = QStringLiteral(
        "Warning: the file holds more points than the sweep: segments 1 to 3: the first point "
        "of each (the potential it starts from, written twice) was dropped");
    EXPECT_TRUE(ui.texts().contains(note)) << ui.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(w->Memo1->toPlainText().contains(note));
}

namespace {

// An analyzer's CV 0 -> 350 -> 0 mV (two segments of 350 points) whose oxidation sweep holds
// one broad peak of 5 uA at 200 mV over a slope, the return sweep a slope alone.
std::string Peak_CV_Text() {
    std::vector<std::string> currents;
    std::string t = "ORV Mk7\r\n12/03/98\r\nTEST1\r\nCyclic Voltammetry\r\n\r\nParameters:\r\n"
                    "Init E (mV) = 0\r\nHigh E (mV) = 350\r\nLow E (mV) = 0\r\n"
                    "Scan Direction = P\r\nScan Rate = 100\r\nNumber of Segments = 2\r\n"
                    "Sample Interval (mV) = 1\r\nQuiet Time (sec) = 2\r\n"
                    "Sensitivity (A/V) = 1e-6\r\n";
    for (int s = 0; s < 2; ++s) {
        t += "#\r\n";
        for (int i = 1; i <= 350; ++i) {
            const double u = (i - 200) / 60.0;
            const double a = (s == 0 ? 5e-6 * std::exp(-u * u) : 0.0) + 1e-9 * i;
            char text[32];
            std::snprintf(text, sizeof text, "%.6e", a);
            t += std::string("0.1, ") + text + "\r\n";
        }
        t += "*\r\n";
    }
    return t;
}

std::vector<int32_t> Curve_Of(const std::vector<int32_t>& a, int32_t n) {
    return std::vector<int32_t>(a.begin(), a.begin() + n + 1);
}

} // namespace

// Raw Data shows what was received: for an imported curve, the analyzer's measurement. It
// never turns the curve into zeros, in the window or in the file saved from it, and it brings
// the imported curve back after a smoothing.
TEST_F(Mk7_Commands_Test, RawDataOfAnImportedCurveIsTheImportedCurve) {
    const std::string path = Path("peak.txt");
    Write_Text(path, Peak_CV_Text());
    Import(path, true);
    ASSERT_EQ(Used_Slots(), std::vector<int>{0}) << ui.texts().join(QLatin1Char('|')).toStdString();
    TChild_ExpF* w = Exp_Window(0);
    const int32_t n = w->EXParameters.Points_Expected;
    ASSERT_EQ(n, 700);
    const std::vector<int32_t> imported = Curve_Of(w->Raw_Data, n);
    const std::vector<int32_t> shown = Curve_Of(w->Y_Data, n);
    ASSERT_GT(std::count_if(imported.begin(), imported.end(), [](int32_t v) { return v != 0; }),
              600);
    const int16_t peaks = w->EXParameters.Peak_Count;
    ASSERT_GT(peaks, 0);
    const int32_t apex = w->Peak_Point[1];

    w->N2Original1Click();
    EXPECT_EQ(Curve_Of(w->Raw_Data, n), imported);
    EXPECT_EQ(Curve_Of(w->Y_Data, n), shown);
    EXPECT_EQ(w->EXParameters.Peak_Count, peaks);
    EXPECT_EQ(w->Peak_Point[1], apex);

    // A smoothing changes the curve; Raw Data gives the import back.
    main->N9ptsMPA1Click();
    ASSERT_NE(Curve_Of(w->Raw_Data, n), imported);
    w->N2Original1Click();
    EXPECT_EQ(Curve_Of(w->Raw_Data, n), imported);

    // The file saved keeps the curve as received; Raw Data on it shows the curve again.
    const std::string saved = Path("peak.CV0");
    ASSERT_TRUE(ecfiles::Write_Data_File(saved, *w, G(), w->Slot, true).ok);
    App_Globals g;
    auto back = fixture::New_Window(g, Tech_CV, 1);
    ASSERT_TRUE(ecfiles::Read_Data_File(saved, *back, g, 1).ok);
    EXPECT_EQ(Curve_Of(back->Raw_Data, n), imported);
    EXPECT_EQ(Curve_Of(back->Recv_Data, n), imported);
    back->Has_Data = true;
    ASSERT_TRUE(Rebuild_Raw_Data(*back, g));
    EXPECT_EQ(Curve_Of(back->Raw_Data, n), imported);
}

// A file that holds a curve without samples as received (as files saved from an import
// were): Raw Data says so and keeps the curve.
TEST_F(Mk7_Commands_Test, RawDataKeepsACurveThatHoldsNothingReceived) {
    const std::string path = Path("old.CV0");
    {
        App_Globals g;
        auto w = fixture::New_Window(g, Tech_CV, 0);
        w->CVParameters.E_Initial = 0;
        w->CVParameters.E_Switch1 = 350;
        w->CVParameters.E_Final = 0;
        w->CVParameters.Segments = 2;
        ASSERT_FALSE(Set_All_Para_to_Run_the_Exp(*w).Error.has_value());
        for (int32_t i = 1; i <= w->EXParameters.Points_Expected; ++i)
            w->Raw_Data[static_cast<size_t>(i)] = 1000 + i;
        w->Has_Data = true;
        ASSERT_TRUE(ecfiles::Write_Data_File(path, *w, g, 0, true).ok);
    }
    ui.files.push_back(QString::fromStdString(path));
    main->Open1Click();
    TChild_ExpF* w = Exp_Window(G().Active_Slot);
    ASSERT_NE(w, nullptr);
    const int32_t n = w->EXParameters.Points_Expected;
    const std::vector<int32_t> raw = Curve_Of(w->Raw_Data, n), y = Curve_Of(w->Y_Data, n);
    ASSERT_EQ(raw[5], 1005);
    ui.clear();
    w->N2Original1Click();
    EXPECT_EQ(Curve_Of(w->Raw_Data, n), raw);
    EXPECT_EQ(Curve_Of(w->Y_Data, n), y);
    EXPECT_TRUE(ui.texts()
                    .join(QLatin1Char('|'))
                    .contains(QStringLiteral("Raw Data: nothing was received for this curve")))
        << ui.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(w->EXParameters.Unsaved);
}

// An imported curve saved and opened again is an ordinary file: its records make its points,
// so it opens on its sweep's potentials without a word, with every point and the sweep's
// axis as the import made them.
TEST_F(Mk7_Commands_Test, AnImportSavedOpensOnItsOwnAxisWithoutAWord) {
    std::string cut = CV_Text("1e-6", {"1e-6", "2e-6"}, 3);
    cut.resize(cut.rfind("#\r\n") + 3); // the third segment opened, nothing more
    cut += "0.1, 3e-6\r\n";
    struct Case {
        const char* name;
        std::string text;
        bool iupac;
    };
    const Case cases[] = {
        {"a CV as IUPAC", Peak_CV_Text(), true},
        {"a CV as polarographic", Peak_CV_Text(), false},
        {"an LSV", LSV_Text("50", {"1e-7", "-5e-7", "2e-7"}), false},
        {"a CV file that ends early", cut, true},
    };
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = Path("import" + std::to_string(++file) + ".txt");
        Write_Text(text, c.text);
        Import(text, c.iupac);
        TChild_ExpF* w = Exp_Window(G().Active_Slot);
        ASSERT_NE(w, nullptr) << ui.texts().join(QLatin1Char('|')).toStdString();
        ASSERT_FALSE(w->Points_By_Number);
        const int32_t n = w->EXParameters.Points_Expected;
        const std::vector<int32_t> x = Curve_Of(w->X_Data, n), raw = Curve_Of(w->Raw_Data, n),
                                   y = Curve_Of(w->Y_Data, n);
        const std::string label = w->X_Label;
        const int32_t received = w->EXParameters.Points_Received;
        const std::string saved = Path("import" + std::to_string(file) + ".dat");
        ASSERT_TRUE(file_commands::SaveFile_and_Add_FN_to_the_Menu(*w, saved))
            << ui.texts().join(QLatin1Char('|')).toStdString();

        // A copy, since the saved file stays open in its window.
        const std::string copy = Path("again" + std::to_string(file) + ".dat");
        ASSERT_TRUE(QFile::copy(QString::fromStdString(saved), QString::fromStdString(copy)));
        ui.clear();
        ui.files.push_back(QString::fromStdString(copy));
        main->Open1Click();
        Flush();
        TChild_ExpF* r = Exp_Window(G().Active_Slot);
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r, w);
        EXPECT_EQ(ui.texts(), QStringList{"Open a data file"})
            << ui.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(r->Points_By_Number);
        EXPECT_EQ(r->X_Label, label);
        EXPECT_EQ(r->X_Label, "Potential (mV)");
        EXPECT_EQ(r->EXParameters.Points_Expected, n);
        EXPECT_EQ(r->EXParameters.Points_Received, received);
        EXPECT_EQ(Curve_Of(r->X_Data, n), x);
        EXPECT_EQ(Curve_Of(r->Raw_Data, n), raw);
        EXPECT_EQ(Curve_Of(r->Y_Data, n), y);
        for (TChild_ExpF* closing : {r, w}) {
            closing->EXParameters.Unsaved = false;
            closing->close();
        }
        Flush();
    }
}
