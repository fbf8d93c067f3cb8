// The step and electrolysis techniques (CA, MCCA, DCPA, CPE) from their dialog's Apply and
// the RUN button to the end of the run, against the simulated instrument on its manual
// clock: the records in order, every sample the instrument sent in the window's arrays,
// the run's end (its time, or a CPE end condition as the cell reaches it), and the data
// saved and opened again with its time axis and peaks.
#include "datafiles/File_Commands.h"
#include "instrument/TLX_LinkF.h"
#include "instrument/command_catalog.h"
#include "instrument/receiver.h"
#include "records/app_globals.h"
#include "records/golb_var.h"
#include "records/technique_table.h"
#include "sim_instrument.h"
#include "sim_run_fixture.h"
#include "techniques/TCA_ParaF.h"
#include "techniques/TCPE_ParaF.h"
#include "techniques/TDCPA_ParaF.h"
#include "techniques/TMCCA_ParaF.h"
#include "workspace/App_Forms.h"
#include "workspace/Main_Widgets.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TMainForm.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

using instrument::Instr;
using sim::k_millisecond;
using sim::k_second;
using sim::Nanos;

namespace {

// The data the instrument sent, in order, each packet once.
struct Sent_Samples {
    std::vector<int32_t> ch1, ch2;
};

// Walks the instrument's outgoing messages in order, keeps those whose first byte is 255, and
// parses the rest of each message with the technique's packet layout. Only a packet whose index
// equals the one just taken is dropped as a repeat. Channel 2 is parsed only when the technique
// has a second channel.
Sent_Samples sent_samples(const std::vector<sim::Message>& sent, int16_t tech) {
    Sent_Samples out;
    const auto layout = instrument::layout_of(tech);
    const bool two = technique::has(tech, technique::Second_Channel);
    int previous = -1;
    for (const auto& m : sent) {
        if (m.empty() || m[0] != 255) continue;
        instrument::Link_Buf buf;
        // The length excludes the leading 255 marker, so the buffer holds only the packet body
        // that parse_data_packet reads.
        buf.Link_Len = static_cast<int32_t>(m.size() - 1);
        std::copy(m.begin() + 1, m.end(), buf.Bytes.begin());
        instrument::DataPacket p;
        // A 255 message that does not parse under this layout adds nothing and leaves `previous`
        // unchanged.
        if (!instrument::parse_data_packet(buf, layout, two, p)) continue;
        if (p.index == previous) continue;
        previous = p.index;
        out.ch1.insert(out.ch1.end(), p.ch1.begin(), p.ch1.end());
        out.ch2.insert(out.ch2.end(), p.ch2.begin(), p.ch2.end());
    }
    return out;
}

// The names these runs may send.
const char* const k_names[] = {
    "Init_Cond_New",
    "Init_Cond_New_C2",
    "CA_MCCA_Wave",
    "DA_CA_MCCA_Data",
    "CPE_Data",
    "DCPA_Data",
    "TFunc_Stop",
    "TFunc_CPE_Stop",
    "TFunc_MS_Start",
    "Cell_On_New",
    "CPE_Aux_Ref_ON",
    "CPE_W1_On",
    "MCCA_W1_On",
    "Set_Alarm_QT",
    "Tline_QT",
    "Tline_ld",
    "Tline_ld_CPE",
    "Tline_ld_DCPA",
    "Tline_go",
    "EC_Abort_New",
    "CPE_Abort_New",
    "CPE_Exit_on_Condition",
    "Cell_Off_New",
    "FW_Ver_N",
    "BP_C2",
    "BP_Run",
    "Set_Bk_Pan_Relays",
    "Set_Alarm_PTKSCA_QT_Start",
    "Set_Alarm_PTKSCA_QT_End",
    "Tline_PTKSCA_go",
    "Set_Purge_and_Stir",
    "COL_LED_ON",
    "RDE_Purge_Off",
    "RDE_RPM",
};

// The program starts with its own main form, and the working folder points at a temporary folder.
// Saved data therefore lands in folder_, which is removed with the fixture.
class Step_Runs : public e2e::Sim_Run_Fixture {
public:
    void SetUp() override {
        Start_Program(nullptr);
        main_ = Forms().MainForm;
        ASSERT_TRUE(folder_.isValid());
        // encodeName gives the folder path in the local 8-bit encoding that the std::string
        // working folder holds.
        golb::Folders().WorkingDir = QFile::encodeName(folder_.path()).toStdString();
    }

