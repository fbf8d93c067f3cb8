/*
 * Formats the open-circuit value, keeps the y range of the window active when a measurement began
 * and puts it back, and counts seconds without a value. The saved range is restored only into a
 * window with the same slot. OCP_Gives_Up is called once a second with whether a value came.
 */
#include "instrument/open_circuit.h"

#include <cstdio>

namespace instrument {

const char* const Text_OCP_Measuring = "Measuring the Open Circuit Potential";
const char* const Text_OCP_End = "END: Measuring the Open Circuit Potential";
const char* const Text_OCP_No_Data =
    "Error: No Open Circuit Potential received - the measurement is ended";

std::string OCP_Label(int16_t mv) {
    char text[32];
    // Any int16_t value, such as -32768.00 mV, fits the 32-byte buffer.
    std::snprintf(text, sizeof text, "%.2f mV", static_cast<double>(mv));
    return text;
}

Saved_Y_Range Save_Y_Range(const Exp_Data* active, int slot) {
    Saved_Y_Range saved;
    if (!active) return saved;
    saved.Slot = slot;
    saved.Y_Min = active->Y_Min;
    saved.Y_Max = active->Y_Max;
    return saved;
}

bool Restore_Y_Range(const Saved_Y_Range& saved, Exp_Data* window, int slot) {
    if (!window || saved.Slot < 0 || saved.Slot != slot) return false;
    window->Y_Min = saved.Y_Min;
    window->Y_Max = saved.Y_Max;
    return true;
}

// Each value seen resets the count, so only 10 consecutive silent calls return true.
bool OCP_Gives_Up(OCP_Watch& watch, bool value_seen) {
    if (value_seen) {
        watch.Seconds = 0;
        return false;
    }
    return ++watch.Seconds >= OCP_No_Data_Limit_s;
}

} // namespace instrument
