// The manual I/O dialog and the engineering window against the simulated instrument: what
// their buttons leave on the instrument, and what they refuse while a run is active.
#include "instrument/TAbort_QT_DPTF.h"
#include "instrument/TEng_TestF.h"
#include "instrument/TLX_LinkF.h"
#include "instrument/TManual_IOF.h"
#include "instrument/TSqn_RunF.h"
#include "instrument/instrument_settings.h"
#include "instrument/run_gate.h"
#include "records/app_globals.h"
#include "records/golb_var.h"
#include "sim_run_fixture.h"
#include "techniques/TMulRunF.h"
#include "techniques/TPara_Dialog.h"
#include "workspace/App_Forms.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TMainForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include <sys/stat.h>

using instrument::Instr;
using sim::k_second;

namespace {

class Manual_IO_End_To_End : public e2e::Sim_Run_Fixture {
public:
    void SetUp() override {
        Start_Program(nullptr);
        connect_instrument();
    }
    TMainForm& main() { return *Forms().MainForm; }
    TManual_IOF& manual() { return *Forms().Manual_IOF; }
    TEng_TestF& eng() { return *Forms().Eng_TestF; }
    TChild_ExpF* new_cv_window() {
        EXPECT_TRUE(main().Create_New(golb::Tech_CV, false, ""));
        return Exp_Window(G().Active_Slot);
    }
    size_t received() { return sim_->received().size(); }
    // A new CV window (no quiet time) whose run is under way: null when it did not start.
    TChild_ExpF* running_cv_window() {
        TChild_ExpF* w = new_cv_window();
        if (!w) return nullptr;
        w->EXParameters.Quiet_Time = 0;
        main().RunStopBtn->click();
        if (!G().Run_Active) return nullptr;
        sequencer();
        step();
        return w;
    }
};

} // namespace

TEST_F(Manual_IO_End_To_End, TheButtonsSetTheInstrument) {
    TManual_IOF& m = manual();
    m.show();
    m.CB_Cell_On->setChecked(true);
    m.CB_Cell_OnClick();
    m.EdExpCP->setText("-500");
    m.SBApply1->click();
    settle();
    EXPECT_EQ(G().Cell_E, -500);
    EXPECT_TRUE(sim_->state().channel[0].cell_on);
    EXPECT_NEAR(sim_->state().channel[0].applied_mv, -500, 1);

    m.Relay1->setChecked(true);
    m.Relay3->setChecked(true);
    m.SBApply3->click();
    m.CB_Purge->setChecked(true);
    m.EDMPT->setText("2");
    m.SBApply2->click();
    settle();
    EXPECT_EQ(sim_->state().relays, 5);
    EXPECT_TRUE(sim_->state().purge);
    EXPECT_TRUE(m.Timer1->isActive());
    m.Timer1Timer();
    m.Timer1Timer();
    settle();
    EXPECT_FALSE(m.CB_Purge->isChecked());
    EXPECT_FALSE(m.Timer1->isActive());
    EXPECT_FALSE(sim_->state().purge);

    // A refused entry shows its message and sends nothing.
    const size_t before = received();
    m.EdExpCP->setText("4000");
    m.SBApply1->click();
    EXPECT_TRUE(ui_.texts().contains("Error: Potential range: -3275 to +3275"));
    EXPECT_EQ(received(), before);
    m.SBExit->click();
}

