// Run data of the cyclic-voltammetry family: the sweep's sample interval, the potentials rule,
// the 1 mV segment steps and the whole derivation of a CV window's x array, segment ends,
// ranges and labels from its record. Plain functions on the window's fields; the dialog only
// shows what they return.
#pragma once

#include "records/exp_data.h"
#include "techniques/para_check.h"

#include <cstdint>
#include <string>

// ---- sweeps (CV, LSV, LSSV, MCCV) -------------------------------------------------------------

// The sample interval of a sweep at scan_rate mV/s (one point per mV): Dt := 1 / (rate × 10)
// seconds, quantised by Round_to_16Bit into Dt_Mant × 10^Dt_Exp (Dt keeps that value cut to
// six decimals). Writes Dt, Dt_Exp and Dt_Mant of ex and returns the scan rate the interval
// really gives, round(0.1 / Dt): 7000 → 7143, 3000 → 3030, 9999 → 10000. A rate below 1 is
// taken as 1.
int16_t Check_dt(EXParameters& ex, int16_t scan_rate);

// Appends the segment a → b in 1 mV steps to x (X_Data) after point n: x[n] := a, then |b − a|
// points one step apart; n grows by |b − a|; segment s := s + 1 and seg_ends[s] := n + 1.
// Nothing is stored at an index above 64000: whenever n exceeds 64000 it becomes 64010, so a
// run that does not fit ends with N = 64010 however many segments follow. A segment number
// beyond Seg_Ends is not recorded.
void Add_CV_Segment(Exp_Data& w, int32_t& n, int& s, int16_t a, int16_t b);

// ---- CV ---------------------------------------------------------------------------------------

// The potentials rule: no segment may have zero length.
//   1 segment:  E_Initial = E_Final fails;
//   2 segments: E_Switch1 = E_Initial or = E_Final fails;
//   3 or more:  E_Switch1 = E_Initial or = E_Switch2 fails; with an even count E_Switch1 =
//               E_Final fails, with an odd count E_Switch2 = E_Final fails.
bool CV_Potentials_OK(int segments, int16_t e_initial, int16_t e_switch1, int16_t e_switch2,
                      int16_t e_final);
bool CV_Potentials_OK(const CVParameters& cv);
// The vertex a refusal of the rule is about (where the user is sent to mend it): the final
// potential with one segment, else the switching potential the failing test compares.
enum class CV_Vertex { None, Switch1, Switch2, Final };
CV_Vertex CV_Potentials_Fault(int segments, int16_t e_initial, int16_t e_switch1, int16_t e_switch2,
                              int16_t e_final);

// "Error: in Potential(s)"
extern const char* const Potentials_Message;

// The y label of a CV window from its full-scale index: with the high-current flag 1,
// "Current (Amp)" for index 0 and "Current (mA)" otherwise; else "Current (mA)" for 0..2,
// "Current (uA)" 3..5, "Current (nA)" 6..8, "Current (pA)" from 9.
std::string CV_Current_Label(int16_t hcb9_flag, int16_t fs_index);

// Set_Current_Label: Y_Label from the CV record's full-scale index and the window's
// HCB9_Flag.
void Set_Current_Label(Exp_Data& w);

// The vertices of a cyclic sweep: CV's, and channel 1 of MCCV.
struct Cyclic_Sweep {
    int Segments = 1; // a count below 1 is taken as 1
    int16_t E_Initial = 0, E_Switch1 = 0, E_Switch2 = 0, E_Final = 0;
};

// The part of the cyclic derivation shared by CV and MCCV: X_Min and X_Max, CV_Segments,
// the ramp in X_Data with its Seg_Ends, Init_Dir, Points_Expected and, when the run fits,
// Zero_Index (first 0 mV point among 0..N−1, or −20000) and X_Label "Potential (mV)".
// Returns false when N > 64000 (N is then 64010 and nothing after the ramp is written).
bool Build_Cyclic_Sweep(Exp_Data& w, const Cyclic_Sweep& sweep);

// Set_All_CV_Para_to_Run_the_Exp: the run data of a CV window from its CVParameters.
// Writes X_Min, X_Max (lowest potential at the left under IUPAC, Sign −1), CV_Segments
// (segments 1..Segments, numbers up to 255), X_Data[0..min(N, 64000)], Seg_Ends[0..Segments],
// Init_Dir, Points_Expected := N. When N ≤ 64000 also Zero_Index (first 0 mV point among
// 0..N−1, or −20000), X_Label "Potential (mV)", Y_Label (Set_Current_Label), and returns the
// sign panel's text; when N > 64000 (N is then 64010) it stops there and returns Too_Long.
// A segment count below 1 is taken as 1.
Run_Data_Result Set_All_CV_Para_to_Run_the_Exp(Exp_Data& w);
