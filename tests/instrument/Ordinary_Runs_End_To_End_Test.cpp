// Ordinary runs, one technique of each family, ended by their time and stopped midway, on the
// simulated instrument: what the rules for unusual data (points shown by number, results
// worked out again from the data, Raw Data refused for a curve nothing was received for)
// must leave exactly as it was for them. Saved and opened again they draw on their own axis
// without a word; Raw Data then Processed Data gives back the curve; a CPE window keeps the
// figures its run worked out.
#include "datafiles/File_Commands.h"
#include "datafiles/TOSetopF.h"
#include "datafiles/TOverlayF.h"
#include "datafiles/data_file.h"
#include "instrument/TLX_LinkF.h"
#include "instrument/TSqn_RunF.h"
#include "instrument/cpe_runtime.h"
#include "records/app_globals.h"
#include "records/golb_var.h"
#include "records/technique_table.h"
#include "sim_instrument.h"
#include "sim_run_fixture.h"
#include "techniques/TCA_ParaF.h"
#include "techniques/TCPE_ParaF.h"
#include "techniques/TCV_ParaF.h"
#include "techniques/TMulRunF.h"
#include "techniques/TPara_Dialog.h"
#include "workspace/App_Forms.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TMainForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using sim::k_second;

namespace {

// How the run ends.
enum class End { Time, Stop, Condition };

struct Ordinary_Run {
    const char* name;
    int16_t tech;
    // The window's record before its dialog shows it, then the dialog's controls before Apply.
    std::function<void(TChild_ExpF&)> records;
    std::function<void()> controls;
    End end;
    int32_t stop_at; // End::Stop: STOP once this point has come
    const char* x_label;
};

void PrintTo(const Ordinary_Run& r, std::ostream* os) {
    *os << r.name;
}

template <class Rec> void short_staircase(Rec& r, int16_t from, int16_t to) {
    r.E_Initial = from;
    r.E_Final = to;
    r.Step_E = 4;
}

void short_cv(TChild_ExpF& w) {
    w.CVParameters.E_Initial = 0;
    w.CVParameters.E_Switch1 = 300;
    w.CVParameters.E_Final = 0;
    w.CVParameters.Segments = 2;
    w.CVParameters.Scan_Rate = 200;
}

void lsv(TChild_ExpF& w) {
    w.LSVParameters.E_Final = -400;
}

void mccv(TChild_ExpF& w) {
    w.MCCVParameters.Ch2_Same = 0;
    w.MCCVParameters.E_Ch2 = 200;
    w.EXParameters.Channel_View = 1;
}

void cp(TChild_ExpF& w) {
    w.EXParameters.Cell = 2;
    w.CPParameters.I_Applied = 20;
    w.CPParameters.Time = 20;
    w.CPParameters.Sample_Index = 8; // 0.1 sec
}

void mca(TChild_ExpF& w) {
    w.EXParameters.Cell = 2;
    w.MCAParameters.E_Ch1 = 300;
    w.MCAParameters.E_Ch2 = -200;
    w.MCAParameters.Time_Limit = 20;
    w.MCAParameters.Sample_Index = 2; // 0.2 sec
    w.MCAParameters.FS_Index = 3;
}

void da(TChild_ExpF& w) {
    DAParameters& p = w.DAParameters;
    p.Time = 4;
    p.Time_Unit = 1;
    p.Sample_Index = 8; // 100 ms
    p.Ch2_On = true;
    p.Ch2_Same = 0;
    p.E_Range = 0;
    p.E_Range2 = 1;
}

void ca_controls() {
    TCA_ParaF& d = *Forms().CA_ParaF;
    d.EdCAE0->setText("0");
    d.EdCAE1->setText("600");
    d.EdCAE2->setText("0");
    d.EdCAT1->setText("1000");
    d.EdCAT2->setText("500");
    d.QuiteTime->setText("1");
    d.CB_MdataPoints->setCurrentIndex(0); // 1 ms
    d.CB_CR->setCurrentIndex(2);          // 1 mA
}

void cpe_controls() {
    TCPE_ParaF& d = *Forms().CPE_ParaF;
    d.EdBEE1->setText("600");
    d.EdTL->setText("30");
    d.CB_TU->setCurrentIndex(1);
    d.CbDR->setCurrentIndex(6); // 0.5 sec: 60 points
}

void cpe_ratio_controls() {
    cpe_controls();
    TCPE_ParaF& d = *Forms().CPE_ParaF;
    d.EdTL->setText("60");
    d.CBRio->click();
    d.EdRio->setText("400");
}

void cpe_minimum_current_controls() {
    cpe_controls();
    TCPE_ParaF& d = *Forms().CPE_ParaF;
    d.EdTL->setText("60");
    d.CBMCL->click();
    d.EdMCL->setText("3");
    d.CB_CLU->setCurrentIndex(1); // uA
}

void cpe_charge_controls() {
    cpe_controls();
    TCPE_ParaF& d = *Forms().CPE_ParaF;
    d.EdTL->setText("60");
    d.CBCLim->click();
    d.EdClim->setText("60");
    d.CB_ChLU->setCurrentIndex(0); // uC
}

// The conditions again at 20 samples a second: several samples come in one packet, so the
// condition can be met before a packet's last sample.
void fast(void (*controls)()) {
    controls();
    Forms().CPE_ParaF->CbDR->setCurrentIndex(9); // 0.05 sec
}

const char* const k_potential = "Potential (mV)";

const Ordinary_Run k_runs[] = {
    {"CV", golb::Tech_CV, short_cv, nullptr, End::Time, 0, k_potential},
    {"CVStopped", golb::Tech_CV, short_cv, nullptr, End::Stop, 400, k_potential},
    {"LSV", golb::Tech_LSV, lsv, nullptr, End::Time, 0, k_potential},
    {"LSVStopped", golb::Tech_LSV, lsv, nullptr, End::Stop, 150, k_potential},
    {"MCCV", golb::Tech_MCCV, mccv, nullptr, End::Time, 0, k_potential},
    {"MCCVStopped", golb::Tech_MCCV, mccv, nullptr, End::Stop, 700, k_potential},
    {"CA", golb::Tech_CA, nullptr, ca_controls, End::Time, 0, "Time (mSec)"},
    {"CAStopped", golb::Tech_CA, nullptr, ca_controls, End::Stop, 700, "Time (mSec)"},
    {"CPE", golb::Tech_CPE, nullptr, cpe_controls, End::Time, 0, "Time (Sec)"},
    {"CPEStopped", golb::Tech_CPE, nullptr, cpe_controls, End::Stop, 25, "Time (Sec)"},
    {"CPERatio", golb::Tech_CPE, nullptr, cpe_ratio_controls, End::Condition, 0, "Time (Sec)"},
    {"CPEMinimumCurrent", golb::Tech_CPE, nullptr, cpe_minimum_current_controls, End::Condition, 0,
     "Time (Sec)"},
    {"CPECharge", golb::Tech_CPE, nullptr, cpe_charge_controls, End::Condition, 0, "Time (Sec)"},
    {"CPERatioFast", golb::Tech_CPE, nullptr, [] { fast(cpe_ratio_controls); }, End::Condition, 0,
     "Time (Sec)"},
    {"CPEMinimumCurrentFast", golb::Tech_CPE, nullptr, [] { fast(cpe_minimum_current_controls); },
     End::Condition, 0, "Time (Sec)"},
    {"CPEChargeFast", golb::Tech_CPE, nullptr, [] { fast(cpe_charge_controls); }, End::Condition, 0,
     "Time (Sec)"},
    {"CP", golb::Tech_CP, cp, nullptr, End::Time, 0, "Time (Sec)"},
    {"CPStopped", golb::Tech_CP, cp, nullptr, End::Stop, 90, "Time (Sec)"},
    {"SW", golb::Tech_SW, [](TChild_ExpF& w) { short_staircase(w.SWParameters, 0, 100); }, nullptr,
     End::Time, 0, k_potential},
    {"SWStopped", golb::Tech_SW, [](TChild_ExpF& w) { short_staircase(w.SWParameters, 0, 100); },
     nullptr, End::Stop, 10, k_potential},
    {"DP", golb::Tech_DP, [](TChild_ExpF& w) { short_staircase(w.DPParameters, 100, 0); }, nullptr,
     End::Time, 0, k_potential},
    {"DPStopped", golb::Tech_DP, [](TChild_ExpF& w) { short_staircase(w.DPParameters, 100, 0); },
     nullptr, End::Stop, 10, k_potential},
    {"MCA", golb::Tech_MCA, mca, nullptr, End::Time, 0, "Time (Sec)"},
    {"MCAStopped", golb::Tech_MCA, mca, nullptr, End::Stop, 40, "Time (Sec)"},
    {"DA", golb::Tech_DA, da, nullptr, End::Time, 0, "Time (Sec)"},
    {"DAStopped", golb::Tech_DA, da, nullptr, End::Stop, 15, "Time (Sec)"},
};

// What a window shows and keeps of its run.
struct Shown {
    std::vector<int32_t> x, raw, y, recv, aux1, aux2;
    std::string x_label;
    int32_t expected = 0, received = 0;
    bool by_number = false;
    std::array<double, 5> cpe{};

