/*
 * Checks how the main settings are read back, written out and how the recent-file list keeps its
 * order. Store keeps named values and a set of existing paths in memory, and hands Load a reader
 * and a file test that both look into it. Load takes a Main_Settings that already holds values,
 * the reader, the file test and a start folder. Save returns name and value pairs in a fixed
 * order, and it also changes the settings it is given. Is_Path_Value picks out which of those
 * saved names hold a path.
 */
#include "workspace/main_settings.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace main_settings;

namespace {

struct Store {
    std::map<std::string, std::string> values;
    std::set<std::string> files;

    // The lambda captures this, so the Store must outlive the reader. A name that is not stored
    // gives nullopt, which Load treats as nothing stored for that setting.
    Value_Reader reader() const {
        return [this](const std::string& name) -> std::optional<std::string> {
            auto it = values.find(name);
            if (it == values.end()) return std::nullopt;
            return it->second;
        };
    }
    // A path exists only when the exact string is in the set, so letter case and separators must
    // match.
    File_Test exists() const {
        return [this](const std::string& path) { return files.count(path) > 0; };
    }
};

} // namespace

// After the six adds the list is f,e,d,c,b,a. Adding "c" again neither moves it nor changes its
// type. "C" goes on top and pushes "a" off, which shows the list holds six entries.
TEST(RecentFiles, NewOnTopDuplicatesStayWhereTheyAreSixthFallsOff) {
    Recent_Files r;
    for (const char* p : {"a", "b", "c", "d", "e", "f"})
        EXPECT_TRUE(r.Add(p, 0));
    EXPECT_FALSE(r.Add("c", 7)); // already there: not moved, type unchanged
    EXPECT_TRUE(r.Add("C", 7));  // letter case counts
    EXPECT_EQ(r.Entries(), (std::vector<std::string>{"C", "f", "e", "d", "c", "b"}));
    // Types follow their entries. Slot 0 holds the new top "C" with type 7. Slot 4 is "c", still 0
    // from its first add.
    EXPECT_EQ(r.Work_File_Types[0], 7);
    EXPECT_EQ(r.Work_File_Types[4], 0);
}

// With no stored values, PortNumber is 1, Eng_Mode stays off and WorkingDir comes from the start
// folder argument.
TEST(MainSettingsLoad, NothingStoredKeepsTheDefaultsAndTakesTheStartFolder) {
    Store store;
    Main_Settings s;
    Load(s, store.reader(), store.exists(), "/start");
    const Main_Settings defaults;
    EXPECT_EQ(s.PortNumber, 1);
    EXPECT_FALSE(s.Eng_Mode);
    EXPECT_EQ(s.Web_Path, defaults.Web_Path);
    EXPECT_EQ(s.WorkingDir, "/start");
    EXPECT_EQ(s.Exp_Cycle, 50);
    EXPECT_TRUE(s.Recent.Entries().empty());
}

// Empty Web_Path falls back to Default_Web_Path, empty WorkingDir to the start folder, and empty
// Cell_Stand_Type to 0. The text " 1 " with spaces still reads as 1.
TEST(MainSettingsLoad, ValuesTakenAndBadOrEmptyOnesFollowTheirRules) {
    Store store;
    store.values = {{"Glob_Grid_Val", "2"},  {"PortNumber", "7"}, {"Eng_Test", "EQ"},
                    {"Web_Path", ""},        {"WorkingDir", ""},  {"Exp_Cycle", "sixty"},
                    {"Cell_Stand_Type", ""}, {"HCB9", "1"},       {"Default_Display_Type", " 1 "}};
    Main_Settings s;
    s.Cell_Stand_Type = 2; // an empty stored value gives 0, not the value held
    s.Exp_Cycle = 60;
    Load(s, store.reader(), store.exists(), "/start");
    EXPECT_EQ(s.Glob_Grid_Val, 2);
    EXPECT_EQ(s.PortNumber, 7); // used as read; only writing corrects it
    EXPECT_TRUE(s.Eng_Mode);
    EXPECT_EQ(s.Web_Path, Default_Web_Path);
    EXPECT_EQ(s.WorkingDir, "/start");
    EXPECT_EQ(s.Exp_Cycle, 60); // not a number: kept
    EXPECT_EQ(s.Cell_Stand_Type, 0);
    EXPECT_EQ(s.HCB9, 1);
    EXPECT_EQ(s.Default_Display_Type, 1);

    // Only the exact text "EQ" turns Eng_Mode on. Other case, a trailing space or any other word
    // turn it off, even when it was on before Load.
    for (const char* other : {"No", "eq", "EQ ", "XX"}) {
        store.values["Eng_Test"] = other;
        Main_Settings t;
        t.Eng_Mode = true;
        Load(t, store.reader(), store.exists(), "/start");
        EXPECT_FALSE(t.Eng_Mode) << other;
    }
}

