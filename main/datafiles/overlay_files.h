// The two files of the file overlay, as text: the ".dao" file of one converted data file (x-y
// pairs in volts, amperes or seconds, one pair a line) and the ".ovl" list of an overlay (its
// settings and the data files, base file first). Writers give exact bytes; readers check
// every line and refuse with a clear message, giving nothing half-read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace overlay {

// At most this many files in one overlay: the base file and nine added ones.
constexpr int File_Limit = 10;
// Titles are kept to this many characters.
constexpr size_t Title_Length = 40;
// A ".dao" holds one line per data point: at most 64001.
constexpr size_t Dao_Point_Limit = 64001;

struct Dao_Point {
    double x = 0.0, y = 0.0;
    bool operator==(const Dao_Point& o) const { return x == o.x && y == o.y; }
};

// ---- ".dao" --------------------------------------------------------------------------------

// The technique suffix of a converted file ("_CV.dao" … "_MCCV.dao"); empty for the
// techniques that are not converted (MCCA, DA, the sequence code, unknown codes).
std::string Dao_Suffix(int tech);
// The ".dao" path of a data file: its path up to the first "." of its file name (a dot in a
// folder name stays, so the file lands in the data file's own folder) + the suffix. Empty
// when the technique has no suffix.
std::string Dao_Path(const std::string& data_path, int tech);

// One line per point: x, a blank, y, CR LF, each value in the program's 23-character
// scientific text.
std::string Format_Dao(const std::vector<Dao_Point>& points);

struct Dao_Read {
    bool ok = false;
    std::string error; // "Line n: reason" when refused
    std::vector<Dao_Point> points;
};
// Any decimal numbers separated by blanks or tabs, two a line (CR LF or LF); empty lines are
// skipped. Refused: a line without exactly two finite numbers, more than Dao_Point_Limit
// points.
Dao_Read Parse_Dao(const std::string& text);

// ---- ".ovl" --------------------------------------------------------------------------------

struct Ovl_List {
    int16_t Graph_Type = 0; // 0 "Current vs Potential", 1 "Current vs Time", 2 "Potential vs Time"
    bool Symbols = false;
    int16_t Symbol_Interval = 20;
    std::string Title;
    bool BW = false;
    std::vector<std::string> Data_Files; // full paths, base file first
    bool operator==(const Ovl_List& o) const {
        return Graph_Type == o.Graph_Type && Symbols == o.Symbols &&
               Symbol_Interval == o.Symbol_Interval && Title == o.Title && BW == o.BW &&
               Data_Files == o.Data_Files;
    }
};

// One item a line, each ended by CR LF: the graph type, "1"/"0" for symbols, the interval,
// the title (as given, cut to Title_Length), "1"/"0" for black-and-white, the count, then
// the data-file paths.
std::string Format_Ovl(const Ovl_List& list);

struct Ovl_Read {
    bool ok = false;
    std::string error; // "Line n: reason" when refused
    Ovl_List list;
};
// Refused: fewer than six lines; a graph type other than 0, 1, 2; a symbol or
// black-and-white flag that is not a whole number; a symbol interval that is not a whole
// number from 1 to 32767 (0 would draw a symbol nowhere and divide by zero); a count
// outside 0..File_Limit; fewer paths than the count, an empty path, a path with a NUL byte;
// text after the paths. The title is cut to Title_Length.
Ovl_Read Parse_Ovl(const std::string& text);

// The name of a saved list: the chosen name up to the first "." of its file name + ".ovl".
std::string Ovl_Save_Path(const std::string& chosen);

// ---- files ---------------------------------------------------------------------------------

// The whole file, at most limit bytes; false when it cannot be read or is longer.
bool Read_Text_File(const std::string& path, size_t limit, std::string& text);
// Writes text to path through a temporary file beside it, renamed over it once complete;
// false (the old file untouched), with the system's reason in why, when it cannot be written.
bool Write_Text_File(const std::string& path, const std::string& text, std::string& why);

// The ".dao" and ".ovl" files read whole and parsed; the error names the file.
Dao_Read Read_Dao_File(const std::string& path);
Ovl_Read Read_Ovl_File(const std::string& path);

} // namespace overlay