    bool operator==(const Shown& o) const {
        return x == o.x && raw == o.raw && y == o.y && recv == o.recv && aux1 == o.aux1 &&
               aux2 == o.aux2 && x_label == o.x_label && expected == o.expected &&
               received == o.received && by_number == o.by_number;
    }
};

void PrintTo(const Shown& s, std::ostream* os) {
    *os << "\"" << s.x_label << "\" N " << s.expected << " received " << s.received
        << (s.by_number ? " by number" : "") << " x.. " << (s.x.empty() ? 0 : s.x.back())
        << " raw.. " << (s.raw.empty() ? 0 : s.raw.back()) << " CPE";
    for (double r : s.cpe)
        *os << " " << r;
}

std::vector<int32_t> first_of(const std::vector<int32_t>& a, size_t n) {
    return {a.begin(), a.begin() + static_cast<std::ptrdiff_t>(std::min(n, a.size()))};
}

Shown shown_of(const TChild_ExpF& w) {
    Shown s;
    const auto& ex = w.EXParameters;
    const size_t n = static_cast<size_t>(std::max(ex.Points_Expected, 0)) + 1;
    const bool pairs = technique::has(ex.Tech, technique::Two_Samples_Per_Point);
    s.x = first_of(w.X_Data, n);
    s.raw = first_of(w.Raw_Data, n);
    s.y = first_of(w.Y_Data, n);
    s.recv = first_of(w.Recv_Data, pairs ? 2 * n : n);
    const auto slot = static_cast<size_t>(w.Slot);
    s.aux1 = first_of(G().Aux_Data_1[slot], n);
    s.aux2 = first_of(G().Aux_Data_2[slot], n);
    s.x_label = w.X_Label;
    s.expected = ex.Points_Expected;
    s.received = ex.Points_Received;
    s.by_number = w.Points_By_Number;
    if (ex.Tech == golb::Tech_CPE) s.cpe = w.CPEParameters.Run_Results;
    return s;
}

// The figures of the CPE summary the run wrote in its window's log, by label.
std::string summary_line(const TChild_ExpF& w, const QString& label) {
    const QStringList lines = w.Memo1->toPlainText().split(QLatin1Char('\n'));
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (lines[i].startsWith(label)) return lines[i].toStdString();
    return {};
}

class Ordinary_Runs : public e2e::Sim_Run_Fixture,
                      public testing::WithParamInterface<Ordinary_Run> {
public:
    void SetUp() override {
        Start_Program(nullptr);
        main_ = Forms().MainForm;
        ASSERT_TRUE(folder_.isValid());
        golb::Folders().WorkingDir = QFile::encodeName(folder_.path()).toStdString();
    }

    // The window of the row, applied by its dialog and run to its end.
    TChild_ExpF* ran(const Ordinary_Run& run) {
        TChild_ExpF* w = new_window(run.tech);
        if (!w) return nullptr;
        if (run.records) run.records(*w);
        TPara_Dialog* dialog = TPara_Dialog::Of(run.tech);
        EXPECT_NE(dialog, nullptr);
        if (!dialog) return nullptr;
        dialog->Values_to_Label();
        if (run.controls) run.controls();
        dialog->SBApplyClick();
        EXPECT_TRUE(G().Para_OK) << ui_.texts().join(" | ").toStdString();
        EXPECT_FALSE(w->Points_By_Number);
        EXPECT_EQ(w->X_Label, run.x_label);
        main_->RunStopBtn->click();
        EXPECT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
        sequencer();
        bool stopped = false;
        const bool ended = run_until(
            [&] {
                if (run.end == End::Stop && !stopped && G().Run_Active &&
                    w->Point_Index >= run.stop_at) {
                    main_->RunStopBtn->click();
                    stopped = true;
                }
                return !G().Run_Active;
            },
            300 * k_second);
        EXPECT_TRUE(ended) << "the run did not end";
        for (int i = 0; i < 8; ++i)
            step();
        EXPECT_EQ(stopped, run.end == End::Stop);
        const int32_t n = w->EXParameters.Points_Expected;
        if (run.end == End::Time) {
            EXPECT_EQ(w->EXParameters.Points_Received, n);
        } else {
            EXPECT_GT(w->EXParameters.Points_Received, 0);
            EXPECT_LT(w->EXParameters.Points_Received, n);
        }
        EXPECT_TRUE(w->Has_Data);
        EXPECT_TRUE(ui_.texts().isEmpty()) << ui_.texts().join(" | ").toStdString();
        return w;
    }

    TMainForm* main_ = nullptr;
    QTemporaryDir folder_;
};

// Saved and opened again, the run draws on its own axis and says nothing: the points are
// those of the records, not shown by number, and every figure comes back.
TEST_P(Ordinary_Runs, ReopensOnItsOwnAxisWithoutAWord) {
    const Ordinary_Run& run = GetParam();
    connect_instrument();
    TChild_ExpF* w = ran(run);
    ASSERT_NE(w, nullptr);
    const Shown before = shown_of(*w);
    EXPECT_EQ(before.x_label, run.x_label);

    TChild_ExpF* r = save_and_open_copy(folder_);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ui_.texts(), QStringList{"Open a data file"})
        << ui_.texts().join(" | ").toStdString();
    EXPECT_TRUE(r->Has_Data);
    const Shown after = shown_of(*r);
    EXPECT_EQ(after, before);
    // A file keeps a real in 15 significant digits.
    for (size_t i = 0; i < before.cpe.size(); ++i)
        EXPECT_NEAR(after.cpe[i], before.cpe[i], std::fabs(before.cpe[i]) * 1e-14) << i;
    EXPECT_FALSE(r->Points_By_Number);
    EXPECT_FALSE(r->Memo1->toPlainText().contains("[Point]"));
    if (run.tech != golb::Tech_CPE) return;
    // Raw Data on the opened file works the run's own figures out again from its samples.
    ASSERT_TRUE(r->RawData1->isEnabled());
    r->RawData1->trigger();
    EXPECT_EQ(ui_.texts(), QStringList{"Open a data file"});
    EXPECT_EQ(r->CPEParameters.Run_Results, before.cpe);
}

