// Acquisition records and time lines: point counts, sampling windows, phase times, the run's
// stop times, and the faults of these records: the pulse records read the running window, and
// a phase time that comes out negative is never sent.
#include "record_structure.h"
#include "records/technique_table.h"
#include "run_record_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace run_records_test;
using namespace instrument;

namespace {

struct Phase_Read {
    int count;
    int64_t m;
    int e;
    int flag;
    bool operator==(const Phase_Read& o) const {
        return count == o.count && m == o.m && e == o.e && flag == o.flag;
    }
};

std::ostream& operator<<(std::ostream& os, const Phase_Read& p) {
    return os << "{" << p.count << ", " << p.m << "e" << p.e << ", " << p.flag << "}";
}

std::vector<Phase_Read> phases_of(const Built& r) {
    std::vector<Phase_Read> out;
    const auto& b = r.Data;
    for (size_t k = 0; k < b[7]; ++k) {
        const size_t p = 9 + 13 * k;
        out.push_back({b[p] | (b[p + 1] << 8), record_structure::mantissa_at(b, p + 2),
                       static_cast<int8_t>(b[p + 6]), b[p + 12]});
    }
    return out;
}

Built built_ok(Run_Fixture& f, const char* name) {
    const Built r = Build(name, f.sources());
    EXPECT_TRUE(r.Ok) << name << ": " << r.Notes.Refusal;
    EXPECT_EQ(record_structure::Check(r.Code, r.Data), "") << name;
    return r;
}

} // namespace

// ---- sweeps --------------------------------------------------------------------------------

TEST(Acquisition_Records, SweepPointCountAndSampleTime) {
    Run_Fixture f(golb::Tech_LSV);
    f.ex().Points_Expected = 800;
    f.ex().Dt_Mant = 50;
    f.ex().Dt_Exp = -6;
    const Built r = built_ok(f, "LSV_Data");
    EXPECT_EQ(Bytes(r.Data.begin() + 3, r.Data.begin() + 6), cat({W(801), {0}}));
    EXPECT_EQ(phases_of(r), (std::vector<Phase_Read>{{1, 500, -6, 1}}));
}

TEST(Acquisition_Records, ASweepCountAbove65535IsSentScaled) {
    Run_Fixture f(golb::Tech_CV);
    f.ex().Points_Expected = 69999; // 70000 points
    const Built r = built_ok(f, "CV_Data");
    EXPECT_EQ(Bytes(r.Data.begin() + 3, r.Data.begin() + 6), cat({W(7001), {1}}));
}

// ---- pulse techniques ---------------------------------------------------------------------

struct Window_Case {
    Pulse_Tech tech;
    int16_t sample_period;
    int16_t exp_cycle;
    int count;
    double w;
    double w_timed;
};

class Sampling_Windows : public testing::TestWithParam<Window_Case> {};

TEST_P(Sampling_Windows, CountAndWindowByTheSampleChoice) {
    const Window_Case& c = GetParam();
    const Sampling_Window win = Sampling_Window_Of(c.tech, c.sample_period, c.exp_cycle);
    EXPECT_EQ(win.Count, c.count);
    EXPECT_DOUBLE_EQ(win.W, c.w);
    EXPECT_NEAR(win.W_Timed, c.w_timed, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, Sampling_Windows,
    testing::Values(Window_Case{Pulse_Tech::SW, 1, 50, 1, 1e-4, 1e-4},
                    Window_Case{Pulse_Tech::SWSV, 50, 50, 50, 0.001, 0.001},
                    Window_Case{Pulse_Tech::NP, 1, 50, 1, 1e-4, 1e-4},
                    Window_Case{Pulse_Tech::NP, 10, 50, 10, 0.001, 0.001},
                    Window_Case{Pulse_Tech::NP, 50, 50, 200, 0.02, 0.02}, // 50 is no NP choice
                    Window_Case{Pulse_Tech::DP, 2, 50, 2, 2e-4, 2e-4},
                    Window_Case{Pulse_Tech::SCP, 50, 50, 10, 0.001, 0.001},
                    Window_Case{Pulse_Tech::DPSV, -1, 50, 200, 0.02, 0.02},
                    // 1/60 s is timed as T16 gives it: 16667 µs.
                    Window_Case{Pulse_Tech::SW, -1, 60, 166, 1.0 / 60, 0.016667}));

// One point of 0.1 ms at 15 Hz: the wait is T20 of 1/30 − 0.0001 s.
TEST(Pulse_Acquisition, ASquareWaveHalfPeriodIsWaitThenSample) {
    Run_Fixture f(golb::Tech_SW);
    f.w().SWParameters.Sample_Period = 1;
    const Built r = built_ok(f, "SW_Data");
    EXPECT_EQ(phases_of(r), (std::vector<Phase_Read>{{1, 33233, -6, 0}, {1, 100, -6, 1}}));
}

// 200 ms period, 50 ms pulse, 1 ms windows: the four phases add up to the period as the
// instrument times them.
TEST(Pulse_Acquisition, TheDifferentialPulsePhasesAddUpToThePeriod) {
    Run_Fixture f(golb::Tech_DP);
    f.w().DPParameters.Sample_Period = 50;
    const Built r = built_ok(f, "DP_Data");
    const std::vector<Phase_Read> p = phases_of(r);
    EXPECT_EQ(p,
              (std::vector<Phase_Read>{
                  {10, 149000, -6, 0}, {10, 1000, -6, 1}, {10, 49000, -6, 0}, {10, 1000, -6, 1}}));
    int64_t total = 0;
    for (const auto& ph : p)
        total += ph.m;
    EXPECT_EQ(total, 200000);
}

TEST(Pulse_Acquisition, At60HzALinePeriodTakes166Samples) {
    Run_Fixture f(golb::Tech_NP);
    f.settings.Exp_Cycle = 60;
    const Built r = built_ok(f, "NP_Data");
    const std::vector<Phase_Read> p = phases_of(r);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].count, 166);
    EXPECT_EQ(p[1], (Phase_Read{166, 16667, -6, 1}));
}

