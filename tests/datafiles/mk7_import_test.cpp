/*
 * Tests the Mk7 text import and the helpers that fit its segments onto the instrument's sweep.
 * Parse_Mk7_Text reads a whole file's text and returns either an experiment or a refusal with a
 * message. The experiment holds the technique, potentials, scan rate, quiet time, full-scale
 * index, counts per point and segment lengths. CV_File and LSV_File write that text in memory, so
 * each test builds its own input and nothing is shared between tests. The last tests take a parsed
 * experiment further through Sweep_Segment_Points, Place_On_Sweep and Dropped_Text, which split,
 * trim and report points against the sweep's own segments.
 */
#include "datafiles/mk7_import.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

using mk7::Parse_Mk7_Text;
using mk7::Refusal;

namespace {

// Default header values, kept as text so a test can write values the parser must refuse, such as
// "1.5" or "x". With these defaults a CV file runs 0 to -200 to 800 to -200 mV at a sensitivity of
// 1e-6.
struct CV_Header {
    std::string kind = "Cyclic Voltammetry";
    std::string initial = "0", high = "800", low = "-200", direction = "N";
    std::string rate = "100", segments = "3", interval = "1", quiet = "2";
    std::string sensitivity = "1e-6";
};

// A CV file as the analyzers wrote it: the values at their tokens of lines 7 to 15, then the
// segments (each a "#" line, the points, a "*" line).
std::string CV_File(const CV_Header& h, const std::vector<std::vector<std::string>>& segments,
                    const std::string& eol = "\n") {
    std::string t;
    for (const std::string& line :
         {std::string("ORV Mk7 Electrochemical Analyzer"), std::string("Date: 12/03/98"),
          std::string("File: TEST1"), h.kind, std::string(""), std::string("Parameters:"),
          "Init E (mV) = " + h.initial, "High E (mV) = " + h.high, "Low  E (mV) = " + h.low,
          "Scan Direction = " + h.direction, "Scan Rate = " + h.rate,
          "Number of Segments = " + h.segments, "Sample Interval (mV) = " + h.interval,
          "Quiet Time (sec) = " + h.quiet, "Sensitivity (A/V) = " + h.sensitivity})
        t += line + eol;
    // Every point line carries the same potential 0.100 followed by a comma; only the current, the
    // second number, varies between tests.
    for (const auto& segment : segments) {
        t += "# Potential/V, Current/A" + eol;
        for (const std::string& current : segment)
            t += "0.100, " + current + eol;
        t += "*" + eol;
    }
    return t;
}

std::string LSV_File(const std::string& sensitivity, const std::vector<std::string>& points) {
    std::string t = "a\nb\nc\nLinear Sweep Voltammetry\n\n\n"
                    "Init E (mV) = -150\nFinal E (mV) = 650\nScan Rate = 50\n"
                    "Quiet Time (sec) = 4\nSensitivity (A/V) = " +
                    sensitivity + "\n\n#\n";
    for (const std::string& p : points)
        t += "0.1 " + p + "\n";
    return t + "*\n";
}

// Five points in segments of 2, 1 and 2, matching the three segments of the default header.
const std::vector<std::vector<std::string>> Three_Segments = {
    {"5e-6", "-5e-6"}, {"2.5e-6"}, {"0", "1e-5"}};

} // namespace