    // This uses EXPECT rather than ASSERT because the helper returns a value. A failed Create_New
    // still returns whatever window the active slot holds, and callers ASSERT it is not null.
    TChild_ExpF* new_window(int16_t tech) {
        EXPECT_TRUE(main_->Create_New(tech, false, ""));
        return Exp_Window(G().Active_Slot);
    }

    // Clicking the RUN/Stop button takes the same path as the user, so the run is started by the
    // main form and not called directly.
    void press_run() { main_->RunStopBtn->click(); }

    // The records of the run by name, from `from` on.
    std::vector<std::string> record_names(TChild_ExpF& w, size_t from) {
        // Only records whose names are in k_names are matched. `from` is the count of received
        // records taken before RUN, so set-up records are left out.
        return e2e::Record_Names(*sim_, w, from, {std::begin(k_names), std::end(k_names)});
    }

    // Every sample sent is in the window, in order (channel 1 as received, shown by Sign).
    void expect_samples_in_window(TChild_ExpF& w, const Sent_Samples& sent, size_t n) {
        // A failed ASSERT here returns from this helper only; the calling test carries on with its
        // later checks.
        ASSERT_GE(sent.ch1.size(), n);
        int mismatches = 0;
        // Both Recv_Data and Raw_Data must equal channel 1. The loop stops after five mismatches
        // so that one shifted index does not flood the output.
        for (size_t i = 0; i < n && mismatches < 5; ++i)
            if (w.Recv_Data[i] != sent.ch1[i] || w.Raw_Data[i] != sent.ch1[i]) {
                ++mismatches;
                ADD_FAILURE() << "index " << i << ": sent " << sent.ch1[i] << ", receiver_state "
                              << w.Recv_Data[i] << ", Raw " << w.Raw_Data[i];
            }
    }

    // Saved, and a copy opened into a window of its own: the time axis, labels, data and
    // peaks come back.
    void save_and_reopen(TChild_ExpF& w, int32_t n) {
        // Points run from index 0 to n, so a run of n points holds n + 1 samples; for CA's 1020
        // points, 1021 values are compared.
        const size_t count = static_cast<size_t>(n) + 1;
        const std::vector<int32_t> x(w.X_Data.begin(), w.X_Data.begin() + count);
        const std::vector<int32_t> raw(w.Raw_Data.begin(), w.Raw_Data.begin() + count);
        const std::string x_label = w.X_Label;
        w.EXParameters.Peak_Shape = 0; // peaks are kept where there is peak work
        w.EXParameters.Peak_Count = 1;
        // n / 2 lies inside the data, for example 150 for DCPA's 300 points, and 321 is a height
        // that can be recognised after reopening.
        w.Peak_Point[1] = n / 2;
        w.Peak_Height[1] = 321;
        TChild_ExpF* r = save_and_open_copy(folder_);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->EXParameters.Tech, w.EXParameters.Tech);
        EXPECT_EQ(r->EXParameters.Points_Expected, n);
        EXPECT_EQ(std::vector<int32_t>(r->X_Data.begin(), r->X_Data.begin() + count), x);
        EXPECT_EQ(r->X_Min, 0);
        // The reopened axis is expected to span 0 to n, for example 0 to 1020 for CA.
        EXPECT_EQ(r->X_Max, n);
        EXPECT_EQ(r->X_Label, x_label);
        EXPECT_EQ(std::vector<int32_t>(r->Raw_Data.begin(), r->Raw_Data.begin() + count), raw);
        EXPECT_EQ(r->EXParameters.Peak_Count, 1);
        EXPECT_EQ(r->Peak_Point[1], n / 2);
        EXPECT_EQ(r->Peak_Height[1], 321);
        EXPECT_TRUE(r->Has_Data);
        // The open dialog's title is the only text the scripted services may have seen; any
        // warning during save or open would add entries.
        EXPECT_EQ(ui_.texts(), QStringList{"Open a data file"})
            << ui_.texts().join(" | ").toStdString();
    }

    QTemporaryDir folder_;
    TMainForm* main_ = nullptr;
};

// ---- runs to their time -----------------------------------------------------------------------

