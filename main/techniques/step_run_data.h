// Run data of the double potential (and current) step techniques CA, MCCA and DSCP, whose x
// axis is the point index: the step-interval tables, the choice of the sample interval from
// the longer step time and the "Max # of Points in a Step" choice, the point count and the
// run's interval. Plain functions on the window's fields, for the dialogs and for every
// window rebuilt without one.
#pragma once

#include "records/exp_data.h"
#include "techniques/para_check.h"

#include <array>
#include <cstdint>
#include <string>

namespace step_tables {

// The sample intervals in seconds (index 0..11, 20 us … 100 ms) and their labels, shown
// after "Sample Interval = " (stored with their trailing blanks).
constexpr int Interval_Count = 12;
extern const std::array<double, Interval_Count> Step_Intervals;
extern const std::array<const char*, Interval_Count> Step_Interval_Labels;

// "Max # of Points in a Step": "1000" … "16000", index 0..4.
constexpr int Points_Choice_Count = 5;
// The longest step time in ms each interval serves at each choice: [choice][interval].
extern const std::array<std::array<int32_t, Interval_Count>, Points_Choice_Count> Step_Time_Table;
// The last usable interval of each choice.
extern const std::array<int16_t, Points_Choice_Count> Step_Last_Index;
// The whole run's point cap of each choice: four times the item's number.
extern const std::array<int32_t, Points_Choice_Count> Step_Point_Caps;

} // namespace step_tables

// The system's refusal of a run without time: "Error: Total Run time OR First Step time can
// NOT be 0".
extern const char* const Zero_Step_Time_Message;

// The two step times of a record; unit 0 milliseconds, 1 seconds.
struct Step_Times {
    int16_t T1 = 0, T2 = 0;
    int16_t Time_Unit = 0;
};

// True when the times make a run: T1 ≥ 1 and T1 + T2 ≥ 1 (a zero second step is allowed).
bool Step_Times_OK(const Step_Times& t);

// With unit mSec and the longer time 1000 ms or more, both times rounded to the nearest
// multiple of 10 (halves to even: 1005 → 1000, 1015 → 1020), kept within the 16-bit field;
// true when a time changed. Otherwise nothing changes.
bool Round_Step_Times(int16_t& t1, int16_t& t2, int16_t time_unit);

// The index into Step_Intervals for a longest step of longest_ms at a points choice: the
// smallest index up to the choice's last whose Step_Time_Table entry is ≥ longest_ms, else
// the last. A choice outside 0..4 is taken as 4 (the list chose nothing: the 64000 cap).
int16_t Step_Interval_Index(int points_choice, int64_t longest_ms);

// What the interval choice gives a record (CA, MCCA and DSCP alike).
struct Step_Run {
    int16_t Points_Choice = 0;  // the choice used (an out-of-table choice taken as 4)
    int16_t Interval_Index = 0; // into Step_Intervals
    double Base_Interval = 0.0; // Step_Intervals[Interval_Index], s
    double Run_Interval = 0.0;  // the run's sample interval, s
    int32_t Points = 0;         // Points_Expected
};

// The CA rule: longest step c in ms (seconds × 1000, wide), the interval index (MCCA raises
// an interval below 50 us to 50 us), the total time in seconds, and either all points at the
// base interval (cap × base ≥ total: N := round(total / base)) or the cap spread over the
// total (N := cap, Run_Interval := total / cap). The times must pass Step_Times_OK.
Step_Run Plan_Step_Run(const Step_Times& t, int points_choice, bool floor_50us);

// "Sample Interval = " followed by the interval's label.
std::string Step_Interval_Caption(int16_t interval_index);

// Set_All_CA_Para_to_Run_the_Exp: the plan stored in the record (Points_Choice,
// Interval_Index, Base_Interval, Run_Interval), the index axis 0..N, X_Label "Time (mSec)"
// (unit 0) or "Time (Sec)", Y_Label by the full-scale index and the window's HCB9_Flag (as
// CV's), the interval caption and the sign panel. Times that fail Step_Times_OK change
// nothing and return Zero_Step_Time_Message.
Run_Data_Result Set_All_CA_Para_to_Run_the_Exp(Exp_Data& w);

// Set_Ylabels_and_FSR1 of MCCA: the two-channel labels and scales (see
// Set_Two_Channel_Labels) on the MCCA record and Channel_View.
void Set_Ylabels_and_FSR1(Exp_Data& w);

// Set_All_MCCA_Para_to_Run_the_Exp: as CA on the MCCA record with the 50 us floor; the y
// label first by channel 1's index (standard table), then Set_Ylabels_and_FSR1.
Run_Data_Result Set_All_MCCA_Para_to_Run_the_Exp(Exp_Data& w);

// Set_All_DSCP_Para_to_Run_the_Exp: as CA on the DSCP record without the floor and without
// a y label; FS_Value 10.0 for E_Range 0 ("+/- 10 V"), else 1.0.
Run_Data_Result Set_All_DSCP_Para_to_Run_the_Exp(Exp_Data& w);
