// What the user sees names what the commands act on: every editor of a window names that
// window in its caption; a list acts on the row the user chose, by mouse or keyboard; the
// overload lamp has a place of its own, so the RUN/STOP button never moves under the pointer.
#include "instrument/TEng_TestF.h"
#include "instrument/TSqn_RunF.h"
#include "records/app_globals.h"
#include "records/command_window.h"
#include "records/golb_var.h"
#include "sim_run_fixture.h"
#include "techniques/TPara_Dialog.h"
#include "workspace/App_Forms.h"
#include "workspace/Main_Widgets.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TMainForm.h"
#include "workspace/TPeakF.h"
#include "workspace/main_hooks.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

namespace {

class Editors_And_Lists : public e2e::Sim_Run_Fixture {
public:
    void SetUp() override { Start_Program(nullptr); }
    TMainForm& main() { return *Forms().MainForm; }
    TSqn_RunF& seq() { return *Forms().Sqn_RunF; }
};

// Each technique dialog's own caption.
struct Dialog_Caption {
    int16_t tech;
    const char* title;
};

const Dialog_Caption k_dialogs[] = {
    {golb::Tech_CV, "Cyclic Voltammetry Parameters"},
    {golb::Tech_LSV, "Linear Sweep Voltammetry Parameters"},
    {golb::Tech_CA, "Chronoamperometry / Chronocoulometry Parameters"},
    {golb::Tech_CPE, "Controlled Potential Electrolysis Parameters"},
    {golb::Tech_DCPA, "DC Potential Amperometry Parameters"},
    {golb::Tech_CP, "Chronopotentiometry Parameters"},
    {golb::Tech_OP, "Open Circuit Potential Vs Time Parameters"},
    {golb::Tech_SW, "Square Wave Voltammetry Parameters"},
    {golb::Tech_NP, "Normal Pulse Voltammetry/Polarography Parameters"},
    {golb::Tech_DSCP, "Double Step Chronopotentiometry  Parameters"},
    {golb::Tech_LSSV, "Linear Sweep Stripping Voltammetry Parameters"},
    {golb::Tech_DP, "Differential Pulse Voltammetry/Polarography Parameters"},
    {golb::Tech_SWSV, "Square Wave Stripping Voltammetry Parameters"},
    {golb::Tech_DPSV, "Differential Pulse Stripping Voltammetry Parameters"},
    {golb::Tech_MCA, "Multi-Channel Amperometry Parameters"},
    {golb::Tech_SCP, "Sampled Current Polarography Parameters"},
    {golb::Tech_MCCV, "Multi-Channel Cyclic Voltammetry Parameters"},
    {golb::Tech_MCCA, "Multi-Channel Chronoamperometry Parameters"},
    {golb::Tech_DA, "Data Acquisition Parameters"},
};

} // namespace

// Every technique dialog opened by Change Parameters names its window: "CW2 - <title>"; it
// keeps naming it when a run brings another window in front meanwhile, and names the next
// window it is opened on (never "CW1 - CW2 - ...").
TEST_F(Editors_And_Lists, EveryTechniqueDialogNamesItsWindow) {
    for (const Dialog_Caption& c : k_dialogs) {
        SCOPED_TRACE(c.title);
        TChild_ExpF* first = new_window(c.tech);
        TChild_ExpF* second = new_window(c.tech);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        TPara_Dialog& d = *TPara_Dialog::Of(c.tech);
        QStringList shown;
        ui_.on_modal = [&](QDialog&) {
            d.show();
            shown << d.windowTitle();
            // Another window in front under the open dialog (as a series' next run brings it).
            main().Activate_Window(first->Slot);
            shown << d.windowTitle();
            d.hide();
            return 0;
        };
        main().Activate_Window(second->Slot);
        main().ChangeParameters1Click();
        main().ChangeParameters1Click(); // the active window now: the first
        ui_.on_modal = nullptr;
        const QString title = QString::fromLatin1(c.title);
        EXPECT_EQ(shown, QStringList({"CW2 - " + title, "CW2 - " + title, "CW1 - " + title,
                                      "CW1 - " + title}));
        close_windows();
    }
}

