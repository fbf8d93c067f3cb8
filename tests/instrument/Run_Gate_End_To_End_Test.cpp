// "Is a run in hand?" asked by every command that sends to the instrument, against the real
// forms and the simulated instrument on its manual clock: nothing goes out beside a run in
// hand and the user is told why; a run waiting for its trigger starts on "Start IN" and on
// nothing else; an open-circuit measurement that has not yet ended is never taken for a run's
// data; Cell Off during a run stops the run through its stop.
#include "instrument/TAbort_QT_DPTF.h"
#include "instrument/TEng_TestF.h"
#include "instrument/TLX_LinkF.h"
#include "instrument/TRest_EF.h"
#include "instrument/TSqn_RunF.h"
#include "instrument/receiver.h"
#include "instrument/run_gate.h"
#include "instrument/run_sequencer.h"
#include "instrument/run_start.h"
#include "instrument/run_starter.h"
#include "records/app_globals.h"
#include "records/golb_var.h"
#include "sim_instrument.h"
#include "sim_run_fixture.h"
#include "techniques/TIRC_NewF.h"
#include "workspace/App_Forms.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TMainForm.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using instrument::receiver_state;
using sim::k_second;

namespace {

class Run_Gate_End_To_End : public e2e::Sim_Run_Fixture {
public:
    void SetUp() override {
        Start_Program(nullptr);
        connect_instrument();
    }

    TMainForm& main() { return *Forms().MainForm; }

    void press_run() { main().RunStopBtn->click(); }

    // Receiver periods for `seconds` of instrument time, the run start's wait ticking too.
    void wait_seconds(int seconds) {
        for (int i = 0; i < seconds * 4; ++i) {
            step();
            QCoreApplication::processEvents();
            main().run_start_tick();
        }
    }

    static QStringList log_of(const QPlainTextEdit* memo) {
        return memo->toPlainText().split(QLatin1Char('\n'));
    }

