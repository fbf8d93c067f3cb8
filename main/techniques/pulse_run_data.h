// Run data of the staircase techniques SW, SWSV, NP, DP, DPSV and SCP: the potential goes
// from E_Initial to E_Final in steps of Step_E, one x value per step; and the small
// computations their dialogs show or carry over (the scan-rate label, the minimum peak width
// kept in millivolts). Plain functions on the window's fields.
#pragma once

#include "records/exp_data.h"
#include "techniques/para_check.h"

#include <cstdint>

// "Error: Step E can NOT be 0": a record with a zero step makes no staircase.
extern const char* const Zero_Step_Message;
// Zero_Index when no point lies at 0 mV (the window draws no zero line for a negative one).
extern const int16_t No_Zero_Point;

// The staircase of the window from e_initial to e_final by step_e:
//   X_Min/X_Max from the smaller and larger potential by the sign convention (the smaller at
//   the left under IUPAC); Init_Dir −1 when e_final < e_initial, else +1;
//   N := |e_final − e_initial| div |step_e| = Points_Expected; X_Label "Potential (mV)";
//   x[0] := e_initial and, when N > 0, x[i] := x[i−1] + (e_final − e_initial) div N (so the
//   plotted step exceeds Step_E when the span is not a multiple of it);
//   Seg_Ends entries 0 and 1 := 0 and N;
//   Zero_Index: the first index among 0..N−1 at 0 mV (with zero_at_end, as NP has it:
//   among 0..N), or No_Zero_Point;
//   Y_Label by the full-scale index ("Current (mA)" 0..2, "(uA)" 3..5, "(nA)" 6..8, "(pA)"
//   from 9); the sign panel.
// A zero step_e (only a record from a file can hold one) changes nothing and returns
// Zero_Step_Message.
Run_Data_Result Set_Staircase(Exp_Data& w, int16_t e_initial, int16_t e_final, int16_t step_e,
                              int16_t fs_index, bool zero_at_end = false);

Run_Data_Result Set_All_SW_Para_to_Run_the_Exp(Exp_Data& w);
Run_Data_Result Set_All_SWSV_Para_to_Run_the_Exp(Exp_Data& w);
Run_Data_Result Set_All_NP_Para_to_Run_the_Exp(Exp_Data& w);
Run_Data_Result Set_All_DP_Para_to_Run_the_Exp(Exp_Data& w);
Run_Data_Result Set_All_DPSV_Para_to_Run_the_Exp(Exp_Data& w);
Run_Data_Result Set_All_SCP_Para_to_Run_the_Exp(Exp_Data& w);

// The scan-rate label of NP, DP, DPSV (per Pulse_Period) and SCP (per Step_Width):
// round(step_e × 1000 / period_ms), ties to even, computed wide; 0 for a period of 0.
int32_t Pulse_Scan_Rate(int16_t step_e, int16_t period_ms);

// SW and SWSV keep the minimum peak width in millivolts when Step_E changes: old width ×
// old step / new step (whole-number division toward zero), computed wide and kept within
// 0..32767. A new step of 0 keeps the old width.
int16_t Rescaled_Peak_Width(int16_t old_width, int16_t old_step, int16_t new_step);