struct Timed_Run {
    const char* name;
    int16_t tech;
    // Sets the dialog's controls (the test then applies them).
    std::function<void()> set;
    // This is the window's expected point count after Apply, one fewer than the samples sent.
    int32_t points;
    const char* x_label;
    // These are the exact names, in order, of the known records the instrument received from RUN
    // on.
    std::vector<std::string> records;
};

// Lets gtest print a failing parameter by its name instead of its bytes.
void PrintTo(const Timed_Run& r, std::ostream* os) {
    *os << r.name;
}

class Timed_Runs : public Step_Runs, public testing::WithParamInterface<Timed_Run> {};

// The point counts follow from time over sample period. CA takes 1000 + 20 ms at 1 ms per point
// for 1020 points. MCCA takes 20 + 10 ms at 50 us for 600. DCPA takes 30 s at 0.1 s for 300, and
// CPE takes 20 s at 0.2 s for 100.
const Timed_Run k_timed_runs[] = {
    {"CA",
     golb::Tech_CA,
     [] {
         TCA_ParaF& d = *Forms().CA_ParaF;
         d.EdCAE0->setText("0");
         d.EdCAE1->setText("600");
         d.EdCAE2->setText("0");
         d.EdCAT1->setText("1000");
         d.EdCAT2->setText("15"); // stored as 20
         d.QuiteTime->setText("1");
         d.CB_MdataPoints->setCurrentIndex(0); // 1 ms
         d.CB_CR->setCurrentIndex(2);          // 1 mA: the step's first currents fit
     },
     1020,
     "Time (mSec)",
     {"Init_Cond_New", "CA_MCCA_Wave", "DA_CA_MCCA_Data", "TFunc_Stop", "TFunc_MS_Start",
      "Cell_On_New", "Set_Alarm_QT", "Tline_QT", "Tline_go", "Tline_ld", "Tline_go"}},
    {"MCCA",
     golb::Tech_MCCA,
     [] {
         TMCCA_ParaF& d = *Forms().MCCA_ParaF;
         d.EdMCCAE1->setText("600");
         d.EdMCCAE2->setText("0");
         d.EdMCCAT1->setText("20");
         d.EdMCCAT2->setText("10");
         d.CB_C2SameE1->setChecked(false);
         // With channel 2 not following E1, it gets its own potential, and the run sends
         // "Init_Cond_New_C2".
         d.EDMCCA_C2E->setText("500");
         d.CB_MdataPoints->setCurrentIndex(0); // 20 us, raised to 50 us
         d.CB_CR->setCurrentIndex(1);          // 10 mA: the step's first currents fit
         d.CB_C2CR->setCurrentIndex(1);
     },
     600,
     "Time (mSec)",
     {"Init_Cond_New", "Init_Cond_New_C2", "CA_MCCA_Wave", "DA_CA_MCCA_Data", "TFunc_Stop",
      "Set_Alarm_PTKSCA_QT_Start", "Set_Alarm_PTKSCA_QT_End", "TFunc_MS_Start", "Cell_On_New",
      "Tline_ld", "Tline_go"}},
    {"DCPA",
     golb::Tech_DCPA,
     [] {
         TDCPA_ParaF& d = *Forms().DCPA_ParaF;
         d.EdBEE1->setText("600");
         d.EdTL->setText("30");
         d.CB_TU->setCurrentIndex(1);
         d.CbDR->setCurrentIndex(8); // 0.1 sec
     },
     300,
     "Time (Sec)",
     {"Init_Cond_New", "DCPA_Data", "TFunc_Stop", "TFunc_MS_Start", "Cell_On_New", "Tline_ld_DCPA",
      "Tline_go"}},
    {"CPE",
     golb::Tech_CPE,
     [] {
         TCPE_ParaF& d = *Forms().CPE_ParaF;
         d.EdBEE1->setText("600");
         d.EdTL->setText("20");
         d.CB_TU->setCurrentIndex(1);
         d.CbDR->setCurrentIndex(7); // 0.2 sec
     },
     100,
     "Time (Sec)",
     {"Init_Cond_New", "CPE_Data", "TFunc_CPE_Stop", "TFunc_MS_Start", "CPE_Aux_Ref_ON",
      "CPE_W1_On", "Tline_ld_CPE", "Tline_go"}},
};

