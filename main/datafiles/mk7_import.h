// The text files of the earlier Mk7 and Mk3 analyzers: a cyclic or linear sweep
// voltammogram as fixed header lines (the technique on line 4, then one value per line at a
// fixed token) followed by data segments, each opened by a line whose first token is "#"
// and closed by one whose first token is "*", every line between them a point whose second
// token is the current in amperes.
//
// The whole file is read and checked here before the program makes any window for it: what
// Parse_Mk7_Text returns is either a complete experiment (parameters, full-scale choice and
// every point as counts) or the reason the file is refused, so an import never leaves a
// window half-made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mk7 {

// What a refusal is: the file names neither technique, or anything else wrong with it.
enum class Refusal { None, Unknown_Format, Bad_File };

// The system's texts of the two refusals it names.
constexpr const char* Unknown_Format_Message = "Can not load the data file - unknown file format";
constexpr const char* Sample_Interval_Message = "Error in file format: Sample Interval > 1 ";
// A file whose data part never opens with a "#" line holds no data.
constexpr const char* No_Data_Message = "Error in file format: no data line begins with \"#\"";

struct Mk7_Experiment {
    int16_t Tech = 0; // 0 CV, 1 LSV

    // CV: the vertices in sweep order; LSV uses E_Initial and E_Final only.
    int16_t E_Initial = 0, E_Switch1 = 0, E_Switch2 = 0, E_Final = 0;
    int16_t Segments = 1; // CV
    int16_t Scan_Rate = 0;
    int16_t Quiet_Time = 0;
    double Sensitivity = 0.0; // S, in amperes
    int16_t FS_Index = 0;     // the range chosen for ten times S

    // The points in file order as counts of the chosen range: entry 0 is the window's
    // index 1.
    std::vector<int32_t> Counts;
    // How many of them each segment holds, in file order (entry s − 1 for segment s; the
    // segment the file ended in counts the points read).
    std::vector<int32_t> Segment_Points;
    // The file ended before its last segment was closed by a "*" line: the segment it ended
    // in (1-based); 0 when every declared segment was complete.
    int Ended_In_Segment = 0;
};

struct Mk7_Result {
    Refusal refusal = Refusal::None;
    std::string error; // the message for the user when refused
    Mk7_Experiment exp;
    bool ok() const { return refusal == Refusal::None; }
};

// The most sensitive full-scale index 0..8 whose range (100 mA down to 1 nA) still covers
// ten times the sensitivity; -1 when even 100 mA does not, or for a value that is not a
// finite number.
int16_t Full_Scale_Index(double sensitivity);

// The counts of a current on a range: round(count_max × amperes / full scale), halves to
// even. False when the result falls outside ±count_max (the converter could not have
// measured it) or the current is not a finite number.
bool Current_To_Counts(double amperes, double full_scale, int32_t count_max, int32_t& counts);

// Reads a whole file's text (lines ended by LF, CR LF or CR; a NUL byte or anything else
// is just a character that is no token). count_max: the technique's largest count (the
// sweeps sample with 16 bits: 32767); max_points: the arrays' capacity (64000).
Mk7_Result Parse_Mk7_Text(const std::string& text, int32_t count_max = 32767,
                          int32_t max_points = 64000);

// ---- the points on the sweep ---------------------------------------------------------------
//
// The window's sweep has one point per millivolt of each segment, from the one after where the
// segment starts to where it turns. An analyzer may hold more: one more when it wrote both
// ends of each segment (its first point is the potential the segment starts from, which the
// window's sweep holds as the end of the segment before, or as the initial potential that is
// never measured). Each segment is placed on its own part of the sweep, so that a surplus in
// one never moves the points of the next:
// - a segment with one point more than the sweep's loses its first point;
// - a segment with more than that keeps as many as the sweep's from its start and loses the
//   rest from its end;
// - a segment with no more than the sweep's is kept whole (a short one, and the segment the
//   file ended in, are followed at once by the next).

// The points each segment of a sweep has (entry s − 1 for segment s), from its segment ends
// (entry k: one more than the index of the last point of segment k; entry 0 is 0) over
// `segments` segments, each within the sweep's point count.
std::vector<int32_t> Sweep_Segment_Points(const int32_t* seg_ends, int segments,
                                          int32_t points_expected);

// What one segment lost.
struct Segment_Drop {
    int Segment = 0;    // 1-based
    int32_t Held = 0;   // the points the file holds for it
    int32_t Sweep = 0;  // the points the sweep has for it
    bool First = false; // its first point (both ends written); else the last Held − Sweep
    bool operator==(const Segment_Drop& o) const {
        return Segment == o.Segment && Held == o.Held && Sweep == o.Sweep && First == o.First;
    }
};

struct Placement {
    std::vector<int32_t> Counts; // the window's points from index 1, in sweep order
    std::vector<Segment_Drop> Dropped;
};

Placement Place_On_Sweep(const Mk7_Experiment& e, const std::vector<int32_t>& sweep_points);

// The warning for what was dropped, one clause per run of segments that lost alike; empty
// when nothing was.
std::string Dropped_Text(const std::vector<Segment_Drop>& dropped);

// Parse_Mk7_Text on a file; a file that cannot be read, or is larger than any Mk7 file can
// be (Max_File_Size), is refused with the reason.
constexpr size_t Max_File_Size = 16u * 1024u * 1024u;
Mk7_Result Read_Mk7_Text_File(const std::string& path);

} // namespace mk7
