/*
 * Turns a step record's two times and points choice into a run plan. The longer time, in
 * milliseconds, picks the first table interval that serves it, and the total time then either
 * fixes the point count or stretches the interval under the choice's point cap. Step_Derivation
 * applies the plan to CA, MCCA and DSCP alike, and each technique's lambda then adds its own label
 * or full-scale value.
 */
#include "techniques/step_run_data.h"

#include "records/golb_var.h"
#include "techniques/cv_run_data.h"
#include "techniques/sweep_run_data.h"
#include "techniques/time_run_data.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace step_tables {

const std::array<double, Interval_Count> Step_Intervals = {2e-5,  5e-5,  1e-4, 2e-4, 5e-4, 0.001,
                                                           0.002, 0.005, 0.01, 0.02, 0.05, 0.1};

const std::array<const char*, Interval_Count> Step_Interval_Labels = {
    "20 us ", "50 us ", "100 us", "200 us", "500 us", "1 ms  ",
    "2 ms  ", "5 ms  ", "10 ms ", "20 ms ", "50 ms",  "100 ms"};

// Each row stops at its first 65000, the index Step_Last_Index names, and larger choices reach
// 65000 at shorter intervals.
const std::array<std::array<int32_t, Interval_Count>, Points_Choice_Count> Step_Time_Table = {{
    {20, 40, 100, 200, 406, 1000, 2000, 4062, 10000, 20000, 50000, 65000},
    {40, 81, 200, 400, 812, 2000, 4000, 8125, 20000, 40000, 65000, 65000},
    {80, 162, 400, 800, 1625, 4000, 8000, 16250, 40000, 65000, 65000, 65000},
    {160, 325, 800, 1600, 3250, 8000, 16000, 32500, 65000, 65000, 65000, 65000},
    {320, 650, 1600, 3200, 6500, 16000, 32000, 65000, 65000, 65000, 65000, 65000},
}};

const std::array<int16_t, Points_Choice_Count> Step_Last_Index = {11, 10, 9, 8, 7};

const std::array<int32_t, Points_Choice_Count> Step_Point_Caps = {4000, 8000, 16000, 32000, 64000};

} // namespace step_tables

using namespace step_tables;

const char* const Zero_Step_Time_Message = "Error: Total Run time OR First Step time can NOT be 0";

namespace {

int16_t Table_Choice(int points_choice) {
    // Any choice outside the table falls to the last row, so the tables are never read out of
    // bounds.
    return static_cast<int16_t>(points_choice >= 0 && points_choice < Points_Choice_Count
                                    ? points_choice
                                    : Points_Choice_Count - 1);
}

std::string Time_X_Label(int16_t time_unit) {
    return time_unit == 0 ? "Time (mSec)" : "Time (Sec)";
}

// The part every step technique shares: the times checked, the plan stored in the record
// (Points_Choice, Interval_Index, Base_Interval, Run_Interval) and the index axis, X_Label,
// interval caption and sign panel; `labels` then sets what is the technique's own. Times
// that make no run change nothing.
template <class Rec, class Labels>
Run_Data_Result Step_Derivation(Exp_Data& w, Rec& rec, bool floor_50us, Labels labels) {
    Run_Data_Result r;
    // Rec must carry T1, T2, Time_Unit, Points_Choice and the four plan fields, as the CA, MCCA
    // and DSCP records used below do.
    const Step_Times t{rec.T1, rec.T2, rec.Time_Unit};
    // The times are checked before any write, so times that fail leave the record and the window
    // as they were.
    if (!Step_Times_OK(t)) {
        r.Error = Zero_Step_Time_Message;
        return r;
    }
    const Step_Run plan = Plan_Step_Run(t, rec.Points_Choice, floor_50us);
    rec.Points_Choice = plan.Points_Choice;
    rec.Interval_Index = plan.Interval_Index;
    rec.Base_Interval = plan.Base_Interval;
    rec.Run_Interval = plan.Run_Interval;
    para_check::Set_Index_Axis(w, plan.Points);
    w.X_Label = Time_X_Label(rec.Time_Unit);
    // This runs after X_Label and the axis are set, so a technique's lambda may overwrite anything
    // set above it.
    labels();
    r.Interval_Caption = Step_Interval_Caption(plan.Interval_Index);
    r.Sign_Panel = para_check::Sign_Panel_Text(w.EXParameters.Sign);
    return r;
}

} // namespace

bool Step_Times_OK(const Step_Times& t) {
    return t.T1 >= 1 && static_cast<int32_t>(t.T1) + t.T2 >= 1;
}

