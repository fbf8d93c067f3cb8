#include "records/exp_data.h"
#include "techniques/semi_transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace semi_transform;

TEST(SemiWeights, BinomialSeriesOfTheHalfOrder) {
    std::vector<double> w;
    Semi_Weights(5, w);
    ASSERT_EQ(w.size(), 6u);
    EXPECT_DOUBLE_EQ(w[1], 1.0);
    EXPECT_DOUBLE_EQ(w[2], 0.5);
    EXPECT_DOUBLE_EQ(w[3], 0.375);
    EXPECT_DOUBLE_EQ(w[4], 0.3125);
    EXPECT_DOUBLE_EQ(w[5], 0.2734375);
}

TEST(SemiSums, SmallExactCase) {
    const int32_t y[] = {999, 2, -4, 8}; // index 0 takes no part
    std::vector<double> s;
    Semi_Sums_Direct(y, 3, s);
    EXPECT_DOUBLE_EQ(s[0], 0.0);
    EXPECT_DOUBLE_EQ(s[1], 2.0);
    EXPECT_DOUBLE_EQ(s[2], 2 * 0.5 - 4);
    EXPECT_DOUBLE_EQ(s[3], 2 * 0.375 - 4 * 0.5 + 8);
    std::vector<double> f;
    Semi_Sums_FFT(y, 3, f);
    for (int i = 0; i <= 3; ++i)
        EXPECT_NEAR(f[i], s[i], 1e-12);
}

TEST(SemiSums, FftAgreesWithTheDirectSum) {
    for (int n : {1, 2, 129, 3001}) {
        std::mt19937 random(static_cast<unsigned>(n));
        std::uniform_int_distribution<int32_t> counts(-32767, 32767);
        std::vector<int32_t> y(static_cast<size_t>(n) + 1);
        for (auto& v : y)
            v = counts(random);
        std::vector<double> direct, fft;
        Semi_Sums_Direct(y.data(), n, direct);
        Semi_Sums_FFT(y.data(), n, fft);
        double largest = 0, worst = 0;
        for (int i = 1; i <= n; ++i) {
            largest = std::max(largest, std::fabs(direct[i]));
            worst = std::max(worst, std::fabs(direct[i] - fft[i]));
        }
        EXPECT_LE(worst, 1e-9 * largest) << n << " points";
    }
}

// A curve that starts at 0 has a semi-integral of exactly 0 there, also through the FFT.
TEST(SemiSums, FftGivesExactZeroWhereTheSumIsZero) {
    const int n = 3000;
    std::vector<int32_t> y(static_cast<size_t>(n) + 1, 0);
    for (int i = 1501; i <= n; ++i)
        y[static_cast<size_t>(i)] = (i % 5) * 7000 - 14000;
    std::vector<double> fft;
    Semi_Sums_FFT(y.data(), n, fft);
    for (int i = 1; i <= 1500; ++i)
        ASSERT_EQ(fft[static_cast<size_t>(i)], 0.0) << i;
    EXPECT_NE(fft[1501], 0.0);
}

namespace {

Exp_Data& window_with(Exp_Data& w, int n, double dt, int32_t (*y)(int)) {
    w.EXParameters.Points_Expected = n;
    w.EXParameters.Dt = dt;
    for (int i = 0; i <= n; ++i)
        w.Y_Data[i] = y(i);
    return w;
}

} // namespace

