// The instrument settings that command records read, the link's client state and the slot
// table. The main window, the parameter dialogs, the manual I/O window and the run logic set
// them; the command builder reads them as the operands of the record it is asked for.
//
// The HCB9 accessory setting (HCB9_Setting) and the cell potential (Cell_E) are workspace
// globals (app_globals.h) and are read from there, not kept twice.
//
// Everything here is used on the user-interface thread only.
#pragma once

#include <array>
#include <cstdint>

namespace instrument {

constexpr int Slot_Table_Size = 200;

// Entry n−1 holds n. Records and command files name a stored record by two slot bytes
// taken from this table ("K" n in a command file).
using Slot_Table_Type = std::array<uint8_t, Slot_Table_Size>;

// Fills the table: entry n−1 := n for n = 1..200.
void Fill_Slot_Table(Slot_Table_Type& table);

// Cell stands.
constexpr int16_t Stand_Q5 = 0;
constexpr int16_t Stand_QDME_SMDE = 1;
constexpr int16_t Stand_RDE9 = 2;

struct Instrument_Settings {
    // ---- settings kept in the user's settings file ----
    int16_t Cell_Stand_Type = Stand_Q5; // 0 Q5, 1 QDME in SMDE mode, 2 RDE9
    int16_t Exp_Cycle = 50;             // mains line frequency, 50 or 60
    int16_t PortNumber = 1;             // port given to the library's open call, 1..4

    // ---- lines and accessories (set immediately before the command that reads them) ----
    bool Purge_On = false;
    bool Stir_On = false;   // sent inverted with the QDME stand; see its writers
    int16_t RDE_RPM = 0;    // rotation rate for "RDE_RPM"
    uint8_t Relay_Bits = 0; // back-panel relays 1..4 as bits 1, 2, 4, 8
    bool Ext_E_In = false;  // the manual I/O window's "External E In" is checked
    bool Ext_I_Out = false; // the manual I/O window's "External I Out" is checked

    // ---- logging of sends ----
    bool Log_Sends = false;       // toggled by the link dialog's small button
    bool Show_Send_Files = false; // the main window's "ShowSendFiles" item is checked

    // ---- link library handles ----
    int16_t Client_ID = -1;     // from LX_register; −1 when none
    int16_t Server_Version = 0; // from LX_Version (103 = 1.03)

    Slot_Table_Type Slot_Table{};

    Instrument_Settings();
};

// The one instance of the program.
Instrument_Settings& Instr();
// Puts Instr() back to its start state (for tests).
void Reset_Instrument_Settings();

} // namespace instrument