// The six slots are stored as W_Files0..5 with matching W_Files_Type entries. Load drops B, whose
// file is missing, the No_Data_File marker and F. The kept A, C, E come back newest-first as E, C,
// A, carrying types 19 and 7 with them.
TEST(MainSettingsLoad, RecentFilesComeBackReversedWithoutMissingOnes) {
    Store store;
    const std::vector<std::pair<std::string, std::string>> written = {
        {"/d/A.CV0", "0"},     {"/d/B.CA0", "2"},  {"/d/C.SW0", "7"},
        {"No_Data_File", "0"}, {"/d/E.DA0", "19"}, {"/d/F.x", "17"}};
    for (size_t n = 0; n < written.size(); ++n) {
        store.values["W_Files" + std::to_string(n)] = written[n].first;
        store.values["W_Files_Type" + std::to_string(n)] = written[n].second;
    }
    store.files = {"/d/A.CV0", "/d/C.SW0", "/d/E.DA0", "/d/F.x", "No_Data_File"};
    Main_Settings s;
    Load(s, store.reader(), store.exists(), "/start");
    // B is gone, "No_Data_File" is an empty entry, F has no data-file technique.
    EXPECT_EQ(s.Recent.Entries(), (std::vector<std::string>{"/d/E.DA0", "/d/C.SW0", "/d/A.CV0"}));
    EXPECT_EQ(s.Recent.Work_File_Types[0], 19);
    EXPECT_EQ(s.Recent.Work_File_Types[1], 7);
}

// Names come out as eight single values, then six file and type pairs, then Glob_Grid_Val. With
// one recent file, index 8 is W_Files0 and index 10 is the empty W_Files1, written as
// No_Data_File.
TEST(MainSettingsSave, ValuesInTheirOrderWithThePortCorrected) {
    Main_Settings s;
    s.PortNumber = 7;
    s.Eng_Mode = true;
    s.WorkingDir = "/w";
    s.Recent.Add("/d/x.CV0", 0);
    const auto values = Save(s);
    std::vector<std::string> names;
    for (const auto& v : values)
        names.push_back(v.first);
    std::vector<std::string> expected = {
        "PortNumber", "Eng_Test",        "Web_Path", "WorkingDir",
        "Exp_Cycle",  "Cell_Stand_Type", "HCB9",     "Default_Display_Type"};
    for (int n = 0; n < 6; ++n) {
        expected.push_back("W_Files" + std::to_string(n));
        expected.push_back("W_Files_Type" + std::to_string(n));
    }
    expected.push_back("Glob_Grid_Val");
    EXPECT_EQ(names, expected);
    EXPECT_EQ(values[0].second, "1");
    EXPECT_EQ(s.PortNumber, 1);
    EXPECT_EQ(values[1].second, Eng_Test_Code);
    EXPECT_EQ(values[8].second, "/d/x.CV0");
    EXPECT_EQ(values[10].second, No_Data_File);

    // Ports 1 to 4 are written as they are, and any other port as "1". For example 0, 5 and -3 all
    // give "1".
    for (int16_t port : {0, 1, 4, 5, -3}) {
        Main_Settings t;
        t.PortNumber = port;
        EXPECT_EQ(Save(t)[0].second, std::to_string(port >= 1 && port <= 4 ? port : 1));
    }
    Main_Settings off;
    // Eng_Mode off writes "No"; on writes Eng_Test_Code.
    EXPECT_EQ(Save(off)[1].second, "No");
}

// The values that hold a path, among every value the shutdown writes.
TEST(MainSettingsSave, PathValuesAreTheFolderTheBrowserAndTheRecentFiles) {
    // Only Web_Path, WorkingDir and the indexed W_Files0..5 count as paths. The bare "W_Files"
    // prefix and an index of 10 do not.
    Main_Settings s;
    std::vector<std::string> paths;
    for (const auto& [name, value] : Save(s))
        if (Is_Path_Value(name)) paths.push_back(name);
    EXPECT_EQ(paths, (std::vector<std::string>{"Web_Path", "WorkingDir", "W_Files0", "W_Files1",
                                               "W_Files2", "W_Files3", "W_Files4", "W_Files5"}));
    EXPECT_FALSE(Is_Path_Value("W_Files"));
    EXPECT_FALSE(Is_Path_Value("W_Files10"));
}