// The cell potential set by hand is the cell's, not the window's end-of-run potential.
// A rotating electrode turns every stir box into a rotation box, and back.
TEST_F(Manual_IO_End_To_End, TheStirBoxesFollowTheRotatingElectrode) {
    const auto deposition_boxes = [] {
        QStringList texts;
        for (int tech : {golb::Tech_LSSV, golb::Tech_SWSV, golb::Tech_DPSV}) {
            TPara_Dialog* d = TPara_Dialog::Of(tech);
            texts << (d && d->CB_Stir ? d->CB_Stir->text() : QStringLiteral("none"));
        }
        return texts;
    };
    manual().Set_Stir_Captions(true);
    EXPECT_EQ(manual().CB_Stir->text(), "&Rotate (sec)");
    EXPECT_EQ(Forms().MulRunF->CB_Stir->text(), "&Rotate-ON");
    EXPECT_EQ(Forms().Sqn_RunF->CB_Stir->text(), "R&otate");
    EXPECT_EQ(deposition_boxes(), QStringList(3, "Rotate during Deposition"));
    manual().Set_Stir_Captions(false);
    EXPECT_EQ(manual().CB_Stir->text(), "&Stir (sec)");
    EXPECT_EQ(deposition_boxes(), QStringList(3, "  Stir during Deposition"));
}

// The cell's potential is the active window's end-of-experiment potential too; a refused
// one is stored nowhere.
TEST_F(Manual_IO_End_To_End, TheCellPotentialIsTheActiveWindowsEndPotential) {
    TChild_ExpF* other = new_cv_window();
    TChild_ExpF* w = new_cv_window();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(other, nullptr);
    other->EXParameters.End_E = 250;
    w->EXParameters.End_E = 250;
    TManual_IOF& m = manual();
    m.show();
    m.CB_Cell_On->setChecked(true);
    m.EdExpCP->setText("-300");
    m.SBApply1Click();
    EXPECT_EQ(G().Cell_E, -300);
    EXPECT_EQ(w->EXParameters.End_E, -300);
    EXPECT_EQ(other->EXParameters.End_E, 250);
    m.EdExpCP->setText("4000");
    m.SBApply1Click();
    EXPECT_EQ(G().Cell_E, -300);
    EXPECT_EQ(w->EXParameters.End_E, -300);
    m.close();
}

// The dialog decides "Cell On" by the window it was opened on: a series run that makes its
// own window the active one while the dialog shows does not change it, also once the run is
// no longer in hand.
TEST_F(Manual_IO_End_To_End, CellOnFollowsTheWindowTheDialogWasOpenedOn) {
    TChild_ExpF* series = new_cv_window(); // on the external cell
    ASSERT_NE(series, nullptr);
    series->EXParameters.Cell = 0;
    TChild_ExpF* dummy = new_cv_window(); // on the internal dummy cell, active
    ASSERT_NE(dummy, nullptr);
    dummy->EXParameters.Cell = 1;
    TManual_IOF& m = manual();
    m.show();
    EXPECT_FALSE(m.CB_Cell_On->isEnabled());
    G().Active_Slot = series->Slot; // as the receiver does at a series' run
    main().Main_TimerTimer();
    EXPECT_FALSE(m.CB_Cell_On->isEnabled());
    EXPECT_FALSE(m.SBApply1->isEnabled());
    m.close();

    // Opened again on the external cell's window, the other way round.
    m.show();
    EXPECT_TRUE(m.CB_Cell_On->isEnabled());
    G().Active_Slot = dummy->Slot;
    main().Main_TimerTimer();
    EXPECT_TRUE(m.CB_Cell_On->isEnabled());
    EXPECT_TRUE(m.SBApply1->isEnabled());
    m.close();
}

// During a run the settings that would change it are disabled and refused; the run can
// still be stopped.
TEST_F(Manual_IO_End_To_End, ARunningExperimentIsLeftAlone) {
    TChild_ExpF* w = new_cv_window();
    ASSERT_NE(w, nullptr);
    main().RunStopBtn->click();
    ASSERT_TRUE(G().Run_Active);
    sequencer();
    step();

    TManual_IOF& m = manual();
    m.show();
    EXPECT_FALSE(m.SBApply1->isEnabled());
    EXPECT_FALSE(m.SBApply2->isEnabled());
    EXPECT_FALSE(m.GB_Relays->isEnabled());
    EXPECT_FALSE(m.GB_Stand->isEnabled());
    EXPECT_FALSE(m.Stop1->isEnabled());

    // Even pressed by hand, the accessory stays as the run began, and Stop says why it does
    // nothing.
    const size_t before = received();
    m.CB_HCB_9->setChecked(true);
    m.SBApplyClick();
    m.SBApply1Click();
    ui_.clear();
    m.Stop1Click();
    EXPECT_EQ(ui_.texts(), QStringList{QString::fromLatin1(instrument::text_run_in_hand)});
    EXPECT_EQ(G().HCB9_Setting, 0);
    EXPECT_EQ(received(), before);
    m.close();

    main().RunStopBtn->click();
    EXPECT_FALSE(G().Run_Active);
    sequencer();
    settle();
    m.show();
    EXPECT_TRUE(m.GB_Stand->isEnabled());
}

