// Small helpers shared by the builders of a run's records (waveforms, acquisition records,
// time lines and operation lists): the refusal text and the slot-pair record heads.
#pragma once

#include "instrument/command_catalog.h"

#include <string>

namespace instrument {

// The slot pairs (first slot of each pair) in which a run's waveforms, acquisition set-ups,
// time lines and operation lists are stored on the instrument.
constexpr int Slot_CV = 1, Slot_CV_First = 3, Slot_CV_Middle = 5, Slot_CV_End = 7;
constexpr int Slot_Technique_Wave = 9;
constexpr int Slot_Acquisition = 11;
constexpr int Slot_Measure_Start = 13;
constexpr int Slot_Stop = 15;
constexpr int Slot_Gal_Stop = 17;
constexpr int Slot_OpenC_Stop = 19;
constexpr int Slot_Current_Step = 21;
constexpr int Slot_Pulse_Step = 23;
constexpr int Slot_Alarm_QT = 25;
constexpr int Slot_Alarm_DPT = 27;
constexpr int Slot_Alarm_PRD = 29;
constexpr int Slot_Alarm_BetExp = 33;
constexpr int Slot_Incubation_Start = 35;
constexpr int Slot_Incubation_End = 37;
constexpr int Slot_Knock = 39;
constexpr int Slot_W1_On = 41;
constexpr int Slot_MCCV = 43, Slot_MCCV_First = 45, Slot_MCCV_Middle = 47, Slot_MCCV_End = 49;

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
