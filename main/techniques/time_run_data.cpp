/*
 * Builds each sampled-time technique's run data from the window's record by one path. The interval
 * index and time are checked, the point count comes from the shared interval tables, the index
 * axis is set through Time_Axis (capped, with Too_Long), and then labels, full scale and the sign
 * panel are filled. CPE and DCPA go through Timed_Run and Current_Time_Run; CP and OP go through
 * Potential_Time_Run and add FS_Value. MCA and DA have their own paths. Every error result returns
 * before any window field is written, and the remaining functions are the dialogs' range tests and
 * unit-to-count conversions.
 */
#include "techniques/time_run_data.h"

#include "records/golb_var.h"
#include "techniques/cv_run_data.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace time_tables {

const std::array<double, Sample_Rate_Count> Sample_Rates = {0.01666666, 0.03333333, 0.1, 0.2, 0.5,
                                                            1,          2,          5,   10,  20};

// These are the reciprocals of Sample_Rates entries 0..4 (1/60 per second is one sample per 60 s),
// so both tables must keep the same item order.
const std::array<int16_t, Whole_Interval_Count> Whole_Intervals = {60, 30, 10, 5, 2};

// DA_Point_Count rounds each entry to whole microseconds, so every entry must be an exact multiple
// of 1 us; the smallest, 2e-5, is 20 us.
const std::array<double, DA_Interval_Count> DA_Intervals = {
    60,   30,   10,    5,     2,     1,    0.5,  0.2,  0.1,  0.05,
    0.02, 0.01, 0.005, 0.002, 0.001, 5e-4, 2e-4, 1e-4, 5e-5, 2e-5};

} // namespace time_tables

using namespace time_tables;

namespace {

const char* const Interval_Message = "Error: Sample Interval is not one of the list";

// Only Error is set, so Too_Long stays false and there is no sign panel or caption.
Run_Data_Result Error(const std::string& message) {
    Run_Data_Result r;
    r.Error = message;
    return r;
}

// The index axis of n points, capped at the limit.
Run_Data_Result Time_Axis(Exp_Data& w, int32_t n) {
    Run_Data_Result r;
    // Example: 32000 min at 20 per second is 38,400,000 points, so the axis gets Max_Points and
    // Too_Long is set.
    if (n > golb::Max_Points) {
        r.Too_Long = true;
        n = golb::Max_Points;
    }
    para_check::Set_Index_Axis(w, n);
    return r;
}

std::string Min_Sec_Label(int16_t time_unit) {
    return time_unit == 0 ? "Time (Min)" : "Time (Sec)";
}

// The CPE rule shared by CPE, DCPA, CP and OP: the index axis and X_Label.
Run_Data_Result Timed_Run(Exp_Data& w, int16_t time, int16_t time_unit, int16_t sample_index) {
    // The index is tested first so that the table read below stays inside Sample_Rates. CPE, DCPA,
    // CP and OP already refuse a time below 1 before calling, so the negative-time branch is not
    // reached from them.
    if (sample_index < 0 || sample_index >= Sample_Rate_Count) return Error(Interval_Message);
    if (time < 0)
        return Error(std::string("Error: Step Time range: 0 to 32000 ") +
                     (time_unit == 0 ? "Min" : "Sec"));
    // Example: 10 min at item 2 (0.1 per second) is 600 s, giving 60 points.
    const double seconds = time_unit == 0 ? time * 60.0 : time;
    Run_Data_Result r =
        Time_Axis(w, Sampled_Points(Sample_Rates[static_cast<size_t>(sample_index)], seconds));
    w.X_Label = Min_Sec_Label(time_unit);
    return r;
}

// A CPE or DCPA time that makes no run: the dialog's message.
Run_Data_Result Time_Error(int16_t time_unit) {
    return Error(std::string("Error: Step Time range: 1 to 32000 ") +
                 (time_unit == 0 ? "Min" : "Sec"));
}

Run_Data_Result Current_Time_Run(Exp_Data& w, int16_t time, int16_t time_unit, int16_t sample_index,
                                 int16_t fs_index) {
    Run_Data_Result r = Timed_Run(w, time, time_unit, sample_index);
    // Labels and the sign panel are written only after an axis is set; a Too_Long result still
    // gets them.
    if (r.Error) return r;
    w.Y_Label = CV_Current_Label(w.EXParameters.HCB9_Flag, fs_index);
    r.Sign_Panel = para_check::Sign_Panel_Text(w.EXParameters.Sign);
    return r;
}

} // namespace

