// Waveform records: the segment lists of the sweeps, the pulse steps, the current steps, and
// the two faults of these records: the sweep duration that passes 32 bits and the pulse
// records of a damaged file whose potential step is 0.
#include "record_structure.h"
#include "run_record_fixture.h"

#include <gtest/gtest.h>

using namespace run_records_test;
using namespace instrument;

namespace {

struct Segment {
    int level; // the level word as a signed 16-bit value
    int64_t duration_m;
    int duration_e;
    int64_t step_m;
    int step_e;
    int flag;
    bool operator==(const Segment& o) const {
        return level == o.level && duration_m == o.duration_m && duration_e == o.duration_e &&
               step_m == o.step_m && step_e == o.step_e && flag == o.flag;
    }
};

std::ostream& operator<<(std::ostream& os, const Segment& s) {
    return os << "{" << s.level << ", " << s.duration_m << "e" << s.duration_e << ", " << s.step_m
              << "e" << s.step_e << ", " << s.flag << "}";
}

struct Wave {
    int slot = 0, repeat = 0, end = 0;
    std::vector<Segment> segments;
    size_t length = 0;
};

int16_t s16(const std::vector<uint8_t>& b, size_t i) {
    return static_cast<int16_t>(b[i] | (b[i + 1] << 8));
}

Wave parse_wave(const Built& r) {
    Wave w;
    const auto& b = r.Data;
    w.length = b.size();
    w.slot = b[1];
    w.repeat = static_cast<uint16_t>(s16(b, 3));
    w.end = s16(b, 6);
    const int n = s16(b, 8);
    for (int k = 0; k < n; ++k) {
        const size_t p = 10 + 13 * static_cast<size_t>(k);
        w.segments.push_back(
            {s16(b, p), record_structure::mantissa_at(b, p + 2), static_cast<int8_t>(b[p + 6]),
             record_structure::mantissa_at(b, p + 7), static_cast<int8_t>(b[p + 11]), b[p + 12]});
    }
    return w;
}

// A sweep segment from a to b mV at 1 ms per 0.1 mV (Dt_Mant 1000, Dt_Exp −6).
Segment sweep(int a, int b) {
    return {a * 10, 1000LL * std::abs(a - b) * 10, -6, 1000, -6, 0};
}

Wave build_wave(Run_Fixture& f, const char* name) {
    const Built r = Build(name, f.sources());
    EXPECT_TRUE(r.Ok) << name << ": " << r.Notes.Refusal;
    EXPECT_EQ(record_structure::Check(r.Code, r.Data), "") << name;
    return r.Ok ? parse_wave(r) : Wave{};
}

} // namespace

// ---- sweeps ----------------------------------------------------------------------------------

struct CV_Case {
    int segments;
    const char* name;
    int repeat;
    int end;
    std::vector<Segment> list;
    size_t length;
};

class CV_Waves : public testing::TestWithParam<CV_Case> {};

// Ei 0, S1 800, S2 −200, Ef 100 (potential words in 0.1 mV).
TEST_P(CV_Waves, SegmentListsOfTheWholeAndTheSplitForms) {
    const CV_Case& c = GetParam();
    Run_Fixture f(golb::Tech_CV);
    auto& cv = f.w().CVParameters;
    cv.Segments = static_cast<int16_t>(c.segments);
    cv.E_Switch2 = -200;
    cv.E_Final = 100;
    const Wave w = build_wave(f, c.name);
    EXPECT_EQ(w.repeat, c.repeat);
    EXPECT_EQ(w.end, c.end);
    EXPECT_EQ(w.segments, c.list);
    EXPECT_EQ(w.length, c.length);
}