// Raw Data on the run's own window, then Processed Data: the samples as received are the
// curve, so the curve, its peaks and a CPE window's figures are those of the run.
TEST_P(Ordinary_Runs, RawDataThenProcessedGivesTheRunBack) {
    const Ordinary_Run& run = GetParam();
    connect_instrument();
    TChild_ExpF* w = ran(run);
    ASSERT_NE(w, nullptr);
    // The peaks as the run's end found them.
    const auto& ex = w->EXParameters;
    const int16_t peaks = ex.Peak_Count;
    const std::vector<int32_t> peak_points(w->Peak_Point.begin(), w->Peak_Point.begin() + 8);
    const Shown before = shown_of(*w);

    // A stopped run's popup follows its data at the next redraw, as the Part has it.
    if (run.end == End::Stop) w->FormShow();
    ASSERT_TRUE(w->RawData1->isEnabled());
    w->RawData1->trigger();
    EXPECT_TRUE(ui_.texts().isEmpty()) << ui_.texts().join(" | ").toStdString();
    w->Original1->trigger();
    EXPECT_TRUE(ui_.texts().isEmpty()) << ui_.texts().join(" | ").toStdString();
    const Shown after = shown_of(*w);
    EXPECT_EQ(after, before);
    EXPECT_EQ(after.cpe, before.cpe);
    // A stopped run was never searched for peaks; one searched at its end finds them again.
    if (run.end != End::Stop) {
        EXPECT_EQ(ex.Peak_Count, peaks);
        EXPECT_EQ(std::vector<int32_t>(w->Peak_Point.begin(), w->Peak_Point.begin() + 8),
                  peak_points);
    }
    if (run.tech != golb::Tech_CPE) return;
    // The report, the PDF and the file print the figures the run's summary showed.
    const auto& results = w->CPEParameters.Run_Results;
    EXPECT_EQ(summary_line(*w, "Charge (C) = "),
              "Charge (C) = " + instrument::CPE_Number(results[3]));
    EXPECT_EQ(summary_line(*w, "End I (A) = "),
              "End I (A) = " + instrument::CPE_Number(results[1]));
    EXPECT_EQ(summary_line(*w, "Net Charge (C) = "),
              "Net Charge (C) = " + instrument::CPE_Number(results[4]));
}

