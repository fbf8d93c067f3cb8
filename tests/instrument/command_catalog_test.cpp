/*
 * Tests the built-in command catalog. It checks that names are unique and sit at fixed positions,
 * and that Build_Command turns a name and its sources into the exact bytes of a control record. It
 * also checks the texts a record gives for the log and the status line, and the refusal when a
 * window the record reads is missing. Sources_Fixture owns the globals, the settings and two
 * experiment windows. It hands them out as a Record_Sources whose window pointers can be null.
 */
#include "instrument/command_catalog.h"

#include "records/golb_var.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using namespace instrument;

namespace {

// The records' inputs, owned by the test.
struct Sources_Fixture {
    App_Globals globals;
    Instrument_Settings settings;
    Exp_Data active_window;
    Exp_Data running_window;
    // Clearing either flag makes sources() pass a null pointer for that window. This is how the
    // tests reach the refusal and the single-channel fallback.
    bool with_active = true;
    bool with_running = true;

    // The window pointers point into this fixture, so the fixture must outlive the sources it
    // returns.
    Record_Sources sources() {
        return Record_Sources{with_running ? &running_window : nullptr,
                              with_active ? &active_window : nullptr, globals, settings};
    }
};

// Only the first Link_Len bytes are copied, so tests compare the record itself and not the rest of
// the buffer.
std::vector<int> record_bytes(const Link_Buf& buf) {
    std::vector<int> out;
    for (int i = 0; i < buf.Link_Len; ++i)
        out.push_back(buf[i]);
    return out;
}

} // namespace

// ---- the catalog -----------------------------------------------------------------------

TEST(Catalog, HoldsTheBuiltInNamesOnceEachInLookupOrder) {
    const auto& catalog = Command_Catalog();
    ASSERT_EQ(catalog.size(), static_cast<size_t>(Catalog_Size));
    // If inserting every name into a set still gives Catalog_Size entries, no name appears twice.
    std::set<std::string> names;
    for (const auto& entry : catalog)
        names.insert(entry.Name);
    EXPECT_EQ(names.size(), static_cast<size_t>(Catalog_Size));

    // These positions are fixed, so inserting or reordering catalog entries changes the expected
    // indices.
    EXPECT_EQ(Find_Command("DA_Abort"), 0);
    EXPECT_EQ(Find_Command("Read_HCB9"), 5);
    EXPECT_EQ(Find_Command("Cell_Off_New"), 87);
    EXPECT_EQ(Find_Command("BP_Run"), 122);
}

TEST(Catalog, LookupIsExactAndCaseSensitive) {
    // Lookup neither folds case nor trims spaces, and the empty name finds nothing.
    EXPECT_EQ(Find_Command("cell_off_new"), -1);
    EXPECT_EQ(Find_Command("Cell_Off_New "), -1);
    EXPECT_EQ(Find_Command(""), -1);

    Sources_Fixture f;
    Link_Buf buf;
    Build_Notes notes;
    // A name that differs from Tline_go only in case is not built in, so Build_Command reports
    // Not_Built_In rather than Refused.
    EXPECT_EQ(Build_Command("tline_go", f.sources(), buf, notes), Build_Outcome::Not_Built_In);
}

// ---- control records: exact bytes -----------------------------------------------------

struct Record_Case {
    const char* name;
    // setup may be empty, in which case the record is built from the default sources.
    std::function<void(Sources_Fixture&)> setup;
    // code is the expected Link_Code, and bytes is the expected record up to Link_Len.
    int32_t code;
    std::vector<int> bytes;
};

// Lets gtest print a failing case by its command name instead of its raw fields.
void PrintTo(const Record_Case& c, std::ostream* os) {
    *os << c.name;
}

class Control_Records : public testing::TestWithParam<Record_Case> {};

TEST_P(Control_Records, ExactBytes) {
    const Record_Case& c = GetParam();
    Sources_Fixture f;
    if (c.setup) c.setup(f);
    Link_Buf buf;
    buf.Bytes.fill(0xAA); // the builder starts from a zero-filled buffer whatever it held
    Build_Notes notes;
    ASSERT_EQ(Build_Command(c.name, f.sources(), buf, notes), Build_Outcome::Built)
        << notes.Refusal;
    EXPECT_EQ(buf.Link_Code, c.code);
    EXPECT_EQ(record_bytes(buf), c.bytes);
    for (int i = buf.Link_Len; i < Link_Buf_Size; ++i)
        ASSERT_EQ(buf[i], 0) << "byte " << i;
}

