#include "datafiles/mk7_import.h"

#include "datafiles/data_file.h"
#include "records/outside_file.h"

#include "records/golb_var.h"
#include "records/real_text.h"
#include "techniques/para_check.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mk7 {

namespace {

using golb::FS_Amps;
using golb::FS_Count;

// The text split into lines at LF, CR LF or a lone CR; the line ends are not kept.
std::vector<std::string> Split_Lines(const std::string& text) {
    // Each LF, CR or CR LF ends one line, so two line ends in a row give an empty line, which
    // Next_Line passes over: "a\r\n\r\nb" gives "a", "" and "b".
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            lines.push_back(std::move(line));
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line.push_back(c);
        }
    }
    // Text that ends in a line end adds no empty last line.
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

// Token k (1-based) of a line, empty when the line has fewer. The tokeniser counts
// positions in 16 bits: a line is scanned over its first 32767 characters, far more than any
// line of these files holds.
std::string Token(const std::string& line, int k) {
    // Get_Token advances position from 1 on each call, so the k-th call yields token k; an empty
    // token means the line ran out and stops the loop, leaving the result empty.
    const auto length =
        static_cast<int16_t>(std::min<size_t>(line.size(), std::numeric_limits<int16_t>::max()));
    int16_t position = 1;
    std::string token;
    for (int i = 0; i < k; ++i) {
        golb::Get_Token(line, length, token, position);
        if (token.empty()) break;
    }
    return token;
}

// Carries the user's message out of any reader; Run catches it, so a fault anywhere in the header
// or data ends the parse with that text.
struct Bad {
    std::string why;
};

std::string Line_Text(int n) {
    return "Error in file format: line " + std::to_string(n) + ": ";
}

class Parser {
public:
    Parser(const std::string& text, int32_t count_max, int32_t max_points)
        : lines_(Split_Lines(text)), count_max_(count_max), max_points_(max_points) {}

    Mk7_Result Run() {
        Mk7_Result r;
        const std::string kind = Line(4);
        if (kind == "Cyclic Voltammetry") {
            r.exp.Tech = golb::Tech_CV;
        } else if (kind == "Linear Sweep Voltammetry") {
            r.exp.Tech = golb::Tech_LSV;
        } else {
            r.refusal = Refusal::Unknown_Format;
            r.error = Unknown_Format_Message;
            return r;
        }
        // The header readers set next_ to the first data line, so Read_Data must follow them.
        try {
            if (r.exp.Tech == golb::Tech_CV)
                Read_CV_Header(r.exp);
            else
                Read_LSV_Header(r.exp);
            Read_Data(r.exp);
        } catch (const Bad& bad) {
            r.refusal = Refusal::Bad_File;
            r.error = bad.why;
        }
        return r;
    }

private:
    // Line n (1-based); empty past the end.
    const std::string& Line(int n) const {
        // A static empty string lets the returned reference outlive the call; lines past the end
        // read as empty and so yield empty tokens.
        static const std::string none;
        return n >= 1 && static_cast<size_t>(n) <= lines_.size()
                   ? lines_[static_cast<size_t>(n - 1)]
                   : none;
    }

    int16_t Int_Token(int n, int k, const char* what) const {
        const std::string token = Token(Line(n), k);
        long value = 0;
        // An absent token and one parse_int rejects both fail with the token quoted; a whole
        // number beyond the 16-bit range, such as 40000, fails with its own message, since the
        // fields are int16_t.
        if (token.empty() || !golb::parse_int(token, value))
            throw Bad{Line_Text(n) + what + " \"" + token + "\" is not a whole number"};
        if (value < std::numeric_limits<int16_t>::min() ||
            value > std::numeric_limits<int16_t>::max())
            throw Bad{Line_Text(n) + what + " " + token + " is out of range"};
        return static_cast<int16_t>(value);
    }

