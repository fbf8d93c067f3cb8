// "Is a run in hand?": one answer over every state a run passes through, from the press of
// RUN to the instrument having left it, and the open-circuit measurement that a run would
// otherwise take its readings from.
#include "instrument/manual_io.h"
#include "instrument/receiver.h"
#include "instrument/run_gate.h"
#include "instrument/run_start.h"
#include "instrument/sequence_runner.h"

#include <gtest/gtest.h>

using namespace instrument;

namespace {

// Each test starts from default App_Globals and sequence state, with run control and receiver
// state reset and seq watched. The destructor drops the watched sequence before seq goes away and
// resets the shared state for the next test.
class Run_Gate : public testing::Test {
protected:
    App_Globals g;
    sequence::State seq;

    Run_Gate() { clear(); }
    ~Run_Gate() override {
        watch_sequence(nullptr);
        reset_run_control();
        reset_receiver_state();
    }
    // Called again before every table row, so each row enters its state from the same start.
    void clear() {
        g = App_Globals{};
        seq = sequence::State{};
        reset_run_control();
        reset_receiver_state();
        watch_sequence(&seq);
    }
};

} // namespace

TEST_F(Run_Gate, EveryStateOfARunIsInHandAndNothingElse) {
    struct State {
        const char* name;
        void (*enter)(App_Globals&, sequence::State&);
        bool in_hand;
    };
    // Each row sets one condition, so the table shows which conditions alone put a run in hand.
    // Awaiting event 105 does and 101 does not; a run slot equal to the active slot does not, and
    // neither does a step index without Seq_Running.
    const State states[] = {
        {"idle", [](App_Globals&, sequence::State&) {}, false},
        {"a finished run's window is active",
         [](App_Globals& g, sequence::State&) {
             g.Run_Slot = 0;
             g.Active_Slot = 0;
         },
         false},
        {"start at work or waiting (trigger, open circuit)",
         [](App_Globals&, sequence::State&) { run_control().Run_Busy = true; }, true},
        {"handed to the sequencer, time line not yet started",
         [](App_Globals& g, sequence::State&) { g.Run_Starting = true; }, true},
        {"running", [](App_Globals& g, sequence::State&) { g.Run_Active = true; }, true},
        {"between the runs of a series",
         [](App_Globals&, sequence::State&) { receiver_state().awaited_event = 105; }, true},
        {"a quiet time's event awaited is not a series",
         [](App_Globals&, sequence::State&) { receiver_state().awaited_event = 101; }, false},
        {"open-circuit measurement measuring, or its exit still to go out",
         [](App_Globals&, sequence::State&) { receiver_state().OCP_Measuring = true; }, true},
        {"a sequence between its steps (the next step's start pending)",
         [](App_Globals&, sequence::State& s) { s.Seq_Running = true; }, true},
        {"a sequence window that does not run",
         [](App_Globals&, sequence::State& s) { s.Step_Index = 2; }, false},
    };
    for (const State& s : states) {
        // Names the row in any failure message.
        SCOPED_TRACE(s.name);
        clear();
        s.enter(g, seq);
        EXPECT_EQ(run_in_hand(g), s.in_hand);
        // The manual settings ask the same question.
        EXPECT_EQ(manual_io::Run_In_Hand(g), s.in_hand);
    }
}

// open_circuit_in_hand follows OCP_Measuring, and while it is set, run_in_hand is true as well.
TEST_F(Run_Gate, OnlyAMeasurementThatHasNotEndedIsAnOpenCircuitInHand) {
    EXPECT_FALSE(open_circuit_in_hand());
    receiver_state().OCP_Measuring = true;
    EXPECT_TRUE(open_circuit_in_hand());
    EXPECT_TRUE(run_in_hand(g));
    // With no sequence watched, clearing OCP_Measuring alone turns both answers false again.
    watch_sequence(nullptr);
    receiver_state().OCP_Measuring = false;
    EXPECT_FALSE(open_circuit_in_hand());
    EXPECT_FALSE(run_in_hand(g));
}