// The other editors of a window name it as well, as Run Options does.
TEST_F(Editors_And_Lists, EveryOtherEditorNamesItsWindow) {
    struct Editor {
        const char* title;
        std::function<QDialog*()> form;
    };
    const Editor editors[] = {
        {"Run Options", [] { return Forms().MulRunF.dialog(); }},
        {"Orvo Quorvel - EC - Experimental Conditions & Notes",
         [] { return Forms().CommentF.dialog(); }},
        {"Orvo Quorvel - EC Colors / Fonts / Labels", [] { return Forms().CFLF.dialog(); }},
        {"Manual Zoom", [] { return Forms().KBDZF.dialog(); }},
        {"CV - Display Selected Segments", [] { return Forms().DisCVSegF.dialog(); }},
        {"End of Experiment Condition", [] { return Forms().Cell_CondF.dialog(); }},
        {"Orvo Quorvel - EC - IR  Compensation Test", [] { return Forms().IRC_NewF.dialog(); }},
        {"Orvo Quorvel - EC - Manual Setting", [] { return Forms().FiFsF.dialog(); }},
    };
    TChild_ExpF* first = new_window(golb::Tech_CV);
    TChild_ExpF* second = new_window(golb::Tech_CV);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    for (const Editor& e : editors) {
        SCOPED_TRACE(e.title);
        QDialog* form = e.form();
        ASSERT_NE(form, nullptr);
        for (TChild_ExpF* w : {second, first}) {
            // Opened by a command on w, which holds its window while the editor shows.
            const Window_Hold hold(G(), w);
            form->show();
            EXPECT_EQ(form->windowTitle(),
                      QStringLiteral("CW%1 - ").arg(w->Slot + 1) + QString::fromLatin1(e.title));
            form->hide();
        }
    }
    // The peak dialog, opened on a window that holds data.
    for (TChild_ExpF* w : {second, first}) {
        w->Has_Data = true;
        w->EXParameters.Peak_Shape = 0;
        w->Open_Peak_Dialog();
        ASSERT_NE(PeakF(), nullptr);
        EXPECT_EQ(PeakF()->windowTitle(),
                  QStringLiteral("CW%1 - Peak Parameters").arg(w->Slot + 1));
        PeakF()->close();
    }
}

namespace {

// How the user moves to the second of three steps after clicking one.
enum class Move { Down_From_First, Up_From_Last };

// What the user then does to the chosen step.
enum class Act { Parameters, Delete, Up, Down };

class Sequence_Row : public Editors_And_Lists,
                     public testing::WithParamInterface<std::tuple<Move, Act>> {};

std::string row_case_name(const testing::TestParamInfo<std::tuple<Move, Act>>& info) {
    const char* const moves[] = {"DownFromFirst", "UpFromLast"};
    const char* const acts[] = {"Parameters", "Delete", "Up", "Down"};
    return std::string(moves[static_cast<int>(std::get<0>(info.param))]) + "_" +
           acts[static_cast<int>(std::get<1>(info.param))];
}

void click_row(QListWidget& list, int row) {
    const QRect at = list.visualItemRect(list.item(row));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at.center());
}

} // namespace

// The sequence window's steps: a step chosen with the keyboard is the one the label names and
// the one Parameters, Delete, Up and Down act on.
TEST_P(Sequence_Row, TheButtonsActOnTheRowChosenByKeyboard) {
    const auto [move, act] = GetParam();
    TChild_ExpF* windows[3] = {new_window(golb::Tech_CV), new_window(golb::Tech_LSV),
                               new_window(golb::Tech_CA)};
    for (TChild_ExpF* w : windows)
        ASSERT_NE(w, nullptr);
    main().Show_New_Sequence();
    seq().show();
    QListWidget& list = *seq().ListBox1;
    ASSERT_EQ(list.count(), 3);
    const QString chosen_line = list.item(1)->text();
    ASSERT_TRUE(chosen_line.startsWith("CW2 : LSV")) << chosen_line.toStdString();

    list.setFocus();
    if (move == Move::Down_From_First) {
        click_row(list, 0);
        ASSERT_EQ(seq().Label4->text(), list.item(0)->text());
        QTest::keyClick(&list, Qt::Key_Down);
    } else {
        click_row(list, 2);
        ASSERT_EQ(seq().Label4->text(), list.item(2)->text());
        QTest::keyClick(&list, Qt::Key_Up);
    }
    ASSERT_EQ(list.currentRow(), 1);
    EXPECT_EQ(seq().Label4->text(), chosen_line);
    EXPECT_EQ(seq().Seq.Step_Index, 1);

    switch (act) {
    case Act::Parameters: {
        const Exp_Data* edited = nullptr;
        ui_.on_modal = [&](QDialog&) {
            edited = Command_Window();
            return 0;
        };
        seq().Bt_Para->click();
        ui_.on_modal = nullptr;
        EXPECT_EQ(edited, windows[1]);
        break;
    }
    case Act::Delete:
        seq().Bt_Delete->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(Exp_Window(1), nullptr);
        EXPECT_EQ(Exp_Window(0), windows[0]);
        EXPECT_EQ(Exp_Window(2), windows[2]);
        ASSERT_EQ(list.count(), 2);
        EXPECT_TRUE(list.item(0)->text().startsWith("CW1"));
        EXPECT_TRUE(list.item(1)->text().startsWith("CW3"));
        break;
    case Act::Up:
        seq().Bt_Up->click();
        EXPECT_EQ(list.item(0)->text(), chosen_line);
        EXPECT_EQ(seq().Seq.Steps[0].Slot, windows[1]->Slot);
        EXPECT_EQ(seq().Seq.Step_Index, 0);
        break;
    case Act::Down:
        seq().Bt_Down->click();
        EXPECT_EQ(list.item(2)->text(), chosen_line);
        EXPECT_EQ(seq().Seq.Steps[2].Slot, windows[1]->Slot);
        EXPECT_EQ(seq().Seq.Step_Index, 2);
        break;
    }
    seq().close();
}

