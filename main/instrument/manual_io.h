// The manual settings of the instrument ("Setup / Manual Settings (I/O)") and the engineering
// window's command lists, apart from their forms: the checks of the entries, what each Apply
// writes into the instrument settings and which named commands it posts, the purge and stir
// countdowns, and the reading of a "*.pelmo" list. Every post goes through a Manual_Port.
//
// Settings that would change a running experiment (the cell, purge, stir, relays, the
// external input and output, the cell stand and the high-current accessory) are refused while
// a run is in hand, from its start to its end (Run_In_Hand): a change of the accessory mid-run
// would build the run's stop for another current range than it started with, and one made
// while the start waits for its trigger would run the experiment against the wrong range.
// So are Stop and the countdown's tick: purge and stir are the run's own then (a deposition
// sets and ends them), and a manual change would overwrite what the run set.
#pragma once

#include "instrument/instrument_settings.h"
#include "records/app_globals.h"

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

struct Exp_Data;

namespace manual_io {

extern const char* const Text_Potential_Range; // "Error: Potential range: -3275 to +3275"
extern const char* const Text_Time_Range;      // "Error: Time range: 0 to 30000"
extern const char* const Text_RPM_Range;       // "Error: RPM range: 0, 50 to 10,000"

// What the settings do to the world: the named commands (TLX_LinkF::Send_File) and the link
// text of the main status bar.
class Manual_Port {
public:
    virtual ~Manual_Port() = default;
    virtual bool Send(const std::string& name, bool need_reply) = 0;
    virtual void Show_Link_Status() = 0;
};

// A run is being prepared or is under way: its start is at work or waiting (the open-circuit
// measurement, the external trigger), it has been handed to the instrument (quiet time
// included), or a series waits between two of its runs.
bool Run_In_Hand(const App_Globals& g);

// The entry kinds: 1 a time in seconds (0..30000), 2 a potential in mV (-3275..3275), 3 a
// rotation rate (0, or 50..10000). The message of a failure (a text that is no whole number
// gets the platform's conversion message); nothing, with value set, when the entry passes.
std::optional<std::string> Check_Entry(int kind, const std::string& text, long& value);

// The purge and stir boxes and their countdowns (seconds left).
struct Countdowns {
    bool Purge_Box = false;
    bool Stir_Box = false;
    int16_t Purge_Count = 0;
    int16_t Stir_Count = 0;
    bool Timer_On = false;
};

// Which entry failed, with its message; Field 0 when all passed.
struct Apply_Failure {
    int Field = 0; // 1 the potential, 2 the purge time, 3 the stir time, 4 the rotation rate
    std::string Message;
};

// The stir state to send for "off": with the mercury-drop stand the line is inverted.
bool Stir_Off_State(const instrument::Instrument_Settings& s);

// "Apply" of the cell: the potential becomes Cell_E and the End_E of `window` (the active
// window, when there is one), and "Cell_on_Static" (cell on) or "Cell_Off_New" is posted.
// Field -1 (text_run_in_hand) while a run is in hand.
Apply_Failure Apply_Cell(instrument::Instrument_Settings& s, App_Globals& g, Manual_Port& port,
                         bool cell_on, const std::string& potential, Exp_Data* window = nullptr);

// "Apply" of purge and stir: counts, Purge_On, Stir_On, the timer on and "Set_Purge_and_Stir"
// when either count is above 0; with the rotating electrode the rotation ("RDE_RPM") and its
// purge ("RDE_Purge_ON").
Apply_Failure Apply_Purge_Stir(instrument::Instrument_Settings& s, const App_Globals& g,
                               Manual_Port& port, Countdowns& c, const std::string& purge,
                               const std::string& stir, const std::string& rpm);

// The one-second tick of the countdowns. While a run is in hand it does nothing (the counts
// wait, nothing is sent): false then.
bool Tick(instrument::Instrument_Settings& s, const App_Globals& g, Manual_Port& port,
          Countdowns& c);

// "Stop": the timer off, purge and stir off (and the rotation with the rotating electrode).
// False (nothing changed or sent) while a run is in hand.
bool Stop(instrument::Instrument_Settings& s, const App_Globals& g, Manual_Port& port,
          Countdowns& c);

// Relay1..Relay4 as bits 1, 2, 4, 8.
uint8_t Relay_Bits_Of(bool r1, bool r2, bool r3, bool r4);
// "Apply" of the relays: Relay_Bits and "Set_Bk_Pan_Relays". False (nothing sent) during a run.
bool Apply_Relays(instrument::Instrument_Settings& s, const App_Globals& g, Manual_Port& port,
                  uint8_t bits);

// "Apply" of the external input and output: "Set_Ext_E_In" and "Set_Ext_I_Out". False
// (nothing changed or sent) while a run is in hand: the external input adds to the waveform.
bool Apply_External(instrument::Instrument_Settings& s, const App_Globals& g, Manual_Port& port,
                    bool e_in, bool i_out);

// "Apply" of the cell stand and the accessory. Returns false (nothing changed or sent) during
// a run; otherwise stores HCB9_Setting and Cell_Stand_Type and posts "Read_RDE" (rotating
// electrode), "Read_HCB9" or "FW_Ver_N" (need-reply), refreshing the link text where the
// stand or the accessory went back to none.
bool Apply_Stand(instrument::Instrument_Settings& s, App_Globals& g, Manual_Port& port,
                 int16_t stand, bool hcb9);

// ---- the engineering window ----

// The lines of a "*.pelmo" list: each line a command name or a command file's path, line ends
// (LF or CR LF) and surrounding blanks removed, blank lines left out, at most Max_List_Lines.
// A line longer than Max_List_Line characters (no path is) refuses the list before more of it
// is held; so does a file that is not a regular file (a FIFO is never waited on).
// Each line keeps its line number in the file (1-based), so a check can name it.
constexpr size_t Max_List_Lines = 10000;
constexpr size_t Max_List_Line = 4096;
struct List_Line {
    size_t Number = 0;
    std::string Text;
};
struct Command_List {
    bool ok = false;
    std::string error; // why the list is refused
    std::vector<List_Line> lines;
};
Command_List Read_Command_List(std::istream& in);
Command_List Read_Command_List_File(const std::string& path);

// A command file named in a list is shown whole for editing: at most this many bytes.
constexpr size_t Max_Shown_File = 1u << 20;

// A list checked whole before any of it goes out: the lines to send, in order (built-in
// command names, and command files that read as a record), or, when a command file does not,
// the reason naming its line ("Line 4: " and the file's fault). A line that names neither a
// command nor an existing file is left out, as the sender always has.
struct List_Check {
    std::vector<std::string> Send;
    std::string Error; // empty when the whole list can go out
};
List_Check Check_Command_List(const std::vector<List_Line>& lines,
                              const instrument::Slot_Table_Type& slots);

// The data log's lines after a tick with "Auto Delete": beyond Trim_Above lines, the last
// Trim_Keep are kept.
constexpr size_t Trim_Above = 200;
constexpr size_t Trim_Keep = 99;
bool Needs_Trim(size_t lines);

} // namespace manual_io
