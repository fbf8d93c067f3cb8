/*
 * Builds the command records the link sends to the instrument: run set-up, cell on, stop lists,
 * aborts, stored alarm lists, the IR-compensation test and the multi-channel acquisition records.
 * Each Build_ function reads its operands from a Record_Sources, writes a Link_Buf through a
 * Record_Writer and returns what the writer's finish() returns. Any notes for the log and status
 * line go into Build_Notes. Functions that need the run's window ask Run_Window first and return
 * false when it gives nothing. Stored lists go through Stored_List, which back-fills their length
 * word. Run_Records() is state shared across builds: Cell_end reads its CB_E_ choices, Gal_Cell_ON
 * writes DSCP_Range and ir_comp writes IRC_Test.
 */
#include "instrument/list_records.h"

#include "instrument/acquisition_records.h"
#include "instrument/run_record_support.h"
#include "records/golb_var.h"
#include "records/technique_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace instrument {

namespace {

using namespace golb;

// Events the stored lists ask the instrument to report.
constexpr int Event_Quiet_Over = 101;
// Events 101 to 105 are the ones end_mark.cpp sorts held messages by; 104 is the one the stop
// lists ask for at the run's end.
constexpr int Event_Deposition_Over = 102;
constexpr int Event_Drops_Over = 103;
constexpr int Event_Run_Over = 104;
constexpr int Event_Between_Runs_Over = 105;
constexpr int Event_Incubation_Start = 106;
constexpr int Event_Incubation_End = 107;

// Indexed by cell_of's result, which is always 0..2, so cell_notes stays inside these three texts.
constexpr const char* k_cell_texts[] = {"Ext. Cell is ON", "Int. Dummy cell (10M) is On",
                                        "Int. Dummy cell (10K) is On"};

// Chooses the longer measure-start list in Build_TFunc_MS_Start; any other MCCA trigger mode gets
// the short one.
bool is_mcca_fast(const Exp_Data& w) {
    return w.EXParameters.Tech == Tech_MCCA && w.MCCAParameters.Ext_Trigger_Mode == 1;
}

// The channel-1 gain block the instrument records send: the record's first block where the
// technique sends gains, else null (the gains 0 and the filter pair of index 0).
const Gain_Filter_Cap* run_gain(const Exp_Data& w) {
    const int tech = w.EXParameters.Tech;
    return technique::has(tech, technique::Sends_Gains) ? technique::gain_blocks(w, tech)[0]
                                                        : nullptr;
}

// The techniques whose gains "Gain_Filt_irc" sends and whose potentials "Cell_end" takes: those
// that take IR compensation but NP (neither record is sent by the program).
bool irc_but_np(int tech) {
    return technique::has(tech, technique::IRC_In_Run) && tech != Tech_NP;
}

// Gains and filter index of a block, zeros and index 0 without one.
struct Gains {
    Gain_Filter_Cap Block;
    int Filter_Index = 0;
};

// Lets callers pass null and still write a full gain group; the default block and index 0 are what
// go out then.
Gains gains_of(const Gain_Filter_Cap* block) {
    Gains g;
    if (block) {
        g.Block = *block;
        // Kept apart because filter_pair takes the index rather than the block.
        g.Filter_Index = block->Filter_Index;
    }
    return g;
}

// 0 with the QDME mercury-drop stand, else 1.
int stand_byte(const Record_Sources& s) {
    return s.Settings.Cell_Stand_Type == Stand_QDME_SMDE ? 0 : 1;
}

// Each byte comes from a manual I/O window check and goes into every set-up record that calls it,
// so toggling the check changes them all at once.
int ext_e_in_byte(const Record_Sources& s) {
    return s.Settings.Ext_E_In ? 75 : 76;
}
int ext_i_out_byte(const Record_Sources& s) {
    return s.Settings.Ext_I_Out ? 44 : 45;
}

// The end byte after the code 68: 0 leaves the cell off.
int end_byte(const Exp_Data& w) {
    // End_State 1, 2 and 3 all give 1; only 0 gives 0. End_Potential reads the same field, so
    // End_State 0 sends potential 0 with byte 0.
    return w.EXParameters.End_State == 0 ? 0 : 1;
}

// Adds nothing unless HCB9_Setting is 1, so the record is four bytes shorter without the
// accessory.
void hcb9_off(Record_Writer& w, const Record_Sources& s) {
    if (s.Globals.HCB9_Setting == 1) w.bytes({96, 4, 0, 0});
}

// Two 4-byte groups, only with HCB9_Setting 1, as in hcb9_off.
void hcb9_on(Record_Writer& w, const Record_Sources& s) {
    if (s.Globals.HCB9_Setting == 1) w.bytes({96, 4, 171, 0, 96, 5, 0, 0});
}

// A record whose payload never varies; code chooses the record type.
bool fixed(Link_Buf& buf, int32_t code, std::initializer_list<int> bytes) {
    Record_Writer w(buf, code);
    w.bytes(bytes);
    return w.finish();
}

// A stored operation list: 57, slot pair, the word of L, then the list the caller writes.
class Stored_List {
public:
    // Writes the five header bytes: 57, the two slot bytes from the slot table and a zero length
    // word that finish() overwrites.
    Stored_List(Link_Buf& buf, const Record_Sources& s, int slot) : w_(buf, Code_Record) {
        w_.byte(57);
        Put_Slot_Pair(w_, s.Settings, slot);
        w_.word(0); // L, filled in by finish()
    }
    Record_Writer& list() { return w_; }
    // The length word sits at offset 3, after 57 and the slot pair, and holds the bytes after the
    // header. For the list {88, 101}, end is 7 and L is 2. The writer is moved back to end so
    // finish() sees the whole record.
    bool finish() {
        const int end = w_.position();
        w_.seek(3).word(end - 5).seek(end);
        return w_.finish();
    }

private:
    Record_Writer w_;
};

bool stored(Link_Buf& buf, const Record_Sources& s, int slot, std::initializer_list<int> bytes) {
    Stored_List l(buf, s, slot);
    l.list().bytes(bytes);
    return l.finish();
}

// A stored list of two bytes, 88 and the event number the instrument reports when the list runs.
bool alarm(Link_Buf& buf, const Record_Sources& s, int slot, int event) {
    return stored(buf, s, slot, {88, event});
}

// Bytes 0-33 of the set-up lists of the open-circuit, rest-potential, galvanostatic and data-
// acquisition techniques.
void setup_head(Record_Writer& w, int h, int byte6, int g, int a) {
    // Only positions 1, 6, 30 and 33 vary. The callers pass (22, 42, 249, 1) for rest potential,
    // (22, 42, 252, 1) for open circuit, (21, 42, 252, 1) for galvanostatic and (22, 43, 249, 2)
    // for data acquisition.
    w.bytes({49, h, 9,  0, 0, 0,  byte6, 7, 0,  0, 0,  76, 51, 0, 0,  0,  0,
             0,  0, 81, 0, 0, 23, 0,     0, 85, 0, 25, 0,  10, g, 80, 78, a});
}

int range_byte(int16_t range_choice) {
    // A choice of 0 gives 1; any other value gives 10.
    return range_choice == 0 ? 1 : 10;
}

void cell_notes(Build_Notes& notes, int cell) {
    // The same text goes to the link log and the status line.
    const std::string text = k_cell_texts[cell];
    notes.Log_Lines.push_back(text);
    notes.Status_Text = text;
}

// The window's cell 0..2; any other value is taken as the external cell.
int cell_of(const Exp_Data& w) {
    // For example, a Cell of 5 gives 0: the external-cell bytes and the text "Ext. Cell is ON".
    const int cell = w.EXParameters.Cell;
    return (cell >= 0 && cell <= 2) ? cell : 0;
}

} // namespace

