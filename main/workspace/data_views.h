// The data steps of an experiment window's popup views, with no drawing: the square-wave
// sample views, the channel views of the two-channel techniques, the raw data rebuilt from
// the samples as received, the semi-integral/semi-derivative text export, and which popup
// items a window offers at the moment the popup opens.
#pragma once

#include "records/app_globals.h"
#include "records/exp_data.h"

#include <cstdint>
#include <string>

// ---- views ---------------------------------------------------------------------------------

// SW and SWSV: Channel_View := view and, for every point 0..Points_Expected, from its pair of
// samples as processed (first the slot's Aux_Data_1, second its Aux_Data_2; the received
// Recv_Data[2i], Recv_Data[2i + 1] when the slot has no such arrays) Raw_Data := first −
// second (view 0), second (view 1) or first (view 2); Y_Data := Sign × Raw_Data.
void Set_SW_View(Exp_Data& w, const App_Globals& g, int16_t view);

// MCCV and MCCA: Channel_View := view and Y_Data := Sign × Raw_Data (views 0 and 2) or
// Sign × the slot's Aux_Data_1 (view 1) over 0..Points_Expected. A missing channel-2 array
// leaves Y_Data as it is.
void Set_Channel_View(Exp_Data& w, const App_Globals& g, int16_t view);

// The raw-data view: the processed curve thrown away and rebuilt from the samples as received
// (undoing smoothing and subtraction). A CV's View := 0; Raw_Data from Recv_Data (SW and
// SWSV the first minus the second sample of each pair, and the slot's sample arrays the
// pairs as received, DP and DPSV the second minus the
// first, one sample per point otherwise); MCA, MCCV and MCCA also copy the slot's channel 2
// as received (Aux_Data_2) over the one shown (Aux_Data_1); Y_Data := Raw_Data for CP, OP and
// DSCP, Sign × Raw_Data otherwise. False, and nothing changed, without run data.
bool Rebuild_Raw_Data(Exp_Data& w, App_Globals& g);

// The last point index the window's arrays hold for its run: Points_Expected, kept within
// the arrays (and within the received pairs for the two-sample techniques), −1 for none.
int32_t Last_View_Index(const Exp_Data& w);

// ---- semi-integral / semi-derivative export -------------------------------------------------

// The transformed view of a CV or MCCV window: its record's View (0 when another technique).
int16_t Semi_View(const Exp_Data& w);

// The export's file-name suffix for the window's view: "_Semi_Integral.dat" for view 1,
// "_Semi_Derivative.dat" otherwise.
std::string Semi_Export_Suffix(const Exp_Data& w);

// The export's text: the file's own full name, 32 dashes, the column names with their units
// ("X_Label, Y_Label"), then for i = 1..Points_Expected "X_Data[i], y" with y the value the
// plot shows (Alt_Y[i] in the y axis's unit) in the program's real-number text; lines end
// with CR LF.
std::string Semi_Export_Text(const Exp_Data& w, const std::string& full_name);

// ---- popup -------------------------------------------------------------------------------

// The top-level popup items at the moment the popup opens.
struct Popup_Enabling {
    bool run = false;   // "&Run"
    bool items = false; // every other top-level item
};

// All disabled while the peak dialog shows; otherwise all enabled, except that during a run
// "&Run" is disabled in every window and everything in the running window.
Popup_Enabling Popup_Enabling_Of(bool peak_dialog_showing, bool run_active, bool is_running_window);

// The window to activate on a click: the running window while a repeated-run series runs
// in it (its BetweenExp.Series_Armed), else the clicked one.
int16_t Click_Target_Slot(int16_t clicked_slot, const App_Globals& g, bool running_series);
