/*
 * Tests the data-file codec from end to end. It checks the 16-bit word layout Encode produces for
 * each technique, round trips through decode_data_file into windows of other techniques, slots and
 * globals, the rules for reading older and hand-built files, the refusal of malformed input, and
 * the path-level Write_Data_File and Read_Data_File. A typical test builds a window with the
 * fixture (New_Window, then Fill_Common and Fill_Data) and encodes it. It then either compares
 * Words_Of(bytes) against an expected word list, or decodes into a second window and encodes
 * again, expecting identical bytes. Hand-made inputs come from Stream, whose Short_Item,
 * Long_Item, Str_Item, Word, Long and Str calls append items in file order. Each test makes its
 * own App_Globals, so one test's per-slot arrays (Aux_Data_1, Aux_Data_2, Stand_Params) never
 * reach another.
 */
#include "datafiles/data_file.h"
#include "datafiles/experiment_fixture.h"
#include "datafiles/mk7_import.h"
#include "datafiles/overlay_files.h"
#include "records/technique_table.h"
#include "support/comma_locale.h"
#include "support/fifo_watch.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace fixture;
using ecfiles::decode_data_file;
using ecfiles::ReadResult;

namespace {

// Passes the vector's buffer and length on. On success the window w and slot `slot` of g hold the
// file; the malformed-file test checks that a refused file leaves both as they were.
ReadResult Decode(const std::vector<uint8_t>& bytes, Exp_Data& w, App_Globals& g, int slot) {
    return decode_data_file(bytes.data(), bytes.size(), w, g, slot);
}

// The words of item `tag` from its mark on, or an empty list when the stream lacks it.
size_t Find_Item(const std::vector<uint16_t>& words, uint16_t tag, size_t from = 0) {
    // Returns the index of the first mark word 35 at or after `from` whose next word is `tag`, or
    // words.size() when there is none. A 35 in the last word never matches. Any 35 followed by the
    // tag matches, value words included: in {35, 4, 1, 0, 35, 5, 2, 0}, tag 5 is found at index 4.
    for (size_t i = from; i + 1 < words.size(); ++i)
        if (words[i] == 35 && words[i + 1] == tag) return i;
    // Callers add offsets to this index, so a missing item puts them past the end; the tests guard
    // with ASSERT_LT or compare the index against an expected position.
    return words.size();
}

// A text item's words are its length, then one word per byte, so "ab" gives three words with 2
// first. Iterating as unsigned char keeps bytes above 127 from sign-extending into the high byte.
std::vector<uint16_t> Str_Words(const std::string& text) {
    std::vector<uint16_t> w{static_cast<uint16_t>(text.size())};
    for (unsigned char c : text)
        w.push_back(c);
    return w;
}

// A filled window of `tech` in slot `slot` of g.
std::unique_ptr<Exp_Data> Filled(App_Globals& g, int16_t tech, int16_t slot, int32_t n = 100) {
    // Fill_Data fills points 0 to n, so n + 1 of them, as the data-word count in the long-run test
    // shows; the default 100 gives the 101 points the round-trip test reads back one by one.
    auto w = New_Window(g, tech, slot);
    Fill_Common(*w, g, tech, slot);
    Fill_Data(*w, g, slot, n);
    return w;
}

// Reads the whole file as raw bytes in binary mode; a path that cannot be opened yields an empty
// vector.
std::vector<uint8_t> File_Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates or truncates the file and writes the bytes unchanged; used to plant an old file or an
// empty one.
void Put_File(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

} // namespace

// ---- the layout -----------------------------------------------------------------------------

TEST(DataFileLayout, CvFileBeginsWithTheVersionTechniqueAndCommonItems) {
    // Builds a CV window with distinct common values so that each of the file's first items can be
    // told apart by its value.
    App_Globals g;
    auto w = New_Window(g, Tech_CV, 0);
    // The sign -1 is written as the single word 65535, its 16-bit two's-complement form.
    w->EXParameters.Sign = -1;
    w->EXParameters.HCB9_Flag = 1;
    w->EXParameters.Cell = 2;
    // With compensation off, item 16 holds 0 and no other IR item follows, so the title's mark
    // comes straight after it.
    w->EXParameters.IRC.Apply = false;
    const auto words = Words_Of(Encode(*w, g, 0));

    std::vector<uint16_t> expected{35, 0};
    const auto header = Str_Words("Orvo Quorvel-EC - Ver. 2.12.76_USB");
    expected.insert(expected.end(), header.begin(), header.end());
    // Each triple is mark, tag and one-word value: technique 1 = 0 for CV, HCB9 flag 1991 = 1,
    // sign 8001 = 65535, cell 2005 = 2, IR apply 16 = 0. Then come the mark and tag 9 of the
    // title, whose text words are appended below.
    for (uint16_t v : {35, 1, 0, 35, 1991, 1, 35, 8001, 65535, 35, 2005, 2, 35, 16, 0, 35, 9})
        expected.push_back(v);
    const auto title = Str_Words(w->EXParameters.Title);
    expected.insert(expected.end(), title.begin(), title.end());
    ASSERT_GE(words.size(), expected.size());
    EXPECT_EQ(std::vector<uint16_t>(words.begin(), words.begin() + expected.size()), expected);
    // The version text is 34 characters long, so its length word is 34.
    EXPECT_EQ(expected[2], 34);
}

// The IR items depend on two flags: with System_Calc off, the user resistance and capacitor follow
// item 16; with it on, the system-calculated values follow item 17.
TEST(DataFileLayout, IrCompensationItemsFollowTheirFlags) {
    App_Globals g;
    auto w = New_Window(g, Tech_LSV, 0);
    auto& irc = w->EXParameters.IRC;
    irc.Apply = true;
    irc.System_Calc = false;
    // 70000 does not fit one word, so item 26 holds it as a long, low word first: 70000 = 1 ×
    // 65536 + 4464, giving 4464 then 1.
    irc.User_R = 70000;
    irc.Cap_Index = 1;
    auto words = Words_Of(Encode(*w, g, 0));
    size_t at = Find_Item(words, 16);
    // The order is 16 = 1, 26 = User_R as a long, 21 = Cap_Index 1, 17 = System_Calc 0, then the
    // title's mark.
    EXPECT_EQ(std::vector<uint16_t>(words.begin() + at, words.begin() + at + 14),
              (std::vector<uint16_t>{35, 16, 1, 35, 26, 4464, 1, 35, 21, 1, 35, 17, 0, 35}));
    // The word after the final mark is 9, the title tag, so nothing more of the IR block is
    // written while System_Calc is off.
    EXPECT_EQ(words[at + 14], 9);

    irc.System_Calc = true;
    irc.Test_E = 100;
    irc.Comp_Percent = 90;
    irc.Overshoot_Percent = 20;
    irc.R = 1;
    irc.RC = 2;
    irc.To_Compensate = 3;
    // -4 written as a long is 0xFFFC then 0xFFFF, low word first.
    irc.UCR = -4;
    words = Words_Of(Encode(*w, g, 0));
    // With System_Calc on, item 17 = 1 is followed by 18, 19 and 20 as one word each. Items 22 to
    // 24 (R, RC, To_Compensate) follow as longs (value, 0), then UCR as item 25, then the title's
    // mark and tag.
    at = Find_Item(words, 17);
    EXPECT_EQ(
        std::vector<uint16_t>(words.begin() + at, words.begin() + at + 30),
        (std::vector<uint16_t>{35, 17, 1, 35, 18, 100, 35, 19, 90, 35, 20,     20,     35, 22, 1, 0,
                               35, 23, 2, 0,  35, 24,  3,  0,  35, 25, 0xFFFC, 0xFFFF, 35, 9}));

    // Techniques without IR compensation write none of these items.
    auto ca = New_Window(g, Tech_CA, 0);
    ca->EXParameters.IRC.Apply = true;
    const auto ca_words = Words_Of(Encode(*ca, g, 0));
    // CA writes no IR item even with Apply set. If the cell item's mark sits at index a, then a +
    // 3 is the next mark and a + 4 is already the title tag 9.
    EXPECT_EQ(ca_words[Find_Item(ca_words, 2005) + 3 + 1], 9);
}

namespace {

// One item of an expected technique block, as a person reads it off the file's tag table: the
// tag and its value words (a short item's value; for an item with trailing words the value 0
// and then those words), or the tag and the text of a string item.
struct Item {
    // Values are kept as int and cast to 16 bits only in Block, so a negative value such as -200
    // becomes the word 65336 there.
    Item(int tag_, std::initializer_list<int> words_) : tag(tag_), words(words_) {}
    // A text item's value words stay empty, so Block writes only its length-prefixed text after
    // the tag.
    Item(int tag_, std::string text_) : tag(tag_), text(std::move(text_)), is_text(true) {}
    int tag;
    std::vector<int> words;
    std::string text;
    // Tells Block whether to write the text words; only the text constructor sets it.
    bool is_text = false;
};

// The words of the items in order, each from its mark on.
std::vector<uint16_t> Block(std::initializer_list<Item> items) {
    // Each item becomes mark 35, its tag, the text's words if it is a text item, then its value
    // words in order; e.g. {102, {7}} gives 35, 102, 7.
    std::vector<uint16_t> b;
    for (const auto& item : items) {
        b.push_back(35);
        b.push_back(static_cast<uint16_t>(item.tag));
        if (item.is_text) {
            const auto t = Str_Words(item.text);
            b.insert(b.end(), t.begin(), t.end());
        }
        for (int v : item.words)
            b.push_back(static_cast<uint16_t>(v));
    }
    return b;
}

} // namespace

// The technique block of every technique that has a file, item by item. The window is the
// fixture's, whose fields hold values of their own, so a field written in another's place
// shows. Tags 3, 7, 28 and 27 are the gain/filter items: FS_Index, Filter_Index, Auto_FS and
// Auto_Filter (3001, 7001, 2801 and 2701 the same of a second channel).
TEST(DataFileLayout, TechniqueBlocks) {
    // One technique plus a function that gives the block expected from its filled window. Reading
    // values from the window, rather than copying numbers, ties each tag to the one field it must
    // hold.
    struct Case {
        int16_t tech;
        std::function<std::vector<uint16_t>(const Exp_Data&)> block;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {Tech_CV, [](const Exp_Data& w) {
             const auto& r = w.CVParameters;
             return Block({
                 {3, {6}},
                 {12, {w.EXParameters.Quiet_Time}},
                 {7, {2}},
                 {28, {0}},
                 {27, {1}},
                 {101, {0, r.E_Initial, r.E_Switch1, r.E_Switch2, r.E_Final}},
                 {102, {r.Segments}},
                 {103, {r.Scan_Rate}},
             });
         }},
        {Tech_LSV, [](const Exp_Data& w) {
             const auto& r = w.LSVParameters;
             return Block({
                 {3, {2}},
                 {7, {4}},
                 {28, {1}},
                 {27, {0}},
                 {801, {0, r.E_Initial, r.E_Final}},
                 {802, {r.Scan_Rate}},
             });
         }},
        {Tech_CA, [](const Exp_Data& w) {
             const auto& r = w.CAParameters;
             return Block({
                 {3, {7}},
                 {7, {1}},
                 {28, {0}},
                 {27, {0}},
                 {206, {r.Points_Choice}},
                 {201, {0, r.E_Step1, r.E_Step2, r.E_Start}},
                 {202, {0, r.T1, r.T2}},
                 {203, {r.Time_Unit}},
                 {204, std::string(" 2.50000000000000E-0005")},
             });
         }},
        {Tech_CPE, [](const Exp_Data& w) {
             const auto& r = w.CPEParameters;
             return Block({
                 {3, {4}},
                 {7, {3}},
                 {28, {1}},
                 {27, {1}},
                 {301, {r.E_Applied}},
                 {302, {r.Time_Limit}},
                 {318, {r.Time_Unit}},
                 {303, {r.End_Ratio}},
                 {304, {8}},
                 {305, {r.Min_Current}},
                 {310, {r.Min_Current_Unit}},
                 {307, {r.Charge_Limit}},
                 {309, {r.Charge_Unit}},
                 {308, {r.End_Flags}},
                 {311, std::string(" 1.25000000000000E-0006")},
                 {312, std::string("-3.50000000000000E-0008")},
                 {313, std::string(" 2.85000000000000E+0001")},
                 {314, std::string(" 1.25000000000000E-0002")},
                 {315, std::string("-6.75000000000000E-0004")},
                 {316, {r.Stab_Cap}},
                 {317, {r.Cap_Auto}},
             });
         }},
        {Tech_DCPA, [](const Exp_Data& w) {
             const auto& r = w.DCPAParameters;
             return Block({
                 {3, {5}},
                 {7, {0}},
                 {28, {0}},
                 {27, {1}},
                 {701, {r.E_Applied}},
                 {702, {r.Time_Limit}},
                 {704, {r.Time_Unit}},
                 {703, {6}},
             });
         }},
        {Tech_CP, [](const Exp_Data& w) {
             const auto& r = w.CPParameters;
             return Block({
                 {401, {r.I_Applied}},
                 {402, {2}},
                 {403, {r.Time}},
                 {404, {r.Time_Unit}},
                 {405, {r.E_Range}},
                 {406, {4}},
                 {412, {1}},
                 {407, {9}},
                 {408, {r.Upper_On}},
                 {409, {r.Lower_On}},
                 {410, {r.E_Upper}},
                 {411, {r.E_Lower}},
             });
         }},
        {Tech_OP, [](const Exp_Data& w) {
             const auto& r = w.OPParameters;
             return Block({
                 {501, {r.Time}},
                 {502, {r.Time_Unit}},
                 {503, {r.E_Range}},
                 {504, {3}},
                 {505, {7}},
                 {506, {2}},
             });
         }},
        {Tech_SW, [](const Exp_Data& w) {
             const auto& r = w.SWParameters;
             return Block({
                 {3, {3}},
                 {7, {4}},
                 {28, {0}},
                 {27, {0}},
                 {901, {0, r.E_Initial, r.E_Final, r.Step_E, r.SW_Amplitude}},
                 {903, {r.Sample_Period}},
                 {902, {r.SW_Frequency}},
             });
         }},
        {Tech_NP, [](const Exp_Data& w) {
             const auto& r = w.NPParameters;
             return Block({
                 {3, {8}},
                 {7, {5}},
                 {28, {1}},
                 {27, {0}},
                 {1001, {0, r.E_Initial, r.E_Final, r.Step_E}},
                 {1002, {r.Sample_Period}},
                 {1003, {r.Pulse_Period}},
                 {1004, {r.Pulse_Width}},
                 {1005, {r.NP_Type}},
             });
         }},
        {Tech_DSCP, [](const Exp_Data& w) {
             const auto& r = w.DSCPParameters;
             return Block({
                 {1101, {r.I_Step1}},
                 {1102, {r.I_Step2}},
                 {1103, {3}},
                 {1104, {r.T1}},
                 {1105, {r.T2}},
                 {1106, {r.Time_Unit}},
                 {1107, {r.E_Range}},
                 {1108, {4}},
                 {1109, {1}},
                 {1110, {11}},
                 {1111, {0}},
             });
         }},
        {Tech_LSSV, [](const Exp_Data& w) {
             const auto& r = w.LSSVParameters;
             return Block({
                 {3, {1}},
                 {7, {3}},
                 {28, {0}},
                 {27, {1}},
                 {601, {0, r.E_Dep, r.E_Initial, r.E_Final}},
                 {602, {r.Scan_Rate}},
             });
         }},
        {Tech_DP, [](const Exp_Data& w) {
             const auto& r = w.DPParameters;
             return Block({
                 {3, {2}},
                 {7, {2}},
                 {28, {1}},
                 {27, {1}},
                 {1401, {0, r.E_Initial, r.E_Final, r.Step_E, r.Pulse_Amplitude}},
                 {1402, {r.Pulse_Period}},
                 {1403, {r.Pulse_Width}},
                 {1404, {r.Sample_Period}},
                 {1405, {r.DP_Type}},
             });
         }},
        {Tech_SWSV, [](const Exp_Data& w) {
             const auto& r = w.SWSVParameters;
             return Block({
                 {3, {6}},
                 {7, {1}},
                 {28, {0}},
                 {27, {0}},
                 {1301, {0, r.E_Initial, r.E_Final, r.Step_E, r.SW_Amplitude, r.E_Dep}},
                 {1303, {r.Sample_Period}},
                 {1302, {r.SW_Frequency}},
             });
         }},
        {Tech_DPSV, [](const Exp_Data& w) {
             const auto& r = w.DPSVParameters;
             return Block({
                 {3, {7}},
                 {7, {0}},
                 {28, {1}},
                 {27, {0}},
                 {1501, {0, r.E_Initial, r.E_Final, r.Step_E, r.Pulse_Amplitude, r.E_Dep}},
                 {1502, {r.Pulse_Period}},
                 {1503, {r.Pulse_Width}},
                 {1504, {r.Sample_Period}},
                 {1505, {r.DP_Type}},
             });
         }},
        {Tech_MCA, [](const Exp_Data& w) {
             const auto& r = w.MCAParameters;
             return Block({
                 {1601, {r.E_Ch1}},
                 {1602, {r.E_Ch2}},
                 {1603, {r.Ch2_Same}},
                 {1604, {r.Time_Limit}},
                 {1605, {4}},
                 {1606, {3}},
                 {1607, {5}},
             });
         }},
        {Tech_SCP, [](const Exp_Data& w) {
             const auto& r = w.SCPParameters;
             return Block({
                 {3, {0}},
                 {7, {4}},
                 {28, {0}},
                 {27, {1}},
                 {1701, {0, r.E_Initial, r.E_Final, r.Step_E, r.E_Fourth}},
                 {1702, {r.Step_Width}},
                 {1704, {r.Sample_Period}},
                 {1705, {r.SCP_Type}},
             });
         }},
        {Tech_MCCV, [](const Exp_Data& w) {
             const auto& r = w.MCCVParameters;
             return Block({
                 {3, {5}},
                 {3001, {7}},
                 {12, {w.EXParameters.Quiet_Time}},
                 {7, {2}},
                 {7001, {4}},
                 {28, {1}},
                 {2801, {0}},
                 {27, {0}},
                 {2701, {1}},
                 {1801, {0, r.E_Initial, r.E_Switch1, r.E_Switch2, r.E_Final, r.E_Ch2}},
                 {1802, {300}},
                 {1803, {r.Scan_Rate}},
                 {1804, {r.Ch2_Same}},
             });
         }},
        {Tech_MCCA, [](const Exp_Data& w) {
             const auto& r = w.MCCAParameters;
             return Block({
                 {3, {1}},
                 {3001, {8}},
                 {12, {w.EXParameters.Quiet_Time}},
                 {7, {5}},
                 {7001, {3}},
                 {28, {0}},
                 {2801, {1}},
                 {27, {0}},
                 {2701, {1}},
                 {1906, {4}},
                 {1901, {0, r.Ext_Trigger_Mode, r.E_Step1, r.E_Step2, r.E_Start, r.E_Ch2}},
                 {1902, {0, r.T1, r.T2}},
                 {1903, {r.Time_Unit}},
                 {1904, std::string(" 5.00000000000000E-0005")},
                 {1907, {r.Ch2_Same}},
                 {1908, {65000}},
             });
         }},
        {Tech_DA, [](const Exp_Data& w) {
             const auto& r = w.DAParameters;
             return Block({
                 {1201, {r.Sample_Period}},
                 {1202, {r.Time}},
                 {1203, {r.Time_Unit}},
                 {1204, {r.Ch2_Same}},
                 {1205, {r.E_Range}},
                 {1206, {19}},
                 {1207, {0}},
                 {1208, {r.E_Range2}},
                 {1209, {5}},
                 {1211, {1}},
             });
         }},
    };
    // clang-format on
    std::vector<int16_t> covered;
    // The cases must follow File_Techs() order, because the list of covered techniques is compared
    // with it exactly at the end.
    for (const auto& c : cases) {
        SCOPED_TRACE(technique::short_name(c.tech));
        covered.push_back(c.tech);
        App_Globals g;
        auto w = New_Window(g, c.tech, 0);
        Fill_Common(*w, g, c.tech, 0);
        // The final false asks for the parameters-only file, so the technique block is the file's
        // tail.
        const auto words = Words_Of(Encode(*w, g, 0, false));
        // The block follows the cell-stand items and ends the parameters-only file.
        const size_t start = Find_Item(words, 2004) + 3;
        // The start skips the mark, tag and single value word of item 2004. If that item were
        // missing, the start would lie past the end and ASSERT_LT stops this case.
        ASSERT_LT(start, words.size());
        // Comparing up to words.end() also proves that nothing follows the block.
        EXPECT_EQ(std::vector<uint16_t>(words.begin() + start, words.end()), c.block(*w));
    }
    // Every technique that has a file has its block here.
    EXPECT_EQ(covered, File_Techs());
}

// NP with n = 2 gives three points, few enough to spell out the whole data and peak section word
// by word.
TEST(DataFileLayout, DataSectionWithSigmoidalPeaks) {
    App_Globals g;
    auto w = Filled(g, Tech_NP, 0, 2);
    // Only peak 1 is filled and written; the peak arrays are indexed from 1 here.
    w->EXParameters.Peak_Count = 1;
    w->Peak_Slope[1] = 0.25;
    w->Peak_End_Slope[1] = -2.0;
    w->Peak_Area[1] = 0.5;
    w->Peak_Start[1] = 0; // on the data's three points
    w->Peak_Point[1] = 1;
    w->Peak_End[1] = 2;
    const auto words = Words_Of(Encode(*w, g, 0));
    const size_t at = Find_Item(words, 4);
    // Item 4 holds 1 and item 5 holds the last point index 2, each as a two-word long.
    std::vector<uint16_t> expected{35, 4, 1, 0, 35, 5, 2, 0};
    for (int i = 0; i <= 2; ++i) // raw data, then the received samples (one per point)
        for (int32_t v : {w->Raw_Data[static_cast<size_t>(i)]}) {
            // Each long goes out low word first, then high word, so -1 would be 0xFFFF, 0xFFFF.
            expected.push_back(static_cast<uint16_t>(v & 0xFFFF));
            expected.push_back(static_cast<uint16_t>(static_cast<uint32_t>(v) >> 16));
        }
    for (int i = 0; i <= 2; ++i) {
        const int32_t v = w->Recv_Data[static_cast<size_t>(i)];
        expected.push_back(static_cast<uint16_t>(v & 0xFFFF));
        expected.push_back(static_cast<uint16_t>(static_cast<uint32_t>(v) >> 16));
    }
    // Shape item 32 is 2 and count item 6 is 1; in this layout the peak height takes one word.
    for (uint16_t v : {35, 32, 2, 35, 6, 1, 0xFC11 /* height −1007 */})
        expected.push_back(v);
    auto append = [&](const std::vector<uint16_t>& v) {
        expected.insert(expected.end(), v.begin(), v.end());
    };
    append(Str_Words("0.25000000000000000000"));
    // Point 1 as a long (1, 0), direction -1 as 0xFFFF, start 0 as a long, segment 1, and end 2 as
    // a long.
    append({1, 0, 0xFFFF, 0, 0, 1, 2, 0}); // point, direction, start, segment, end
    // Shape 2 adds an end-slope text after the end point; the shape-0 and shape-1 peaks of the
    // reading tests have none.
    append(Str_Words("-2.00000000000000000000"));
    // Items 33, 34 and 35 follow, then area item 36 = 1 and the area texts.
    append({35, 33, 51, 35, 34, 301, 35, 35, 1, 35, 36, 1});
    // Areas are written in exponent form with fourteen decimals, and a space takes the sign's
    // place for positive values; slopes instead use the fixed form above.
    append(Str_Words(" 5.00000000000000E-0001"));
    EXPECT_EQ(std::vector<uint16_t>(words.begin() + at, words.end()), expected);
}

namespace {
// Each value and the fixed_text it must give: twenty decimals with 18 significant digits kept (1/3
// gives ...33331500, 123.456 gives ...000300000). So 1e-25 reads as all zeros, and -1e20 keeps all
// 21 integer digits.
const std::vector<std::pair<double, std::string>> k_fixed_texts = {
    {0.0, "0.00000000000000000000"},
    {-0.25, "-0.25000000000000000000"},
    {123.456, "123.45600000000000300000"},
    {1.0 / 3.0, "0.33333333333333331500"},
    {2.5e-7, "0.00000025000000000000"},
    {1e-25, "0.00000000000000000000"},
    {-1e20, "-100000000000000000000.00000000000000000000"},
};
} // namespace

// Make_Long takes the low word, then the high word. The high word carries the sign and the low
// word is not sign-extended, so (0x0001, 0x8000) is INT32_MIN + 1 and (0xFFFF, 0) is 65535.
TEST(DataFileLayout, FixedTextAndLongs) {
    for (const auto& [v, text] : k_fixed_texts)
        EXPECT_EQ(ecfiles::fixed_text(v), text) << v;
    EXPECT_EQ(ecfiles::Make_Long(0xFFFF, 0xFFFF), -1);
    EXPECT_EQ(ecfiles::Make_Long(0x0001, 0x8000), INT32_MIN + 1);
    EXPECT_EQ(ecfiles::Make_Long(0xFFFF, 0x0000), 65535);
}

// Under a locale with a decimal comma (a German user's environment) the file's real-number
// texts are the same, and a file written and read there keeps its reals.
TEST(DataFileLayout, TheProcessLocaleChangesNoText) {
    // When active() is false there is no comma locale to test under, so the test is skipped
    // instead of passing without checking anything.
    test_support::Comma_Numeric_Locale comma;
    if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma can be had";
    for (const auto& [v, text] : k_fixed_texts)
        EXPECT_EQ(ecfiles::fixed_text(v), text) << v;

    App_Globals g;
    auto w = Filled(g, Tech_CA, 0);
    // Shape 2 gives the peak an end slope, so slope, end-slope and area texts all pass through the
    // locale.
    w->EXParameters.Peak_Shape = 2;
    w->EXParameters.Peak_Count = 1;
    w->Peak_Point[1] = 3;
    w->Peak_Slope[1] = -0.125;
    w->Peak_End_Slope[1] = 2.5;
    w->Peak_Area[1] = 1.5e-6;
    const auto bytes = Encode(*w, g, 0);
    App_Globals g2;
    auto back = New_Window(g2, Tech_CV, 0);
    const auto r = Decode(bytes, *back, g2, 0);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(back->CAParameters.Run_Interval, w->CAParameters.Run_Interval);
    for (size_t i = 0; i < w->CAParameters.Reg_Results.size(); ++i) {
        const double v = w->CAParameters.Reg_Results[i]; // 15 significant digits are kept
        // The relative tolerance of 1e-14 matches the fifteen significant digits of the exponent
        // texts: one digit before the point, fourteen after.
        EXPECT_NEAR(back->CAParameters.Reg_Results[i], v, 1e-14 * std::fabs(v)) << i;
    }
    // -0.125 and 2.5 are exact in binary, and the text of 1.5e-6 reads back to the same double, so
    // all three are compared exactly.
    EXPECT_EQ(back->Peak_Slope[1], -0.125);
    EXPECT_EQ(back->Peak_End_Slope[1], 2.5);
    EXPECT_EQ(back->Peak_Area[1], 1.5e-6);
}

// ---- round trips ----------------------------------------------------------------------------

// Every technique's file, read into a window made for another technique in another slot
// of other globals, holds the same experiment: written again it gives the same bytes, and
// the arrays the file does not store are rebuilt from those it does.
class RoundTrip : public ::testing::TestWithParam<int16_t> {};

TEST_P(RoundTrip, IntoAWindowOfAnotherTechnique) {
    const int16_t tech = GetParam();
    App_Globals g;
    // The source uses slot 1 and the reader slot 4 with a window of another technique, so anything
    // the decoder took from the target window instead of the file would show.
    auto a = Filled(g, tech, 1);
    const auto bytes = Encode(*a, g, 1);
    ASSERT_FALSE(bytes.empty());

    App_Globals g2;
    // DA's file goes into an MCCV window and every other file into a DA window, so the target is
    // never the file's own technique.
    const int16_t other = tech == Tech_DA ? Tech_MCCV : Tech_DA;
    auto b = New_Window(g2, other, 4);
    const auto r = Decode(bytes, *b, g2, 4);
    ASSERT_TRUE(r.ok) << r.error;
    // Encoding the decoded window again must give the same bytes, so every stored field was read
    // back into the field it came from.
    EXPECT_EQ(Encode(*b, g2, 4), bytes);

    EXPECT_EQ(b->EXParameters.Tech, tech);
    EXPECT_FALSE(r.Short_Peak_Values);
    EXPECT_EQ(r.Legacy_Offset, 0);
    EXPECT_TRUE(r.cell_read);
    ASSERT_FALSE(r.log.empty());
    EXPECT_EQ(r.log.front(), "HCB9 = OFF");

    // Y_Data is rebuilt from Raw_Data: negated for every technique except CP, OP and DSCP, where
    // it is copied unchanged.
    const bool sign_free = tech == Tech_CP || tech == Tech_OP || tech == Tech_DSCP;
    for (int i = 0; i <= 100; ++i) {
        const auto k = static_cast<size_t>(i);
        ASSERT_EQ(b->Raw_Data[k], a->Raw_Data[k]);
        ASSERT_EQ(b->Y_Data[k], sign_free ? a->Raw_Data[k] : -a->Raw_Data[k]);
    }
    // Only these five techniques carry the auxiliary arrays, so only they set Has_Aux_Data for the
    // slot.
    if (tech == Tech_SW || tech == Tech_SWSV || tech == Tech_MCA || tech == Tech_MCCV ||
        tech == Tech_MCCA) {
        ASSERT_TRUE(g2.Has_Aux_Data(4));
        EXPECT_EQ(g2.Aux_Data_1[4][100], g.Aux_Data_1[1][100]);
        // MCA's channel 2 as received comes back too: here it differs from the one shown.
        EXPECT_EQ(g2.Aux_Data_2[4][100], g.Aux_Data_2[1][100]);
    } else {
        EXPECT_FALSE(g2.Has_Aux_Data(4));
    }
    // The cell-stand values and the fifteenth note land in slot 4 of the new globals and window.
    EXPECT_EQ(g2.Stand_Params[4].RPM, 2500);
    EXPECT_FALSE(g2.Stand_Params[4].Knock);
    EXPECT_EQ(b->Notes_Info[15], "info 15");
    if (tech == Tech_CV) {
        // CV's segment set is rebuilt with 7 members and MCCV's with 255.
        EXPECT_EQ(b->CV_Segments.count(), 7u);
    }
    if (tech == Tech_MCCV) {
        EXPECT_EQ(b->CV_Segments.count(), 255u);
    }
    if (tech == Tech_CPE) {
        // For CPE the reader logs, after the HCB9 line, the five texts it read in exponent form
        // with seven decimals, and the end ratio as an integer: 28.5 appears as 28.
        EXPECT_EQ(r.log,
                  (std::vector<std::string>{"HCB9 = OFF", "Initial I (A) =  1.2500000E-0006",
                                            "End I (A) = -3.5000000E-0008", "End Ratio (PPT) = 28",
                                            "Charge (C) =  1.2500000E-0002",
                                            "Net Charge (C) = -6.7500000E-0004"}));
    }
    // The program's globals that only a new window's defaults touch are left alone.
    EXPECT_EQ(g2.Active_Slot, -1);
}

TEST_P(RoundTrip, ParametersOnly) {
    const int16_t tech = GetParam();
    App_Globals g;
    auto a = Filled(g, tech, 0);
    // The parameters-only file, decoded into a CV window and encoded parameters-only again, must
    // match byte for byte, and no data arrives: Raw_Data[5] stays 0.
    const auto bytes = Encode(*a, g, 0, false);
    App_Globals g2;
    auto b = New_Window(g2, Tech_CV, 0);
    const auto r = Decode(bytes, *b, g2, 0);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(Encode(*b, g2, 0, false), bytes);
    EXPECT_EQ(b->Raw_Data[5], 0);
}

// One instance per technique in File_Techs(), each named by its short name.
INSTANTIATE_TEST_SUITE_P(AllTechniques, RoundTrip, ::testing::ValuesIn(File_Techs()),
                         [](const auto& info) { return technique::short_name(info.param); });

TEST(DataFileRoundTrip, MccvChannelTwoPeaksAndHighHeights) {
    App_Globals g;
    auto a = Filled(g, Tech_MCCV, 0, 400); // the peaks stand within the data
    // Channel 1 holds peaks 1 to 127 and channel 2 peaks 128 to 255, so 127 + 128 fills all 255
    // entries. The malformed-file test refuses 128 channel-1 peaks and 129 channel-2 peaks.
    a->EXParameters.Peak_Count = 127;
    a->EXParameters.Peak_Count2 = 128;
    for (int i = 1; i <= 255; ++i)
        Fill_Peak(*a, i, i);
    const auto bytes = Encode(*a, g, 0);
    App_Globals g2;
    auto b = New_Window(g2, Tech_CV, 0);
    ASSERT_TRUE(Decode(bytes, *b, g2, 0).ok);
    EXPECT_EQ(b->EXParameters.Peak_Count2, 128);
    // Spot checks of the last entry, a middle one and channel 2's first one; the byte comparison
    // below covers the rest.
    EXPECT_EQ(b->Peak_Point[255], a->Peak_Point[255]);
    EXPECT_EQ(b->Peak_Area[200], a->Peak_Area[200]);
    EXPECT_EQ(b->Peak_Height[128], a->Peak_Height[128]);
    EXPECT_EQ(Encode(*b, g2, 0), bytes);
}

// ---- the received samples of long runs ------------------------------------------------------

TEST(DataFileLongRuns, ReceivedSamplesAreRebuiltWhereTheFileHoldsThem) {
    struct Case {
        int16_t tech;
        int32_t n;
        bool stored;  // the file holds the received samples
        bool rebuilt; // they are rebuilt on load
    };
    // Pairs of cases pin the edges: CV stores received samples at n = 32767 but not at 32768, and
    // SW at 16382 but not at 16383. DP and DPSV have them neither stored nor rebuilt.
    const Case cases[] = {
        {Tech_CV, 32767, true, true},   {Tech_CV, 32768, false, true},
        {Tech_CA, 64000, false, true},  {Tech_SW, 16382, true, true},
        {Tech_SW, 16383, false, true},  {Tech_SWSV, 31999, false, true},
        {Tech_DP, 20000, false, false}, {Tech_DPSV, 16383, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(technique::short_name(c.tech)) + " N " + std::to_string(c.n));
        App_Globals g;
        auto a = Filled(g, c.tech, 0, c.n);
        const auto bytes = Encode(*a, g, 0);
        // Two-sample techniques keep two received samples per point, and SW and SWSV also write
        // the two auxiliary arrays.
        const bool two =
            c.tech == Tech_SW || c.tech == Tech_SWSV || c.tech == Tech_DP || c.tech == Tech_DPSV;
        const bool aux = c.tech == Tech_SW || c.tech == Tech_SWSV;
        // Each array is n + 1 longs of two words, taken three times for SW and SWSV. Stored
        // received samples add 2n + 3 longs for two-sample techniques, or n + 1 otherwise. For CV
        // with n = 32767: 65536 data words plus 65536 received words.
        const size_t data_words = 4 * (c.n + 1) * (1 + (aux ? 2 : 0)) / 2 +
                                  (c.stored ? 2 * ((two ? 2 * c.n + 2 : c.n) + 1) : 0);
        const auto words = Words_Of(bytes);
        // Skips the mark, tag and two value words of item 5 to reach the first data word.
        const size_t at = Find_Item(words, 5) + 4;
        // The data must end exactly where the peak-shape item 32 or item 205 begins, or at the end
        // of the file, so the writer adds no extra words.
        EXPECT_EQ(Find_Item(words, 32, at + data_words) == at + data_words ||
                      Find_Item(words, 205, at + data_words) == at + data_words ||
                      words.size() == at + data_words,
                  true);

        App_Globals g2;
        auto b = New_Window(g2, c.tech, 0);
        const auto r = Decode(bytes, *b, g2, 0);
        ASSERT_TRUE(r.ok) << r.error;
        // Index of the last received sample: 2n + 1 with two samples per point, n otherwise.
        const int32_t last = two ? 2 * c.n + 1 : c.n;
        if (c.stored) {
            EXPECT_EQ(b->Recv_Data[static_cast<size_t>(last)],
                      a->Recv_Data[static_cast<size_t>(last)]);
        } else if (c.rebuilt && !two) {
            EXPECT_EQ(b->Recv_Data[static_cast<size_t>(c.n)],
                      a->Raw_Data[static_cast<size_t>(c.n)]);
        } else if (c.rebuilt) {
            EXPECT_EQ(b->Recv_Data[static_cast<size_t>(2 * c.n)],
                      g.Aux_Data_1[0][static_cast<size_t>(c.n)]);
            EXPECT_EQ(b->Recv_Data[static_cast<size_t>(2 * c.n + 1)],
                      g.Aux_Data_2[0][static_cast<size_t>(c.n)]);
        }
        const std::string note = "The file holds no received samples of this run: "
                                 "the Raw Data view has none to show";
        // The note is the log's last line exactly when the samples were neither stored nor
        // rebuilt, which here means DP and DPSV.
        EXPECT_EQ(!r.log.empty() && r.log.back() == note, !c.stored && !c.rebuilt);
        // A second save writes the same file.
        EXPECT_EQ(Encode(*b, g2, 0), bytes);
    }
}

TEST(DataFileLongRuns, McaSecondChannelSurvivesAReloadAndASecondSave) {
    App_Globals g;
    auto a = Filled(g, Tech_MCA, 2, 500);
    // Aux_Data_1 is the channel 2 shown and Aux_Data_2 the one as received. Their differing at
    // entry 7 lets the test tell which array came back into which.
    ASSERT_NE(g.Aux_Data_1[2][7], g.Aux_Data_2[2][7]) << "channel 2 processed";
    const auto first = Encode(*a, g, 2);
    App_Globals g2;
    auto b = New_Window(g2, Tech_MCA, 3);
    // Slot 2 is written and slot 3 read, so the values must travel through the file and not
    // through shared slot state.
    ASSERT_TRUE(Decode(first, *b, g2, 3).ok);
    for (size_t i = 0; i <= 500; ++i) {
        ASSERT_EQ(g2.Aux_Data_1[3][i], g.Aux_Data_1[2][i]) << i;
        ASSERT_EQ(g2.Aux_Data_2[3][i], g.Aux_Data_2[2][i]) << i;
    }
    EXPECT_EQ(Encode(*b, g2, 3), first);
    // The raw view copies the as-received array into the shown one: the file then holds one
    // channel-2 array, which is both again when read.
    g2.Aux_Data_1[3] = g2.Aux_Data_2[3];
    const auto raw = Encode(*b, g2, 3);
    // With the shown and received arrays equal, the writer stores one channel-2 array, so the file
    // is shorter.
    EXPECT_LT(raw.size(), first.size());
    App_Globals g3;
    auto c = New_Window(g3, Tech_MCA, 1);
    ASSERT_TRUE(Decode(raw, *c, g3, 1).ok);
    for (size_t i = 0; i <= 500; ++i) {
        // Both arrays read back as the received channel of the first file.
        ASSERT_EQ(g3.Aux_Data_1[1][i], g.Aux_Data_2[2][i]) << i;
        ASSERT_EQ(g3.Aux_Data_2[1][i], g.Aux_Data_2[2][i]) << i;
    }
}

// Readers that do not know the item of MCA's channel 2 as received (older versions, other
// readers) pass over its words by searching them for the next item mark: no word of it after
// its tag may be a mark. Counts of 35 (the mark), the escape word the writer uses in its place
// and a point count of 35 each once made such a reader take a count for an item and refuse the
// file ("35, 0" read as a version text whose length runs past the end).
TEST(DataFileLongRuns, McaReceivedChannel2HoldsNoItemMarkForReadersWithoutIt) {
    struct Case {
        int32_t n;
        std::vector<int32_t> received; // from entry 10 on
    };
    // Each case puts the troublesome values into the received channel from entry 10 on. The last
    // case instead makes the point count n itself 35.
    const std::vector<Case> cases = {
        {500, {35, -100}},       // a mark, then a count read as a text length past the end
        {500, {35, 35, 35}},     // marks in a row
        {500, {0xFF23, 35, -1}}, // the escape word itself, then a mark
        {500, {35 + 65536 * 35}}, {35, {7, -7}}, // the item's point count is a mark
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        App_Globals g;
        auto a = Filled(g, Tech_MCA, 2, c.n);
        a->EXParameters.Peak_Shape = -1; // the item is the file's last
        for (int32_t i = 0; i <= c.n; ++i) {
            // Received values 100 + i never equal 35, so the only mark-valued words are those a
            // case places.
            g.Aux_Data_2[2][static_cast<size_t>(i)] = 100 + i;
            g.Aux_Data_1[2][static_cast<size_t>(i)] = 90 - i;
        }
        for (size_t k = 0; k < c.received.size(); ++k)
            g.Aux_Data_2[2][10 + k] = c.received[k];
        auto bytes = Encode(*a, g, 2);

        // This reader gets channel 2 as received back.
        App_Globals g2;
        auto b = New_Window(g2, Tech_MCA, 3);
        ASSERT_TRUE(Decode(bytes, *b, g2, 3).ok);
        for (int32_t i = 0; i <= c.n; ++i) {
            const auto k = static_cast<size_t>(i);
            ASSERT_EQ(g2.Aux_Data_2[3][k], g.Aux_Data_2[2][k]) << i;
            ASSERT_EQ(g2.Aux_Data_1[3][k], g.Aux_Data_1[2][k]) << i;
        }
        EXPECT_EQ(Encode(*b, g2, 3), bytes);

        // A reader without the item: its tag made one no reader knows.
        const auto words = Words_Of(bytes);
        const size_t at = Find_Item(words, 1608);
        ASSERT_LT(at, words.size());
        // Every word after the tag, point count included, must differ from 35, so a reader
        // searching for marks finds none inside the item.
        for (size_t i = at + 2; i < words.size(); ++i)
            ASSERT_NE(words[i], 35) << "word " << i - at << " of the item";
        // Overwrites the tag word at word index at + 1 (bytes 2at + 2 and 2at + 3, low byte first)
        // with 1699, a tag this decoder does not know, so the read must pass over the whole item.
        bytes[2 * at + 2] = 1699 & 0xFF;
        bytes[2 * at + 3] = 1699 >> 8;
        App_Globals g3;
        auto o = New_Window(g3, Tech_MCA, 1);
        const auto r = Decode(bytes, *o, g3, 1);
        ASSERT_TRUE(r.ok) << r.error;
        // The data and the shown channel 2 still load, so the reader resumed at the right mark
        // after the unknown item.
        for (int32_t i = 0; i <= c.n; ++i) {
            const auto k = static_cast<size_t>(i);
            ASSERT_EQ(o->Raw_Data[k], a->Raw_Data[k]) << i;
            ASSERT_EQ(g3.Aux_Data_1[1][k], g.Aux_Data_1[2][k]) << i;
        }
    }
}

// ---- older layouts and the reading rules ----------------------------------------------------

TEST(DataFileReading, OlderVersionsShiftTheSampleChoicesExceptMca) {
    struct Case {
        std::string version;
        int16_t tech;
        uint16_t tag;
        std::function<int16_t(const Exp_Data&)> field;
        int16_t expected;
    };
    const std::string v130 = "Orvo Quorvel-EC - Ver. 1.30.01_USB";
    const std::string v140 = "Orvo Quorvel-EC - Ver. 1.40.01_USB";
    // In version 1.30 a stored sample choice of 2 reads as 7, i.e. 5 added; the malformed test
    // shows 5 in a 1.20 file read as 10 and refused. Version 1.40 does not shift, CP's item 406
    // and MCA's item 1605 are not shifted in 1.30, and a file with no version item reads 2
    // unchanged.
    const Case cases[] = {
        {v130, Tech_CPE, 304, [](const Exp_Data& w) { return w.CPEParameters.Sample_Index; }, 7},
        {v140, Tech_CPE, 304, [](const Exp_Data& w) { return w.CPEParameters.Sample_Index; }, 2},
        {v130, Tech_DCPA, 703, [](const Exp_Data& w) { return w.DCPAParameters.Sample_Index; }, 7},
        {v130, Tech_CP, 407, [](const Exp_Data& w) { return w.CPParameters.Sample_Copy; }, 7},
        {v130, Tech_CP, 406, [](const Exp_Data& w) { return w.CPParameters.Sample_Index; }, 2},
        {v130, Tech_OP, 505, [](const Exp_Data& w) { return w.OPParameters.Sample_Copy; }, 7},
        {v130, Tech_MCA, 1605, [](const Exp_Data& w) { return w.MCAParameters.Sample_Index; }, 2},
        {"", Tech_CPE, 304, [](const Exp_Data& w) { return w.CPEParameters.Sample_Index; }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version + " tag " + std::to_string(c.tag));
        Stream s;
        if (!c.version.empty()) s.Version(c.version);
        // Each file is just the technique item and the one sample item, after a version item when
        // the case has one.
        s.Short_Item(1, c.tech).Short_Item(c.tag, 2);
        App_Globals g;
        // A CV window receives each file, so the field checked is set only by the tag read.
        auto w = New_Window(g, Tech_CV, 0);
        const auto r = Decode(s.Bytes(), *w, g, 0);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(c.field(*w), c.expected);
    }
}

TEST(DataFileReading, PeakValuesOfOlderFilesAreOneWord) {
    for (const std::string& version :
         {std::string("Orvo Quorvel-EC - Ver. 2.00.01_USB"), std::string()}) {
        // A 2.00 file and a file with no version item both read with one-word peak values.
        Stream s;
        if (!version.empty()) s.Version(version);
        s.Short_Item(1, Tech_SW);
        Data_Item(s, Tech_SW, 80);
        // Shape 1 with one peak: height, slope text, point, direction, start, segment and end,
        // each value other than the slope taking one word.
        s.Short_Item(32, 1).Short_Item(6, 1);
        // 0xFF00 reads as the signed height -256, and 0xFFFF as direction -1.
        s.Word(0xFF00).Str("1.5").Word(40).Word(0xFFFF).Word(12).Word(1).Word(77);
        // Item 36 claims nine areas, but only one area text follows and only one is taken.
        s.Short_Item(36, 9).Str(" 2.5E-0003");
        App_Globals g;
        auto w = New_Window(g, Tech_CV, 0);
        const auto r = Decode(s.Bytes(), *w, g, 0);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_TRUE(r.Short_Peak_Values);
        EXPECT_EQ(w->EXParameters.Peak_Count, 1);
        EXPECT_EQ(w->Peak_Height[1], -256);
        EXPECT_EQ(w->Peak_Slope[1], 1.5);
        EXPECT_EQ(w->Peak_Point[1], 40);
        EXPECT_EQ(w->Peak_Dir[1], -1);
        EXPECT_EQ(w->Peak_Start[1], 12);
        EXPECT_EQ(w->Peak_Segment[1], 1);
        EXPECT_EQ(w->Peak_End[1], 77);
        // Item 36's own count is not trusted: one area for one peak.
        EXPECT_EQ(w->Peak_Area[1], 2.5e-3);
        EXPECT_EQ(w->Peak_Area[2], 0.0);
    }
}

// A file before version 2.01 holds a peak's point, start and end in one word each, so a peak
// at point 32768 or beyond reads negative: that peak is left out with a line in the log, and
// the rest of the file (the other peaks and their areas among them) is loaded.
TEST(DataFileReading, AnOldPeakBeyondOneWordIsLeftOutAndTheRestLoads) {
    const std::string old = "Orvo Quorvel-EC - Ver. 2.00.01_USB";
    // height, slope, point, direction, start, segment, end (shape 1)
    auto peak = [](Stream& s, int height, uint16_t point, uint16_t start, uint16_t end) {
        // Writes one shape-1 peak in one-word form; every slope text is "0.5".
        s.Word(static_cast<uint16_t>(height)).Str("0.5").Word(point).Word(1).Word(start);
        s.Word(1).Word(end);
    };
    {
        Stream s;
        s.Version(old).Short_Item(1, Tech_CV);
        Data_Item(s, Tech_CV, 32767);
        s.Short_Item(32, 1).Short_Item(6, 4);
        peak(s, 11, 40, 30, 50);
        // 40000 in a 16-bit word read as signed is 40000 − 65536 = −25536, so this peak is left
        // out.
        peak(s, 22, 40000, 39990, 40010); // its point, start and end read negative
        // 33000 reads as −32536, so the end alone puts this peak out.
        peak(s, 33, 900, 890, 33000);     // only its end is beyond
        peak(s, 44, 32767, 32700, 32767);
        // The four areas follow the file's peaks; those of the two left-out peaks are dropped, so
        // the kept peaks get 1.5 and 4.5.
        s.Short_Item(36, 4).Str("1.5").Str("2.5").Str("3.5").Str("4.5");
        s.Short_Item(2005, 1);
        App_Globals g;
        auto w = New_Window(g, Tech_CV, 0);
        const auto r = Decode(s.Bytes(), *w, g, 0);
        ASSERT_TRUE(r.ok) << r.error;
        // Peaks 1 and 4 close up into entries 1 and 2, and entry 3 stays empty.
        EXPECT_EQ(w->EXParameters.Peak_Count, 2);
        EXPECT_EQ(w->Peak_Height[1], 11);
        EXPECT_EQ(w->Peak_Point[1], 40);
        EXPECT_EQ(w->Peak_Area[1], 1.5);
        EXPECT_EQ(w->Peak_Height[2], 44);
        EXPECT_EQ(w->Peak_Point[2], 32767);
        EXPECT_EQ(w->Peak_End[2], 32767);
        EXPECT_EQ(w->Peak_Area[2], 4.5);
        EXPECT_EQ(w->Peak_Height[3], 0);
        EXPECT_EQ(w->Peak_Area[3], 0.0);
        EXPECT_EQ(w->EXParameters.Cell, 1); // what follows the peaks is read too
        int lines = 0;
        for (const auto& line : r.log)
            if (line.find("left out") != std::string::npos) ++lines;
        // One log line for each left-out peak.
        EXPECT_EQ(lines, 2);
    }
    {
        // MCCV: the channel-2 peaks and their areas close up the same way.
        Stream s;
        s.Version(old).Short_Item(1, Tech_MCCV);
        Data_Item(s, Tech_MCCV, 100);
        // Shape 0 has no end word, so each peak is height, slope, point, direction, start and
        // segment; the lone Word(2) after the first peak is the channel-2 peak count.
        s.Short_Item(32, 0).Short_Item(6, 1);
        s.Word(5).Str("0.5").Word(10).Word(1).Word(5).Word(1);
        s.Word(2);
        // 50000 reads negative, so channel 2's first peak is dropped and its second moves into
        // entry 128, channel 2's first entry.
        s.Word(6).Str("0.5").Word(50000).Word(1).Word(40).Word(1);
        s.Word(7).Str("0.5").Word(70).Word(1).Word(60).Word(1);
        // Item 36 says 1, yet one area per peak is read: 1.5 goes to channel 1, 2.5 is dropped
        // with its peak, and 3.5 goes to entry 128.
        s.Short_Item(36, 1).Str("1.5").Str("2.5").Str("3.5");
        App_Globals g;
        auto w = New_Window(g, Tech_CV, 0);
        const auto r = Decode(s.Bytes(), *w, g, 0);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(w->EXParameters.Peak_Count, 1);
        EXPECT_EQ(w->EXParameters.Peak_Count2, 1);
        EXPECT_EQ(w->Peak_Height[128], 7);
        EXPECT_EQ(w->Peak_Point[128], 70);
        EXPECT_EQ(w->Peak_Area[1], 1.5);
        EXPECT_EQ(w->Peak_Area[128], 3.5);
        EXPECT_EQ(w->Peak_Height[129], 0);
    }
    {
        // A file of two-word values with a negative point is malformed, as before.
        Stream s;
        // As a long, -5 takes two words; the reader refuses the negative point and names it in the
        // error.
        s.Version().Short_Item(1, Tech_CV).Short_Item(32, 0).Short_Item(6, 1);
        s.Word(5).Str("0.5").Long(-5).Word(1).Long(1).Word(1);
        App_Globals g;
        auto w = New_Window(g, Tech_CV, 0);
        const auto r = Decode(s.Bytes(), *w, g, 0);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("point -5"), std::string::npos) << r.error;
    }
}