// The four cases fix the vertex rule. N goes first to the low potential -200 and P to the high
// 800, and the second vertex is the other limit. The final potential is the first vertex after an
// odd number of segments and the second after an even one; P with 4 segments runs 0, 800, -200,
// 800, -200.
TEST(Mk7_Import, CVVerticesFollowDirectionAndSegmentCount) {
    struct Case {
        std::string direction, segments;
        int16_t s1, s2, ef;
    };
    for (const Case& c : {Case{"N", "3", -200, 800, -200}, Case{"N", "2", -200, 800, 800},
                          Case{"P", "3", 800, -200, 800}, Case{"P", "4", 800, -200, -200}}) {
        CV_Header h;
        h.direction = c.direction;
        h.segments = c.segments;
        // One single-point segment per declared segment, so the file is complete and
        // Ended_In_Segment stays 0.
        std::vector<std::vector<std::string>> segs(static_cast<size_t>(std::stoi(c.segments)),
                                                   {"1e-6"});
        const auto r = Parse_Mk7_Text(CV_File(h, segs));
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.exp.Tech, 0);
        EXPECT_EQ(r.exp.E_Initial, 0);
        EXPECT_EQ(r.exp.E_Switch1, c.s1) << c.direction << c.segments;
        EXPECT_EQ(r.exp.E_Switch2, c.s2);
        EXPECT_EQ(r.exp.E_Final, c.ef);
        EXPECT_EQ(r.exp.Scan_Rate, 100);
        EXPECT_EQ(r.exp.Quiet_Time, 2);
        EXPECT_EQ(r.exp.Counts.size(), segs.size());
        EXPECT_EQ(r.exp.Ended_In_Segment, 0);
    }
}

TEST(Mk7_Import, CountsOfEverySegmentInFileOrderHalvesToEven) {
    // S = 1e-6: ten times it is 1e-5 A, index 4. 5e-6 A is half the range: 16383.5 counts,
    // rounded to the even 16384; 2.5e-6 A is 8191.75.
    const auto r = Parse_Mk7_Text(CV_File({}, Three_Segments));
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.exp.FS_Index, 4);
    // Counts run through all segments in file order. The full scale itself gives 32767, and
    // -16383.5 also rounds to the even -16384.
    EXPECT_EQ(r.exp.Counts, (std::vector<int32_t>{16384, -16384, 8192, 0, 32767}));
}

TEST(Mk7_Import, CarriageReturnsAreLineEnds) {
    // The same file written with LF, CRLF and bare CR line ends must give the same counts and
    // vertices.
    const auto lf = Parse_Mk7_Text(CV_File({}, Three_Segments, "\n"));
    const auto crlf = Parse_Mk7_Text(CV_File({}, Three_Segments, "\r\n"));
    const auto cr = Parse_Mk7_Text(CV_File({}, Three_Segments, "\r"));
    ASSERT_TRUE(crlf.ok()) << crlf.error; // line 4 compared without its carriage return
    ASSERT_TRUE(cr.ok()) << cr.error;
    EXPECT_EQ(crlf.exp.Counts, lf.exp.Counts);
    EXPECT_EQ(cr.exp.Counts, lf.exp.Counts);
    EXPECT_EQ(crlf.exp.E_Switch1, lf.exp.E_Switch1);
}

TEST(Mk7_Import, LSVFile) {
    const auto r = Parse_Mk7_Text(LSV_File("2e-7", {"1e-6", "-2e-6"}));
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.exp.Tech, 1);
    EXPECT_EQ(r.exp.E_Initial, -150);
    EXPECT_EQ(r.exp.E_Final, 650);
    EXPECT_EQ(r.exp.Scan_Rate, 50);
    EXPECT_EQ(r.exp.Quiet_Time, 4);
    EXPECT_EQ(r.exp.FS_Index, 4); // 10 x 2e-7 = 2e-6: 1e-5 is the last range still above
    // Counts scale by 32767 over the 1e-5 A range: 1e-6 gives 3276.7, rounded to 3277, and -2e-6
    // gives -6553.4, rounded to -6553.
    EXPECT_EQ(r.exp.Counts, (std::vector<int32_t>{3277, -6553}));
}

// Ten times the sensitivity must fit a range: 2e-7 gives index 4 and 1e-2 the top index 0, while
// 0.0101 and 1.0 get -1. Both 5e-11 and 1e-11 get index 8, so a sensitivity below the smallest
// range is still taken.
TEST(Mk7_Import, FullScaleTable) {
    struct Case {
        double s;
        int16_t index;
    };
    for (const Case& c : {Case{2e-7, 4}, Case{1e-2, 0}, Case{5e-11, 8}, Case{1e-11, 8},
                          Case{0.0101, -1}, Case{1.0, -1}})
        EXPECT_EQ(mk7::Full_Scale_Index(c.s), c.index) << c.s;
}

