// The windows around a run against the simulated instrument on its manual clock: run options
// and a series with automatic saving, the IR-compensation test, the open-circuit potential
// (from the menu and before a run), the between-runs wait, the end-of-experiment settings
// and the CPE runtime-data window.
#include "api.h"
#include "datafiles/data_file.h"
#include "instrument/TCPE_RDF.h"
#include "instrument/TLX_LinkF.h"
#include "instrument/TMR_WaitF.h"
#include "instrument/TRest_EF.h"
#include "instrument/instrument_settings.h"
#include "instrument/list_records.h"
#include "instrument/open_circuit.h"
#include "instrument/receiver.h"
#include "instrument/run_start.h"
#include "records/app_globals.h"
#include "records/command_window.h"
#include "records/golb_var.h"
#include "sim_instrument.h"
#include "sim_run_fixture.h"
#include "support/Scripted_Ui_Services.h"
#include "techniques/TCV_ParaF.h"
#include "techniques/TCell_CondF.h"
#include "techniques/TIRC_NewF.h"
#include "techniques/TMulRunF.h"
#include "techniques/ir_compensation.h"
#include "techniques/run_options.h"
#include "tunvex.h"
#include "workspace/App_Forms.h"
#include "workspace/Main_Widgets.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TMainForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using instrument::Instr;
using instrument::receiver_state;
using sim::k_millisecond;
using sim::k_second;
using sim::Nanos;

namespace {

class Run_Windows : public e2e::Sim_Run_Fixture {
public:
    void SetUp() override {
        Start_Program(nullptr);
        main_ = Forms().MainForm;
        ASSERT_TRUE(dir_.isValid());
        // The runs' folder has a name that is not ASCII.
        ASSERT_TRUE(folder_.mkpath(folder_.path()));
        golb::Folders().WorkingDir = QFile::encodeName(folder_.path()).toStdString();
    }

    // The instrument connected and a CV window whose run starts from the open-circuit
    // potential ("Apply Open Circuit Potential for Initial E" checked and applied).
    TChild_ExpF* connected_cv_window_from_open_circuit() {
        connect_instrument();
        TChild_ExpF* w = short_cv_window();
        if (!w) return nullptr;
        TCV_ParaF& cv = *Forms().CV_ParaF;
        cv.CBResE->setChecked(true);
        cv.SBApplyClick();
        EXPECT_EQ(w->EXParameters.Use_OCP, 1);
        return w;
    }

    QTemporaryDir dir_;
    QDir folder_{dir_.filePath(QStringLiteral("L\u00f6sung"))};
    TMainForm* main_ = nullptr;
};

} // namespace

// ---- run options and a series ---------------------------------------------------------------