TEST(DataFileReading, ItemRules) {
    Stream s;
    s.Version();
    s.Short_Item(1, Tech_CPE);
    s.Short_Item(8, 1);    // the older sign item: 1 is IUPAC
    s.Short_Item(302, 25); // no time-unit item follows: seconds
    s.Short_Item(13, 20);  // a count above 15 reads 15 texts
    for (int i = 1; i <= 20; ++i)
        s.Str("n" + std::to_string(i));
    // Unknown tag 777: its value 1234 is passed over up to the next mark.
    s.Word(35).Word(777).Word(1234);                 // an unknown item
    s.Word(35).Word(778).Word(35).Word(11).Str("x"); // its value 35 makes the next word a tag
    s.Str_Item(9, "a#b");                            // 35 inside a text starts nothing
    // Fourteen real-number texts go to Reg_Results[0] to [13], so entry 11 is the twelfth text,
    // "12.5".
    s.Short_Item(205, 14);
    for (int i = 1; i <= 14; ++i)
        s.Str(std::to_string(i) + ".5");
    s.Short_Item(2005, 1);
    s.Word(35); // a mark as the last word: an empty version text ends the read
    auto bytes = s.Bytes();
    bytes.push_back(0x23); // an odd last byte is no word
    App_Globals g;
    auto w = New_Window(g, Tech_CV, 0);
    const auto r = Decode(bytes, *w, g, 0);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.Legacy_Offset, 5);
    EXPECT_TRUE(r.Short_Peak_Values);
    EXPECT_EQ(w->EXParameters.Sign, -1);
    EXPECT_EQ(w->CPEParameters.Time_Limit, 25);
    EXPECT_EQ(w->CPEParameters.Time_Unit, 1);
    // Only the first fifteen notes are kept. Texts 16 to 20 hold no mark word, so the reader
    // passes over them to item 777.
    EXPECT_EQ(w->Notes_Info[15], "n15");
    EXPECT_EQ(w->EXParameters.Run_Stamp, "x");
    EXPECT_EQ(w->EXParameters.Title, "a#b");
    EXPECT_EQ(w->CAParameters.Reg_Results[11], 12.5);
    EXPECT_EQ(w->EXParameters.Cell, 1);
    EXPECT_TRUE(r.cell_read);
}

