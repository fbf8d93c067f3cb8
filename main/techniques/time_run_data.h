// Run data of the time techniques sampled at a chosen interval: CPE, DCPA, CP, OP, MCA and
// DA, whose x axis is the point index. The interval tables they share, the point count of a
// run, and the checks their dialogs make on a time. Plain functions on the window's fields.
#pragma once

#include "records/exp_data.h"
#include "techniques/para_check.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace time_tables {

// The "Sample Interval" items of CPE, DCPA, CP and OP ("60 sec" … "0.05 sec", index 0..9) in
// samples per second; MCA's five items are entries 5..9. The first two are kept with eight
// decimals, as the instrument's tables have them.
constexpr int Sample_Rate_Count = 10;
extern const std::array<double, Sample_Rate_Count> Sample_Rates;
// The interval in whole seconds of the first five items.
constexpr int Whole_Interval_Count = 5;
extern const std::array<int16_t, Whole_Interval_Count> Whole_Intervals;
// MCA's items "1 sec" … "0.05 sec" are Sample_Rates entries 5..9.
constexpr int MCA_Sample_Offset = 5;
constexpr int MCA_Sample_Count = 5;

// The data-acquisition sample intervals in seconds by DAParameters.Sample_Index 0..19
// ("60 sec" … "20 us").
constexpr int DA_Interval_Count = 20;
extern const std::array<double, DA_Interval_Count> DA_Intervals;

} // namespace time_tables

// FS_Value of a potential range: 10.0 for 0 ("+/- 10 V"), else 1.0 ("+/- 1 V").
double Potential_Range_FS_Value(int16_t e_range);

// The time test of CPE, DCPA, CP and OP in seconds (unit 1): with an interval item 0..4 the
// time must be a whole multiple of that item's whole seconds ("Error: Time must be integer
// multiple of Sample Interval"). Minutes, and the shorter items, always pass.
bool Whole_Multiple_OK(int32_t time, int16_t time_unit, int16_t sample_index);
// The same test as the dialogs show it: the message of a failure, or nothing.
std::optional<std::string> Whole_Multiple_Message(long time, int16_t time_unit,
                                                  int16_t sample_index);

// The point count of a run of `seconds` at `rate` samples per second: round(rate × seconds).
int32_t Sampled_Points(double rate, double seconds);

// The CPE minimum current in data counts: min_current in its unit (0 nA, 1 uA, 2 mA, any
// other value amperes) × count_max / the full scale in amperes of fs_index (the high-current
// table when hcb9_setting is 1). An index outside its table is taken as the nearest row, the
// three high-current rows included.
double CPE_Min_Current_Counts(int32_t min_current, int16_t unit, int fs_index, int16_t hcb9_setting,
                              int32_t count_max);

// The CPE and DCPA time limit: 1 .. 32000 in its unit. A run of no time has no axis.
constexpr int32_t CPE_Time_Low = 1, CPE_Time_High = 32000;

// Set_All_CPE_Para_to_Run_the_Exp (and DCPA alike): seconds := Time_Limit × 60 for unit 0
// ("Min") else Time_Limit; N := round(Sample_Rates[Sample_Index] × seconds), capped at 64000
// with Too_Long; the index axis 0..N; X_Label "Time (Sec)" or "Time (Min)" for unit 0;
// Y_Label by the full-scale index and the window's HCB9_Flag (as CV's); the sign panel.
// An interval index outside 0..9 or a time below 1 changes nothing and returns an error.
Run_Data_Result Set_All_CPE_Para_to_Run_the_Exp(Exp_Data& w);
Run_Data_Result Set_All_DCPA_Para_to_Run_the_Exp(Exp_Data& w);

// Set_All_CP_Para_to_Run_the_Exp and Set_All_OP_Para_to_Run_the_Exp: the CPE rule on Time,
// Time_Unit and Sample_Index, without a y label; FS_Value from E_Range. CP sets the sign
// panel, OP does not. A time below 1 is refused: a run of no length has an axis of no width.
Run_Data_Result Set_All_CP_Para_to_Run_the_Exp(Exp_Data& w);
Run_Data_Result Set_All_OP_Para_to_Run_the_Exp(Exp_Data& w);

