// The golden table: the records of each technique's run, built from a new window with the
// technique's defaults and what its dialog's Apply computes (run_record_fixture.h), against
// bytes worked out by hand from the record layouts. Time pairs are noted with the rule that
// gives them.
#include "record_structure.h"
#include "records/technique_table.h"
#include "run_record_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace run_records_test;
using namespace instrument;

namespace {

struct Golden {
    const char* name;
    int16_t tech;
    std::function<void(Run_Fixture&)> setup; // on top of the defaults, or null
    int32_t code;
    Bytes bytes;
};

// The end of every Init_Cond_New of a Q5 stand with the external boxes clear, from byte 26:
// IR lines, the capacitor byte c33, filter (m, e), channel-2 follow byte, knock, channels.
Bytes init_tail(int c33, int fm, int fe, int follow, int knock, int channels) {
    return {81,        0,  0, 23, 0,      0,  85, c33, 80, 78, 0,  12,    0,  fm,
            fe & 0xFF, 20, 0, 7,  follow, 32, 1,  33,  1,  45, 89, knock, 95, channels};
}

// The common head of the open-circuit, rest-potential, galvanostatic and DA set-up lists.
Bytes setup_head(int h, int b6, int g, int a) {
    return {49, h, 9,  0, 0, 0,  b6, 7, 0,  0, 0,  76, 51, 0, 0,  0,  0,
            0,  0, 81, 0, 0, 23, 0,  0, 85, 0, 25, 0,  10, g, 80, 78, a};
}

const Bytes None_T = T(0, 0); // the pair (0, 0): at once

void four_segments(Run_Fixture& f) {
    f.w().CVParameters.Segments = 4;
    Set_All_CV_Para_to_Run_the_Exp(f.w());
}

void five_mccv_segments(Run_Fixture& f) {
    f.w().MCCVParameters.Segments = 5;
    f.w().MCCVParameters.E_Switch2 = -200;
}

// ---- the table -------------------------------------------------------------------------------
// clang-format off
const std::vector<Golden> k_golden = {
    // ---- CV: 0 → 800 → 0 mV, 2 segments, 100 mV/s: Dt 1 ms per 0.1 mV (Dt_Mant 1000, Dt_Exp
    //      −6), N 1600; 100 µA full scale (gains 100, −7, 1), 10 kHz filter, quiet time 2 s.
    {"Init_Cond_New", golb::Tech_CV, nullptr, 48,
     cat({{49, 22, 9, 0, 0, 0, 42, 7, 0}, E(0), {76, 25, 0, 100, 249, 14, 0, 1, 51, 0, 0}, L32(0),
          init_tail(0, 10, 3, 84, 0, 1)})},
    // Sweep duration 1000 × 800 × 10 = 8000000 at −6; 4 spare bytes.
    {"CV_Wave", golb::Tech_CV, nullptr, 48,
     cat({{51, 1, 2}, W(1), {0}, E(0), W(2),
          seg(E(0), T(8000000, -6), T(1000, -6), 0),
          seg(E(800), T(8000000, -6), T(1000, -6), 0), {0, 0, 0, 0}})},
    {"CV_Data", golb::Tech_CV, nullptr, 48,
     cat({{55, 11, 12}, W(1601), {0, 16, 1, 0}, phase(1, T(10000, -6), 1)})},
    {"CV_Data_062608", golb::Tech_CV, nullptr, 48, // T16 of 10 × Dt = 0.01 s
     cat({{55, 11, 12}, W(1601), {0, 16, 1, 0}, phase(1, T(10000, -6), 1)})},
    {"TFunc_Stop", golb::Tech_CV, nullptr, 48,
     cat({{57, 15, 16}, W(25), {7, 0}, E(0), {68, 0, 58, 32, 1, 33, 1, 38, 86, 0, 0, 0, 86, 1, 0, 0,
          89, 0, 22, 88, 104}})},
    {"Cell_On_New", golb::Tech_CV, nullptr, 48,
     {49, 86, 0, 0, 0, 86, 1, 0, 0, 86, 2, 0, 0, 86, 3, 0, 0, 68, 1}},
    {"Set_Alarm_QT", golb::Tech_CV, nullptr, 48, {57, 25, 26, 2, 0, 88, 101}},
    {"Tline_QT", golb::Tech_CV, nullptr, 48, cat({{49, 69, 1}, entry(25, T(2, 0))})},
    // Stop: T20 of 10 × 0.001 × 1601 + 0.005 = 16.015 s → 160150 at −4.
    {"Tline_ld", golb::Tech_CV, nullptr, 48,
     cat({{49, 69, 4}, entry(1, None_T), entry(11, None_T), entry(15, T(160150, -4)),
          entry(13, None_T)})},
    {"Gain_Filt_irc", golb::Tech_CV, nullptr, 48,
     cat({{49, 25, 0, 100, 249, 14, 0, 1, 12, 0, 10, 3, 23, 0, 0, 51, 1, 0}, L32(0)})},
    // No box of the End of Experiment Condition form checked: potential 0, cell left on.
    {"Cell_end", golb::Tech_CV, nullptr, 48, cat({{57, 15, 16}, W(8), {7, 0}, E(0), {68, 1, 89, 0}})},
    {"ir_comp", golb::Tech_CV, nullptr, 48,
     cat({{52}, W(500), W(50), W(0), W(20), W(100), W(100), W(50), L32(0), {10, 100, 20, 100, 249}})},
    {"EC_Abort_New", golb::Tech_CV, nullptr, 48,
     {49, 68, 0, 34, 38, 32, 1, 33, 1, 86, 0, 0, 0, 86, 1, 0, 0, 89, 0, 95, 1, 22}},

    // ---- CV with 4 segments (0 → 800 → 0 → 800 → 0, N 3200): the split waves.
    {"CV_Wave_34", golb::Tech_CV, four_segments, 48,
     cat({{51, 3, 4}, W(1), {0}, E(800), W(1), seg(E(0), T(8000000, -6), T(1000, -6), 0)})},
    {"CV_Wave_35", golb::Tech_CV, four_segments, 48,
     cat({{51, 5, 6}, W(1), {0}, E(800), W(2), seg(E(800), T(8000000, -6), T(1000, -6), 0),
          seg(E(0), T(8000000, -6), T(1000, -6), 0)})},
    {"CV_Wave_36", golb::Tech_CV, four_segments, 48,
     cat({{51, 7, 8}, W(1), {0}, E(0), W(1), seg(E(800), T(8000000, -6), T(1000, -6), 0)})},
    // The middle starts after the first sweep (T16 of 8 s), the end after the middle pair
    // (T16 of 8 + 16 s); stop T20 of 0.01 × 3201 + 0.005 = 32.015 s.
    {"Tline_ld", golb::Tech_CV, four_segments, 48,
     cat({{49, 69, 6}, entry(3, None_T), entry(5, T(8000, -3)), entry(7, T(24000, -3)),
          entry(11, None_T), entry(15, T(320150, -4)), entry(13, None_T)})},

    // ---- LSV: 0 → 800 mV at 100 mV/s, N 800.
    {"LSV_Wave", golb::Tech_LSV, nullptr, 48,
     cat({{51, 9, 10}, W(1), {0}, E(800), W(1), seg(E(0), T(8000000, -6), T(1000, -6), 0),
          {0, 0, 0, 0}})},
    {"LSV_Data", golb::Tech_LSV, nullptr, 48,
     cat({{55, 11, 12}, W(801), {0, 16, 1, 0}, phase(1, T(10000, -6), 1)})},
    // Stop: T20 of 10 × 0.001 × 801 + 0.005 = 8.015 s.
    {"Tline_ld", golb::Tech_LSV, nullptr, 48,
     cat({{49, 69, 4}, entry(9, None_T), entry(11, None_T), entry(15, T(801500, -5)),
          entry(13, None_T)})},

    // ---- LSSV: −800 → 0 mV at 20 mV/s: Dt 5 ms (5000 at −6), N 800; deposition 10 s.
    {"LSSV_Wave", golb::Tech_LSSV, nullptr, 48,
     cat({{51, 9, 10}, W(1), {0}, E(0), W(1), seg(E(-800), T(40000000, -6), T(5000, -6), 0),
          {0, 0, 0, 0}})},
    {"LSSV_Data", golb::Tech_LSSV, nullptr, 48,
     cat({{55, 11, 12}, W(801), {0, 16, 1, 0}, phase(1, T(50000, -6), 1)})},
    // Dt is not above 5 ms: T20 of 10 × 0.005 × 801 + 0.005 = 40.055 s.
    {"Tline_ld", golb::Tech_LSSV, nullptr, 48,
     cat({{49, 69, 4}, entry(9, None_T), entry(11, None_T), entry(15, T(400550, -4)),
          entry(13, None_T)})},
    {"Set_Alarm_DPT", golb::Tech_LSSV, nullptr, 48, {57, 27, 28, 6, 0, 88, 102, 33, 1, 32, 1}},
    {"Tline_DPT", golb::Tech_LSSV, nullptr, 48, cat({{49, 69, 1}, entry(27, T(10, 0))})},

    // ---- CA: steps 0 and 0 mV for 100 + 100 ms, interval 50 µs, N 4000.
    // Steps: TB of 0.1 s reaches the floor: 100 at −3.
    {"CA_MCCA_Wave", golb::Tech_CA, nullptr, 48,
     cat({{51, 9, 10}, W(1), {0}, E(0), W(2), seg(E(0), T(100, -3), T(100, -3), 0),
          seg(E(0), T(100, -3), T(100, -3), 0)})},
    // TA of 50 µs: 50 at the floor −6.
    {"DA_CA_MCCA_Data", golb::Tech_CA, nullptr, 48,
     cat({{55, 11, 12}, W(4001), {0, 16, 1, 0}, phase(1, T(50, -6), 1)})},
    // Stop: TB of 0.005 + 0.2 + 3 × 50 µs = 0.20515 s → 205 at −3.
    {"Tline_ld", golb::Tech_CA, nullptr, 48,
     cat({{49, 69, 4}, entry(9, None_T), entry(11, None_T), entry(15, T(205, -3)),
          entry(13, None_T)})},

    // ---- CPE: 0 mV for 10 s at 1 s, N 10, large stabilising capacitor.
    {"Init_Cond_New", golb::Tech_CPE, nullptr, 48,
     cat({{49, 21, 9, 0, 0, 0, 42, 7, 0}, E(0), {76, 25, 0, 100, 249, 14, 0, 1, 51, 0, 0}, L32(0),
          init_tail(2, 10, 3, 84, 0, 1)})},
    {"TFunc_CPE_Stop", golb::Tech_CPE, nullptr, 48,
     cat({{57, 15, 16}, W(14), {80, 7, 0}, E(0), {68, 0, 58, 38, 78, 0, 22, 88, 104}})},
    {"CPE_Aux_Ref_ON", golb::Tech_CPE, nullptr, 48, {49, 16, 0, 30, 0}},
    {"CPE_W1_On", golb::Tech_CPE, nullptr, 48, cat({{57, 41, 42}, W(5), {18, 0, 82, 0, 1}})},
    {"CPE_Data", golb::Tech_CPE, nullptr, 48,
     cat({{55, 11, 12}, W(11), {0, 24, 1, 0}, phase(250, T(100, -2), 1)})},
    // Quiet time 0: TB of 0 is 0 at the floor −3. Stop 10 + round(1 + 1) = 12 s.
    {"Tline_ld_CPE", golb::Tech_CPE, nullptr, 48,
     cat({{49, 69, 4}, entry(11, T(0, -3)), entry(13, T(0, -3)), entry(15, T(12000, -3)),
          entry(41, T(0, -3))})},
    {"CPE_Exit_on_Condition", golb::Tech_CPE, nullptr, 48,
     cat({{49, 80, 7, 0}, E(0), {68, 0, 34, 38, 78, 0, 22}})},
    {"CPE_Exit_on_Condition1", golb::Tech_CPE, nullptr, 48,
     cat({{49, 31, 0, 19, 0, 19, 1, 17, 0, 82, 0, 0, 82, 1, 0, 80, 7, 0}, E(0),
          {68, 0, 34, 38, 78, 0, 22}})},
    {"TFunc_CPE_Stop1", golb::Tech_CPE, nullptr, 48,
     cat({{57, 15, 16}, W(26), {31, 0, 19, 0, 19, 1, 17, 0, 82, 0, 0, 82, 1, 0, 80, 7, 0}, E(0),
          {68, 0, 58, 38, 78, 0, 22}})},
    {"CPE_Abort_New", golb::Tech_CPE, nullptr, 48,
     {49, 31, 0, 19, 0, 19, 1, 17, 0, 82, 0, 0, 82, 1, 0, 80, 68, 0, 34, 38, 78, 0, 22}},

    // ---- DCPA: 100 mV for 10 s at 1 s.
    {"DCPA_Data", golb::Tech_DCPA, nullptr, 48,
     cat({{55, 11, 12}, W(11), {0, 24, 1, 0}, phase(128, T(100, -2), 1)})},
    {"Tline_ld_DCPA", golb::Tech_DCPA, nullptr, 48,
     cat({{49, 69, 3}, entry(11, T(0, -3)), entry(13, T(0, -3)), entry(15, T(12000, -3))})},

    // ---- CP: 0 µA for 10 s at 1 s, ±10 V, 100 Hz filter.
    {"Gal_Init", golb::Tech_CP, nullptr, 48,
     cat({setup_head(21, 42, 252, 1), {12, 0, 100, 0, 14, 0, 1, 20, 0, 7, 83, 32, 1, 33, 1, 45, 95, 1}})},
    {"Gal_Cell_ON", golb::Tech_CP, nullptr, 48,
     {49, 1, 2, 0, 0, 0, 31, 0, 16, 0, 1, 2, 0, 0, 0, 79, 18, 0, 82, 0, 1, 1, 2, 0, 0, 0, 25, 0, 1, 247}},
    {"Gal_Data", golb::Tech_CP, nullptr, 48,
     cat({{55, 11, 12}, W(11), {0, 24, 1, 0}, phase(250, T(100, -2), 1)})},
    {"Gal_MS_Start", golb::Tech_CP, nullptr, 48, {57, 13, 14, 2, 0, 56, 37}},
    {"Gal_MS_Start_OLD", golb::Tech_CP, nullptr, 48, {57, 13, 14, 2, 0, 56, 37}},
    {"Gal_i_Step", golb::Tech_CP, nullptr, 48,
     cat({{57, 21, 22}, W(12), {37, 7, 0}, W(0), {9, 0}, W(0), {81, 0, 0}})},
    {"Gal_Stop", golb::Tech_CP, nullptr, 48,
     cat({{57, 17, 18}, W(16), {31, 0, 19, 0, 17, 0, 82, 0, 0, 80, 68, 0, 58, 38, 78, 0}})},
    // Stop: TA of 0.01 × 100 × (10 + 2) = 12 s.
    {"Gal_TLine_Load", golb::Tech_CP, nullptr, 48,
     cat({{49, 69, 4}, entry(11, None_T), entry(21, None_T), entry(17, T(12000, -3)),
          entry(13, None_T)})},
    {"Gal_Abort", golb::Tech_CP, nullptr, 48,
     {49, 31, 0, 19, 0, 19, 1, 17, 0, 82, 0, 0, 82, 1, 0, 34, 38, 68, 0, 80, 78, 0, 32, 1, 33, 1,
      86, 0, 0, 0}},

    // ---- OP: 10 s at 1 s, ±10 V, 100 Hz filter.
    {"OpenC_Init", golb::Tech_OP, nullptr, 48,
     cat({setup_head(22, 42, 252, 1), {12, 0, 100, 0, 14, 0, 1, 20, 0, 7, 83, 32, 1, 33, 1, 45, 68, 0}})},
    {"OpenC_Cell_ON", golb::Tech_OP, nullptr, 48,
     {49, 1, 2, 0, 0, 0, 31, 0, 19, 0, 16, 0, 82, 0, 1, 1, 2, 0, 0, 0}},
    {"OpenC_Data", golb::Tech_OP, nullptr, 48,
     cat({{55, 11, 12}, W(11), {0, 24, 1, 0}, phase(250, T(100, -2), 1)})},
    {"OpenC_MS_Start", golb::Tech_OP, nullptr, 48, {57, 13, 14, 2, 0, 56, 37}},
    {"OpenC_Stop", golb::Tech_OP, nullptr, 48, cat({{57, 19, 20}, W(9), {17, 0, 82, 0, 0, 58, 38, 68, 0}})},
    {"OpenC_TLine_Load", golb::Tech_OP, nullptr, 48,
     cat({{49, 69, 3}, entry(11, None_T), entry(19, T(12000, -3)), entry(13, None_T)})},
    {"OpenC_Abort", golb::Tech_OP, nullptr, 48, {49, 17, 0, 82, 0, 0, 34, 38, 68, 0}},

    // ---- SW: 0 → 800 mV in 4 mV steps, 25 mV at 15 Hz, one line period (50 Hz), N 200.
    // Base: T16 of (1/15) × 200 = 13.33 s → 13333 at −3; T16 of 1/15 s → 6667 at −5.
    {"SW_Wave", golb::Tech_SW, nullptr, 48,
     cat({{51, 9, 10}, W(1), {0}, E(800), W(1), seg(E(0), T(13333, -3), T(6667, -5), 1)})},
    // Half periods: T16 of 1/30 s → 33333 at −6.
    {"SW_Step", golb::Tech_SW, nullptr, 48,
     cat({{51, 23, 24}, W(201), {0}, E(800), W(2), seg(W(250), T(33333, -6), T(33333, -6), 1),
          seg(W(-250), T(33333, -6), T(33333, -6), 1)})},
    // 200 samples over 20 ms; wait T20 of 1/30 − 0.02 s → 13333 at −6.
    {"SW_Data", golb::Tech_SW, nullptr, 48,
     cat({{55, 11, 12}, W(404), {0, 16, 2, 0}, phase(200, T(13333, -6), 0),
          phase(200, T(20000, -6), 1)})},
    // Stop: TB of 0.005 + (1/15) × 201 + 0.02 + 1/15 = 13.4917 s.
    {"Tline_ld", golb::Tech_SW, nullptr, 48,
     cat({{49, 69, 5}, entry(9, None_T), entry(23, None_T), entry(11, None_T),
          entry(15, T(13492, -3)), entry(13, None_T)})},

    // ---- SWSV: −800 → 0 mV, otherwise as SW.
    {"SWSV_Wave", golb::Tech_SWSV, nullptr, 48,
     cat({{51, 9, 10}, W(1), {0}, E(0), W(1), seg(E(-800), T(13333, -3), T(6667, -5), 1)})},
    {"SWSV_Step", golb::Tech_SWSV, nullptr, 48,
     cat({{51, 23, 24}, W(201), {0}, E(0), W(2), seg(W(250), T(33333, -6), T(33333, -6), 1),
          seg(W(-250), T(33333, -6), T(33333, -6), 1)})},
    {"SWSV_Data", golb::Tech_SWSV, nullptr, 48,
     cat({{55, 11, 12}, W(404), {0, 16, 2, 0}, phase(200, T(13333, -6), 0),
          phase(200, T(20000, -6), 1)})},

    // ---- NP: 0 → 800 mV in 4 mV steps, 200 ms period, 50 ms pulse, one line period.
    // Base: T16 of 0.2 × 200 = 40 s → 40000 at −3; T16 of 0.2 s → 20000 at −5.
    {"NP_Wave", golb::Tech_NP, nullptr, 48,
     cat({{51, 9, 10}, W(1), {0}, E(800), W(1), seg(E(0), T(40000, -3), T(20000, -5), 1)})},
    {"NP_Step", golb::Tech_NP, nullptr, 48,
     cat({{51, 23, 24}, W(201), {0}, E(800), W(2), seg(E(0), T(15000, -5), T(15000, -5), 0),
          seg(E(0), T(50000, -6), T(50000, -6), 1)})},
    {"NP_Data", golb::Tech_NP, nullptr, 48,
     cat({{55, 11, 12}, W(201), {0, 16, 2, 0}, phase(200, T(180000, -6), 0),
          phase(200, T(20000, -6), 1)})},

    // ---- DP: as NP with a 50 mV pulse.
    {"DP_Wave", golb::Tech_DP, nullptr, 48,
     cat({{51, 9, 10}, W(1), {0}, E(800), W(1), seg(E(0), T(40000, -3), T(20000, -5), 1)})},
    {"DP_Step", golb::Tech_DP, nullptr, 48,
     cat({{51, 23, 24}, W(201), {0}, E(800), W(2), seg(W(0), T(15000, -5), T(15000, -5), 1),
          seg(W(500), T(50000, -6), T(50000, -6), 1)})},
    // Phases 2-4: 20 ms, 30 ms, 20 ms; phase 1 the rest of 200 ms: 130 ms.
    {"DP_Data", golb::Tech_DP, nullptr, 48,
     cat({{55, 11, 12}, W(201), {0, 16, 4, 0}, phase(200, T(130000, -6), 0),
          phase(200, T(20000, -6), 1), phase(200, T(30000, -6), 0), phase(200, T(20000, -6), 1)})},

    // ---- DPSV: −800 → 0 mV, otherwise as DP.
    {"DPSV_Wave", golb::Tech_DPSV, nullptr, 48,
     cat({{51, 9, 10}, W(1), {0}, E(0), W(1), seg(E(-800), T(40000, -3), T(20000, -5), 1)})},
    {"DPSV_Step", golb::Tech_DPSV, nullptr, 48,
     cat({{51, 23, 24}, W(201), {0}, E(0), W(2), seg(W(0), T(15000, -5), T(15000, -5), 1),
          seg(W(500), T(50000, -6), T(50000, -6), 1)})},
    {"DPSV_Data", golb::Tech_DPSV, nullptr, 48,
     cat({{55, 11, 12}, W(201), {0, 16, 4, 0}, phase(200, T(130000, -6), 0),
          phase(200, T(20000, -6), 1), phase(200, T(30000, -6), 0), phase(200, T(20000, -6), 1)})},

    // ---- SCP: 0 → 800 mV in 4 mV steps of 100 ms, knock on with the default type.
    {"Init_Cond_New", golb::Tech_SCP, nullptr, 48,
     cat({{49, 22, 9, 0, 0, 0, 42, 7, 0}, E(0), {76, 25, 0, 100, 249, 14, 0, 1, 51, 0, 0}, L32(0),
          init_tail(0, 10, 3, 84, 1, 1)})},
    {"SCP_Wave", golb::Tech_SCP, nullptr, 48,
     cat({{51, 9, 10}, W(1), {0}, E(800), W(1), seg(E(0), T(20000, -3), T(10000, -5), 1)})},
    {"SCP_Step", golb::Tech_SCP, nullptr, 48,
     cat({{51, 23, 24}, W(201), {0}, E(800), W(2), seg(W(0), T(1000, -6), T(1000, -6), 1),
          seg(W(0), T(9900, -5), T(9900, -5), 1)})},
    {"SCP_Data", golb::Tech_SCP, nullptr, 48,
     cat({{55, 11, 12}, W(201), {0, 16, 2, 0}, phase(200, T(80000, -6), 0),
          phase(200, T(20000, -6), 1)})},
    // Stop: TB of 0.005 + 0.1 + 0.1 × 201 + 0.1 = 20.305 s.
    {"Tline_ld", golb::Tech_SCP, nullptr, 48,
     cat({{49, 69, 5}, entry(9, None_T), entry(23, None_T), entry(11, None_T),
          entry(15, T(20305, -3)), entry(13, None_T)})},

    // ---- DSCP: 0 and 0 µA for 10 + 10 ms at 20 µs, N 1000, 10 kHz filter.
    {"Gal_Init", golb::Tech_DSCP, nullptr, 48,
     cat({setup_head(21, 42, 252, 1), {12, 0, 10, 3, 14, 0, 1, 20, 0, 7, 83, 32, 1, 33, 1, 45, 95, 1}})},
    {"Gal_Cell_ON", golb::Tech_DSCP, nullptr, 48,
     {49, 1, 2, 0, 0, 0, 31, 0, 16, 0, 1, 2, 0, 0, 0, 79, 18, 0, 82, 0, 1, 1, 2, 0, 0, 0, 25, 0, 1, 247,
      81, 0, 0}},
    {"Gal_Data", golb::Tech_DSCP, nullptr, 48,
     cat({{55, 11, 12}, W(1001), {0, 16, 1, 0}, phase(1, T(20, -6), 1)})},
    // Steps: TA of 0.01 s → 10000 at −6.
    {"DSCP_i_Step", golb::Tech_DSCP, nullptr, 48,
     cat({{51, 21, 22}, W(1), {0}, W(0), W(2), seg(W(0), T(10000, -6), T(10000, -6), 0),
          seg(W(0), T(10000, -6), T(10000, -6), 0)})},
    // Stop: TA of 0.02 s + 2 × 20 µs = 0.02004 s.
    {"Gal_TLine_Load", golb::Tech_DSCP, nullptr, 48,
     cat({{49, 69, 4}, entry(11, None_T), entry(21, None_T), entry(17, T(20040, -6)),
          entry(13, None_T)})},

    // ---- MCCV: as CV on two channels, channel 2 following channel 1.
    {"Init_Cond_New", golb::Tech_MCCV, nullptr, 48,
     cat({{49, 22, 9, 0, 0, 0, 42, 7, 0}, E(0), {76, 25, 0, 100, 249, 14, 0, 1, 51, 0, 0}, L32(0),
          init_tail(0, 10, 3, 84, 0, 3)})},
    {"MCCV_Wave", golb::Tech_MCCV, nullptr, 48,
     cat({{51, 43, 44}, W(1), {0}, E(0), W(2),
          seg(E(0), T(8000000, -6), T(1000, -6), 0),
          seg(E(800), T(8000000, -6), T(1000, -6), 0), {0, 0, 0, 0}})},
    {"MCCV_Data", golb::Tech_MCCV, nullptr, 48,
     cat({{55, 11, 12}, W(1601), {0, 16, 1, 0}, phase(1, T(10000, -6), 1)})},
    {"Init_MCCV_C2", golb::Tech_MCCV, nullptr, 48,
     cat({{49, 9, 1}, E(0), {25, 1, 100, 249, 14, 1, 1, 81, 1, 0, 23, 1, 0, 12, 1, 10, 3, 20, 1, 7,
          83, 95, 3}})},
    {"Cell_On_New", golb::Tech_MCCV, nullptr, 48,
     {49, 86, 0, 0, 0, 86, 1, 0, 0, 86, 2, 0, 0, 86, 3, 0, 0, 68, 3}},
    {"Tline_ld", golb::Tech_MCCV, nullptr, 48,
     cat({{49, 69, 4}, entry(43, None_T), entry(11, None_T), entry(15, T(160150, -4)),
          entry(13, None_T)})},

    // ---- MCCV with 5 segments, second switching potential −200 mV: the split waves.
    {"MCCV_Wave_34", golb::Tech_MCCV, five_mccv_segments, 48,
     cat({{51, 45, 46}, W(1), {0}, E(800), W(1), seg(E(0), T(8000000, -6), T(1000, -6), 0)})},
    {"MCCV_Wave_35", golb::Tech_MCCV, five_mccv_segments, 48,
     cat({{51, 47, 48}, W(1), {0}, E(800), W(2), seg(E(800), T(10000000, -6), T(1000, -6), 0),
          seg(E(-200), T(10000000, -6), T(1000, -6), 0)})},
    {"MCCV_Wave_36", golb::Tech_MCCV, five_mccv_segments, 48,
     cat({{51, 49, 50}, W(1), {0}, E(0), W(2), seg(E(800), T(10000000, -6), T(1000, -6), 0),
          seg(E(-200), T(2000000, -6), T(1000, -6), 0)})},

    // ---- MCCA: −100 / 100 mV for 100 + 100 ms, 10 µA full scale on both channels.
    {"Init_Cond_New", golb::Tech_MCCA, nullptr, 48,
     cat({{49, 22, 9, 0, 0, 0, 42, 7, 0}, E(0), {76, 25, 0, 10, 249, 14, 0, 1, 51, 0, 0}, L32(0),
          init_tail(0, 10, 3, 83, 0, 3)})},
    {"Init_Cond_New_C2", golb::Tech_MCCA, nullptr, 48,
     cat({{49, 22, 9, 1}, E(0), {25, 1, 10, 249, 14, 1, 1, 81, 1, 0, 23, 1, 0, 12, 1, 10, 3, 20, 1,
          7, 83, 95, 3}})},
    {"CA_MCCA_Wave", golb::Tech_MCCA, nullptr, 48,
     cat({{51, 9, 10}, W(1), {0}, E(100), W(2), seg(E(-100), T(100, -3), T(100, -3), 0),
          seg(E(100), T(100, -3), T(100, -3), 0)})},
    {"DA_CA_MCCA_Data", golb::Tech_MCCA, nullptr, 48,
     cat({{55, 11, 12}, W(4001), {0, 16, 1, 0}, phase(1, T(50, -6), 1)})},
    {"Set_Alarm_PTKSCA_QT_Start", golb::Tech_MCCA, nullptr, 48, {57, 35, 36, 2, 0, 88, 106}},
    {"Set_Alarm_PTKSCA_QT_End", golb::Tech_MCCA, nullptr, 48, {57, 37, 38, 2, 0, 88, 107}},
    {"TFunc_MS_Start", golb::Tech_MCCA, nullptr, 48, {57, 13, 14, 2, 0, 37, 56}},
    {"MCCA_W1_On", golb::Tech_MCCA, nullptr, 48,
     cat({{57, 41, 42}, W(9), {17, 0, 31, 0, 19, 0, 82, 0, 0}})},
    // Six entries; the incubation end at TB of 0 = 0 at −3.
    {"Tline_ld", golb::Tech_MCCA, nullptr, 48,
     cat({{49, 69, 6}, entry(9, None_T), entry(11, None_T), entry(15, T(205, -3)),
          entry(35, None_T), entry(37, T(0, -3)), entry(13, None_T)})},

    // ---- MCA: 100 / 50 mV, 10 s at 1 s, 100 mA full scale, 10 Hz filter.
    {"BP_C2", golb::Tech_MCA, nullptr, 11,
     cat({{69, 3, 128}, W(60), {2, 0, 0, 1}, {100, 253, 10, 0}, W(1000), {0, 2}, {100, 253, 10, 0},
          W(500), {0}, W(12), {1}, {100, 253, 10, 0}, W(1000), {0, 2}, {100, 253, 10, 0}, W(500),
          {0}})},
    {"BP_Run", golb::Tech_MCA, nullptr, 3, {}},
    {"BP_C1", golb::Tech_MCA, nullptr, 11,
     {48, 1, 0, 88, 2, 2, 0, 0, 1, 1, 250, 1, 0, 156, 99, 0, 10, 0, 1, 1, 250, 1, 0, 156, 99, 0}},
    {"Init_Cond_New", golb::Tech_MCA, nullptr, 48,
     cat({{49, 22, 9, 0, 0, 0, 42, 7, 0}, E(0), {76, 25, 0, 0, 0, 14, 0, 0, 51, 0, 0}, L32(0),
          init_tail(0, 1, -1, 84, 0, 3)})},

    // ---- DA: 100 ms at 1 ms, ±1 V, 10 kHz filter, channel 2 off, N 100.
    {"DA_Init", golb::Tech_DA, nullptr, 48,
     cat({setup_head(22, 43, 249, 2), {12, 0, 10, 3, 14, 0, 10, 20, 0, 7, 83, 32, 0, 33, 0, 45}})},
    {"DA_CA_MCCA_Data", golb::Tech_DA, nullptr, 48, // TA of 1 ms: 1000 at the floor −6
     cat({{55, 11, 12}, W(101), {0, 16, 1, 0}, phase(1, T(1000, -6), 1)})},
    {"DA_TFunc_Stop", golb::Tech_DA, nullptr, 48, cat({{57, 15, 16}, W(7), {82, 0, 0, 58, 38, 88, 104}})},
    {"TFunc_MS_Start", golb::Tech_DA, nullptr, 48, {57, 13, 14, 2, 0, 37, 56}},
    {"DA_Cell_ON", golb::Tech_DA, nullptr, 48, {49, 1, 2, 0, 0, 0, 82, 0, 1}},
    // Stop: T16 of 101 × 1 ms = 0.101 s → 10100 at −5.
    {"DA_Tline_ld", golb::Tech_DA, nullptr, 48,
     cat({{49, 69, 3}, entry(11, None_T), entry(15, T(10100, -5)), entry(13, None_T)})},
    {"DA_Abort", golb::Tech_DA, nullptr, 48, {49, 34, 82, 0, 0, 82, 1, 0, 38}},

    // ---- the open-circuit measurement, drops, between runs and spare records.
    {"RestE_Init", golb::Tech_CV, nullptr, 48,
     cat({setup_head(22, 42, 249, 1), {12, 0, 10, 0, 14, 0, 1, 20, 0, 7, 83, 32, 1, 33, 1, 45, 95, 1}})},
    {"RestE_Data", golb::Tech_CV, nullptr, 48,
     cat({{55, 11, 12, 240, 255, 4, 24, 1, 0}, phase(250, T(10, -2), 1)})},
    {"RestE_TLine_Load", golb::Tech_CV, nullptr, 48,
     cat({{49, 69, 2}, entry(11, None_T), entry(13, None_T), {0, 0}})},
    {"Rest_E_Data", golb::Tech_CV, nullptr, 48,
     cat({{55, 11, 12}, W(3), {0, 24, 1, 0}, phase(128, T(100, -3), 1)})},
    {"Rest_E_Tline_ld", golb::Tech_CV, nullptr, 48,
     cat({{49, 69, 2}, entry(11, None_T), entry(13, None_T)})},
    {"Set_Alarm_PRD", golb::Tech_CV, nullptr, 48, {57, 29, 30, 2, 0, 88, 103}},
    {"TFunc_Knock", golb::Tech_CV, nullptr, 48, {57, 39, 40, 1, 0, 87}},
    // A new window's stand: 3 drops, 0.3 s apart, then the drop alarm at 1.2 s.
    {"Tline_PRD", golb::Tech_CV, nullptr, 48,
     cat({{49, 69, 4}, entry(39, T(30000, -5)), entry(39, T(60000, -5)), entry(39, T(9000, -4)),
          entry(29, T(12000, -4))})},
    {"Set_Alarm_BetExp", golb::Tech_CV, nullptr, 48, {57, 33, 34, 2, 0, 88, 105}},
    {"Tline_BetExp", golb::Tech_CV, nullptr, 48, cat({{49, 69, 1}, entry(33, T(2, 0))})},
    {"ms_start", golb::Tech_CV, nullptr, 48, {57, 13, 14, 1, 0, 56}},
};
// clang-format on

std::string golden_label(const testing::TestParamInfo<Golden>& info) {
    return std::string(info.param.name) + "_" + technique::short_name(info.param.tech) + "_" +
           std::to_string(info.index);
}

} // namespace