    // The real at token k of line n, read as the program reads a number at the start of a
    // text: the tokeniser stops at "+", which the analyzers write in exponents
    // ("0.000000e+00"), so the number is read from where the token starts.
    double Real_Token(int n, int k, const char* what) const {
        const std::string& line = Line(n);
        const auto length = static_cast<int16_t>(
            std::min<size_t>(line.size(), std::numeric_limits<int16_t>::max()));
        int16_t position = 1;
        std::string token;
        for (int i = 0; i < k; ++i) {
            golb::Get_Token(line, length, token, position);
            if (token.empty()) break;
        }
        double value = 0.0;
        // A token is kept to 20 characters: a longer one is read as kept.
        const size_t end = static_cast<size_t>(position - 1);
        const std::string text =
            token.size() < 20 && end >= token.size() ? line.substr(end - token.size()) : token;
        if (token.empty() || !golb::parse_leading_real(text, value))
            throw Bad{Line_Text(n) + what + " \"" + token + "\" is not a number"};
        return value;
    }

    void Read_Sensitivity(Mk7_Experiment& e, int n) const {
        e.Sensitivity = Real_Token(n, 4, "sensitivity");
        // Ten times S must fit a range; a sensitivity so large that not even the largest range
        // covers it, or one that is not finite, is refused with the token as written.
        e.FS_Index = Full_Scale_Index(e.Sensitivity);
        if (e.FS_Index < 0)
            throw Bad{Line_Text(n) + "no current range covers ten times the sensitivity " +
                      Token(Line(n), 4) + " A (the largest is 100 mA)"};
    }

    void Read_CV_Header(Mk7_Experiment& e) const {
        // The readers go in line order, so the first bad line is the one reported; the segment
        // count is checked only after the sensitivity has been read.
        e.E_Initial = Int_Token(7, 5, "initial potential");
        const int16_t high = Int_Token(8, 5, "high potential");
        const int16_t low = Int_Token(9, 5, "low potential");
        const bool positive = Token(Line(10), 4) == "P";
        e.Scan_Rate = Int_Token(11, 4, "scan rate");
        e.Segments = Int_Token(12, 5, "number of segments");
        // An interval above 1 is refused with the system's own text, before the quiet time and the
        // sensitivity are read.
        if (Int_Token(13, 5, "sample interval") > 1) throw Bad{Sample_Interval_Message};
        e.Quiet_Time = Int_Token(14, 5, "quiet time");
        Read_Sensitivity(e, 15);
        if (e.Segments < 1)
            throw Bad{Line_Text(12) + "number of segments " + std::to_string(e.Segments)};
        // A "P" direction turns at the high vertex first, any other token at the low one; an odd
        // segment count ends on the first vertex and an even one on the second: 3 segments from a
        // P scan go high, low, high and end high.
        e.E_Switch1 = positive ? high : low;
        e.E_Switch2 = positive ? low : high;
        e.E_Final = e.Segments % 2 != 0 ? e.E_Switch1 : e.E_Switch2;
        next_ = 16;
    }

    void Read_LSV_Header(Mk7_Experiment& e) const {
        e.E_Initial = Int_Token(7, 5, "initial potential");
        e.E_Final = Int_Token(8, 5, "final potential");
        e.Scan_Rate = Int_Token(9, 4, "scan rate");
        e.Quiet_Time = Int_Token(10, 5, "quiet time");
        Read_Sensitivity(e, 11);
        // LSV has one segment, which is all Read_Data reads for it.
        e.Segments = 1;
        next_ = 12;
    }

    // The next line of the data part: an empty line is passed over once (the line after it
    // is taken whatever it holds). False at the end of the file.
    bool Next_Line(int& n) const {
        // Checking both before and after the skip lets a blank last line end the data instead of
        // handing out a line past the end.
        if (static_cast<size_t>(next_) > lines_.size()) return false;
        if (Line(next_).empty()) ++next_;
        if (static_cast<size_t>(next_) > lines_.size()) return false;
        n = next_++;
        return true;
    }