// ---- state ---------------------------------------------------------------------------------

Run_Record_State& Run_Records() {
    // One state for the program, built on first use; Reset_Run_Records assigns a default one over
    // it, clearing DSCP_Range and IRC_Test too.
    static Run_Record_State state;
    return state;
}

void Reset_Run_Records() {
    Run_Records() = Run_Record_State();
}

// ---- potentials and ranges -----------------------------------------------------------------

Run_Potentials Run_Potentials_Of(const Exp_Data& w) {
    const int tech = w.EXParameters.Tech;
    const technique::Row& r = technique::row(tech);
    // MCA's lists are its own records; the cell and stop lists leave its potential 0.
    if (tech == Tech_MCA || !r.initial_potential) return {};
    // The row's accessors take a non-const Exp_Data and return pointers into it; here the values
    // are only read.
    Exp_Data& m = const_cast<Exp_Data&>(w);
    return {*r.initial_potential(m), *r.final_potential(m)};
}

// For example, End_State 3 with End_E 250 gives 250, and End_State 1 gives the technique's initial
// potential. Any state other than 1 to 3 gives 0, as do techniques Run_Potentials_Of leaves at
// zero.
int16_t End_Potential(const Exp_Data& w) {
    const Run_Potentials e = Run_Potentials_Of(w);
    switch (w.EXParameters.End_State) {
    case 1:
        return e.Initial;
    case 2:
        return e.Final;
    case 3:
        return w.EXParameters.End_E;
    default:
        return 0;
    }
}