TEST_F(Run_Windows, ThreeRunsWithAutoSaveLeaveThreeNumberedFilesThatReadBack) {
    connect_instrument();
    TChild_ExpF* w = short_cv_window();
    ASSERT_NE(w, nullptr);

    // "MR" on the CV dialog opens Run Options; the user sets a series of three.
    TMulRunF* options = MulRunF();
    ui_.on_modal = [&](QDialog& dialog) {
        EXPECT_EQ(&dialog, options);
        options->FormShow();
        EXPECT_EQ(options->windowTitle(), "CW1 - Run Options");
        type_series(*options, "2", "3", "7", QStringLiteral("Zn-\u00df"));
        options->SBApply->click();
        return int(QDialog::Accepted);
    };
    Forms().CV_ParaF->Button1->click();
    ui_.on_modal = nullptr;
    ASSERT_TRUE(w->BetweenExp.Series_Armed);
    ASSERT_EQ(w->BetweenExp.Runs, 3);

    TMR_WaitF* wait = MR_WaitF();
    main_->RunStopBtn->click();
    for (int run = 0; run < 3; ++run) {
        ASSERT_TRUE(G().Run_Active)
            << "run " << run << ": " << ui_.texts().join(" | ").toStdString();
        EXPECT_EQ(w->windowTitle(), QStringLiteral("CW1 - Zn-\u00df000%1.CV0").arg(7 + run));
        sequencer();
        ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 30 * k_second)) << "run " << run;
        if (run == 2) break;
        // The between-runs window counts down while the instrument waits.
        EXPECT_TRUE(wait->isVisible());
        EXPECT_EQ(wait->L_Next->text(), QString::number(8 + run));
        EXPECT_EQ(wait->L_Delay->text(), "2");
        ASSERT_TRUE(run_until(
            [] {
                QCoreApplication::processEvents();
                return G().Run_Active;
            },
            10 * k_second))
            << "run " << run + 1 << " did not start";
    }
    EXPECT_EQ(w->BetweenExp.Runs, 0);
    EXPECT_FALSE(w->BetweenExp.Series_Armed);
    EXPECT_EQ(w->BetweenExp.Start_Run_Number, 10);
    EXPECT_EQ(options->ED_NRuns->text(), "0");

    for (int number = 7; number <= 9; ++number) {
        const std::string path = golb::Folders().WorkingDir +
                                 "/Zn-\xc3\x9f"
                                 "000" +
                                 std::to_string(number) + ".CV0";
        Exp_Data back;
        App_Globals globals;
        const ecfiles::ReadResult read = ecfiles::Read_Data_File(path, back, globals, 0);
        ASSERT_TRUE(read.ok) << path << ": " << read.error;
        EXPECT_EQ(back.EXParameters.Tech, golb::Tech_CV);
        EXPECT_EQ(back.EXParameters.Points_Received, w->EXParameters.Points_Expected);
    }
    EXPECT_FALSE(QFile::exists(folder_.filePath(QStringLiteral("Zn-\u00df0010.CV0"))));
    EXPECT_TRUE(sim_->protocol_errors().empty());
}

TEST_F(Run_Windows, AbortBetweenRunsEndsTheSeriesAndKeepsTheSavedRun) {
    connect_instrument();
    TChild_ExpF* w = short_cv_window();
    ASSERT_NE(w, nullptr);
    TMulRunF* options = MulRunF();
    options->FormShow();
    type_series(*options, "5", "3", "10", "Cu");
    options->SBApply->click();
    main_->RunStopBtn->click();
    ASSERT_TRUE(G().Run_Active);
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 30 * k_second));

    TMR_WaitF* wait = MR_WaitF();
    ASSERT_TRUE(wait->isVisible());
    EXPECT_FALSE(wait->Bt_Abort->isEnabled());
    wait->Timer1Timer();
    wait->Timer1Timer();
    ASSERT_TRUE(wait->Bt_Abort->isEnabled());
    wait->Bt_Abort->click();
    EXPECT_EQ(link_->LX_State, TLX_LinkF::State_EC_Abort);
    sequencer();
    wait->Timer1Timer();
    EXPECT_FALSE(wait->isVisible());
    EXPECT_FALSE(w->BetweenExp.Series_Armed);
    EXPECT_EQ(w->BetweenExp.Start_Run_Number, 11);
    EXPECT_EQ(options->ED_SRNum->text(), "11");
    EXPECT_TRUE(w->Memo1->toPlainText().contains("Abort Run - Between Exp"));
    // Nothing more runs, even when the instrument's wait would have ended.
    for (int i = 0; i < 40; ++i) {
        step();
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(G().Run_Active);
    EXPECT_TRUE(QFile::exists(folder_.filePath("Cu0010.CV0")));
    EXPECT_FALSE(QFile::exists(folder_.filePath("Cu0011.CV0")));
}

