// The waveform records of a run: the potential (or current) program the instrument stores
// under a slot pair and the run's time line starts.
//
// Waveform record (class 51): 51, slot pair, repeat count (word), 0, end potential (word),
// segment count n (word), then n segments of 13 bytes: level word, duration time pair,
// step-time time pair, flag byte. "CV_Wave", "MCCV_Wave", "LSV_Wave" and "LSSV_Wave" are
// posted 4 bytes longer than they fill (the 4 bytes are zeros).
//
// Every record reads the running window, link code 48. The current step of CP is a stored
// operation list (class 57).
#pragma once

#include "instrument/command_catalog.h"

#include <cstdint>

namespace instrument {

// ---- the program of a pulse technique --------------------------------------------------

enum class Pulse_Tech { SW, SWSV, DP, DPSV, NP, SCP };

// What the base wave, the pulse steps and the run's stop time need of a pulse technique's
// own record. Period is P in seconds: 1 / SW_Frequency for SW and SWSV, Pulse_Period ×
// 0.001 for DP, DPSV and NP, Step_Width × 0.001 for SCP (0 for a frequency of 0).
struct Pulse_Program {
    int16_t E_Initial = 0;
    int16_t E_Final = 0;
    int16_t Step_E = 0;
    double Period = 0.0;
};

Pulse_Program Pulse_Program_Of(const Exp_Data& w, Pulse_Tech tech);

// The records divide by Step_E and by the frequency: false (with the refusal in notes) when
// the step is 0 or below or the period is not above 0 (a damaged file).
bool Pulse_Program_Usable(const Pulse_Program& p, Build_Notes& notes, const char* name);

// The pulse technique of a technique code, false for the others.
bool Pulse_Tech_Of(int16_t tech_code, Pulse_Tech& tech);

// ---- current steps ---------------------------------------------------------------------

// The operands of the CP current step: the scaled value N, the offset W (both 16-bit
// two's-complement words) and the current range R.
struct CP_Step {
    int16_t N = 0;
    int16_t W = 0;
    uint8_t R = 0;
};

// From CPParameters and EXParameters.Sign; all zero for CP with I_Applied 0 and for OP.
CP_Step CP_Current_Step(const Exp_Data& w);

// The level of a DSCP current step: round(I × f) with I = sign × current × unit (amperes) and
// f by the current range (1e12, 1e10, 1e8, 1e6 for ranges 0, 1, 2, 4; 1e6 otherwise); 0 for a
// current of 0. Kept inside 32 bits; the record sends its low 16.
int32_t DSCP_Step_Level(int16_t current, int16_t unit, int16_t sign, int16_t range);

// ---- builders --------------------------------------------------------------------------

// CV and MCCV sweeps: the whole list at slots 1, 2 / 43, 44, or split for four segments and
// more into the first segment (3, 4 / 45, 46), the repeated middle pair (5, 6 / 47, 48) and
// the end (7, 8 / 49, 50). A segment count below 1 is taken as 1.
bool Build_CV_Wave(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_CV_Wave_34(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_CV_Wave_35(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_CV_Wave_36(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_MCCV_Wave(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_MCCV_Wave_34(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_MCCV_Wave_35(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_MCCV_Wave_36(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);

// One sweep E_Initial → E_Final at slots 9, 10.
bool Build_LSV_Wave(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_LSSV_Wave(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);

// The two potential steps of CA (or of MCCA in an MCCA window) at slots 9, 10.
bool Build_CA_MCCA_Wave(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);

// Pulse techniques: the base wave (slots 9, 10) and the pulse-step record (slots 23, 24) of
// each technique, from the technique's own record. Both divide the sweep by Step_E: a step of
// 0 or below (a damaged file) refuses the record.
bool Build_SW_Wave(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_SW_Step(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_SWSV_Wave(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_SWSV_Step(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_DP_Wave(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_DP_Step(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_DPSV_Wave(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_DPSV_Step(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_NP_Wave(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_NP_Step(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_SCP_Wave(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_SCP_Step(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);

// The current step of CP (a stored list at slots 21, 22).
bool Build_Gal_i_Step(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
// The two current steps of DSCP (a waveform at slots 21, 22), scaled by the current range that
// "Gal_Cell_ON" chose for the run (Run_Records().DSCP_Range).
bool Build_DSCP_i_Step(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);

} // namespace instrument
