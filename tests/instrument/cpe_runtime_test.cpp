#include "instrument/cpe_runtime.h"

#include "records/app_globals.h"
#include "records/golb_var.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A CPE window at 1 sample per second, full scale 1 mA, a 24-bit count span.
Exp_Data cpe_window() {
    Exp_Data w;
    Init_New_Window(w, G(), golb::Tech_CPE);
    w.CPEParameters.Sample_Index = 5;
    w.CPEParameters.Gain_Filter.FS_Index = 2; // 1 mA
    w.Count_Span = 16777215;
    return w;
}

std::string shown(const std::vector<instrument::CPE_Shown>& lines, instrument::CPE_Label label) {
    for (const auto& l : lines)
        if (l.Label == label) return l.Text;
    return "(none)";
}

} // namespace

TEST(CpeRuntime, ElapsedTimeAndTheNumbersAsShown) {
    Exp_Data w = cpe_window();
    instrument::CPE_Runtime r = instrument::Begin_CPE_Runtime(w, 0);
    EXPECT_DOUBLE_EQ(r.Sec_Per_Sample, 1.0);
    EXPECT_DOUBLE_EQ(r.Amps_Per_Count, 0.001 * 2 / 16777215);
    EXPECT_EQ(shown(instrument::CPE_Add_Line(r, w, 0, 65), instrument::CPE_Label::Time),
              "00:01:05");
    EXPECT_EQ(r.Last_Index, 65);
    EXPECT_EQ(instrument::Sec_to_HMS(123 * 3600 + 4), "123:00:04");
    EXPECT_EQ(instrument::CPE_Number(-2.5e-3), "-2.5000000E-0003");
    EXPECT_EQ(instrument::CPE_Number(1.0), " 1.0000000E+0000");

    // The first two intervals are kept with eight decimals: 1 / 0.01666666 s per sample.
    w.CPEParameters.Sample_Index = 0;
    r = instrument::Begin_CPE_Runtime(w, 0);
    EXPECT_EQ(shown(instrument::CPE_Add_Line(r, w, 0, 1), instrument::CPE_Label::Time), "00:01:00");
}

TEST(CpeRuntime, RatioToTheInitialCurrentAndTheCharge) {
    Exp_Data w = cpe_window();
    instrument::CPE_Runtime r = instrument::Begin_CPE_Runtime(w, 0);
    instrument::CPE_Add_Line(r, w, 1, -8000);
    auto lines = instrument::CPE_Add_Line(r, w, 2, 800);
    EXPECT_EQ(shown(lines, instrument::CPE_Label::Ratio), "100");
    EXPECT_DOUBLE_EQ(r.Ratio, 100.0);
    instrument::CPE_Add_Line(r, w, 3, 1000);
    instrument::CPE_Add_Line(r, w, 3, 500);
    EXPECT_DOUBLE_EQ(r.Charge_C, 1500 * r.Coulombs_Per_Count_Sample);
    // The window keeps the charge: the receiver's charge limit reads it there.
    EXPECT_DOUBLE_EQ(w.CPEParameters.Run_Results[3], r.Charge_C);
}

// With no initial current the ratio has no value: nothing is divided by zero.
TEST(CpeRuntime, NoInitialCurrentGivesNoRatio) {
    Exp_Data w = cpe_window();
    instrument::CPE_Runtime r = instrument::Begin_CPE_Runtime(w, 0);
    instrument::CPE_Add_Line(r, w, 1, 0);
    const auto lines = instrument::CPE_Add_Line(r, w, 2, 500);
    EXPECT_EQ(shown(lines, instrument::CPE_Label::Ratio), "---");
    EXPECT_TRUE(std::isfinite(r.Ratio));
    const auto summary = instrument::CPE_Summary(r, w, instrument::CPE_Ratio_Text(r));
    EXPECT_EQ(summary[3], "End Ratio (PPT) = ---");
    EXPECT_TRUE(std::isfinite(w.CPEParameters.Run_Results[2]));
}

