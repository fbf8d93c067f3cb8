// "Which window?": a command acts on the window it was started on until it ends. A series run
// makes its own window the active one whenever its next run starts or a run ends (the
// receiver sets Active_Slot and brings the window to the front), also while a command's
// dialog is open on another window. Each command here is run on one window while, inside its
// dialog, such a series run moves to that same window or to the other one.
#include "Main_Test_Support.h"
#include "datafiles/File_Commands.h"
#include "techniques/TCV_ParaF.h"
#include "workspace/TCFLF.h"
#include "workspace/TCommentF.h"
#include "workspace/TKBDZF.h"
#include "workspace/main_hooks.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <tuple>

using namespace golb;

namespace {

// What a command leaves in a window, to tell the window it acted on from the one it must
// leave alone.
struct Window_Print {
    int16_t scan_rate = 0, switch1 = 0;
    bool has_data = false, unsaved = false;
    std::string data_path, title, note;
    QString caption;
    int32_t raw5 = 0, x_min = 0, x_max = 0;
    auto tied() const {
        return std::tie(scan_rate, switch1, has_data, unsaved, data_path, title, note, caption,
                        raw5, x_min, x_max);
    }
    bool operator==(const Window_Print& o) const { return tied() == o.tied(); }
};

Window_Print print_of(const TChild_ExpF& w) {
    return {w.CVParameters.Scan_Rate,
            w.CVParameters.E_Switch1,
            w.Has_Data,
            w.EXParameters.Unsaved,
            w.Data_Path,
            w.EXParameters.Title,
            w.Notes_Info[1],
            w.windowTitle(),
            w.Raw_Data[5],
            w.X_Min,
            w.X_Max};
}

class Which_Window : public Program_Fixture {
protected:
    QTemporaryDir folder;

    void SetUp() override {
        Program_Fixture::SetUp();
        main->resize(1100, 800);
        main->show();
        // CW1 and CW2: two CV windows holding unsaved runs of their own parameters.
        for (int16_t switch1 : {500, 800}) {
            ASSERT_TRUE(main->Create_New(Tech_CV, false, ""));
            TChild_ExpF* w = Exp_Window(G().Active_Slot);
            ASSERT_NE(w, nullptr);
            TCV_ParaF& cv = *Forms().CV_ParaF;
            cv.Values_to_Label();
            cv.EdCVE2->setText(QString::number(switch1));
            cv.SBApplyClick();
            ASSERT_TRUE(G().Para_OK);
            for (int i = 0; i <= w->EXParameters.Points_Expected; ++i)
                w->Raw_Data[static_cast<size_t>(i)] = w->Y_Data[static_cast<size_t>(i)] = 1000;
            w->EXParameters.Points_Received = w->EXParameters.Points_Expected;
            w->Has_Data = true;
            w->EXParameters.Unsaved = true;
        }
        ui.on_modal = [this](QDialog& d) {
            modal.push_back(&d);
            if (in_dialog) in_dialog(d);
            return 0;
        };
    }

    // What the receiver does when the series of the window in `slot` starts its next run:
    // the window becomes the active one and comes to the front.
    void series_moves_to(int slot) {
        G().Run_Slot = static_cast<int16_t>(slot);
        G().Active_Slot = static_cast<int16_t>(slot);
        main->Activate_Window(slot);
    }

