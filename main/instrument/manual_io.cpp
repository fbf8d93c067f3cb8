/*
 * Checks the manual-settings entries, turns each Apply into changes of the instrument settings
 * plus named commands posted through a Manual_Port, and reads and checks engineering command
 * lists. Every Apply, Tick and Stop first asks Run_In_Hand and returns early without touching
 * settings or port. Apply_Purge_Stir loads the Countdowns and switches their timer on. Tick then
 * counts them down, sending the off commands as each reaches zero, and Stop switches purge and
 * stir off at once. A list is read into numbered lines, then Check_Command_List decides which of
 * them go out.
 */
#include "instrument/manual_io.h"

#include "instrument/command_catalog.h"
#include "instrument/command_file.h"
#include "instrument/receiver.h"
#include "instrument/run_gate.h"
#include "instrument/run_start.h"
#include "records/exp_data.h"
#include "records/outside_file.h"
#include "techniques/para_check.h"

#include <algorithm>

#include <sys/stat.h>

namespace manual_io {

using instrument::Instrument_Settings;
using instrument::Stand_QDME_SMDE;
using instrument::Stand_RDE9;

const char* const Text_Potential_Range = "Error: Potential range: -3275 to +3275";
const char* const Text_Time_Range = "Error: Time range: 0 to 30000";
const char* const Text_RPM_Range = "Error: RPM range: 0, 50 to 10,000";

// Any kind other than 1 or 2 gets the rotation-rate rule. For kind 3, "30" fails because it is
// nonzero and below 50, while "0" and "50" pass. A text that converts sets value even when the
// range check then fails.
std::optional<std::string> Check_Entry(int kind, const std::string& text, long& value) {
    if (!para_check::Text_to_Int(text, value)) return para_check::Conversion_Message(text);
    switch (kind) {
    case 1:
        if (value < 0 || value > 30000) return std::string(Text_Time_Range);
        break;
    case 2:
        if (value < -3275 || value > 3275) return std::string(Text_Potential_Range);
        break;
    default:
        if (value != 0 && (value < 50 || value > 10000)) return std::string(Text_RPM_Range);
        break;
    }
    return std::nullopt;
}

bool Stir_Off_State(const Instrument_Settings& s) {
    return s.Cell_Stand_Type == Stand_QDME_SMDE;
}

namespace {

// Field -1 sets this refusal apart from the entry fields 1 to 4.
Apply_Failure refused_while_running() {
    return {-1, instrument::text_run_in_hand};
}

} // namespace

bool Run_In_Hand(const App_Globals& g) {
    return instrument::run_in_hand(g);
}

Apply_Failure Apply_Cell(Instrument_Settings&, App_Globals& g, Manual_Port& port, bool cell_on,
                         const std::string& potential, Exp_Data* window) {
    if (Run_In_Hand(g)) return refused_while_running();
    // Para_OK is set before the check, so a failed potential leaves it false and a passing one
    // leaves it true.
    g.Para_OK = true;
    long value = 0;
    if (auto message = Check_Entry(2, potential, value)) {
        g.Para_OK = false;
        return {1, *message};
    }
    // The range check keeps value within -3275..3275, so the int16_t casts lose nothing.
    if (window) window->EXParameters.End_E = static_cast<int16_t>(value);
    g.Cell_E = static_cast<int16_t>(value);
    port.Send(cell_on ? "Cell_on_Static" : "Cell_Off_New", false);
    return {};
}

Apply_Failure Apply_Purge_Stir(Instrument_Settings& s, const App_Globals& g, Manual_Port& port,
                               Countdowns& c, const std::string& purge, const std::string& stir,
                               const std::string& rpm) {
    if (Run_In_Hand(g)) return refused_while_running();
    long purge_s = 0, stir_s = 0, rate = 0;
    if (auto m = Check_Entry(1, purge, purge_s)) return {2, *m};
    if (auto m = Check_Entry(1, stir, stir_s)) return {3, *m};
    if (auto m = Check_Entry(3, rpm, rate)) return {4, *m};

    c.Purge_Count = static_cast<int16_t>(purge_s);
    // Purge runs only with its box checked and a count above 0. A checked box with purge "0"
    // leaves Purge_On false.
    s.Purge_On = c.Purge_Box && c.Purge_Count > 0;
    c.Stir_Count = static_cast<int16_t>(stir_s);
    const bool stir_on = c.Stir_Box && c.Stir_Count > 0;
    // With the mercury-drop stand the stir line is inverted, so stir wanted (true) is stored as
    // false.
    s.Stir_On = s.Cell_Stand_Type == Stand_QDME_SMDE ? !stir_on : stir_on;
    // When both counts are 0 nothing is sent and Timer_On keeps its previous value.
    if (c.Purge_Count > 0 || c.Stir_Count > 0) {
        c.Timer_On = true;
        port.Send("Set_Purge_and_Stir", false);
        // The rotation rate is stored and sent only with the stir box checked, so an entered rate
        // is otherwise dropped.
        if (s.Cell_Stand_Type == Stand_RDE9) {
            if (c.Stir_Box) {
                s.RDE_RPM = static_cast<int16_t>(rate);
                port.Send("RDE_RPM", false);
            }
            if (c.Purge_Box) port.Send("RDE_Purge_ON", false);
        }
    }
    return {};
}

bool Tick(Instrument_Settings& s, const App_Globals& g, Manual_Port& port, Countdowns& c) {
    if (Run_In_Hand(g)) return false;
    bool ended = false;
    // A count of 3 ends on the third tick. A count of 0, or an unchecked box, is not counted.
    if (c.Stir_Box && c.Stir_Count >= 1) {
        if (--c.Stir_Count == 0) {
            ended = true;
            c.Stir_Box = false;
            s.Stir_On = Stir_Off_State(s);
            if (s.Cell_Stand_Type == Stand_RDE9) {
                s.RDE_RPM = 0;
                port.Send("RDE_RPM", false);
            }
        }
    }
    if (c.Purge_Box && c.Purge_Count >= 1) {
        if (--c.Purge_Count == 0) {
            ended = true;
            c.Purge_Box = false;
            s.Purge_On = false;
            if (s.Cell_Stand_Type == Stand_RDE9) port.Send("RDE_Purge_Off", false);
        }
    }
    // Other stands learn both new states from a single "Set_Purge_and_Stir" after either count
    // ended. The rotating electrode got its own commands above.
    if (ended && s.Cell_Stand_Type != Stand_RDE9) port.Send("Set_Purge_and_Stir", false);
    // A count whose box was unchecked meanwhile no longer runs: the timer would tick forever.
    const bool purge_left = c.Purge_Box && c.Purge_Count > 0;
    const bool stir_left = c.Stir_Box && c.Stir_Count > 0;
    if (!purge_left && !stir_left) c.Timer_On = false;
    return true;
}

// Only the timer and the purge and stir states change; the boxes and their counts are left as they
// are.
bool Stop(Instrument_Settings& s, const App_Globals& g, Manual_Port& port, Countdowns& c) {
    if (Run_In_Hand(g)) return false;
    c.Timer_On = false;
    s.Stir_On = Stir_Off_State(s);
    s.Purge_On = false;
    port.Send("Set_Purge_and_Stir", false);
    if (s.Cell_Stand_Type == Stand_RDE9) {
        s.RDE_RPM = 0;
        port.Send("RDE_RPM", false);
        port.Send("RDE_Purge_Off", false);
    }
    return true;
}

// For example, relays 1 and 3 on give 1 | 4 = 5.
uint8_t Relay_Bits_Of(bool r1, bool r2, bool r3, bool r4) {
    return static_cast<uint8_t>((r1 ? 1 : 0) | (r2 ? 2 : 0) | (r3 ? 4 : 0) | (r4 ? 8 : 0));
}

bool Apply_Relays(Instrument_Settings& s, const App_Globals& g, Manual_Port& port, uint8_t bits) {
    if (Run_In_Hand(g)) return false;
    s.Relay_Bits = bits;
    port.Send("Set_Bk_Pan_Relays", false);
    return true;
}

bool Apply_External(Instrument_Settings& s, const App_Globals& g, Manual_Port& port, bool e_in,
                    bool i_out) {
    if (Run_In_Hand(g)) return false;
    s.Ext_E_In = e_in;
    s.Ext_I_Out = i_out;
    port.Send("Set_Ext_E_In", false);
    port.Send("Set_Ext_I_Out", false);
    return true;
}

bool Apply_Stand(Instrument_Settings& s, App_Globals& g, Manual_Port& port, int16_t stand,
                 bool hcb9) {
    if (Run_In_Hand(g)) return false;
    if (hcb9) {
        g.HCB9_Setting = 1;
    } else {
        // The link text is refreshed only when the accessory goes from on to off.
        if (g.HCB9_Setting == 1) port.Show_Link_Status();
        g.HCB9_Setting = 0;
    }
    // An out-of-range stand takes the nearest end: 5 becomes 2 and -1 becomes 0.
    s.Cell_Stand_Type = std::clamp<int16_t>(stand, 0, 2);
    if (s.Cell_Stand_Type == Stand_RDE9) port.Send("Read_RDE", false);
    // Only "FW_Ver_N" is sent wanting a reply.
    if (g.HCB9_Setting == 1)
        port.Send("Read_HCB9", false);
    else
        port.Send("FW_Ver_N", true);
    // With the rotating electrode the link text is not refreshed here.
    if (s.Cell_Stand_Type != Stand_RDE9) port.Show_Link_Status();
    return true;
}

namespace {

// Blank lines do not count toward Max_List_Lines. Any reader result other than a line or the end
// discards the lines already kept and leaves ok false.
Command_List Read_List_Lines(outside::Line_Reader& reader) {
    Command_List list;
    std::string line;
    while (list.lines.size() < Max_List_Lines) {
        const outside::Line_Reader::Next next = reader.next(line);
        if (next == outside::Line_Reader::Next::End) break;
        if (next != outside::Line_Reader::Next::Line) {
            list.lines.clear();
            list.error = next == outside::Line_Reader::Next::Too_Long
                             ? "line " + std::to_string(reader.line_number()) + " is too long"
                             : outside::Status_Text(outside::Status::Read_Error);
            return list;
        }
        const auto first = line.find_first_not_of(" \t\r\n");
        if (first == std::string::npos) continue;
        const auto last = line.find_last_not_of(" \t\r\n");
        // The kept line number is the reader's own, so skipped blank lines do not shift it. " cmd
        // \r" is stored as "cmd".
        list.lines.push_back({reader.line_number(), line.substr(first, last - first + 1)});
    }
    // ok is also set when the loop stopped at Max_List_Lines with more of the input unread.
    list.ok = true;
    return list;
}

} // namespace

Command_List Read_Command_List(std::istream& in) {
    outside::Line_Reader reader(in, Max_List_Line);
    return Read_List_Lines(reader);
}

Command_List Read_Command_List_File(const std::string& path) {
    outside::Regular_File file;
    const outside::Status status = file.open(path);
    if (status != outside::Status::Ok) {
        Command_List list;
        // The list stays refused (ok false) and carries the open's status text.
        list.error = outside::Status_Text(status, file.why());
        return list;
    }
    outside::Line_Reader reader(file, Max_List_Line);
    return Read_List_Lines(reader);
}

List_Check Check_Command_List(const std::vector<List_Line>& lines,
                              const instrument::Slot_Table_Type& slots) {
    List_Check check;
    for (const List_Line& l : lines) {
        // Built-in command names are taken first, before the text is tried as a path.
        if (instrument::Find_Command(l.Text) >= 0) {
            check.Send.push_back(l.Text);
            continue;
        }
        struct stat st {};
        // A text that stat cannot find is skipped without an error.
        if (::stat(l.Text.c_str(), &st) != 0) continue; // no such file: left out
        instrument::Link_Buf buf;
        std::string error;
        // The file is read into buf only to prove it reads. One failure empties Send, so none of
        // the list goes out.
        if (!instrument::Read_Send_File(l.Text, slots, buf, error)) {
            check.Send.clear();
            check.Error = "Line " + std::to_string(l.Number) + ": " + error;
            return check;
        }
        check.Send.push_back(l.Text);
    }
    return check;
}

// For example, 201 lines need trimming and 200 do not.
bool Needs_Trim(size_t lines) {
    return lines > Trim_Above;
}

} // namespace manual_io
