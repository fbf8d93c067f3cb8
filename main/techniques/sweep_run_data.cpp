/*
 * Derives run data for the sweep techniques. Linear_Sweep builds one segment and sets the x range,
 * point count and direction, and LSV and LSSV add their current label. MCCV builds a cyclic sweep,
 * then labels and scales its two channels through Set_Two_Channel_Labels, and each successful path
 * ends with the sign panel.
 */
#include "techniques/sweep_run_data.h"

#include "records/golb_var.h"
#include "techniques/cv_run_data.h"

#include <algorithm>
#include <cmath>

namespace {

// The one segment of a linear sweep and everything a linear sweep derives but its y label.
void Linear_Sweep(Exp_Data& w, int16_t e_initial, int16_t e_final, int16_t no_zero) {
    const int16_t lowest = std::min(e_initial, e_final);
    const int16_t highest = std::max(e_initial, e_final);
    // A Sign of −1 runs the axis up from the lower potential; any other Sign reverses it, highest
    // first.
    w.X_Min = w.EXParameters.Sign == -1 ? lowest : highest;
    w.X_Max = w.EXParameters.Sign == -1 ? highest : lowest;
    int32_t n = 0;
    int s = 0;
    w.X_Data[0] = e_initial;
    w.Seg_Ends[0] = 0;
    // At most 6550 steps: a single sweep never reaches the point limit.
    Add_CV_Segment(w, n, s, e_initial, e_final);
    w.EXParameters.Points_Expected = n;
    w.EXParameters.Init_Dir = e_final < e_initial ? -1 : 1;
    para_check::Set_Zero_Index(w, n, no_zero);
    w.X_Label = "Potential (mV)";
}

Run_Data_Result With_Sign_Panel(const Exp_Data& w) {
    Run_Data_Result r;
    r.Sign_Panel = para_check::Sign_Panel_Text(w.EXParameters.Sign);
    return r;
}

} // namespace

int16_t Linear_Sweep_Rate_Shown(int16_t rate) {
    // The rate is snapped to what a whole number of steps over 100000 gives: 7000 → 14 steps →
    // 7143, and 300 → 333 → 300. Rates below 1 are taken as 1, and results are held within
    // 1..32767.
    const double steps = std::nearbyint(100000.0 / std::max<int>(rate, 1));
    return static_cast<int16_t>(std::clamp(std::nearbyint(100000.0 / steps), 1.0, 32767.0));
}

Run_Data_Result Set_All_LSV_Para_to_Run_the_Exp(Exp_Data& w) {
    const LSVParameters& r = w.LSVParameters;
    Linear_Sweep(w, r.E_Initial, r.E_Final, -20000);
    // The window's own flag: the label describes the ranges the data were taken with.
    w.Y_Label = CV_Current_Label(w.EXParameters.HCB9_Flag, r.Gain_Filter.FS_Index);
    return With_Sign_Panel(w);
}

Run_Data_Result Set_All_LSSV_Para_to_Run_the_Exp(Exp_Data& w) {
    const LSSVParameters& r = w.LSSVParameters;
    Linear_Sweep(w, r.E_Initial, r.E_Final, -2000);
    w.Y_Label = golb::Current_Label(r.Gain_Filter.FS_Index);
    return With_Sign_Panel(w);
}

void Set_Two_Channel_Labels(Exp_Data& w, int16_t view, int16_t fs_index1, int16_t fs_index2,
                            double& ch1_scale, double& ch2_scale) {
    // In view 2 the channel with the lower or equal full-scale index is labelled, ties going to
    // channel 1, and the other channel is scaled to it.
    const bool first_larger = fs_index1 <= fs_index2;
    int labelled = 0; // 0: none
    if (view == 0 || (view == 2 && first_larger)) labelled = 1;
    if (view == 1 || (view == 2 && !first_larger)) labelled = 2;
    // Views other than 0, 1 and 2 leave Y_Label and FS_Value untouched.
    if (labelled != 0) {
        const int16_t index = labelled == 1 ? fs_index1 : fs_index2;
        w.Y_Label = golb::Current_Label(index);
        w.FS_Value = para_check::Full_Scale_Value(0, index);
    }
    // Both scales are reset to 1 first, so views other than 2 always leave both at 1.
    ch1_scale = 1.0;
    ch2_scale = 1.0;
    if (view != 2) return;
    const double a1 = para_check::Full_Scale_Amps(fs_index1);
    const double a2 = para_check::Full_Scale_Amps(fs_index2);
    if (first_larger)
        ch2_scale = a1 / a2;
    else
        ch1_scale = a2 / a1;
}

void Set_Ylabels_and_FSR(Exp_Data& w) {
    MCCVParameters& r = w.MCCVParameters;
    Set_Two_Channel_Labels(w, w.EXParameters.Channel_View, r.Gain_Filter.FS_Index,
                           r.Gain_Filter2.FS_Index, r.Ch1_Scale, r.Ch2_Scale);
}

Run_Data_Result Set_All_MCCV_Para_to_Run_the_Exp(Exp_Data& w) {
    const MCCVParameters& r = w.MCCVParameters;
    // A sweep too long to build returns Too_Long alone, before labels, scales or the sign panel
    // are set.
    if (!Build_Cyclic_Sweep(w, {r.Segments, r.E_Initial, r.E_Switch1, r.E_Switch2, r.E_Final})) {
        Run_Data_Result too_long;
        too_long.Too_Long = true;
        return too_long;
    }
    Set_Ylabels_and_FSR(w);
    return With_Sign_Panel(w);
}