// Every listed tag goes to its own field whatever the file's technique; the gain items go to
// the blocks of the technique read so far, the second block's only for the two-channel
// records.
TEST(DataFileReading, ItemsOfOtherRecordsAndTheGainBlocks) {
    struct Case {
        int16_t tech;
        int fs_ch1; // FS_Index of the file's record's first block afterwards
        int fs_ch2; // ... of its second block (-1: it has none)
    };
    // CV has one gain block and MCCV two; fs_ch2 is -1 for CV, which has no second block.
    for (const Case c : {Case{Tech_CV, 2, -1}, Case{Tech_MCCV, 2, 4}}) {
        SCOPED_TRACE(c.tech);
        Stream s;
        s.Version().Short_Item(1, c.tech);
        // Items 3 and 3001 set FS_Index of the first and second gain blocks of the technique read
        // so far; for CV the 3001 value goes nowhere.
        s.Short_Item(3, 2).Short_Item(3001, 4);
        // SW's item 901 lands in SWParameters whatever the file's technique: value word 0, then
        // E_Initial 100, E_Final -200, Step_E 4 and SW_Amplitude 25.
        s.Short_Item(901, 0).Word(100).Word(static_cast<uint16_t>(-200)).Word(4).Word(25);
        s.Short_Item(1705, 1);
        App_Globals g;
        auto w = New_Window(g, Tech_CV, 0);
        // Copies taken before the read let the test prove that blocks of other records were left
        // alone.
        const Gain_Filter_Cap sw_gains = w->SWParameters.Gain_Filter;
        const Gain_Filter_Cap mccv_ch2 = w->MCCVParameters.Gain_Filter2;
        const auto r = Decode(s.Bytes(), *w, g, 0);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(w->SWParameters.E_Initial, 100);
        EXPECT_EQ(w->SWParameters.E_Final, -200);
        EXPECT_EQ(w->SWParameters.Step_E, 4);
        EXPECT_EQ(w->SWParameters.SW_Amplitude, 25);
        EXPECT_EQ(w->SCPParameters.SCP_Type, 1);
        EXPECT_EQ(w->SWParameters.Gain_Filter.FS_Index, sw_gains.FS_Index);
        if (c.tech == Tech_CV) {
            EXPECT_EQ(w->CVParameters.Gain_Filter.FS_Index, c.fs_ch1);
            EXPECT_EQ(w->MCCVParameters.Gain_Filter2.FS_Index, mccv_ch2.FS_Index);
        } else {
            EXPECT_EQ(w->MCCVParameters.Gain_Filter.FS_Index, c.fs_ch1);
            EXPECT_EQ(w->MCCVParameters.Gain_Filter2.FS_Index, c.fs_ch2);
        }
    }
}

