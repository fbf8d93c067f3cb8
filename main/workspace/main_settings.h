// The main window's per-user settings and its list of recent data files, as plain logic:
// the values with their defaults, the rules for reading them (what a missing or bad value
// gives, which recent files are taken) and the ordered list of values written at shutdown.
// The form moves these values to and from the program's globals and the settings store.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace main_settings {

constexpr int Work_File_Count = 6;

// What an empty recent-file entry is written as.
constexpr const char* No_Data_File = "No_Data_File";
// "Eng_Test" holds "No", or this code to switch the engineering mode on.
constexpr const char* Eng_Test_Off = "No";
constexpr const char* Eng_Test_Code = "EQ";
// The browser program used for help until the user picks another.
constexpr const char* Default_Web_Path = "/usr/bin/xdg-open";

// The six most recent data files, newest first, with their technique codes.
struct Recent_Files {
    std::array<std::string, Work_File_Count> Work_Files;
    std::array<int16_t, Work_File_Count> Work_File_Types{};

    // Puts the file on top; the others move down one place and the sixth falls off. A path
    // already in the list (compared exactly, letter case included) changes nothing and is
    // not moved up: returns false then.
    bool Add(const std::string& path, int16_t tech);
    // Non-empty entries, newest first.
    std::vector<std::string> Entries() const;
};

struct Main_Settings {
    int16_t PortNumber = 1; // port of the link library's open call, 1..4
    bool Eng_Mode = false;
    std::string Web_Path = Default_Web_Path;
    std::string WorkingDir; // the start folder until read
    int16_t Exp_Cycle = 50; // mains line frequency
    int16_t Cell_Stand_Type = 0;
    int16_t HCB9 = 0;
    int16_t Default_Display_Type = 0;
    int16_t Glob_Grid_Val = 0;
    Recent_Files Recent;
};

// A stored value by name; nothing when the value is absent.
using Value_Reader = std::function<std::optional<std::string>(const std::string& name)>;
using File_Test = std::function<bool(const std::string& path)>;

// Reads the settings over s (which holds the defaults) in the order "Glob_Grid_Val",
// "PortNumber", "Eng_Test", "Web_Path", "WorkingDir", "Exp_Cycle", "Cell_Stand_Type", "HCB9",
// "Default_Display_Type", then the recent files 0..5.
// - A missing or empty value keeps the value in s, except "WorkingDir" (empty gives
//   start_folder), "Cell_Stand_Type" and "HCB9" (empty gives 0).
// - A number value that is not a whole number in 16 bits keeps the value in s.
// - "Eng_Test" switches the engineering mode on only with the code; anything else is off.
// - A recent file is taken only when its entry is not "No_Data_File", the file exists and
//   its "W_Files_Type" names a technique that has data files; each one taken goes on top,
//   so the list comes back in the reverse of the order it was written.
void Load(Main_Settings& s, const Value_Reader& read, const File_Test& file_exists,
          const std::string& start_folder);

// The values written at shutdown, in their order: "PortNumber", "Eng_Test", "Web_Path",
// "WorkingDir", "Exp_Cycle", "Cell_Stand_Type", "HCB9", "Default_Display_Type", then
// "W_Files"n and "W_Files_Type"n for n = 0..5, and last "Glob_Grid_Val". A PortNumber
// outside 1..4 is first set to 1 in s.
std::vector<std::pair<std::string, std::string>> Save(Main_Settings& s);

// The values that hold a path ("Web_Path", "WorkingDir", "W_Files"n): the store keeps their
// bytes exactly (as text when they are valid UTF-8), not as the bytes' Latin-1 reading.
bool Is_Path_Value(const std::string& name);
// A whole decimal number in 16 bits (blanks around it allowed).
std::optional<int16_t> Parse_I16(const std::string& text);

// Makes the folder the program's current folder; false when it cannot be (the current
// folder stays as it was).
bool Set_Current_Folder(const std::string& folder);

// The folder without a trailing "/" (the root stays "/").
std::string Without_Slash(std::string folder);

} // namespace main_settings
