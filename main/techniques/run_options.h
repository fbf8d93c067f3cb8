// The run options of a window ("Run Options": repeated runs with a delay between them, stir
// and purge between runs, automatic saving under numbered file names): the checks of the
// dialog's edits and what an Apply stores, apart from the dialog's controls.
#pragma once

#include "records/exp_records.h"

#include <string>

namespace run_options {

extern const char* const Text_Delay_Range; // "Error: Delay Time, range: 2 to 3600 Sec"
extern const char* const Text_Runs_Range;  // "Error: ,Number of Runs, range: 0 to 9999"
extern const char* const Text_Start_Range; // the start run number's range
extern const char* const Text_Base_Name;   // a file name with a folder separator in it

// Start numbers stop at 30000, so that a number plus the runs of a series (up to 9999) and
// the steps a stop adds stays within the 16-bit field that keeps it.
constexpr int Start_Run_Number_Max = 30000;

// The dialog's edits and boxes as they stand.
struct Run_Options_Text {
    std::string Delay, Runs, Start_Run_Number, Base_Name;
    bool Stir = false, Purge = false, Auto_Save = false;
};

enum class Field { None, Delay, Runs, Start_Run_Number, Base_Name };

struct Apply_Outcome {
    Field Failed = Field::None;   // the edit that failed (the focus goes there)
    std::string Message;          // what the user is told
    bool Runs_Set_To_One = false; // "Auto Save Data" with 0 runs: the runs edit shows "1"
};

// The checks in the order delay, runs, start number, then the file name (a text that is no
// whole number fails with the platform's conversion message); when all pass, stores into b:
// Auto_Save, Stir, Purge (1 or 0), Delay, Runs (1 for an automatic save of 0 runs),
// Start_Run_Number, Base_Name, the spare flag cleared and Series_Armed := Auto_Save.
// Nothing is stored when a check fails.
Apply_Outcome Apply_Run_Options(const Run_Options_Text& in, BetweenExp& b);

// The run start's Apply: the window's stored options checked and stored again as the
// dialog's Apply would take them, from the record alone (Runs 1 for an automatic save of 0
// runs, Series_Armed := Auto_Save). Nothing is stored when a check fails.
Apply_Outcome Apply_For_Run(BetweenExp& b);

// The window's run options as the dialog shows them.
Run_Options_Text Run_Options_of(const BetweenExp& b);

// A file name may not name another folder: no "/" (the separator) and no "\" (the separator
// of the files' first home, which users type out of habit).
bool Base_Name_Is_Safe(const std::string& name);
// The name with every separator replaced by "_": the file stays in its folder whatever the
// name holds.
std::string Safe_Base_Name(const std::string& name);

} // namespace run_options
