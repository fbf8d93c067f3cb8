// The data steps of an experiment window's popup views, with no drawing: the square-wave
// sample views, the channel views of the two-channel techniques, the raw data rebuilt from
// the samples as received, the semi-integral/semi-derivative text export, and which popup
// items a window offers at the moment the popup opens.
#pragma once

#include "records/app_globals.h"
#include "records/exp_data.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// ---- what is shown ---------------------------------------------------------------------
//
// The window's data are its processed curve (Raw_Data, before the sign convention), for SW
// and SWSV the forward and reverse samples it is the difference of (the slot's Aux_Data_1 and
// Aux_Data_2: the first and the second sample of each pair), and for MCA, MCCV and MCCA the
// slot's channel 2 (Aux_Data_1 as processed, Aux_Data_2 as received). A view never changes
// them: an operation (subtraction, smoothing, the raw data) changes the data and ends in
// Show_From_Data, which rebuilds what the view shows; saves and reports read the data.

// The counts of the curve the window's view shows, before the sign convention: SW and SWSV
// the forward (Channel_View 1) or reverse (2) samples, MCCV and MCCA channel 2 (Channel_View
// 1), the processed curve (Raw_Data) otherwise. Null when the slot has no such array.
const std::vector<int32_t>* Shown_Counts(const Exp_Data& w, const App_Globals& g);

// The one rebuild of what is shown: Y_Data := the shown counts times the sign convention
// (the potentials of CP, OP and DSCP as measured) over 0..Last_View_Index. A missing slot
// array shows the processed curve.
void Show_From_Data(Exp_Data& w, const App_Globals& g);

// SW and SWSV after their samples changed: Raw_Data := forward − reverse over
// 0..Last_View_Index, from the slot's sample arrays (nothing without them).
void Derive_Processed(Exp_Data& w, const App_Globals& g);

// The y label of the data view (the current's unit for the peak lines), also while a
// transformed view has replaced Y_Label: the range of the shown channel's gain block.
std::string Data_Y_Label(const Exp_Data& w);

// ---- views ---------------------------------------------------------------------------------

// SW and SWSV: Channel_View := view (0 the difference, 1 the forward samples, 2 the reverse
// samples) and Show_From_Data. The data stay as they are, so the peaks (always those of the
// processed curve) and a save do not depend on the view.
void Set_SW_View(Exp_Data& w, const App_Globals& g, int16_t view);

// MCCV and MCCA: Channel_View := view and Show_From_Data: Y_Data := Sign × Raw_Data (views 0
// and 2) or Sign × the slot's Aux_Data_1 (view 1).
void Set_Channel_View(Exp_Data& w, const App_Globals& g, int16_t view);

// The raw-data view: the processed curve thrown away and rebuilt from the samples as received
// (undoing smoothing and subtraction). A CV's View := 0; Raw_Data from Recv_Data (SW and
// SWSV the first minus the second sample of each pair, and the slot's sample arrays the
// pairs as received, DP and DPSV the second minus the
// first, one sample per point otherwise); MCA, MCCV and MCCA also copy the slot's channel 2
// as received (Aux_Data_2) over the one shown (Aux_Data_1); then Show_From_Data. False, and
// nothing changed, without run data or when nothing was received (Nothing_Received).
bool Rebuild_Raw_Data(Exp_Data& w, App_Globals& g);

// Why the raw-data view would replace a curve by zeros: the window holds a curve (channel 1,
// or the second channel it shows beside it, or a square-wave window's samples) whose samples
// as received are all 0, as a file keeps for a curve no instrument delivered (one written
// from another analyzer's import, or one whose received samples its format cannot hold).
// The message the window shows instead; nothing when the view may be rebuilt.
std::optional<std::string> Nothing_Received(const Exp_Data& w, const App_Globals& g);

// The last point index the window's arrays hold for its run: Points_Expected, kept within
// the arrays (and within the received pairs for the two-sample techniques), −1 for none.
int32_t Last_View_Index(const Exp_Data& w);

// ---- semi-integral / semi-derivative export -------------------------------------------------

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