int16_t DSCP_Current_Range(const DSCPParameters& p) {
    // Both steps are widened to int before abs, so a step of −32768 does not overflow.
    const int m =
        std::max(std::abs(static_cast<int>(p.I_Step1)), std::abs(static_cast<int>(p.I_Step2)));
    // Both steps zero give range 0 before the unit is looked at.
    if (m == 0) return 0;
    double u = 0;
    switch (p.I_Unit) {
    case 0:
        u = 1e-3;
        break;
    case 1:
        u = 1e-6;
        break;
    case 2:
        u = 1e-9;
        break;
    case 3:
        u = 1e-12;
        break;
    default:
        // An unknown unit makes i 0, which fails the lower bound below and gives 0.
        u = 0;
        break;
    }
    // Only 0, 1, 2 or 4 come out. For example, steps −500 and 200 in unit 1 give i = 5e-4 A, above
    // 0.000327, so range 4. A step of 10 in unit 2 gives 1e-8 A, at most 3.2e-8, so range 0.
    const double i = m * u;
    // A current below 1e-10 A or above 0.032 A gives range 0, as the smallest does.
    if (i < 1e-10 || i > 0.032) return 0;
    if (i > 0.000327) return 4;
    if (i > 3.2e-6) return 2;
    if (i > 3.2e-8) return 1;
    return 0;
}

// ---- initial conditions and channel 2 ------------------------------------------------------

bool Build_Init_Cond_New(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    // s.Running is dereferenced only after Run_Window has passed.
    if (!Run_Window(s, notes, "Init_Cond_New")) return false;
    Exp_Data& run = *s.Running;
    const int16_t tech = run.EXParameters.Tech;
    // The flag is cleared in the running window itself, so Build_Gain_Filt_irc, which reads the
    // same window later, sends no resistance either.
    if (!technique::has(tech, technique::IRC_In_Run)) run.EXParameters.IRC.Apply = false;
    const int16_t e_init = Run_Potentials_Of(run).Initial;
    // The workspace potential follows the record just built, even when finish() later fails.
    s.Globals.Cell_E = e_init;

    const IRCParameters& irc = run.EXParameters.IRC;
    const Gains g = gains_of(run_gain(run));
    const bool cpe = tech == Tech_CPE;
    const bool knock_tech = (tech == Tech_NP && run.NPParameters.NP_Type != 0) ||
                            (tech == Tech_DP && run.DPParameters.DP_Type != 0) ||
                            (tech == Tech_SCP && run.SCPParameters.SCP_Type != 0);
    const int slot = s.Globals.Run_Slot;
    // An out-of-range Run_Slot reads as no knock rather than indexing Stand_Params.
    const bool knock_on = slot >= 0 && slot < App_Globals::Slot_Count &&
                          s.Globals.Stand_Params[static_cast<size_t>(slot)].Knock;
    const bool two_channels = technique::has(tech, technique::Second_Channel);

    Record_Writer w(buf, Code_Record);
    // CPE puts 21 in the second byte and every other technique puts 22.
    w.byte(49).byte(cpe ? 21 : 22).bytes({9, 0, 0, 0, 42, 7, 0}).e_word(e_init);
    w.byte(ext_e_in_byte(s)).bytes({25, 0}).gain_bytes(g.Block, false).bytes({14, 0});
    // The 32-bit resistance is 0 whenever compensation is not applied, whatever User_R holds.
    w.byte(g.Block.Gain3).bytes({51, 0}).byte(irc.Cap_Index).le32(irc.Apply ? irc.User_R : 0);
    w.bytes({81, 0, 0, 23, 0, 0, 85});
    // CPE sends its Stab_Cap here. Other techniques send Cap_Index only when compensation applies,
    // else 0.
    w.byte(cpe ? run.CPEParameters.Stab_Cap : (irc.Apply ? irc.Cap_Index : 0));
    w.bytes({80, 78, 0, 12, 0}).filter_pair(g.Filter_Index).bytes({20, 0, 7});
    // This uses the same rule as channel2_setup: 83 only for MCCA with Ch2_Same 1.
    w.byte(tech == Tech_MCCA && run.MCCAParameters.Ch2_Same == 1 ? 83 : 84);
    w.byte(32).byte(stand_byte(s)).bytes({33, 1}).byte(ext_i_out_byte(s)).byte(89);
    // The knock byte needs both a technique variant with a non-zero type and the slot's Knock
    // flag. The byte after 95 is 3 for two-channel techniques, else 1.
    w.byte(knock_tech && knock_on ? 1 : 0).byte(95).byte(two_channels ? 3 : 1);
    return w.finish();
}

