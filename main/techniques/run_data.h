// The set-all derivation of every technique behind one dispatch by technique code: what
// fills a window's x array, point count, segment bounds, axis limits, labels and scales
// from its records. The technique dialogs call it at their Apply; file load, conversion,
// overlay and zoom rebuild a window through it without any dialog.
//
// The derivations themselves live with their families: cv_run_data (CV), sweep_run_data
// (LSV, LSSV, MCCV), pulse_run_data (SW, SWSV, NP, DP, DPSV, SCP), step_run_data (CA, MCCA,
// DSCP) and time_run_data (CPE, DCPA, CP, OP, MCA, DA).
#pragma once

#include "records/technique_table.h"
#include "techniques/para_check.h"

#include <cstdint>
#include <string>

struct Exp_Data;

// What a derivation reads besides the window.
struct Set_All_Context {
    // The instrument has the second analog board (DA's y label).
    bool Has_Ch2_Board = false;
};

// One technique's derivation: Set_All_Function of records/technique_table.h.

// The derivation of a technique code; null for code 17 (sequential techniques) and codes
// outside 0..19.
Set_All_Function Set_All_Of(int tech);

// "Error: No run data for technique " + the code.
std::string No_Run_Data_Message(int tech);

// The derivation of the window's technique (EXParameters.Tech), which gives the window the
// axis of its records (Points_By_Number cleared). For a code without one it changes nothing
// and returns No_Run_Data_Message as the error.
Run_Data_Result Set_All_Para_to_Run_the_Exp(Exp_Data& w, const Set_All_Context& context = {});

// "Error: The data hold " + held + " points, their parameters make " + derived + " points".
std::string Points_Mismatch_Message(int32_t held, int32_t derived);

// Data that do not fit their records, shown by point number over their own count
// (para_check::Set_Index_Axis): Points_By_Number set and the x axis labelled "Point".
void Show_By_Point_Number(Exp_Data& w, int32_t held);

// A window that holds data (Points_Expected the last index of its data: a file just read, a
// window converted or overlaid) rebuilt from its records: FS_Value from the record's
// full-scale index where the technique keeps one in its gain block (a dialog's gain step sets
// it otherwise; the derivations of MCCV, MCCA, MCA, DA, CP, OP and DSCP set their own), then
// Set_All_Para_to_Run_the_Exp. The data are never cut or padded: when the derivation refuses
// the records, or makes another point count than the data hold (records that do not belong
// to the data), the result carries the error (Points_Mismatch_Message) and the points are
// shown by number over the data's own count (Show_By_Point_Number). Points_Received is kept
// within Points_Expected.
Run_Data_Result Rebuild_Run_Data(Exp_Data& w, const Set_All_Context& context = {});