bool Round_Step_Times(int16_t& t1, int16_t& t2, int16_t time_unit) {
    // Seconds are never rounded, and neither are times whose larger one is under 1000 ms.
    if (time_unit != 0 || std::max(t1, t2) < 1000) return false;
    const auto round10 = [](int16_t t) {
        const double r = std::nearbyint(t / 10.0) * 10.0;
        // 32767 would round to 32770: keep the largest multiple of 10 that fits.
        return static_cast<int16_t>(std::min(r, 32760.0));
    };
    const int16_t r1 = round10(t1), r2 = round10(t2);
    const bool changed = r1 != t1 || r2 != t2;
    t1 = r1;
    t2 = r2;
    return changed;
}

int16_t Step_Interval_Index(int points_choice, int64_t longest_ms) {
    const auto row = static_cast<size_t>(Table_Choice(points_choice));
    const int16_t last = Step_Last_Index[row];
    // For example, choice 0 and a 300 ms step pass 20, 40, 100 and 200 and stop at 406, which is
    // index 4 (500 us).
    for (int16_t i = 0; i <= last; ++i)
        if (Step_Time_Table[row][static_cast<size_t>(i)] >= longest_ms) return i;
    return last;
}

Step_Run Plan_Step_Run(const Step_Times& t, int points_choice, bool floor_50us) {
    Step_Run plan;
    plan.Points_Choice = Table_Choice(points_choice);
    const int32_t cap = Step_Point_Caps[static_cast<size_t>(plan.Points_Choice)];
    // Seconds × 1000 does not fit 16 bits: 65 s is 65000 ms.
    int64_t longest = std::max(t.T1, t.T2);
    if (t.Time_Unit == 1) longest *= 1000;
    plan.Interval_Index = Step_Interval_Index(plan.Points_Choice, longest);
    // Only index 0 (20 us) is affected, and it becomes 50 us.
    if (floor_50us && plan.Interval_Index < 1) plan.Interval_Index = 1;
    plan.Base_Interval = Step_Intervals[static_cast<size_t>(plan.Interval_Index)];

    double total = static_cast<double>(t.T1) + t.T2;
    if (t.Time_Unit == 0) total *= 0.001;
    // For example, T1 300 and T2 200 ms at choice 0 give index 4 and a total of 0.5 s; since 4000
    // × 0.0005 = 2 ≥ 0.5, the run has 1000 points at 500 us.
    if (cap * plan.Base_Interval >= total) {
        plan.Points = static_cast<int32_t>(std::nearbyint(total / plan.Base_Interval));
        plan.Run_Interval = plan.Base_Interval;
    } else {
        // For example, 300 s and 300 s at choice 0 reach the last interval, 0.1 s; since 4000 ×
        // 0.1 = 400 < 600, the run has 4000 points at 0.15 s.
        plan.Points = cap;
        plan.Run_Interval = total / cap;
    }
    return plan;
}

std::string Step_Interval_Caption(int16_t interval_index) {
    // An index outside 0..11 is clamped, so the caption always names a table label.
    const int i = std::clamp<int>(interval_index, 0, Interval_Count - 1);
    return std::string("Sample Interval = ") + Step_Interval_Labels[static_cast<size_t>(i)];
}

Run_Data_Result Set_All_CA_Para_to_Run_the_Exp(Exp_Data& w) {
    CAParameters& r = w.CAParameters;
    return Step_Derivation(w, r, false, [&] {
        w.Y_Label = CV_Current_Label(w.EXParameters.HCB9_Flag, r.Gain_Filter.FS_Index);
    });
}

void Set_Ylabels_and_FSR1(Exp_Data& w) {
    MCCAParameters& r = w.MCCAParameters;
    Set_Two_Channel_Labels(w, w.EXParameters.Channel_View, r.Gain_Filter.FS_Index,
                           r.Gain_Filter2.FS_Index, r.Ch1_Scale, r.Ch2_Scale);
}

Run_Data_Result Set_All_MCCA_Para_to_Run_the_Exp(Exp_Data& w) {
    MCCAParameters& r = w.MCCAParameters;
    return Step_Derivation(w, r, true, [&] {
        // Set_Ylabels_and_FSR1 overwrites this label whenever Channel_View is 0, 1 or 2, so it
        // stands only for other views.
        w.Y_Label = golb::Current_Label(r.Gain_Filter.FS_Index);
        Set_Ylabels_and_FSR1(w);
    });
}

Run_Data_Result Set_All_DSCP_Para_to_Run_the_Exp(Exp_Data& w) {
    DSCPParameters& r = w.DSCPParameters;
    return Step_Derivation(w, r, false, [&] { w.FS_Value = Potential_Range_FS_Value(r.E_Range); });
}