class Golden_Records : public testing::TestWithParam<Golden> {};

TEST_P(Golden_Records, ExactBytesOfTheDefaultRun) {
    const Golden& g = GetParam();
    Run_Fixture f(g.tech);
    if (g.setup) g.setup(f);
    const Built r = Build(g.name, f.sources());
    ASSERT_TRUE(r.Ok) << r.Notes.Refusal;
    EXPECT_EQ(r.Code, g.code);
    EXPECT_EQ(r.ints(), g.bytes);
    EXPECT_EQ(record_structure::Check(r.Code, r.Data), "");
}

INSTANTIATE_TEST_SUITE_P(Table, Golden_Records, testing::ValuesIn(k_golden), golden_label);

TEST(Golden_Records_Coverage, EveryRecordOfTheFamiliesHasAGoldenEntry) {
    std::set<std::string> covered;
    for (const Golden& g : k_golden)
        covered.insert(g.name);
    for (const auto& [name, builder] : Run_Record_Builders())
        EXPECT_TRUE(covered.count(name)) << name << " has no golden entry";
}

// Send_File's catalog builds each of these names with its builder and reads the window the
// record reads (a run's records: the running window).
TEST(Golden_Records_Coverage, TheCatalogBuildsEveryNameWithItsBuilder) {
    for (const auto& [name, entry] : Run_Record_Builders()) {
        const int i = Find_Command(name);
        ASSERT_GE(i, 0) << name;
        const Catalog_Entry& c = Command_Catalog()[static_cast<size_t>(i)];
        EXPECT_EQ(c.Build, entry.Build) << name;
        EXPECT_EQ(c.Reads, entry.Reads) << name;
    }
    for (const Catalog_Entry& c : Command_Catalog())
        EXPECT_NE(c.Build, nullptr) << c.Name;
}