// Fault mended: a "1 mSecond" choice kept from a slower setting does not fit half a period
// above 500 Hz; the record is refused instead of sending a negative wait.
TEST(Pulse_Acquisition, ANegativePhaseTimeIsNeverSent) {
    Run_Fixture sw(golb::Tech_SW);
    sw.w().SWParameters.SW_Frequency = 1000;
    sw.w().SWParameters.Sample_Period = 50;
    const Built square = Build("SW_Data", sw.sources());
    EXPECT_FALSE(square.Ok);
    EXPECT_EQ(square.Notes.Refusal,
              "Error: SW_Data not sent: the sampling window is longer than its phase");

    // At 500 Hz the half period is exactly 1 ms: a wait of 0 is still a time.
    sw.w().SWParameters.SW_Frequency = 500;
    EXPECT_TRUE(Build("SW_Data", sw.sources()).Ok);

    // A 10 ms pulse cannot hold a line period of 20 ms.
    Run_Fixture dp(golb::Tech_DP);
    dp.w().DPParameters.Pulse_Width = 10;
    EXPECT_FALSE(Build("DP_Data", dp.sources()).Ok);
}

// Fault mended: the pulse data records of a run read the running window, like every other
// record of the run, not whichever window is active when the sequencer reaches them.
TEST(Pulse_Acquisition, TheRecordsOfARunReadTheRunningWindow) {
    Run_Fixture f(golb::Tech_SW);
    Run_Fixture other(golb::Tech_DP); // the window the user clicked on meanwhile
    const Record_Sources s{f.window.get(), other.window.get(), f.globals, f.settings};
    const Built r = Build("SW_Data", s);
    ASSERT_TRUE(r.Ok) << r.Notes.Refusal;
    EXPECT_EQ(Bytes(r.Data.begin() + 3, r.Data.begin() + 5), W(404)); // the SW run's 2N + 4

    const Record_Sources no_run{nullptr, other.window.get(), f.globals, f.settings};
    EXPECT_FALSE(Build("DP_Data", no_run).Ok);
}

// ---- time lines ------------------------------------------------------------------------------

// An MCCA run that waits for the fast trigger starts its records after the incubation
// (5000 ms): T16 of 5 s is 50000 at −4; the stop TB of 5.20515 s; the incubation end TB of 5 s.
TEST(Time_Lines, AFastTriggerMccaRunStartsAfterItsIncubation) {
    Run_Fixture f(golb::Tech_MCCA);
    f.w().MCCAParameters.Ext_Trigger_Mode = 1;
    const Built r = built_ok(f, "Tline_ld");
    const Bytes start = T(50000, -4);
    EXPECT_EQ(r.ints(), cat({{49, 69, 6},
                             entry(9, start),
                             entry(11, start),
                             entry(15, T(5205, -3)),
                             entry(35, T(0, 0)),
                             entry(37, T(5000, -3)),
                             entry(13, start)}));
}

TEST(Time_Lines, TheDropLineHasOneKnockPerDrop) {
    Run_Fixture f(golb::Tech_CV);
    f.globals.Stand_Params[0].Drops = 0;
    EXPECT_EQ(built_ok(f, "Tline_PRD").ints(), cat({{49, 69, 1}, entry(29, T(30000, -5))}));
    f.globals.Stand_Params[0].Drops = 9;
    const Built nine = built_ok(f, "Tline_PRD");
    EXPECT_EQ(nine.Data.size(), 7u * 9 + 10);
    EXPECT_EQ(Bytes(nine.Data.end() - 7, nine.Data.end()), entry(29, T(30000, -4))); // 3.0 s
}

