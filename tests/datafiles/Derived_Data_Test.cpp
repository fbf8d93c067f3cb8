// What is derived from a window's data (the peak tables of every channel, the CA
// regression's fits) follows every change of the data, whichever way the change came: after
// a subtraction, smoothing, Raw Data or a channel switch, the window, the file it saves and
// the results its report writes hold exactly what a fresh computation on the data held gives.
// The fresh computation is made here step by step (each channel searched on its own curve,
// both fits of both root views), not by the program's derivation.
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
#include "workspace/App_Forms.h"
#include "workspace/Settings_Store.h"
#include "workspace/TCA_RegF.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TMainForm.h"
#include "workspace/data_views.h"
#include "workspace/graph_geometry.h"
#include "workspace/peak_search.h"
#include "workspace/simulated_cv.h"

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

// ---- the fresh computation -----------------------------------------------------------------

// Equal within the data file's 15 significant digits.
bool same_real(double a, double b) {
    return std::fabs(a - b) <= 1e-13 * std::max({1.0, std::fabs(a), std::fabs(b)});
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
    bool operator==(const Derived& o) const {
        bool fits = true;
        for (size_t k = 0; k < reg.size(); ++k)
            fits = fits && same_real(reg[k], o.reg[k]);
        return count == o.count && count2 == o.count2 && peaks == o.peaks && fits;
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
    return d;
}

// A copy of the window's data with everything derived computed afresh: the tables cleared,
// each channel searched on its own curve, both fits of both root views of the shown curve
// made with the window's fit settings, and the view shown computed again.
std::unique_ptr<Exp_Data> fresh(const TChild_ExpF& w, const App_Globals& g) {
    auto e = std::make_unique<Exp_Data>(static_cast<const Exp_Data&>(w));
    auto& ex = e->EXParameters;
    ex.Peak_Count = ex.Peak_Count2 = 0;
    e->Peak_Point.fill(0);
    e->Peak_Height.fill(0);
    if (ex.Peak_Shape >= 0) {
        const int16_t view = ex.Channel_View;
        if (ex.Tech == Tech_MCCV) {
            ex.Channel_View = 0;
            Find_Peaks(*e, g, ex.Points_Expected);
            ex.Channel_View = 1;
            Find_Peaks(*e, g, ex.Points_Expected);
        } else {
            Find_Peaks(*e, g, ex.Points_Expected);
        }
        ex.Channel_View = view;
    }
    if (ca_transform::Is_CA_Window(*e)) {
        const int16_t view = ca_transform::View_Of(*e);
        const ca_transform::Reg_Settings fit{w.Reg_Fit_Percent >= 0 ? w.Reg_Fit_Percent : 80,
                                             w.Reg_Fit_Percent >= 0 ? w.Reg_Fit_Weight : 0};
        ca_transform::Reg_Arrays arrays;
        for (int16_t root : {int16_t{2}, int16_t{3}})
            ca_transform::Calc_Reg(*e, ca_transform::Convert_CA_Data(*e, root), fit, arrays);
        if (view != 0) ca_transform::Convert_CA_Data(*e, view);
        auto* rec = ex.Tech == Tech_CA ? &e->CAParameters.Reg_On : &e->MCCAParameters.Reg_On;
        *rec = view;
    }
    return e;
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
            if (c.tech != Tech_MCA && c.tech != Tech_CA)
                EXPECT_GT(expected.count, 0) << "the case has peaks";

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
            EXPECT_EQ(report_lines(*w, reg ? &*reg : nullptr), expected_lines)
                << "in the report's results";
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
            for (const std::string& line : expected_lines)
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