    // A list file for the engineering window that switches the cell on.
    QString cell_on_list() {
        const QString path = dir_.filePath(QStringLiteral("cell_on.pelmo"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Cell_on_Static\n");
        return path;
    }

    QTemporaryDir dir_;
};

} // namespace

// Every state a run passes through, against every command that would send to the instrument
// (or open a window that works on the data beside it): nothing is sent, nothing is opened, and
// the user reads why.
TEST_F(Run_Gate_End_To_End, EveryCommandThatSendsIsRefusedWhileARunIsInHand) {
    TChild_ExpF* w = new_window(golb::Tech_CV);
    ASSERT_NE(w, nullptr);
    TEng_TestF* eng = Eng_TestF();
    ASSERT_NE(eng, nullptr);
    eng->Edit1->setText(cell_on_list());

    struct State {
        const char* name;
        std::function<void()> enter;
        bool running;
    };
    const State states[] = {
        {"a start waiting for its trigger or open-circuit value",
         [] { instrument::run_control().Run_Busy = true; }, false},
        {"handed to the sequencer, its time line not yet started", [] { G().Run_Starting = true; },
         false},
        {"running", [] { G().Run_Active = true; }, true},
        {"between the runs of a series", [] { receiver_state().awaited_event = 105; }, false},
        {"an open-circuit measurement whose end has not gone out",
         [] { receiver_state().OCP_Measuring = true; }, false},
        {"a sequence between its steps", [] { Forms().Sqn_RunF->Seq.Seq_Running = true; }, false},
    };
    struct Command {
        const char* name;
        std::function<void()> run;
        bool in_a_run_stops_it; // Cell Off: a running run is stopped instead
    };
    const Command commands[] = {
        {"Measure Equilibrium Potential", [&] { main().MeasureEquilibriumPotential1Click(); },
         false},
        {"Cell Off", [&] { main().CellOffClick(); }, true},
        {"Update Hardware", [&] { main().DLECEC1Click(); }, false},
        {"Reconnect", [&] { main().ReconnectQuorvel1Click(); }, false},
        {"New > Sequential Techniques", [&] { main().Sq_Run_New_Method(); }, false},
        {"File Overlay", [&] { main().FileOverlay1Click(); }, false},
        {"Convert to Text File", [&] { main().TextOut1Click(); }, false},
        {"the IR test's Measure", [&] { Forms().IRC_NewF->RunStopBtnClick(); }, false},
        {"the engineering window's Send", [&] { eng->Bt_SendClick(); }, false},
    };
    const QString refusal = QString::fromLatin1(instrument::text_run_in_hand);
    const int16_t client = instrument::Instr().Client_ID;
    for (const State& s : states) {
        for (const Command& c : commands) {
            if (s.running && c.in_a_run_stops_it) continue;
            SCOPED_TRACE(std::string(s.name) + " / " + c.name);
            G().Run_Slot = 0;
            s.enter();
            ui_.clear();
            const size_t first = sim_->received().size();
            c.run();
            QCoreApplication::processEvents();
            EXPECT_EQ(sim_->received().size(), first) << "sent to the instrument";
            EXPECT_FALSE(link_->Timer1->isActive()) << "the sequencer was started";
            EXPECT_FALSE(Rest_EF()->isVisible());
            EXPECT_FALSE(receiver_state().Accessory_Busy);
            EXPECT_EQ(instrument::Instr().Client_ID, client);
            EXPECT_EQ(ui_.count(QStringLiteral("modal")), 0) << "a window opened beside the run";
            EXPECT_TRUE(ui_.texts().contains(refusal)) << ui_.texts().join(" | ").toStdString();
            // Back to no run in hand for the next case.
            link_->Timer1->stop();
            instrument::reset_run_control();
            receiver_state().awaited_event = 0;
            receiver_state().OCP_Measuring = false;
            receiver_state().Accessory_Busy = false;
            Forms().Sqn_RunF->Seq.Seq_Running = false;
            G().Run_Starting = false;
            G().Run_Active = false;
            if (Rest_EF()->isVisible()) Rest_EF()->hide();
        }
    }
    // The running window keeps its window while its run is in hand.
    instrument::run_control().Run_Busy = true;
    G().Run_Slot = w->Slot;
    ui_.answers = {Answer::Yes, Answer::Yes};
    w->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(Exp_Window(0), w);
    instrument::reset_run_control();
}

// Measure Equilibrium Potential, its Exit, and RUN before the exit has gone out: the run would
// take the still-coming open-circuit readings for its data and never end. RUN is refused until
// the measurement has ended; then the run runs whole.
TEST_F(Run_Gate_End_To_End, RunWaitsUntilAnOpenCircuitMeasurementHasEnded) {
    TChild_ExpF* w = new_window(golb::Tech_DCPA);
    ASSERT_NE(w, nullptr);
    main().MeasureEquilibriumPotential1Click();
    ASSERT_TRUE(Rest_EF()->isVisible());
    sequencer();
    for (int i = 0; i < 8; ++i)
        step();
    ASSERT_TRUE(receiver_state().OCP_Valid);

    Rest_EF()->SBExitClick(); // the exit state is posted; its abort not yet sent
    ASSERT_TRUE(receiver_state().OCP_Measuring);
    ui_.clear();
    press_run();
    QCoreApplication::processEvents();
    EXPECT_FALSE(G().Run_Active);
    EXPECT_FALSE(instrument::run_control().Run_Busy);
    EXPECT_TRUE(ui_.texts().contains(QString::fromLatin1(instrument::text_ocp_in_hand)))
        << ui_.texts().join(" | ").toStdString();

    sequencer(); // "OpenC_Abort"
    EXPECT_FALSE(receiver_state().OCP_Measuring);
    step();
    press_run();
    QCoreApplication::processEvents();
    ASSERT_TRUE(G().Run_Active);
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 60 * k_second));
    EXPECT_TRUE(w->Has_Data);
    EXPECT_EQ(w->EXParameters.Points_Received, w->EXParameters.Points_Expected);
    EXPECT_TRUE(log_of(link_->Memo1).contains("End of Run"));
    EXPECT_FALSE(link_->Memo1->toPlainText().contains(
        QString::fromLatin1(instrument::text_packet_rejected)));
}