INSTANTIATE_TEST_SUITE_P(
    Segments, CV_Waves,
    testing::Values(
        CV_Case{1, "CV_Wave", 1, 1000, {sweep(0, 100)}, 27},
        CV_Case{2, "CV_Wave", 1, 1000, {sweep(0, 800), sweep(800, 100)}, 40},
        CV_Case{3, "CV_Wave", 1, 1000, {sweep(0, 800), sweep(800, -200), sweep(-200, 100)}, 53},
        CV_Case{4, "CV_Wave_34", 1, 8000, {sweep(0, 800)}, 23},
        CV_Case{4, "CV_Wave_35", 1, 8000, {sweep(800, -200), sweep(-200, 800)}, 36},
        CV_Case{4, "CV_Wave_36", 1, 1000, {sweep(800, 100)}, 23},
        CV_Case{5, "CV_Wave_35", 1, 8000, {sweep(800, -200), sweep(-200, 800)}, 36},
        CV_Case{5, "CV_Wave_36", 1, 1000, {sweep(800, -200), sweep(-200, 100)}, 36},
        CV_Case{7, "CV_Wave_35", 2, 8000, {sweep(800, -200), sweep(-200, 800)}, 36},
        // The whole list of 6: Ei→S1, S1→S2, S2→S1, S1→S2, S2→S1, S1→Ef.
        CV_Case{6,
                "CV_Wave",
                1,
                1000,
                {sweep(0, 800), sweep(800, -200), sweep(-200, 800), sweep(800, -200),
                 sweep(-200, 800), sweep(800, 100)},
                92}));

TEST(Sweep_Records, ADownwardSweepKeepsItsStartLevelAndTheWholeSweepTime) {
    Run_Fixture f(golb::Tech_LSV);
    f.w().LSVParameters.E_Final = -800;
    f.ex().Dt_Mant = 50;
    f.ex().Dt_Exp = -6;
    const Built r = Build("LSV_Wave", f.sources());
    ASSERT_TRUE(r.Ok);
    const Bytes first = Bytes(r.Data.begin() + 10, r.Data.begin() + 23);
    EXPECT_EQ(first, seg(W(0), T(400000, -6), T(50, -6), 0)); // bytes 128, 26, 6, 0, 250
    EXPECT_EQ(Bytes(r.Data.begin() + 6, r.Data.begin() + 8), E(-800));
}

// Fault mended: Dt_Mant × |ΔE| × 10 is computed wide. 2 mV/s gives Dt_Mant 50000 at −6; over
// 6 V the duration is 3e9 × 1e-6 s, which passes 32 bits: it is sent as 3e8 at −5.
TEST(Sweep_Records, ASlowSweepOverAWideRangeKeepsItsDurationRight) {
    Run_Fixture f(golb::Tech_LSV);
    f.w().LSVParameters.E_Initial = 3000;
    f.w().LSVParameters.E_Final = -3000;
    f.ex().Dt_Mant = 50000;
    f.ex().Dt_Exp = -6;
    const Wave w = build_wave(f, "LSV_Wave");
    ASSERT_EQ(w.segments.size(), 1u);
    EXPECT_EQ(w.segments[0].duration_m, 300000000);
    EXPECT_EQ(w.segments[0].duration_e, -5);
    EXPECT_EQ(w.segments[0].step_m, 50000);
    EXPECT_EQ(w.segments[0].step_e, -6);
}

TEST(Sweep_Records, WideTimePairsLoseDigitsNotTime) {
    const auto pair = [](int64_t m, int e) { return Wide_Time_Pair(m, e); };
    EXPECT_EQ(pair(2147483647, -6), (Time_Pair{2147483647, -6}));
    EXPECT_EQ(pair(3000000000LL, -6), (Time_Pair{300000000, -5}));
    // 2147483648 / 10 = 214748364.8 rounds up; 21474836485 → 2147483648.5 (halves to even:
    // 2147483648) is still too wide → 214748364.8 → 214748365 two decades up.
    EXPECT_EQ(pair(2147483648LL, 0), (Time_Pair{214748365, 1}));
    EXPECT_EQ(pair(21474836485LL, -6), (Time_Pair{214748365, -4}));
}