    void Read_Data(Mk7_Experiment& e) const {
        // FS_Index is not negative here, since Read_Sensitivity refuses that case.
        const double full_scale = FS_Amps[static_cast<size_t>(e.FS_Index)];
        const int segments = e.Tech == golb::Tech_CV ? e.Segments : 1;
        for (int s = 1; s <= segments; ++s) {
            int n = 0;
            bool opened = false;
            // Lines before a segment's "#" line, such as header leftovers or text between
            // segments, are passed over.
            while (!opened && Next_Line(n))
                opened = Token(Line(n), 1) == "#";
            // Only the first segment must exist; a later one with no "#" line before the end
            // records no point count and is named in Ended_In_Segment.
            if (!opened && s == 1) throw Bad{No_Data_Message};
            bool closed = false;
            const size_t before = e.Counts.size();
            while (opened && !closed && Next_Line(n)) {
                const std::string& line = Line(n);
                if (Token(line, 1) == "*") {
                    closed = true;
                    break;
                }
                // Capacity is tested before the point is read, so exactly max_points points are
                // accepted and the next data line is refused.
                if (static_cast<int32_t>(e.Counts.size()) >= max_points_)
                    throw Bad{para_check::File_Length_Message()};
                const double amperes = Real_Token(n, 2, "current");
                int32_t counts = 0;
                // A current beyond ±count_max counts of the chosen range is refused, not clipped.
                if (!Current_To_Counts(amperes, full_scale, count_max_, counts))
                    throw Bad{Line_Text(n) + "the current " + Token(line, 2) +
                              " A does not fit the full scale of " +
                              golb::FS_Labels[static_cast<size_t>(e.FS_Index)]};
                e.Counts.push_back(counts);
            }
            // A segment cut short by the end of the file still records the points it did read.
            if (opened) e.Segment_Points.push_back(static_cast<int32_t>(e.Counts.size() - before));
            // Running out before a "*" line stops at once, so later declared segments are neither
            // read nor counted.
            if (!closed) {
                e.Ended_In_Segment = s;
                return;
            }
        }
    }

    std::vector<std::string> lines_;
    int32_t count_max_;
    int32_t max_points_;
    // The 1-based line the data part reads next; mutable because the const readers advance it.
    mutable int next_ = 1;
};

} // namespace

int16_t Full_Scale_Index(double sensitivity) {
    if (!std::isfinite(sensitivity)) return -1;
    // Every range is tested and the last one that covers ten times S is kept, the most sensitive
    // with the ranges ordered from 100 mA down; a zero or negative sensitivity is covered by every
    // range and gets the last index.
    int16_t index = -1;
    for (int j = 0; j < FS_Count; ++j)
        if (FS_Amps[static_cast<size_t>(j)] >= 10.0 * sensitivity) index = static_cast<int16_t>(j);
    return index;
}

bool Current_To_Counts(double amperes, double full_scale, int32_t count_max, int32_t& counts) {
    if (!std::isfinite(amperes) || !(full_scale > 0.0)) return false;
    const double limit = std::abs(static_cast<double>(count_max));
    // With count_max 32767 and a full scale of 1e-5 A, a current of 5e-6 A gives 16383.5, which
    // rounds to 16384; exactly ±full scale gives ±count_max. The negated tests also refuse a NaN
    // full scale or quotient.
    const double c = std::nearbyint(limit * amperes / full_scale);
    if (!(std::abs(c) <= limit)) return false;
    counts = static_cast<int32_t>(c);
    return true;
}

std::vector<int32_t> Sweep_Segment_Points(const int32_t* seg_ends, int segments,
                                          int32_t points_expected) {
    std::vector<int32_t> points;
    int64_t last = 0; // the last point of the segment before (index 0: the initial potential)
    for (int s = 1; s <= segments; ++s) {
        // seg_ends must hold entries 1 to segments. The clamp keeps each count non-negative and
        // their sum within points_expected: ends {0, 501, 1001} over 1000 points give 500 and 500,
        // and an end of 1200 for the second still gives 500.
        const int64_t end = std::clamp<int64_t>(int64_t{seg_ends[s]} - 1, last,
                                                std::max<int64_t>(points_expected, last));
        points.push_back(static_cast<int32_t>(end - last));
        last = end;
    }
    return points;
}