TEST(DataFileReading, TextsThatAreNoFiniteNumberReadAsZero) {
    Stream s;
    // "NAN", the out-of-range "1E999", a non-number and "-Inf" are each stored as 0.0 instead of
    // being kept.
    s.Version().Short_Item(1, Tech_CA).Str_Item(204, "NAN").Str_Item(1904, "1E999");
    s.Short_Item(205, 2).Str("abc").Str(" -Inf");
    App_Globals g;
    auto w = New_Window(g, Tech_CV, 0);
    // Presetting 7.0 shows the zero was written by the read and not left over from a new window.
    w->CAParameters.Reg_Results[1] = 7.0;
    ASSERT_TRUE(Decode(s.Bytes(), *w, g, 0).ok);
    EXPECT_EQ(w->CAParameters.Run_Interval, 0.0);
    EXPECT_EQ(w->MCCAParameters.Run_Interval, 0.0);
    EXPECT_EQ(w->CAParameters.Reg_Results[0], 0.0);
    EXPECT_EQ(w->CAParameters.Reg_Results[1], 0.0);
}

// A window used for one file and then another keeps nothing of the first.
TEST(DataFileReading, FieldsTheFileLacksAreThoseOfANewWindow) {
    App_Globals g;
    // Each globals gets the same Default_Display_Type, so every window made below starts from the
    // same defaults.
    g.Default_Display_Type = 1;
    auto first = Filled(g, Tech_SW, 0);
    const auto first_bytes = Encode(*first, g, 0);

    App_Globals g2;
    g2.Default_Display_Type = 1;
    auto second = New_Window(g2, Tech_LSV, 1);
    // Title emptied and IR off, so the parameters-only file carries as little as an LSV window
    // can.
    second->EXParameters.IRC.Apply = false;
    second->EXParameters.Title = "";
    const auto params_only = Encode(*second, g2, 1, false);

    App_Globals g3;
    g3.Default_Display_Type = 1;
    auto w = New_Window(g3, Tech_CV, 6);
    // The SW file leaves data, peaks, notes and auxiliary arrays in slot 6; the parameters-only
    // read that follows must clear all of them.
    ASSERT_TRUE(Decode(first_bytes, *w, g3, 6).ok);
    ASSERT_TRUE(g3.Has_Aux_Data(6));
    ASSERT_TRUE(Decode(params_only, *w, g3, 6).ok);

    App_Globals g4;
    g4.Default_Display_Type = 1;
    auto fresh = New_Window(g4, Tech_LSV, 6);
    // The expected state is that of a window newly made for LSV in slot 6.
    EXPECT_EQ(w->EXParameters.Tech, Tech_LSV);
    EXPECT_EQ(w->EXParameters.Peak_Count, 0);
    EXPECT_EQ(w->Peak_Point[1], 0);
    EXPECT_EQ(w->Raw_Data[50], 0);
    EXPECT_EQ(w->Y_Data[50], 0);
    EXPECT_EQ(w->Recv_Data[50], 0);
    EXPECT_EQ(g3.Aux_Data_1[6][50], 0);
    EXPECT_EQ(w->Notes_Info[1], "");
    EXPECT_EQ(w->EXParameters.Points_Received, fresh->EXParameters.Points_Received);
    EXPECT_EQ(w->EXParameters.Peak_Shape, fresh->EXParameters.Peak_Shape);
    EXPECT_EQ(w->EXParameters.IRC.Conn_Delay, fresh->EXParameters.IRC.Conn_Delay);
    EXPECT_EQ(w->EXParameters.IRC.R, 0);
    EXPECT_EQ(w->EXParameters.Channel_View, fresh->EXParameters.Channel_View);
    EXPECT_EQ(w->Y_Label, fresh->Y_Label);
    EXPECT_EQ(w->Peak_Min_Width, fresh->Peak_Min_Width);
    // With data, the window holds what the parameters-only file's window held.
    EXPECT_EQ(Encode(*w, g3, 6), Encode(*second, g2, 1));
}