namespace {

// The channel-2 set-up after its head bytes: potential, gains, IR off, filter, follow byte.
bool channel2_setup(Record_Writer& w, int16_t e2, const Gains& g, int16_t ch2_same) {
    // Channel 2 repeats channel 1's groups with the channel byte 1. Callers write the record's
    // head first (49, or 49 and 22), and this writes the rest and finishes the record.
    w.bytes({9, 1}).e_word(e2).bytes({25, 1}).gain_bytes(g.Block, false);
    w.bytes({14, 1}).byte(g.Block.Gain3);
    w.bytes({81, 1, 0, 23, 1, 0, 12, 1}).filter_pair(g.Filter_Index).bytes({20, 1, 7});
    w.byte(ch2_same == 1 ? 83 : 84).bytes({95, 3});
    return w.finish();
}

} // namespace

bool Build_Init_MCCV_C2(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const Exp_Data* run = Run_Window(s, notes, "Init_MCCV_C2");
    if (!run) return false;
    const MCCVParameters& p = run->MCCVParameters;
    Record_Writer w(buf, Code_Record);
    w.byte(49);
    // MCCV always sends its own second gain block and potential.
    return channel2_setup(w, p.E_Ch2, gains_of(&p.Gain_Filter2), p.Ch2_Same);
}

bool Build_Init_Cond_New_C2(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const Exp_Data* run = Run_Window(s, notes, "Init_Cond_New_C2");
    if (!run) return false;
    const MCCAParameters& p = run->MCCAParameters;
    const bool mcca = run->EXParameters.Tech == Tech_MCCA;
    Record_Writer w(buf, Code_Record);
    w.bytes({49, 22});
    // For a technique other than MCCA, potential 0 and zero gains go out. Ch2_Same is still read
    // from MCCAParameters.
    return channel2_setup(w, mcca ? p.E_Ch2 : 0, gains_of(mcca ? &p.Gain_Filter2 : nullptr),
                          p.Ch2_Same);
}

bool Build_Gain_Filt_irc(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const Exp_Data* run = Run_Window(s, notes, "Gain_Filt_irc");
    if (!run) return false;
    const int16_t tech = run->EXParameters.Tech;
    // NP, and techniques without IR compensation in the run, send zero gains and filter index 0
    // through a null block.
    const Gains g = gains_of(irc_but_np(tech) ? run_gain(*run) : nullptr);
    const IRCParameters& irc = run->EXParameters.IRC;
    Record_Writer w(buf, Code_Record);
    w.bytes({49, 25, 0}).gain_bytes(g.Block, false).bytes({14, 0}).byte(g.Block.Gain3);
    w.bytes({12, 0}).filter_pair(g.Filter_Index).bytes({23, 0, 0, 51});
    w.byte(irc.System_Calc ? 1 : 0).byte(irc.Cap_Index).le32(irc.Apply ? irc.User_R : 0);
    return w.finish();
}

// ---- cell on ---------------------------------------------------------------------------------

bool Build_Cell_On_New(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const Exp_Data* run = Run_Window(s, notes, "Cell_On_New");
    if (!run) return false;
    const int16_t tech = run->EXParameters.Tech;
    // Channel 2 too for the two-channel techniques but MCA, whose channels its own records
    // set up.
    const bool two_channels = technique::has(tech, technique::Second_Channel) && tech != Tech_MCA;
    const int cell = cell_of(*run);
    Record_Writer w(buf, Code_Record);
    // With the external cell, four 86 groups come first, then 68 with the channel count, then the
    // HCB9 bytes when the accessory is set.
    if (cell == 0) {
        w.bytes({49, 86, 0, 0, 0, 86, 1, 0, 0, 86, 2, 0, 0, 86, 3, 0, 0, 68, two_channels ? 3 : 1});
        hcb9_on(w, s);
    } else {
        const int dummy = cell == 1 ? 0 : 1; // 10 MΩ or 10 kΩ
        w.bytes({49, 68, 0, 86, 0, 1, dummy});
        // The second 86 group, for channel 2, is added only for two-channel techniques; the dummy
        // byte is the same as channel 1's.
        if (two_channels) w.bytes({86, 1, 1, dummy});
    }
    // The notes are added only when the record finished, so a failed record logs nothing.
    if (!w.finish()) return false;
    cell_notes(notes, cell);
    return true;
}

