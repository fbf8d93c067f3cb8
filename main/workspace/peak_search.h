// Smoothing and peak search of an experiment window's curve, with no drawing: the
// moving-point average, the smoothed derivative, the searches for tailing and symmetrical
// peaks and for sigmoidal waves, their heights, areas and half-wave points, the peak tables
// and the text lines that list them.
//
// The searched curve is Raw_Data (before the sign convention: the processed curve, so an SW
// or SWSV window's peaks are those of its difference curve whichever sample view shows), or
// for MCCV showing channel 2 the slot's Aux_Data_1; that channel's peaks go to the table entries
// from 128 on (Peak_Count2). The derivative is left in Work_Data1; Work_Data2 is scratch.
#pragma once

#include "records/app_globals.h"
#include "records/exp_data.h"

#include <cstdint>
#include <string>
#include <vector>

// The lines that list a channel's peaks: the header (for the log) and one line per peak.
// The header is empty when there is no peak.
struct Peak_Listing {
    std::string header;
    std::vector<std::string> lines;
};

// ---- the shown channel -------------------------------------------------------------------

// Table offset of the shown channel: 127 for MCCV showing channel 2, else 0.
int Peak_Channel_Offset(const Exp_Data& w);
// Peaks of the shown channel (Peak_Count2 for MCCV channel 2, else Peak_Count).
int16_t Shown_Peak_Count(const Exp_Data& w);
void Set_Shown_Peak_Count(Exp_Data& w, int16_t count);
// The curve searched for the shown channel, or null when it is missing (a second-channel
// array never taken).
const std::vector<int32_t>* Searched_Curve(const Exp_Data& w, const App_Globals& g);

// |Step_E| of SW, NP, DP, SWSV and DPSV: the potential step of one point, by which the
// "Min Width" in mV becomes points; 1 for every other technique (and for a zero step).
int16_t Peak_Resolution(const Exp_Data& w);

// The time per point in seconds by which a peak's area becomes a charge: the sweeps' Dt × 10;
// 1 / frequency for SW and SWSV; the pulse period for DP, DPSV and NP; the step width for SCP;
// 0 for the techniques that have no peaks.
double Peak_Time_Per_Point(const Exp_Data& w);

// The most peaks one channel keeps (entries 1..127, or 128..254 for MCCV channel 2).
constexpr int Max_Peaks_Per_Channel = 127;

// ---- smoothing ---------------------------------------------------------------------------

// Moving average over 2n + 1 points of a[1..N] in place, the sums divided by 2n + 1 and
// truncated towards zero; points 1..n and N − n + 1..N and point 0 are kept. work is scratch
// of at least N + 1 entries.
void Smooth_Array(std::vector<int32_t>& a, std::vector<int32_t>& work, int32_t N, int n);

struct Smooth_Result {
    bool smoothed = false; // false without run data
};

// The smoothing command: the window's data smoothed over 2n + 1 points (SW and SWSV their
// forward and reverse samples, the processed curve then their difference; the others
// Raw_Data, and the slot's Aux_Data_1 for MCA, MCCV and MCCA), what the view shows rebuilt
// (Show_From_Data) and the run marked unsaved. What is derived from the data (the peaks,
// the fits) is the caller's to derive again (Derive_From_Data), as after every change.
Smooth_Result Smooth_MPA(Exp_Data& w, App_Globals& g, int n);

// ---- the search and its steps ------------------------------------------------------------

// The smoothed derivative of S[0..N] into w.Work_Data1 (Work_Data2 scratch). False, and
// nothing computed, for N below 10 or beyond the arrays.
bool Peak_Derivative(Exp_Data& w, const std::vector<int32_t>& S, int32_t N);

// From v upwards to before limit, the first v where D[v − 1], D[v + 1] and D[v − 2],
// D[v + 2] change sign (or touch 0); v is left there. On failure v is left at limit.
bool Find_Zero_Crossing(const std::vector<int32_t>& D, int32_t& v, int32_t limit);

// (S[s + n] − S[s]) / n and (S[e − 1] − S[e − n − 1]) / n, per mV for SW, DP, SWSV, DPSV.
double Mean_Slope(const Exp_Data& w, const std::vector<int32_t>& S, int32_t s, int32_t n);
double End_Slope(const Exp_Data& w, const std::vector<int32_t>& S, int32_t e, int32_t n);

// The apex within apex ± 6 (inside first..last): the largest S for Peak_Dir[k] > 0, the
// smallest for < 0, the window's first index for 0.
int32_t Refine_Apex(const Exp_Data& w, const std::vector<int32_t>& S, int32_t apex, int k,
                    int32_t first, int32_t last);

// Height (returned, counts, rounded) and Peak_Area[k] of entry k from its start, apex and
// end; the symmetrical peak's baseline slope is set first. For the manual peak tools too.
int32_t Peak_Height_Area(Exp_Data& w, const App_Globals& g, int k);

// The half-wave point of sigmoidal entry k (returned) and its height into Peak_Height[k];
// the start with height 0 when no point qualifies.
int32_t Sigmoid_Midpoint(Exp_Data& w, const App_Globals& g, int k);

// Searches the peaks of the shown channel over points 0..N with the window's Peak_Shape,
// fills the tables and the channel's count and returns the listing. No search (count 0) for
// Peak_Shape outside 0..2, fewer than 10 points, a zero count span or a missing curve.
Peak_Listing Find_Peaks(Exp_Data& w, const App_Globals& g, int32_t N);

// The peaks of every channel the technique has, searched again over points 0..N: MCCV
// channel 1 and channel 2 (the shown channel given back), every other technique its one
// curve. A window without a search (Peak_Shape outside 0..2) keeps no peaks: its counts
// become 0. Returns the listings of the channels searched (none without a search).
std::vector<Peak_Listing> Search_Every_Channel(Exp_Data& w, const App_Globals& g, int32_t N);

// ---- listing and editing -----------------------------------------------------------------

// The unit of a peak's place in the lists: "[mV]", or "[Point]" for data shown by point
// number (Points_By_Number), whose X_Data are no potentials.
std::string Peak_X_Unit(const Exp_Data& w);

// The peak dialog's list header: "peak#   [mV]    Height" (Sigmoidal) or
// "peak#   [mV]    Height       Area", with the unit of Peak_X_Unit.
std::string Peak_Dialog_Header(const Exp_Data& w);

// The listing of peaks offset + 1 .. offset + count:
//   header "peak data (#, [mV], Height)" (Sigmoidal) or "peak data (#, [mV], Height, Area)"
//   ("[Point]" for data shown by number);
//   lines "   [1], 250, 0.3052 (uA), 0.0123 (uC)" ("2-" instead of the first two blanks for
//   channel 2; no area for Sigmoidal).
Peak_Listing Peak_List(const Exp_Data& w, int offset, int count);

// Removes peak n (1-based) of the shown channel: the later entries of all nine tables move
// down by one and the count drops. False when n is not a peak of that channel.
bool Delete_Peak(Exp_Data& w, int n);

// Makes room for a new peak p (1-based) of the shown channel: entries p .. count of all nine
// tables move up by one and the count rises; entry p keeps its old values for the caller to
// overwrite. False, and nothing changed, when p is not in 1 .. count + 1 or the channel holds
// Max_Peaks_Per_Channel peaks already (channel 1 must never run into channel 2's entries).
bool Open_Peak_Entry(Exp_Data& w, int p);

// The first peak (1-based) of segment s in the shown channel, or 0 when it has none.
int First_Peak_Of_Segment(const Exp_Data& w, int s);