// The program minimised and restored: the window system hides its forms and shows them again,
// which neither closes nor opens them. A technique dialog and Run Options keep what was typed
// in them and not yet applied; the between-runs window counts on from where it was, its Abort
// still offered, and the series goes on.
TEST_F(Run_Windows, MinimisedAndRestoredTheFormsGoOnAsTheyWere) {
    const auto minimise_and_restore = [](QWidget& form) {
        form.setWindowState(Qt::WindowMinimized);
        QCoreApplication::processEvents();
        form.setWindowState(Qt::WindowNoState);
        form.show();
        QCoreApplication::processEvents();
    };
    connect_instrument();
    TChild_ExpF* w = short_cv_window();
    ASSERT_NE(w, nullptr);

    TCV_ParaF& cv = *Forms().CV_ParaF;
    cv.show();
    cv.EdCVE1->setText("123");
    minimise_and_restore(cv);
    EXPECT_EQ(cv.EdCVE1->text(), "123");
    cv.SBExit->click();

    TMulRunF* options = MulRunF();
    options->show();
    type_series(*options, "5", "3", "10", "Cu");
    minimise_and_restore(*options);
    EXPECT_EQ(options->ED_FileName->text(), "Cu");
    EXPECT_EQ(options->ED_NRuns->text(), "3");
    options->SBApply->click();
    ASSERT_TRUE(w->BetweenExp.Series_Armed);
    options->hide();

    main_->RunStopBtn->click();
    ASSERT_TRUE(G().Run_Active);
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 30 * k_second));
    TMR_WaitF* wait = MR_WaitF();
    ASSERT_TRUE(wait->isVisible());
    wait->Timer1Timer();
    wait->Timer1Timer();
    ASSERT_TRUE(wait->Bt_Abort->isEnabled());
    const QString count = wait->L9->text();
    minimise_and_restore(*wait);
    EXPECT_EQ(wait->L9->text(), count);
    EXPECT_TRUE(wait->Bt_Abort->isEnabled());
    to_next_series_run();
    EXPECT_EQ(w->windowTitle(), "CW1 - Cu0011.CV0");
    main_->RunStopBtn->click();
    sequencer();
}

// The stop path as RUN takes it, for a series' run that ends by its own end condition (a CP
// potential limit): the stop neither ends the series nor moves its numbers on; the series goes
// on to the between-runs phase after halting the time line, and the run is counted once. A
// later stop by the user ends the series and moves the start number past the stopped run.
TEST_F(Run_Windows, ASeriesRunEndedByItsLimitGoesOnToTheNextRun) {
    connect_instrument();
    ASSERT_TRUE(main_->Create_New(golb::Tech_CP, false, ""));
    TChild_ExpF* w = Exp_Window(G().Active_Slot);
    ASSERT_NE(w, nullptr);
    // 50 uA, anodic under IUPAC, drive the simulated couple's potential past the upper limit
    // of 300 mV.
    w->EXParameters.Cell = 2;
    w->EXParameters.Sign = -1;
    w->CPParameters.I_Applied = 50;
    w->CPParameters.Time = 20;
    w->CPParameters.Sample_Index = 8;
    w->CPParameters.Upper_On = 1;
    w->CPParameters.E_Upper = 300;
    TMulRunF* options = MulRunF();
    options->FormShow();
    type_series(*options, "2", "3", "10", "Cu");
    options->SBApply->click();
    ASSERT_TRUE(w->BetweenExp.Series_Armed);

    const size_t first = sim_->received().size();
    main_->RunStopBtn->click();
    ASSERT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 30 * k_second));
    ASSERT_TRUE(w->Memo1->toPlainText().contains("End Run - Upper Potential Limit"))
        << w->Memo1->toPlainText().toStdString();
    sequencer();

    EXPECT_TRUE(QFile::exists(folder_.filePath("Cu0010.CP0")));
    EXPECT_TRUE(w->BetweenExp.Series_Armed);
    EXPECT_EQ(w->BetweenExp.Start_Run_Number, 10);
    EXPECT_EQ(w->BetweenExp.Run_Counter, 1);
    EXPECT_EQ(w->BetweenExp.Runs, 2);
    EXPECT_EQ(options->ED_SRNum->text(), "10");
    EXPECT_TRUE(MR_WaitF()->isVisible());
    // The time line halted, then the between-runs phase; no abort of the series.
    std::vector<std::string> names =
        e2e::Record_Names(*sim_, *w, first,
                          {"Gal_Abort", "Set_Purge_and_Stir", "Set_Alarm_BetExp", "Tline_BetExp",
                           "Tline_go", "OpenC_Abort"});
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& n) { return n[0] == '?'; }),
                names.end());
    const std::vector<std::string> tail = {"Gal_Abort", "Set_Purge_and_Stir", "Set_Alarm_BetExp",
                                           "Tline_BetExp", "Tline_go"};
    ASSERT_GE(names.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<long>(tail.size()), names.end()),
              tail);

    // The next run of the series starts after the between-runs time.
    ASSERT_TRUE(run_until(
        [] {
            QCoreApplication::processEvents();
            return G().Run_Active;
        },
        10 * k_second));
    EXPECT_EQ(w->windowTitle(), "CW1 - Cu0011.CP0");
    sequencer();

    // Stopped by the user: the series ends, its start number past the stopped run.
    main_->RunStopBtn->click();
    EXPECT_FALSE(G().Run_Active);
    EXPECT_FALSE(w->BetweenExp.Series_Armed);
    EXPECT_EQ(w->BetweenExp.Start_Run_Number, 13);
    EXPECT_EQ(w->BetweenExp.Run_Counter, 0);
    EXPECT_EQ(options->ED_SRNum->text(), "13");
}

