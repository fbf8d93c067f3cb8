// The reader as one state per file: item sequences that make the technique, the arrays made
// for it and the counts of later items disagree. Each is refused with its reason and changes
// no window, or read into one state that writes back the same.
#include "datafiles/data_file.h"
#include "datafiles/experiment_fixture.h"
#include "records/technique_table.h"
#include "workspace/data_views.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace fixture;

namespace {

// Edge values for point counts and data values.
constexpr int32_t Int_Min = std::numeric_limits<int32_t>::min();
constexpr int32_t Int_Max = std::numeric_limits<int32_t>::max();

// Passes the vector's buffer and size; the slot picks which entries of the globals' Aux_Data
// arrays the reader uses.
ecfiles::ReadResult Decode(const std::vector<uint8_t>& bytes, Exp_Data& w, App_Globals& g,
                           int slot) {
    return ecfiles::decode_data_file(bytes.data(), bytes.size(), w, g, slot);
}

// Writes a data item whose values are all `value`, 7 by default.
void Data(Stream& s, int16_t layout, int32_t n, int32_t value = 7) {
    Data_Item(s, layout, n, value);
}

// Item 1608 (MCA's channel 2 as received): its last index n, then n + 1 values (none of
// whose words is the mark or its escape).
void Received_Ch2(Stream& s, int32_t n, int32_t count, int32_t value = 9) {
    // n is the last index, so n + 1 values make the item well formed. count is separate from n so
    // that a case can write a count that does not match. Every call here passes n + 1, except the
    // INT_MIN case, which writes none.
    s.Word(35).Word(1608).Long(n);
    for (int32_t i = 0; i < count; ++i)
        s.Long(value);
}

// Each case's items follow the version item written here.
Stream File() {
    Stream s;
    s.Version();
    return s;
}

} // namespace

