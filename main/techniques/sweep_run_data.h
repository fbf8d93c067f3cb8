// Run data of the sweep techniques besides CV: the linear sweeps LSV and LSSV (one segment
// in 1 mV steps) and the two-channel cyclic sweep MCCV (CV's ramp on channel 1, both
// channels' labels and scales). Plain functions on the window's fields, for the dialogs and
// for every window rebuilt without one.
#pragma once

#include "records/exp_data.h"
#include "techniques/para_check.h"

#include <cstdint>

// The scan rate an LSV or LSSV scan-rate edit shows once it passes its range check:
// round(100000 / round(100000 / rate)) (7000 → 7143, 3000 → 3030, 24000 → 25000). A rate
// below 1 is taken as 1.
int16_t Linear_Sweep_Rate_Shown(int16_t rate);

// Set_All_LSV_Para_to_Run_the_Exp: the one segment E_Initial → E_Final (X_Data, Seg_Ends
// entries 0 and 1, Points_Expected), X_Min/X_Max by the sign convention as CV, Init_Dir,
// Zero_Index (first 0 mV point among 0..N−1, or −20000), X_Label "Potential (mV)", Y_Label
// from the window's HCB9_Flag as CV's, and the sign panel. CV_Segments is not touched.
Run_Data_Result Set_All_LSV_Para_to_Run_the_Exp(Exp_Data& w);

// Set_All_LSSV_Para_to_Run_the_Exp: as LSV on the LSSV record, with the standard four-way
// y label (no high-current case) and Zero_Index −2000 when no point is at 0 mV.
Run_Data_Result Set_All_LSSV_Para_to_Run_the_Exp(Exp_Data& w);

// Set_Ylabels_and_FSR of MCCV (and, for MCCA, Set_Ylabels_and_FSR1): the labelled channel
// is channel 1 for view 0, channel 2 for view 1, and for view 2 (both) the one with the
// lower full-scale index (the larger range; channel 1 on equal indexes); any other view
// labels nothing. The labelled channel gives Y_Label (golb::Current_Label) and FS_Value.
// Then both scales := 1.0 and, for view 2, the channel with the smaller range is drawn on
// the other's scale: ch2_scale := A(f1) / A(f2) when f1 ≤ f2, else ch1_scale := A(f2) /
// A(f1), A the full scale in amperes. Indexes outside the table are taken as its nearest row.
void Set_Two_Channel_Labels(Exp_Data& w, int16_t view, int16_t fs_index1, int16_t fs_index2,
                            double& ch1_scale, double& ch2_scale);

// Set_Ylabels_and_FSR: Set_Two_Channel_Labels on the MCCV record and Channel_View.
void Set_Ylabels_and_FSR(Exp_Data& w);

// Set_All_MCCV_Para_to_Run_the_Exp: CV's cyclic ramp on the MCCV vertices (channel 2 has
// the same x values), then Set_Ylabels_and_FSR and the sign panel; Too_Long (N = 64010)
// without the labels when the run does not fit.
Run_Data_Result Set_All_MCCV_Para_to_Run_the_Exp(Exp_Data& w);