// After a failed check a corrected value must be taken at the next Apply.
TEST_F(Run_Windows, RunOptionsApplyTakesACorrectedValue) {
    TChild_ExpF* w = short_cv_window();
    ASSERT_NE(w, nullptr);
    TMulRunF* options = MulRunF();
    options->FormShow();
    options->Ed_DelayT->setText("1");
    options->SBApply->click();
    EXPECT_TRUE(ui_.texts().contains("Error: Delay Time, range: 2 to 3600 Sec"));
    EXPECT_FALSE(G().Para_OK);
    options->Ed_DelayT->setText("25");
    options->SBApply->click();
    EXPECT_TRUE(G().Para_OK);
    EXPECT_EQ(w->BetweenExp.Delay, 25);

    // A folder separator in the name is refused and nothing else is stored.
    ui_.clear();
    options->ED_FileName->setText("../elsewhere");
    options->Ed_DelayT->setText("30");
    options->SBApply->click();
    EXPECT_TRUE(ui_.texts().contains(QString::fromLatin1(run_options::Text_Base_Name)));
    EXPECT_EQ(w->BetweenExp.Delay, 25);

    // The run start's Apply stops at once after a failure of the technique's Apply, and
    // otherwise takes the window's stored options, never the text left in the dialog.
    options->ED_FileName->setText("ok");
    w->BetweenExp.Auto_Save = true;
    w->BetweenExp.Runs = 0;
    G().Para_OK = false;
    main_->Apply_Run_Options(*w);
    EXPECT_EQ(w->BetweenExp.Runs, 0);
    G().Para_OK = true;
    main_->Apply_Run_Options(*w);
    EXPECT_TRUE(G().Para_OK);
    EXPECT_EQ(w->BetweenExp.Runs, 1);
    EXPECT_EQ(w->BetweenExp.Delay, 25);
    EXPECT_EQ(w->BetweenExp.Base_Name, "Test");
    EXPECT_EQ(options->Ed_DelayT->text(), "30");
    w->BetweenExp.Auto_Save = false;

    // Auto save with no runs: one run.
    options->ED_NRuns->setText("0");
    options->CB_AutoSave->setChecked(true);
    options->SBApply->click();
    EXPECT_EQ(options->ED_NRuns->text(), "1");
    EXPECT_EQ(w->BetweenExp.Runs, 1);
}

// ---- IR compensation -------------------------------------------------------------------------