// A shorter run read over a longer one leaves nothing of the longer run past its own points
// in any array, and the arrays keep their full size; a window made without arrays gets them.
TEST(DataFileReading, AShorterRunLeavesNothingOfALongerOnePastItsPoints) {
    App_Globals g;
    auto longer = Filled(g, Tech_SW, 0, 300);
    const auto long_bytes = Encode(*longer, g, 0);
    App_Globals g1;
    auto shorter = Filled(g1, Tech_SW, 0, 20);
    for (size_t k = 1; k <= 3; ++k) { // its peaks within its own points
        shorter->Peak_Point[k] = static_cast<int32_t>(14 + k);
        shorter->Peak_End[k] = static_cast<int32_t>(17 + k);
    }
    const auto short_bytes = Encode(*shorter, g1, 0);

    App_Globals g2;
    auto w = New_Window(g2, Tech_CV, 3);
    ASSERT_TRUE(Decode(long_bytes, *w, g2, 3).ok);
    ASSERT_TRUE(Decode(short_bytes, *w, g2, 3).ok);
    // Every per-point array, in the window and in slot 3 of the globals.
    const std::vector<const std::vector<int32_t>*> arrays{&w->Raw_Data, &w->Y_Data, &w->Recv_Data,
                                                          &g2.Aux_Data_1[3], &g2.Aux_Data_2[3]};
    for (const auto* a : arrays) {
        // A shorter run leaves every array at its full Array_Size.
        ASSERT_EQ(a->size(), static_cast<size_t>(Array_Size));
        // The received samples are the 21 pairs and the two before them; the rest is clear.
        const size_t from = a == &w->Recv_Data ? 43 : 21;
        // Indexes up to 1000 cover all 301 points of the longer run and its 603 received samples.
        for (size_t i = from; i <= 1000; ++i)
            ASSERT_EQ((*a)[i], 0) << i;
    }
    // Encoding after both reads gives the shorter file's bytes exactly.
    EXPECT_EQ(Encode(*w, g2, 3), short_bytes);

    App_Globals g3;
    // The arrays are emptied so the decode must size them before writing into them.
    Exp_Data bare;
    for (auto* a : {&bare.Raw_Data, &bare.Y_Data, &bare.Recv_Data})
        std::vector<int32_t>().swap(*a);
    ASSERT_TRUE(Decode(short_bytes, bare, g3, 3).ok);
    for (const auto* a : {&bare.Raw_Data, &bare.Y_Data, &bare.Recv_Data})
        EXPECT_EQ(a->size(), static_cast<size_t>(Array_Size));
    EXPECT_EQ(bare.Raw_Data[20], w->Raw_Data[20]);
    EXPECT_EQ(bare.Raw_Data[21], 0);
}

