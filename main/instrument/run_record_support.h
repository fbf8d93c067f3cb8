// Small helpers shared by the builders of a run's records (waveforms, acquisition records,
// time lines and operation lists): the refusal text and the slot-pair record heads.
#pragma once

#include "instrument/command_catalog.h"

#include <string>

namespace instrument {

// Puts "Error: <name> not sent: <reason>" into the notes and returns false, so a builder
// can `return refuse(...)`.
inline bool Refuse_Record(Build_Notes& notes, const char* name, const std::string& reason) {
    notes.Refusal = std::string("Error: ") + name + " not sent: " + reason;
    return false;
}

// The running window's record set, or a refusal when there is none (the catalog refuses
// first; this keeps a builder called directly from reading through a null pointer).
inline const Exp_Data* Run_Window(const Record_Sources& s, Build_Notes& notes, const char* name) {
    if (s.Running == nullptr) Refuse_Record(notes, name, "no experiment is running");
    return s.Running;
}

// The slot pair of slots n and n+1: the table entries n−1 and n, that is n and n+1.
inline void Put_Slot_Pair(Record_Writer& w, const Instrument_Settings& settings, int n) {
    const auto entry = [&](int i) -> int {
        return (i >= 0 && i < Slot_Table_Size) ? settings.Slot_Table[static_cast<size_t>(i)] : 0;
    };
    w.byte(entry(n - 1)).byte(entry(n));
}

} // namespace instrument