bool Build_CPE_W1_On(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const Exp_Data* run = Run_Window(s, notes, "CPE_W1_On");
    if (!run) return false;
    const int cell = cell_of(*run);
    Stored_List l(buf, s, Slot_W1_On);
    if (cell == 0) {
        l.list().bytes({18, 0, 82, 0, 1});
        hcb9_on(l.list(), s);
    } else {
        // With a dummy cell no HCB9 bytes are written; the last byte picks the dummy, as in
        // Build_Cell_On_New.
        l.list().bytes({86, 0, 1, cell == 1 ? 0 : 1});
    }
    if (!l.finish()) return false;
    cell_notes(notes, cell);
    return true;
}

bool Build_CPE_Aux_Ref_ON(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const Exp_Data* run = Run_Window(s, notes, "CPE_Aux_Ref_ON");
    if (!run) return false;
    // The external cell gets one fixed record and either dummy cell gets another.
    if (cell_of(*run) == 0) return fixed(buf, Code_Record, {49, 16, 0, 30, 0});
    return fixed(buf, Code_Record, {49, 68, 0});
}

// The same slot as Build_CPE_W1_On, with a fixed list that does not read the run's window.
bool Build_MCCA_W1_On(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    return stored(buf, s, Slot_W1_On, {17, 0, 31, 0, 19, 0, 82, 0, 0});
}

bool Build_OpenC_Cell_ON(const Record_Sources&, Link_Buf& buf, Build_Notes&) {
    return fixed(buf, Code_Record,
                 {49, 1, 2, 0, 0, 0, 31, 0, 19, 0, 16, 0, 82, 0, 1, 1, 2, 0, 0, 0});
}

bool Build_Gal_Cell_ON(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const Exp_Data* run = Run_Window(s, notes, "Gal_Cell_ON");
    if (!run) return false;
    Record_Writer w(buf, Code_Record);
    w.bytes({49, 1,  2, 0,  0, 0, 31, 0, 16, 0, 1, 2,  0, 0, 0,
             79, 18, 0, 82, 0, 1, 1,  2, 0,  0, 0, 25, 0, 1, 247});
    // Only DSCP appends a current range, computed from its two steps.
    if (run->EXParameters.Tech == Tech_DSCP) {
        const int16_t range = DSCP_Current_Range(run->DSCPParameters);
        w.bytes({81, 0}).byte(range);
        if (!w.finish()) return false;
        // The range is kept only after finish() succeeds, so a failed record leaves the earlier
        // value.
        Run_Records().DSCP_Range = range;
    } else if (!w.finish()) {
        return false;
    }
    notes.Log_Lines.push_back("* Cell is ON");
    notes.Status_Text = "Cell is ON";
    return true;
}

bool Build_DA_Cell_ON(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const Exp_Data* run = Run_Window(s, notes, "DA_Cell_ON");
    if (!run) return false;
    Record_Writer w(buf, Code_Record);
    w.bytes({49, 1, 2, 0, 0, 0, 82, 0, 1});
    // Channel 2's group is added only when the window has Ch2_On set.
    if (run->DAParameters.Ch2_On) w.bytes({82, 1, 1});
    return w.finish();
}

// ---- stop lists ------------------------------------------------------------------------------

bool Build_TFunc_Stop(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const Exp_Data* run = Run_Window(s, notes, "TFunc_Stop");
    if (!run) return false;
    Stored_List l(buf, s, Slot_Stop);
    Record_Writer& w = l.list();
    // The potential and the byte after 68 both follow End_State. For example, End_State 2 sends
    // the final potential with byte 1.
    w.bytes({7, 0}).e_word(End_Potential(*run)).byte(68).byte(end_byte(*run));
    w.bytes({58, 32}).byte(stand_byte(s)).bytes({33, 1, 38, 86, 0, 0, 0, 86, 1, 0, 0, 89, 0, 22});
    // Event 104 is the end of the run's time line that end_mark.cpp holds back while a run is
    // active.
    w.bytes({88, Event_Run_Over});
    hcb9_off(w, s);
    return l.finish();
}

bool Build_TFunc_CPE_Stop(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const Exp_Data* run = Run_Window(s, notes, "TFunc_CPE_Stop");
    if (!run) return false;
    Stored_List l(buf, s, Slot_Stop);
    Record_Writer& w = l.list();
    w.bytes({80, 7, 0}).e_word(End_Potential(*run)).byte(68).byte(end_byte(*run));
    w.bytes({58, 38, 78, 0, 22, 88, Event_Run_Over});
    hcb9_off(w, s);
    return l.finish();
}