// A sweep slower than 5 ms per sample waits two sample times after the last point: 10 mV/s
// (Dt 0.01 s), N 100: T20 of 0.1 × 102 + 0.005 = 10.205 s → 1020500 at −5.
TEST(Time_Lines, ASlowSweepStopsTwoSamplesAfterItsLastPoint) {
    Run_Fixture f(golb::Tech_LSV);
    f.sweep_interval(10);
    f.ex().Points_Expected = 100;
    const Built r = built_ok(f, "Tline_ld");
    EXPECT_EQ(Bytes(r.Data.begin() + 19, r.Data.begin() + 24), T(1020500, -5));
}

// The data-acquisition stop is (N + 1) intervals in seconds whatever unit the run time was
// given in: N already counts the whole run (2 min at 1 s: N 120 → 121 s).
TEST(Time_Lines, TheDataAcquisitionStopIsInSecondsForEveryTimeUnit) {
    Run_Fixture f(golb::Tech_DA);
    f.w().DAParameters.Time_Unit = 0;
    f.w().DAParameters.Sample_Index = 5; // 1 s
    f.ex().Points_Expected = 120;
    const Built minutes = built_ok(f, "DA_Tline_ld");
    EXPECT_EQ(Bytes(minutes.Data.begin() + 12, minutes.Data.begin() + 17), T(12100, -2));
    f.w().DAParameters.Time_Unit = 1;
    EXPECT_EQ(built_ok(f, "DA_Tline_ld").ints(), minutes.ints());
}

// DSCP: both steps in seconds, then the two base intervals, which are seconds already (they
// are not scaled with the millisecond step times).
TEST(Time_Lines, TheDoubleStepStopAddsTheBaseIntervalsInSeconds) {
    Run_Fixture f(golb::Tech_DSCP);
    f.w().DSCPParameters.Time_Unit = 0;
    f.w().DSCPParameters.T1 = 500;
    f.w().DSCPParameters.T2 = 500;
    f.w().DSCPParameters.Base_Interval = 0.001;
    const Built r = built_ok(f, "Gal_TLine_Load");
    // 0.5 + 0.5 + 0.002 = 1.002 s → TA: 1002 at −3 is not above 3200, 10020 at −4 is.
    EXPECT_EQ(Bytes(r.Data.begin() + 19, r.Data.begin() + 24), T(10020, -4));
}

// The electrolysis begins when the quiet time ends, so its stop comes the quiet time later:
// Q 30 s and a limit of 10 s stop where Q 0 and a limit of 40 s do (42 s with I = 1 s).
TEST(Time_Lines, TheElectrolysisStopComesAfterTheQuietTime) {
    const auto stop_entry = [](int16_t quiet, int16_t limit) {
        Run_Fixture f(golb::Tech_CPE);
        f.ex().Quiet_Time = quiet;
        f.w().CPEParameters.Time_Unit = 1;
        f.w().CPEParameters.Time_Limit = limit;
        const Built r = built_ok(f, "Tline_ld_CPE");
        return Bytes(r.Data.begin() + 3 + 14, r.Data.begin() + 3 + 21);
    };
    EXPECT_EQ(stop_entry(30, 10), stop_entry(0, 40));
    EXPECT_NE(stop_entry(30, 10), stop_entry(0, 10));
}

TEST(Time_Lines, TheRunTimeLineIsRefusedForTechniquesWithTheirOwn) {
    for (int16_t tech : {golb::Tech_CPE, golb::Tech_DCPA, golb::Tech_CP, golb::Tech_OP,
                         golb::Tech_DSCP, golb::Tech_MCA, golb::Tech_DA}) {
        Run_Fixture f(tech);
        const Built r = Build("Tline_ld", f.sources());
        EXPECT_FALSE(r.Ok) << technique::short_name(tech);
        EXPECT_EQ(r.Notes.Refusal,
                  "Error: Tline_ld not sent: the technique has a time line of its own");
    }
}

TEST(Time_Lines, AnIntervalChoiceOutsideTheTableIsRefused) {
    Run_Fixture cpe(golb::Tech_CPE);
    cpe.w().CPEParameters.Sample_Index = 10;
    for (const char* name : {"CPE_Data", "Tline_ld_CPE"})
        EXPECT_FALSE(Build(name, cpe.sources()).Ok) << name;
    Run_Fixture da(golb::Tech_DA);
    da.w().DAParameters.Sample_Index = 20;
    EXPECT_FALSE(Build("DA_Tline_ld", da.sources()).Ok);
}
