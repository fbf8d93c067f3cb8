// The run options of a window ("Run Options": repeated runs with a delay between them, stir
// and purge between runs, automatic saving under numbered file names): the checks of the
// dialog's edits and what an Apply stores, apart from the dialog's controls.
#pragma once

#include "records/exp_records.h"

#include <optional>
#include <string>
#include <vector>

namespace run_options {

extern const char* const Text_Delay_Range; // "Error: Delay Time, range: 2 to 3600 Sec"
extern const char* const Text_Runs_Range;  // "Error: ,Number of Runs, range: 0 to 9999"
extern const char* const Text_Start_Range; // the start run number's range
extern const char* const Text_Base_Name;   // a file name with a folder separator in it
extern const char* const Text_Name_Long;   // a file name longer than the file system takes

// Start numbers stop at 30000, so that a number plus the runs of a series (up to 9999) and
// the steps a stop adds stays within the 16-bit field that keeps it.
constexpr int Start_Run_Number_Max = 30000;

// The dialog's edits and boxes as they stand.
struct Run_Options_Text {
    std::string Delay, Runs, Start_Run_Number, Base_Name;
    bool Stir = false, Purge = false, Auto_Save = false;
    // Where the runs are saved and the window's technique: the saved files' names must fit
    // the folder's file system.
    std::string Folder;
    int Tech = -1;
};

enum class Field { None, Delay, Runs, Start_Run_Number, Base_Name };

struct Apply_Outcome {
    Field Failed = Field::None;   // the edit that failed (the focus goes there)
    std::string Message;          // what the user is told
    bool Runs_Set_To_One = false; // "Auto Save Data" with 0 runs: the runs edit shows "1"
};

// The checks in the order delay, runs, start number, then the file name: no folder
// separator, and the last run's file name (name + number + extension) no longer than the
// folder's file system takes (a text that is no whole number fails with the platform's
// conversion message); when all pass, stores into b:
// Auto_Save, Stir, Purge (1 or 0), Delay, Runs (1 for an automatic save of 0 runs),
// Start_Run_Number, Base_Name, the spare flag cleared and Series_Armed := Auto_Save.
// Nothing is stored when a check fails.
Apply_Outcome Apply_Run_Options(const Run_Options_Text& in, BetweenExp& b);

// The run start's Apply: the window's stored options checked and stored again as the
// dialog's Apply would take them, from the record alone (Runs 1 for an automatic save of 0
// runs, Series_Armed := Auto_Save), the file names checked in the run's folder for the
// window's technique. Nothing is stored when a check fails.
Apply_Outcome Apply_For_Run(BetweenExp& b, const std::string& folder, int tech);

// The window's run options as the dialog shows them.
Run_Options_Text Run_Options_of(const BetweenExp& b);

// A file name may not name another folder: no "/" (the separator) and no "\" (the separator
// of the files' first home, which users type out of habit).
bool Base_Name_Is_Safe(const std::string& name);
// The name with every separator replaced by "_": the file stays in its folder whatever the
// name holds.
std::string Safe_Base_Name(const std::string& name);
// The path of a series' run `number`: folder + "/" + the safe base name + the number to four
// digits (more as they come) + "." + the technique's extension.
std::string Series_File_Name(const std::string& folder, const std::string& base, int number,
                             int tech);
// The refusal of a name of files typed by the user (Run Options' file name, the sequence's):
// Text_Base_Name for a folder separator, Text_Name_Long when one of the file names made from
// it (`made`, full paths) is longer than its folder's file system takes; nullopt when it fits.
std::optional<std::string> File_Name_Refusal(const std::string& name,
                                             const std::vector<std::string>& made);

} // namespace run_options
