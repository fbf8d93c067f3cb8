#include "datafiles/File_Commands.h"
#include "datafiles/data_file.h"
#include "datafiles/experiment_fixture.h"
#include "datafiles/main_window_fixture.h"
#include "instrument/link_hooks.h"
#include "records/app_globals.h"
#include "records/golb_var.h"
#include "records/platform_paths.h"
#include "records/technique_table.h"
#include "support/Scripted_Ui_Services.h"
#include "techniques/run_data.h"
#include "workspace/App_Forms.h"
#include "workspace/Settings_Store.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TMainForm.h"
#include "workspace/graph_geometry.h"
#include "workspace/peak_search.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <cmath>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace golb;
namespace fc = file_commands;

namespace {

std::vector<uint8_t> File_Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class File_Commands_Test : public ::testing::Test {
protected:
    QTemporaryDir settings_dir;
    QTemporaryDir data_dir;
    Scripted_Ui_Services ui;
    std::string start_folder = platform::Current_Folder();
    Quiet_Main* main = nullptr;

    void SetUp() override {
        Settings_Store::Set_Folder(settings_dir.path());
        Reset_Globals();
        main = new Quiet_Main();
        Create_App_Forms(main);
        ui.clear();
    }
    void TearDown() override {
        Destroy_App_Forms();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (::chdir(start_folder.c_str()) != 0) ADD_FAILURE() << "cannot go back";
    }

    std::string Path(const std::string& name) const {
        return data_dir.path().toStdString() + "/" + name;
    }
    // A data file of the technique with a run of 101 points and peaks, made by the writer.
    // adjust: changes to the filled window before it is written.
    std::string Data_File(const std::string& name, int16_t tech,
                          const std::function<void(Exp_Data&)>& adjust = nullptr) const {
        App_Globals g;
        auto w = fixture::New_Window(g, tech, 0);
        fixture::Fill_Common(*w, g, tech, 0);
        fixture::Fill_Data(*w, g, 0, 100);
        if (adjust) adjust(*w);
        const std::string path = Path(name);
        EXPECT_TRUE(ecfiles::Write_Data_File(path, *w, g, 0, true).ok);
        return path;
    }
    void Open(const std::string& path) {
        ui.files.push_back(QString::fromStdString(path));
        fc::Open1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static std::vector<int> Used_Slots() {
        std::vector<int> used;
        for (int s = 0; s < 7; ++s)
            if (G().Slot_State[static_cast<size_t>(s)] != -1) used.push_back(s);
        return used;
    }
    static QStringList Log_Of(int slot) {
        return Exp_Window(slot)->Memo1->toPlainText().split(QLatin1Char('\n'));
    }
    // The Window menu's items after "Tile &Horizontal", "Tile &Vertical", "&Cascade" and
    // the separator.
    QStringList Window_Menu() const {
        QStringList captions;
        const auto actions = main->Window1->actions();
        for (qsizetype i = 4; i < actions.size(); ++i)
            captions << actions[i]->text();
        return captions;
    }
    QAction* Recent_Item(const std::string& path) const {
        for (QAction* a : main->File1->actions())
            if (a->data().toString() == QString::fromStdString(path)) return a;
        return nullptr;
    }
    const std::vector<File_Dialog_Request>& Requests() const { return ui.file_requests; }
};

} // namespace

// ---- open -------------------------------------------------------------------------------------

TEST_F(File_Commands_Test, OpenDialogListsEveryTechniqueAndPreselectsTheActiveOne) {
    const QStringList filters = fc::Open_Filters();
    ASSERT_EQ(filters.size(), 19);
    EXPECT_EQ(filters[0], "CV files (*.CV0 *.cv0)");
    EXPECT_EQ(filters[14], "MCA files (*.MCA0 *.mca0)");
    EXPECT_EQ(filters[17], "MCCA files (*.MCCA0 *.mcca0)");
    EXPECT_EQ(filters[18], "Data Acquisition [*.DA0] (*.DA0 *.da0)");

    Folders().WorkingDir = Path("");
    struct Case {
        int16_t active; // -1: no window
        int filter;
        const char* pattern;
    };
    for (const Case c : {Case{-1, 0, "*.CV0"}, Case{Tech_DA, 18, "*.DA0"},
                         Case{Tech_MCCA, 17, "*.MCCA0"}, Case{Tech_SCP, 15, "*.SCP0"}}) {
        SCOPED_TRACE(c.pattern);
        if (c.active >= 0) {
            ASSERT_TRUE(main->Create_New(c.active, false, ""));
        }
        ui.clear();
        const auto used = Used_Slots();
        fc::Open1Click(); // cancelled: nothing happens
        ASSERT_EQ(Requests().size(), 1u);
        const auto& r = Requests()[0];
        EXPECT_EQ(r.title, "Open a data file");
        EXPECT_EQ(r.folder, QString::fromStdString(Path("")));
        EXPECT_EQ(r.filters, filters);
        EXPECT_EQ(r.filter_index, c.filter);
        EXPECT_EQ(r.file_name, c.pattern);
        EXPECT_EQ(r.default_suffix, QString(c.pattern).mid(2));
        EXPECT_EQ(Used_Slots(), used);
    }
}

TEST_F(File_Commands_Test, OpenLoadsTheFileIntoANewWindowOfItsTechnique) {
    const std::string path = Data_File("run.1.SW0", Tech_SW);
    Open(path); // the CV filter stays chosen: the file says SW

    TChild_ExpF* w = Exp_Window(0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->EXParameters.Tech, Tech_SW);
    EXPECT_EQ(w->EXParameters.File_Name, Path("run"));
    EXPECT_EQ(w->Data_Path, path);
    EXPECT_EQ(w->windowTitle(), QString::fromStdString("CW1 - " + path));
    EXPECT_TRUE(w->Has_Data);
    EXPECT_FALSE(w->EXParameters.Unsaved);
    EXPECT_EQ(w->SWParameters.Step_E, -89);
    EXPECT_EQ(G().Aux_Data_2[0][100], -7000 + 300);
    // This file's records do not make its 100 points (the dialog refuses their step, and
    // says so once): they are shown by number.
    EXPECT_EQ(w->X_Data[57], 57);
    EXPECT_TRUE(w->Points_By_Number);
    EXPECT_EQ(ui.texts(),
              QStringList({"Open a data file", "Error: Step Potential range: 1 to 40 mV"}));
    EXPECT_EQ(w->Panel(1), "");

    EXPECT_EQ(Folders().WorkingDir, data_dir.path().toStdString());
    EXPECT_EQ(main->Recent.Work_Files[0], path);
    EXPECT_EQ(main->Recent.Work_File_Types[0], Tech_SW);

    const QStringList log = Log_Of(0);
    const QStringList expected = {"HCB9 = OFF", QString::fromStdString("File load " + path),
                                  "Time of the run 13/12/2024 14:51:02",
                                  "peak data (#, [Point], Height, Area)"};
    for (const QString& line : expected)
        EXPECT_TRUE(log.contains(line)) << line.toStdString();
    EXPECT_LT(log.indexOf("HCB9 = OFF"), log.indexOf(expected[1]));
    EXPECT_EQ(log.filter(QStringLiteral("   [")).size(), 3);
}

// A run saved by the program reopens, with no dialog of its technique, on the x axis and
// segments its records make, and its peaks survive the next smoothing and peak search.
TEST_F(File_Commands_Test, ReopenedRunsGetTheirAxisAndKeepTheirPeaks) {
    struct Case {
        int16_t tech;
        const char* name;
        int32_t n;        // the records' point count
        int32_t at, x_at; // one point of the axis
        int32_t segment_end;
        int16_t init_dir;
        const char* x_label;
        bool peaks;
    };
    // LSV 0 → 800 mV by 1 mV, SW 0 → 800 mV by 4 mV, CA 2 × 100 ms at 50 us: new windows.
    const Case cases[] = {
        {Tech_LSV, "run.LSV0", 800, 250, 250, 801, 1, "Potential (mV)", true},
        {Tech_SW, "run.SW0", 200, 50, 200, 200, 1, "Potential (mV)", true},
        {Tech_CA, "run.CA0", 4000, 4000, 4000, 4000, 0, "Time (mSec)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t peak_point = 0;
        int16_t peak_count = 0;
        std::string path;
        {
            App_Globals g;
            auto w = fixture::New_Window(g, c.tech, 0);
            ASSERT_FALSE(Set_All_Para_to_Run_the_Exp(*w).Error.has_value());
            ASSERT_EQ(w->EXParameters.Points_Expected, c.n);
            fixture::Fill_Data(*w, g, 0, c.n);
            w->Peak_Min_Width = 20;
            w->Peak_Min_Height = 300;
            if (c.peaks) w->EXParameters.Peak_Shape = 1;
            // A symmetrical peak in the peak search's direction for this sweep.
            for (int32_t i = 0; i <= c.n; ++i) {
                const double u = (i - 0.6 * c.n) / (0.04 * c.n);
                const auto v = static_cast<int32_t>(-20000.0 * std::exp(-u * u));
                w->Raw_Data[static_cast<size_t>(i)] = v;
                w->Y_Data[static_cast<size_t>(i)] = w->EXParameters.Sign * v;
                // A square-wave curve is the difference of its forward and reverse samples.
                g.Aux_Data_1[0][static_cast<size_t>(i)] = v + 100;
                g.Aux_Data_2[0][static_cast<size_t>(i)] = 100;
            }
            w->Has_Data = true;
            ::Find_Peaks(*w, g, c.n);
            peak_count = w->EXParameters.Peak_Count;
            if (c.peaks) {
                ASSERT_GE(peak_count, 1);
            }
            peak_point = w->Peak_Point[1];
            path = Path(c.name);
            ASSERT_TRUE(ecfiles::Write_Data_File(path, *w, g, 0, true).ok);
        }
        Open(path);
        TChild_ExpF* w = Exp_Window(G().Active_Slot);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->Data_Path, path);
        EXPECT_EQ(w->EXParameters.Points_Expected, c.n);
        EXPECT_EQ(w->X_Data[static_cast<size_t>(c.at)], c.x_at);
        EXPECT_EQ(w->Seg_Ends[0], 0);
        EXPECT_EQ(w->Seg_Ends[1], c.segment_end);
        if (c.init_dir != 0) {
            EXPECT_EQ(w->EXParameters.Init_Dir, c.init_dir);
        }
        EXPECT_EQ(w->X_Label, c.x_label);
        EXPECT_EQ(w->EXParameters.Peak_Count, peak_count);
        EXPECT_FALSE(ui.texts().join(" ").contains("Error")) << ui.texts().join("|").toStdString();

        w->Smooth_MPA(2);
        EXPECT_EQ(w->EXParameters.Peak_Count, peak_count);
        w->Find_Peaks(w->EXParameters.Points_Expected);
        EXPECT_EQ(w->EXParameters.Peak_Count, peak_count);
        if (c.peaks) {
            EXPECT_NEAR(w->Peak_Point[1], peak_point, 3);
        }
        w->EXParameters.Unsaved = false;
        ASSERT_TRUE(w->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A file whose records make no sweep (a zero step, which no dialog lets a run have) is
// refused with the reason: its data could only be drawn by point number under a potential
// axis, their peaks listed at point numbers as millivolts. No window is left for it.
TEST_F(File_Commands_Test, RecordsThatMakeNoSweepAreRefusedWithTheReason) {
    std::string path;
    {
        App_Globals g;
        auto w = fixture::New_Window(g, Tech_DP, 0);
        fixture::Fill_Data(*w, g, 0, 200);
        w->DPParameters.Step_E = 0;
        path = Path("flat.DP0");
        ASSERT_TRUE(ecfiles::Write_Data_File(path, *w, g, 0, true).ok);
    }
    Open(path);
    EXPECT_EQ(Exp_Window(0), nullptr);
    EXPECT_TRUE(ui.texts().join(" | ").contains("its records give no sweep: the potential step "
                                                "is 0 mV"))
        << ui.texts().join(" | ").toStdString();
}

// Records the dialog accepts but that derive another point count than the data hold: the
// dialog's Apply must not move the count away from the data, or a save would cut or pad them.
TEST_F(File_Commands_Test, RecordsOfAnotherCountKeepTheDataCountThroughTheApply) {
    constexpr int32_t n = 150;
    std::string path;
    {
        App_Globals g;
        auto w = fixture::New_Window(g, Tech_DP, 0);
        Exp_Data derived = *w;
        ASSERT_FALSE(Set_All_Para_to_Run_the_Exp(derived).Error);
        ASSERT_NE(derived.EXParameters.Points_Expected, n);
        fixture::Fill_Data(*w, g, 0, n);
        path = Path("other.DP0");
        ASSERT_TRUE(ecfiles::Write_Data_File(path, *w, g, 0, true).ok);
    }
    Open(path);
    TChild_ExpF* w = Exp_Window(0);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Has_Data);
    EXPECT_EQ(w->EXParameters.Points_Expected, n);
    EXPECT_LE(w->EXParameters.Points_Received, n);
    EXPECT_EQ(w->X_Data[n], n);
    EXPECT_EQ(w->X_Max, n);

    // Saved again, the file holds the same points.
    const std::string again = Path("again.DP0");
    ASSERT_TRUE(fc::SaveFile_and_Add_FN_to_the_Menu(again));
    App_Globals g;
    Exp_Data back;
    ASSERT_TRUE(ecfiles::Read_Data_File(again, back, g, 1).ok);
    EXPECT_EQ(back.EXParameters.Points_Expected, n);
    EXPECT_EQ(back.Raw_Data[n], w->Raw_Data[n]);
}

// Data that do not fit what their records make say so: drawn by number under an axis that
// reads "Point" (never a potential or a time), their peaks listed at points, and the reason
// shown once, when the file opens, not again at a zoom or a redraw.
TEST_F(File_Commands_Test, DataThatDoNotFitTheirRecordsSaySo) {
    struct Case {
        const char* name;
        int16_t tech;
        int32_t held;    // the data's last index
        int32_t derived; // the records'
    };
    const Case cases[] = {
        {"CV 0 -> 800 -> 0 mV holding 1600 points", Tech_CV, 1599, 1600},
        {"CV 0 -> 800 -> 0 mV whose data item names 500", Tech_CV, 500, 1600},
        {"MCA of 64000 points with 10-second records", Tech_MCA, 64000, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Data_File(
            std::string("unfit.") + (c.tech == Tech_CV ? "CV0" : "MCA0"), c.tech, [&](Exp_Data& w) {
                w.CVParameters.Segments = 2;
                w.CVParameters.E_Initial = 0;
                w.CVParameters.E_Switch1 = 800;
                w.CVParameters.E_Final = 0;
                w.CVParameters.Scan_Rate = 100;
                w.MCAParameters.Time_Limit = 10;
                w.MCAParameters.Sample_Index = 0;
                App_Globals g;
                fixture::Fill_Data(w, g, 0, c.held);
                Exp_Data records = w;
                Set_All_Para_to_Run_the_Exp(records);
                EXPECT_EQ(records.EXParameters.Points_Expected, c.derived);
            });
        ui.clear();
        Open(path);
        TChild_ExpF* w = Exp_Window(G().Active_Slot);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->Points_By_Number);
        EXPECT_EQ(w->EXParameters.Points_Expected, c.held);
        EXPECT_EQ(w->X_Data[static_cast<size_t>(c.held)], c.held);
        EXPECT_EQ(w->X_Label, "Point");
        const Frame_Geometry frame = Compute_Frame(*w);
        EXPECT_DOUBLE_EQ(frame.x_values[0] + frame.x_values[4], c.held); // 0 .. held either way
        const QString reason = QString::fromStdString(Points_Mismatch_Message(c.held, c.derived));
        EXPECT_EQ(ui.texts().count(reason), 1) << ui.texts().join(" | ").toStdString();
        const QStringList log = Log_Of(w->Slot);
        if (c.tech == Tech_CV) {
            EXPECT_TRUE(log.contains("peak data (#, [Point], Height, Area)"))
                << log.join(" | ").toStdString();
        }
        EXPECT_TRUE(log.filter("[mV]").isEmpty()) << log.join(" | ").toStdString();

        // A zoom rebuilds the axis from the records: still by number, nothing said again.
        w->Zoom_Out();
        w->Auto_Zoom();
        EXPECT_TRUE(w->Points_By_Number);
        EXPECT_EQ(w->X_Label, "Point");
        EXPECT_EQ(w->X_Data[static_cast<size_t>(c.held)], c.held);
        EXPECT_EQ(ui.texts().count(reason), 1);

        w->EXParameters.Unsaved = false;
        ASSERT_TRUE(w->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A window's popup captions are its own technique's, whichever window was active when its
// file was opened (the Open dialog's choice makes the window before the file says what it
// holds): an SW window opened from a CA window offers its forward and reverse samples, not
// CA's "Both Channels".
TEST_F(File_Commands_Test, AWindowsPopupCaptionsAreItsOwnTechniques) {
    auto captions = [](const TChild_ExpF& w) {
        return QStringList{w.QvsT1->text(), w.QvssqrtT1->text(), w.Ivs1sqrtT1->text(),
                           w.Forward1->text(), w.Reverse1->text()};
    };
    auto close_all = [] {
        for (int slot = 0; slot < 6; ++slot)
            if (TChild_ExpF* w = Exp_Window(slot)) {
                w->EXParameters.Unsaved = false;
                w->close();
            }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // Opened while a window of `active` is the active one; the new window's captions.
    auto opened_from = [&](int active, const std::string& path) {
        close_all();
        if (active >= 0) {
            EXPECT_TRUE(main->Create_New(static_cast<int16_t>(active), false, ""));
        }
        Open(path);
        const TChild_ExpF* w = Exp_Window(G().Active_Slot);
        EXPECT_NE(w, nullptr);
        return w ? captions(*w) : QStringList();
    };
    for (const int16_t tech : {Tech_SW, Tech_CV, Tech_LSV, Tech_MCCA, Tech_CA}) {
        const std::string path =
            Data_File(std::string("own.") + technique::file_type(tech).Extension, tech);
        const QStringList own = opened_from(tech, path);
        if (tech == Tech_SW) {
            EXPECT_EQ(own, QStringList({"&Q vs T", "Q vs sqrt(&T)", "&I vs 1/sqrt(T)", "&Forward",
                                        "R&everse"}));
        }
        for (const int active : {-1, int{Tech_CA}, int{Tech_MCCA}, int{Tech_SW}, int{Tech_CV}})
            EXPECT_EQ(opened_from(active, path), own)
                << technique::short_name(tech) << " opened from a window of "
                << (active < 0 ? std::string("none")
                               : technique::short_name(static_cast<int16_t>(active)));
    }
    close_all();
}

TEST_F(File_Commands_Test, LoadFillsTheDialogAndAppliesItWithTheDataViewShown) {
    const std::string path = Data_File("steps.CA0", Tech_CA);
    std::vector<std::string> calls;
    QDialog dialog;
    Technique_Dialog d;
    d.Form = &dialog;
    d.Values_to_Label = [&] {
        calls.push_back("values " +
                        std::to_string(Exp_Window(G().Active_Slot)->CAParameters.Reg_On));
    };
    d.SBApplyClick = [&] {
        calls.push_back("apply");
        TChild_ExpF* w = Exp_Window(G().Active_Slot);
        w->Has_Data = false; // as every Apply does
        w->X_Data[1] = 123;
    };
    Finish_App_Forms(); // the program's own CA dialog first, then this one in its place
    Register_Technique_Dialog(Tech_CA, d);
    ASSERT_TRUE(main->Create_New(Tech_CV, false, path));
    Exp_Window(0)->CAParameters.Reg_On = 2;
    ASSERT_TRUE(fc::Load_Data_File(path));
    EXPECT_EQ(calls, (std::vector<std::string>{"values 0", "apply"}));
    EXPECT_TRUE(Exp_Window(0)->Has_Data);
    EXPECT_EQ(Exp_Window(0)->X_Data[1], 123);
    Register_Technique_Dialog(Tech_CA, {});
}

TEST_F(File_Commands_Test, RefusalsOfOpen) {
    const std::string path = Data_File("run.CV0", Tech_CV);

    // A read-only file: the message of three lines, and no window.
    const std::string locked = Data_File("locked.CV0", Tech_CV);
    ::chmod(locked.c_str(), 0444);
    Open(locked);
    ASSERT_EQ(ui.texts().size(), 2); // the dialog's title, then the message
    EXPECT_EQ(ui.texts()[1], QString::fromStdString("File " + locked) +
                                 "\nThis file is set for \"read_only\"\n"
                                 "Please remove the \"read_only\" property and try again.");
    EXPECT_TRUE(Used_Slots().empty());

    // A file open in another window.
    Open(path);
    ui.clear();
    Open(path);
    EXPECT_TRUE(ui.texts().contains("Data file in use"));
    EXPECT_EQ(Used_Slots(), std::vector<int>{0});

    // A malformed file: the reader's message; the window made for it goes again.
    const std::string bad = Path("bad.CV0");
    { std::ofstream(bad) << "not a data file"; }
    ui.clear();
    Open(bad);
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[1].kind, Msg_Kind::Error);
    EXPECT_EQ(ui.shown[1].text,
              QString::fromStdString("The file " + bad +
                                     " is not a valid data file: it names no technique."));
    EXPECT_EQ(Used_Slots(), std::vector<int>{0});
    EXPECT_EQ(G().Active_Slot, 0);
    EXPECT_EQ(main->Recent.Work_Files[0], path);

    // All six windows used: the six-window message before any dialog.
    for (int i = 1; i < 6; ++i)
        ASSERT_TRUE(main->Create_New(Tech_CV, false, ""));
    ui.clear();
    fc::Open1Click();
    EXPECT_EQ(ui.count("open"), 0);
    EXPECT_EQ(ui.texts(), QStringList{"Only 6 data windows can be open at one time."});
}

// ---- save -------------------------------------------------------------------------------------

TEST_F(File_Commands_Test, SaveWritesTheWindowAndNamesItAfterTheFile) {
    // Records as the MCA dialog applies them on load (potentials in tens of mV, a yes/no
    // choice, never the open-circuit start, the 100 points of the data: 5 s at 0.05 s), so
    // that the file saved again is the one loaded.
    const std::string path = Data_File("mca.MCA0", Tech_MCA, [](Exp_Data& w) {
        w.MCAParameters.Time_Limit = 5;
        w.MCAParameters.E_Ch1 = 160;
        w.MCAParameters.E_Ch2 = -170;
        w.MCAParameters.Ch2_Same = 0;
        w.EXParameters.Use_OCP = 0;
    });
    Open(path);
    TChild_ExpF* w = Exp_Window(0);
    ASSERT_NE(w, nullptr);
    w->EXParameters.Unsaved = true;

    ::mkdir(Path("out").c_str(), 0755);
    const std::string copy = Path("out/a&b.MCA0");
    ui.clear();
    ui.files.push_back(QString::fromStdString(copy));
    fc::Save1Click();
    ASSERT_EQ(Requests().size(), 1u);
    const auto& r = Requests()[0];
    EXPECT_EQ(r.title, "Save a MCA-data file to disk");
    EXPECT_EQ(r.filters, QStringList{"*.MCA0 (*.MCA0 *.mca0)"});
    EXPECT_EQ(r.file_name, "*.MCA0");
    EXPECT_EQ(r.default_suffix, "MCA0");
    EXPECT_EQ(r.folder, data_dir.path());
    EXPECT_TRUE(r.overwrite_prompt);

    EXPECT_TRUE(G().Save_OK);
    EXPECT_FALSE(w->EXParameters.Unsaved);
    EXPECT_EQ(w->EXParameters.File_Name, copy);
    EXPECT_EQ(w->Data_Path, copy);
    EXPECT_EQ(w->windowTitle(), QString::fromStdString("CW1 - " + copy));
    EXPECT_EQ(Window_Menu(),
              QStringList{QString::fromStdString("CW&1 - " + Path("out/a&&b.MCA0"))});
    EXPECT_EQ(Folders().WorkingDir, Path("out"));
    EXPECT_EQ(main->Recent.Work_Files[0], copy);
    // The second channel survived the load: the saved file is the one loaded.
    EXPECT_EQ(File_Bytes(copy), File_Bytes(path));
}

TEST_F(File_Commands_Test, SaveDoesNothingWithoutData) {
    fc::Save1Click(); // no window
    ASSERT_TRUE(main->Create_New(Tech_CA, false, ""));
    fc::Save1Click(); // no data
    EXPECT_EQ(ui.count("save"), 0);
    EXPECT_FALSE(G().Save_OK);
}

// A CA window in a transformed view saves its data, by Save and by closing with "Yes": the
// file holds the data, never the view, and reopens as the run it was.
TEST_F(File_Commands_Test, ACaWindowInATransformedViewSavesItsData) {
    const std::string path = Data_File("ca.CA0", Tech_CA);
    for (int16_t view : {1, 2, 3}) {
        SCOPED_TRACE(view);
        for (bool by_closing : {false, true}) {
            Open(path);
            TChild_ExpF* w = Exp_Window(G().Active_Slot);
            ASSERT_NE(w, nullptr);
            ASSERT_TRUE(w->Has_Data);
            std::vector<int32_t> data(w->Raw_Data.begin(), w->Raw_Data.begin() + 101);
            w->QvsT1Click();
            if (view == 2) w->QvssqrtT1Click();
            if (view == 3) w->Ivs1sqrtT1Click();
            ASSERT_EQ(w->CAParameters.Reg_On, view);
            w->EXParameters.Unsaved = true;
            const std::string copy =
                Path("copy" + std::to_string(view) + (by_closing ? "c" : "s") + ".CA0");
            ui.clear();
            ui.files.push_back(QString::fromStdString(copy));
            if (by_closing) {
                ui.answers.push_back(Answer::Yes);
                EXPECT_TRUE(w->close());
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            } else {
                fc::Save1Click();
                EXPECT_TRUE(G().Save_OK);
                EXPECT_FALSE(w->EXParameters.Unsaved);
                w->EXParameters.Unsaved = false;
                ASSERT_TRUE(w->close());
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            ASSERT_EQ(ui.count("save"), 1);
            App_Globals g;
            auto back = fixture::New_Window(g, Tech_CA, 0);
            ASSERT_TRUE(ecfiles::Read_Data_File(copy, *back, g, 0).ok);
            EXPECT_EQ(back->EXParameters.Points_Expected, 100);
            EXPECT_EQ(std::vector<int32_t>(back->Raw_Data.begin(), back->Raw_Data.begin() + 101),
                      data);
        }
    }
}

TEST_F(File_Commands_Test, AFailedSaveKeepsTheOldFileAndTheWindowUnsaved) {
    const std::string path = Data_File("run.CV0", Tech_CV);
    Open(path);
    TChild_ExpF* w = Exp_Window(0);
    w->EXParameters.Unsaved = true;
    const QString title = w->windowTitle();
    const auto recent = main->Recent.Work_Files;

    // The folder of the target is a file.
    ui.clear();
    ui.files.push_back(QString::fromStdString(path + "/x.CV0"));
    fc::Save1Click();
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[1].kind, Msg_Kind::Error);
    EXPECT_TRUE(
        ui.shown[1].text.startsWith(QString::fromStdString("Cannot save the data file " + path)));

    // The disk fills up while the old file is being replaced.
    const auto old_bytes = File_Bytes(path);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 512;
    ::setrlimit(RLIMIT_FSIZE, &small);
    ui.files.push_back(QString::fromStdString(path));
    fc::Save1Click();
    ::setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(ui.count("message"), 2);
    EXPECT_EQ(File_Bytes(path), old_bytes);
    EXPECT_FALSE(G().Save_OK);
    EXPECT_TRUE(w->EXParameters.Unsaved);
    EXPECT_EQ(w->Data_Path, path);
    EXPECT_EQ(w->EXParameters.File_Name, Path("run"));
    EXPECT_EQ(w->windowTitle(), title);
    EXPECT_EQ(main->Recent.Work_Files, recent);
}

TEST_F(File_Commands_Test, SavingUnderAnotherOpenWindowsPathIsRefused) {
    const std::string first = Data_File("first.CV0", Tech_CV);
    const std::string second = Data_File("second.CV0", Tech_CV);
    Open(first);
    Open(second);
    const auto before = File_Bytes(first);
    ui.clear();
    ui.files.push_back(QString::fromStdString(first));
    fc::Save1Click(); // window 2 under window 1's path
    EXPECT_TRUE(ui.texts().contains("Data file in use"));
    EXPECT_FALSE(G().Save_OK);
    EXPECT_EQ(File_Bytes(first), before);

    // Its own path may be saved again.
    ui.files.push_back(QString::fromStdString(second));
    fc::Save1Click();
    EXPECT_TRUE(G().Save_OK);
    EXPECT_EQ(Exp_Window(1)->EXParameters.File_Name, second);
}

// ---- recent files -----------------------------------------------------------------------------

TEST_F(File_Commands_Test, RecentFileItemsOpenTheirPathsEvenWithAnAmpersand) {
    const std::string path = Data_File("a&b.1.DP0", Tech_DP);
    main->Add_Work_Files(path, Tech_DP);
    QAction* item = Recent_Item(path);
    ASSERT_NE(item, nullptr);
    fc::WFIle_Handler(main->Recent, item);
    ASSERT_NE(Exp_Window(0), nullptr);
    EXPECT_EQ(Exp_Window(0)->Data_Path, path);
    EXPECT_EQ(Exp_Window(0)->EXParameters.Tech, Tech_DP);
    EXPECT_EQ(Exp_Window(0)->EXParameters.File_Name, Path("a&b"));

    // Open already: refused.
    ui.clear();
    fc::WFIle_Handler(main->Recent, Recent_Item(path));
    EXPECT_EQ(ui.texts(), QStringList{"Data file in use"});

    // All six windows used: the six-window message, and no window changes.
    const std::string other = Data_File("other.CV0", Tech_CV);
    main->Add_Work_Files(other, Tech_CV);
    for (int i = 1; i < 6; ++i)
        ASSERT_TRUE(main->Create_New(Tech_LSV, false, ""));
    ui.clear();
    fc::WFIle_Handler(main->Recent, Recent_Item(other));
    EXPECT_EQ(ui.texts(), QStringList{"Only 6 data windows can be open at one time."});
    for (int s = 1; s < 6; ++s)
        EXPECT_TRUE(Exp_Window(s)->Data_Path.empty());
    EXPECT_EQ(main->Recent.Work_Files[0], other); // not moved by the refusal
}

// ---- through the main window ------------------------------------------------------------------

TEST_F(File_Commands_Test, MenuItemsReachTheCommands) {
    const std::string path = Data_File("x&y.CV0", Tech_CV);
    main->Add_Work_Files(path, Tech_CV);
    Recent_Item(path)->trigger();
    ASSERT_NE(Exp_Window(0), nullptr);
    EXPECT_EQ(Exp_Window(0)->Data_Path, path);

    ui.clear();
    main->Open1->trigger(); // F3, cancelled
    EXPECT_EQ(ui.count("open"), 1);
    EXPECT_EQ(main->Open1->shortcut(), QKeySequence(Qt::Key_F3));

    const std::string copy = Path("copy.CV0");
    ui.files.push_back(QString::fromStdString(copy));
    main->Save1->trigger(); // F4
    EXPECT_EQ(main->Save1->shortcut(), QKeySequence(Qt::Key_F4));
    EXPECT_TRUE(G().Save_OK);
    EXPECT_EQ(File_Bytes(copy), File_Bytes(path));
}

TEST_F(File_Commands_Test, ClosingAnUnsavedWindowSavesItOrStaysOpen) {
    const std::string first = Data_File("first.CV0", Tech_CV);
    const std::string second = Data_File("second.CV0", Tech_CV);
    Open(first);
    Open(second);
    Exp_Window(1)->EXParameters.Unsaved = true;

    // Yes, and the file name of the other window: refused, the window stays.
    ui.answers = {Answer::Yes};
    ui.files.push_back(QString::fromStdString(first));
    EXPECT_FALSE(Exp_Window(1)->close());
    EXPECT_TRUE(G().Close_Refused);
    EXPECT_TRUE(ui.texts().contains("Data file in use"));
    ASSERT_NE(Exp_Window(1), nullptr);

    // Yes, and a new name: saved, then closed.
    const std::string saved = Path("saved.CV0");
    ui.answers = {Answer::Yes};
    ui.files.push_back(QString::fromStdString(saved));
    EXPECT_TRUE(Exp_Window(1)->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Exp_Window(1), nullptr);
    EXPECT_EQ(File_Bytes(saved), File_Bytes(second));
}