TEST_F(Run_Windows, TheIRTestIsMeasuredOnTheInstrumentAndItsResultShown) {
    connect_instrument();
    TChild_ExpF* w = short_cv_window();
    ASSERT_NE(w, nullptr);
    TIRC_NewF* ir = IRC_NewF();
    Forms().CV_ParaF->Bt_IRC->click(); // "IR-COMP" opens the dialog
    EXPECT_EQ(ui_.shown.back().text, "IRC_NewF");
    ir->FormShow();
    ir->CB_IRC_Type->setCurrentIndex(0);
    ASSERT_TRUE(ir->RunStopBtn->isEnabled());
    EXPECT_FALSE(ir->ED_IRC_R->isEnabled());

    // A failed check: the message, and no test.
    const size_t before = sim_->received().size();
    const int16_t comp_before = w->EXParameters.IRC.Comp_Percent;
    ir->Ed_TP->setText("0");
    ir->Ed_PO->setText("10");
    ir->Ed_PC->setText("150");
    ir->RunStopBtn->click();
    EXPECT_TRUE(ui_.texts().contains("Error: Percentage compensation range: 0 to 100"));
    EXPECT_FALSE(link_->Timer1->isActive());
    EXPECT_FALSE(receiver_state().Accessory_Busy);
    sequencer();
    EXPECT_EQ(sim_->received().size(), before);
    EXPECT_EQ(w->EXParameters.IRC.Comp_Percent, comp_before);

    ir->Ed_PC->setText("80");
    ir->RunStopBtn->click();
    EXPECT_EQ(link_->LX_State, TLX_LinkF::State_IR_Test);
    EXPECT_TRUE(receiver_state().Accessory_Busy);
    EXPECT_TRUE(main_->Measurement_Busy());
    EXPECT_EQ(ir->StatusBar1->text(0), ir_compensation::Text_Test_Running);
    EXPECT_EQ(w->EXParameters.IRC.Comp_Percent, 80);
    sequencer();
    EXPECT_EQ(sim_->received().size(), before + 1);
    ASSERT_TRUE(run_until([] { return !receiver_state().Accessory_Busy; }, 5 * k_second));

    // The cell: 100 Ohm of solution and 1.4 uF of double layer; 80 % to compensate.
    EXPECT_EQ(ir->Tx_R->text(), "100");
    EXPECT_EQ(ir->Tx_RC->text(), "140");
    EXPECT_EQ(ir->Tx_UCR->text(), "20");
    EXPECT_EQ(ir->Tx_2bC->text(), "80");
    EXPECT_EQ(ir->ED_IRC_R->text(), "80");
    EXPECT_EQ(ir->CB_IRCap->currentIndex(), 1);
    EXPECT_EQ(ir->StatusBar1->text(0), ir_compensation::Text_Test_Done);
    EXPECT_EQ(w->EXParameters.IRC.R, 100);
    EXPECT_EQ(w->EXParameters.IRC.User_R, 80);
    EXPECT_EQ(w->EXParameters.IRC.Comp_Percent, 80);
    EXPECT_FALSE(main_->Measurement_Busy());
    ir->SBExit->click();
    EXPECT_FALSE(ir->isVisible());
}

// The IR test measures for the window its dialog was opened on (a technique dialog's
// "IR-COMP" on the window that dialog holds): its result goes there, never into the window a
// series made the active one meanwhile.
TEST_F(Run_Windows, TheIRResultGoesToTheWindowTheTestWasStartedOn) {
    connect_instrument();
    TChild_ExpF* own = short_cv_window();
    ASSERT_NE(own, nullptr);
    TChild_ExpF* other = short_cv_window();
    ASSERT_NE(other, nullptr);
    other->EXParameters.IRC.R = 7;
    other->EXParameters.IRC.User_R = 7;
    const IRCParameters other_before = other->EXParameters.IRC;
    TIRC_NewF* ir = IRC_NewF();
    {
        const Window_Hold hold(G(), own);
        G().Active_Slot = other->Slot; // as the receiver does at a series' run
        ir->FormShow();
        ir->CB_IRC_Type->setCurrentIndex(0);
        ir->Ed_TP->setText("0");
        ir->Ed_PO->setText("10");
        ir->Ed_PC->setText("80");
        ir->RunStopBtn->click();
        ASSERT_TRUE(receiver_state().Accessory_Busy);
        sequencer();
        ASSERT_TRUE(run_until([] { return !receiver_state().Accessory_Busy; }, 5 * k_second));
        EXPECT_EQ(ir->Tx_R->text(), "100");
        EXPECT_EQ(ir->Tx_2bC->text(), "80");
        EXPECT_EQ(ir->ED_IRC_R->text(), "80");
    }
    EXPECT_EQ(own->EXParameters.IRC.R, 100);
    EXPECT_EQ(own->EXParameters.IRC.User_R, 80);
    EXPECT_EQ(other->EXParameters.IRC.R, other_before.R) << "the result went into another window";
    EXPECT_EQ(other->EXParameters.IRC.User_R, other_before.User_R);
    EXPECT_EQ(other->EXParameters.IRC.Comp_Percent, other_before.Comp_Percent);
}