INSTANTIATE_TEST_SUITE_P(
    MovesAndButtons, Sequence_Row,
    testing::Combine(testing::Values(Move::Down_From_First, Move::Up_From_Last),
                     testing::Values(Act::Parameters, Act::Delete, Act::Up, Act::Down)),
    [](const testing::TestParamInfo<std::tuple<Move, Act>>& info) { return row_case_name(info); });

// The engineering window's list: the command file of the line chosen by keyboard is shown and
// named on the save button, as a click shows it.
TEST_F(Editors_And_Lists, TheEngineeringListShowsTheLineChosenByKeyboard) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string first = dir.filePath("first.cmd").toStdString();
    const std::string second = dir.filePath("second.cmd").toStdString();
    std::ofstream(first, std::ios::binary) << "one";
    std::ofstream(second, std::ios::binary) << "two";
    const std::string list_file = dir.filePath("two.pelmo").toStdString();
    std::ofstream(list_file, std::ios::binary) << first << "\r\n" << second << "\r\n";

    TEng_TestF& e = *Eng_TestF();
    e.show();
    e.Edit1->setText(QString::fromStdString(list_file));
    e.Edit1Change();
    QListWidget& list = *e.ListBox1;
    ASSERT_EQ(list.count(), 2);
    list.setFocus();
    click_row(list, 0);
    EXPECT_EQ(e.Memo3->toPlainText(), "one");
    QTest::keyClick(&list, Qt::Key_Down);
    ASSERT_EQ(list.currentRow(), 1);
    EXPECT_EQ(e.Memo3->toPlainText(), "two");
    EXPECT_EQ(e.Bt_Save_Text->text(), "Save " + QString::fromStdString(second));
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(e.Memo3->toPlainText(), "one");
    EXPECT_TRUE(ui_.texts().isEmpty()) << ui_.texts().join(" | ").toStdString();
    e.close();
}

// The overload lamp shows and hides in a place of its own: the RUN/STOP button stays where it
// is, and the lamp never covers it.
TEST_F(Editors_And_Lists, TheLampNeverMovesTheRunButton) {
    QCoreApplication::processEvents();
    QToolButton& run = *main().RunStopBtn;
    const auto place = [&] { return QRect(run.mapTo(&main(), QPoint(0, 0)), run.size()); };
    const QRect before = place();
    ASSERT_FALSE(main().COL_LED->isVisible());

    main_hooks().show_lamp();
    QCoreApplication::processEvents();
    ASSERT_TRUE(main().COL_LED->isVisible());
    EXPECT_EQ(place(), before);
    const QRect lamp(main().COL_LED->mapTo(&main(), QPoint(0, 0)), main().COL_LED->size());
    EXPECT_FALSE(lamp.intersects(place()));
    EXPECT_GT(lamp.width(), 0);

    main_hooks().paint_lamp(false);
    main().COL_LED->setVisible(false); // a run start hides it
    QCoreApplication::processEvents();
    EXPECT_EQ(place(), before);
}
