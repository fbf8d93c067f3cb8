// The link dialog's sequencer against the simulated instrument: the records a CV window's run
// builds are understood by the instrument, phase by phase, and the dialog applies the
// states, the timer and the displays the sequencer asks for.
#include "instrument/TLX_LinkF.h"

#include "api.h"
#include "instrument/run_sequencer.h"
#include "sim_instrument.h"
#include "workspace/Main_Test_Support.h"

#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>

using instrument::Instr;
namespace lx = instrument::lx;

namespace {

class Sequencer_With_Instrument : public Main_Fixture {
protected:
    void SetUp() override {
        Main_Fixture::SetUp();
        tunvex::reset_library();
        instrument = std::make_shared<sim::Instrument>(sim::ClockMode::Manual);
        sim::install(instrument);
        main = make_main();
        link = Forms().LX_LinkF;
        ASSERT_NE(link, nullptr);
        link->Register_Client();
        link->Open_Device();
        ASSERT_TRUE(link->Instrument_Open());
        link->Timer2->stop(); // the receiver is not under test: messages wait in the library

        ui.on_modal = [](QDialog&) { return 0; };
        ASSERT_TRUE(main->Create_New(golb::Tech_CV, true, "")); // filled and applied
        w = window(0);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->EXParameters.Points_Expected, 1600);
        G().Run_Slot = 0;
        G().Run_Active = true;
        G().Run_Starting = true;
        instrument->clear_history();
    }
    void TearDown() override {
        Main_Fixture::TearDown();
        sim::uninstall();
        tunvex::reset_library();
    }

    // Ticks until the sequencer switches its timer off; the states passed.
    std::vector<int16_t> run_sequencer() {
        std::vector<int16_t> states;
        for (int i = 0; i < 60 && link->Timer1->isActive(); ++i) {
            states.push_back(link->LX_State);
            link->Timer1Timer();
        }
        return states;
    }

    bool instrument_sent_event(uint8_t event) const {
        const auto sent = instrument->sent();
        return std::any_of(sent.begin(), sent.end(), [&](const sim::Message& m) {
            return m.size() == 3 && m[0] == 55 && m[1] == 'X' && m[2] == event;
        });
    }

    std::shared_ptr<sim::Instrument> instrument;
    Test_Main* main = nullptr;
    TLX_LinkF* link = nullptr;
    TChild_ExpF* w = nullptr;
};

} // namespace

TEST_F(Sequencer_With_Instrument, CVRunWithQuietTimeThenItsTimeLine) {
    w->EXParameters.Quiet_Time = 2;
    link->LX_State = link->Get_LX_State(instrument::Kind_Run_Start);
    EXPECT_EQ(link->LX_State, lx::Setup);
    EXPECT_TRUE(link->Timer1->isActive());
    EXPECT_EQ(link->Timer1->interval(), 5);

    EXPECT_EQ(run_sequencer(),
              (std::vector<int16_t>{100, 101, 102, 103, 1031, 104, 105, 106, 107, 108, lx::Idle}));
    EXPECT_FALSE(link->Timer1->isActive());
    EXPECT_FALSE(G().Run_Starting);
    EXPECT_TRUE(instrument->protocol_errors().empty());
    EXPECT_TRUE(instrument->state().channel[0].cell_on);
    const size_t setup_records = instrument->received().size();
    EXPECT_EQ(setup_records, 9u);

    // The quiet time runs on the instrument; its end is the event that wakes the sequencer.
    instrument->advance(1900 * sim::k_millisecond);
    EXPECT_FALSE(instrument_sent_event(101));
    instrument->advance(200 * sim::k_millisecond);
    ASSERT_TRUE(instrument_sent_event(101));
    EXPECT_EQ(instrument->state().points_done, 0u);

    link->LX_State = link->Get_LX_State(instrument::Kind_Quiet_Over);
    EXPECT_EQ(run_sequencer(), (std::vector<int16_t>{109, 110, lx::Idle}));
    EXPECT_EQ(instrument->received().size(), setup_records + 2);
    EXPECT_TRUE(instrument->protocol_errors().empty());

    instrument->run_until_idle(60 * sim::k_second);
    EXPECT_EQ(instrument->state().points_done, 1601u);
    EXPECT_GT(instrument->data_packets_sent(), 0);
}