bool Build_TFunc_CPE_Stop1(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const Exp_Data* run = Run_Window(s, notes, "TFunc_CPE_Stop1");
    if (!run) return false;
    Stored_List l(buf, s, Slot_Stop);
    Record_Writer& w = l.list();
    // Unlike Build_TFunc_CPE_Stop, this list asks for no event at its end.
    w.bytes({31, 0, 19, 0, 19, 1, 17, 0, 82, 0, 0, 82, 1, 0, 80, 7, 0});
    w.e_word(End_Potential(*run)).byte(68).byte(end_byte(*run)).bytes({58, 38, 78, 0, 22});
    hcb9_off(w, s);
    return l.finish();
}

bool Build_DA_TFunc_Stop(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    return stored(buf, s, Slot_Stop, {82, 0, 0, 58, 38, 88, Event_Run_Over});
}

bool Build_Gal_Stop(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    return stored(buf, s, Slot_Gal_Stop, {31, 0, 19, 0, 17, 0, 82, 0, 0, 80, 68, 0, 58, 38, 78, 0});
}

bool Build_OpenC_Stop(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    return stored(buf, s, Slot_OpenC_Stop, {17, 0, 82, 0, 0, 58, 38, 68, 0});
}

bool Build_Cell_end(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const Exp_Data* run = Run_Window(s, notes, "Cell_end");
    if (!run) return false;
    const int16_t tech = run->EXParameters.Tech;
    // CA takes its two step potentials, other techniques with IR compensation but NP take their
    // run potentials, and the rest stay at 0.
    Run_Potentials e{};
    if (tech == Tech_CA)
        e = {run->CAParameters.E_Step1, run->CAParameters.E_Step2};
    else if (irc_but_np(tech))
        e = Run_Potentials_Of(*run);
    const Run_Record_State& form = Run_Records();
    int16_t end = 0;
    // The choices are checked in order: initial, final, then End_E; none set sends 0. For example,
    // CA with E_Step2 300 and CB_E_fe sends 300.
    if (form.CB_E_ie)
        end = e.Initial;
    else if (form.CB_E_fe)
        end = e.Final;
    else if (form.CB_E_any)
        end = run->EXParameters.End_E;
    Stored_List l(buf, s, Slot_Stop);
    // The cell byte comes from CB_E_Cell_Off, not from End_State as in the other stop lists.
    l.list().bytes({7, 0}).e_word(end).byte(68).byte(form.CB_E_Cell_Off ? 0 : 1).bytes({89, 0});
    return l.finish();
}

// ---- end of run and abort ----------------------------------------------------------------------

bool Build_CPE_Exit_on_Condition(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const Exp_Data* run = Run_Window(s, notes, "CPE_Exit_on_Condition");
    if (!run) return false;
    Record_Writer w(buf, Code_Record);
    // This is a direct record with no slot, where Build_TFunc_CPE_Stop stores a list of the same
    // shape.
    w.bytes({49, 80, 7, 0}).e_word(End_Potential(*run)).byte(68).byte(end_byte(*run));
    w.bytes({34, 38, 78, 0, 22});
    hcb9_off(w, s);
    return w.finish();
}

bool Build_CPE_Exit_on_Condition1(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const Exp_Data* run = Run_Window(s, notes, "CPE_Exit_on_Condition1");
    if (!run) return false;
    Record_Writer w(buf, Code_Record);
    w.bytes({49, 31, 0, 19, 0, 19, 1, 17, 0, 82, 0, 0, 82, 1, 0, 80, 7, 0});
    w.e_word(End_Potential(*run)).byte(68).byte(end_byte(*run)).bytes({34, 38, 78, 0, 22});
    hcb9_off(w, s);
    return w.finish();
}

bool Build_EC_Abort_New(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    Record_Writer w(buf, Code_Record);
    // Only the stand byte and the HCB9 bytes vary; the rest is fixed.
    w.bytes({49, 68, 0, 34, 38, 32}).byte(stand_byte(s));
    w.bytes({33, 1, 86, 0, 0, 0, 86, 1, 0, 0, 89, 0, 95, 1, 22});
    hcb9_off(w, s);
    return w.finish();
}

bool Build_CPE_Abort_New(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    Record_Writer w(buf, Code_Record);
    w.bytes({49, 31, 0, 19, 0, 19, 1, 17, 0, 82, 0, 0, 82, 1, 0, 80, 68, 0, 34, 38, 78, 0, 22});
    hcb9_off(w, s);
    return w.finish();
}

bool Build_Gal_Abort(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    Record_Writer w(buf, Code_Record);
    w.bytes({49, 31, 0, 19, 0, 19, 1, 17, 0, 82, 0, 0, 82, 1, 0, 34, 38, 68, 0, 80, 78, 0, 32});
    w.byte(stand_byte(s)).bytes({33, 1, 86, 0, 0, 0});
    return w.finish();
}