double Potential_Range_FS_Value(int16_t e_range) {
    return e_range == 0 ? 10.0 : 1.0;
}

bool Whole_Multiple_OK(int32_t time, int16_t time_unit, int16_t sample_index) {
    // Only seconds with items 0..4 are tested. Example: 45 s at item 2 (10 s) gives 45 % 10 = 5,
    // so the test fails.
    if (time_unit != 1 || sample_index < 0 || sample_index >= Whole_Interval_Count) return true;
    return time % Whole_Intervals[static_cast<size_t>(sample_index)] == 0;
}

std::optional<std::string> Whole_Multiple_Message(long time, int16_t time_unit,
                                                  int16_t sample_index) {
    if (Whole_Multiple_OK(static_cast<int32_t>(time), time_unit, sample_index)) return std::nullopt;
    return std::string("Error: Time must be integer multiple of Sample Interval");
}

int32_t Sampled_Points(double rate, double seconds) {
    // Beyond the limit is beyond the limit: keep the number within 32 bits.
    return static_cast<int32_t>(std::clamp(std::nearbyint(rate * seconds), 0.0, 1e9));
}

double CPE_Min_Current_Counts(int32_t min_current, int16_t unit, int fs_index, int16_t hcb9_setting,
                              int32_t count_max) {
    // Example: 5 in unit 1 is 5e-6 A; with a 1e-4 A full scale and count_max 2000 this gives 5e-6
    // × 2000 / 1e-4 = 100 counts.
    const double factor = unit == 0 ? 1e-9 : unit == 1 ? 1e-6 : unit == 2 ? 0.001 : 1.0;
    const double full_scale = hcb9_setting == 1 ? golb::HCB9_FS_Amps[static_cast<size_t>(std::clamp(
                                                      fs_index, 0, golb::HCB9_FS_Count - 1))]
                                                : para_check::Full_Scale_Amps(fs_index);
    return min_current * factor * count_max / full_scale;
}

Run_Data_Result Set_All_CPE_Para_to_Run_the_Exp(Exp_Data& w) {
    const CPEParameters& r = w.CPEParameters;
    // A Time_Limit of 0 stops here with the "1 to 32000" message before any axis is built.
    if (r.Time_Limit < CPE_Time_Low) return Time_Error(r.Time_Unit);
    return Current_Time_Run(w, r.Time_Limit, r.Time_Unit, r.Sample_Index, r.Gain_Filter.FS_Index);
}

Run_Data_Result Set_All_DCPA_Para_to_Run_the_Exp(Exp_Data& w) {
    const DCPAParameters& r = w.DCPAParameters;
    if (r.Time_Limit < CPE_Time_Low) return Time_Error(r.Time_Unit);
    return Current_Time_Run(w, r.Time_Limit, r.Time_Unit, r.Sample_Index, r.Gain_Filter.FS_Index);
}

// CP and OP: the CPE rule on a time of at least 1.
static Run_Data_Result Potential_Time_Run(Exp_Data& w, int16_t time, int16_t time_unit,
                                          int16_t sample_index) {
    if (time < 1) return Error(CP_Time_Range(time_unit).Message);
    return Timed_Run(w, time, time_unit, sample_index);
}

