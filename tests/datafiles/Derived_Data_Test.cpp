// What is derived from a window's data (the peak tables of every channel, the CA
// regression's fits, CPE's end results) follows every change of the data, whichever way the
// change came: after a subtraction, smoothing, Raw Data or a channel switch, the window, the
// file it saves and the results its report and PDF write hold exactly what the rules give on
// the data held. The expected values are made here without the program's derivation: the
// peaks by the search written out on its own (reference_peaks.h), the fits by the
// regression's formulas in the data's own units, CPE's results by hand.
#include "datafiles/TSavePDFF.h"
#include "datafiles/data_file.h"
#include "datafiles/experiment_fixture.h"
#include "datafiles/main_window_fixture.h"
#include "datafiles/pdf_text.h"
#include "datafiles/report_texts.h"
#include "instrument/link_hooks.h"
#include "records/app_globals.h"
#include "records/golb_var.h"
#include "support/Scripted_Ui_Services.h"
#include "techniques/ca_transform.h"
#include "techniques/run_data.h"
#include "techniques/step_run_data.h"
#include "workspace/App_Forms.h"
#include "workspace/Settings_Store.h"
#include "workspace/TCA_RegF.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TMainForm.h"
#include "workspace/data_views.h"
#include "workspace/graph_geometry.h"
#include "workspace/peak_search.h"
#include "workspace/reference_peaks.h"
#include "workspace/simulated_cv.h"
#include "workspace/simulated_voltammetry.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace golb;

