/*
 * Builds the control records into a link buffer. Most are fixed byte lists written under
 * Code_Record by `fixed`; others add a byte picked from a setting or a word derived from one. The
 * cell builders also fill Build_Notes with a log line and status text, and only after finish()
 * succeeds, so a record that was not built leaves the notes untouched. Each returns what
 * Record_Writer::finish returns.
 */
#include "instrument/control_records.h"

#include "records/golb_var.h"

#include <cmath>

namespace instrument {

namespace {

constexpr const char* k_cell_off = "Cell is OFF";

// One writer under Code_Record, the bytes in list order, and finish's result as the builder's
// result.
bool fixed(Link_Buf& buf, std::initializer_list<int> bytes) {
    Record_Writer w(buf, Code_Record);
    w.bytes(bytes);
    return w.finish();
}

void cell_off_notes(Build_Notes& notes) {
    notes.Log_Lines.push_back(std::string("* ") + k_cell_off);
    notes.Status_Text = k_cell_off;
}

// The same text goes to the log with a "* " prefix and to the status bar: 250 gives "Cell is ON @
// 250 mV".
void cell_on_notes(Build_Notes& notes, int32_t e_mv) {
    const std::string text = "Cell is ON @ " + std::to_string(e_mv) + " mV";
    notes.Log_Lines.push_back("* " + text);
    notes.Status_Text = text;
}

// The HCB9 accessory's cell-on bytes: its range selected and its output enabled.
void hcb9_on(Record_Writer& w) {
    w.bytes({96, 4, 171, 0, 96, 5, 0, 0});
}

} // namespace

// No bytes are written; only the link code differs from the other records.
bool Build_FW_Ver_N(const Record_Sources&, Link_Buf& buf, Build_Notes&) {
    return Record_Writer(buf, Code_FW_Version).finish();
}

bool Build_Read_HCB9(const Record_Sources&, Link_Buf& buf, Build_Notes&) {
    return fixed(buf, {49, 97, 4});
}

bool Build_Read_RDE(const Record_Sources&, Link_Buf& buf, Build_Notes&) {
    return fixed(buf, {49, 97, 6});
}

bool Build_RDE_Purge_ON(const Record_Sources&, Link_Buf& buf, Build_Notes&) {
    return fixed(buf, {49, 96, 7, 0, 0});
}

bool Build_RDE_Purge_Off(const Record_Sources&, Link_Buf& buf, Build_Notes&) {
    return fixed(buf, {49, 96, 7, 1, 0});
}

bool Build_RDE_RPM(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    Record_Writer w(buf, Code_Record);
    // RDE_RPM is sent in steps of 2.5 rounded to the nearest whole: 1000 gives 400, 1002 gives 401
    // (400.8).
    w.bytes({49, 96, 6}).word(static_cast<int32_t>(std::nearbyint(s.Settings.RDE_RPM / 2.5)));
    return w.finish();
}

// Purge (operation 33) and stir (32) in two senses, and both are kept exactly so: the
// instrument relies on these bytes. "Set_Purge" and "Set_Stir" (sent only at shutdown) send
// 1 for on; "Set_Purge_and_Stir" sends 0 for on, as do the initial conditions and the stop
// lists, which send 1 to keep both off. Do not "fix" either sense to match the other.
bool Build_Set_Purge(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    return fixed(buf, {49, 33, s.Settings.Purge_On ? 1 : 0});
}

bool Build_Set_Stir(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    return fixed(buf, {49, 32, s.Settings.Stir_On ? 1 : 0});
}

bool Build_Set_Purge_and_Stir(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    // Purge on and stir off gives 49, 33, 0, 32, 1.
    return fixed(buf, {49, 33, s.Settings.Purge_On ? 0 : 1, 32, s.Settings.Stir_On ? 0 : 1});
}

bool Build_Set_Ext_E_In(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    // A single operation byte, 75 when on and 76 when off, with no value byte after it.
    return fixed(buf, {49, s.Settings.Ext_E_In ? 75 : 76});
}

bool Build_Set_Ext_I_Out(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    return fixed(buf, {49, s.Settings.Ext_I_Out ? 44 : 45});
}

bool Build_Set_Bk_Pan_Relays(const Record_Sources& s, Link_Buf& buf, Build_Notes&) {
    return fixed(buf, {49, 72, s.Settings.Relay_Bits});
}

bool Build_Tline_go(const Record_Sources&, Link_Buf& buf, Build_Notes&) {
    return fixed(buf, {49, 70});
}

bool Build_Tline_PTKSCA_go(const Record_Sources&, Link_Buf& buf, Build_Notes&) {
    return fixed(buf, {49, 90});
}

bool Build_COL_LED_ON(const Record_Sources&, Link_Buf& buf, Build_Notes&) {
    return fixed(buf, {49, 49});
}

bool Build_Ref_Elec_ON(const Record_Sources&, Link_Buf& buf, Build_Notes&) {
    return fixed(buf, {49, 16, 0});
}

bool Build_Select_Ref_Elec(const Record_Sources&, Link_Buf& buf, Build_Notes&) {
    return fixed(buf, {49, 20, 0, 0});
}

bool Build_Select_W_Elec(const Record_Sources&, Link_Buf& buf, Build_Notes&) {
    return fixed(buf, {49, 20, 0, 7});
}

bool Build_Abort_EC(const Record_Sources&, Link_Buf& buf, Build_Notes&) {
    return fixed(buf, {49, 34});
}

bool Build_Cell_1off(const Record_Sources&, Link_Buf& buf, Build_Notes& notes) {
    // Notes are written only once the record is known to be built.
    if (!fixed(buf, {49, 68, 0})) return false;
    cell_off_notes(notes);
    return true;
}

bool Build_Cell_Off_New(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    Record_Writer w(buf, Code_Record);
    w.bytes({49, 68, 0, 93, 0, 1, 93, 1, 1});
    // Only an HCB9_Setting of exactly 1 appends the accessory's bytes; any other value sends the
    // nine bytes alone.
    if (s.Globals.HCB9_Setting == 1) w.bytes({96, 4, 0, 0});
    if (!w.finish()) return false;
    cell_off_notes(notes);
    return true;
}

bool Build_Cell_1on(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    // Active is read without a null test, so this builder must be reached only with an active
    // window.
    const Exp_Data& w = *s.Active;
    // These techniques switch the cell on at their initial potential; every other at 0.
    int32_t e = 0;
    switch (w.EXParameters.Tech) {
    case golb::Tech_CV:
    case golb::Tech_LSV:
    case golb::Tech_LSSV:
    case golb::Tech_CA:
    case golb::Tech_CPE:
    case golb::Tech_DCPA:
        e = *Initial_Potential_Field(w);
        break;
    default:
        break;
    }
    Record_Writer r(buf, Code_Record);
    // The potential goes as a word between the fixed bytes; the closing 68, 1 is the
    // single-channel cell-on, where Build_Cell_on_Static sends 3 for MCCV.
    r.bytes({49, 9, 0, 0, 0, 7, 0}).e_word(e).bytes({68, 1});
    if (!r.finish()) return false;
    cell_on_notes(notes, e);
    return true;
}

bool Build_Cell_on_Static(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes) {
    // With no active window `mccv` is false, so the single-channel byte is sent.
    const bool mccv = s.Active != nullptr && s.Active->EXParameters.Tech == golb::Tech_MCCV;
    const int32_t e = s.Globals.Cell_E;
    Record_Writer w(buf, Code_Record);
    w.bytes({49, 9, 0, 0, 0, 7, 0}).e_word(e).bytes({68, mccv ? 3 : 1});
    // The accessory's bytes follow the cell-on bytes, only when HCB9_Setting is 1.
    if (s.Globals.HCB9_Setting == 1) hcb9_on(w);
    if (!w.finish()) return false;
    cell_on_notes(notes, e);
    return true;
}

} // namespace instrument