TEST(Sweep_Records, AListTooLongForOneRecordIsRefused) {
    Run_Fixture f(golb::Tech_CV);
    f.w().CVParameters.Segments = 200; // 10 + 13 × 200 bytes do not fit 1024
    const Built r = Build("CV_Wave", f.sources());
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.Notes.Refusal.find("CV_Wave not sent"), std::string::npos) << r.Notes.Refusal;
}

// ---- pulse techniques -----------------------------------------------------------------------

TEST(Pulse_Records, TheSquareWaveLevelsFollowTheSweepDirection) {
    Run_Fixture up(golb::Tech_SW);
    const Wave rising = build_wave(up, "SW_Step");
    ASSERT_EQ(rising.segments.size(), 2u);
    EXPECT_EQ(rising.repeat, 201);
    EXPECT_EQ(rising.segments[0].level, 250);
    EXPECT_EQ(rising.segments[1].level, -250);

    Run_Fixture down(golb::Tech_SW);
    down.w().SWParameters.E_Initial = 800;
    down.w().SWParameters.E_Final = 0;
    const Wave falling = build_wave(down, "SW_Step");
    ASSERT_EQ(falling.segments.size(), 2u);
    EXPECT_EQ(falling.repeat, 201);
    EXPECT_EQ(falling.segments[0].level, -250);
    EXPECT_EQ(falling.segments[1].level, 250);
}

TEST(Pulse_Records, ADownwardNormalPulseSweepRepeatsAsOftenAsAnUpwardOne) {
    Run_Fixture f(golb::Tech_NP);
    f.w().NPParameters.E_Final = -800;
    const Wave w = build_wave(f, "NP_Step");
    EXPECT_EQ(w.repeat, 201);
    EXPECT_EQ(w.end, -8000);
    ASSERT_EQ(w.segments.size(), 2u);
    EXPECT_EQ(w.segments[0].level, 0); // the base level at E_Initial
    EXPECT_EQ(w.segments[0].flag, 0);
    EXPECT_EQ(w.segments[1].flag, 1);
}

// Fault mended: a loaded file can carry Step_E 0; the records that divide by it are refused
// (and so is the run's time line, whose stop time divides by it too).
TEST(Pulse_Records, AZeroPotentialStepRefusesEveryRecordThatDividesByIt) {
    struct Tech_Names {
        int16_t tech;
        std::vector<const char*> names;
    };
    const std::vector<Tech_Names> cases = {
        {golb::Tech_SW, {"SW_Wave", "SW_Step", "Tline_ld"}},
        {golb::Tech_SWSV, {"SWSV_Wave", "SWSV_Step", "Tline_ld"}},
        {golb::Tech_DP, {"DP_Wave", "DP_Step", "Tline_ld"}},
        {golb::Tech_DPSV, {"DPSV_Wave", "DPSV_Step", "Tline_ld"}},
        {golb::Tech_NP, {"NP_Wave", "NP_Step", "Tline_ld"}},
        {golb::Tech_SCP, {"SCP_Wave", "SCP_Step", "Tline_ld"}},
    };
    for (const auto& c : cases) {
        Run_Fixture f(c.tech);
        Exp_Data& w = f.w();
        w.SWParameters.Step_E = w.SWSVParameters.Step_E = w.DPParameters.Step_E = 0;
        w.DPSVParameters.Step_E = w.NPParameters.Step_E = w.SCPParameters.Step_E = 0;
        for (const char* name : c.names) {
            const Built r = Build(name, f.sources());
            EXPECT_FALSE(r.Ok) << name;
            EXPECT_EQ(r.Notes.Refusal,
                      std::string("Error: ") + name + " not sent: the potential step is 0");
        }
    }
}