// 0.05 gets index -1 from the table, so the whole file is refused, and the message quotes both the
// header line and the text written there.
TEST(Mk7_Import, SensitivityBeyondTheTableIsRefusedWithItsLine) {
    CV_Header h;
    h.sensitivity = "0.05";
    const auto r = Parse_Mk7_Text(CV_File(h, Three_Segments));
    EXPECT_EQ(r.refusal, Refusal::Bad_File);
    EXPECT_NE(r.error.find("line 15"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("0.05"), std::string::npos) << r.error;
}

TEST(Mk7_Import, CurrentOutsideTheRangeIsRefused) {
    // 1.0001e-5 A is 32770 counts of the 10 uA range.
    const auto r = Parse_Mk7_Text(CV_File({}, {{"1e-6"}, {"1.0001e-5"}, {"0"}}));
    EXPECT_EQ(r.refusal, Refusal::Bad_File);
    EXPECT_NE(r.error.find("line 20"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("does not fit the full scale of 10 uA"), std::string::npos) << r.error;
}

// The limit counts points: 64001 single-point lines are refused with a fixed message, and one
// fewer is accepted with all 64000 counts kept.
TEST(Mk7_Import, MoreThanTheArraysHoldIsRefused) {
    std::vector<std::string> points(64001, "1e-7");
    const auto r = Parse_Mk7_Text(LSV_File("1e-6", points));
    EXPECT_EQ(r.refusal, Refusal::Bad_File);
    EXPECT_EQ(r.error, "Error: File length can not exceed 64000 points");
    points.pop_back();
    const auto full = Parse_Mk7_Text(LSV_File("1e-6", points));
    ASSERT_TRUE(full.ok()) << full.error;
    EXPECT_EQ(full.exp.Counts.size(), 64000u);
}

// The header promises three segments. The third has a "#" line with text after it, two points, and
// neither a "*" nor a final newline, yet its points are kept and Ended_In_Segment names segment 3.
TEST(Mk7_Import, FileEndingInsideASegmentKeepsWhatWasRead) {
    std::string text = CV_File({}, {{"1e-6", "2e-6"}, {"3e-6"}});
    text += "# third\n0.1 4e-6\n0.2 5e-6";
    auto r = Parse_Mk7_Text(text);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.exp.Ended_In_Segment, 3);
    ASSERT_EQ(r.exp.Counts.size(), 5u);
    EXPECT_EQ(r.exp.Segment_Points, (std::vector<int32_t>{2, 1, 2}));
    // Cut before the third segment's "#": that segment never began.
    r = Parse_Mk7_Text(CV_File({}, {{"1e-6"}}));
    ASSERT_TRUE(r.ok()) << r.error;
    // Only the first of three segments is whole, so the result names segment 2 and keeps a single
    // count.
    EXPECT_EQ(r.exp.Ended_In_Segment, 2);
    EXPECT_EQ(r.exp.Counts.size(), 1u);
    EXPECT_EQ(r.exp.Segment_Points, (std::vector<int32_t>{1}));
    // Cut in the header.
    r = Parse_Mk7_Text(CV_File({}, {}).substr(0, 120));
    EXPECT_EQ(r.refusal, Refusal::Bad_File);
}

// A single empty line is skipped wherever it falls: before a "#", between points and after a "*".
// The three segments here hold 2, 1 and 0 points, giving three counts.
TEST(Mk7_Import, AnEmptyLineIsPassedOverOnce) {
    std::string text = CV_File({}, {});
    text += "\n#\n0.1 1e-6\n\n0.2 2e-6\n*\n\n#\n0.3 3e-6\n*\n#\n*\n";
    auto r = Parse_Mk7_Text(text);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.exp.Counts.size(), 3u);
    // Two in a row: the second is taken as a point, which has no current.
    text = CV_File({}, {});
    text += "#\n0.1 1e-6\n\n\n0.2 2e-6\n*\n";
    r = Parse_Mk7_Text(text);
    EXPECT_EQ(r.refusal, Refusal::Bad_File);
    EXPECT_NE(r.error.find("line 19"), std::string::npos) << r.error;
}