// While the start waits for the external trigger nothing of the manual settings reaches the
// instrument or the settings the run is built from; nor during the run while another window
// is active.
TEST_F(Manual_IO_End_To_End, ARunInHandIsLeftAlone) {
    TChild_ExpF* w = new_cv_window();
    ASSERT_NE(w, nullptr);
    w->EXParameters.Ext_Trigger = true;
    w->EXParameters.Quiet_Time = 0;
    TManual_IOF& m = manual();
    TAbort_QT_DPTF* please_wait = Abort_QT_DPTF();
    ASSERT_NE(please_wait, nullptr);
    const size_t first = received();
    bool disabled = false;
    QTimer::singleShot(0, [&] {
        m.show();
        disabled = !m.SBApply1->isEnabled() && !m.SBApply2->isEnabled() && !m.GB_Ext->isEnabled() &&
                   !m.GB_Relays->isEnabled() && !m.GB_Stand->isEnabled() && !m.Stop1->isEnabled();
        // Even pressed by hand.
        m.CB_HCB_9->setChecked(true);
        m.SBApplyClick();
        m.CB_ExtEIn->setChecked(true);
        m.SBApply4Click();
        m.SBApply3Click();
        m.close();
        please_wait->Button1->click();
    });
    main().RunStopBtn->click();
    finish_start();
    settle();
    EXPECT_TRUE(disabled);
    EXPECT_EQ(G().HCB9_Setting, 0);
    EXPECT_FALSE(Instr().Ext_E_In);
    EXPECT_EQ(received(), first);

    TChild_ExpF* run = running_cv_window();
    ASSERT_NE(run, nullptr);
    ASSERT_NE(new_cv_window(), nullptr); // the run's window is no longer the active one
    const size_t running = received();
    m.show();
    m.CB_ExtEIn->setChecked(true);
    m.CB_ExtIOut->setChecked(true);
    m.SBApply4Click();
    settle();
    EXPECT_FALSE(Instr().Ext_E_In);
    EXPECT_FALSE(Instr().Ext_I_Out);
    EXPECT_EQ(received(), running);
    m.close();
    main().RunStopBtn->click();
    sequencer();
    EXPECT_FALSE(G().Run_Active);
}

