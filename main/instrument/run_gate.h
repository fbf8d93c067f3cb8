// Is a run in hand? The one answer every command that sends to the instrument asks before it
// does, and that its control shows (refused with text_run_in_hand, or disabled).
//
// A run is in hand from the moment its start begins until the instrument has left it:
//   - its start is at work or waits (the open-circuit measurement, the external trigger),
//   - it has been handed to the instrument (quiet time included) or is running,
//   - a series waits between two of its runs,
//   - a sequence runs (between its steps the next step's start is pending),
//   - an open-circuit measurement is under way or its end has not yet gone out: its readings
//     are averaged, not stored, so a run started meanwhile would take them for its data.
// Anything sent then would change the cell or the waveform under the run, or start a second
// acquisition beside it.
#pragma once

#include "records/app_globals.h"

namespace sequence {
struct State;
}

namespace instrument {

extern const char* const text_run_in_hand; // the refusal of a command while a run is in hand

bool run_in_hand(const App_Globals& g);

// The sequence window's state, read by run_in_hand (null: no sequence window).
void watch_sequence(const sequence::State* state);

// An open-circuit measurement is measuring, or its end (the exit state) is still to go out.
bool open_circuit_in_hand();

} // namespace instrument