bool Build_OpenC_Abort(const Record_Sources&, Link_Buf& buf, Build_Notes&) {
    return fixed(buf, Code_Record, {49, 17, 0, 82, 0, 0, 34, 38, 68, 0});
}

bool Build_DA_Abort(const Record_Sources&, Link_Buf& buf, Build_Notes&) {
    return fixed(buf, Code_Record, {49, 34, 82, 0, 0, 82, 1, 0, 38});
}

// ---- measurement start, alarms and knock ---------------------------------------------------

bool Build_TFunc_MS_Start(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const Exp_Data* run = Run_Window(s, notes, "TFunc_MS_Start");
    if (!run) return false;
    // Fast-trigger MCCA adds its channel switching to the two start bytes.
    if (is_mcca_fast(*run))
        return stored(buf, s, Slot_Measure_Start,
                      {37, 56, 21, 16, 0, 30, 0, 18, 0, 18, 1, 82, 0, 1, 82, 1, 1});
    return stored(buf, s, Slot_Measure_Start, {37, 56});
}

bool Build_Gal_MS_Start(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    return stored(buf, s, Slot_Measure_Start, {56, 37});
}

bool Build_ms_start(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    return stored(buf, s, Slot_Measure_Start, {56});
}

bool Build_Set_Alarm_QT(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    return alarm(buf, s, Slot_Alarm_QT, Event_Quiet_Over);
}

bool Build_Set_Alarm_DPT(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    // After the event, this list adds 33, 1, 32 and the stand byte.
    return stored(buf, s, Slot_Alarm_DPT, {88, Event_Deposition_Over, 33, 1, 32, stand_byte(s)});
}

bool Build_Set_Alarm_PRD(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    return alarm(buf, s, Slot_Alarm_PRD, Event_Drops_Over);
}

bool Build_Set_Alarm_BetExp(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    return alarm(buf, s, Slot_Alarm_BetExp, Event_Between_Runs_Over);
}

bool Build_Set_Alarm_PTKSCA_QT_Start(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    // The incubation start and end alarms use their own slots and events 106 and 107.
    return alarm(buf, s, Slot_Incubation_Start, Event_Incubation_Start);
}

bool Build_Set_Alarm_PTKSCA_QT_End(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    return alarm(buf, s, Slot_Incubation_End, Event_Incubation_End);
}

bool Build_TFunc_Knock(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    return stored(buf, s, Slot_Knock, {87});
}

// ---- set-up of the open-circuit, rest-potential, galvanostatic and DA techniques --------------

bool Build_RestE_Init(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    Record_Writer w(buf, Code_Record);
    // This reads no window: its filter pair and range bytes are fixed.
    setup_head(w, 22, 42, 249, 1);
    w.bytes({12, 0, 10, 0, 14, 0, 1, 20, 0, 7, 83, 32}).byte(stand_byte(s));
    w.bytes({33, 1}).byte(ext_i_out_byte(s)).bytes({95, 1});
    return w.finish();
}

bool Build_OpenC_Init(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const Exp_Data* run = Run_Window(s, notes, "OpenC_Init");
    if (!run) return false;
    const OPParameters& p = run->OPParameters;
    Record_Writer w(buf, Code_Record);
    setup_head(w, 22, 42, 252, 1);
    // The filter pair and range byte come from the window's open-circuit parameters.
    w.bytes({12, 0}).filter_pair(p.Filter_Index).bytes({14, 0}).byte(range_byte(p.E_Range));
    w.bytes({20, 0, 7, 83, 32}).byte(stand_byte(s)).bytes({33, 1}).byte(ext_i_out_byte(s));
    // This record ends with 68 and 0 where the rest-potential and galvanostatic ones end with 95
    // and 1.
    w.bytes({68, 0});
    return w.finish();
}

bool Build_Gal_Init(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const Exp_Data* run = Run_Window(s, notes, "Gal_Init");
    if (!run) return false;
    const bool dscp = run->EXParameters.Tech == Tech_DSCP;
    // DSCP's filter is sent whatever its Auto_Filter holds.
    const int filter = dscp ? run->DSCPParameters.Filter_Index : run->CPParameters.Filter_Index;
    const int16_t range = dscp ? run->DSCPParameters.E_Range : run->CPParameters.E_Range;
    Record_Writer w(buf, Code_Record);
    setup_head(w, 21, 42, 252, 1);
    w.bytes({12, 0}).filter_pair(filter).bytes({14, 0}).byte(range_byte(range));
    w.bytes({20, 0, 7, 83, 32}).byte(stand_byte(s)).bytes({33, 1}).byte(ext_i_out_byte(s));
    w.bytes({95, 1});
    return w.finish();
}

