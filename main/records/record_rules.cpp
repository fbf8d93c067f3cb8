/*
 * Checks parameter records against the table sizes declared in record_rules.h. Outside turns each
 * value into an empty string or a reason, First keeps the earliest reason in list order, and each
 * Record_Error combines the checks of one record. The header templates call Common_Error, then
 * Stand_Error, then Gains_Error with the bound from FS_Last, and then Record_Error, stopping at
 * the first reason.
 */
#include "records/record_rules.h"

#include "records/exp_data.h"
#include "records/technique_table.h"

namespace record_rules {

// Ties Max_Segments to Exp_Data::Seg_Ends_Size less two, so changing one without the other stops
// the build.
static_assert(Max_Segments == Exp_Data::Seg_Ends_Size - 2, "a window keeps the segment ends");

namespace {

// The first non-empty reason of a list.
std::string First(std::initializer_list<std::string> reasons) {
    // The initializer list builds every reason before First runs. Only the first non-empty one is
    // returned, so the list order decides which reason the user sees.
    for (const std::string& r : reasons)
        if (!r.empty()) return r;
    return {};
}

std::string Filter(long v) {
    return Outside(v, 0, Filter_Count - 1, "the filter index");
}

// By default the ten Sample_Rates entries; MCA and DA pass their own counts.
std::string Sample(long v, long count = Sample_Rate_Count) {
    return Outside(v, 0, count - 1, "the sample index");
}

std::string Current_Unit(long v) {
    return Outside(v, 0, Current_Unit_Count - 1, "the current unit");
}

std::string Points_Choice(long v) {
    return Outside(v, 0, Points_Choice_Count - 1, "the points choice");
}

// Zero segments pass; Max_Segments itself is allowed.
std::string Segments(long v) {
    return Outside(v, 0, Max_Segments, "the segment count");
}

} // namespace

// Both bounds are inclusive: Outside(7, 0, 5, "the filter index") gives "the filter index 7 is
// outside 0..5".
std::string Outside(long v, long low, long high, const std::string& what) {
    if (v >= low && v <= high) return {};
    return what + " " + std::to_string(v) + " is outside " + std::to_string(low) + ".." +
           std::to_string(high);
}

std::string Common_Error(const EXParameters& ex) {
    // Checked first and alone, because only the two values -1 and 1 pass, which is not one range.
    if (ex.Sign != -1 && ex.Sign != 1)
        return "the sign convention " + std::to_string(ex.Sign) + " is unknown";
    return First(
        {Outside(ex.End_State, 0, End_State_Last, "the cell end state"),
         // The capacitor indexes are sent to the instrument as they stand.
         Outside(ex.IRC.Cap_Index, 0, Cap_Count - 1, "the IR-compensation capacitor index")});
}

std::string Stand_Error(const StandParameters& s) {
    // A rotating disk turns at 50 rpm or more, or not at all.
    return First(
        {Outside(s.Drops, 0, Drops_Last, "the pre-run drop count"),
         s.RPM == 0 ? std::string() : Outside(s.RPM, RPM_Low, RPM_High, "the rotation rate")});
}

std::string Gains_Error(const Gain_Filter_Cap& g, int fs_last) {
    return First({Outside(g.FS_Index, 0, fs_last, "the full-scale index"), Filter(g.Filter_Index)});
}

// The HCB9 range 0..2 applies only when the technique has the HCB9 property and the flag is
// exactly 1; any other flag value gives 0..8.
int FS_Last(int tech, int hcb9_flag) {
    return (technique::has(tech, technique::HCB9) && hcb9_flag == 1) ? golb::HCB9_FS_Count - 1
                                                                     : golb::FS_Count - 1;
}

std::string Record_Error(const CVParameters& r) {
    return Segments(r.Segments);
}

std::string Record_Error(const MCCVParameters& r) {
    return Segments(r.Segments);
}

std::string Record_Error(const CAParameters& r) {
    return Points_Choice(r.Points_Choice);
}

std::string Record_Error(const MCCAParameters& r) {
    return Points_Choice(r.Points_Choice);
}

std::string Record_Error(const CPEParameters& r) {
    return First({Sample(r.Sample_Index),
                  Outside(r.Stab_Cap, 0, Cap_Count - 1, "the stabilization capacitor index")});
}

std::string Record_Error(const DCPAParameters& r) {
    return Sample(r.Sample_Index);
}

std::string Record_Error(const CPParameters& r) {
    // Sample_Copy must lie in the same 0..9 range as Sample_Index. The checks run in the order
    // sample, copy, filter, unit.
    return First({Sample(r.Sample_Index), Sample(r.Sample_Copy), Filter(r.Filter_Index),
                  Current_Unit(r.I_Unit)});
}

std::string Record_Error(const OPParameters& r) {
    return First({Sample(r.Sample_Index), Sample(r.Sample_Copy), Filter(r.Filter_Index)});
}

std::string Record_Error(const DSCPParameters& r) {
    return First({Filter(r.Filter_Index), Points_Choice(r.Points_Choice),
                  Outside(r.Interval_Index, 0, Step_Interval_Count - 1, "the interval index"),
                  Current_Unit(r.I_Unit)});
}

std::string Record_Error(const MCAParameters& r) {
    // The MCA full-scale index is always checked against 0..8, whatever the HCB9 flag.
    return First({Sample(r.Sample_Index, MCA_Sample_Count), Filter(r.Filter_Index),
                  Outside(r.FS_Index, 0, golb::FS_Count - 1, "the full-scale index")});
}

std::string Record_Error(const DAParameters& r) {
    // The DA sample index is checked against the 20 DA intervals, and both filter indexes against
    // the filter table.
    return First({Sample(r.Sample_Index, DA_Interval_Count), Filter(r.Filter_Index),
                  Filter(r.Filter_Index2)});
}

} // namespace record_rules