TEST(DataFileSequences, EachFaultIsRefusedOrReadIntoOneState) {
    // A case is refused when reason is non-empty, and that text must occur in the error. check
    // runs only on accepted cases.
    struct Case {
        const char* name;
        std::function<void(Stream&)> items;
        const char* reason; // empty: accepted
        std::function<void(const Exp_Data&, const App_Globals&)> check = nullptr;
    };
    const std::vector<Case> cases = {
        {"the report's file: MCA, no points, code 17 with 1000, MCA again, channel 2 of 1000",
         [](Stream& s) {
             s.Short_Item(1, Tech_MCA);
             Data(s, Tech_MCA, 0);
             s.Short_Item(1, Tech_SEQ);
             Data(s, Tech_SEQ, 1000);
             s.Short_Item(1, Tech_MCA);
             Received_Ch2(s, 1000, 1001);
         },
         "technique code 17"},
        {"code 17 between two techniques",
         [](Stream& s) {
             s.Short_Item(1, Tech_CV).Short_Item(1, Tech_SEQ).Short_Item(1, Tech_MCA);
         },
         "technique code 17"},
        {"a code no table knows before the technique",
         [](Stream& s) { s.Short_Item(1, 25).Short_Item(1, Tech_CV); }, "technique code 25"},
        {"a return to the last technique",
         [](Stream& s) {
             s.Short_Item(1, Tech_MCA).Short_Item(1, Tech_CV).Short_Item(1, Tech_MCA);
         },
         "two techniques, MCA and then CV"},
        {"the technique named again after the data",
         [](Stream& s) {
             s.Short_Item(1, Tech_CV);
             Data(s, Tech_CV, 5);
             s.Short_Item(1, Tech_CV);
         },
         "its technique twice"},
        {"data before the technique",
         [](Stream& s) {
             Data(s, Tech_CV, 5);
             s.Short_Item(1, Tech_CV);
         },
         "its data come before its technique"},
        {"peaks before the technique",
         [](Stream& s) {
             s.Short_Item(32, 0).Short_Item(6, 1).Word(5).Str("1").Long(3).Word(1).Long(1).Word(0);
             s.Short_Item(1, Tech_CV);
         },
         "its peaks come before its technique"},
        {"a count larger than the arrays an earlier data item made",
         [](Stream& s) {
             // The first data item makes arrays for index 0 only; the second asks for 1000, so the
             // two counts disagree.
             s.Short_Item(1, Tech_MCA);
             Data(s, Tech_MCA, 0);
             Data(s, Tech_MCA, 1000);
         },
         "two data items"},
        {"a count smaller than an earlier data item's",
         [](Stream& s) {
             s.Short_Item(1, Tech_SW);
             Data(s, Tech_SW, 300);
             Data(s, Tech_SW, 2);
         },
         "two data items"},
        {"channel 2 as received longer than the data",
         [](Stream& s) {
             s.Short_Item(1, Tech_MCA);
             Data(s, Tech_MCA, 3);
             Received_Ch2(s, 1000, 1001);
         },
         "channel 2 as received names its last point 1000, the data's last point is 3"},
        // Each fault of channel 2 as received says which it is.
        {"channel 2 as received one point longer than the data",
         [](Stream& s) {
             s.Short_Item(1, Tech_MCA);
             Data(s, Tech_MCA, 3);
             Received_Ch2(s, 4, 5);
         },
         "channel 2 as received names its last point 4, the data's last point is 3"},
        {"channel 2 as received one point shorter than the data",
         [](Stream& s) {
             s.Short_Item(1, Tech_MCA);
             Data(s, Tech_MCA, 3);
             Received_Ch2(s, 2, 3);
         },
         "channel 2 as received names its last point 2, the data's last point is 3"},
        {"channel 2 as received before its data",
         [](Stream& s) {
             s.Short_Item(1, Tech_MCA);
             Received_Ch2(s, 3, 4);
             Data(s, Tech_MCA, 3);
         },
         "channel 2 as received comes before the data it belongs to"},
        {"channel 2 as received in a file of another technique",
         [](Stream& s) {
             s.Short_Item(1, Tech_CV);
             Data(s, Tech_CV, 3);
             Received_Ch2(s, 3, 4);
         },
         "it holds channel 2 as received, which only an MCA file has, in a CV file"},
        // Peaks stand on the data the file holds.
        {"a peak past the data",
         [](Stream& s) {
             s.Short_Item(1, Tech_CV);
             Data(s, Tech_CV, 100);
             s.Short_Item(32, 0).Short_Item(6, 1);
             // The reason names 60000 against the data's last index of 100.
             s.Word(500).Str("1").Long(60000).Word(1).Long(20).Word(1);
         },
         "peak 1 has its point at point 60000, beyond the data's last point 100"},
        {"a peak starting past the data",
         [](Stream& s) {
             s.Short_Item(1, Tech_CV);
             Data(s, Tech_CV, 100);
             s.Short_Item(32, 0).Short_Item(6, 2);
             // Peak 1 lies inside the data; only peak 2's start at 101 is one past the last index.
             s.Word(500).Str("1").Long(40).Word(1).Long(20).Word(1);
             s.Word(500).Str("1").Long(60).Word(1).Long(101).Word(1);
         },
         "peak 2 has its start at point 101, beyond the data's last point 100"},
        {"a symmetrical peak ending past the data",
         [](Stream& s) {
             s.Short_Item(1, Tech_SW);
             Data(s, Tech_SW, 100);
             s.Short_Item(32, 1).Short_Item(6, 1);
             // With the first short item at 1, each peak carries a further Long, and its 101 is
             // the end that the reason names.
             s.Word(500).Str("0").Long(60).Word(1).Long(40).Word(1).Long(101);
         },
         "peak 1 has its end at point 101, beyond the data's last point 100"},
        {"a channel-2 peak past the data",
         [](Stream& s) {
             s.Short_Item(1, Tech_MCCV);
             Data(s, Tech_MCCV, 100);
             // The peaks stated here lie in channel 2, as the reason's "peak 1 of channel 2"
             // shows.
             s.Short_Item(32, 0).Short_Item(6, 0).Word(1);
             s.Word(500).Str("1").Long(200).Word(1).Long(20).Word(1);
         },
         "peak 1 of channel 2 has its point at point 200, beyond the data's last point 100"},
        {"peaks without data",
         [](Stream& s) {
             s.Short_Item(1, Tech_CV);
             s.Short_Item(32, 0).Short_Item(6, 1);
             s.Word(500).Str("1").Long(40).Word(1).Long(20).Word(1);
         },
         "it holds peaks but no data"},
        {"a peak on the data's last point",
         [](Stream& s) {
             s.Short_Item(1, Tech_CV);
             Data(s, Tech_CV, 100);
             s.Short_Item(32, 0).Short_Item(6, 1);
             // A point equal to the last index, 100, is still inside the data.
             s.Word(500).Str("1").Long(100).Word(1).Long(20).Word(1);
         },
         "",
         [](const Exp_Data& w, const App_Globals&) {
             EXPECT_EQ(w.EXParameters.Peak_Count, 1);
             // Peaks are read into Peak_Point from index 1.
             EXPECT_EQ(w.Peak_Point[1], 100);
         }},
        {"two channel-2-as-received items",
         [](Stream& s) {
             s.Short_Item(1, Tech_MCA);
             Data(s, Tech_MCA, 3);
             Received_Ch2(s, 3, 4);
             Received_Ch2(s, 3, 4);
         },
         "channel 2 as received twice"},
        {"channel 2 as received before the technique",
         [](Stream& s) {
             Received_Ch2(s, 0, 1);
             s.Short_Item(1, Tech_MCA);
         },
         "channel 2 as received comes before its technique"},
        {"a count of INT_MIN for channel 2 as received",
         [](Stream& s) {
             s.Short_Item(1, Tech_MCA);
             Data(s, Tech_MCA, 3);
             Received_Ch2(s, Int_Min, 0);
         },
         "channel 2 as received names no point (-2147483648)"},
        {"INT_MIN as the point count: no data",
         [](Stream& s) {
             s.Short_Item(1, Tech_CV);
             // INT_MIN is accepted as a count that makes no points.
             Data(s, Tech_CV, Int_Min);
         },
         "",
         [](const Exp_Data& w, const App_Globals&) {
             EXPECT_EQ(w.EXParameters.Points_Expected, Int_Min);
             // No points leaves no viewable index, so the last one is -1.
             EXPECT_EQ(Last_View_Index(w), -1);
         }},
        {"counts of INT_MIN under the sign convention -1",
         [](Stream& s) {
             // The item 8001 of -1 is the sign convention the case name gives, applied to raw
             // values of INT_MIN.
             s.Short_Item(1, Tech_CV).Short_Item(8001, -1);
             Data(s, Tech_CV, 2, Int_Min);
         },
         "",
         [](const Exp_Data& w, const App_Globals&) {
             for (size_t i = 0; i <= 2; ++i) {
                 EXPECT_EQ(w.Raw_Data[i], Int_Min) << i;
                 // Negating -2147483648 would give 2147483648, one above the int32 maximum, so the
                 // Y value is expected to be held at Int_Max.
                 EXPECT_EQ(w.Y_Data[i], Int_Max) << i;
             }
         }},
        {"one channel 2 as received after its data",
         [](Stream& s) {
             s.Short_Item(1, Tech_MCA);
             Data(s, Tech_MCA, 3, 7);
             // A well-formed pair: data of 7 and channel 2 of 9, both over points 0..3.
             Received_Ch2(s, 3, 4, 9);
         },
         "",
         [](const Exp_Data&, const App_Globals& g) {
             for (size_t i = 0; i <= 3; ++i) {
                 EXPECT_EQ(g.Aux_Data_1[2][i], 7) << i;
                 EXPECT_EQ(g.Aux_Data_2[2][i], 9) << i;
             }
             // The element just past the last point is expected to be 0, although the window held
             // 50 points before the read.
             EXPECT_EQ(g.Aux_Data_2[2][4], 0);
         }},
        // Records whose potential never moves make no points: no run of the program has them.
        {"an LSV sweep that starts where it ends",
         [](Stream& s) { s.Short_Item(1, Tech_LSV).Short_Item(801, 0).Word(100).Word(100); },
         "no sweep: the potential stays at 100 mV"},
        {"a square wave that starts where it ends",
         [](Stream& s) {
             s.Short_Item(1, Tech_SW).Short_Item(901, 0).Word(100).Word(100).Word(4).Word(25);
             Data(s, Tech_SW, 100);
         },
         "no sweep: the potential stays at 100 mV"},
        {"a differential pulse staircase without a step",
         [](Stream& s) {
             s.Short_Item(1, Tech_DP)
                 .Short_Item(1401, 0)
                 .Word(100)
                 .Word(static_cast<uint16_t>(-300));
             s.Word(0).Word(50);
         },
         "the potential step is 0 mV"},
        {"a CV of one segment that starts where it ends",
         [](Stream& s) {
             s.Short_Item(1, Tech_CV).Short_Item(101, 0).Word(200).Word(600).Word(0).Word(200);
             s.Short_Item(102, 1);
         },
         "no sweep: the potential stays at 200 mV"},
        {"a CV of two segments that returns where it started",
         [](Stream& s) {
             s.Short_Item(1, Tech_CV).Short_Item(101, 0).Word(200).Word(600).Word(0).Word(200);
             s.Short_Item(102, 2);
             // This two-segment CV is accepted, and it must only pass the round trip.
             Data(s, Tech_CV, 800);
         },
         "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stream s = File();
        c.items(s);
        const auto bytes = s.Bytes();
        // Into a window that holds a run of its own, whose slot has second-channel arrays.
        App_Globals g;
        // Every case reads into an SW window in slot 2 that already holds 50 points, so a refused
        // read that changed anything would show.
        auto w = New_Window(g, Tech_SW, 2);
        Fill_Common(*w, g, Tech_SW, 2);
        Fill_Data(*w, g, 2, 50);
        // The window's encoding and slot 2's aux arrays are snapshots; a refusal must leave all
        // three unchanged.
        const auto before = Encode(*w, g, 2);
        const auto aux1_before = g.Aux_Data_1[2];
        const auto aux2_before = g.Aux_Data_2[2];

        const auto r = Decode(bytes, *w, g, 2);
        // Every reason is a literal, so the first character tells an empty reason from a set one.
        if (*c.reason) {
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
            EXPECT_EQ(Encode(*w, g, 2), before);
            EXPECT_EQ(g.Aux_Data_1[2], aux1_before);
            EXPECT_EQ(g.Aux_Data_2[2], aux2_before);
            continue;
        }
        ASSERT_TRUE(r.ok) << r.error;
        if (c.check) c.check(*w, g);
        // One state: what was read writes a file that reads back into the same window.
        const auto again = Encode(*w, g, 2);
        App_Globals g2;
        auto w2 = New_Window(g2, Tech_CV, 2);
        ASSERT_TRUE(Decode(again, *w2, g2, 2).ok);
        EXPECT_EQ(Encode(*w2, g2, 2), again);
    }
}

// Item 1 decides the technique the same way whatever the window read into had before: the
// same file gives the same window in a window of any technique, and what a file puts before
// its technique item is not kept in some windows and dropped in others.
TEST(DataFileSequences, TheTechniqueItemResetsTheSameWayInEveryWindow) {
    Stream s = File();
    // A title and item 2005 come before the technique item, so what item 1 resets them to is
    // checked.
    s.Str_Item(9, "a title before the technique");
    s.Short_Item(2005, 1);
    s.Short_Item(1, Tech_MCA);
    Data(s, Tech_MCA, 3);
    const auto bytes = s.Bytes();
    std::vector<uint8_t> first;
    App_Globals fresh_g;
    // The reference title is the one a fresh MCA window starts with.
    const std::string fresh_title = New_Window(fresh_g, Tech_MCA, 1)->EXParameters.Title;
    // The file's own technique, others before and after it in the table, and the last.
    for (int16_t tech : {Tech_MCA, Tech_CV, Tech_SW, Tech_MCCV, Tech_DA}) {
        SCOPED_TRACE(technique::short_name(tech));
        App_Globals g;
        auto w = New_Window(g, tech, 1);
        const auto r = Decode(bytes, *w, g, 1);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(w->EXParameters.Tech, Tech_MCA);
        // The title written before the technique is expected to be gone, replaced by the fresh
        // window's.
        EXPECT_EQ(w->EXParameters.Title, fresh_title);
        EXPECT_FALSE(r.cell_read);
        const auto written = Encode(*w, g, 1);
        // The first window's encoding is the reference for the rest of the techniques.
        if (first.empty()) first = written;
        EXPECT_EQ(written, first);
    }
}

// The writer keeps MCA's channel 2 as received in an item of its own when it differs from
// the one shown anywhere in points 0..N, the last point too.
TEST(DataFileSequences, McaChannel2AsReceivedThatDiffersOnlyAtItsLastPointIsKept) {
    // With n = 0 the only point is also the last, so the single difference falls on point 0.
    for (int32_t n : {0, 1, 50}) {
        SCOPED_TRACE(n);
        App_Globals g;
        auto a = New_Window(g, Tech_MCA, 2);
        Fill_Common(*a, g, Tech_MCA, 2);
        Fill_Data(*a, g, 2, n);
        // Channel 2 as received first copies the shown channel, then differs only at the last
        // point by 1.
        for (int32_t i = 0; i <= n; ++i)
            g.Aux_Data_2[2][static_cast<size_t>(i)] = g.Aux_Data_1[2][static_cast<size_t>(i)];
        const auto last = static_cast<size_t>(n);
        g.Aux_Data_2[2][last] = g.Aux_Data_1[2][last] + 1;
        App_Globals g2;
        auto b = New_Window(g2, Tech_MCA, 3);
        // The file is read into other globals and slot 3; the last point's difference must survive
        // the round trip.
        ASSERT_TRUE(Decode(Encode(*a, g, 2), *b, g2, 3).ok);
        for (size_t i = 0; i <= last; ++i) {
            EXPECT_EQ(g2.Aux_Data_1[3][i], g.Aux_Data_1[2][i]) << i;
            EXPECT_EQ(g2.Aux_Data_2[3][i], g.Aux_Data_2[2][i]) << i;
        }
    }
}
