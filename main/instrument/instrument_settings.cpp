/*
 * Keeps one Instrument_Settings for the program, built on first use with its slot table filled so
 * entry n−1 holds n; the reset assigns a fresh one.
 */
#include "instrument/instrument_settings.h"

#include <cstddef>

namespace instrument {

void Fill_Slot_Table(Slot_Table_Type& table) {
    for (int n = 1; n <= Slot_Table_Size; ++n)
        table[static_cast<std::size_t>(n - 1)] = static_cast<uint8_t>(n);
}

Instrument_Settings::Instrument_Settings() {
    Fill_Slot_Table(Slot_Table);
}

Instrument_Settings& Instr() {
    static Instrument_Settings settings;
    return settings;
}

void Reset_Instrument_Settings() {
    Instr() = Instrument_Settings();
}

} // namespace instrument