TEST(CalXY, SemiIntegralViewScalesAndSetsTheRange) {
    Exp_Data w;
    // h = 0.01 s: sqrt(h) = 0.1. A constant 1000 counts.
    window_with(w, 400, 0.001, [](int) { return 1000; });
    w.CVParameters.Gain_Filter.FS_Index = 4; // 10 uA: the axis shows uA
    Cal_XY(w, 1);
    EXPECT_EQ(w.X_Label, "Potential (mV)");
    EXPECT_EQ(w.Y_Label, "Semi-Integral (uA*s^1/2)");
    EXPECT_NEAR(w.Alt_Y[1], 100.0, 1e-9);
    EXPECT_NEAR(w.Alt_Y[2], 150.0, 1e-9);
    EXPECT_DOUBLE_EQ(w.Alt_Y[0], 0.0);
    const double top = *std::max_element(w.Alt_Y.begin() + 1, w.Alt_Y.begin() + 401);
    EXPECT_EQ(w.Y_Max, static_cast<int32_t>(std::nearbyint(1.2 * top)));
    // The semi-derivative went into Alt_X, from the first point on (S[0] = 0).
    EXPECT_NEAR(w.Alt_X[1], 100.0 / 0.01, 1e-6);
    EXPECT_NEAR(w.Alt_X[2], (150.0 - 100.0) / 0.01, 1e-6);
}

// 999 and 1000 points share one transform length (2000): a window of 1000 points shown after
// one of 999 gets the weights of its own 1000 points, not the other's (whose last weight is
// missing, which moves the last point of the curve).
TEST(CalXY, WindowsOfOneTransformLengthGetTheirOwnWeights) {
    auto y = [](int i) { return static_cast<int32_t>(1000 + (i * 37) % 501); };
    for (int n : {999, 1000, 999}) {
        SCOPED_TRACE(n);
        Exp_Data w;
        window_with(w, n, 0.001, [](int i) { return static_cast<int32_t>(1000 + (i * 37) % 501); });
        Cal_XY(w, 1);
        std::vector<int32_t> data(static_cast<size_t>(n) + 1);
        for (int i = 0; i <= n; ++i)
            data[static_cast<size_t>(i)] = y(i);
        std::vector<double> direct;
        Semi_Sums_Direct(data.data(), n, direct);
        for (int i = 1; i <= n; ++i)
            ASSERT_NEAR(w.Alt_Y[i], 0.1 * direct[static_cast<size_t>(i)],
                        1e-9 * std::fabs(direct[static_cast<size_t>(i)]))
                << i;
    }
}

TEST(CalXY, SemiDerivativeStartsFromTheFirstPointNotAWeight) {
    Exp_Data w;
    // h = 0.01 s: sqrt(h) = 0.1. The first point 1000 counts gives S[1] = 100, D[1] = 10000;
    // its sign follows the data (a weight of 1 would be a positive dot at the curve's start).
    window_with(w, 300, 0.001, [](int i) { return i % 7 == 0 ? 500 : -200; });
    w.Y_Data[1] = -1000;
    w.CVParameters.Gain_Filter.FS_Index = 7; // 10 nA
    Cal_XY(w, 2);
    EXPECT_EQ(w.Y_Label, "Semi-Derivative (nA/s^1/2)");
    EXPECT_NEAR(w.Alt_Y[1], -100.0 / 0.01, 1e-6);
    EXPECT_NEAR(w.Alt_Y[2], (0.1 * (-1000 * 0.5 - 200) + 100.0) / 0.01, 1e-6);
    for (int k = 1; k <= 300; ++k)
        ASSERT_DOUBLE_EQ(w.Alt_Y[k], w.Alt_X[k]) << k;
}

