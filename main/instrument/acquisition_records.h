// Acquisition records and time lines of a run.
//
// Acquisition record (class 55): 55, slot pair 11, 12, point count (word), its decade byte,
// sample width in bits (16, or 24 for CPE, DCPA, CP, OP and the rest potential), phase count
// p, 0, then p phases of 13 bytes: sample count (word), time pair, the same time pair, flag
// (1 on a sampling phase, 0 on a waiting phase). Length 9 + 13p.
//
// Time line (class 49, byte 1 = 69): 49, 69, entry count c, then c entries of 7 bytes: slot
// pair of a stored record and the time pair at which the instrument starts it. Length 3 + 7c
// ("RestE_TLine_Load" is posted two bytes longer, as zeros).
//
// Every record reads the running window unless it says otherwise; N is its Points_Expected.
#pragma once

#include "instrument/command_catalog.h"
#include "instrument/waveform_records.h"
#include "techniques/time_run_data.h"

#include <array>
#include <cstdint>

namespace instrument {

// The ten-step interval table in units of 10 ms by sample index 0..9 ("60 sec" … "0.05 sec").
constexpr int Ten_Step_Count = 10;
extern const std::array<int16_t, Ten_Step_Count> Ten_Step_Intervals;

// The data-acquisition sample intervals in seconds by DAParameters.Sample_Index 0..19
// ("60 sec" … "20 us"), shared with the DA run data.
using time_tables::DA_Interval_Count;
using time_tables::DA_Intervals;

// The sampling window of a pulse technique's point: c samples over W seconds, and W as the
// instrument times it (W_Timed: W through T16 and back). The record's Sample_Period chooses
// a short window (SW, SWSV, NP: 1 → (1, 1e-4); DP, DPSV, SCP: 2 → (2, 2e-4)) or a 1 ms one
// (SW, SWSV: 50 → (50, 0.001); NP: 10 → (10, 0.001); DP, DPSV, SCP: 50 → (10, 0.001));
// anything else is one line period: c = 200 at 50 Hz, else 166, W = 1 / exp_cycle.
// exp_cycle must be above 0.
struct Sampling_Window {
    int Count = 0;
    double W = 0.0;
    double W_Timed = 0.0;
};
Sampling_Window Sampling_Window_Of(Pulse_Tech tech, int16_t sample_period, int16_t exp_cycle);

// ---- acquisition records ---------------------------------------------------------------

// "CV_Data", "MCCV_Data", "LSV_Data" and "LSSV_Data" (one record): N + 1 points (scaled
// above 65535), one phase of Dt_Mant × 10 at Dt_Exp.
bool Build_Sweep_Data(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_CV_Data_062608(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_DA_CA_MCCA_Data(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_CPE_Data(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_DCPA_Data(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_OpenC_Data(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
// CP (24 bits, 250 samples per point) or DSCP (16 bits, one sample per base interval).
bool Build_Gal_Data(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_RestE_Data(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Rest_E_Data(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);

// The pulse techniques: a waiting phase and a sampling phase per half period (SW, SWSV) or
// period (NP, SCP), two of each per pulse period for DP and DPSV. They read the running
// window like every other record of a run. A phase time that comes out negative (a sampling
// window longer than the phase it sits in) refuses the record.
bool Build_SW_Data(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_SWSV_Data(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_NP_Data(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_SCP_Data(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_DP_Data(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_DPSV_Data(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);

// ---- time lines ----------------------------------------------------------------------------

// The run's time line of the sweep, step and pulse techniques: waveform entries, acquisition,
// stop and measurement start (and the incubation alarms of MCCA). Refused for the techniques
// that have time lines of their own.
bool Build_Tline_ld(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Tline_QT(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Tline_DPT(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Tline_BetExp(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
// The knock list once per pre-run mercury drop (0.3 s apart), then the drop alarm.
bool Build_Tline_PRD(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Tline_ld_CPE(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Tline_ld_DCPA(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
// The stop entry is (N + 1) × the sample interval, in seconds whatever the time unit.
bool Build_DA_Tline_ld(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_OpenC_TLine_Load(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
// CP, or DSCP with the stop after both steps and two base intervals.
bool Build_Gal_TLine_Load(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_RestE_TLine_Load(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Rest_E_Tline_ld(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);

} // namespace instrument