TEST_P(Timed_Runs, RunToItsEndSaveAndReopen) {
    const Timed_Run& run = GetParam();
    connect_instrument();
    TChild_ExpF* w = new_window(run.tech);
    ASSERT_NE(w, nullptr);
    TPara_Dialog* dialog = TPara_Dialog::Of(run.tech);
    ASSERT_NE(dialog, nullptr);
    // The window's record is loaded into the dialog first, so controls that `set` leaves alone
    // keep the window's values when Apply writes them back.
    dialog->Values_to_Label();
    run.set();
    dialog->SBApplyClick();
    ASSERT_TRUE(G().Para_OK) << ui_.texts().join(" | ").toStdString();
    EXPECT_EQ(w->EXParameters.Points_Expected, run.points);
    EXPECT_EQ(w->X_Label, run.x_label);
    // The record count before RUN marks where this run's records begin for record_names.
    const size_t first = sim_->received().size();
    press_run();
    ASSERT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
    sequencer();
    // The run may take up to 120 simulated seconds on the manual clock before the test gives up.
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 120 * k_second));
    // Eight more steps give late messages a chance to arrive, so the counts below would catch
    // anything sent after the end.
    for (int i = 0; i < 8; ++i)
        step();

    const size_t n = static_cast<size_t>(run.points) + 1;
    const Sent_Samples sent = sent_samples(sim_->sent(), run.tech);
    // Timed runs must send exactly n samples, no more.
    ASSERT_EQ(sent.ch1.size(), n);
    EXPECT_EQ(w->Point_Index, run.points);
    EXPECT_EQ(w->EXParameters.Points_Received, run.points);
    expect_samples_in_window(*w, sent, n);
    if (run.tech == golb::Tech_MCCA) {
        ASSERT_EQ(sent.ch2.size(), n);
        // Channel 2's received data sits in Aux_Data_2 under the window's slot number.
        const auto& received = G().Aux_Data_2[static_cast<size_t>(w->Slot)];
        ASSERT_GE(received.size(), n);
        int mismatches = 0;
        for (size_t i = 0; i < n && mismatches < 5; ++i)
            if (received[i] != -sent.ch2[i] && received[i] != sent.ch2[i]) {
                ++mismatches;
                ADD_FAILURE() << "channel 2, index " << i;
            }
        EXPECT_NE(sent.ch2, sent.ch1); // channel 2 held its own potential
    }
    EXPECT_TRUE(sim_->protocol_errors().empty());
    EXPECT_EQ(w->Panel(1), "End of Run");
    EXPECT_TRUE(w->Has_Data);
    EXPECT_FALSE(sim_->state().channel[0].cell_on);
    EXPECT_EQ(record_names(*w, first), run.records);
    save_and_reopen(*w, run.points);
}

INSTANTIATE_TEST_SUITE_P(Techniques, Timed_Runs, testing::ValuesIn(k_timed_runs),
                         [](const testing::TestParamInfo<Timed_Run>& info) {
                             return std::string(info.param.name);
                         });

// ---- CPE end conditions
// --------------------------------------------------------------------------

// The simulated cell oxidises its couple at 600 mV; the current falls as the couple near the
// electrode is used up (about 12 uA after 1 s, 3 uA after 16 s) and the charge grows.
struct End_Condition {
    const char* name;
    std::function<void(TCPE_ParaF&)> set;
    // These are the bits expected in End_Flags after Apply: 1 for minimum current, 2 for ratio and
    // 4 for charge.
    int16_t flags;
    // The text that the run's end must write into the window's log.
    const char* log_text;
    // True for the sample that meets the condition.
    std::function<bool(const TChild_ExpF&, int32_t k)> met;
};

void PrintTo(const End_Condition& c, std::ostream* os) {
    *os << c.name;
}

class CPE_End_Conditions : public Step_Runs, public testing::WithParamInterface<End_Condition> {};

