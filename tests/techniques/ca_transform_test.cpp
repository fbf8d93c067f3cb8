#include "techniques/ca_transform.h"

#include "records/golb_var.h"
#include "records/real_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace ca_transform;

namespace {

// A CA window of n points holding `counts` at every point; step times t1, t2 (ms), the
// sample interval of `interval_index`, full scale by `fs_index`.
std::unique_ptr<Exp_Data> ca_window(int32_t n, int32_t counts, int16_t t1, int16_t t2,
                                    int16_t interval_index, int16_t fs_index) {
    auto w = std::make_unique<Exp_Data>();
    w->EXParameters.Tech = golb::Tech_CA;
    w->EXParameters.Points_Expected = n;
    w->CAParameters.T1 = t1;
    w->CAParameters.T2 = t2;
    w->CAParameters.Interval_Index = interval_index;
    w->CAParameters.Gain_Filter.FS_Index = fs_index;
    for (int32_t i = 0; i <= n; ++i)
        w->Y_Data[static_cast<size_t>(i)] = counts;
    return w;
}

double largest(const std::vector<double>& a, int32_t n) {
    double m = -1e300;
    for (int32_t i = 0; i <= n; ++i)
        m = std::max(m, a[static_cast<size_t>(i)]);
    return m;
}

// ---- views ---------------------------------------------------------------------------------

// A constant full-scale current of 100 uA for 2 s at 1 ms: the charge grows in a straight
// line to 2e-4 C, shown in units of 1e-6 C.
TEST(CA_Views, QvsTOfAConstantFullScaleCurrent) {
    auto w = ca_window(2000, 32767, 1000, 1000, 5, 3);
    const Factors f = Convert_CA_Data(*w, View_Q_vs_T);
    EXPECT_EQ(w->CAParameters.Reg_On, 1);
    EXPECT_EQ(f.y_exponent, -6);
    EXPECT_DOUBLE_EQ(f.y, 1e-6);
    EXPECT_DOUBLE_EQ(f.x, 1.0);
    EXPECT_EQ(w->Y_Label, "Charge (C) xE-6");
    EXPECT_EQ(w->X_Label, "Time [Sec]");
    EXPECT_NEAR(w->Alt_Y[2000] * f.y, 2e-4, 1e-15);
    EXPECT_NEAR(w->Alt_Y[1000] * f.y, 1e-4, 1e-15);
    EXPECT_EQ(w->X_Min, 0);
    EXPECT_EQ(w->X_Max, 2000);
    EXPECT_EQ(w->Y_Max, 240); // 1.2 × 200
    EXPECT_EQ(w->Y_Min, 0);   // below the smallest charge, never above it
}

// Equal steps of 1000 points meet at point 500; step 2 counts its charge from 0 at 501, and
// its x is the difference of the square roots.
TEST(CA_Views, StepBoundaryAndTheSecondStepsRestart) {
    auto w = ca_window(1000, 1000, 100, 100, 8, 3); // 10 ms: x up to 2.2, not rescaled
    EXPECT_EQ(Step_Boundary(*w, 1000), 500);
    const Factors f = Convert_CA_Data(*w, View_Q_vs_Sqrt_T);
    const double dt = 0.01;
    const double per_point = 1000 * 1e-4 * dt / 32767.0 / f.y;
    EXPECT_EQ(f.x_exponent, 0);
    EXPECT_EQ(w->X_Label, "Sqrt(Time [Sec])");
    EXPECT_NEAR(w->Alt_Y[500], 500 * per_point, 1e-9 * 500 * per_point);
    EXPECT_EQ(w->Alt_Y[501], 0.0);
    EXPECT_NEAR(w->Alt_Y[502], per_point, 1e-9 * per_point);
    EXPECT_NEAR(w->Alt_Y[1000], 499 * per_point, 1e-9 * 499 * per_point);
    EXPECT_DOUBLE_EQ(w->Alt_X[500], std::sqrt(500 * dt));
    EXPECT_DOUBLE_EQ(w->Alt_X[501], std::sqrt(500 * dt) + std::sqrt(dt) - std::sqrt(501 * dt));
    EXPECT_EQ(w->X_Max, static_cast<int32_t>(std::nearbyint(std::sqrt(5.0) + 0.1)));
}

// The x of Q vs sqrt(T) below 1 is shown ten times larger per round until it passes 10.
TEST(CA_Views, SmallRootTimesAreRescaled) {
    auto w = ca_window(4000, -2000, 100, 100, 1, 4); // 50 us: largest x sqrt(0.1) = 0.316
    const Factors f = Convert_CA_Data(*w, View_Q_vs_Sqrt_T);
    EXPECT_EQ(f.x_exponent, -2); // 3.16, then 31.6
    EXPECT_EQ(w->X_Label, "Sqrt(Time [Sec]) xE-2");
    EXPECT_NEAR(w->Alt_X[2000] * f.x, std::sqrt(2000 * 5e-5), 1e-12);
    EXPECT_GT(largest(w->Alt_X, 4000), 10.0);
}

// I vs 1/sqrt(T): x falls as the interval grows, so above 10 ms the largest x is below 10 and
// must be shown larger, not smaller; up to 10 ms nothing changes.
TEST(CA_Views, InverseRootViewEndsForEveryInterval) {
    for (int16_t index = 0; index < 12; ++index) {
        auto w = ca_window(1000, 3000, 100, 100, index, 3);
        const Factors f = Convert_CA_Data(*w, View_I_vs_Inv_Sqrt_T);
        const double dt = Sample_Interval(*w);
        const double true_first = 1.0 / std::sqrt(dt);
        EXPECT_NEAR(w->Alt_X[1] * f.x, true_first, 1e-9 * true_first) << index;
        // A current of one sign keeps the whole curve inside its range.
        EXPECT_LT(w->Y_Min, w->Alt_Y[1]) << index;
        EXPECT_GT(w->Y_Max, w->Alt_Y[1]) << index;
        if (dt <= 0.01) {
            EXPECT_EQ(f.x_exponent, 0) << index;
            EXPECT_EQ(w->X_Label, "1/Sqrt(Time [Sec])") << index;
        } else {
            EXPECT_EQ(f.x_exponent, -1) << index;
            EXPECT_EQ(w->X_Label, "1/Sqrt(Time [Sec]) xE-1") << index;
            EXPECT_GT(largest(w->Alt_X, 1000), 10.0) << index;
        }
    }
}

// A first step too short to hold a point puts every x of the square-root views at 0: the
// rescaling has nothing to grow and ends.
TEST(CA_Views, EveryXZeroEnds) {
    for (int16_t view : {View_Q_vs_Sqrt_T, View_I_vs_Inv_Sqrt_T}) {
        auto w = ca_window(2000, 500, 1, 10000, 7, 3);
        ASSERT_EQ(Step_Boundary(*w, 2000), 0);
        const Factors f = Convert_CA_Data(*w, view);
        EXPECT_EQ(f.x_exponent, 0) << view;
        EXPECT_EQ(largest(w->Alt_X, 2000), 0.0) << view;
        EXPECT_LT(w->X_Min, w->X_Max) << view;
        EXPECT_LT(w->Y_Min, w->Y_Max) << view;
    }
}

// The current of the transforms is that of the range the data were recorded and shown in:
// the high-current accessory's ranges for a CA window run with it, channel 2's range for
// MCCA showing channel 2.
TEST(CA_Views, FullScaleOfTheDataShown) {
    struct Case {
        int16_t tech, hcb9, channel_view, fs1, fs2;
        double amps;
    };
    const Case cases[] = {
        {golb::Tech_CA, 0, 0, 3, 0, 1e-4},   {golb::Tech_CA, 1, 0, 0, 0, 1.0},
        {golb::Tech_CA, 1, 0, 2, 0, 0.01},   {golb::Tech_MCCA, 0, 0, 2, 5, 1e-3},
        {golb::Tech_MCCA, 0, 1, 2, 5, 1e-6},
    };
    for (const Case& c : cases) {
        auto w = ca_window(100, 32767, 10, 10, 0, 0);
        w->EXParameters.Tech = c.tech;
        w->EXParameters.HCB9_Flag = c.hcb9;
        w->EXParameters.Channel_View = c.channel_view;
        w->CAParameters.Gain_Filter.FS_Index = c.fs1;
        w->MCCAParameters.Gain_Filter.FS_Index = c.fs1;
        w->MCCAParameters.Gain_Filter2.FS_Index = c.fs2;
        w->MCCAParameters.T1 = w->MCCAParameters.T2 = 10;
        EXPECT_DOUBLE_EQ(Shown_Full_Scale_Amps(*w), c.amps) << c.tech << c.hcb9 << c.channel_view;
        // A full-scale count is the full-scale current.
        const Factors f = Convert_CA_Data(*w, View_I_vs_Inv_Sqrt_T);
        EXPECT_NEAR(w->Alt_Y[7] * f.y, c.amps, 1e-12 * c.amps);
    }
}

TEST(CA_Views, DataViewGivesBackTheIndexRange) {
    auto w = ca_window(1000, 10, 100, 100, 3, 3);
    Convert_CA_Data(*w, View_Q_vs_Sqrt_T);
    const std::string x_label = w->X_Label;
    const Factors f = Convert_CA_Data(*w, View_Data);
    EXPECT_EQ(w->CAParameters.Reg_On, 0);
    EXPECT_EQ(w->X_Min, 0);
    EXPECT_EQ(w->X_Max, 1000);
    EXPECT_EQ(w->X_Label, x_label); // the caller's auto zoom gives the labels back
    EXPECT_DOUBLE_EQ(f.y, 1.0);
}

TEST(CA_Views, LabelSuffix) {
    EXPECT_EQ(Exponent_Suffix(-3), " xE-3");
    EXPECT_EQ(Exponent_Suffix(-12), " xE-12");
    EXPECT_EQ(Exponent_Suffix(0), " xE0");
}

// ---- fits ----------------------------------------------------------------------------------

struct Points {
    std::vector<double> x, y, w;
    explicit Points(const std::vector<std::pair<double, double>>& xy)
        : x(xy.size() + 1), y(xy.size() + 1), w(xy.size() + 1) {
        for (size_t i = 0; i < xy.size(); ++i) {
            x[i + 1] = xy[i].first;
            y[i + 1] = xy[i].second;
        }
    }
    int count() const { return static_cast<int>(x.size()) - 1; }
};

TEST(Lin_Reg, CollinearPointsFitExactlyWithEveryWeighting) {
    Points p({{1, 5}, {2, 7}, {4, 11}, {9, 21}});
    for (int kind = 0; kind < 3; ++kind) {
        Line_Fit fit;
        Lin_Reg(p.x, p.y, p.w, kind, p.count(), fit);
        EXPECT_NEAR(fit.slope, 2.0, 1e-12) << kind;
        EXPECT_NEAR(fit.intercept, 3.0, 1e-12) << kind;
        EXPECT_NEAR(fit.r, 1.0, 1e-12) << kind;
    }
    EXPECT_DOUBLE_EQ(p.w[3], 1.0 / 16); // the 1/x^2 weights are kept
}

TEST(Lin_Reg, AHorizontalLineKeepsTheEarlierR) {
    Points p({{1, 4}, {2, 4}, {3, 4}});
    Line_Fit fit;
    fit.r = 0.25;
    Lin_Reg(p.x, p.y, p.w, 0, p.count(), fit);
    EXPECT_EQ(fit.slope, 0.0);
    EXPECT_EQ(fit.intercept, 4.0);
    EXPECT_EQ(fit.r, 0.25);
}

// Points all at one x have no slope: the fit is their mean, with nothing explained.
TEST(Lin_Reg, AllXEqualGivesTheMeanAndNoCorrelation) {
    Points p({{0.3, 1}, {0.3, 2}, {0.3, 6}});
    Line_Fit fit;
    fit.r = 0.9;
    Lin_Reg(p.x, p.y, p.w, 1, p.count(), fit);
    EXPECT_EQ(fit.slope, 0.0);
    EXPECT_NEAR(fit.intercept, 3.0, 1e-12);
    EXPECT_EQ(fit.r, 0.0);
}

// Points that lie on a line are fitted whatever their sum of squares: x of magnitude 1 make
// the sum of weights equal the weighted sum of x², which is no reason to refuse a slope.
TEST(Lin_Reg, UnitXStillGetASlope) {
    Points p({{-1, -1}, {1, 3}});
    Line_Fit fit;
    Lin_Reg(p.x, p.y, p.w, 0, p.count(), fit);
    EXPECT_NEAR(fit.slope, 2.0, 1e-12);
    EXPECT_NEAR(fit.intercept, 1.0, 1e-12);
}

TEST(Lin_Reg, NoPointsFitsNothing) {
    Points p({});
    Line_Fit fit;
    fit.r = 0.5;
    Lin_Reg(p.x, p.y, p.w, 2, 0, fit);
    EXPECT_EQ(fit.slope, 0.0);
    EXPECT_EQ(fit.intercept, 0.0);
    EXPECT_EQ(fit.r, 0.5);
}

TEST(Calc_Reg, WindowSpans) {
    struct Case {
        int32_t n, b;
        int p;
        Fit_Span s1, s2;
    };
    const Case cases[] = {
        {1000, 500, 80, {100, 499}, {600, 999}},
        {1000, 500, 10, {450, 499}, {950, 999}},
        {1000, 500, 90, {50, 499}, {550, 999}},
        {1000, 1000, 80, {200, 999}, {1001, 999}},  // no second step
        {1003, 1000, 90, {100, 999}, {1001, 1002}}, // a second step never takes point b
        {4, 2, 90, {1, 1}, {3, 3}},                 // nor point 0
    };
    for (const Case& c : cases) {
        const auto s = Fit_Spans(c.n, c.b, c.p);
        EXPECT_EQ(s[0].first, c.s1.first) << c.n << " " << c.b << " " << c.p;
        EXPECT_EQ(s[0].last, c.s1.last);
        EXPECT_EQ(s[1].first, c.s2.first);
        EXPECT_EQ(s[1].last, c.s2.last);
    }
}

// The fit takes exactly the window's points: lines through points 100..499 and 600..999,
// anything else elsewhere.
TEST(Calc_Reg, FitsTheLastPartOfEachStep) {
    auto w = ca_window(1000, 0, 100, 100, 5, 3);
    w->CAParameters.Reg_On = View_Q_vs_Sqrt_T;
    for (int32_t i = 0; i <= 1000; ++i) {
        const auto k = static_cast<size_t>(i);
        w->Alt_X[k] = i;
        const bool fitted1 = i >= 100 && i <= 499, fitted2 = i >= 600 && i <= 999;
        w->Alt_Y[k] = fitted1 ? 2.0 * i + 1 : fitted2 ? -0.5 * i + 7 : 1e6;
    }
    Factors f;
    f.y = 1e-6;
    f.x = 0.1;
    Reg_Arrays arrays;
    const Reg_Output out = Calc_Reg(*w, f, {80, 0}, arrays);
    ASSERT_TRUE(out.fitted);
    const auto& r = w->CAParameters.Reg_Results;
    EXPECT_NEAR(r[0], 2.0, 1e-9);
    EXPECT_NEAR(r[1], 1.0, 1e-6);
    EXPECT_NEAR(r[2], 1.0, 1e-12);
    EXPECT_NEAR(r[3], -0.5, 1e-9);
    EXPECT_NEAR(r[4], 7.0, 1e-6);
    EXPECT_NEAR(r[5], 1.0, 1e-12);
    EXPECT_EQ(r[6], 0.0); // the other view's block is left alone

    ASSERT_EQ(out.lines.size(), 8u);
    EXPECT_EQ(out.lines[0], "Q_vs_sqrt(T) Slope 1 = " + golb::format_real(r[0] * 1e-5));
    EXPECT_EQ(out.lines[1], "Q_vs_sqrt(T) intercept 1= " + golb::format_real(r[1] * 1e-6));
    EXPECT_EQ(out.lines[2], "Q_vs_sqrt(T) r 1 = " + golb::format_real(r[2]));
    EXPECT_EQ(out.lines[3], "------------------------");
    EXPECT_EQ(out.lines[4], "Q_vs_sqrt(T) Slope 2 = " + golb::format_real(r[3] * 1e-5));
    EXPECT_EQ(out.lines[5], "Q_vs_sqrt(T) intercept 2 = " + golb::format_real(r[4] * 1e-6));
    EXPECT_EQ(out.lines[6], "Q_vs_sqrt(T) r 2 = " + golb::format_real(r[5]));
    EXPECT_EQ(out.lines[7], "================================");
}

TEST(Calc_Reg, InverseRootViewAndNoFitOtherwise) {
    auto mcca = ca_window(1000, 100, 100, 100, 5, 3);
    mcca->EXParameters.Tech = golb::Tech_MCCA;
    mcca->MCCAParameters.T1 = mcca->MCCAParameters.T2 = 100;
    Convert_CA_Data(*mcca, View_I_vs_Inv_Sqrt_T);
    Reg_Arrays arrays;
    const Reg_Output out = Calc_Reg(*mcca, {}, {}, arrays);
    ASSERT_EQ(out.lines.size(), 8u);
    EXPECT_EQ(out.lines[1].rfind("I_vs_1/sqrt(T) intercept 1= ", 0), 0u);
    EXPECT_EQ(out.lines[5].rfind("I_vs_1/sqrt(T) intercept 2 = ", 0), 0u);
    // A constant current is a horizontal line: slope 0, intercept the current.
    EXPECT_NEAR(mcca->MCCAParameters.Reg_Results[6], 0.0, 1e-9);
    EXPECT_NEAR(mcca->MCCAParameters.Reg_Results[7], mcca->Alt_Y[300], 1e-9);

    auto q = ca_window(1000, 100, 100, 100, 5, 3);
    Convert_CA_Data(*q, View_Q_vs_T);
    const Reg_Output none = Calc_Reg(*q, {}, {}, arrays);
    EXPECT_FALSE(none.fitted);
    const std::vector<std::string> separators = {std::string(24, '-'), std::string(32, '=')};
    EXPECT_EQ(none.lines, separators);
}

// ---- export --------------------------------------------------------------------------------

TEST(CA_Export, NamesAndLines) {
    auto w = ca_window(3, 32767, 2, 1, 5, 3);
    EXPECT_EQ(Export_Suffix(*w, 1), "_CA_Q_vs_T.dat");
    EXPECT_EQ(Export_Suffix(*w, 2), "_CA_Q_vs_sqT.dat");
    EXPECT_EQ(Export_Suffix(*w, 3), "_CA_I_vs_1sqT.dat");
    EXPECT_EQ(Export_Suffix(*w, 0), "");
    w->EXParameters.Tech = golb::Tech_MCCA;
    EXPECT_EQ(Export_Suffix(*w, 2), "_CH1_MCCA_Q_vs_sqT.dat");
    w->EXParameters.Channel_View = 1;
    EXPECT_EQ(Export_Suffix(*w, 3), "_CH2_MCCA_I_vs_1sqT.dat");

    w->EXParameters.Tech = golb::Tech_CA;
    Convert_CA_Data(*w, View_Q_vs_T);
    const auto lines = Export_Lines(*w, View_Q_vs_T);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Time [Sec], Charge (C) xE-9");
    EXPECT_EQ(lines[1], golb::format_real(0.001) + ", " + golb::format_real(w->Alt_Y[1]));
    EXPECT_EQ(lines[3], golb::format_real(0.003) + ", " + golb::format_real(w->Alt_Y[3]));
    Convert_CA_Data(*w, View_Q_vs_Sqrt_T);
    EXPECT_EQ(Export_Lines(*w, View_Q_vs_Sqrt_T)[2],
              golb::format_real(w->Alt_X[2]) + ", " + golb::format_real(w->Alt_Y[2]));
}

} // namespace