// ---- the open-circuit potential ---------------------------------------------------------------

// From the menu with no experiment window open: measured, shown, ended by Exit.
TEST_F(Run_Windows, MeasureEquilibriumPotentialWithNoWindowOpen) {
    connect_instrument();
    ASSERT_EQ(Exp_Window(G().Active_Slot), nullptr);
    sim::CellModel cell = sim_->cell_model();
    cell.external = sim::CellModel::External::Open;
    sim_->set_cell_model(cell);
    TRest_EF* rest = Rest_EF();
    main_->MeasureEquilibriumPotential1->trigger();
    ASSERT_TRUE(rest->isVisible());
    EXPECT_EQ(rest->Label1->text(), "Please Wait");
    EXPECT_TRUE(receiver_state().OCP_Measuring);
    EXPECT_EQ(main_->Panel(1), instrument::Text_OCP_Measuring);
    ASSERT_TRUE(run_until([] { return receiver_state().OCP_Valid; }, 5 * k_second));
    step();
    EXPECT_EQ(rest->Label1->text().toStdString(),
              instrument::OCP_Label(receiver_state().OCP_Value));
    rest->SBExit->click();
    EXPECT_FALSE(rest->isVisible());
    sequencer();
    EXPECT_FALSE(receiver_state().OCP_Measuring);
    EXPECT_EQ(main_->Panel(1), instrument::Text_OCP_End);
    EXPECT_TRUE(link_->Memo1->toPlainText().contains(">END: Measuring the Open Circuit Potential"));
    EXPECT_TRUE(sim_->protocol_errors().empty());
}

// The program minimised and restored while the open-circuit potential is measured: the
// measurement goes on and shows its value; it is not started again.
TEST_F(Run_Windows, MinimisedAndRestoredTheOpenCircuitMeasurementGoesOn) {
    connect_instrument();
    sim::CellModel cell = sim_->cell_model();
    cell.external = sim::CellModel::External::Open;
    sim_->set_cell_model(cell);
    TRest_EF* rest = Rest_EF();
    main_->MeasureEquilibriumPotential1->trigger();
    ASSERT_TRUE(run_until([] { return receiver_state().OCP_Valid; }, 5 * k_second));
    step();
    const QString shown = rest->Label1->text();
    ASSERT_EQ(shown.toStdString(), instrument::OCP_Label(receiver_state().OCP_Value));
    rest->setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    rest->setWindowState(Qt::WindowNoState);
    rest->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(rest->Label1->text(), shown);
    EXPECT_TRUE(receiver_state().OCP_Valid);
    EXPECT_EQ(
        link_->Memo1->toPlainText().count(QString::fromLatin1(instrument::Text_OCP_Measuring)), 1);
    rest->SBExit->click();
    sequencer();
    EXPECT_FALSE(receiver_state().OCP_Measuring);
}

TEST_F(Run_Windows, ClosingTheOpenCircuitWindowPutsTheYRangeBack) {
    connect_instrument();
    TChild_ExpF* w = short_cv_window();
    ASSERT_NE(w, nullptr);
    w->Y_Min = -1234;
    w->Y_Max = 4321;
    main_->MeasureEquilibriumPotential1->trigger();
    w->Y_Min = 0;
    w->Y_Max = 1;
    Rest_EF()->SBExit->click();
    EXPECT_EQ(w->Y_Min, -1234);
    EXPECT_EQ(w->Y_Max, 4321);
}