// The y range holds the whole curve, whatever the signs of its values: 1.2 times the
// extremes away from zero, and never inside the curve (a curve of one sign keeps a margin of
// a fifth of its extreme toward zero).
TEST(CalXY, TheRangeHoldsTheWholeCurve) {
    struct Case {
        const char* name;
        int view;
        int32_t (*y)(int);
        int32_t y_min, y_max; // expected, or 0/0 for "just holds the curve"
    };
    const Case cases[] = {
        // S of a constant 1000 rises from 100 (sqrt(h) = 0.1).
        {"positive semi-integral", 1, [](int) { return 1000; }, 80, 0},
        {"negative semi-integral", 1, [](int) { return -1000; }, 0, -80},
        {"two signs", 1, [](int i) { return i <= 2 ? 1000 : -1000; }, 0, 180},
        {"positive semi-derivative", 2, [](int i) { return 1000 + i; }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exp_Data w;
        window_with(w, 400, 0.001, c.y);
        Cal_XY(w, c.view);
        const double low = *std::min_element(w.Alt_Y.begin() + 1, w.Alt_Y.begin() + 401);
        const double high = *std::max_element(w.Alt_Y.begin() + 1, w.Alt_Y.begin() + 401);
        EXPECT_LE(w.Y_Min, low);
        EXPECT_GE(w.Y_Max, high);
        EXPECT_LT(w.Y_Min, w.Y_Max);
        if (c.y_min != 0) {
            EXPECT_EQ(w.Y_Min, c.y_min);
        }
        if (c.y_max != 0) {
            EXPECT_EQ(w.Y_Max, c.y_max);
        }
        // Where the curve has both signs the range stays 1.2 times the extremes.
        if (low < 0 && high > 0) {
            EXPECT_EQ(w.Y_Min, static_cast<int32_t>(std::nearbyint(1.2 * low)));
            EXPECT_EQ(w.Y_Max, static_cast<int32_t>(std::nearbyint(1.2 * high)));
        }
    }
}

TEST(CalXY, SmallValuesAreScaledByThousandsUntilAboveOne) {
    // A single count at point 1: S[i] = sqrt(h) × w[i], largest at i = 1.
    Exp_Data once;
    window_with(once, 200, 2.5e-6, [](int i) { return i == 1 ? 1 : 0; }); // sqrt(h) = 5e-3
    once.CVParameters.Gain_Filter.FS_Index = 4;
    Cal_XY(once, 1);
    EXPECT_NEAR(once.Alt_Y[1], 5.0, 1e-9);
    EXPECT_EQ(once.Y_Max, 6);
    // Shown a thousand times larger: in the next smaller unit.
    EXPECT_EQ(once.Y_Label, "Semi-Integral (nA*s^1/2)");

    Exp_Data twice;
    window_with(twice, 200, 4e-9, [](int i) { return i == 1 ? 1 : 0; }); // sqrt(h) = 2e-4
    twice.EXParameters.HCB9_Flag = 1;
    twice.CVParameters.Gain_Filter.FS_Index = 0; // the 1 A range: the axis shows A
    Cal_XY(twice, 1);
    EXPECT_EQ(twice.Y_Label, "Semi-Integral (uA*s^1/2)");
    EXPECT_NEAR(twice.Alt_Y[1], 200.0, 1e-6);
    EXPECT_NEAR(twice.Alt_Y[2], 100.0, 1e-6);
    EXPECT_EQ(twice.Y_Max, 240);
}

TEST(CalXY, AllZeroDataIsShownUnscaledAndReturns) {
    Exp_Data w;
    window_with(w, 1000, 0.001, [](int) { return 0; });
    Cal_XY(w, 1);
    EXPECT_EQ(w.Y_Min, 0);
    EXPECT_EQ(w.Y_Max, 0);
    Cal_XY(w, 2);
    EXPECT_DOUBLE_EQ(w.Alt_Y[500], 0.0);
}

TEST(CalXY, RefusedRunLengthAndMissingIntervalStayInBounds) {
    Exp_Data w;
    w.EXParameters.Points_Expected = 64010; // a run the Apply refused
    w.EXParameters.Dt = 0;                  // no interval: values are zero
    Cal_XY(w, 1);
    EXPECT_EQ(w.Y_Max, 0);
    EXPECT_DOUBLE_EQ(w.Alt_Y[64000], 0.0);
    Cal_XY(w, 2);
    EXPECT_EQ(w.Y_Max, 0);
    EXPECT_DOUBLE_EQ(w.Alt_Y[1], 0.0);
    EXPECT_DOUBLE_EQ(w.Alt_Y[64000], 0.0);
}