namespace {

double bump(int32_t i, double centre, double width) {
    const double u = (i - centre) / width;
    return std::exp(-u * u);
}

// ---- the windows written as data files --------------------------------------------------------

// The CV of the simulated cell, 0 → 800 → 0 mV at 200 mV/s; the blank a third of it on a
// sloping background, so that the subtraction moves every peak's height.
void cv_file(Exp_Data& w, App_Globals& g, bool blank) {
    auto cv = simulated_cv::Window(g, 0, 800, 0, 200, 0.0);
    const int32_t n = cv->EXParameters.Points_Expected;
    w.CVParameters = cv->CVParameters;
    ASSERT_FALSE(Set_All_Para_to_Run_the_Exp(w).Error.has_value());
    ASSERT_EQ(w.EXParameters.Points_Expected, n);
    for (int32_t i = 0; i <= n; ++i) {
        const auto k = static_cast<size_t>(i);
        const int32_t v = cv->Raw_Data[k];
        w.Raw_Data[k] = w.Recv_Data[k] = blank ? v / 3 + 2 * (i % 400) : v;
    }
}

// Two channels of the simulated cell on the same sweep (channel 2 the cell at half the
// concentration, shifted by 40 counts), channel 2 as received in the slot's arrays.
void mccv_file(Exp_Data& w, App_Globals& g, bool blank) {
    auto cv = simulated_cv::Window(g, 0, 800, 0, 200, 0.0);
    auto& r = w.MCCVParameters;
    r.Segments = 2;
    r.E_Initial = 0;
    r.E_Switch1 = 800;
    r.E_Final = 0;
    r.Scan_Rate = 200;
    r.Gain_Filter.FS_Index = r.Gain_Filter2.FS_Index = 3;
    ASSERT_FALSE(Set_All_Para_to_Run_the_Exp(w).Error.has_value());
    const int32_t n = w.EXParameters.Points_Expected;
    ASSERT_EQ(n, cv->EXParameters.Points_Expected);
    g.Take_Aux_Data(w.Slot);
    for (int32_t i = 0; i <= n; ++i) {
        const auto k = static_cast<size_t>(i);
        const int32_t v = cv->Raw_Data[k];
        w.Raw_Data[k] = w.Recv_Data[k] = blank ? v / 4 : v;
        g.Aux_Data_1[static_cast<size_t>(w.Slot)][k] =
            g.Aux_Data_2[static_cast<size_t>(w.Slot)][k] = blank ? v / 5 - 300 : v / 2 + 40;
    }
}

// A square-wave voltammogram 0 → 600 mV in 4 mV steps: forward and reverse samples whose
// difference has a peak at 300 mV; the blank a smaller peak of its own at 200 mV.
void sw_file(Exp_Data& w, App_Globals& g, bool blank) {
    auto& r = w.SWParameters;
    r.E_Initial = 0;
    r.E_Final = 600;
    r.Step_E = 4;
    r.SW_Amplitude = 25;
    r.SW_Frequency = 15;
    r.Gain_Filter.FS_Index = 3;
    ASSERT_FALSE(Set_All_Para_to_Run_the_Exp(w).Error.has_value());
    const int32_t n = w.EXParameters.Points_Expected;
    ASSERT_GT(n, 100);
    g.Take_Aux_Data(w.Slot);
    for (int32_t i = 0; i <= n; ++i) {
        const auto k = static_cast<size_t>(i);
        const double centre = blank ? 50 : 75;
        const double height = blank ? 2000 : 9000;
        const auto f =
            static_cast<int32_t>(std::lround(1500 + 5 * i + height * bump(i, centre, 8)));
        const auto rv =
            static_cast<int32_t>(std::lround(-800 + 2 * i - 0.3 * height * bump(i, centre, 8)));
        w.Recv_Data[2 * k] = f;
        w.Recv_Data[2 * k + 1] = rv;
        g.Aux_Data_1[static_cast<size_t>(w.Slot)][k] = f;
        g.Aux_Data_2[static_cast<size_t>(w.Slot)][k] = rv;
        w.Raw_Data[k] = f - rv;
    }
}

// Two channels of amperometry (no peak search).
void mca_file(Exp_Data& w, App_Globals& g, bool blank) {
    w.MCAParameters.Time_Limit = 20;
    w.MCAParameters.FS_Index = 3;
    ASSERT_FALSE(Set_All_Para_to_Run_the_Exp(w).Error.has_value());
    const int32_t n = w.EXParameters.Points_Expected;
    g.Take_Aux_Data(w.Slot);
    for (int32_t i = 0; i <= n; ++i) {
        const auto k = static_cast<size_t>(i);
        w.Raw_Data[k] = w.Recv_Data[k] = blank ? 100 : 4000 + 37 * (i % 50);
        g.Aux_Data_1[static_cast<size_t>(w.Slot)][k] =
            g.Aux_Data_2[static_cast<size_t>(w.Slot)][k] = blank ? -50 : -3000 + 11 * (i % 70);
    }
}

// A differential-pulse voltammogram of the simulated cell on a new window's staircase (0 ->
// 800 mV in 4 mV steps, 50 mV pulses), its samples as received; the blank a third of it on a
// sloping background.
void dp_file(Exp_Data& w, App_Globals&, bool blank) {
    w.DPParameters.Gain_Filter.FS_Index = 3;
    ASSERT_FALSE(Set_All_Para_to_Run_the_Exp(w).Error.has_value());
    const int32_t n = w.EXParameters.Points_Expected;
    ASSERT_EQ(n, 200);
    simulated_voltammetry::Fill_DP(w, 0.0);
    for (int32_t i = 0; blank && i <= n; ++i) {
        const auto k = static_cast<size_t>(i);
        w.Recv_Data[2 * k] = w.Recv_Data[2 * k] / 3 + 7 * i;
        w.Recv_Data[2 * k + 1] = w.Recv_Data[2 * k + 1] / 3 + 7 * i - 20;
        w.Raw_Data[k] = w.Recv_Data[2 * k + 1] - w.Recv_Data[2 * k];
    }
}

// A controlled-potential electrolysis of 600 samples at 1 s, the current decaying to a
// background, with the results its run gave; the blank a constant background current.
void cpe_file(Exp_Data& w, App_Globals&, bool blank) {
    auto& r = w.CPEParameters;
    r.Sample_Index = 5;
    r.Time_Unit = 1;
    r.Time_Limit = 600;
    r.Gain_Filter.FS_Index = 3;
    ASSERT_FALSE(Set_All_Para_to_Run_the_Exp(w).Error.has_value());
    const int32_t n = w.EXParameters.Points_Expected;
    ASSERT_EQ(n, 600);
    for (int32_t i = 0; i <= n; ++i) {
        const auto v = static_cast<int32_t>(blank ? 20000 : 3000000 * std::exp(-i / 120.0) + 40000);
        w.Raw_Data[static_cast<size_t>(i)] = w.Recv_Data[static_cast<size_t>(i)] = v;
    }
    // The run's results, which no longer describe a changed curve.
    r.Run_Results = {1e-4, 2e-6, 20, 0.02, 0.015};
}

// A double-step current transient (Cottrell-like, the second step the other way); the blank
// a constant background.
void ca_file(Exp_Data& w, App_Globals&, bool blank) {
    w.CAParameters.Gain_Filter.FS_Index = 3;
    ASSERT_FALSE(Set_All_Para_to_Run_the_Exp(w).Error.has_value());
    const int32_t n = w.EXParameters.Points_Expected;
    ASSERT_GT(n, 20);
    for (int32_t i = 0; i <= n; ++i) {
        const int32_t k = i <= n / 2 ? i : i - n / 2;
        const int32_t v =
            blank ? 700 + (i % 9) * 40
                  : static_cast<int32_t>(20000 / std::sqrt(k + 1.0)) * (i <= n / 2 ? 1 : -1);
        w.Raw_Data[static_cast<size_t>(i)] = w.Recv_Data[static_cast<size_t>(i)] = v;
    }
}

enum class Op { Subtract, Smooth, Raw_Data, Channel_Switch };
const char* op_name(Op op) {
    switch (op) {
    case Op::Subtract:
        return "subtraction";
    case Op::Smooth:
        return "smoothing";
    case Op::Raw_Data:
        return "Raw Data after a subtraction";
    case Op::Channel_Switch:
        return "channel switch after a subtraction";
    }
    return "";
}

struct Case {
    const char* name;
    int16_t tech;
    std::function<void(Exp_Data&, App_Globals&, bool)> fill;
    // The window's view before the operation.
    std::function<void(TChild_ExpF&)> before;
    std::function<void(TChild_ExpF&)> channel_switch; // none: the case has no such switch
};

// ---- the expected values -----------------------------------------------------------------

// Equal within the data file's 15 significant digits.
bool same_real(double a, double b) {
    return std::fabs(a - b) <= 1e-13 * std::max({1.0, std::fabs(a), std::fabs(b)});
}
// Equal within the rounding of sums taken in another order and another scale.
bool close_real(double a, double b) {
    return std::fabs(a - b) <= 1e-9 * std::max({1e-300, std::fabs(a), std::fabs(b)});
}

struct Derived {
    int16_t count = 0, count2 = 0;
    struct Peak {
        int16_t segment = 0;
        int32_t point = 0, start = 0, end = 0, height = 0;
        double area = 0.0;
        bool operator==(const Peak& o) const {
            return segment == o.segment && point == o.point && start == o.start && end == o.end &&
                   height == o.height && same_real(area, o.area);
        }
    };
    std::vector<Peak> peaks;
    std::array<double, 12> reg{};
    std::array<double, 5> cpe{};
    bool operator==(const Derived& o) const {
        bool results = true;
        for (size_t k = 0; k < reg.size(); ++k)
            results = results && close_real(reg[k], o.reg[k]);
        for (size_t k = 0; k < cpe.size(); ++k)
            results = results && close_real(cpe[k], o.cpe[k]);
        return count == o.count && count2 == o.count2 && peaks == o.peaks && results;
    }
};
std::ostream& operator<<(std::ostream& os, const Derived& d) {
    os << d.count << " + " << d.count2 << " peaks:";
    for (const auto& p : d.peaks)
        os << " [seg " << p.segment << " @" << p.point << " " << p.start << ".." << p.end << " h "
           << p.height << " a " << p.area << "]";
    os << "; fits:";
    for (double v : d.reg)
        os << " " << v;
    os << "; CPE:";
    for (double v : d.cpe)
        os << " " << v;
    return os;
}

Derived derived_of(const Exp_Data& w) {
    Derived d;
    d.count = w.EXParameters.Peak_Count;
    d.count2 = w.EXParameters.Tech == Tech_MCCV ? w.EXParameters.Peak_Count2 : 0;
    auto add = [&](int offset, int count) {
        for (int k = offset + 1; k <= offset + count; ++k) {
            const auto e = static_cast<size_t>(k);
            d.peaks.push_back({w.Peak_Segment[e], w.Peak_Point[e], w.Peak_Start[e], w.Peak_End[e],
                               w.Peak_Height[e], w.Peak_Area[e]});
        }
    };
    add(0, d.count);
    add(127, d.count2);
    if (w.EXParameters.Tech == Tech_CA) d.reg = w.CAParameters.Reg_Results;
    if (w.EXParameters.Tech == Tech_MCCA) d.reg = w.MCCAParameters.Reg_Results;
    if (w.EXParameters.Tech == Tech_CPE) d.cpe = w.CPEParameters.Run_Results;
    return d;
}

// The rule's peaks of one channel into the tables from offset + 1 on; their count.
int16_t put_peaks(Exp_Data& e, int offset, const std::vector<reference_peaks::Peak>& peaks) {
    int n = 0;
    for (const auto& p : peaks) {
        const auto k = static_cast<size_t>(offset + ++n);
        e.Peak_Segment[k] = static_cast<int16_t>(p.segment);
        e.Peak_Dir[k] = static_cast<int16_t>(p.dir);
        e.Peak_Start[k] = p.start;
        e.Peak_Point[k] = p.point;
        e.Peak_End[k] = p.end;
        e.Peak_Height[k] = p.height;
        e.Peak_Slope[k] = p.slope;
        e.Peak_End_Slope[k] = p.end_slope;
        e.Peak_Area[k] = p.area;
    }
    return static_cast<int16_t>(n);
}

// The CA regression by its formulas, in the data's own units (coulombs or amperes against
// the root or inverse root of seconds), for both root views and both steps, then brought to
// the units the plot shows by the views' rescaling rules (the results are kept in those).
std::array<double, 12> ca_fits(const Exp_Data& w, const ca_transform::Reg_Settings& fit) {
    const int32_t n = w.EXParameters.Points_Expected;
    const auto& r = w.CAParameters;
    const int32_t b = static_cast<int32_t>(std::nearbyint(n * double(r.T1) / (r.T1 + r.T2)));
    const double dt = step_tables::Step_Intervals[static_cast<size_t>(r.Interval_Index)];
    const double amps = FS_Amps[static_cast<size_t>(r.Gain_Filter.FS_Index)];
    const auto y = [&w](int32_t i) { return double(w.Y_Data[static_cast<size_t>(i)]); };
    std::vector<double> x(static_cast<size_t>(n) + 1), q(x.size());
    std::array<double, 12> out{};
    for (const int view : {2, 3}) {
        const bool root = view == 2;
        for (int32_t i = 1; i <= n; ++i) {
            const auto k = static_cast<size_t>(i);
            if (root) {
                x[k] = i <= b ? std::sqrt(i * dt)
                              : std::sqrt(b * dt) + std::sqrt((i - b) * dt) - std::sqrt(i * dt);
                // The charge of the trapezoids, each step counting its own from 0.
                q[k] =
                    (i == b + 1) ? 0.0 : q[k - 1] + (y(i) + y(i - 1)) * 0.5 * amps * dt / 32767.0;
            } else {
                x[k] = i <= b ? 1.0 / std::sqrt(i * dt)
                              : 1.0 / std::sqrt((i - b) * dt) - 1.0 / std::sqrt(i * dt);
                q[k] = amps * y(i) / 32767.0;
            }
        }
        // The rescaling of the plot: y in steps of 1000 (root) or 10 until above 1 or 10
        // when below 1; x tenfold until above 10 when below 1 (root) or 10.
        double m = 0.0, largest = 0.0;
        for (int32_t i = 1; i <= n; ++i) {
            m = std::max(m, std::fabs(q[static_cast<size_t>(i)]));
            largest = std::max(largest, x[static_cast<size_t>(i)]);
        }
        double y_factor = 1.0, x_factor = 1.0;
        if (m < 1 && m > 0)
            while (m <= (root ? 1.0 : 10.0)) {
                m *= root ? 1000.0 : 10.0;
                y_factor /= root ? 1000.0 : 10.0;
            }
        if (largest < (root ? 1.0 : 10.0) && largest > 0)
            while (largest <= 10.0) {
                largest *= 10.0;
                x_factor /= 10.0;
            }
        // Each step's points of the window's share, fitted with the chosen weights.
        const int p = fit.window_percent;
        const int32_t from[2] = {static_cast<int32_t>(std::nearbyint((100 - p) * b / 100.0)),
                                 static_cast<int32_t>(std::nearbyint((100 - p) * (n - b) / 100.0)) +
                                     b};
        const int32_t to[2] = {b - 1, n - 1};
        for (int step = 0; step < 2; ++step) {
            double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
            auto weight = [&](double xv) {
                return fit.weight_kind == 0   ? 1.0
                       : fit.weight_kind == 1 ? 1.0 / xv
                                              : 1.0 / (xv * xv);
            };
            for (int32_t i = from[step]; i <= to[step]; ++i) {
                const double xv = x[static_cast<size_t>(i)], yv = q[static_cast<size_t>(i)];
                const double wv = weight(xv);
                sw += wv;
                sx += wv * xv;
                sy += wv * yv;
                sxx += wv * xv * xv;
                sxy += wv * xv * yv;
            }
            const double slope = (sy * sx / sw - sxy) / (sx * sx / sw - sxx);
            const double intercept = sy / sw - slope * sx / sw;
            const double mean = sy / sw;
            double explained = 0, total = 0;
            for (int32_t i = from[step]; i <= to[step]; ++i) {
                const double xv = x[static_cast<size_t>(i)], yv = q[static_cast<size_t>(i)];
                explained += weight(xv) * std::pow(intercept + slope * xv - mean, 2);
                total += weight(xv) * std::pow(yv - mean, 2);
            }
            const size_t at = static_cast<size_t>((root ? 0 : 6) + 3 * step);
            out[at] = slope * x_factor / y_factor;
            out[at + 1] = intercept / y_factor;
            out[at + 2] = std::sqrt(std::fabs(explained / total));
        }
    }
    return out;
}

// CPE's end results by hand from the curve held: over samples 1..k (the last received), the
// initial and end currents, their ratio, the charge of the means of neighbouring samples and
// the charge less the last five samples' mean over the run.
std::array<double, 5> cpe_results(const Exp_Data& w) {
    const int32_t k = w.EXParameters.Points_Received;
    const auto& p = w.CPEParameters;
    const double amps = FS_Amps[static_cast<size_t>(p.Gain_Filter.FS_Index)] * 2.0 / w.Count_Span;
    const double seconds = 1.0 / Sample_Rates[static_cast<size_t>(p.Sample_Index)];
    const auto y = [&w](int32_t i) { return double(w.Y_Data[static_cast<size_t>(i)]); };
    double counts = y(1);
    for (int32_t i = 2; i <= k; ++i)
        counts += (y(i) + y(i - 1)) / 2.0;
    const double background = (y(k) + y(k - 1) + y(k - 2) + y(k - 3) + y(k - 4)) / 5.0;
    const double charge = counts * amps * seconds;
    return {y(1) * amps, y(k) * amps, std::fabs(y(k) / y(1)) * 1000.0, charge,
            charge - background * amps * seconds * k};
}

// A copy of the window's data with everything derived worked out afresh by the rules: the
// tables cleared and each channel searched on its own curve, both fits of both root views
// made with the window's fit settings, CPE's results.
std::unique_ptr<Exp_Data> fresh(const TChild_ExpF& w, const App_Globals& g) {
    auto e = std::make_unique<Exp_Data>(static_cast<const Exp_Data&>(w));
    auto& ex = e->EXParameters;
    ex.Peak_Count = ex.Peak_Count2 = 0;
    e->Peak_Point.fill(0);
    e->Peak_Height.fill(0);
    if (ex.Peak_Shape >= 0) {
        ex.Peak_Count =
            put_peaks(*e, 0, reference_peaks::Search(reference_peaks::Curve_Of(*e, e->Raw_Data)));
        if (ex.Tech == Tech_MCCV)
            ex.Peak_Count2 = put_peaks(*e, 127,
                                       reference_peaks::Search(reference_peaks::Curve_Of(
                                           *e, g.Aux_Data_1[static_cast<size_t>(w.Slot)])));
    }
    if (ex.Tech == Tech_CA) {
        const ca_transform::Reg_Settings fit{w.Reg_Fit_Percent >= 0 ? w.Reg_Fit_Percent : 80,
                                             w.Reg_Fit_Percent >= 0 ? w.Reg_Fit_Weight : 0};
        e->CAParameters.Reg_Results = ca_fits(*e, fit);
    }
    if (ex.Tech == Tech_CPE) e->CPEParameters.Run_Results = cpe_results(*e);
    return e;
}

// Lines equal but for the last digits of the numbers after an "=" (the regression's values
// are summed here in another order).
bool same_lines(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        const size_t ea = a[i].find('='), eb = b[i].find('=');
        if (ea == std::string::npos || ea != eb || a[i].compare(0, ea, b[i], 0, eb) != 0)
            return false;
        if (!close_real(std::stod(a[i].substr(ea + 1)), std::stod(b[i].substr(eb + 1))))
            return false;
    }
    return true;
}