TEST(Pulse_Records, AFrequencyOfZeroRefusesTheSquareWave) {
    Run_Fixture f(golb::Tech_SW);
    f.w().SWParameters.SW_Frequency = 0;
    for (const char* name : {"SW_Wave", "SW_Step", "SW_Data"}) {
        const Built r = Build(name, f.sources());
        EXPECT_FALSE(r.Ok) << name;
        EXPECT_NE(r.Notes.Refusal.find("period is 0"), std::string::npos) << name;
    }
}

// ---- current steps --------------------------------------------------------------------------

struct CP_Case {
    int16_t current;
    int16_t unit;
    int16_t sign;
    int n, w, r;
};

class CP_Steps : public testing::TestWithParam<CP_Case> {};

TEST_P(CP_Steps, RangeScaledValueAndOffset) {
    const CP_Case& c = GetParam();
    Run_Fixture f(golb::Tech_CP);
    f.w().CPParameters.I_Applied = c.current;
    f.w().CPParameters.I_Unit = c.unit;
    f.ex().Sign = c.sign;
    const Built r = Build("Gal_i_Step", f.sources());
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(r.ints(),
              cat({{57, 21, 22}, W(12), {37, 7, 0}, W(c.n), {9, 0}, W(c.w), {81, 0, c.r}}));
}

INSTANTIATE_TEST_SUITE_P(
    Currents, CP_Steps,
    testing::Values(CP_Case{1, 1, 1, 10000, 0, 1},      // 1 µA: range 1, V 1.0
                    CP_Case{4, 0, 1, 4000, 0, 4},       // 4 mA: range 4, V 0.4
                    CP_Case{40, 0, 1, 20000, 20000, 4}, // 40 mA: V 4 → 2 around 20000
                    CP_Case{1, 1, -1, -10000, 0, 1},    // IUPAC signs
                    CP_Case{4, 0, -1, -4000, 0, 4}, CP_Case{40, 0, -1, -20000, -20000, 4},
                    CP_Case{10, 1, 1, 1000, 0, 2}, // 10 µA: range 2, V 0.1
                    CP_Case{0, 1, 1, 0, 0, 0},     // no current: all zero
                    CP_Case{5, 7, 1, 0, 0, 0}));   // no such unit: no current

TEST(Current_Steps, OpenCircuitSendsNoCurrent) {
    Run_Fixture f(golb::Tech_OP);
    f.w().CPParameters.I_Applied = 40;
    const CP_Step step = CP_Current_Step(f.w());
    EXPECT_EQ(step.N, 0);
    EXPECT_EQ(step.W, 0);
    EXPECT_EQ(step.R, 0);
}

// DSCP scales its steps by the range "Gal_Cell_ON" chose from the larger current: 5 and −20 µA
// give range 2 (f 1e8): 500 and −2000.
TEST(Current_Steps, DoubleStepUsesTheRangeChosenWhenTheCellWentOn) {
    Run_Fixture f(golb::Tech_DSCP);
    f.w().DSCPParameters.I_Step1 = 5;
    f.w().DSCPParameters.I_Step2 = -20;
    ASSERT_TRUE(Build("Gal_Cell_ON", f.sources()).Ok);
    EXPECT_EQ(Run_Records().DSCP_Range, 2);
    const Wave w = build_wave(f, "DSCP_i_Step");
    EXPECT_EQ(w.slot, 21);
    EXPECT_EQ(w.end, -2000);
    ASSERT_EQ(w.segments.size(), 2u);
    EXPECT_EQ(w.segments[0].level, 500);
    EXPECT_EQ(w.segments[1].level, -2000);
    EXPECT_EQ(w.segments[0].duration_m, 10000); // TA of 10 ms
    EXPECT_EQ(w.segments[0].duration_e, -6);

    f.w().DSCPParameters.Time_Unit = 1; // seconds: TA of 10 s → 10000 at −3
    const Wave s = build_wave(f, "DSCP_i_Step");
    ASSERT_EQ(s.segments.size(), 2u);
    EXPECT_EQ(s.segments[1].duration_m, 10000);
    EXPECT_EQ(s.segments[1].duration_e, -3);
}
