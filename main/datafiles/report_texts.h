// The report of an experiment window as text and as page positions, with no drawing: the
// three text blocks the printout and the PDF report read ("a.gsg" the notes, "b.gsg" the
// parameters, "c.gsg" the results), the PDF's file name, the page's plot rectangle and the
// placement of each block's lines. The forms write the blocks to files, read them back and
// paint what these functions place.
#pragma once

#include "records/app_globals.h"
#include "records/exp_data.h"
#include "workspace/graph_geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace reports {

// The names of the text blocks inside the report's folder.
constexpr const char* Notes_Block = "a.gsg";
constexpr const char* Parameters_Block = "b.gsg";
constexpr const char* Results_Block = "c.gsg";

// ---- text blocks ---------------------------------------------------------------------------

// The window caption's part after "CW" + slot + " - " (from its 7th character on).
std::string Caption_Name(const std::string& caption);

// The label of the line that names the data file, in the notes and the parameters. Its
// value is the caption's name: a path's bytes (the caption read as a path), not 8-bit text,
// so it is shown as the name was typed.
constexpr const char* Data_File_Label = "Data File Name";

// "a.gsg": analyst, data file name, solution, electrodes and the non-empty note lines.
// caption: the window's caption read as a path.
std::vector<std::string> Notes_Lines(const Exp_Data& w, const std::string& caption);

// What the parameter block reads from outside the window.
struct Parameter_Context {
    std::string caption;   // read as a path
    std::string printed;   // the date and time of printing, as the system shows them
    StandParameters stand; // the window slot's cell-stand record
    int16_t cell_stand_type = 0;
};

// "b.gsg": the common part and the technique's block.
std::vector<std::string> Parameter_Lines(const Exp_Data& w, const Parameter_Context& c);

// The CA regression window's part of the results (its window percentage, its weighting
// text and its result text), when that window can give it.
struct Regression_Text {
    std::string window_percent;
    std::string weight; // "1", "1/x" or "1/(x^2)"
    std::vector<std::string> result_lines;
};

// "c.gsg": peak data of channel 1 (and of channel 2 for MCCV), the CPE end conditions, the
// CA regression. y_tick_decimals: those of the last frame drawn (channel-2 heights).
std::vector<std::string> Results_Lines(const Exp_Data& w, int16_t y_tick_decimals,
                                       const Regression_Text* regression);

// The current unit and the charge unit of a y-axis label: the bracketed unit at its end
// and the same prefix with "C" ("Current (uA)" → "(uA)", "(uC)"; "Current (Amp)" →
// "(Amp)", "(C)"). A label without a bracketed unit gives two empty texts.
struct Units {
    std::string current, charge;
};
Units Units_Of_Label(const std::string& y_label);

// A value with 15 significant digits cut to 8 (" 1.2345678E-0004").
std::string Short_Real(double value);
// A value in fixed point with the given decimals, independent of the locale.
std::string Fixed(double value, int decimals);

// The lines of a text file as they were written (CR LF or LF line ends), or nothing when
// the file cannot be read.
std::optional<std::vector<std::string>> Read_Lines(const std::string& path);
// Writes the lines anew, each ended by CR LF (through file_io::replace_file); false, with the
// system's reason in why, when the file cannot be written.
bool Write_Lines(const std::string& path, const std::vector<std::string>& lines, std::string& why);

// ---- the PDF's name ------------------------------------------------------------------------

// The report's file name from the caption: the caption's name without its folder, its
// first "." made "_", its last character dropped, then the view digit of CV and MCCV
// (View) or CA and MCCA (Reg_On), then ".pdf" (test.CV0 shown as a semi-integral gives
// test_CV1.pdf). Empty when nothing of a name is left. A name longer than name_max bytes
// (the report folder's file-system limit) is fitted (Fit_Report_Name); its ending is the
// part from the "_" of the first "." on ("_CV1.pdf"), or the view digit and ".pdf".
std::string Report_File_Name(const Exp_Data& w, const std::string& caption,
                             size_t name_max = SIZE_MAX);

// The overlay report's file name for a base ".dao" path: its file name with the first "."
// made "_", then "_OL.pdf" ("/d/run_CV.dao" gives "run_CV_dao_OL.pdf"); empty for an empty
// path. Fitted to name_max bytes as the report's name, keeping the part from that "_" on.
std::string Overlay_Report_Name(const std::string& dao_path, size_t name_max = SIZE_MAX);

// A report name that fits a file system taking names of at most name_max bytes: name as it
// is when it fits; else the part before its last `ending` bytes is shortened by whole
// characters (a name's bytes are UTF-8 as typed: no letter is cut in two) so that the whole
// is name_max bytes or just under. Empty when nothing of that part would be left.
std::string Fit_Report_Name(const std::string& name, size_t ending, size_t name_max);

// ---- page layout ---------------------------------------------------------------------------

// Letter portrait in tenths of a millimetre.
constexpr int Page_Width = 2159;
constexpr int Page_Height = 2794;

struct Page_Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
};
// The plot on the page: 350, 200, width − 200, (height − 400) / 2.
Page_Rect Page_Plot_Rect(int width, int height);

// Page 1 and page 2 of a report, on a page of width × height device units with `unit`
// device units per tenth of a millimetre: the PDF (unit 1) and the printed pages (the
// printer's resolution / 254) share this one layout. The parameter block starts 30 mm below
// the plot with its second column at 2 × left + 20 mm, the results block 50 mm below the plot
// right of the middle, the notes 10 mm from the top of page 2; lines are 5 mm apart.
struct Report_Page {
    Page_Geometry page;
    int step = 0;
    int params_x = 0, column2 = 0, params_y = 0;
    int results_x = 0, results_y = 0;
    int notes_y = 0;
};
Report_Page Report_Page_Of(int width, int height, double unit);

// One placed line of a block: its text's top-left corner at (x, y), y growing downwards.
struct Placed_Text {
    std::string text;
    int x = 0, y = 0;
    bool heading = false; // 12 points bold instead of 8 points regular
    bool path = false;    // the text holds a path's bytes (the data file name's value)
};

// Two columns: every line moves y down by step; an empty line moves it once more and
// shows nothing; "#heading" shows as a heading at x1; "label: value" shows the label at x1
// and ": value" at x2; a line without ":" shows whole at x2. The value of the data file
// name's line is marked as a path.
std::vector<Placed_Text> Two_Column_Block(const std::vector<std::string>& lines, int x1, int x2,
                                          int y, int step);
// One column: every non-empty line moves y down by step and shows at x; empty lines are
// skipped. With first_heading the first line, when not empty, is a heading.
std::vector<Placed_Text> Plain_Block(const std::vector<std::string>& lines, int x, int y, int step,
                                     bool first_heading);

} // namespace reports
