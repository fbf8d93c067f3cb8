#include "techniques/run_data.h"

#include "techniques/cv_run_data.h"
#include "techniques/gain_filter.h"
#include "techniques/pulse_run_data.h"
#include "techniques/step_run_data.h"
#include "techniques/sweep_run_data.h"
#include "techniques/time_run_data.h"
#include "workspace/exp_data.h"
#include "workspace/golb_var.h"

#include <algorithm>
#include <array>

namespace {

// Adapts a derivation that reads nothing but the window.
template <Run_Data_Result (*F)(Exp_Data&)>
Run_Data_Result Window_Only(Exp_Data& w, const Set_All_Context&) {
    return F(w);
}

Run_Data_Result DA(Exp_Data& w, const Set_All_Context& c) {
    return Set_All_DA_Para_to_Run_the_Exp(w, c.Has_Ch2_Board);
}

// By technique code 0..19.
const std::array<Set_All_Function, golb::Tech_Count> Derivations = {
    Window_Only<Set_All_CV_Para_to_Run_the_Exp>,   // 0 CV
    Window_Only<Set_All_LSV_Para_to_Run_the_Exp>,  // 1 LSV
    Window_Only<Set_All_CA_Para_to_Run_the_Exp>,   // 2 CA
    Window_Only<Set_All_CPE_Para_to_Run_the_Exp>,  // 3 CPE
    Window_Only<Set_All_DCPA_Para_to_Run_the_Exp>, // 4 DCPA
    Window_Only<Set_All_CP_Para_to_Run_the_Exp>,   // 5 CP
    Window_Only<Set_All_OP_Para_to_Run_the_Exp>,   // 6 OP
    Window_Only<Set_All_SW_Para_to_Run_the_Exp>,   // 7 SW
    Window_Only<Set_All_NP_Para_to_Run_the_Exp>,   // 8 NP
    Window_Only<Set_All_DSCP_Para_to_Run_the_Exp>, // 9 DSCP
    Window_Only<Set_All_LSSV_Para_to_Run_the_Exp>, // 10 LSSV
    Window_Only<Set_All_DP_Para_to_Run_the_Exp>,   // 11 DP
    Window_Only<Set_All_SWSV_Para_to_Run_the_Exp>, // 12 SWSV
    Window_Only<Set_All_DPSV_Para_to_Run_the_Exp>, // 13 DPSV
    Window_Only<Set_All_MCA_Para_to_Run_the_Exp>,  // 14 MCA
    Window_Only<Set_All_SCP_Para_to_Run_the_Exp>,  // 15 SCP
    Window_Only<Set_All_MCCV_Para_to_Run_the_Exp>, // 16 MCCV
    nullptr,                                       // 17 sequential techniques
    Window_Only<Set_All_MCCA_Para_to_Run_the_Exp>, // 18 MCCA
    DA,                                            // 19 DA
};

} // namespace

Set_All_Function Set_All_Of(int tech) {
    return golb::Valid_Tech(tech) ? Derivations[static_cast<size_t>(tech)] : nullptr;
}

std::string No_Run_Data_Message(int tech) {
    return "Error: No run data for technique " + std::to_string(tech);
}

Run_Data_Result Set_All_Para_to_Run_the_Exp(Exp_Data& w, const Set_All_Context& context) {
    const int tech = w.EXParameters.Tech;
    if (const Set_All_Function derive = Set_All_Of(tech)) return derive(w, context);
    Run_Data_Result refused;
    refused.Error = No_Run_Data_Message(tech);
    return refused;
}

std::string Points_Mismatch_Message(int32_t held, int32_t derived) {
    return "Error: The data hold " + std::to_string(held) + " points, their parameters make " +
           std::to_string(derived) + " points";
}

Run_Data_Result Rebuild_Run_Data(Exp_Data& w, const Set_All_Context& context) {
    auto& ex = w.EXParameters;
    const int32_t held = std::clamp<int32_t>(ex.Points_Expected, 0, golb::Max_Points);
    if (const Gain_Filter_Cap* gains = Gain_Filter_Of(w, 0))
        w.FS_Value = para_check::Full_Scale_Value(ex.HCB9_Flag, gains->FS_Index);
    Run_Data_Result r = Set_All_Para_to_Run_the_Exp(w, context);
    if (!r.Error && ex.Points_Expected != held) {
        r.Error = Points_Mismatch_Message(held, ex.Points_Expected);
        r.Too_Long = false;
    }
    // The data stay whole whatever the records say: shown by point number.
    if (r.Error) para_check::Set_Index_Axis(w, held);
    ex.Points_Received = std::min(ex.Points_Received, ex.Points_Expected);
    return r;
}