// Each case changes one header field. The kind must match exactly, so a trailing blank is an
// unknown format just like another technique. The other messages name the line on which CV_File
// writes that field.
TEST(Mk7_Import, HeaderRefusals) {
    struct Case {
        std::function<void(CV_Header&)> change;
        Refusal refusal;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[](CV_Header& h) { h.kind = "Cyclic Voltammetry "; }, Refusal::Unknown_Format,
         mk7::Unknown_Format_Message},
        {[](CV_Header& h) { h.kind = "Chronoamperometry"; }, Refusal::Unknown_Format,
         mk7::Unknown_Format_Message},
        {[](CV_Header& h) { h.interval = "2"; }, Refusal::Bad_File, mk7::Sample_Interval_Message},
        {[](CV_Header& h) { h.rate = "1.5"; }, Refusal::Bad_File,
         "Error in file format: line 11: scan rate \"1.5\" is not a whole number"},
        {[](CV_Header& h) { h.high = "40000"; }, Refusal::Bad_File,
         "Error in file format: line 8: high potential 40000 is out of range"},
        {[](CV_Header& h) { h.sensitivity = "x"; }, Refusal::Bad_File,
         "Error in file format: line 15: sensitivity \"x\" is not a number"},
        {[](CV_Header& h) { h.segments = "0"; }, Refusal::Bad_File,
         "Error in file format: line 12: number of segments 0"},
    };
    for (const Case& c : cases) {
        CV_Header h;
        // Every case starts from the defaults, so each refusal comes from the one changed field
        // alone.
        c.change(h);
        const auto r = Parse_Mk7_Text(CV_File(h, Three_Segments));
        EXPECT_EQ(r.refusal, c.refusal) << c.message;
        EXPECT_EQ(r.error, c.message);
    }
}

TEST(Mk7_Import, RealsAreReadWithSignedExponents) {
    // The tokeniser stops at "+": the number is read from where its token starts.
    const auto r = Parse_Mk7_Text(LSV_File(
        "1.000000e-07", {"0.000000e+00", "1.000000e-07", "-5.000000E-07", "+2e-7", "5e-7,"}));
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.exp.FS_Index, 5);
    // With S = 1e-7 the range is 1e-6 (index 5). 1e-7 gives 3276.7, rounded to 3277, and -5e-7 and
    // 5e-7 give -16383.5 and 16383.5, rounded to even as -16384 and 16384. +2e-7 gives 6553.4,
    // rounded to 6553. An upper-case E and a trailing comma are both accepted.
    EXPECT_EQ(r.exp.Counts, (std::vector<int32_t>{0, 3277, -16384, 6553, 16384}));
}

TEST(Mk7_Import, AFileWithoutADataLineIsRefused) {
    std::string lsv = LSV_File("1e-7", {"1e-7"});
    // Removing the "#" leaves the point and "*" lines in place, but no segment ever starts. This
    // file is therefore refused just like a CV header with no segments at all.
    lsv.erase(lsv.find("#\n"), 2);
    for (const std::string& text : {CV_File({}, {}), lsv}) {
        const auto r = Parse_Mk7_Text(text);
        EXPECT_EQ(r.refusal, Refusal::Bad_File);
        EXPECT_EQ(r.error, mk7::No_Data_Message);
    }
}

// ---- the points on the sweep ------------------------------------------------------------------