// ---- malformed files ------------------------------------------------------------------------

TEST(DataFileMalformed, EachIsRefusedAndChangesNothing) {
    App_Globals src_g;
    const auto good = Encode(*Filled(src_g, Tech_MCCV, 0), src_g, 0);
    // A version item and technique CV, the common start of most cases.
    auto cv = [] { return std::move(Stream().Version().Short_Item(1, Tech_CV)); };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    auto cut = [&](size_t words) {
        // Keeps the first `words` words, two bytes each.
        return std::vector<uint8_t>(good.begin(), good.begin() + 2 * words);
    };
    const size_t data_at = Find_Item(Words_Of(good), 5);
    // data_at + 40 ends inside the data, data_at + 3 leaves item 5's long without its high word,
    // and 5 words end inside the version text.
    std::vector<Case> cases = {
        {"cut in the data", cut(data_at + 40), "ends inside an item"},
        {"cut in a long", cut(data_at + 3), "ends inside an item"},
        {"cut in a text", cut(5), "runs past the end"},
        {"empty", {}, "names no technique"},
        {"text file", {'#', ' ', 'a', 'b', '\n', 0x23}, "names no technique"},
        {"points above 64000", cv().Long_Item(5, 64001).Bytes(), "above 64000"},
        {"received beyond data",
         [&] {
             Stream s = cv();
             // Item 4 = 20 against a last point index of 3 is refused as received samples beyond
             // the data.
             s.Long_Item(4, 20).Long_Item(5, 3);
             for (int i = 0; i < 8; ++i)
                 s.Long(i);
             return s.Bytes();
         }(),
         "beyond the data"},
        {"peak count above the tables", cv().Short_Item(32, 0).Short_Item(6, 256).Bytes(),
         "peak count"},
        {"negative peak count", cv().Short_Item(32, 0).Short_Item(6, -1).Bytes(), "peak count"},
        {"unknown peak shape", cv().Short_Item(32, 3).Bytes(), "peak shape 3"},
        {"mccv channel-1 peaks into channel 2",
         Stream().Version().Short_Item(1, Tech_MCCV).Short_Item(32, 0).Short_Item(6, 128).Bytes(),
         "peak count"},
        {"mccv channel-2 peak count",
         Stream()
             .Version()
             .Short_Item(1, Tech_MCCV)
             .Short_Item(32, 0)
             .Short_Item(6, 0)
             .Word(129)
             .Bytes(),
         "channel-2 peak count"},
        {"peak point beyond the data",
         [&] {
             Stream s = cv();
             // A point of 64001 is refused, the same bound that holds for the points item.
             s.Short_Item(32, 0).Short_Item(6, 1).Word(5).Str("1").Long(64001);
             return s.Bytes();
         }(),
         "point 64001"},
        {"peak segment outside the drawn set",
         [&] {
             Stream s = cv();
             // A shape-0 peak: height, slope, point, direction, start, then a segment word of 256.
             s.Short_Item(32, 0).Short_Item(6, 1).Word(5).Str("1").Long(3).Word(1).Long(1).Word(
                 256);
             return s.Bytes();
         }(),
         "segment 256"},
        {"technique 17", Stream().Version().Short_Item(1, Tech_SEQ).Bytes(), "technique code 17"},
        {"technique 25", Stream().Version().Short_Item(1, 25).Bytes(), "technique code 25"},
        {"full scale", cv().Short_Item(3, 9).Bytes(), "full-scale index 9"},
        {"hcb9 full scale", cv().Short_Item(1991, 1).Short_Item(3, 3).Bytes(),
         "full-scale index 3"},
        {"filter", cv().Short_Item(7, 6).Bytes(), "filter index 6"},
        {"mccv channel-2 filter",
         Stream().Version().Short_Item(1, Tech_MCCV).Short_Item(7001, -1).Bytes(),
         "filter index -1"},
        {"cpe sample index", Stream().Version().Short_Item(1, Tech_CPE).Short_Item(304, 10).Bytes(),
         "sample index 10"},
        {"old cpe sample index shifted out",
         Stream()
             .Version("Orvo Quorvel-EC - Ver. 1.20.01_USB")
             .Short_Item(1, Tech_CPE)
             .Short_Item(304, 5)
             .Bytes(),
         "sample index 10"},
        {"mca sample index", Stream().Version().Short_Item(1, Tech_MCA).Short_Item(1605, 5).Bytes(),
         "sample index 5"},
        {"da sample index", Stream().Version().Short_Item(1, Tech_DA).Short_Item(1206, 20).Bytes(),
         "sample index 20"},
        {"dscp interval", Stream().Version().Short_Item(1, Tech_DSCP).Short_Item(1110, 12).Bytes(),
         "interval index 12"},
        {"segments", cv().Short_Item(102, 10001).Bytes(), "segment count"},
        // Both capacitor indexes go to the instrument as they stand.
        {"ir capacitor", cv().Short_Item(16, 1).Short_Item(21, 3).Bytes(), "capacitor index 3"},
        {"ir capacitor of a technique without ir compensation",
         Stream().Version().Short_Item(1, Tech_CA).Short_Item(21, -1).Bytes(),
         "capacitor index -1"},
        {"cpe stabilization capacitor",
         Stream().Version().Short_Item(1, Tech_CPE).Short_Item(316, 3).Bytes(),
         "stabilization capacitor index 3"},
        {"sign", cv().Short_Item(8001, 0).Bytes(), "sign convention 0"},
        // The cell stand's values go to the instrument as they stand.
        {"pre-run drops", cv().Short_Item(2002, 12).Bytes(), "drop count 12"},
        {"rotation rate", cv().Short_Item(2001, -5).Bytes(), "rotation rate -5"},
    };
    // Each case is read into a filled SW window in slot 2 with a non-default RPM. After the
    // refusal, the encoding, Y_Data, the slot's Aux_Data_2, Y_Label and RPM must all be unchanged
    // and the log empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        App_Globals g;
        auto w = Filled(g, Tech_SW, 2);
        g.Stand_Params[2].RPM = 1234;
        const auto before = Encode(*w, g, 2);
        const auto y_before = w->Y_Data;
        const auto aux_before = g.Aux_Data_2[2];
        const auto label_before = w->Y_Label;

        // Values written in the technique blocks above (DA sample index 19, DSCP interval 11,
        // filter 5) sit just below the refused 20, 12 and 6.
        const auto r = Decode(c.bytes, *w, g, 2);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
        EXPECT_TRUE(r.log.empty());
        EXPECT_EQ(Encode(*w, g, 2), before);
        EXPECT_EQ(w->Y_Data, y_before);
        EXPECT_EQ(g.Aux_Data_2[2], aux_before);
        EXPECT_EQ(w->Y_Label, label_before);
        EXPECT_EQ(g.Stand_Params[2].RPM, 1234);
    }
}