// The report's results block as the PDF report writes it.
std::vector<std::string> report_lines(const Exp_Data& w, const reports::Regression_Text* reg) {
    return reports::Results_Lines(w, Plot_G().Y_Tick_Decimals, reg);
}

class Derived_Data_Test : public Main_Window_Test {
protected:
    // A data file of the case written by the writer, its peaks searched as a run's end does.
    std::string Write(const Case& c, const std::string& name, bool blank) {
        App_Globals g;
        auto w = fixture::New_Window(g, c.tech, 0);
        c.fill(*w, g, blank);
        w->Has_Data = true;
        w->EXParameters.Points_Received = w->EXParameters.Points_Expected;
        Show_From_Data(*w, g);
        if (w->EXParameters.Peak_Shape >= 0) {
            Find_Peaks(*w, g, w->EXParameters.Points_Expected);
            if (c.tech == Tech_MCCV) {
                w->EXParameters.Channel_View = 1;
                Find_Peaks(*w, g, w->EXParameters.Points_Expected);
                w->EXParameters.Channel_View = 0;
            }
        }
        const std::string path = Path(name);
        EXPECT_TRUE(ecfiles::Write_Data_File(path, *w, g, 0, true).ok);
        return path;
    }
};

} // namespace

TEST_F(Derived_Data_Test, EveryChangeDerivesPeaksAndFitsAgain) {
    const auto none = [](TChild_ExpF&) {};
    const std::vector<Case> cases = {
        {"CV", Tech_CV, cv_file, none, {}},
        {"SW", Tech_SW, sw_file, none, [](TChild_ExpF& w) { w.Forward1Click(); }},
        {"SW in its reverse view", Tech_SW, sw_file, [](TChild_ExpF& w) { w.Reverse1Click(); },
         [](TChild_ExpF& w) { w.Original1Click(); }},
        // MCCV shown with channel 1, then channel 2: each channel's table follows its data.
        {"MCCV channel 1", Tech_MCCV, mccv_file, [](TChild_ExpF& w) { w.Set_Channel_View(0); },
         [](TChild_ExpF& w) { w.Set_Channel_View(1); }},
        {"MCCV channel 2", Tech_MCCV, mccv_file, [](TChild_ExpF& w) { w.Set_Channel_View(1); },
         [](TChild_ExpF& w) { w.Set_Channel_View(2); }},
        {"MCA", Tech_MCA, mca_file, none, {}},
        {"DP", Tech_DP, dp_file, none, {}},
        {"CPE", Tech_CPE, cpe_file, none, {}},
        // CA fitted in Q vs sqrt(T), then shown as its data again (Processed Data) or kept in
        // I vs 1/sqrt(T) after fitting there.
        {"CA fitted, then its data",
         Tech_CA,
         ca_file,
         [](TChild_ExpF& w) {
             w.QvssqrtT1Click();
             w.Original1Click();
         },
         {}},
        {"CA in I vs 1/sqrt(T)",
         Tech_CA,
         ca_file,
         [](TChild_ExpF& w) {
             w.QvssqrtT1Click();
             w.Ivs1sqrtT1Click();
         },
         {}},
    };
    for (const Case& c : cases) {
        for (Op op : {Op::Subtract, Op::Smooth, Op::Raw_Data, Op::Channel_Switch}) {
            if (op == Op::Channel_Switch && !c.channel_switch) continue;
            SCOPED_TRACE(std::string(c.name) + ", " + op_name(op));
            const std::string ext = technique::file_type(c.tech).Extension;
            const std::string file = Write(c, "w." + ext, false);
            const std::string blank = Write(c, "b." + ext, true);
            ui.files.push_back(QString::fromStdString(file));
            main->Open1Click();
            TChild_ExpF* w = Exp_Window(G().Active_Slot);
            ASSERT_NE(w, nullptr);
            c.before(*w);

            if (op != Op::Smooth) {
                ui.files.push_back(QString::fromStdString(blank));
                main->FileSubtraction1Click();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                ASSERT_TRUE(
                    w->Memo1->toPlainText().contains(QStringLiteral("Done :File Subtraction")));
            }
            if (op == Op::Smooth) main->N5ptsMPA1Click();
            if (op == Op::Raw_Data) w->N2Original1Click();
            if (op == Op::Channel_Switch) c.channel_switch(*w);

            // The window holds what a fresh computation on its data gives.
            const auto e = fresh(*w, G());
            const Derived expected = derived_of(*e);
            EXPECT_EQ(derived_of(*w), expected) << "in the window";
            if (c.tech != Tech_MCA && c.tech != Tech_CA && c.tech != Tech_CPE) {
                EXPECT_GT(expected.count, 0) << "the case has peaks";
            }

            // The report writes them.
            std::optional<reports::Regression_Text> reg;
            if (const TCA_RegF* dialog = Forms().CA_RegF) reg = dialog->Report_Text(*w);
            reports::Regression_Text reg_e;
            if (reg) {
                reg_e = *reg;
                ca_transform::Factors f;
                if (ca_transform::View_Of(*e) != 0) {
                    auto copy = std::make_unique<Exp_Data>(*e);
                    f = ca_transform::Convert_CA_Data(*copy, ca_transform::View_Of(*e));
                }
                reg_e.result_lines = ca_transform::Result_Lines(*e, f);
            }
            const std::vector<std::string> expected_lines =
                report_lines(*e, reg ? &reg_e : nullptr);
            const std::vector<std::string> shown_lines = report_lines(*w, reg ? &*reg : nullptr);
            EXPECT_TRUE(same_lines(shown_lines, expected_lines))
                << "in the report's results:\n"
                << ::testing::PrintToString(shown_lines) << "\nexpected\n"
                << ::testing::PrintToString(expected_lines);
            // ... and the PDF report shows them.
            TSavePDFF* pdf = Save_PDF_Form();
            ASSERT_TRUE(pdf->PDF_Tech_Graph());
            QFile::remove(QString::fromStdString(pdf->PDF_Path)); // an earlier row's report
            ASSERT_TRUE(pdf->Write_PDF_File());
            const QString page1 =
                Pdf_Text(QString::fromStdString(pdf->PDF_Path)).section(QLatin1Char('\f'), 0, 0);
            ASSERT_FALSE(page1.isEmpty());
            // (pdftotext gives runs of blanks as one)
            const QString page_words = page1.simplified();
            for (const std::string& line : shown_lines)
                EXPECT_TRUE(page_words.contains(QString::fromStdString(line).simplified()))
                    << "in the PDF: " << line << "\n"
                    << page1.toStdString();

            // The saved file holds them.
            const std::string saved = Path("saved." + ext);
            ASSERT_TRUE(ecfiles::Write_Data_File(saved, *w, G(), w->Slot, true).ok);
            App_Globals g2;
            auto back = fixture::New_Window(g2, c.tech, 3);
            ASSERT_TRUE(ecfiles::Read_Data_File(saved, *back, g2, 3).ok);
            // The file keeps a tailing peak's start and apex, not its end.
            Derived from_file = derived_of(*back), kept = expected;
            if (w->EXParameters.Peak_Shape == 0) {
                for (auto& p : from_file.peaks)
                    p.end = 0;
                for (auto& p : kept.peaks)
                    p.end = 0;
            }
            EXPECT_EQ(from_file, kept) << "in the saved file";

            w->EXParameters.Unsaved = false;
            ASSERT_TRUE(w->close());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// A subtraction refused for any reason leaves the window exactly as it was: its data as
// received and as processed, what is shown, its peaks, results and unsaved mark.
TEST_F(Derived_Data_Test, ARefusedPairLeavesTheWindowAsItWas) {
    using Fill = std::function<void(Exp_Data&)>;
    // A CV of the records e0 -> e1 -> e0 mV at 200 mV/s, its data held over the records'
    // points, or over `held` (records that do not fit the data).
    auto sweep = [](int16_t e0, int16_t e1, int32_t held) {
        return Fill([=](Exp_Data& w) {
            auto& r = w.CVParameters;
            r.Segments = 2;
            r.E_Initial = r.E_Final = e0;
            r.E_Switch1 = e1;
            r.Scan_Rate = 200;
            r.Gain_Filter.FS_Index = 3;
            ASSERT_FALSE(Set_All_Para_to_Run_the_Exp(w).Error.has_value());
            if (held >= 0) w.EXParameters.Points_Expected = held;
        });
    };
    struct Refused {
        const char* name;
        int16_t window_tech;
        int16_t file_tech;
        Fill file;
        const char* message;
        int32_t window_held = -1; // the window's data over this last index, not the records'
    };
    const Refused rows[] = {
        {"another technique", Tech_CV, Tech_LSV,
         [](Exp_Data& w) {
             w.LSVParameters = {0, 800, 200, {}};
             ASSERT_FALSE(Set_All_Para_to_Run_the_Exp(w).Error.has_value());
         },
         "Both file must be of the same technique"},
        {"another initial potential", Tech_CV, Tech_CV, sweep(100, 800, -1),
         "Both files must have the same initial potential"},
        {"the other direction", Tech_CV, Tech_CV, sweep(0, -800, -1),
         "Both data files must have same initial scanning directions"},
        {"other potential steps", Tech_CV, Tech_CV, sweep(0, 500, -1),
         "Both data files must have the same potential steps: point 501 is at 501 mV here and "
         "at 499 mV in the file"},
        {"shown by number", Tech_CV, Tech_CV, sweep(0, 800, 1599),
         "Both data files must hold the points their parameters make: the points in the file "
         "are shown by number"},
        // Both by number: 0 -> 500 -> 0 mV would be taken from 0 -> 800 -> 0 mV point by point.
        {"both shown by number", Tech_CV, Tech_CV, sweep(0, 500, 1599),
         "Both data files must hold the points their parameters make: the points here and in "
         "the file are shown by number",
         1599},
        {"another sample interval", Tech_CPE, Tech_CPE,
         [](Exp_Data& w) {
             w.CPEParameters.Sample_Index = 4;
             w.CPEParameters.Time_Unit = 1;
             w.CPEParameters.Time_Limit = 600;
             ASSERT_FALSE(Set_All_Para_to_Run_the_Exp(w).Error.has_value());
         },
         "Both data files must have the same sample interval: 1 s here and 2 s in the file"},
    };
    for (const Refused& row : rows) {
        SCOPED_TRACE(row.name);
        const bool cpe = row.window_tech == Tech_CPE;
        const Case window_case{"",
                               row.window_tech,
                               [&](Exp_Data& w, App_Globals& g, bool blank) {
                                   (cpe ? cpe_file : cv_file)(w, g, blank);
                                   if (row.window_held >= 0)
                                       w.EXParameters.Points_Expected = row.window_held;
                               },
                               nullptr,
                               {}};
        const std::string window_file = Write(window_case, cpe ? "w.CPE0" : "w.CV0", false);
        std::string file;
        {
            App_Globals g;
            auto f = fixture::New_Window(g, row.file_tech, 0);
            row.file(*f);
            for (int32_t i = 0; i <= f->EXParameters.Points_Expected; ++i)
                f->Raw_Data[static_cast<size_t>(i)] = f->Recv_Data[static_cast<size_t>(i)] = 3000;
            f->Has_Data = true;
            f->EXParameters.Points_Received = f->EXParameters.Points_Expected;
            file = Path(std::string("refused.") + technique::file_type(row.file_tech).Extension);
            ASSERT_TRUE(ecfiles::Write_Data_File(file, *f, g, 0, true).ok);
        }
        ui.files.push_back(QString::fromStdString(window_file));
        main->Open1Click();
        TChild_ExpF* w = Exp_Window(G().Active_Slot);
        ASSERT_NE(w, nullptr);
        const int32_t n = w->EXParameters.Points_Expected;
        auto arrays = [&] {
            std::vector<std::vector<int32_t>> a;
            for (const auto* v : {&w->Raw_Data, &w->Y_Data, &w->Recv_Data, &w->X_Data})
                a.emplace_back(v->begin(), v->begin() + 2 * n + 2);
            return a;
        };
        const auto data = arrays();
        const Derived derived = derived_of(*w);
        const auto results = w->CPEParameters.Run_Results;
        const QImage plot = w->Plot_Bitmap;
        ASSERT_FALSE(w->EXParameters.Unsaved);
        if (!cpe) {
            ASSERT_GT(derived.count, 0);
        }

        ui.clear();
        ui.files.push_back(QString::fromStdString(file));
        main->FileSubtraction1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(
            ui.texts().contains(QStringLiteral("Error :") + QString::fromLatin1(row.message)))
            << ui.texts().join(" | ").toStdString();
        EXPECT_EQ(Exp_Window(G().Active_Slot), w);
        EXPECT_EQ(w->EXParameters.Points_Expected, n);
        EXPECT_TRUE(arrays() == data);
        EXPECT_EQ(derived_of(*w), derived);
        EXPECT_EQ(w->CPEParameters.Run_Results, results);
        EXPECT_EQ(w->Plot_Bitmap, plot);
        EXPECT_FALSE(w->EXParameters.Unsaved);
        EXPECT_FALSE(w->Memo1->toPlainText().contains(QStringLiteral("Done :File Subtraction")));

        ASSERT_TRUE(w->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