INSTANTIATE_TEST_SUITE_P(Families, Ordinary_Runs, testing::ValuesIn(k_runs),
                         [](const testing::TestParamInfo<Ordinary_Run>& info) {
                             return std::string(info.param.name);
                         });

// ---- the files of ordinary work --------------------------------------------------------------

// The messages and questions shown (dialog titles and file choices are not).
int said(const Scripted_Ui_Services& ui) {
    return ui.count(QStringLiteral("message")) + ui.count(QStringLiteral("question"));
}

class Ordinary_Files : public e2e::Sim_Run_Fixture {
public:
    void SetUp() override {
        Start_Program(nullptr);
        main_ = Forms().MainForm;
        ASSERT_TRUE(folder_.isValid());
        golb::Folders().WorkingDir = QFile::encodeName(folder_.path()).toStdString();
        connect_instrument();
    }

    QString path(const char* name) const { return folder_.path() + QLatin1Char('/') + name; }

    // File › Open of `name`; the window it opened in.
    TChild_ExpF* open(const QString& name) {
        ui_.files.push_back(name);
        file_commands::Open1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return Exp_Window(G().Active_Slot);
    }

    TMainForm* main_ = nullptr;
    QTemporaryDir folder_;
};

// A series' files saved automatically, the second subtracted from the first and the
// difference saved: each opens on the sweep's potentials without a word, the subtraction of two
// files of the same sweep is made, and Convert to Text and the overlay take all three without a
// word.
TEST_F(Ordinary_Files, ASeriesAndItsDifferenceOpenConvertAndOverlayWithoutAWord) {
    TChild_ExpF* w = new_window(golb::Tech_CV);
    ASSERT_NE(w, nullptr);
    short_cv(*w);
    Forms().CV_ParaF->from_CV_Values_to_Label();
    Forms().CV_ParaF->SBApplyClick();
    TMulRunF& options = *MulRunF();
    options.FormShow();
    ui_.folder = folder_.path();
    options.DirectoryListBox1Click();
    type_series(options, "2", "2", "1", QStringLiteral("Zn"));
    options.SBApply->click();
    ASSERT_TRUE(w->BetweenExp.Series_Armed);
    // Stirred in a quiet time before each run, the solution is back to bulk: the second
    // run's curve is the first's (a still one would start with a spike beyond the overlay's
    // scale, which the overlay rightly warns about).
    w->EXParameters.Quiet_Time = 2;
    w->BetweenExp.Stir = 1;
    ui_.clear();
    main_->RunStopBtn->click();
    ASSERT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
    finish_run();
    to_next_series_run();
    finish_run();
    EXPECT_EQ(said(ui_), 0) << ui_.texts().join(" | ").toStdString();
    const int32_t n = w->EXParameters.Points_Expected;
    const std::vector<int32_t> x = first_of(w->X_Data, static_cast<size_t>(n) + 1);
    ASSERT_TRUE(QFileInfo::exists(path("Zn0001.CV0")));
    ASSERT_TRUE(QFileInfo::exists(path("Zn0002.CV0")));
    w->EXParameters.Unsaved = false;
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Each of the series' files opens on its own axis.
    std::vector<std::vector<int32_t>> raws;
    for (const char* name : {"Zn0001.CV0", "Zn0002.CV0"}) {
        SCOPED_TRACE(name);
        ui_.clear();
        TChild_ExpF* r = open(path(name));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(said(ui_), 0) << ui_.texts().join(" | ").toStdString();
        EXPECT_FALSE(r->Points_By_Number);
        EXPECT_EQ(r->X_Label, k_potential);
        EXPECT_EQ(first_of(r->X_Data, static_cast<size_t>(n) + 1), x);
        raws.push_back(first_of(r->Raw_Data, static_cast<size_t>(n) + 1));
        r->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The second subtracted from the first, saved, opened again.
    TChild_ExpF* first = open(path("Zn0001.CV0"));
    ASSERT_NE(first, nullptr);
    ui_.clear();
    ui_.files.push_back(path("Zn0002.CV0"));
    main_->FileSubtraction1Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(said(ui_), 0) << ui_.texts().join(" | ").toStdString();
    EXPECT_TRUE(first->Memo1->toPlainText().contains(QStringLiteral("Done :File Subtraction")));
    EXPECT_FALSE(first->Points_By_Number);
    EXPECT_EQ(first_of(first->X_Data, static_cast<size_t>(n) + 1), x);
    for (int32_t i = 0; i <= n; ++i)
        ASSERT_EQ(first->Raw_Data[static_cast<size_t>(i)],
                  raws[0][static_cast<size_t>(i)] - raws[1][static_cast<size_t>(i)])
            << i;
    ASSERT_TRUE(file_commands::SaveFile_and_Add_FN_to_the_Menu(
        *first, QFile::encodeName(path("diff.CV0")).toStdString()));
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui_.clear();
    TChild_ExpF* diff = open(path("diff.CV0"));
    ASSERT_NE(diff, nullptr);
    EXPECT_EQ(said(ui_), 0) << ui_.texts().join(" | ").toStdString();
    EXPECT_FALSE(diff->Points_By_Number);
    EXPECT_EQ(diff->X_Label, k_potential);
    EXPECT_EQ(first_of(diff->X_Data, static_cast<size_t>(n) + 1), x);
    close_windows();

    // Convert to Text of the three: nothing to ask, all converted.
    const QStringList names = {"Zn0001.CV0", "Zn0002.CV0", "diff.CV0"};
    ui_.clear();
    convert_to_text(folder_.path(), names);
    EXPECT_EQ(said(ui_), 0) << ui_.texts().join(" | ").toStdString();
    for (const char* out : {"Zn0001_CV.dat", "Zn0002_CV.dat", "diff_CV.dat"})
        EXPECT_TRUE(QFileInfo::exists(path(out))) << out;

    // The overlay: the first as its base, the others added.
    ui_.clear();
    with_overlay(folder_.path(), [&](TOverlayF& overlay, TOSetopF& setup) {
        select_named(setup.FileListBox1, {names[0]});
        setup.NewBtClick();
        select_named(setup.FileListBox1, names.mid(1));
        setup.AddBtClick();
        EXPECT_EQ(overlay.S.OL_Count, 3);
    });
    EXPECT_EQ(said(ui_), 0) << ui_.texts().join(" | ").toStdString();
}

// A sequence step's file opens on its sweep's potentials without a word.
TEST_F(Ordinary_Files, ASequenceStepsFileOpensWithoutAWord) {
    TChild_ExpF* w = new_window(golb::Tech_CV);
    ASSERT_NE(w, nullptr);
    short_cv(*w);
    Forms().CV_ParaF->from_CV_Values_to_Label();
    Forms().CV_ParaF->SBApplyClick();
    TSqn_RunF& seq = *Forms().Sqn_RunF;
    main_->Show_New_Sequence();
    seq.show();
    ui_.folder = folder_.path();
    seq.DirectoryListBox1Click();
    seq.ED_FN->setText(QStringLiteral("Step"));
    ui_.clear();
    seq.RunStopBtn->click();
    run_sequence_step();
    EXPECT_EQ(said(ui_), 0) << ui_.texts().join(" | ").toStdString();
    const QString file = path("Step_1_0001.CV0");
    ASSERT_TRUE(QFileInfo::exists(file))
        << QDir(folder_.path()).entryList().join(" ").toStdString();
    const int32_t n = w->EXParameters.Points_Expected;
    const std::vector<int32_t> x = first_of(w->X_Data, static_cast<size_t>(n) + 1);
    const std::vector<int32_t> raw = first_of(w->Raw_Data, static_cast<size_t>(n) + 1);
    seq.Bt_Exit->click();
    close_windows();

    ui_.clear();
    TChild_ExpF* r = open(file);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(said(ui_), 0) << ui_.texts().join(" | ").toStdString();
    EXPECT_FALSE(r->Points_By_Number);
    EXPECT_EQ(r->X_Label, k_potential);
    EXPECT_EQ(first_of(r->X_Data, static_cast<size_t>(n) + 1), x);
    EXPECT_EQ(first_of(r->Raw_Data, static_cast<size_t>(n) + 1), raw);
}

// ---- a dialog's RUN with valid values typed -----------------------------------------------

// RUN in a window's technique dialog with valid values typed runs exactly those values: the
// window's record, the records the instrument received and (with Auto Save over a used
// number, replaced after a Yes) the saved file hold them, the dialog closes and the window
// runs in front; also when another window came in front under the open dialog. The other
// window keeps its own values.
TEST_F(Ordinary_Files, ADialogsRunRunsTheValuesTyped) {
    struct Case {
        const char* name;
        bool behind;    // another window comes in front while the dialog is open
        bool auto_save; // a series of one run saved over a file already there
        bool unsaved;   // the window holds an unsaved run, saved first after a Yes
    };
    const Case cases[] = {
        {"in front", false, false, false},
        {"behind another window", true, false, false},
        {"Auto Save", false, true, false},
        {"Auto Save, behind another window", true, true, false},
        {"an unsaved run saved first", false, false, true},
        {"an unsaved run saved first, behind another window", true, false, true},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TChild_ExpF* w = new_window(golb::Tech_CV);
        ASSERT_NE(w, nullptr);
        short_cv(*w);
        TCV_ParaF& cv = *Forms().CV_ParaF;
        cv.from_CV_Values_to_Label();
        cv.SBApplyClick();
        const QString before_run = path("before.CV0");
        if (c.unsaved) {
            main_->RunStopBtn->click();
            finish_run();
            ASSERT_TRUE(w->Has_Data && w->EXParameters.Unsaved);
        }
        TChild_ExpF* other = new_window(golb::Tech_CV);
        ASSERT_NE(other, nullptr);
        short_cv(*other);
        cv.from_CV_Values_to_Label();
        cv.SBApplyClick();
        const int16_t other_switch = other->CVParameters.E_Switch1;
        const QString saved = path("Zn0001.CV0");
        if (c.auto_save) {
            QFile f(saved);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("earlier");
            f.close();
            w->BetweenExp.Auto_Save = true;
            w->BetweenExp.Series_Armed = true;
            w->BetweenExp.Runs = 1;
            w->BetweenExp.Start_Run_Number = 1;
            w->BetweenExp.Base_Name = "Zn";
        }
        main_->Activate_Window(w->Slot);
        const int16_t typed = static_cast<int16_t>(200 + 10 * ++row);
        ui_.clear();
        ui_.answers = {Answer::Yes}; // save the unsaved run; replace the file there
        if (c.unsaved) ui_.files.push_back(before_run);
        const size_t first = sim_->received().size();
        ui_.on_modal = [&](QDialog& d) {
            EXPECT_EQ(&d, &cv);
            cv.show();
            if (c.behind) main_->Activate_Window(other->Slot);
            cv.EdCVE2->setText(QString::number(typed));
            cv.RunStopBtn->click();
            return 0;
        };
        main_->ChangeParameters1Click();
        ui_.on_modal = nullptr;
        ASSERT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
        EXPECT_EQ(ui_.count(QStringLiteral("question")), c.auto_save || c.unsaved ? 1 : 0)
            << ui_.texts().join(" | ").toStdString();
        EXPECT_FALSE(cv.isVisible());
        EXPECT_EQ(G().Run_Slot, w->Slot);
        EXPECT_EQ(G().Active_Slot, w->Slot);
        EXPECT_EQ(w->CVParameters.E_Switch1, typed);
        EXPECT_EQ(w->EXParameters.Points_Expected, 2 * typed);
        EXPECT_EQ(other->CVParameters.E_Switch1, other_switch);
        finish_run();
        EXPECT_EQ(w->EXParameters.Points_Received, 2 * typed);
        // What the instrument received is built from the window's record as it stands.
        // What the instrument received is built from the window's record as it stands (a
        // series' end sets the purge and stirrer back).
        std::vector<std::string> expected = {"Init_Cond_New", "CV_Wave",        "CV_Data",
                                             "TFunc_Stop",    "TFunc_MS_Start", "Cell_On_New",
                                             "Tline_ld",      "Tline_go"};
        if (c.auto_save) expected.push_back("Set_Purge_and_Stir");
        std::vector<const char*> names_sent;
        for (const std::string& name : expected)
            names_sent.push_back(name.c_str());
        EXPECT_EQ(e2e::Record_Names(*sim_, *w, first, names_sent), expected);
        if (c.auto_save) {
            App_Globals g;
            Exp_Data back;
            ASSERT_TRUE(
                ecfiles::Read_Data_File(QFile::encodeName(saved).toStdString(), back, g, 1).ok);
            EXPECT_EQ(back.CVParameters.E_Switch1, typed);
            EXPECT_EQ(back.EXParameters.Points_Expected, 2 * typed);
            QFile::remove(saved);
        }
        if (c.unsaved) {
            // The run saved before holds the values it ran.
            App_Globals g;
            Exp_Data back;
            ASSERT_TRUE(
                ecfiles::Read_Data_File(QFile::encodeName(before_run).toStdString(), back, g, 1)
                    .ok);
            EXPECT_EQ(back.CVParameters.E_Switch1, 300);
            EXPECT_EQ(back.EXParameters.Points_Received, 600);
            QFile::remove(before_run);
        }
        close_windows();
    }
}

// ---- the questions of ordinary starts ---------------------------------------------------------

// The run start asks about unsaved data only where a start would hide a run the user never
// saved and nothing replaces it by design. The ordinary starts around that rule ask nothing:
// a new window, a window whose run was saved, a series' next run, a sequence's step, a series
// saving its runs under fresh numbers. On an ordinary start over an unsaved run each answer
// does what it says: Yes saves the run, then runs; No runs without saving; Cancel runs nothing
// and keeps the run.
TEST_F(Ordinary_Files, OrdinaryStartsAskOnlyAboutAnUnsavedRun) {
    const QString loss = QStringLiteral("CW1 - Do you wish to save this data file?");
    // A short CV (0 -> 300 -> 0 mV at 200 mV/s, 1 mV a point: 600 points), applied.
    const auto window = [&] {
        TChild_ExpF* w = new_window(golb::Tech_CV);
        if (!w) return w;
        short_cv(*w);
        Forms().CV_ParaF->from_CV_Values_to_Label();
        Forms().CV_ParaF->SBApplyClick();
        return w;
    };
    const auto run = [&](TChild_ExpF& w) {
        main_->RunStopBtn->click();
        if (!G().Run_Active) return;
        EXPECT_EQ(G().Run_Slot, w.Slot);
        finish_run();
    };
    // Marks the run the window holds apart from a new run's.
    const auto mark = [](TChild_ExpF& w) { w.Y_Data[10] = w.Raw_Data[10] = 4321; };
    const auto unsaved_run = [&] {
        TChild_ExpF* w = window();
        if (!w) return w;
        run(*w);
        EXPECT_TRUE(w->Has_Data && w->EXParameters.Unsaved);
        mark(*w);
        return w;
    };
    const auto series_files = [&] {
        QStringList names = QDir(folder_.path()).entryList(QDir::Files);
        names.removeIf([](const QString& n) { return !n.startsWith(QLatin1String("Fresh")); });
        return names;
    };

    struct Case {
        const char* name;
        std::deque<Answer> answers;
        int questions; // data-loss questions asked
        bool runs;     // the last start ran
    };
    const auto check = [&](const Case& c, TChild_ExpF& w, int32_t points) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ui_.count(QStringLiteral("question")), c.questions)
            << ui_.texts().join(" | ").toStdString();
        EXPECT_EQ(ui_.texts().count(loss), c.questions) << ui_.texts().join(" | ").toStdString();
        EXPECT_EQ(ui_.count(QStringLiteral("message")), 0) << ui_.texts().join(" | ").toStdString();
        EXPECT_FALSE(G().Run_Active);
        EXPECT_TRUE(w.Has_Data);
        EXPECT_EQ(w.EXParameters.Points_Received, points);
        EXPECT_EQ(w.Y_Data[10] == 4321, !c.runs) << "the earlier run's data";
    };

    {
        const Case c{"a new window", {}, 0, true};
        TChild_ExpF* w = window();
        ASSERT_NE(w, nullptr);
        ui_.clear();
        run(*w);
        check(c, *w, 600);
        close_windows();
    }
    {
        const Case c{"a window whose run was saved", {}, 0, true};
        TChild_ExpF* w = unsaved_run();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(file_commands::SaveFile_and_Add_FN_to_the_Menu(
            QFile::encodeName(path("saved.CV0")).toStdString()));
        ASSERT_FALSE(w->EXParameters.Unsaved);
        ui_.clear();
        run(*w);
        check(c, *w, 600);
        close_windows();
    }
    {
        // Without Auto Save: the second run replaces the first, unsaved, by design.
        const Case c{"a series' next run", {}, 0, true};
        TChild_ExpF* w = window();
        ASSERT_NE(w, nullptr);
        w->BetweenExp.Series_Armed = true;
        w->BetweenExp.Runs = 2;
        w->BetweenExp.Delay = 2;
        ui_.clear();
        main_->RunStopBtn->click();
        ASSERT_TRUE(G().Run_Active);
        sequencer();
        to_next_series_run();
        mark(*w);
        ASSERT_TRUE(G().Run_Active);
        ASSERT_EQ(w->BetweenExp.Run_Counter, 1);
        finish_run();
        check(c, *w, 600);
        close_windows();
    }
    {
        // The question of a new sequence is the sequence's own, answered No; its step then
        // replaces the unsaved run without another.
        const Case c{"a sequence's step", {Answer::No}, 1, true};
        TChild_ExpF* w = unsaved_run();
        ASSERT_NE(w, nullptr);
        TSqn_RunF& seq = *Forms().Sqn_RunF;
        ui_.clear();
        ui_.answers = c.answers;
        main_->Sq_Run_New_Method();
        seq.show();
        ui_.folder = folder_.path();
        seq.DirectoryListBox1Click();
        seq.ED_FN->setText(QStringLiteral("Step"));
        seq.RunStopBtn->click();
        run_sequence_step();
        check(c, *w, 600);
        EXPECT_TRUE(QFileInfo::exists(path("Step_1_0001.CV0")));
        seq.Bt_Exit->click();
        close_windows();
    }
    {
        // Auto Save under numbers no file has: a new window's series, then the same window
        // (its run saved by the series) again under the next number.
        const Case c{"Auto Save with fresh numbers", {}, 0, true};
        TChild_ExpF* w = window();
        ASSERT_NE(w, nullptr);
        w->BetweenExp.Auto_Save = true;
        w->BetweenExp.Runs = 1;
        w->BetweenExp.Base_Name = "Fresh";
        w->BetweenExp.Start_Run_Number = 1;
        ui_.clear();
        run(*w);
        check(c, *w, 600);
        ASSERT_FALSE(w->EXParameters.Unsaved);
        w->BetweenExp.Start_Run_Number = 2;
        mark(*w);
        run(*w);
        check(c, *w, 600);
        EXPECT_EQ(series_files(), (QStringList{"Fresh0001.CV0", "Fresh0002.CV0"}));
        close_windows();
    }
    // An ordinary start without Auto Save over an unsaved run: each answer.
    const Case answered[] = {
        {"an unsaved run, Yes", {Answer::Yes}, 1, true},
        {"an unsaved run, No", {Answer::No}, 1, true},
        {"an unsaved run, Cancel", {Answer::Cancel}, 1, false},
    };
    for (const Case& c : answered) {
        TChild_ExpF* w = unsaved_run();
        ASSERT_NE(w, nullptr);
        const std::vector<int32_t> before = w->Y_Data;
        const QString kept = path("kept.CV0");
        QFile::remove(kept);
        ui_.clear();
        ui_.answers = c.answers;
        ui_.files = {kept}; // where Yes saves the run
        run(*w);
        check(c, *w, 600);
        EXPECT_TRUE(w->EXParameters.Unsaved);
        if (c.answers.front() == Answer::Cancel) {
            EXPECT_EQ(w->Y_Data, before);
        }
        // Yes saved the run that was there before the new one.
        ASSERT_EQ(QFileInfo::exists(kept), c.answers.front() == Answer::Yes) << c.name;
        if (c.answers.front() == Answer::Yes) {
            App_Globals g;
            Exp_Data back;
            ASSERT_TRUE(
                ecfiles::Read_Data_File(QFile::encodeName(kept).toStdString(), back, g, 1).ok);
            EXPECT_EQ(back.EXParameters.Points_Received, 600);
            EXPECT_EQ(back.Raw_Data[10], 4321);
        }
        close_windows();
    }
}