// ---- the files ------------------------------------------------------------------------------

TEST(DataFileFiles, WriteReadAndKeepTheFolderClean) {
    Temp_Folder dir;
    App_Globals g;
    auto w = Filled(g, Tech_CA, 0);
    const std::string path = dir.path + "/run.1.CA0";
    // With true the data is written too, and the file equals Encode's output; a folder holding
    // only this name shows that no temporary file was left.
    ASSERT_TRUE(ecfiles::Write_Data_File(path, *w, g, 0, true).ok);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"run.1.CA0"});
    EXPECT_EQ(File_Bytes(path), Encode(*w, g, 0));

    // Saving again keeps the file's permissions.
    ::chmod(path.c_str(), 0640);
    w->EXParameters.Title = "second";
    ASSERT_TRUE(ecfiles::Write_Data_File(path, *w, g, 0, true).ok);
    struct stat st {};
    ::stat(path.c_str(), &st);
    // Only the permission bits are compared: 0640 survives the rewrite.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    App_Globals g2;
    auto b = New_Window(g2, Tech_CV, 0);
    const auto r = ecfiles::Read_Data_File(path, *b, g2, 0);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(b->EXParameters.Title, "second");

    // A symbolic link stays a link to the file it names.
    const std::string link = dir.path + "/link.CA0";
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    w->EXParameters.Title = "third";
    ASSERT_TRUE(ecfiles::Write_Data_File(link, *w, g, 0, true).ok);
    struct stat lst {};
    ::lstat(link.c_str(), &lst);
    // lstat sees the link itself, so S_ISLNK shows it was not replaced by a regular file, and the
    // target got the new bytes.
    EXPECT_TRUE(S_ISLNK(lst.st_mode));
    EXPECT_EQ(File_Bytes(path), Encode(*w, g, 0));
}