TEST(CpeRuntime, SummaryTakesOffTheBackgroundOfTheLastFiveSamples) {
    Exp_Data w = cpe_window();
    instrument::CPE_Runtime r = instrument::Begin_CPE_Runtime(w, 0);
    for (int i = 0; i <= 10; ++i)
        w.Y_Data[static_cast<size_t>(i)] = i < 6 ? 0 : 100;
    instrument::CPE_Add_Line(r, w, 1, 1000);
    instrument::CPE_Add_Line(r, w, 3, 20000);
    instrument::CPE_Add_Line(r, w, 0, 10);
    auto lines = instrument::CPE_Summary(r, w, "12");
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "--------------------------");
    EXPECT_EQ(lines[3], "End Ratio (PPT) = 12");
    EXPECT_EQ(lines[6], "--------------------------");
    const double c = r.Coulombs_Per_Count_Sample;
    EXPECT_DOUBLE_EQ(w.CPEParameters.Run_Results[4], 20000 * c - 100 * c * 10);
    EXPECT_EQ(lines[5], "Net Charge (C) = " + instrument::CPE_Number(20000 * c - 1000 * c));

    // Five samples or fewer: no background.
    r = instrument::Begin_CPE_Runtime(w, 0);
    instrument::CPE_Add_Line(r, w, 3, 300);
    instrument::CPE_Add_Line(r, w, 0, 5);
    instrument::CPE_Summary(r, w, "");
    EXPECT_DOUBLE_EQ(w.CPEParameters.Run_Results[4], 300 * r.Coulombs_Per_Count_Sample);
}

// The results worked out from the data held are those the run worked out from the same
// samples as they came: the receiver's calls, sample by sample, then the summary.
TEST(CpeRuntime, ResultsOfTheDataHeldAreTheRunsOwn) {
    struct Case {
        const char* name;
        int32_t last;    // the last sample index
        int32_t initial; // the current at index 1
        int16_t hcb9;    // the window's accessory flag, as the run's setting
    };
    const Case cases[] = {
        {"a decaying current", 600, -90000, 0},
        {"the accessory's ranges", 600, 70000, 1},
        {"no initial current", 50, 0, 0},
        {"five samples: no background", 5, 4000, 0},
        {"one sample", 1, 4000, 0},
    };
    for (const Case& c : cases) {
        Exp_Data w = cpe_window();
        w.EXParameters.HCB9_Flag = c.hcb9;
        for (int32_t k = 0; k <= c.last; ++k)
            w.Y_Data[static_cast<size_t>(k)] =
                k == 0 ? 12 : static_cast<int32_t>(c.initial * std::exp(-k / 150.0)) + 35;
        w.EXParameters.Points_Expected = c.last + 20;
        w.EXParameters.Points_Received = c.last;

        instrument::CPE_Runtime r = instrument::Begin_CPE_Runtime(w, c.hcb9);
        const auto y = [&w](int32_t k) { return w.Y_Data[static_cast<size_t>(k)]; };
        for (int32_t k = 0; k <= c.last; ++k) {
            if (k < 2) instrument::CPE_Add_Line(r, w, 1, y(k));
            instrument::CPE_Add_Line(r, w, 0, k);
            instrument::CPE_Add_Line(r, w, 2, y(k));
            if (k > 0)
                instrument::CPE_Add_Line(
                    r, w, 3, k == 1 ? y(1) : (static_cast<double>(y(k)) + y(k - 1)) / 2.0);
        }
        instrument::CPE_Summary(r, w, instrument::CPE_Ratio_Text(r));
        const auto run = w.CPEParameters.Run_Results;
        EXPECT_EQ(instrument::CPE_Results_Of_Data(w), run) << c.name;
    }
}

// Worked by hand: seven samples at 1 s of a 1 mA range.
TEST(CpeRuntime, ResultsOfTheDataHeldByHand) {
    Exp_Data w = cpe_window();
    const std::vector<int32_t> y = {9, 1000, 800, 600, 400, 200, 100, 100};
    std::copy(y.begin(), y.end(), w.Y_Data.begin());
    w.EXParameters.Points_Expected = w.EXParameters.Points_Received = 7;
    const double a = 0.001 * 2 / 16777215; // amperes per count; 1 s per sample
    const auto r = instrument::CPE_Results_Of_Data(w);
    EXPECT_DOUBLE_EQ(r[0], 1000 * a);
    EXPECT_DOUBLE_EQ(r[1], 100 * a);
    EXPECT_DOUBLE_EQ(r[2], 100.0);
    // 1000 + 900 + 700 + 500 + 300 + 150 + 100 count-seconds.
    EXPECT_DOUBLE_EQ(r[3], 3650 * a);
    // The background is the mean of the last five samples, 280, over 7 s.
    EXPECT_DOUBLE_EQ(r[4], 3650 * a - 280 * a * 7);
}

