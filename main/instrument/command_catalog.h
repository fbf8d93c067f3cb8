// The instrument command catalog: every built-in command name with the builder of its
// record, in the order in which a name is looked up.
//
// A command name is the text by which any part of the program asks for an instrument action
// ("Tline_go", "Cell_Off_New", "CV_Wave", …). Looking a name up is exact and case-sensitive.
// A built-in name builds its record from the experiment windows' records and the instrument
// settings; a name that is not built in is read from a command file of that name
// (command_file.h).
//
// Adding a record: write its builder, a function of type Record_Builder that fills the
// buffer through a Record_Writer and returns its finish(), and put the function into the
// name's entry of the table in command_catalog.cpp (the entry also says which experiment
// window the record reads). The builder's own file declares it; the table includes that
// file. Builders are plain functions of their inputs: they read and write only what the
// Record_Sources give them.
#pragma once

#include "instrument/instrument_settings.h"
#include "instrument/record_encoding.h"
#include "records/app_globals.h"
#include "records/exp_data.h"

#include <cstdint>
#include <string>
#include <vector>

namespace instrument {

// Link command codes.
constexpr int32_t Code_Record = 48;     // every named record unless said otherwise
constexpr int32_t Code_FW_Version = 1;  // "FW_Ver_N"
constexpr int32_t Code_BP_Run = 3;      // "BP_Run"
constexpr int32_t Code_BP_Channel = 11; // "BP_C1", "BP_C2"

// What a record reads besides the settings. Pointers to windows are null when there is no
// such window; a builder may change what the record's rules say it changes (a window's
// flag, Cell_E, …).
struct Record_Sources {
    Exp_Data* Running = nullptr; // the window of Run_Slot
    Exp_Data* Active = nullptr;  // the window of Active_Slot
    App_Globals& Globals;        // HCB9_Setting, Cell_E, Stand_Params, Run_Slot, …
    Instrument_Settings& Settings;
};

// What a build tells the user. The log lines and the status text are shown only after the
// record was posted, so a failed post never claims an effect that did not happen.
struct Build_Notes {
    std::vector<std::string> Log_Lines; // for the link log, in order
    std::string Status_Text;            // for panel 1 of the main status bar; empty: none
    std::string Refusal;                // why the record was not built (log text)
};

// Fills buf from byte 0 on (buf arrives zero-filled) and sets Link_Code and Link_Len.
// Returns false when the record cannot be built; Build_Notes::Refusal then says why.
using Record_Builder = bool (*)(const Record_Sources& sources, Link_Buf& buf, Build_Notes& notes);

// The experiment window a record reads. A record that needs a window is not built when
// there is none.
enum class Window_Need { None, Running, Active };

struct Catalog_Entry {
    const char* Name;
    Window_Need Reads;
    Record_Builder Build; // null: the name is reserved but its builder is not there yet
};

constexpr int Catalog_Size = 123;

// The built-in names in lookup order.
const std::vector<Catalog_Entry>& Command_Catalog();

// The catalog index of the name (exact, case-sensitive), or −1 when it is not built in.
int Find_Command(const std::string& name);

// The records that end an acquisition at once (the immediate lists with the instrument's
// abort operation): the technique families' aborts and the CPE's end on its condition. What
// the instrument sends after one of them may still be that acquisition's last packet.
bool Ends_Acquisition(const std::string& name);

enum class Build_Outcome {
    Built,        // buf holds the record
    Refused,      // built in, but not buildable now; notes.Refusal says why
    Not_Built_In, // no such name: read a command file
};

// Builds the named record into buf (which it zero-fills first). A record that needs the
// running or the active window is refused when that window is missing, and so is a name
// whose builder is not there yet.
Build_Outcome Build_Command(const std::string& name, const Record_Sources& sources, Link_Buf& buf,
                            Build_Notes& notes);

} // namespace instrument