    std::function<void(QDialog&)> in_dialog;
};

struct Command_Case {
    const char* name;
    // Runs the command on the active window; `move` is what happens inside its dialog.
    std::function<void(Which_Window&, Test_Main&, Scripted_Ui_Services&,
                       std::function<void(QDialog&)>& in_dialog, const std::function<void()>& move,
                       const QTemporaryDir& folder)>
        run;
    // The command's effect, seen in its own window.
    std::function<void(const TChild_ExpF& own, const QTemporaryDir& folder)> check;
};

// Shows a form as the modal show would, moves the series, lets `act` use the form, hides it.
std::function<void(QDialog&)> shown_then(const std::function<void()>& move,
                                         std::function<void(QDialog&)> act) {
    return [move, act](QDialog& d) {
        d.show();
        move();
        act(d);
        d.hide();
    };
}

const Command_Case k_commands[] = {
    {"ChangeParameters",
     [](Which_Window&, Test_Main& main, Scripted_Ui_Services&,
        std::function<void(QDialog&)>& in_dialog, const std::function<void()>& move,
        const QTemporaryDir&) {
         in_dialog = shown_then(move, [](QDialog&) {
             TCV_ParaF& cv = *Forms().CV_ParaF;
             // The open dialog still shows its own window's values.
             EXPECT_EQ(cv.EdCVE2->text(), QString::number(Exp_Window(0)->CVParameters.E_Switch1))
                 << "the dialog switched to another window's values";
             cv.EdCVSR->setText("200");
             cv.SBApply->click();
         });
         main.ChangeParameters1Click();
     },
     [](const TChild_ExpF& own, const QTemporaryDir&) {
         EXPECT_EQ(own.CVParameters.Scan_Rate, 200);
         EXPECT_FALSE(own.Has_Data);
     }},
    {"FileSubtraction",
     [](Which_Window&, Test_Main& main, Scripted_Ui_Services& ui, std::function<void(QDialog&)>&,
        const std::function<void()>& move, const QTemporaryDir& folder) {
         // The window's own run as the file to subtract: every point goes to 0.
         const QString blank = folder.filePath("blank.CV0");
         {
             TChild_ExpF* own = Exp_Window(G().Active_Slot);
             const std::string kept_path = own->Data_Path;
             ASSERT_TRUE(file_commands::SaveFile_and_Add_FN_to_the_Menu(blank.toStdString()));
             own->Data_Path = kept_path;
             own->EXParameters.Unsaved = true;
             own->setWindowTitle(QStringLiteral("CW1 - Test1.CV0"));
         }
         ui.files.push_back(blank);
         ui.on_file_dialog = move;
         main.FileSubtraction1Click();
         ui.on_file_dialog = nullptr;
     },
     [](const TChild_ExpF& own, const QTemporaryDir&) { EXPECT_EQ(own.Raw_Data[5], 0); }},
    {"Save",
     [](Which_Window&, Test_Main& main, Scripted_Ui_Services& ui, std::function<void(QDialog&)>&,
        const std::function<void()>& move, const QTemporaryDir& folder) {
         ui.files.push_back(folder.filePath("mine.CV0"));
         ui.on_file_dialog = move;
         main.TMainForm::Save1Click();
         ui.on_file_dialog = nullptr;
     },
     [](const TChild_ExpF& own, const QTemporaryDir& folder) {
         const std::string path = folder.filePath("mine.CV0").toStdString();
         EXPECT_EQ(own.Data_Path, path);
         EXPECT_FALSE(own.EXParameters.Unsaved);
         EXPECT_TRUE(G().Save_OK);
         // The file holds the window's own run.
         ASSERT_TRUE(main_hooks().create_new(Tech_CV, false, path));
         TChild_ExpF* read = Exp_Window(G().Active_Slot);
         ASSERT_TRUE(file_commands::Load_Data_File(path));
         EXPECT_EQ(read->CVParameters.E_Switch1, own.CVParameters.E_Switch1);
     }},
    {"Notes",
     [](Which_Window&, Test_Main& main, Scripted_Ui_Services&,
        std::function<void(QDialog&)>& in_dialog, const std::function<void()>& move,
        const QTemporaryDir&) {
         in_dialog = shown_then(move, [](QDialog&) {
             TCommentF& notes = *Forms().CommentF;
             notes.Edits[1]->setText("Ann");
             notes.SBApply->click();
         });
         main.Notes1Click();
     },
     [](const TChild_ExpF& own, const QTemporaryDir&) { EXPECT_EQ(own.Notes_Info[1], "Ann"); }},
    {"ColoursFonts",
     [](Which_Window&, Test_Main& main, Scripted_Ui_Services&,
        std::function<void(QDialog&)>& in_dialog, const std::function<void()>& move,
        const QTemporaryDir&) {
         in_dialog = shown_then(move, [](QDialog&) {
             TCFLF& d = *Forms().CFLF;
             d.EDTitle->setText("Mine");
             d.BT_Apply->click();
         });
         main.SelectColorsandFonts1Click();
     },
     [](const TChild_ExpF& own, const QTemporaryDir&) {
         EXPECT_EQ(own.EXParameters.Title, "Mine");
     }},
    {"ManualZoom",
     [](Which_Window&, Test_Main& main, Scripted_Ui_Services&,
        std::function<void(QDialog&)>& in_dialog, const std::function<void()>& move,
        const QTemporaryDir&) {
         in_dialog = shown_then(move, [](QDialog&) {
             // The middle half of the x range the dialog shows.
             TKBDZF& d = *Forms().KBDZF;
             const double left = d.EdXMin->text().toDouble();
             const double right = d.EdXMax->text().toDouble();
             d.EdXMin->setText(QString::number(left + (right - left) / 4));
             d.EdXMax->setText(QString::number(left + 3 * (right - left) / 4));
             d.SBApply->click();
         });
         main.ManualZoom1Click();
     },
     [](const TChild_ExpF& own, const QTemporaryDir&) {
         // The window's own 500 mV wide x range, halved.
         EXPECT_NEAR(std::abs(own.X_Max - own.X_Min), 250, 2);
     }},
};

} // namespace

// Commands × (the series moves to the command's own window / to the other window).
TEST_F(Which_Window, ACommandActsOnTheWindowItWasStartedOn) {
    for (const Command_Case& c : k_commands) {
        for (const bool to_own : {true, false}) {
            SCOPED_TRACE(std::string(c.name) +
                         (to_own ? ": series in its own window" : ": series in the other window"));
            // A fresh pair of windows for each case.
            TearDown();
            SetUp();
            TChild_ExpF* own = Exp_Window(0);
            TChild_ExpF* other = Exp_Window(1);
            main->Activate_Window(0);
            ASSERT_EQ(G().Active_Slot, 0);
            const Window_Print other_before = print_of(*other);
            const int moved_to = to_own ? 0 : 1;
            bool moved = false;
            const std::function<void()> move = [&] {
                moved = true;
                series_moves_to(moved_to);
            };
            c.run(*this, *main, ui, in_dialog, move, folder);
            EXPECT_TRUE(moved) << "the command showed no dialog";
            c.check(*own, folder);
            if (!to_own) {
                EXPECT_TRUE(print_of(*other) == other_before) << "the other window changed";
            }
            in_dialog = nullptr;
        }
    }
}

// File › Open of a file that does not load: the window made for it goes again, and the
// window that is then the active one (here the other window's running series) keeps its
// status: the Open finishes on the window it made, or on none.
TEST_F(Which_Window, AnOpenThatFailsLeavesTheOtherWindowsAlone) {
    TChild_ExpF* running = Exp_Window(1);
    ASSERT_NE(running, nullptr);
    running->Set_Panel(1, QStringLiteral("Run in progress"));
    main->Activate_Window(0);
    const QString bad = folder.filePath("bad.CV0");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a data file\n");
    }
    ui.files.push_back(bad);
    ui.on_file_dialog = [this] { series_moves_to(1); };
    file_commands::Open1Click();
    ui.on_file_dialog = nullptr;
    EXPECT_EQ(Exp_Window(2), nullptr) << "the window made for the file stayed";
    EXPECT_EQ(running->Panel(1), "Run in progress");
}
