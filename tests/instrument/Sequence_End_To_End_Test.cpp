// A sequence of techniques run by the real forms (sequence window, main window, link dialog,
// CV dialog, experiment windows) against the simulated instrument on its manual clock: three
// CV steps with different parameters run one after another, each saved under its own name;
// a stop between two steps; the set-up file saved and loaded.
#include "instrument/TAbort_QT_DPTF.h"
#include "instrument/TSqn_RunF.h"
#include "instrument/run_gate.h"
#include "instrument/run_start.h"
#include "instrument/sequence_file.h"
#include "records/app_globals.h"
#include "records/golb_var.h"
#include "sim_run_fixture.h"
#include "techniques/TCV_ParaF.h"
#include "workspace/App_Forms.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TMainForm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <fstream>

using sim::k_second;

namespace {

class Sequence_End_To_End : public e2e::Sim_Run_Fixture {
public:
    void SetUp() override {
        Start_Program(nullptr);
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("L\u00f6sung")));
    }

    TMainForm& main() { return *Forms().MainForm; }
    TSqn_RunF& seq() { return *Forms().Sqn_RunF; }

    // A CV window with its own sweep: 0 → switch → 0 mV at `rate`, no quiet time.
    TChild_ExpF* cv_window(int16_t e_switch, int16_t rate) {
        EXPECT_TRUE(main().Create_New(golb::Tech_CV, false, ""));
        TChild_ExpF* w = Exp_Window(G().Active_Slot);
        if (!w) return nullptr;
        w->CVParameters.E_Initial = 0;
        w->CVParameters.E_Switch1 = e_switch;
        w->CVParameters.E_Switch2 = 0;
        w->CVParameters.Segments = 2;
        w->CVParameters.Scan_Rate = rate;
        w->EXParameters.Quiet_Time = 0;
        return w;
    }

    // The sequence window set up from the open windows and showing, its files in folder(), a
    // folder whose name is not ASCII.
    void show_sequence() {
        main().Show_New_Sequence();
        seq().show();
        ui_.folder = folder();
        seq().DirectoryListBox1Click();
    }

    // Two CV windows as a sequence, its first run just started.
    void start_two_cv_steps() {
        connect_instrument();
        ASSERT_NE(cv_window(200, 200), nullptr);
        ASSERT_NE(cv_window(200, 200), nullptr);
        show_sequence();
        seq().RunStopBtn->click();
        QCoreApplication::processEvents();
        ASSERT_TRUE(G().Run_Active);
    }

    // The run that the sequence has asked for starts (from the event loop), runs to its
    // end, and the sequence window's Timer2 counts to the step's end.
    void run_step(const std::function<void()>& before_step_end = {}) {
        QCoreApplication::processEvents();
        ASSERT_TRUE(G().Run_Active);
        sequencer();
        ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 60 * k_second));
        ASSERT_TRUE(seq().Timer2->isActive());
        seq().Timer2->stop(); // its ticks are the test's
        if (before_step_end) before_step_end();
        for (int i = 0; i < 4; ++i)
            seq().Timer2Timer();
    }

    QString folder() const { return dir_.filePath(QStringLiteral("L\u00f6sung")); }
    QString file(const char* name) const {
        return folder() + QLatin1Char('/') + QString::fromUtf8(name);
    }

    QTemporaryDir dir_;
};

} // namespace