Run_Data_Result Set_All_CP_Para_to_Run_the_Exp(Exp_Data& w) {
    const CPParameters& p = w.CPParameters;
    Run_Data_Result r = Potential_Time_Run(w, p.Time, p.Time_Unit, p.Sample_Index);
    if (r.Error) return r;
    w.FS_Value = Potential_Range_FS_Value(p.E_Range);
    r.Sign_Panel = para_check::Sign_Panel_Text(w.EXParameters.Sign);
    return r;
}

Run_Data_Result Set_All_OP_Para_to_Run_the_Exp(Exp_Data& w) {
    const OPParameters& p = w.OPParameters;
    Run_Data_Result r = Potential_Time_Run(w, p.Time, p.Time_Unit, p.Sample_Index);
    // OP sets FS_Value only on success and, unlike CP, leaves the sign panel unset.
    if (!r.Error) w.FS_Value = Potential_Range_FS_Value(p.E_Range);
    return r;
}

para_check::Range_Kind CP_Time_Range(int16_t time_unit) {
    return {1, 32000,
            std::string("Error: Step Time range: 1 to 32000 ") + (time_unit == 0 ? "Min" : "Sec")};
}

std::optional<std::string> Applied_Current_Message(long value, int16_t i_unit, int ma_limit) {
    static const char* const Units[] = {"mA", "uA", "nA", "pA"};
    // A unit code outside 0..3 is tested and reported as uA.
    const int unit = i_unit >= 0 && i_unit <= 3 ? i_unit : 1;
    const long limit = unit == 0 ? ma_limit : 10000;
    bool ok = value >= -limit && value <= limit;
    if (unit == 3) {
        // In pA the current must pass both the ±10000 range and the magnitude test. Example: 30
        // fails, -50 passes, and 0 passes.
        ok = ok && (value == 0 || value >= 50 || value <= -50);
        if (!ok)
            return std::string("Error: Applied Current range: -10000 to -50 and 50 to 10000 pA");
    }
    if (ok) return std::nullopt;
    return "Error: Applied Current range: -" + std::to_string(limit) + " to + " +
           std::to_string(limit) + " " + Units[unit];
}

para_check::Range_Kind CP_Limit_Range(int16_t e_range) {
    const int32_t limit = e_range == 0 ? 9999 : 999;
    return {-limit, limit,
            "Error: E Limit : -" + std::to_string(limit) + " to " + std::to_string(limit)};
}

int32_t CP_Limit_Counts(int16_t e_mv, int16_t e_range, int32_t count_span) {
    const double range_mv = e_range == 0 ? 10000.0 : 1000.0;
    // Example: 500 mV on range 1 with count_span 4000 gives 500 × 0.5 × 4000 / 1000 = 1000 counts.
    return static_cast<int32_t>(std::nearbyint(e_mv * 0.5 * count_span / range_mv));
}

long MCA_Potential(long mv) {
    // Example: -15 mV gives -1.5, which rounds to even as -2, so the result is -20 mV.
    return static_cast<long>(std::nearbyint(mv / 10.0) * 10.0);
}

Run_Data_Result Set_All_MCA_Para_to_Run_the_Exp(Exp_Data& w) {
    const MCAParameters& p = w.MCAParameters;
    // MCA has five items; the index plus MCA_Sample_Offset picks Sample_Rates entries 5..9.
    if (p.Sample_Index < 0 || p.Sample_Index >= MCA_Sample_Count) return Error(Interval_Message);
    if (p.Time_Limit < 0) return Error("Error: Time range: 5 to 32000 Sec");
    const double rate = Sample_Rates[static_cast<size_t>(MCA_Sample_Offset + p.Sample_Index)];
    Run_Data_Result r = Time_Axis(w, Sampled_Points(rate, p.Time_Limit));
    w.X_Label = "Time (Sec)";
    w.FS_Value = para_check::Full_Scale_Value(0, p.FS_Index);
    w.Y_Label = golb::Current_Label(p.FS_Index);
    r.Sign_Panel = para_check::Sign_Panel_Text(w.EXParameters.Sign);
    return r;
}