namespace {

// Returns the lambda as the std::function that Record_Case holds, so each table row reads as a
// setup step. A null setup keeps every default.
auto set(std::function<void(Sources_Fixture&)> f) {
    return f;
}

// Some names appear more than once with different setups. RDE_RPM at 1000 and at 1001 give
// identical bytes, since both come to 400 after dividing by 2.5.
const std::vector<Record_Case> k_control_records = {
    {"FW_Ver_N", nullptr, 1, {}},
    {"Read_HCB9", nullptr, 48, {49, 97, 4}},
    {"Read_RDE", nullptr, 48, {49, 97, 6}},
    {"RDE_Purge_ON", nullptr, 48, {49, 96, 7, 0, 0}},
    {"RDE_Purge_Off", nullptr, 48, {49, 96, 7, 1, 0}},
    {"RDE_RPM",
     set([](Sources_Fixture& f) { f.settings.RDE_RPM = 1000; }),
     48,
     {49, 96, 6, 144, 1}},
    {"RDE_RPM", nullptr, 48, {49, 96, 6, 0, 0}},
    // 1001 / 2.5 = 400.4 rounds to 400.
    {"RDE_RPM",
     set([](Sources_Fixture& f) { f.settings.RDE_RPM = 1001; }),
     48,
     {49, 96, 6, 144, 1}},
    {"Set_Purge", set([](Sources_Fixture& f) { f.settings.Purge_On = true; }), 48, {49, 33, 1}},
    {"Set_Purge", nullptr, 48, {49, 33, 0}},
    {"Set_Stir", set([](Sources_Fixture& f) { f.settings.Stir_On = true; }), 48, {49, 32, 1}},
    {"Set_Stir", nullptr, 48, {49, 32, 0}},
    {"Set_Purge_and_Stir",
     set([](Sources_Fixture& f) { f.settings.Purge_On = true; }),
     48,
     {49, 33, 0, 32, 1}},
    {"Set_Purge_and_Stir",
     set([](Sources_Fixture& f) { f.settings.Stir_On = true; }),
     48,
     {49, 33, 1, 32, 0}},
    {"Set_Ext_E_In", set([](Sources_Fixture& f) { f.settings.Ext_E_In = true; }), 48, {49, 75}},
    {"Set_Ext_E_In", nullptr, 48, {49, 76}},
    {"Set_Ext_I_Out", set([](Sources_Fixture& f) { f.settings.Ext_I_Out = true; }), 48, {49, 44}},
    {"Set_Ext_I_Out", nullptr, 48, {49, 45}},
    {"Set_Bk_Pan_Relays",
     set([](Sources_Fixture& f) { f.settings.Relay_Bits = 5; }),
     48,
     {49, 72, 5}},
    {"Tline_go", nullptr, 48, {49, 70}},
    {"Tline_PTKSCA_go", nullptr, 48, {49, 90}},
    {"COL_LED_ON", nullptr, 48, {49, 49}},
    {"Ref_Elec_ON", nullptr, 48, {49, 16, 0}},
    {"Select_Ref_Elec", nullptr, 48, {49, 20, 0, 0}},
    {"Select_W_Elec", nullptr, 48, {49, 20, 0, 7}},
    {"Abort_EC", nullptr, 48, {49, 34}},
    {"Cell_1off", nullptr, 48, {49, 68, 0}},
    {"Cell_Off_New", nullptr, 48, {49, 68, 0, 93, 0, 1, 93, 1, 1}},
    {"Cell_Off_New",
     set([](Sources_Fixture& f) { f.globals.HCB9_Setting = 1; }),
     48,
     {49, 68, 0, 93, 0, 1, 93, 1, 1, 96, 4, 0, 0}},
    {"Cell_1on",
     set([](Sources_Fixture& f) {
         // Cell_1on picks the potential it places in the record by the active window's technique,
         // here the CA start potential.
         f.active_window.EXParameters.Tech = golb::Tech_CA;
         f.active_window.CAParameters.E_Start = -800;
     }),
     48,
     {49, 9, 0, 0, 0, 7, 0, 192, 224, 68, 1}},
    {"Cell_1on",
     set([](Sources_Fixture& f) {
         // The SW value of 500 is set only to show that it is ignored: the record carries zeros.
         f.active_window.EXParameters.Tech = golb::Tech_SW; // no initial potential: 0
         f.active_window.SWParameters.E_Initial = 500;
     }),
     48,
     {49, 9, 0, 0, 0, 7, 0, 0, 0, 68, 1}},
    {"Cell_on_Static",
     set([](Sources_Fixture& f) { f.globals.Cell_E = -500; }),
     48,
     {49, 9, 0, 0, 0, 7, 0, 120, 236, 68, 1}},
    {"Cell_on_Static",
     set([](Sources_Fixture& f) {
         // An MCCV window with HCB9_Setting 1 turns Cell_on_Static into a 19-byte record instead
         // of the 11-byte single-channel one.
         f.globals.Cell_E = 150;
         f.active_window.EXParameters.Tech = golb::Tech_MCCV;
         f.globals.HCB9_Setting = 1;
     }),
     48,
     {49, 9, 0, 0, 0, 7, 0, 220, 5, 68, 3, 96, 4, 171, 0, 96, 5, 0, 0}},
    {"Cell_on_Static",
     set([](Sources_Fixture& f) {
         f.active_window.EXParameters.Tech = golb::Tech_MCCV;
         f.with_active = false; // no window: the single-channel record
     }),
     48,
     {49, 9, 0, 0, 0, 7, 0, 0, 0, 68, 1}},
};

} // namespace