bool Build_DA_Init(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const Exp_Data* run = Run_Window(s, notes, "DA_Init");
    if (!run) return false;
    const DAParameters& p = run->DAParameters;
    Record_Writer w(buf, Code_Record);
    setup_head(w, 22, 43, 249, 2);
    w.bytes({12, 0}).filter_pair(p.Filter_Index).bytes({14, 0}).byte(range_byte(p.E_Range));
    // Where the others call stand_byte and ext_i_out_byte, this writes 0 and 45, so it does not
    // follow the stand or the External I Out check.
    w.bytes({20, 0, 7, 83, 32, 0, 33, 0, 45});
    return w.finish();
}

// ---- IR-compensation test ----------------------------------------------------------------------

bool Build_ir_comp(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    Run_Record_State& state = Run_Records();
    // With no active window, the previous test's parameters are sent again (defaults after a
    // reset).
    if (s.Active) state.IRC_Test = s.Active->EXParameters.IRC;
    const IRCParameters& t = state.IRC_Test;

    // The techniques that take IR compensation send their own gains; any other, 1 and 0.
    const Gain_Filter_Cap* gain = nullptr;
    if (s.Active && technique::has(s.Active->EXParameters.Tech, technique::IRC_In_Run))
        gain = run_gain(*s.Active);
    Record_Writer w(buf, Code_Record);
    w.byte(52).word(t.Conn_Delay).word(t.Meas_Delay).word(t.Pulse_Length);
    w.word(t.Sample_Interval).word(t.Sample_Delay).word(t.Test_E).word(t.Pulse_Magnitude);
    // The minimum range goes out as 32 bits, then three single bytes.
    w.le32(t.Min_Range).byte(t.Avg_Count).byte(t.Comp_Percent).byte(t.Overshoot_Percent);
    if (gain)
        w.gain_bytes(*gain, false);
    else
        w.bytes({1, 0});
    return w.finish();
}

// ---- multi-channel acquisition (MCA) --------------------------------------------------------

bool Build_BP_C1(const Record_Sources&, Link_Buf& buf, Build_Notes&) {
    return fixed(buf, Code_BP_Channel, {48,  1,  0, 88, 2, 2, 0, 0,   1, 1, 250, 1,  0,
                                        156, 99, 0, 10, 0, 1, 1, 250, 1, 0, 156, 99, 0});
}

bool Build_BP_C2(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    const char* name = "BP_C2";
    const Exp_Data* run = Run_Window(s, notes, name);
    if (!run) return false;
    const MCAParameters& m = run->MCAParameters;
    // MCA uses the slow half of the ten-step tables.
    const int k = m.Sample_Index + 5;
    if (k < 5 || k >= Ten_Step_Count) return Refuse_Record(notes, name, "no such sample interval");
    static constexpr double rates[Ten_Step_Count] = {1.0 / 60, 1.0 / 30, 0.1, 0.2, 0.5,
                                                     1,        2,        5,   10,  20};
    // The rate times 60, rounded. For example, k 5 gives 60 and k 7 gives 300.
    const int32_t per_minute = static_cast<int32_t>(std::nearbyint(rates[k] * 60));
    // The time limit plus the table's interval at k divided by 100, plus one, rounded.
    const int32_t seconds =
        m.Time_Limit + static_cast<int32_t>(
                           std::nearbyint(Ten_Step_Intervals[static_cast<size_t>(k)] / 100.0 + 1));

    // One channel's group: full scale, filter and potential.
    const auto group = [&](Record_Writer& w, int16_t e_mv) {
        // The potential word is ten times the millivolt value; for example, 250 mV gives 2500.
        w.full_scale_pair(m.FS_Index).filter_pair(m.Filter_Index).word(e_mv * 10);
    };
    Record_Writer w(buf, Code_BP_Channel);
    // Exp_Cycle 50 gives 128, and any other cycle gives 0.
    w.bytes({69, 3}).byte(s.Settings.Exp_Cycle == 50 ? 128 : 0).word(per_minute);
    w.bytes({2, 0, 0, 1});
    group(w, m.E_Ch1);
    w.bytes({0, 2});
    group(w, m.E_Ch2);
    // The second block opens with the time word and 1, then repeats both channel groups.
    w.byte(0).word(seconds).byte(1);
    group(w, m.E_Ch1);
    w.bytes({0, 2});
    group(w, m.E_Ch2); // channel 2 in the second block too
    w.byte(0);
    return w.finish();
}

bool Build_BP_Run(const Record_Sources&, Link_Buf& buf, Build_Notes&) {
    // A record with no payload bytes, only its code.
    return Record_Writer(buf, Code_BP_Run).finish();
}

} // namespace instrument