TEST_F(Sequence_End_To_End, ThreeStepsRunAndSaveEachUnderItsName) {
    connect_instrument();
    std::array<TChild_ExpF*, 3> w = {cv_window(200, 100), cv_window(400, 200), cv_window(-300, 50)};
    for (auto* x : w)
        ASSERT_NE(x, nullptr);
    show_sequence();
    ASSERT_EQ(seq().ListBox1->count(), 3);
    EXPECT_EQ(seq().ListBox1->item(1)->text(), "CW2 : CV, Save Data");
    EXPECT_FALSE(main().RunStopBtn->isEnabled());

    seq().ED_FN->setText(QStringLiteral("Zn-\u00df"));
    seq().RunStopBtn->click();
    EXPECT_EQ(seq().RunStopBtn->text(), "Stop");
    EXPECT_FALSE(seq().Panel_Step->isEnabled());
    // After the first run the user looks at the third window: the first step's data are
    // still saved from the first step's window.
    run_step([&] { main().Activate_Window(2); });
    EXPECT_EQ(G().Run_Slot, 0);
    run_step();
    run_step();

    const QStringList log = seq().Memo1->toPlainText().split('\n');
    EXPECT_EQ(log,
              (QStringList{"Active window - CW1:", "Save data", "Active window - CW2:", "Save data",
                           "Active window - CW3:", "Save data", "<<End, set 1 of 1>>", "-END-"}));
    EXPECT_FALSE(seq().Seq.Seq_Running);
    EXPECT_EQ(seq().RunStopBtn->text(), "Run");
    EXPECT_TRUE(seq().Panel_Step->isEnabled());

    const char* const names[3] = {"Zn-\xc3\x9f_1_0001.CV0", "Zn-\xc3\x9f_2_0001.CV0",
                                  "Zn-\xc3\x9f_3_0001.CV0"};
    std::array<int32_t, 3> points{};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(w[i]->Has_Data);
        EXPECT_FALSE(w[i]->EXParameters.Unsaved);
        EXPECT_EQ(w[i]->Data_Path, file(names[i]).toStdString());
        EXPECT_GT(QFileInfo(file(names[i])).size(), 0);
        points[i] = w[i]->EXParameters.Points_Received;
        EXPECT_EQ(points[i], w[i]->EXParameters.Points_Expected);
    }
    // Each step ran its own parameters.
    EXPECT_NE(points[0], points[1]);
    EXPECT_NE(points[1], points[2]);
    EXPECT_TRUE(sim_->protocol_errors().empty());
    seq().Bt_Exit->click();
    EXPECT_TRUE(main().RunStopBtn->isEnabled());
}

// The program minimised and restored while a sequence runs: the window system hides the
// sequence window and shows it again, which neither ends the sequence nor fills the window in
// again. Both steps run and save, and the log is whole.
TEST_F(Sequence_End_To_End, MinimisedAndRestoredTheSequenceGoesOn) {
    start_two_cv_steps();
    seq().setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    EXPECT_TRUE(seq().Seq.Seq_Running);
    EXPECT_TRUE(G().Run_Active);
    seq().setWindowState(Qt::WindowNoState);
    seq().show();
    QCoreApplication::processEvents();
    run_step();
    run_step();
    EXPECT_EQ(seq().Memo1->toPlainText().split('\n'),
              (QStringList{"Active window - CW1:", "Save data", "Active window - CW2:", "Save data",
                           "<<End, set 1 of 1>>", "-END-"}));
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(slot);
        ASSERT_NE(Exp_Window(slot), nullptr);
        EXPECT_TRUE(Exp_Window(slot)->Has_Data);
        EXPECT_FALSE(Exp_Window(slot)->EXParameters.Unsaved);
    }
    seq().Bt_Exit->click();
}

// A step whose run could not be set up on the instrument ends the sequence: nothing is saved
// for it and no further step starts.
TEST_F(Sequence_End_To_End, AStepWhoseSetUpFailsEndsTheSequence) {
    start_two_cv_steps();
    if (HasFatalFailure()) return;
    sim_->set_write_fault(sim::WriteFault::Refuse, 1);
    sequencer();
    EXPECT_FALSE(G().Run_Active);
    EXPECT_FALSE(seq().Seq.Seq_Running);
    EXPECT_EQ(seq().RunStopBtn->text(), "Run");
    EXPECT_TRUE(seq().Memo1->toPlainText().contains("# Abort #"))
        << seq().Memo1->toPlainText().toStdString();
    const size_t sent = sim_->received().size();
    for (int i = 0; i < 20; ++i) {
        step();
        seq().Timer2Timer();
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(G().Run_Active);
    EXPECT_EQ(sim_->received().size(), sent);
    EXPECT_FALSE(QFileInfo::exists(file("Test_1_0001.CV0")));
}

// Exit (or Stop) between two steps ends the sequence; no run starts after it.
TEST_F(Sequence_End_To_End, ExitBetweenTwoStepsStartsNothing) {
    start_two_cv_steps();
    if (HasFatalFailure()) return;
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 60 * k_second));
    seq().Timer2->stop();
    const size_t sent = sim_->received().size();

    seq().Bt_Exit->click();
    EXPECT_FALSE(seq().isVisible());
    for (int i = 0; i < 6; ++i) {
        seq().Timer2Timer();
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(G().Run_Active);
    EXPECT_EQ(sim_->received().size(), sent);
    EXPECT_FALSE(seq().Seq.Seq_Running);
}