TEST_F(Manual_IO_End_To_End, TheEngineeringWindowSendsItsList) {
    // Ctrl+Alt+Shift in the link's log opens it.
    EXPECT_TRUE(
        link_->Memo1KeyDown(Qt::Key_A, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
    TEng_TestF& e = eng();
    EXPECT_TRUE(e.isVisible());
    EXPECT_TRUE(instrument::receiver_state().Eng_Display);

    QTemporaryDir dir;
    const std::string list = dir.filePath("test.pelmo").toStdString();
    {
        std::ofstream out(list, std::ios::binary);
        out << "Cell_Off_New\r\n\r\n"
            << dir.filePath("missing.cmd").toStdString() << "\r\nCOL_LED_ON\r\n";
    }
    e.Edit1->setText(QString::fromStdString(list));
    e.Edit1Change();
    EXPECT_EQ(e.ListBox1->count(), 3);
    const size_t before = received();
    e.Bt_Send->click();
    settle();
    EXPECT_EQ(received(), before + 2); // the missing file is left out

    // An unreadable list is a message, nothing more.
    ui_.clear();
    e.Edit1->setText(dir.filePath("none.pelmo"));
    e.Bt_Send->click();
    EXPECT_EQ(ui_.count("message"), 1);
    EXPECT_EQ(received(), before + 2);

    // During a run Send is refused.
    e.Edit1->setText(QString::fromStdString(list));
    EXPECT_TRUE(main().Create_New(golb::Tech_CV, false, ""));
    main().RunStopBtn->click();
    ASSERT_TRUE(G().Run_Active);
    sequencer();
    settle();
    const size_t running = received();
    ui_.clear();
    e.Bt_Send->click();
    EXPECT_EQ(received(), running);
    EXPECT_EQ(ui_.count("message"), 1);
    main().RunStopBtn->click();
    sequencer();

    e.close();
    EXPECT_FALSE(instrument::receiver_state().Eng_Display);
}

// A list is checked whole before anything goes out: a command file in it that does not read
// as a record stops the whole list, and the message names its line.
TEST_F(Manual_IO_End_To_End, AListWithABadCommandFileSendsNothing) {
    TEng_TestF& e = eng();
    e.show();
    QTemporaryDir dir;
    const std::string bad = dir.filePath("bad.cmd").toStdString();
    {
        std::ofstream out(bad, std::ios::binary);
        out << "1\n2\n3\n4\n5\n6\n7\n48\n49 x50 #\n";
    }
    const std::string list = dir.filePath("mixed.pelmo").toStdString();
    {
        std::ofstream out(list, std::ios::binary);
        out << "Cell_Off_New\r\n\r\n"
            << dir.filePath("missing.cmd").toStdString() << "\r\n"
            << bad << "\r\nCOL_LED_ON\r\n";
    }
    e.Edit1->setText(QString::fromStdString(list));
    e.Edit1Change();
    const size_t before = received();
    ui_.clear();
    e.Bt_Send->click();
    settle();
    EXPECT_EQ(received(), before);
    ASSERT_EQ(ui_.count("message"), 1);
    const QString text = ui_.texts().join(" | ");
    EXPECT_TRUE(text.contains(QStringLiteral("Line 4")) &&
                text.contains(QString::fromStdString(bad)))
        << text.toStdString();
    e.close();
}

TEST_F(Manual_IO_End_To_End, TheEngineeringWindowNeverWaitsOnAPipe) {
    TEng_TestF& e = eng();
    e.show();
    QTemporaryDir dir;
    const std::string fifo = dir.filePath("pipe.cmd").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string list = dir.filePath("pipes.pelmo").toStdString();
    std::ofstream(list, std::ios::binary) << fifo << "\r\n";

    // A command file named in the list that is a FIFO: refused at once with the reason.
    ui_.clear();
    e.Edit1->setText(QString::fromStdString(list));
    e.Edit1Change();
    ASSERT_EQ(e.ListBox1->count(), 1);
    e.ListBox1->setCurrentRow(0); // the line chosen
    ASSERT_EQ(ui_.count("message"), 1);
    EXPECT_NE(ui_.texts().join('|').indexOf("not a regular file"), -1)
        << ui_.texts().join('|').toStdString();

    // The list itself a FIFO: the same.
    ui_.clear();
    e.Edit1->setText(QString::fromStdString(fifo));
    e.Edit1Change();
    EXPECT_EQ(e.ListBox1->count(), 0);
    ASSERT_EQ(ui_.count("message"), 1);
    EXPECT_NE(ui_.texts().join('|').indexOf("not a regular file"), -1)
        << ui_.texts().join('|').toStdString();
    e.close();
}

TEST_F(Manual_IO_End_To_End, AutoDeleteKeepsTheLastLines) {
    TEng_TestF& e = eng();
    e.show();
    e.Memo1->clear();
    for (int i = 0; i < 201; ++i)
        e.List_Line(i, i);
    e.CB_Auto_Delete->setChecked(true);
    e.Timer1Timer();
    const QStringList lines = e.Memo1->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 99);
    EXPECT_EQ(lines.back(), "200, 200");
    e.close();
}

// The purge countdown ends with the dialog, whichever way it closes: a run started afterwards
// gets nothing from it (the countdown would switch purge and stir off mid-run, under a
// deposition's feet). Left open during a run, its ticks send nothing until the run is over.
TEST_F(Manual_IO_End_To_End, TheCountdownEndsWithItsDialogAndNeverSendsDuringARun) {
    TManual_IOF& m = manual();
    struct Route {
        const char* name;
        std::function<void(TManual_IOF&)> close;
    };
    const Route routes[] = {
        {"Escape", [](TManual_IOF& f) { QTest::keyClick(&f, Qt::Key_Escape); }},
        {"close box", [](TManual_IOF& f) { f.close(); }},
        {"Exit", [](TManual_IOF& f) { f.SBExit->click(); }},
        {"left open", [](TManual_IOF&) {}},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        m.show();
        m.CB_Purge->setChecked(true);
        m.CB_PurgeClick();
        m.EDMPT->setText("2");
        m.SBApply2Click();
        ASSERT_TRUE(m.Timer1->isActive());
        settle();
        route.close(m);
        QCoreApplication::processEvents();
        const bool open = std::string(route.name) == "left open";
        EXPECT_EQ(m.Timer1->isActive(), open);
        EXPECT_TRUE(Instr().Purge_On);

        TChild_ExpF* w = running_cv_window();
        ASSERT_NE(w, nullptr);
        const size_t running = received();
        for (int second = 0; second < 3; ++second)
            if (m.Timer1->isActive()) m.Timer1Timer(); // as its one-second timer would
        settle();
        EXPECT_EQ(received(), running);
        EXPECT_TRUE(Instr().Purge_On); // as the run found it
        main().RunStopBtn->click();
        sequencer();
        settle();
        ASSERT_FALSE(G().Run_Active);
        if (open) {
            // The run over, the count goes on and ends the purge.
            for (int second = 0; second < 3 && m.Timer1->isActive(); ++second)
                m.Timer1Timer();
            settle();
            EXPECT_FALSE(Instr().Purge_On);
            EXPECT_GT(received(), running);
            m.close();
        }
        Instr().Purge_On = false;
        w->EXParameters.Unsaved = false;
        w->close();
    }
}

// With no run in hand Manual I/O does what it always did, its dialog left open: the purge
// and stir count down second by second and each is switched off at its own 0; Stop switches
// both off at once, also after a run during which the dialog stayed open; the cell's Apply
// with no window sets the cell's potential alone. Nothing is refused and nothing is said.
TEST_F(Manual_IO_End_To_End, WithNoRunInHandTheDialogLeftOpenWorksAsAlways) {
    TManual_IOF& m = manual();
    // Purge for `purge` and stir for `stir` seconds, applied.
    const auto start = [&](int purge, int stir) {
        m.CB_Purge->setChecked(purge > 0);
        m.CB_PurgeClick();
        m.CB_Stir->setChecked(stir > 0);
        m.CB_StirClick();
        m.EDMPT->setText(QString::number(purge));
        m.EDMST->setText(QString::number(stir));
        m.SBApply2->click();
        settle();
    };
    const auto tick = [&] {
        m.Timer1Timer(); // as its one-second timer does
        settle();
    };

    const struct {
        const char* name;
        int purge, stir;
    } counts[] = {{"purge alone", 3, 0},
                  {"stir alone", 0, 2},
                  {"stir ends first", 4, 2},
                  {"purge ends first", 1, 3}};
    for (const auto& c : counts) {
        SCOPED_TRACE(c.name);
        ui_.clear();
        m.show();
        start(c.purge, c.stir);
        ASSERT_TRUE(m.Timer1->isActive());
        EXPECT_EQ(sim_->state().purge, c.purge > 0);
        EXPECT_EQ(sim_->state().stir, c.stir > 0);
        for (int second = 1; second <= std::max(c.purge, c.stir); ++second) {
            SCOPED_TRACE(second);
            tick();
            EXPECT_TRUE(m.isVisible());
            EXPECT_EQ(sim_->state().purge, c.purge > second);
            EXPECT_EQ(sim_->state().stir, c.stir > second);
            if (c.purge > second) {
                EXPECT_EQ(m.EDMPT->text(), QString::number(c.purge - second));
            }
            if (c.stir > second) {
                EXPECT_EQ(m.EDMST->text(), QString::number(c.stir - second));
            }
            EXPECT_EQ(m.Timer1->isActive(), second < std::max(c.purge, c.stir));
        }
        EXPECT_FALSE(Instr().Purge_On);
        EXPECT_EQ(ui_.texts(), QStringList{});
        m.SBExit->click();
    }

    // Stop in the middle of a count.
    ui_.clear();
    m.show();
    start(5, 5);
    tick();
    ASSERT_TRUE(sim_->state().purge && sim_->state().stir);
    ASSERT_TRUE(m.Stop1->isEnabled());
    m.Stop1->click();
    settle();
    EXPECT_FALSE(m.Timer1->isActive());
    EXPECT_FALSE(sim_->state().purge);
    EXPECT_FALSE(sim_->state().stir);
    EXPECT_FALSE(Instr().Purge_On);
    EXPECT_EQ(ui_.texts(), QStringList{});

    // The program minimised and restored while a count runs: the window system hides the
    // dialog and shows it again, which closes nothing. The count goes on unseen, ends at its
    // 0, and what the dialog shows is not filled in again on its return.
    ui_.clear();
    start(3, 2);
    tick();
    const bool relay = !m.Relay1->isChecked(); // ticked, not applied yet
    m.Relay1->setChecked(relay);
    m.setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    ASSERT_FALSE(m.isVisible() && !m.isMinimized());
    EXPECT_TRUE(m.Timer1->isActive());
    tick();
    EXPECT_TRUE(sim_->state().purge);
    EXPECT_FALSE(sim_->state().stir);
    m.setWindowState(Qt::WindowNoState);
    m.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(m.EDMPT->text(), "1");
    EXPECT_EQ(m.Relay1->isChecked(), relay);
    EXPECT_TRUE(m.Timer1->isActive());
    tick();
    EXPECT_FALSE(sim_->state().purge);
    EXPECT_FALSE(m.Timer1->isActive());
    EXPECT_EQ(ui_.texts(), QStringList{});

    // Left open during a run: once the run is over, Stop is there again and stops the purge
    // started after it.
    TChild_ExpF* w = running_cv_window();
    ASSERT_NE(w, nullptr);
    main().Main_TimerTimer();
    EXPECT_FALSE(m.Stop1->isEnabled());
    main().RunStopBtn->click();
    sequencer();
    settle();
    ASSERT_FALSE(G().Run_Active);
    main().Main_TimerTimer();
    ASSERT_TRUE(m.Stop1->isEnabled());
    ASSERT_TRUE(m.SBApply2->isEnabled());
    ui_.clear();
    start(5, 0);
    ASSERT_TRUE(sim_->state().purge);
    m.Stop1->click();
    settle();
    EXPECT_FALSE(sim_->state().purge);
    EXPECT_EQ(ui_.texts(), QStringList{});
    m.SBExit->click();
    w->EXParameters.Unsaved = false;
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The cell's Apply with no window: the cell's potential, nothing else.
    ASSERT_EQ(Exp_Window(G().Active_Slot), nullptr);
    m.show();
    m.CB_Cell_On->setChecked(true);
    m.CB_Cell_OnClick();
    m.EdExpCP->setText("-200");
    m.SBApply1->click();
    settle();
    EXPECT_EQ(G().Cell_E, -200);
    EXPECT_TRUE(sim_->state().channel[0].cell_on);
    EXPECT_NEAR(sim_->state().channel[0].applied_mv, -200, 1);
    EXPECT_EQ(ui_.texts(), QStringList{});
    m.SBExit->click();
}