// A run started on a window that is not the active one (a dialog's RUN on the window it was
// opened on, after a series made its own window the active one): the measurement keeps and
// gives back the range of the run's window, and leaves the active window's view alone.
TEST_F(Run_Windows, TheOpenCircuitWindowKeepsTheRangeOfTheRunsWindow) {
    TChild_ExpF* run = connected_cv_window_from_open_circuit();
    ASSERT_NE(run, nullptr);
    TChild_ExpF* other = short_cv_window(); // the active window, zoomed
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(G().Active_Slot, other->Slot);
    other->X_Min = -7;
    other->X_Max = 7;
    other->Y_Min = -5;
    other->Y_Max = 5;
    TRest_EF* rest = Rest_EF();
    int32_t open_min = 0, open_max = 0; // the run window's range as the measurement opened
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(rest->isVisible());
        open_min = run->Y_Min;
        open_max = run->Y_Max;
        run->Y_Min = 0;
        run->Y_Max = 1;
        rest->SBExit->click(); // before any value came: the run does not start
        sequencer();
    });
    {
        const Window_Hold hold(G(), run);
        main_->RunStopBtnClick();
    }
    finish_start();
    EXPECT_FALSE(G().Run_Active);
    EXPECT_NE(open_max, 1);
    EXPECT_EQ(run->Y_Min, open_min);
    EXPECT_EQ(run->Y_Max, open_max);
    EXPECT_EQ(other->X_Min, -7);
    EXPECT_EQ(other->X_Max, 7);
    EXPECT_EQ(other->Y_Min, -5);
    EXPECT_EQ(other->Y_Max, 5);
}

// "Apply Open Circuit Potential for Initial E": the run starts from the measured potential.
TEST_F(Run_Windows, TheOpenCircuitPotentialBecomesTheInitialPotential) {
    TChild_ExpF* w = connected_cv_window_from_open_circuit();
    ASSERT_NE(w, nullptr);
    TCV_ParaF& cv = *Forms().CV_ParaF;
    TRest_EF* rest = Rest_EF();
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(rest->isVisible());
        sequencer();
        for (int i = 0; i < 8; ++i)
            step();
        EXPECT_TRUE(receiver_state().OCP_Valid);
        rest->SBExit->click();
        sequencer();
    });
    main_->RunStopBtn->click();
    finish_start();
    ASSERT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
    EXPECT_EQ(w->CVParameters.E_Initial, receiver_state().OCP_Value);
    // The dialog shows it when it is opened on the window next.
    cv.Values_to_Label();
    EXPECT_EQ(cv.EdCVE1->text(), QString::number(receiver_state().OCP_Value));
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 30 * k_second));
    EXPECT_TRUE(w->Has_Data);
}

// A measurement from which nothing comes ends by itself, and the run does not start at a
// potential an earlier measurement left.
TEST_F(Run_Windows, AnOpenCircuitMeasurementWithoutDataEnds) {
    TChild_ExpF* w = connected_cv_window_from_open_circuit();
    ASSERT_NE(w, nullptr);
    receiver_state().OCP_Value = 321;
    sim_->set_write_fault(sim::WriteFault::Refuse);
    TRest_EF* rest = Rest_EF();
    bool ended = false;
    QTimer::singleShot(0, [&] {
        sequencer(); // the measurement's first send fails
        for (int i = 0; i < instrument::OCP_No_Data_Limit_s && rest->isVisible(); ++i)
            rest->Timer1Timer();
        ended = !rest->isVisible();
        sequencer();
    });
    // Should the measurement never end, the main window's closing ends the run start's wait.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, main_, [this] { main_->hide(); });
    guard.start(5000);
    main_->RunStopBtn->click();
    finish_start();
    guard.stop();
    EXPECT_TRUE(main_->isVisible()) << "the run start waited for ever";
    EXPECT_TRUE(ended);
    EXPECT_FALSE(G().Run_Active);
    EXPECT_FALSE(G().Run_Starting);
    EXPECT_FALSE(receiver_state().OCP_Measuring);
    EXPECT_FALSE(instrument::run_control().Run_Busy);
    EXPECT_TRUE(ui_.texts().contains(QString::fromLatin1(instrument::Text_OCP_No_Data)));
    EXPECT_TRUE(ui_.texts().contains(QString::fromLatin1(instrument::text_ocp_failed)));
    EXPECT_EQ(w->CVParameters.E_Initial, 0);
}