// The set-up file: saved from the steps' windows, loaded back into new windows once the
// user has had the chance to save what the open windows hold.
TEST_F(Sequence_End_To_End, ASetupFileIsSavedAndLoaded) {
    TChild_ExpF* a = cv_window(300, 100);
    TChild_ExpF* b = cv_window(-200, 500);
    ASSERT_TRUE(a && b);
    show_sequence();
    seq().ListBox1->setCurrentRow(1);
    seq().ListBox1Click();
    seq().Ed_Delay->setText("3");
    seq().Bt_DelayClick();
    const QString path = file("run.seq");
    ASSERT_TRUE(seq().Save_Setup(path));

    // Unsaved data in an open window: the question comes first; Cancel keeps everything.
    b->Has_Data = true;
    b->EXParameters.Unsaved = true;
    ui_.clear();
    ui_.answers = {Answer::Cancel};
    EXPECT_FALSE(seq().Load_Setup(path));
    EXPECT_EQ(ui_.texts(), QStringList{"CW2 - Do you wish to save this data file?"});
    EXPECT_EQ(Exp_Window(1), b);

    // A file of seven steps or an unknown technique is refused before anything is closed.
    {
        std::ofstream out(file("bad.seq").toStdString(), std::ios::binary);
        out << "1\r\n0\r\n6\r\n";
    }
    ui_.clear();
    EXPECT_FALSE(seq().Load_Setup(file("bad.seq")));
    EXPECT_EQ(ui_.texts(), QStringList{"Line 3: 6 lies outside -1 .. 5"});
    EXPECT_EQ(Exp_Window(0), a);

    // So is a value the program cannot use: an end state it does not know (the cell would be
    // left on while the log says off) and a sign convention of 0 (all-zero data).
    {
        sequence::Seq_Setup setup;
        sequence::File_Step step;
        step.Tech = golb::Tech_CV;
        step.Records = sequence::Records_Of(*a, G().Stand_Params[0]);
        step.Records.EXParameters.End_State = 5;
        setup.Steps.push_back(step);
        step.Records.EXParameters.End_State = 0;
        step.Records.EXParameters.Sign = 0;
        setup.Steps.push_back(step);
        std::ofstream out(file("values.seq").toStdString(), std::ios::binary);
        out << sequence::Write_Setup(setup);
    }
    ui_.clear();
    EXPECT_FALSE(seq().Load_Setup(file("values.seq")));
    EXPECT_EQ(ui_.texts(), QStringList{"Line 6: the cell end state 5 is outside 0..3"});
    EXPECT_EQ(Exp_Window(0), a);
    EXPECT_EQ(Exp_Window(1), b);

    // A pipe named as the set-up is refused at once, never waited on.
    const QString pipe = file("pipe.seq");
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    ui_.clear();
    EXPECT_FALSE(seq().Load_Setup(pipe));
    ASSERT_EQ(ui_.texts().size(), 1);
    EXPECT_TRUE(ui_.texts().front().contains("not a regular file"))
        << ui_.texts().front().toStdString();
    EXPECT_EQ(Exp_Window(0), a);

    // No: the windows make way for the file's steps.
    ui_.answers = {Answer::No};
    ASSERT_TRUE(seq().Load_Setup(path));
    TChild_ExpF* first = Exp_Window(0);
    TChild_ExpF* second = Exp_Window(1);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(second->Has_Data);
    EXPECT_EQ(first->CVParameters.E_Switch1, 300);
    EXPECT_EQ(second->CVParameters.E_Switch1, -200);
    EXPECT_EQ(second->CVParameters.Scan_Rate, 500);
    EXPECT_EQ(seq().ED_FN->text(), "run");
    EXPECT_EQ(golb::Folders().WorkingDir, QFile::encodeName(folder()).toStdString());
    ASSERT_EQ(seq().ListBox1->count(), 2);
    EXPECT_EQ(seq().ListBox1->item(1)->text(), "CW2 : CV, Save Data, 3 Sec Delay");
    seq().close();
    golb::Folders().WorkingDir.clear();
}