// Names repeat in the table, so the index is appended to keep each test name unique, e.g.
// RDE_RPM_5, RDE_RPM_6 and RDE_RPM_7.
INSTANTIATE_TEST_SUITE_P(Golden, Control_Records, testing::ValuesIn(k_control_records),
                         [](const testing::TestParamInfo<Record_Case>& info) {
                             return std::string(info.param.name) + "_" + std::to_string(info.index);
                         });

// ---- what the records tell the user -------------------------------------------------------

TEST(Control_Record_Notes, CellRecordsCarryTheirLogAndStatusTexts) {
    Sources_Fixture f;
    Link_Buf buf;
    Build_Notes off;
    // The cell-off record gives one log line and a matching status text. The cell-on records show
    // the potential in mV.
    ASSERT_EQ(Build_Command("Cell_Off_New", f.sources(), buf, off), Build_Outcome::Built);
    EXPECT_EQ(off.Log_Lines, (std::vector<std::string>{"* Cell is OFF"}));
    EXPECT_EQ(off.Status_Text, "Cell is OFF");

    f.globals.Cell_E = -500;
    Build_Notes on;
    ASSERT_EQ(Build_Command("Cell_on_Static", f.sources(), buf, on), Build_Outcome::Built);
    EXPECT_EQ(on.Log_Lines, (std::vector<std::string>{"* Cell is ON @ -500 mV"}));
    EXPECT_EQ(on.Status_Text, "Cell is ON @ -500 mV");

    // Cell_1on takes its shown potential from the window's technique parameters, here the CPE
    // applied potential of 250. It does not use Cell_E, which still holds -500.
    f.active_window.EXParameters.Tech = golb::Tech_CPE;
    f.active_window.CPEParameters.E_Applied = 250;
    Build_Notes one;
    ASSERT_EQ(Build_Command("Cell_1on", f.sources(), buf, one), Build_Outcome::Built);
    EXPECT_EQ(one.Status_Text, "Cell is ON @ 250 mV");

    Build_Notes quiet;
    // A record with no text for the user leaves both notes empty.
    ASSERT_EQ(Build_Command("Tline_go", f.sources(), buf, quiet), Build_Outcome::Built);
    EXPECT_TRUE(quiet.Log_Lines.empty());
    EXPECT_TRUE(quiet.Status_Text.empty());
}

// ---- refusals -------------------------------------------------------------------------

TEST(Catalog, ARecordNeedingAMissingWindowIsRefusedWithAReason) {
    Sources_Fixture f;
    f.with_active = false;
    Link_Buf buf;
    Build_Notes notes;
    // A refusal names the command and its reason, leaves the buffer at length 0 and writes no log
    // line.
    EXPECT_EQ(Build_Command("Cell_1on", f.sources(), buf, notes), Build_Outcome::Refused);
    EXPECT_EQ(notes.Refusal, "Error: Cell_1on not sent: no experiment window is active");
    EXPECT_EQ(buf.Link_Len, 0);
    EXPECT_TRUE(notes.Log_Lines.empty());
}
