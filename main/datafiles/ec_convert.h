// Conversion of a window that holds a data file into plain text: the column text (an
// optional header of "label : value" lines, then one line per exported point) and the
// Kinetra simulator's ".use" file (a fixed header, the sweep's parameters in volts, then
// potential/current couples).
//
// Everything here reads the window and returns text; the conversion dialog loads each file,
// asks for the text and writes it.
#pragma once

#include "records/app_globals.h"
#include "records/exp_data.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace ec_convert {

// Line end of the converted files (the program's text files are CR LF).
constexpr const char* Eol = "\r\n";

// "0.10 Hz" … "10 kHz"; "60 sec" … "0.05 sec" (CPE and DCPA by Sample_Index, MCA by
// 5 + Sample_Index); DA's "60 sec" … "20 us" in the order of DA_Intervals.
extern const char* const Filter_Labels[6];
extern const char* const Sample_Labels[10];
extern const char* const DA_Interval_Labels[20];

// The choices of the conversion dialog.
struct Options {
    int Delimiter = 0; // 0 two blanks, 1 ", ", 2 a tab
    bool Single_Column = false;
    bool Y_Only = false;
    bool Data_Only = false; // no header
    bool Skip_Checked = false;
    int Skip = 0; // the spin edit; used only while Skip_Checked
    bool Kinetra = false;
};

// The points skipped between two exported ones: the spin edit's value when its box is
// checked, else 0 (the Kinetra format never skips).
int Effective_Skip(const Options& o);

// The separator group is in use: neither "Single Column" nor "Y Data Only" is checked and
// the Kinetra box is not.
bool Delimiter_Enabled(const Options& o);

// v as the program's real-number text cut to its first d characters, followed by its
// exponent part (the last 6): 1.5e-6 with d = 8 is " 1.50000E-0006".
std::string Number_Text(double v, int d);

// A value in millivolts (or mV/s) as volts with 3 decimals, cut to 5 characters:
// -1234 → "-1.23", 800 → "0.800".
std::string Volts_Text(int32_t millivolts);

// The simulator parameters of a sweep.
struct Kinetra_Params {
    std::string Estart, Eswitch, Eend, Rate, Cycles;
};
struct Kinetra_Result {
    bool ok = false;
    std::string error; // the message when the file cannot be written in this format
    Kinetra_Params params;
};
// From the window's own records: LSV, CV and MCCV (its channel-1 sweep). A CV or MCCV sweep
// must end where the simulator's cycles end ("Error : number of Segments", "Error : Esw2 and
// Ef must have the same value"); other techniques have no sweep to give.
Kinetra_Result Kinetra_Parameters(const Exp_Data& w);

// The technique's suffix: "_CV.dat", or in the Kinetra format "_CV.use" (also for SW, NP,
// DSCP, DP, SWSV, DPSV and SCP); empty for code 17 and unknown codes.
std::string Output_Suffix(int tech, bool kinetra);

// path itself when no file of this conversion was written under it yet, else the first of
// path with "_2", "_3" … before its extension that was not.
std::string Unique_Path(const std::string& path, const std::set<std::string>& written);

// The files a run of conversions of data files will write, in the order it writes them, known
// before anything is written (so that the user is asked once about all of them): for each
// data file the reader takes, out_name(its path, what a load of it holds) made unique among
// the names before it and those in taken (Unique_Path), as the run names them. A file the
// reader refuses, or for which out_name gives "" (it will write nothing), has no name here.
// The files are read as a load reads them; no window changes.
using Out_Name = std::function<std::string(const std::string& data_path, const Exp_Data& w)>;
std::vector<std::string> Planned_Outputs(const std::vector<std::string>& data_paths,
                                         const Out_Name& out_name,
                                         std::set<std::string> taken = {});
// The name a conversion gives the output of a data file: the path up to its first "." (as a
// load leaves File_Name) with the technique's suffix; "" when the Kinetra format cannot
// describe its sweep (it is skipped with its message).
std::string Output_Path(const std::string& data_path, const Exp_Data& w, bool kinetra);

// An item of a parameter dialog's drop-down list: dialog "CP", "OP", "DA" or "IRC", the
// list's name ("CB_acU", "CB_TU", "CB_ADR", "CB_SI", "CB_Fi", "CB_IRCap") and the index.
using List_Item =
    std::function<std::string(const std::string& dialog, const std::string& list, int index)>;

// What the text besides the window needs.
struct Sources {
    const App_Globals* g = nullptr; // the slot's second-channel arrays and cell stand
    int slot = 0;
    int16_t Cell_Stand_Type = 0;
    List_Item lists;
};

// The whole file: the Kinetra header and couples (params given) or the column text (header
// unless Data_Only, an empty line, the data lines). progress(percent) follows each line.
std::string Convert_Text(const Exp_Data& w, const Sources& s, const Options& o,
                         const Kinetra_Params* kinetra,
                         const std::function<void(int)>& progress = nullptr);

} // namespace ec_convert