TEST_F(Sequencer_With_Instrument, ALateEventAfterAStopKeepsTheAbortAndTheCellOff) {
    w->EXParameters.Dep_Time = 0;
    link->LX_State = link->Get_LX_State(instrument::Kind_Run_Start);
    run_sequencer();
    ASSERT_TRUE(instrument->state().channel[0].cell_on);

    // The user stops the run: the run stop sets the abort state; an event of the old run
    // comes in before the sequencer's next tick.
    G().Run_Active = false;
    link->Start_Sequencer(TLX_LinkF::State_EC_Abort);
    const size_t before = instrument->received().size();
    for (int kind : {instrument::Kind_Drop_Over, instrument::Kind_Deposition_Over,
                     instrument::Kind_Quiet_Over}) {
        link->LX_State = link->Get_LX_State(kind);
        EXPECT_EQ(link->LX_State, TLX_LinkF::State_EC_Abort) << kind;
    }
    EXPECT_EQ(instrument->received().size(), before);

    EXPECT_EQ(run_sequencer(), (std::vector<int16_t>{400, lx::Idle}));
    // "EC_Abort_New" and the request whose reply marks the end of what the run sent.
    EXPECT_EQ(instrument->received().size(), before + 2);
    EXPECT_TRUE(instrument->protocol_errors().empty());

    // Idle, a late event leaves the timer off.
    link->LX_State = link->Get_LX_State(instrument::Kind_Quiet_Over);
    EXPECT_EQ(link->LX_State, lx::Idle);
    EXPECT_FALSE(link->Timer1->isActive());
}

TEST_F(Sequencer_With_Instrument, BetweenRunsPauseSetsTheTimerIntervals) {
    link->Start_Sequencer(TLX_LinkF::State_Between_Runs);
    link->Timer1Timer();
    EXPECT_EQ(link->LX_State, 302);
    EXPECT_EQ(link->Timer1->interval(), 1000);
    EXPECT_TRUE(link->Timer1->isActive());
    link->Timer1Timer();
    EXPECT_EQ(link->LX_State, 303);
    EXPECT_EQ(link->Timer1->interval(), 5);
    EXPECT_EQ(run_sequencer(), (std::vector<int16_t>{303, 304, 305, lx::Idle}));
    EXPECT_TRUE(instrument->protocol_errors().empty());
    EXPECT_FALSE(G().Run_Starting);
}

TEST_F(Sequencer_With_Instrument, AFastTriggerRunSaysSoInTheRunningWindowsLog) {
    w->EXParameters.Tech = golb::Tech_MCCA;
    w->MCCAParameters.Ext_Trigger_Mode = 1;
    link->Start_Sequencer(lx::Time_Line_Go);
    link->Timer1Timer();
    EXPECT_TRUE(w->Memo1->toPlainText().endsWith("Waiting for 'FAST' Ext-Trigger"));
    EXPECT_EQ(instrument->received().size(), 1u); // "Tline_PTKSCA_go"
}

TEST_F(Sequencer_With_Instrument, AVanishedInstrumentEndsThePhaseWithTheFailure) {
    instrument->vanish();
    link->LX_State = link->Get_LX_State(instrument::Kind_Run_Start);
    EXPECT_EQ(run_sequencer(), (std::vector<int16_t>{100, lx::Send_Failed, lx::Idle}));
    const QString log = link->Memo1->toPlainText();
    EXPECT_TRUE(log.startsWith("Error: Can NOT send \"Init_Cond_New\" to Quorvel - the run is "
                               "ended\nError: Can NOT send files\nLX_Error: Can't send file "
                               "Init_Cond_New"))
        << log.toStdString();
    EXPECT_FALSE(G().Run_Starting);
    EXPECT_FALSE(G().Run_Active); // a run whose set-up failed does not run
}