// The time range of CP and OP in a unit (0 "Min", else "Sec"): 1 .. 32000.
para_check::Range_Kind CP_Time_Range(int16_t time_unit);

// The applied-current test of CP and DSCP in a current unit (0 "mA", 1 "uA", 2 "nA", 3 "pA"):
// -ma_limit .. ma_limit mA (CP 50, DSCP 32), -10000 .. 10000 in the other units, and in pA a
// non-zero current at least 50 in magnitude. The message of a failure, or nothing.
std::optional<std::string> Applied_Current_Message(long value, int16_t i_unit, int ma_limit);

// The range of CP's potential limits on a potential range: -9999 .. 9999 mV on 0 ("+/- 10 V"),
// else -999 .. 999 ("Error: E Limit : -9999 to 9999").
para_check::Range_Kind CP_Limit_Range(int16_t e_range);

// A CP potential limit in data counts: round(e_mv × 0.5 × count_span / R) with R the range in
// mV (10000 for 0 "+/- 10 V", else 1000), halves to even.
int32_t CP_Limit_Counts(int16_t e_mv, int16_t e_range, int32_t count_span);

// MCA's applied potential as the instrument takes it: rounded to the nearest multiple of 10 mV
// (halves to even on the tenth: 1225 → 1220, 2555 → 2560).
long MCA_Potential(long mv);

// Set_All_MCA_Para_to_Run_the_Exp: N := round(Time_Limit × Sample_Rates[5 + Sample_Index])
// capped at 64000 with Too_Long; the index axis; X_Label "Time (Sec)"; FS_Value and Y_Label
// ("Current (mA)" 0..2, "(uA)" 3..5, "(nA)" 6..8, "(pA)" from 9) from FS_Index; the sign panel.
Run_Data_Result Set_All_MCA_Para_to_Run_the_Exp(Exp_Data& w);

// The DA_Intervals entry of a sample index; 0.0 outside the table.
double DA_Interval_Of(int16_t sample_index);
// The points of a DA run: round(seconds / the interval of Sample_Index), halves to even,
// computed exactly in whole microseconds and wide (32000 minutes at 20 us is beyond 32 bits);
// 0 for an index outside the table or a time that is not positive.
int64_t DA_Point_Count(const DAParameters& r);

// The DA "Sample Period" boxes an interval allows: the averaging must fit inside one
// interval, so "1 Point" (code 1) always, "1 mSecond" (50) for intervals of 2 ms and longer
// (items 0..13), "1 Line Period" (-1, at most 20 ms) for 50 ms and longer (items 0..9).
bool DA_Sample_Period_Allowed(int16_t sample_index, int16_t sample_period);
// The stored period where the interval allows it, else the longest averaging it allows.
int16_t DA_Allowed_Sample_Period(int16_t sample_index, int16_t sample_period);

// Set_All_DA_Para_to_Run_the_Exp: X_Label "Time (Min)", "Time (Sec)" or "Time (mSec)" by
// unit 0, 1, 2; Y_Label "Potential +/- 10 V" or "Potential +/- 1 V" by channel 1's range,
// unless channel 2 is recorded too (Ch2_On, with the second board) with settings of its own
// (Ch2_Same ≠ 1) and the two ranges differ, which gives "Potential +/- 10 V"; FS_Value 10.0 or 1.0
// by that label; Run_Interval := the interval of Sample_Index; N := DA_Point_Count capped at 64000
// with Too_Long; the index axis; the caption N + " points / Run". The sign panel is not touched. A
// Sample_Index outside the table or a negative time changes nothing and returns an error.
Run_Data_Result Set_All_DA_Para_to_Run_the_Exp(Exp_Data& w, bool has_ch2_board);