double DA_Interval_Of(int16_t sample_index) {
    // 0.0 is the out-of-table value; callers test it with <= 0.0.
    if (sample_index < 0 || sample_index >= DA_Interval_Count) return 0.0;
    return DA_Intervals[static_cast<size_t>(sample_index)];
}

int64_t DA_Point_Count(const DAParameters& r) {
    const double interval = DA_Interval_Of(r.Sample_Index);
    if (interval <= 0.0 || r.Time <= 0) return 0;
    // Counted in whole microseconds, the smallest unit of both the times and the intervals:
    // in floating point a time of exactly n + 1/2 intervals (1.9 s at 200 ms) can fall on
    // either side of the half. 32000 minutes is 1.92e12 us, well within 64 bits.
    const int64_t unit_us = r.Time_Unit == 0 ? 60000000 : (r.Time_Unit == 2 ? 1000 : 1000000);
    const int64_t time_us = r.Time * unit_us;
    const int64_t interval_us = std::llround(interval * 1e6);
    const int64_t whole = time_us / interval_us;
    const int64_t twice_rest = 2 * (time_us % interval_us);
    // Halves to even.
    if (twice_rest > interval_us || (twice_rest == interval_us && whole % 2 != 0)) return whole + 1;
    return whole;
}

bool DA_Sample_Period_Allowed(int16_t sample_index, int16_t sample_period) {
    if (sample_period == 1) return true;
    // Index 13 is 0.002 s and index 9 is 0.05 s in DA_Intervals.
    if (sample_period == 50) return sample_index >= 0 && sample_index <= 13;
    return sample_index >= 0 && sample_index <= 9;
}

int16_t DA_Allowed_Sample_Period(int16_t sample_index, int16_t sample_period) {
    // Any code other than 1 or 50 is handled as the line period (-1). When that is refused, 50 is
    // tried before 1. Example: item 12 (0.005 s) with -1 gives 50.
    if (sample_period != 1 && sample_period != 50) sample_period = -1;
    if (DA_Sample_Period_Allowed(sample_index, sample_period)) return sample_period;
    if (sample_period == -1 && DA_Sample_Period_Allowed(sample_index, 50)) return 50;
    return 1;
}

Run_Data_Result Set_All_DA_Para_to_Run_the_Exp(Exp_Data& w, bool has_ch2_board) {
    DAParameters& p = w.DAParameters;
    // The interval of the record's choice, as the dialog stores it and the instrument is sent
    // it (a data file does not keep Run_Interval: a loaded window holds 0 there).
    const double interval = DA_Interval_Of(p.Sample_Index);
    if (interval <= 0.0) return Error(Interval_Message);
    static const char* const Units[] = {"Min", "Sec", "mSec"};
    // Unit codes other than 0 and 2 are labelled seconds, matching DA_Point_Count's reading of
    // them.
    const int unit = p.Time_Unit == 0 ? 0 : (p.Time_Unit == 2 ? 2 : 1);
    if (p.Time < 0) return Error(std::string("Error: Time range: 1 to 32000 ") + Units[unit]);

    w.X_Label = std::string("Time (") + Units[unit] + ")";
    // Channel 2 counts only where it is recorded: switched on, on the second board.
    const bool own_range = has_ch2_board && p.Ch2_On && p.Ch2_Same != 1 && p.E_Range != p.E_Range2;
    const bool ten_volts = own_range || p.E_Range == 0;
    w.Y_Label = ten_volts ? "Potential +/- 10 V" : "Potential +/- 1 V";
    w.FS_Value = ten_volts ? 10.0 : 1.0;
    // The interval is written into the record before the count, though DA_Point_Count reads
    // Sample_Index and not Run_Interval.
    p.Run_Interval = interval;
    const int64_t n = DA_Point_Count(p);
    Run_Data_Result r =
        Time_Axis(w, static_cast<int32_t>(std::min<int64_t>(n, golb::Max_Points + 1)));
    // The caption shows the uncapped count, so a run over the limit reports its full number of
    // points.
    r.Interval_Caption = std::to_string(n) + " points / Run";
    return r;
}