// Stop during a step's run aborts it and ends the sequence; while the sequence window shows,
// a technique dialog cannot start a run of its own.
TEST_F(Sequence_End_To_End, StopDuringAStepEndsTheSequence) {
    connect_instrument();
    ASSERT_NE(cv_window(200, 100), nullptr);
    ASSERT_NE(cv_window(200, 100), nullptr);
    show_sequence();
    TCV_ParaF& dialog = *Forms().CV_ParaF;
    dialog.show();
    EXPECT_FALSE(dialog.RunStopBtn->isEnabled());
    EXPECT_FALSE(dialog.Button1->isEnabled());
    EXPECT_FALSE(dialog.Bt_IRC->isEnabled());
    dialog.close();

    seq().RunStopBtn->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(G().Run_Active);
    sequencer();
    step();
    seq().RunStopBtn->click();
    EXPECT_FALSE(G().Run_Active);
    sequencer();
    EXPECT_FALSE(seq().Seq.Seq_Running);
    EXPECT_EQ(seq().RunStopBtn->text(), "Run");
    EXPECT_TRUE(seq().Memo1->toPlainText().endsWith("# Abort #"));
    for (int i = 0; i < 20; ++i) {
        step();
        seq().Timer2Timer();
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(G().Run_Active);
    EXPECT_EQ(G().Run_Slot, 0);
    seq().close();
}

// A step whose start waits for its trigger, ended by the sequence's Stop or its Exit: the
// start ends as Abort Run ends it, and the trigger that comes later runs nothing.
TEST_F(Sequence_End_To_End, StopOrExitWhileAStepWaitsForItsTriggerRunsNothing) {
    connect_instrument();
    TChild_ExpF* w = cv_window(200, 200);
    ASSERT_NE(w, nullptr);
    w->EXParameters.Ext_Trigger = true;
    ASSERT_NE(cv_window(200, 200), nullptr);
    struct Way {
        const char* name;
        std::function<void(TSqn_RunF&)> end;
    };
    const Way ways[] = {
        {"Stop", [](TSqn_RunF& s) { s.RunStopBtn->click(); }},
        {"Exit", [](TSqn_RunF& s) { s.Bt_Exit->click(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        show_sequence();
        const size_t sent = sim_->received().size();
        seq().RunStopBtn->click();
        QCoreApplication::processEvents(); // the step's run start begins
        ASSERT_TRUE(main().run_start_waiting());
        ASSERT_TRUE(seq().Seq.Seq_Running);

        way.end(seq());
        QCoreApplication::processEvents();
        EXPECT_FALSE(main().run_start_waiting());
        EXPECT_FALSE(instrument::run_control().Run_Busy);
        EXPECT_FALSE(seq().Seq.Seq_Running);
        EXPECT_FALSE(Abort_QT_DPTF()->isVisible());
        EXPECT_TRUE(seq().Memo1->toPlainText().endsWith("# Abort #"))
            << seq().Memo1->toPlainText().toStdString();
        EXPECT_TRUE(w->Memo1->toPlainText().endsWith("Abort Run"));

        // The trigger comes after all.
        sim_->send_trigger_start();
        for (int i = 0; i < 40; ++i) {
            step();
            main().run_start_tick();
            seq().Timer2Timer();
            QCoreApplication::processEvents();
        }
        EXPECT_FALSE(G().Run_Active);
        EXPECT_EQ(sim_->received().size(), sent);
        if (seq().isVisible()) seq().close();
    }
}

// The sequence window is modal: "Please Wait" of a step's trigger wait, shown after it, must
// take the input, or its Abort Run could not be pressed.
TEST_F(Sequence_End_To_End, PleaseWaitsAbortRunIsWithinReachAboveTheSequenceWindow) {
    connect_instrument();
    TChild_ExpF* w = cv_window(200, 200);
    ASSERT_NE(w, nullptr);
    w->EXParameters.Ext_Trigger = true;
    main().Show_New_Sequence();
    seq().open(); // modal, as the program shows it
    ui_.folder = dir_.path();
    seq().DirectoryListBox1Click();
    const size_t sent = sim_->received().size();
    seq().RunStopBtn->click();
    QCoreApplication::processEvents();
    TAbort_QT_DPTF* please_wait = Abort_QT_DPTF();
    ASSERT_TRUE(please_wait->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), please_wait);

    please_wait->Button1->click();
    QCoreApplication::processEvents();
    main().run_start_tick();
    EXPECT_FALSE(main().run_start_waiting());
    EXPECT_FALSE(G().Run_Active);
    EXPECT_FALSE(seq().Seq.Seq_Running);
    EXPECT_EQ(sim_->received().size(), sent);
    seq().close();
}

// The sequence's Run while a run is in hand outside it (a start waiting for its trigger, a
// series between its runs): it would show "Stop" and run nothing. It is refused, with the
// reason.
TEST_F(Sequence_End_To_End, RunIsRefusedWhileARunIsInHand) {
    connect_instrument();
    ASSERT_NE(cv_window(200, 200), nullptr);
    show_sequence();
    const size_t sent = sim_->received().size();
    instrument::run_control().Run_Busy = true;
    ui_.clear();
    seq().RunStopBtn->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(seq().Seq.Seq_Running);
    EXPECT_NE(seq().RunStopBtn->text(), "Stop");
    EXPECT_TRUE(ui_.texts().contains(QString::fromLatin1(instrument::text_run_in_hand)));
    EXPECT_EQ(sim_->received().size(), sent);
    instrument::reset_run_control();
    seq().close();
}