const End_Condition k_end_conditions[] = {
    {"MinimumCurrent",
     [](TCPE_ParaF& d) {
         d.CBMCL->click();
         d.EdMCL->setText("3");
         d.CB_CLU->setCurrentIndex(1); // uA
     },
     1, "End Run - Minimum Current Limit",
     [](const TChild_ExpF& w, int32_t k) {
         // This holds once the current falls to the limit in counts; with 3 uA, the cell described
         // above gets there near 16 s.
         return std::abs(w.Raw_Data[static_cast<size_t>(k)]) <= w.CPEParameters.Min_Current_Counts;
     }},
    {"Ratio",
     [](TCPE_ParaF& d) {
         d.CBRio->click();
         d.EdRio->setText("400");
     },
     2, "End Run - Current Ratio (end/initial)",
     [](const TChild_ExpF& w, int32_t k) {
         // The ratio is in thousandths: 400 means the end current is at most 0.4 of
         // Initial_Current. For example, an initial 1000 counts is met at 400.
         return k >= 2 && std::abs(w.Raw_Data[static_cast<size_t>(k)]) <=
                              400 * w.CPEParameters.Initial_Current / 1000.0;
     }},
    {"Charge",
     [](TCPE_ParaF& d) {
         d.CBCLim->click();
         d.EdClim->setText("60");
         // 60 uC is later checked as at least 60e-6 in Run_Results[3], with the sign ignored.
         d.CB_ChLU->setCurrentIndex(0); // uC
     },
     4, "End Run - Charge Limit", nullptr},
};

TEST_P(CPE_End_Conditions, TheRunEndsAsTheCellMeetsIt) {
    const End_Condition& c = GetParam();
    connect_instrument();
    TChild_ExpF* w = new_window(golb::Tech_CPE);
    ASSERT_NE(w, nullptr);
    TCPE_ParaF& d = *Forms().CPE_ParaF;
    d.from_CPE_Values_to_Label();
    d.EdBEE1->setText("600");
    d.EdTL->setText("60");
    d.CbDR->setCurrentIndex(6); // 0.5 sec: 120 points
    c.set(d);
    d.SBApplyClick();
    ASSERT_TRUE(G().Para_OK) << ui_.texts().join(" | ").toStdString();
    // Apply must have turned on exactly the one condition's bit, so each case tests its own end.
    ASSERT_EQ(w->CPEParameters.End_Flags, c.flags);
    const size_t first = sim_->received().size();
    press_run();
    ASSERT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
    sequencer();
    // Simulated time is taken once the sequencer has started, so `took` covers the run itself.
    const Nanos start = sim_->now();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 120 * k_second));
    const Nanos took = sim_->now() - start;
    for (int i = 0; i < 8; ++i)
        step();

    // Ended early, by the condition, and told the instrument so.
    EXPECT_LT(took, 50 * k_second);
    EXPECT_LT(w->Point_Index, 120);
    EXPECT_GT(w->Point_Index, 2);
    const auto log = w->Memo1->toPlainText();
    EXPECT_TRUE(log.contains(c.log_text)) << log.toStdString();
    const auto names = record_names(*w, first);
    // "CPE_Exit_on_Condition" among the run's records shows the instrument was told of the early
    // end.
    EXPECT_NE(std::find(names.begin(), names.end(), "CPE_Exit_on_Condition"), names.end());
    EXPECT_TRUE(sim_->protocol_errors().empty());
    EXPECT_TRUE(w->Has_Data);
    EXPECT_FALSE(sim_->state().acquiring);

    // The samples up to the end are the instrument's; the condition was first met in the
    // last packet taken.
    const Sent_Samples sent = sent_samples(sim_->sent(), golb::Tech_CPE);
    // Only the samples up to the window's last index are compared, since the run stopped partway
    // through.
    expect_samples_in_window(*w, sent, static_cast<size_t>(w->Point_Index) + 1);
    if (c.met) {
        // The search starts at index 2 and finds the first sample that meets the condition. It
        // must fall on the last or next-to-last index; for example, with Point_Index 40, k is 39
        // or 40.
        int32_t k = 2;
        while (k <= w->Point_Index && !c.met(*w, k))
            ++k;
        EXPECT_LE(k, w->Point_Index) << "the condition was never met in the window's data";
        EXPECT_GE(k, w->Point_Index - 1);
    } else {
        // With no per-sample test, the charge in Run_Results[3] must have reached the 60 uC limit
        // in either sign.
        EXPECT_GE(std::fabs(w->CPEParameters.Run_Results[3]), 60e-6);
    }
}

// The "CPE" prefix and the condition names make up the test names, for example
// CPE/CPE_End_Conditions.TheRunEndsAsTheCellMeetsIt/Ratio.
INSTANTIATE_TEST_SUITE_P(CPE, CPE_End_Conditions, testing::ValuesIn(k_end_conditions),
                         [](const testing::TestParamInfo<End_Condition>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