TEST(Mk7_Import, SweepSegmentsFromTheSegmentEnds) {
    // CV 0 -> 800 -> 0: points 1..800 and 801..1600; LSV 0 -> 800: points 1..800.
    const int32_t cv[] = {0, 801, 1601};
    // The expected counts match taking segment k's last point as ends[k+1] - 1, capped at the
    // sweep's count and never below the previous segment's last point: 801 - 1 gives 800 points,
    // then 1600 - 800 gives 800.
    EXPECT_EQ(mk7::Sweep_Segment_Points(cv, 2, 1600), (std::vector<int32_t>{800, 800}));
    const int32_t lsv[] = {0, 801};
    EXPECT_EQ(mk7::Sweep_Segment_Points(lsv, 1, 800), (std::vector<int32_t>{800}));
    // Never beyond the sweep's count, never backwards.
    const int32_t odd[] = {0, 5, 3, 900};
    // For odd: 5 - 1 gives 4 points; 3 - 1 = 2 is then held at 4, giving 0; finally 899 is capped
    // at 10, giving 6.
    EXPECT_EQ(mk7::Sweep_Segment_Points(odd, 3, 10), (std::vector<int32_t>{4, 0, 6}));
}

// Each segment goes onto its own part of the sweep: a surplus in one never moves the next.
TEST(Mk7_Import, EachSegmentIsPlacedOnItsOwnPartOfTheSweep) {
    using Drop = mk7::Segment_Drop;
    struct Case {
        const char* what;
        std::vector<int32_t> held, sweep;
        std::vector<int32_t> kept; // the file's points kept, by their place in the file
        std::vector<Drop> dropped;
    };
    // Counts here are each point's place in the file, so kept lists which points survive. A
    // surplus of exactly one drops the segment's first point (flag true), a larger surplus drops
    // its trailing points (flag false), and a short segment is kept whole. With no sweep segment
    // at all, every point of segment 1 goes.
    const std::vector<Case> cases = {
        {"as the sweep", {3, 4}, {3, 4}, {0, 1, 2, 3, 4, 5, 6}, {}},
        {"both ends written",
         {4, 5},
         {3, 4},
         {1, 2, 3, 5, 6, 7, 8},
         {Drop{1, 4, 3, true}, Drop{2, 5, 4, true}}},
        {"a longer segment", {6, 4}, {3, 4}, {0, 1, 2, 6, 7, 8, 9}, {Drop{1, 6, 3, false}}},
        {"short, then both ends", {2, 5}, {3, 4}, {0, 1, 3, 4, 5, 6}, {Drop{2, 5, 4, true}}},
        {"ended in the last", {4, 2}, {3, 4}, {1, 2, 3, 4, 5}, {Drop{1, 4, 3, true}}},
        {"no sweep left", {2}, {}, {}, {Drop{1, 2, 0, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mk7::Mk7_Experiment e;
        e.Segment_Points = c.held;
        for (int32_t h : c.held)
            for (int32_t i = 0; i < h; ++i)
                e.Counts.push_back(static_cast<int32_t>(e.Counts.size()));
        const mk7::Placement p = mk7::Place_On_Sweep(e, c.sweep);
        EXPECT_EQ(p.Counts, c.kept);
        EXPECT_EQ(p.Dropped, c.dropped);
    }
}

TEST(Mk7_Import, TheWarningSaysWhatEachSegmentLost) {
    using Drop = mk7::Segment_Drop;
    // No drops give no warning text.
    EXPECT_EQ(mk7::Dropped_Text({}), "");
    EXPECT_EQ(mk7::Dropped_Text({Drop{1, 801, 800, true}}),
              "Warning: the file holds more points than the sweep: segment 1: its first point "
              "(the potential it starts from, written twice) was dropped");
    // Runs of segments that lost alike are named once.
    EXPECT_EQ(mk7::Dropped_Text({Drop{1, 301, 300, true}, Drop{2, 401, 400, true},
                                 Drop{3, 401, 400, true}, Drop{5, 409, 400, false},
                                 Drop{6, 409, 400, false}, Drop{7, 403, 400, false}}),
              "Warning: the file holds more points than the sweep: segments 1 to 3: the first "
              "point of each (the potential it starts from, written twice) was dropped; "
              "segments 5 to 6: the last 9 of each one's 409 points (the sweep's segment has "
              "400) were dropped; segment 7: the last 3 of its 403 points (the sweep's segment "
              "has 400) were dropped");
}
