#include "instrument/run_gate.h"

#include "instrument/receiver.h"
#include "instrument/run_start.h"
#include "instrument/sequence_runner.h"

namespace instrument {

const char* const text_run_in_hand =
    "Not while a run is in hand (starting, waiting for its trigger or open-circuit value, "
    "running, between the runs of a series or of a sequence): wait for its end or stop it first";

namespace {

const sequence::State* watched_sequence = nullptr;

// The instrument's event that ends the wait between two runs of a series; the receiver
// awaits it from the end of one run to the start of the next.
constexpr int16_t Between_Runs_Over = 105;

} // namespace

void watch_sequence(const sequence::State* state) {
    watched_sequence = state;
}

bool open_circuit_in_hand() {
    // The flag stays set from the measurement's start until its exit state has sent the
    // abort, whether the measurement was asked for from the menu or by a run start.
    return receiver_state().OCP_Measuring;
}

bool run_in_hand(const App_Globals& g) {
    return g.Run_Active || g.Run_Starting || run_control().Run_Busy ||
           receiver_state().awaited_event == Between_Runs_Over || open_circuit_in_hand() ||
           (watched_sequence != nullptr && watched_sequence->Seq_Running);
}

} // namespace instrument