// A run that waits for its trigger starts on "Start IN" and on nothing else: however the wait
// is disturbed, while the instrument never reports "Start IN" no run starts and nothing of it
// is sent. A disturbance that is refused leaves the wait as it was; one that ends the wait
// ends the start with a message.
TEST_F(Run_Gate_End_To_End, WithoutStartInNoRunStartsHoweverTheWaitIsDisturbed) {
    QPointer<TChild_ExpF> w;
    TEng_TestF* eng = Eng_TestF();
    eng->Edit1->setText(cell_on_list());

    struct Disturbance {
        const char* name;
        std::function<void()> act;
        const char* ends_with; // the start ends with this text; null: the wait goes on
    };
    const Disturbance cases[] = {
        {"a refused send of the sequencer closes Please Wait",
         [&] {
             link_->Start_Sequencer(instrument::lx::Send_Failed);
             sequencer();
         },
         instrument::text_trigger_wait_ended},
        {"Measure Equilibrium Potential", [&] { main().MeasureEquilibriumPotential1Click(); },
         nullptr},
        {"the engineering window's Send", [&] { eng->Bt_SendClick(); }, nullptr},
        {"the IR test's Measure", [&] { Forms().IRC_NewF->RunStopBtnClick(); }, nullptr},
        {"Cell Off", [&] { main().CellOffClick(); }, nullptr},
        {"Update Hardware", [&] { main().DLECEC1Click(); }, nullptr},
        {"New > Sequential Techniques", [&] { main().Sq_Run_New_Method(); }, nullptr},
        {"closing the waiting window", [&] { w->close(); }, nullptr},
        {"Exit", [&] { main().close(); }, nullptr},
    };
    for (const Disturbance& d : cases) {
        SCOPED_TRACE(d.name);
        // A fresh wait, whatever an earlier case left.
        if (G().Run_Active) press_run();
        sequencer();
        if (!w) w = new_window(golb::Tech_CV);
        ASSERT_NE(w, nullptr);
        w->EXParameters.Ext_Trigger = true;
        w->Has_Data = false;
        w->EXParameters.Unsaved = false;
        ui_.clear();
        ui_.answers = {Answer::Yes, Answer::Yes, Answer::Yes};
        ui_.default_answer = Answer::Yes;
        const size_t first = sim_->received().size();
        press_run();
        EXPECT_TRUE(main().run_start_waiting());
        d.act();
        QCoreApplication::processEvents();
        wait_seconds(30);
        EXPECT_FALSE(G().Run_Active);
        EXPECT_EQ(sim_->received().size(), first) << "sent to the instrument";
        EXPECT_EQ(Exp_Window(0), w.data()) << "the window closed under its waiting run";
        ASSERT_TRUE(main().isVisible()) << "the program closed under its waiting run";
        if (d.ends_with) {
            EXPECT_FALSE(main().run_start_waiting());
            EXPECT_FALSE(instrument::run_control().Run_Busy);
            EXPECT_TRUE(ui_.texts().contains(QString::fromLatin1(d.ends_with)))
                << ui_.texts().join(" | ").toStdString();
            EXPECT_TRUE(log_of(w->Memo1).contains(QString::fromLatin1(d.ends_with)));
        } else {
            EXPECT_TRUE(main().run_start_waiting());
            EXPECT_TRUE(ui_.texts().contains(QString::fromLatin1(instrument::text_run_in_hand)))
                << ui_.texts().join(" | ").toStdString();
            if (Abort_QT_DPTF()->isVisible()) Abort_QT_DPTF()->Button1->click();
            finish_start();
        }
        EXPECT_FALSE(G().Run_Active);
        EXPECT_FALSE(Abort_QT_DPTF()->isVisible());
    }
    ui_.default_answer = Answer::No;
    // The trigger that comes after it all starts nothing: no start waits for it.
    const size_t first = sim_->received().size();
    sim_->send_trigger_start();
    wait_seconds(5);
    EXPECT_FALSE(G().Run_Active);
    EXPECT_EQ(sim_->received().size(), first);
}

// Cell Off (F9) during a run: the run would go on recording a dead cell and end as a normal
// run. It is stopped through the stop path, its log says so, and the cell goes off.
TEST_F(Run_Gate_End_To_End, CellOffDuringARunStopsTheRun) {
    TChild_ExpF* w = new_window(golb::Tech_CV);
    ASSERT_NE(w, nullptr);
    press_run();
    ASSERT_TRUE(G().Run_Active);
    sequencer();
    for (int i = 0; i < 4; ++i)
        step();
    ASSERT_TRUE(G().Run_Active);
    const size_t first = sim_->received().size();
    main().CellOffClick();
    sequencer();
    EXPECT_FALSE(G().Run_Active);
    const QStringList log = log_of(w->Memo1);
    EXPECT_TRUE(log.contains("Cell Off: Stop Run")) << w->Memo1->toPlainText().toStdString();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const QString& l) { return l.startsWith("Abort Run, ["); }));
    // The technique's abort and the cell off went out.
    const std::vector<std::string> sent =
        e2e::Record_Names(*sim_, *w, first, {"EC_Abort_New", "Cell_Off_New"});
    EXPECT_NE(std::find(sent.begin(), sent.end(), "EC_Abort_New"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "Cell_Off_New"), sent.end());
    wait_seconds(20);
    EXPECT_FALSE(log_of(link_->Memo1).contains("End of Run"));
    EXPECT_FALSE(G().Run_Active);
}
