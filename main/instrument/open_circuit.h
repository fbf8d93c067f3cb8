// The open-circuit potential window apart from its controls: its texts, the value as it is
// shown, the y range it keeps for the window that was active when it opened, and the watch
// that ends a measurement from which no value comes.
#pragma once

#include "records/exp_data.h"

#include <cstdint>
#include <string>

namespace instrument {

extern const char* const Text_OCP_Measuring; // "Measuring the Open Circuit Potential"
extern const char* const Text_OCP_End;       // "END: Measuring the Open Circuit Potential"
extern const char* const Text_OCP_No_Data;   // no value came: the measurement was ended

// Seconds the window waits for the first value before it ends the measurement.
constexpr int OCP_No_Data_Limit_s = 10;

// The value as the window shows it: two decimals and " mV" ("-123.00 mV").
std::string OCP_Label(int16_t mv);

// The y range of the window that was active when the measurement began, put back when it
// ends. Slot −1: there was none, and nothing is put back.
struct Saved_Y_Range {
    int Slot = -1;
    int32_t Y_Min = 0, Y_Max = 0;
};
Saved_Y_Range Save_Y_Range(const Exp_Data* active, int slot);
// Puts the range back into `window` when it is the window it was taken from (`slot` its slot);
// false when there is nothing to put back there.
bool Restore_Y_Range(const Saved_Y_Range& saved, Exp_Data* window, int slot);

// One second of the measurement: false while it may go on; true when no value has come
// within OCP_No_Data_Limit_s, so that the window ends it.
struct OCP_Watch {
    int Seconds = 0;
};
bool OCP_Gives_Up(OCP_Watch& watch, bool value_seen);

} // namespace instrument