// ---- File › Save ------------------------------------------------------------------------------

// File › Save over a file that is there replaces it whole (a reader of the old file keeps
// reading it) and keeps its permission bits; to a new name it makes the file. Either way
// nothing is said, the file reads back as the window's run, and the folder's other entries
// stay: a running process's temporary file, files named nearly like one, another file.
TEST_F(Ordinary_Files, FileSaveReplacesWholeKeepsPermissionsAndLeavesTheFolder) {
    TChild_ExpF* w = new_window(golb::Tech_CV);
    ASSERT_NE(w, nullptr);
    short_cv(*w);
    Forms().CV_ParaF->from_CV_Values_to_Label();
    Forms().CV_ParaF->SBApplyClick();
    main_->RunStopBtn->click();
    finish_run();
    ASSERT_TRUE(w->Has_Data && w->EXParameters.Unsaved);
    const std::vector<int32_t> raw = first_of(w->Raw_Data, 601);

    const QStringList others = {
        QStringLiteral(".qv%1-1.tmp").arg(::getppid()), // a save under way in a running process
        QStringLiteral(".qvabc.tmp"), QStringLiteral(".qv123.tmp"), QStringLiteral("notes.txt")};
    for (const QString& name : others) {
        QFile f(path(name.toLatin1().constData()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("theirs");
    }
    const QString there = path("there.CV0");
    {
        QFile f(there);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old bytes");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(there).constData(), 0640), 0);
    QFile held(there);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly)); // opened before the save

    const struct {
        const char* name;
        QString file;
        mode_t mode; // 0: a new file's
    } saves[] = {
        {"over a file that is there", there, 0640},
        {"to a new name", path("new.CV0"), 0},
    };
    for (const auto& save : saves) {
        SCOPED_TRACE(save.name);
        w->EXParameters.Unsaved = true;
        ui_.clear();
        ui_.files.push_back(save.file);
        file_commands::Save1Click();
        EXPECT_EQ(said(ui_), 0) << ui_.texts().join(" | ").toStdString();
        EXPECT_TRUE(G().Save_OK);
        EXPECT_FALSE(w->EXParameters.Unsaved);
        App_Globals g;
        Exp_Data back;
        ASSERT_TRUE(
            ecfiles::Read_Data_File(QFile::encodeName(save.file).toStdString(), back, g, 1).ok);
        EXPECT_EQ(back.EXParameters.Points_Received, 600);
        EXPECT_EQ(first_of(back.Raw_Data, 601), raw);
        if (save.mode != 0) {
            EXPECT_EQ(QFileInfo(save.file).permissions(),
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                          QFileDevice::WriteUser | QFileDevice::ReadGroup);
        }
    }
    EXPECT_EQ(held.readAll(), QByteArray("old bytes"));
    QStringList expected = others;
    expected << QStringLiteral("there.CV0") << QStringLiteral("new.CV0");
    expected.sort();
    QStringList names = QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    EXPECT_EQ(names, expected);
    close_windows();
}

} // namespace
