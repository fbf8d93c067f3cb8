/*
 * Builds the potential staircase of the pulse and square-wave techniques into an Exp_Data window.
 * Each Set_All_*_Para_to_Run_the_Exp function picks its technique's record and passes its
 * E_Initial, E_Final, Step_E and full-scale index to Set_Staircase. Set_Staircase fills the x
 * array, point count, segment bounds, axis limits, labels and zero index; only NP passes
 * zero_at_end. The last two functions compute figures the dialogs show.
 */
#include "techniques/pulse_run_data.h"

#include "records/golb_var.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

const char* const Zero_Step_Message = "Error: Step E can NOT be 0";
const int16_t No_Zero_Point = -20000;

Run_Data_Result Set_Staircase(Exp_Data& w, int16_t e_initial, int16_t e_final, int16_t step_e,
                              int16_t fs_index, bool zero_at_end) {
    Run_Data_Result r;
    // The check comes before any write, so a zero step leaves the window untouched.
    if (step_e == 0) {
        r.Error = Zero_Step_Message;
        return r;
    }
    const int16_t lowest = std::min(e_initial, e_final);
    const int16_t highest = std::max(e_initial, e_final);
    // Example: e_initial 500 and e_final -200 give lowest -200 and highest 500. Sign -1 gives
    // X_Min -200 and X_Max 500, any other sign swaps them, and Init_Dir is -1.
    w.X_Min = w.EXParameters.Sign == -1 ? lowest : highest;
    w.X_Max = w.EXParameters.Sign == -1 ? highest : lowest;
    w.EXParameters.Init_Dir = e_final < e_initial ? -1 : 1;

    // The difference is taken in 32 bits because two 16-bit potentials can differ by up to 65535.
    const int32_t span = static_cast<int32_t>(e_final) - e_initial;
    // At most 65535 mV / 1 mV: within the arrays whatever a record holds.
    const int32_t n = std::min<int32_t>(std::abs(span) / std::abs(static_cast<int32_t>(step_e)),
                                        golb::Max_Points);
    w.EXParameters.Points_Expected = n;
    w.X_Label = "Potential (mV)";
    w.X_Data[0] = e_initial;
    if (n > 0) {
        // The division truncates toward zero. With span 1000 and step_e 300, n is 3 and step is
        // 333, so x is 0, 333, 666, 999; a descending span gives a negative step.
        const int32_t step = span / n;
        for (int32_t i = 1; i <= n; ++i)
            w.X_Data[static_cast<size_t>(i)] = w.X_Data[static_cast<size_t>(i - 1)] + step;
    }
    w.Seg_Ends[0] = 0;
    w.Seg_Ends[1] = n;
    w.Y_Label = golb::Current_Label(fs_index);
    // Every point of NP counts, its last one too; no 0 mV point is "none" for the zero line
    // in either case (a 0 would draw it at the first point).
    para_check::Set_Zero_Index(w, zero_at_end ? n + 1 : n, No_Zero_Point);
    r.Sign_Panel = para_check::Sign_Panel_Text(w.EXParameters.Sign);
    return r;
}

namespace {

template <class Rec> Run_Data_Result Staircase_Of(Exp_Data& w, const Rec& p, bool zero_at_end) {
    return Set_Staircase(w, p.E_Initial, p.E_Final, p.Step_E, p.Gain_Filter.FS_Index, zero_at_end);
}

} // namespace

Run_Data_Result Set_All_SW_Para_to_Run_the_Exp(Exp_Data& w) {
    return Staircase_Of(w, w.SWParameters, false);
}
Run_Data_Result Set_All_SWSV_Para_to_Run_the_Exp(Exp_Data& w) {
    return Staircase_Of(w, w.SWSVParameters, false);
}
Run_Data_Result Set_All_NP_Para_to_Run_the_Exp(Exp_Data& w) {
    return Staircase_Of(w, w.NPParameters, true);
}
Run_Data_Result Set_All_DP_Para_to_Run_the_Exp(Exp_Data& w) {
    return Staircase_Of(w, w.DPParameters, false);
}
Run_Data_Result Set_All_DPSV_Para_to_Run_the_Exp(Exp_Data& w) {
    return Staircase_Of(w, w.DPSVParameters, false);
}
Run_Data_Result Set_All_SCP_Para_to_Run_the_Exp(Exp_Data& w) {
    return Staircase_Of(w, w.SCPParameters, false);
}

int32_t Pulse_Scan_Rate(int16_t step_e, int16_t period_ms) {
    // Guards the division below.
    if (period_ms == 0) return 0;
    // Example: step_e 5 and period_ms 3 give 1666.67, which rounds to 1667.
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(step_e) * 1000.0 / period_ms));
}

int16_t Rescaled_Peak_Width(int16_t old_width, int16_t old_step, int16_t new_step) {
    // Example: width 50, old step 4 and new step 5 give 200/5 = 40. A new step of opposite sign,
    // -5, gives -40, which is kept at 0.
    if (new_step == 0) return old_width;
    const int64_t width = static_cast<int64_t>(old_width) * old_step / new_step;
    return static_cast<int16_t>(std::clamp<int64_t>(width, 0, std::numeric_limits<int16_t>::max()));
}