TEST(DataFileFiles, FailedSavesLeaveTheOldFileAndNoTemporaryFile) {
    Temp_Folder dir;
    App_Globals g;
    // 5000 points give a file well above the 4096-byte limit: the data alone is 5001 longs of four
    // bytes.
    auto w = Filled(g, Tech_CV, 0, 5000);
    const std::string path = dir.path + "/old.CV0";
    const std::vector<uint8_t> old_bytes = {1, 2, 3, 4};
    Put_File(path, old_bytes);

    // The disk fills up while the file is written.
    {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error instead of ending
        // the process.
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &small);
        // The call runs under the 4096-byte limit, which the next line puts back.
        const auto r = ecfiles::Write_Data_File(path, *w, g, 0, true);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_FALSE(r.ok);
        // The error names the path that failed.
        EXPECT_NE(r.error.find(path), std::string::npos) << r.error;
    }
    // The old four bytes are intact, and no other name is left beside them.
    EXPECT_EQ(File_Bytes(path), old_bytes);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"old.CV0"});

    // A folder that does not exist, a "folder" that is a file, a target that is a folder.
    ::mkdir((dir.path + "/sub.CV0").c_str(), 0755);
    // A missing folder, a file used as a folder, and a folder used as the target each fail with
    // some error.
    for (const std::string& bad :
         {dir.path + "/missing/x.CV0", path + "/x.CV0", dir.path + "/sub.CV0"}) {
        SCOPED_TRACE(bad);
        const auto r = ecfiles::Write_Data_File(bad, *w, g, 0, true);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.empty());
    }
    EXPECT_EQ(File_Bytes(path), old_bytes);
    auto names = dir.Names();
    // Sorted because the folder now holds two entries.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"old.CV0", "sub.CV0"}));

    // A window that cannot be written is refused before anything is touched.
    w->EXParameters.Points_Expected = 64001;
    // 64001 points exceed the same limit the reader applies, so the save is refused and the old
    // bytes stay.
    EXPECT_FALSE(ecfiles::Write_Data_File(path, *w, g, 0, true).ok);
    EXPECT_EQ(File_Bytes(path), old_bytes);
}

TEST(DataFileFiles, UnreadableFilesAreRefusedWithTheirPath) {
    Temp_Folder dir;
    App_Globals g;
    auto w = New_Window(g, Tech_CV, 0);
    // A missing file and a folder both fail with their path in the error.
    for (const std::string& path : {dir.path + "/none.CV0", dir.path}) {
        const auto r = ecfiles::Read_Data_File(path, *w, g, 0);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(path), std::string::npos) << r.error;
    }
    const std::string empty = dir.path + "/empty.CV0";
    Put_File(empty, {});
    const auto r = ecfiles::Read_Data_File(empty, *w, g, 0);
    // The empty file reaches the decoder and fails as naming no technique, the same reason as the
    // empty case in the malformed test, with the path in the message.
    EXPECT_EQ(r.error, "The file " + empty + " is not a valid data file: it names no technique.");
}

TEST(Outside_Readers, NoneWaitsOnAFifoOrReadsAFolder) {
    // Each reader of files from outside, given a FIFO no one writes to and a folder: refused
    // at once, with a reason that says what the name is.
    Temp_Folder folder;
    const std::string fifo = folder.path + "/pipe.CV0";
    // A FIFO that no one writes to would block an open for reading.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader that waits on the FIFO fails the test in seconds instead of hanging it.
    Fifo_Watch watch(fifo);
    // The FIFO and the folder each go to all four readers: data files, the mk7 text file and the
    // two overlay files.
    for (const std::string& path : {fifo, folder.path}) {
        App_Globals g;
        Exp_Data w;
        const ecfiles::ReadResult data = ecfiles::Read_Data_File(path, w, g, 0);
        EXPECT_FALSE(data.ok);
        EXPECT_NE(data.error.find("not a regular file"), std::string::npos) << data.error;
        const mk7::Mk7_Result text = mk7::Read_Mk7_Text_File(path);
        EXPECT_FALSE(text.ok());
        EXPECT_NE(text.error.find("not a regular file"), std::string::npos) << text.error;
        const overlay::Dao_Read dao = overlay::Read_Dao_File(path);
        EXPECT_FALSE(dao.ok);
        EXPECT_NE(dao.error.find("not a regular file"), std::string::npos) << dao.error;
        const overlay::Ovl_Read ovl = overlay::Read_Ovl_File(path);
        EXPECT_FALSE(ovl.ok);
        EXPECT_NE(ovl.error.find("not a regular file"), std::string::npos) << ovl.error;
    }
    // finish() is false when no reader waited on the FIFO.
    EXPECT_FALSE(watch.finish()) << "a reader waited on the FIFO";
}
