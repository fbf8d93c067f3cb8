/*
 * Dispatches a window's set-all derivation through the technique table and rebuilds windows that
 * already hold data. Set_All_Para_to_Run_the_Exp looks up and runs the technique's function.
 * Rebuild_Run_Data wraps it: it refreshes FS_Value first, then compares the derived point count
 * with the count held before, and on any error falls back to Show_By_Point_Number.
 */
#include "techniques/run_data.h"

#include "records/exp_data.h"
#include "records/golb_var.h"
#include "records/technique_table.h"
#include "techniques/gain_filter.h"

#include <algorithm>

Set_All_Function Set_All_Of(int tech) {
    return technique::row(tech).set_all;
}

std::string No_Run_Data_Message(int tech) {
    return "Error: No run data for technique " + std::to_string(tech);
}

Run_Data_Result Set_All_Para_to_Run_the_Exp(Exp_Data& w, const Set_All_Context& context) {
    const int tech = w.EXParameters.Tech;
    if (const Set_All_Function derive = Set_All_Of(tech)) {
        // Cleared before deriving, so a window previously shown by point number returns to its
        // records' axis. A refused code leaves the flag as it was.
        w.Points_By_Number = false;
        return derive(w, context);
    }
    Run_Data_Result refused;
    refused.Error = No_Run_Data_Message(tech);
    return refused;
}

std::string Points_Mismatch_Message(int32_t held, int32_t derived) {
    return "Error: The data hold " + std::to_string(held) + " points, their parameters make " +
           std::to_string(derived) + " points";
}

void Show_By_Point_Number(Exp_Data& w, int32_t held) {
    para_check::Set_Index_Axis(w, held);
    // One segment of all the points; a sweep's segment bound is one past its last point.
    const int tech = w.EXParameters.Tech;
    if (tech == golb::Tech_CV || tech == golb::Tech_MCCV)
        w.Seg_Ends[1] = w.EXParameters.Points_Expected + 1;
    w.Points_By_Number = true;
    w.X_Label = "Point";
}

Run_Data_Result Rebuild_Run_Data(Exp_Data& w, const Set_All_Context& context) {
    auto& ex = w.EXParameters;
    // Captured before the derivation overwrites Points_Expected, and kept within 0..Max_Points.
    const int32_t held = std::clamp<int32_t>(ex.Points_Expected, 0, golb::Max_Points);
    if (const Gain_Filter_Cap* gains = Gain_Filter_Of(w, 0))
        w.FS_Value = para_check::Full_Scale_Value(ex.HCB9_Flag, gains->FS_Index);
    Run_Data_Result r = Set_All_Para_to_Run_the_Exp(w, context);
    // Example: data holding 200 points against records that derive 201 is an error. Too_Long is
    // cleared so that the form reports the mismatch rather than the file length.
    if (!r.Error && ex.Points_Expected != held) {
        r.Error = Points_Mismatch_Message(held, ex.Points_Expected);
        r.Too_Long = false;
    }
    // The data stay whole whatever the records say: shown by point number.
    if (r.Error) Show_By_Point_Number(w, held);
    // After the fallback, Points_Expected equals held, so the received count cannot exceed the
    // points the window shows.
    ex.Points_Received = std::min(ex.Points_Received, ex.Points_Expected);
    return r;
}