Placement Place_On_Sweep(const Mk7_Experiment& e, const std::vector<int32_t>& sweep_points) {
    Placement p;
    size_t from = 0;
    for (size_t s = 0; s < e.Segment_Points.size(); ++s) {
        const int32_t held = e.Segment_Points[s];
        // A file segment beyond sweep_points' length, or with a negative sweep count, is set
        // against 0 points and so loses every point it holds.
        const int32_t sweep = s < sweep_points.size() ? std::max(sweep_points[s], 0) : 0;
        // begin and end stay within Counts even when Segment_Points disagrees with it.
        const size_t begin = std::min(from, e.Counts.size());
        const size_t end =
            std::min(begin + static_cast<size_t>(std::max(held, 0)), e.Counts.size());
        from = end;
        size_t take_from = begin, take_to = end;
        // 502 held against 501 drops the first point and keeps 501; 510 against 500 keeps the
        // first 500; 400 against 500 keeps all 400, and the next segment's points follow straight
        // after them.
        if (held > sweep) {
            Segment_Drop drop;
            drop.Segment = static_cast<int>(s + 1);
            drop.Held = held;
            drop.Sweep = sweep;
            drop.First = held == sweep + 1;
            if (drop.First)
                ++take_from;
            else
                take_to = take_from + static_cast<size_t>(sweep);
            p.Dropped.push_back(drop);
        }
        p.Counts.insert(p.Counts.end(), e.Counts.begin() + static_cast<std::ptrdiff_t>(take_from),
                        e.Counts.begin() + static_cast<std::ptrdiff_t>(take_to));
    }
    return p;
}

std::string Dropped_Text(const std::vector<Segment_Drop>& dropped) {
    std::string text;
    for (size_t i = 0; i < dropped.size();) {
        // A run of consecutive segments that lost alike.
        size_t j = i + 1;
        // Segments join a run while their numbers follow on and they lost the same way;
        // first-point drops join whatever their counts, last-point drops only with equal Held and
        // Sweep.
        while (j < dropped.size() && dropped[j].Segment == dropped[j - 1].Segment + 1 &&
               dropped[j].First == dropped[i].First &&
               (dropped[i].First ||
                (dropped[j].Held == dropped[i].Held && dropped[j].Sweep == dropped[i].Sweep)))
            ++j;
        const Segment_Drop& d = dropped[i];
        const bool many = j - i > 1;
        std::string which = many ? "segments " + std::to_string(d.Segment) + " to " +
                                       std::to_string(dropped[j - 1].Segment)
                                 : "segment " + std::to_string(d.Segment);
        if (!text.empty()) text += "; ";
        // Segments 2 to 4 each losing a first point give one clause; segment 3 alone holding 510
        // against 500 gives "segment 3: the last 10 of its 510 points (the sweep's segment has
        // 500) were dropped".
        if (d.First)
            text += which + (many ? ": the first point of each" : ": its first point") +
                    " (the potential it starts from, written twice) was dropped";
        else
            text += which + ": the last " + std::to_string(d.Held - d.Sweep) + " of " +
                    (many ? "each one's " : "its ") + std::to_string(d.Held) +
                    " points (the sweep's segment has " + std::to_string(d.Sweep) +
                    ") were dropped";
        i = j;
    }
    return text.empty() ? text : "Warning: the file holds more points than the sweep: " + text;
}

Mk7_Result Parse_Mk7_Text(const std::string& text, int32_t count_max, int32_t max_points) {
    // A fresh Parser for each call, so next_ starts at 1 every time.
    return Parser(text, count_max, max_points).Run();
}

Mk7_Result Read_Mk7_Text_File(const std::string& path) {
    Mk7_Result r;
    // refuse fills r and returns a copy of it, so each refusal carries the path and the reason.
    auto refuse = [&](const std::string& why) {
        r.refusal = Refusal::Bad_File;
        r.error = "Cannot read the file " + path + ": " + why;
        return r;
    };
    std::string text;
    std::string why;
    const outside::Status status = outside::Read_Whole_File(path, Max_File_Size, text, &why);
    // A readable file is parsed with the default count_max and max_points, and a parse refusal
    // comes back worded as Parse_Mk7_Text words it, without the path.
    if (status == outside::Status::Ok) return Parse_Mk7_Text(text);
    return refuse(status == outside::Status::Too_Large
                      ? std::string("it is larger than any analyzer's text file")
                      : outside::Status_Text(status, why));
}

} // namespace mk7