// A run its end condition ends: the receiver stops counting at the sample that meets the
// condition, but keeps the rest of that sample's packet, and its end makes the point count
// the packet's last index but one. The results of the data held are still the run's own:
// they end where the run's figures ended, not at the point count.
TEST(CpeRuntime, ResultsOfARunItsConditionEndedAreTheRunsOwn) {
    struct Case {
        const char* name;
        int16_t flags;
        int32_t packet; // samples per packet
    };
    const Case cases[] = {
        {"minimum current, met inside a packet", 1, 7}, {"ratio, met inside a packet", 2, 7},
        {"charge limit, met inside a packet", 4, 7},    {"ratio, one sample a packet", 2, 1},
        {"no condition: the whole run", 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exp_Data w = cpe_window();
        CPEParameters& p = w.CPEParameters;
        p.End_Flags = c.flags;
        p.End_Ratio = 300;            // 30 % of the initial current
        p.Min_Current_Counts = 25000; // counts
        p.Charge_Limit = 400;         // µC: about 1.19e-10 C a count-second
        p.Charge_Unit = 0;
        const int32_t n = 300;
        w.EXParameters.Points_Expected = n;
        std::vector<int32_t> samples(static_cast<size_t>(n) + 1);
        for (int32_t k = 0; k <= n; ++k)
            samples[static_cast<size_t>(k)] =
                k == 0 ? 95000 : static_cast<int32_t>(90000 * std::exp(-k / 60.0)) + 11;

        // The receiver, sample by sample, packet by packet, as the Part has it.
        instrument::CPE_Runtime r = instrument::Begin_CPE_Runtime(w, 0);
        bool end = false;
        int32_t point = -1;
        while (!end && point < n) {
            for (int32_t i = 0; i < c.packet && point < n; ++i) {
                const int32_t k = ++point;
                w.Raw_Data[static_cast<size_t>(k)] = samples[static_cast<size_t>(k)];
                w.Y_Data[static_cast<size_t>(k)] = samples[static_cast<size_t>(k)];
                const double y = w.Y_Data[static_cast<size_t>(k)];
                if (k < 2) {
                    p.Initial_Current = std::fabs(y);
                    instrument::CPE_Add_Line(r, w, 1, y);
                }
                const double raw =
                    std::fabs(static_cast<double>(w.Raw_Data[static_cast<size_t>(k)]));
                if (!end) {
                    const double limit = 400e-6;
                    end = (c.flags == 1 && raw <= p.Min_Current_Counts) ||
                          (c.flags == 2 && p.Initial_Current > 0 &&
                           raw <= p.End_Ratio * p.Initial_Current / 1000.0) ||
                          (c.flags == 4 && std::fabs(p.Run_Results[3]) >= limit);
                }
                if (!end) {
                    instrument::CPE_Add_Line(r, w, 0, k);
                    instrument::CPE_Add_Line(r, w, 2, y);
                    if (k > 0)
                        instrument::CPE_Add_Line(
                            r, w, 3, k == 1 ? y : (y + w.Y_Data[static_cast<size_t>(k - 1)]) / 2.0);
                }
            }
        }
        w.EXParameters.Points_Received = end ? point - 1 : n;
        if (c.flags != 0) {
            ASSERT_TRUE(end);
        }
        // Inside a packet the condition came before the end of the data held.
        if (c.flags != 0 && c.packet > 1) {
            ASSERT_GT(w.EXParameters.Points_Received, r.Last_Index);
        }
        instrument::CPE_Summary(r, w, instrument::CPE_Ratio_Text(r));
        EXPECT_EQ(instrument::CPE_Results_Of_Data(w), w.CPEParameters.Run_Results);
    }
}