// ---- end of experiment ---------------------------------------------------------------------

TEST_F(Run_Windows, EndOfExperimentConditionFromTheCellButtonAppliesAtTheEndOfARun) {
    TChild_ExpF* w = short_cv_window();
    ASSERT_NE(w, nullptr);
    Instr().Cell_Stand_Type = instrument::Stand_RDE9;
    TCell_CondF* cell = Cell_CondF();
    Forms().CV_ParaF->SBCell->click();
    EXPECT_EQ(ui_.shown.back().text, "Cell_CondF");
    cell->FormShow();
    EXPECT_TRUE(cell->ED_RPM->isEnabled());
    EXPECT_FALSE(cell->CB_Knock->isEnabled());

    cell->CB_E_any->click();
    EXPECT_TRUE(cell->EdExp_Any->isEnabled());
    EXPECT_FALSE(cell->CB_E_Cell_Off->isChecked());
    cell->EdExp_Any->setText("-250");
    cell->ED_RPM->setText("30");
    cell->SBApply->click();
    EXPECT_TRUE(ui_.texts().contains("Error: RPM range: 0 or 50 to 10,000"));
    EXPECT_EQ(w->EXParameters.End_State, 0);
    cell->ED_RPM->setText("0");
    cell->SBApply->click();
    EXPECT_EQ(w->EXParameters.End_State, 3);
    EXPECT_EQ(w->EXParameters.End_E, -250);

    // The end of a run reports the cell as the condition asks.
    Instr().Cell_Stand_Type = instrument::Stand_Q5;
    connect_instrument();
    main_->RunStopBtn->click();
    ASSERT_TRUE(G().Run_Active);
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 30 * k_second));
    EXPECT_TRUE(w->Memo1->toPlainText().contains("* Cell ON @ -250"));
    EXPECT_EQ(main_->Panel(1), "* Cell ON @ -250");

    // A dummy cell: "Cell Off" and the end-of-experiment group disabled.
    cell->CheckBox2->click();
    EXPECT_TRUE(cell->CB_E_Cell_Off->isChecked());
    EXPECT_FALSE(cell->CB_E_any->isChecked());
    EXPECT_FALSE(cell->GB_End->isEnabled());
    cell->SBApply->click();
    EXPECT_EQ(w->EXParameters.Cell, 1);
    EXPECT_EQ(w->EXParameters.End_State, 0);
}

// ---- CPE runtime data --------------------------------------------------------------------------

TEST_F(Run_Windows, TheCPEWindowShowsTheFiguresAndWritesItsSummaryOnce) {
    ASSERT_TRUE(main_->Create_New(golb::Tech_CPE, false, ""));
    TChild_ExpF* w = Exp_Window(G().Active_Slot);
    ASSERT_NE(w, nullptr);
    G().Run_Slot = w->Slot;
    w->CPEParameters.Sample_Index = 5;
    TCPE_RDF* cpe = CPE_RDF();
    main_->Show_CPE_Runtime();
    EXPECT_TRUE(cpe->isVisible());
    cpe->Add_Line(1, 0); // no initial current
    cpe->Add_Line(0, 65);
    cpe->Add_Line(2, 1000);
    EXPECT_EQ(cpe->CPE_Time->text(), "00:01:05");
    EXPECT_EQ(cpe->CPE_Ratio->text(), "---");
    cpe->close(); // the user's close only hides it: the figures go on
    cpe->Add_Line(3, 500);
    EXPECT_GT(w->CPEParameters.Run_Results[3], 0.0);
    main_->Close_CPE_Runtime();
    main_->Close_CPE_Runtime();
    EXPECT_EQ(w->Memo1->toPlainText().count("End Ratio (PPT) = ---"), 1);
}
