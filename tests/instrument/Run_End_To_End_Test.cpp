// A run from the RUN button to "End of Run": the real forms (main window, link dialog, CV
// dialog, experiment window, "Please Wait") against the simulated instrument on its manual
// clock. The test moves the instrument's clock, lets the link's reader hand over what the
// instrument sent, and runs the receiver's and the sequencer's ticks itself, so a whole run
// is deterministic and takes no real time. One smoke test at the end runs on real timers.
#include "api.h"
#include "datafiles/File_Commands.h"
#include "instrument/TAbort_QT_DPTF.h"
#include "instrument/TLX_LinkF.h"
#include "instrument/command_catalog.h"
#include "instrument/instrument_settings.h"
#include "instrument/list_records.h"
#include "instrument/receiver.h"
#include "instrument/run_gate.h"
#include "instrument/run_sequencer.h"
#include "instrument/run_start.h"
#include "records/app_globals.h"
#include "records/golb_var.h"
#include "records/technique_table.h"
#include "sim_instrument.h"
#include "sim_run_fixture.h"
#include "support/Scripted_Ui_Services.h"
#include "techniques/TCV_ParaF.h"
#include "techniques/TPara_Dialog.h"
#include "transport.h"
#include "tunvex.h"
#include "workspace/App_Forms.h"
#include "workspace/Main_Widgets.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TMainForm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

using instrument::Instr;
using instrument::receiver_state;
using sim::k_millisecond;
using sim::k_second;
using sim::Nanos;

namespace {

// The main window with the open-circuit hook in the test's hands.
class Run_Main_Form : public TMainForm {
public:
    std::function<bool()> measure_open_circuit;
    bool Measure_Open_Circuit() override {
        return measure_open_circuit ? measure_open_circuit() : false;
    }
};

// The 16-bit data packets the instrument sent, in order; a packet that repeats the one
// before it (the same start index) is counted once.
struct Sent_Data {
    std::vector<int32_t> samples;
    std::vector<int32_t> channel2; // two-channel packets only
    int packets = 0;
    int repeats = 0;
};

Sent_Data sent_16bit_data(const std::vector<sim::Message>& sent, bool two_channels = false) {
    Sent_Data out;
    int previous = -1;
    for (const auto& m : sent) {
        if (m.empty() || m[0] != 255 || m.size() < 9) continue;
        const uint8_t* d = m.data() + 1;
        const int start = d[4] | d[5] << 8;
        const int count = d[6] | d[7] << 8;
        ++out.packets;
        if (start == previous) {
            ++out.repeats;
            continue;
        }
        previous = start;
        for (int i = 0; i < count; ++i)
            out.samples.push_back(static_cast<int16_t>(d[8 + 2 * i] | d[9 + 2 * i] << 8));
        // Channel 2 follows channel 1's samples after 6 bytes.
        if (two_channels)
            for (int i = 0; i < count; ++i) {
                const uint8_t* q = d + 14 + 2 * count + 2 * i;
                out.channel2.push_back(static_cast<int16_t>(q[0] | q[1] << 8));
            }
    }
    return out;
}

int count_events(const std::vector<sim::Message>& sent, int event) {
    int n = 0;
    for (const auto& m : sent)
        if (m.size() >= 3 && m[0] == 55 && m[1] == 88 && m[2] == event) ++n;
    return n;
}

// The names a run may send, for reading the instrument's record list back as names.
const char* const k_run_names[] = {
    "Init_Cond_New", "CV_Wave",       "CV_Wave_34",     "CV_Wave_35",         "CV_Wave_36",
    "CV_Data",       "TFunc_Stop",    "TFunc_MS_Start", "Cell_On_New",        "Set_Alarm_QT",
    "Tline_QT",      "Tline_ld",      "Tline_go",       "EC_Abort_New",       "Cell_Off_New",
    "COL_LED_ON",    "FW_Ver_N",      "OpenC_Abort",    "Set_Purge_and_Stir", "LSV_Wave",
    "LSV_Data",      "LSSV_Wave",     "LSSV_Data",      "MCCV_Wave",          "MCCV_Data",
    "Init_MCCV_C2",  "Set_Alarm_DPT", "Tline_DPT",      "Cell_on_Static",     "RDE_Purge_ON",
    "RDE_Purge_Off", "BP_C2",         "BP_Run",         "Init_Cond_New_C2",
};

class Run_End_To_End : public e2e::Sim_Run_Fixture {
public:
    void SetUp() override {
        main_ = new Run_Main_Form;
        Start_Program(main_);
    }

    TChild_ExpF* new_cv_window() { return new_window(golb::Tech_CV); }

    TChild_ExpF* new_window(int16_t tech) {
        EXPECT_TRUE(main_->Create_New(tech, false, ""));
        TChild_ExpF* w = Exp_Window(G().Active_Slot);
        EXPECT_NE(w, nullptr);
        return w;
    }

    // The CV dialog's edits (a run applies them).
    TCV_ParaF& cv() { return *Forms().CV_ParaF; }

    void press_run() { main_->RunStopBtn->click(); }

    // A CV window armed for a series of two runs without quiet time, numbered from 7 as
    // "Zn", one second between them.
    TChild_ExpF* series_of_two_cv_runs() {
        connect_instrument();
        TChild_ExpF* w = new_cv_window();
        if (!w) return nullptr;
        w->EXParameters.Quiet_Time = 0;
        w->BetweenExp.Runs = 2;
        w->BetweenExp.Series_Armed = true;
        w->BetweenExp.Start_Run_Number = 7;
        w->BetweenExp.Base_Name = "Zn";
        w->BetweenExp.Delay = 2; // the shortest delay the run options take
        return w;
    }

    // A CV run started with the quiet time `seconds`, a quarter second into it.
    TAbort_QT_DPTF* run_into_quiet_time(int16_t seconds) {
        connect_instrument();
        TChild_ExpF* w = new_cv_window();
        if (w) w->EXParameters.Quiet_Time = seconds;
        press_run();
        sequencer();
        step();
        return Abort_QT_DPTF();
    }

    // ---- reading back ----

    // The records of the run, as names (the open handshake and the connection left out).
    std::vector<std::string> run_record_names(TChild_ExpF& w, size_t from) {
        const std::string own = technique::short_name(w.EXParameters.Tech) + std::string("_");
        // Another sweep's waveform or acquisition record (some are the same bytes).
        const auto use = [&own](const std::string& n) {
            const bool sweep_record = n.rfind("CV_", 0) == 0 || n.rfind("LSV_", 0) == 0 ||
                                      n.rfind("LSSV_", 0) == 0 || n.rfind("MCCV_", 0) == 0;
            return !sweep_record || n.rfind(own, 0) == 0;
        };
        std::vector<std::string> names = e2e::Record_Names(
            *sim_, w, from, {std::begin(k_run_names), std::end(k_run_names)}, use);
        for (std::string& n : names)
            if (n[0] == '?') n = "?";
        return names;
    }

    static QStringList log_of(const QPlainTextEdit* memo) {
        return memo->toPlainText().split(QLatin1Char('\n'));
    }

    // check_y: the shown data are channel 1's (a two-channel window may show channel 2).
    void expect_arrays_equal_sent(TChild_ExpF& w, const std::vector<int32_t>& samples, size_t count,
                                  bool check_y = true) {
        ASSERT_LE(count, samples.size());
        const int sign = w.EXParameters.Sign;
        int mismatches = 0;
        for (size_t i = 0; i < count && mismatches < 5; ++i) {
            if (w.Recv_Data[i] != samples[i] || w.Raw_Data[i] != samples[i] ||
                (check_y && w.Y_Data[i] != samples[i] * sign)) {
                ++mismatches;
                ADD_FAILURE() << "index " << i << ": sent " << samples[i] << ", receiver_state "
                              << w.Recv_Data[i] << ", Raw " << w.Raw_Data[i] << ", Y "
                              << w.Y_Data[i];
            }
        }
    }

    Run_Main_Form* main_ = nullptr;
};

} // namespace

// ---- the CV run ---------------------------------------------------------------------------------

TEST_F(Run_End_To_End, CyclicVoltammetryFromRunToEndOfRun) {
    connect_instrument();
    TChild_ExpF* w = new_cv_window();
    ASSERT_NE(w, nullptr);
    // The window's defaults are the run: 0 → 800 → 0 mV at 100 mV/s, quiet time 2 s.
    ASSERT_EQ(w->CVParameters.E_Initial, 0);
    ASSERT_EQ(w->CVParameters.E_Switch1, 800);
    ASSERT_EQ(w->CVParameters.E_Switch2, 0);
    ASSERT_EQ(w->CVParameters.Segments, 2);
    ASSERT_EQ(w->CVParameters.Scan_Rate, 100);
    ASSERT_EQ(w->EXParameters.Quiet_Time, 2);
    const size_t first = sim_->received().size();

    press_run();
    EXPECT_TRUE(G().Run_Active);
    EXPECT_TRUE(G().Run_Starting);
    EXPECT_EQ(G().Run_Slot, 0);
    EXPECT_FALSE(instrument::run_control().Run_Busy);
    EXPECT_EQ(main_->RunStopBtn->text(), "STOP");
    EXPECT_EQ(main_->RunStopBtn->toolTip(), "Stop Run CW1");
    EXPECT_EQ(w->windowTitle(), "CW1 - Test1.CV0");
    EXPECT_EQ(w->EXParameters.File_Name, "Test1.CV0");
    EXPECT_EQ(main_->Window_Items[0]->text(), "CW&1 - Test1.CV0");
    EXPECT_EQ(w->EXParameters.Points_Expected, 1600);
    EXPECT_EQ(w->Point_Index, -1);
    EXPECT_EQ(w->Last_Plotted, 0);
    EXPECT_TRUE(w->EXParameters.Unsaved);
    EXPECT_FALSE(w->Has_Data);
    EXPECT_EQ(link_->Timer2->interval(), 250);
    EXPECT_TRUE(log_of(w->Memo1).filter("Start Run [ ").size() == 1)
        << w->Memo1->toPlainText().toStdString();

    // Set-up and quiet time, one state per tick.
    sequencer();
    EXPECT_FALSE(G().Run_Starting);
    EXPECT_EQ(run_record_names(*w, first),
              (std::vector<std::string>{"Init_Cond_New", "CV_Wave", "CV_Data", "TFunc_Stop",
                                        "TFunc_MS_Start", "Cell_On_New", "Set_Alarm_QT", "Tline_QT",
                                        "Tline_go"}));
    EXPECT_TRUE(sim_->state().channel[0].cell_on);

    // The quiet time: "Please Wait" counts it down; the instrument reports its end after 2 s.
    const Nanos go = sim_->now();
    for (int i = 0; i < 7; ++i)
        step();
    TAbort_QT_DPTF* please_wait = Abort_QT_DPTF();
    ASSERT_NE(please_wait, nullptr);
    EXPECT_TRUE(please_wait->isVisible());
    EXPECT_TRUE(please_wait->Label1->text().startsWith("Quiet Time (Sec) : "))
        << please_wait->Label1->text().toStdString();
    step(go + 1990 * k_millisecond - sim_->now());
    EXPECT_EQ(count_events(sim_->sent(), 101), 0);
    EXPECT_EQ(run_record_names(*w, first).size(), 9u);
    step(go + 2 * k_second - sim_->now());
    EXPECT_EQ(count_events(sim_->sent(), 101), 1);
    const auto names = run_record_names(*w, first);
    ASSERT_EQ(names.size(), 11u);
    EXPECT_EQ(names[9], "Tline_ld");
    EXPECT_EQ(names[10], "Tline_go");
    EXPECT_FALSE(please_wait->isVisible());

    // The data: 1601 samples, drawn as they come.
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 30 * k_second));
    for (int i = 0; i < 8; ++i)
        step(); // nothing more comes, nothing more is sent
    const Sent_Data sent = sent_16bit_data(sim_->sent());
    ASSERT_EQ(sent.samples.size(), 1601u);
    EXPECT_EQ(w->Point_Index, 1600);
    EXPECT_EQ(w->EXParameters.Points_Received, 1600);
    // Drawn live as the packets came (the last packet is drawn by the end of run's redraw).
    EXPECT_GT(w->Last_Plotted, 1500);
    expect_arrays_equal_sent(*w, sent.samples, 1601);
    EXPECT_TRUE(sim_->protocol_errors().empty());
    EXPECT_EQ(run_record_names(*w, first).size(), 11u);
    EXPECT_FALSE(sim_->state().acquiring);
    EXPECT_FALSE(sim_->state().channel[0].cell_on);

    // The states and texts at the end.
    EXPECT_FALSE(G().Run_Active);
    EXPECT_FALSE(G().Run_Starting);
    EXPECT_FALSE(G().Para_OK);
    EXPECT_TRUE(w->Has_Data);
    EXPECT_TRUE(w->EXParameters.Unsaved);
    EXPECT_EQ(link_->LX_State, TLX_LinkF::State_Idle);
    EXPECT_FALSE(link_->Timer1->isActive());
    EXPECT_EQ(link_->Timer2->interval(), 1000);
    EXPECT_EQ(main_->RunStopBtn->text(), "RUN");
    EXPECT_EQ(w->Panel(1), "End of Run");
    EXPECT_EQ(main_->Panel(1), "Cell OFF");
    EXPECT_TRUE(log_of(w->Memo1).contains("* Cell OFF")) << w->Memo1->toPlainText().toStdString();
    EXPECT_TRUE(log_of(link_->Memo1).contains("End of Run"));
    EXPECT_TRUE(log_of(link_->Memo1).contains("* Cell OFF"));
    EXPECT_EQ(w->windowTitle(), "CW1 - Test1.CV0");
    EXPECT_FALSE(main_->COL_LED->isVisible());
    EXPECT_FALSE(please_wait->isVisible());
    EXPECT_TRUE(ui_.texts().isEmpty()) << ui_.texts().join(" | ").toStdString();
}

// ---- the other sweeps ---------------------------------------------------------------------------

struct Sweep_Run {
    const char* name;
    int16_t tech;
    std::function<void(TChild_ExpF&)> before;
    int32_t points; // N
    std::vector<std::string> records;
};

void PrintTo(const Sweep_Run& r, std::ostream* os) {
    *os << r.name;
}

class Sweep_Runs : public Run_End_To_End, public testing::WithParamInterface<Sweep_Run> {};

const Sweep_Run k_sweep_runs[] = {
    {"LSV",
     golb::Tech_LSV,
     [](TChild_ExpF& w) { w.LSVParameters.E_Final = -600; },
     600,
     {"Init_Cond_New", "LSV_Wave", "LSV_Data", "TFunc_Stop", "TFunc_MS_Start", "Cell_On_New",
      "Set_Alarm_QT", "Tline_QT", "Tline_go", "Tline_ld", "Tline_go"}},
    {"LSSV",
     golb::Tech_LSSV,
     [](TChild_ExpF& w) {
         w.LSSVParameters.Scan_Rate = 200;
         w.LSSVParameters.E_Initial = -400;
         w.EXParameters.Dep_Time = 3;
         w.EXParameters.Purge_Dep = true;
     },
     400,
     // The deposition at E_Dep first, then the sweep as LSV's.
     {"Init_Cond_New", "Cell_on_Static", "Set_Purge_and_Stir", "Set_Alarm_DPT", "Tline_DPT",
      "Tline_go", "Init_Cond_New", "LSSV_Wave", "LSSV_Data", "TFunc_Stop", "TFunc_MS_Start",
      "Cell_On_New", "Set_Alarm_QT", "Tline_QT", "Tline_go", "Tline_ld", "Tline_go"}},
    {"MCCV",
     golb::Tech_MCCV,
     [](TChild_ExpF& w) {
         w.MCCVParameters.Ch2_Same = 0;
         w.MCCVParameters.E_Ch2 = 200;
         w.MCCVParameters.Segments = 3;
         w.MCCVParameters.E_Switch2 = -200;
         w.MCCVParameters.E_Final = 100;
         w.EXParameters.Channel_View = 1; // the run is drawn with both channels all the same
     },
     800 + 1000 + 300,
     {"Init_Cond_New", "MCCV_Wave", "MCCV_Data", "TFunc_Stop", "Init_MCCV_C2", "TFunc_MS_Start",
      "Cell_On_New", "Set_Alarm_QT", "Tline_QT", "Tline_go", "Tline_ld", "Tline_go"}},
};

// RUN to "End of Run" with the technique's dialog applying the window, every sample the
// instrument sent in the window's arrays (channel 2's too), then the data saved and opened
// again into a window of its own: the x axis, the segments and the peaks come back.
TEST_P(Sweep_Runs, RunSaveAndReopen) {
    const Sweep_Run& run = GetParam();
    connect_instrument();
    TChild_ExpF* w = new_window(run.tech);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->EXParameters.Tech, run.tech);
    if (run.before) run.before(*w);
    // MCCV's Apply shows both channels; every other technique keeps its view.
    const int16_t view = run.tech == golb::Tech_MCCV ? 2 : w->EXParameters.Channel_View;
    const size_t first = sim_->received().size();
    press_run();
    ASSERT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
    EXPECT_EQ(w->EXParameters.Points_Expected, run.points);
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 120 * k_second));
    for (int i = 0; i < 8; ++i)
        step();

    const bool two = run.tech == golb::Tech_MCCV;
    const Sent_Data sent = sent_16bit_data(sim_->sent(), two);
    const size_t n = static_cast<size_t>(run.points) + 1;
    ASSERT_EQ(sent.samples.size(), n);
    EXPECT_EQ(w->Point_Index, run.points);
    EXPECT_EQ(w->EXParameters.Points_Received, run.points);
    expect_arrays_equal_sent(*w, sent.samples, n, !two);
    if (two) {
        ASSERT_EQ(sent.channel2.size(), n);
        const auto& shown = G().Aux_Data_1[0];
        const auto& received = G().Aux_Data_2[0];
        ASSERT_GE(shown.size(), n);
        int mismatches = 0;
        for (size_t i = 0; i < n && mismatches < 5; ++i)
            if (shown[i] != sent.channel2[i] || received[i] != sent.channel2[i]) {
                ++mismatches;
                ADD_FAILURE() << "channel 2, index " << i << ": sent " << sent.channel2[i]
                              << ", shown " << shown[i] << ", received " << received[i];
            }
        // Channel 2 held its own potential while channel 1 swept.
        EXPECT_NE(sent.channel2, sent.samples);
    }
    EXPECT_TRUE(sim_->protocol_errors().empty());
    EXPECT_EQ(w->Panel(1), "End of Run");
    EXPECT_TRUE(w->Has_Data);
    EXPECT_FALSE(sim_->state().channel[0].cell_on);
    EXPECT_EQ(w->EXParameters.Channel_View, view);
    const auto names = run_record_names(*w, first);
    EXPECT_EQ(names, run.records);
    EXPECT_TRUE(ui_.texts().isEmpty()) << ui_.texts().join(" | ").toStdString();

    // Saved and opened again.
    const std::vector<int32_t> x(w->X_Data.begin(), w->X_Data.begin() + n);
    const std::vector<int32_t> seg_ends(w->Seg_Ends.begin(), w->Seg_Ends.begin() + 4);
    const std::vector<int32_t> raw(w->Raw_Data.begin(), w->Raw_Data.begin() + n);
    w->EXParameters.Peak_Count = 1;
    w->Peak_Point[1] = run.points / 2;
    w->Peak_Height[1] = 1234;
    w->Peak_Area[1] = 0.5;
    QTemporaryDir folder;
    TChild_ExpF* r = save_and_open_copy(folder);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(w->EXParameters.Unsaved);
    EXPECT_EQ(r->EXParameters.Tech, run.tech);
    EXPECT_EQ(r->EXParameters.Points_Expected, run.points);
    EXPECT_EQ(std::vector<int32_t>(r->X_Data.begin(), r->X_Data.begin() + n), x);
    EXPECT_EQ(std::vector<int32_t>(r->Seg_Ends.begin(), r->Seg_Ends.begin() + 4), seg_ends);
    EXPECT_EQ(std::vector<int32_t>(r->Raw_Data.begin(), r->Raw_Data.begin() + n), raw);
    if (two) {
        const auto& channel2 = G().Aux_Data_2[static_cast<size_t>(r->Slot)];
        ASSERT_GE(channel2.size(), n);
        EXPECT_EQ(std::vector<int32_t>(channel2.begin(), channel2.begin() + n), sent.channel2);
        EXPECT_EQ(r->MCCVParameters.E_Ch2, 200);
    }
    EXPECT_EQ(r->X_Label, "Potential (mV)");
    EXPECT_EQ(r->EXParameters.Peak_Count, 1);
    EXPECT_EQ(r->Peak_Point[1], run.points / 2);
    EXPECT_EQ(r->Peak_Height[1], 1234);
    EXPECT_TRUE(r->Has_Data);
    EXPECT_EQ(ui_.texts(), QStringList{"Open a data file"})
        << ui_.texts().join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Techniques, Sweep_Runs, testing::ValuesIn(k_sweep_runs),
                         [](const testing::TestParamInfo<Sweep_Run>& info) {
                             return std::string(info.param.name);
                         });

// ---- the variants
// ---------------------------------------------------------------------------------

struct Variant {
    const char* name;
    // Before RUN: fault knobs, the cell, the window's parameters.
    std::function<void(Run_End_To_End&, TChild_ExpF&)> before;
    // After every step while the run goes on: true once the variant has done its part.
    std::function<bool(Run_End_To_End&, TChild_ExpF&)> during;
    // After the run has ended (and a few quiet seconds more).
    std::function<void(Run_End_To_End&, TChild_ExpF&, size_t first_record)> check;
};

void PrintTo(const Variant& v, std::ostream* os) {
    *os << v.name;
}

class Run_Variants : public Run_End_To_End, public testing::WithParamInterface<Variant> {};

// The run ended by itself with every sample the instrument sent in the window.
void expect_complete_run(Run_End_To_End& t, TChild_ExpF& w, size_t samples) {
    const Sent_Data sent = sent_16bit_data(t.sim_->sent());
    ASSERT_EQ(sent.samples.size(), samples);
    EXPECT_EQ(w.Point_Index, static_cast<int32_t>(samples) - 1);
    EXPECT_EQ(w.EXParameters.Points_Received, static_cast<int32_t>(samples) - 1);
    t.expect_arrays_equal_sent(w, sent.samples, samples);
    EXPECT_EQ(w.Panel(1), "End of Run");
    EXPECT_TRUE(w.Has_Data);
}

// The run was stopped midway: what came before the stop is kept, nothing after it, the
// abort went to the instrument and the cell is off.
void expect_stopped_run(Run_End_To_End& t, TChild_ExpF& w, size_t first) {
    const Sent_Data sent = sent_16bit_data(t.sim_->sent());
    ASSERT_GE(w.Point_Index, 0);
    ASSERT_LT(w.Point_Index, 1600);
    t.expect_arrays_equal_sent(w, sent.samples, static_cast<size_t>(w.Point_Index) + 1);
    for (int32_t i = w.Point_Index + 1; i <= 1600; ++i)
        if (w.Raw_Data[static_cast<size_t>(i)] != 0 || w.Y_Data[static_cast<size_t>(i)] != 0) {
            ADD_FAILURE() << "entry " << i << " was not cleared";
            break;
        }
    EXPECT_TRUE(w.Has_Data);
    EXPECT_EQ(w.EXParameters.Points_Received, w.Point_Index);
    const auto names = t.run_record_names(w, first);
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[names.size() - 2], "EC_Abort_New");
    EXPECT_EQ(names.back(), "FW_Ver_N"); // the mark of the end of what the run sent
    EXPECT_FALSE(t.sim_->state().acquiring);
    EXPECT_FALSE(t.sim_->state().channel[0].cell_on);
    const QStringList log = Run_End_To_End::log_of(w.Memo1);
    EXPECT_TRUE(log.contains("400"));
    EXPECT_TRUE(log.contains(QStringLiteral("Abort Run, [1600, %1]").arg(w.Point_Index)))
        << w.Memo1->toPlainText().toStdString();
    EXPECT_TRUE(log.contains("* Cell OFF"));
    EXPECT_EQ(t.main_->Panel(1), "Cell - OFF");
    EXPECT_EQ(t.main_->RunStopBtn->text(), "RUN");
}

const std::vector<std::string> k_quiet_records = {
    "Init_Cond_New", "CV_Wave",  "CV_Data",  "TFunc_Stop", "TFunc_MS_Start", "Cell_On_New",
    "Set_Alarm_QT",  "Tline_QT", "Tline_go", "Tline_ld",   "Tline_go"};

const Variant k_variants[] = {
    {"DroppedPacket",
     [](Run_End_To_End& t, TChild_ExpF&) { t.sim_->fault_data_packet(sim::PacketFault::Drop, 3); },
     nullptr,
     [](Run_End_To_End& t, TChild_ExpF& w, size_t first) {
         EXPECT_TRUE(t.ui_.texts().contains("Auto Abort: Data packets are missing"))
             << t.ui_.texts().join(" | ").toStdString();
         expect_stopped_run(t, w, first);
         // The window keeps exactly the points before the gap: the samples of the packet
         // after it belong to later points and are not stored in the gap's place.
         std::vector<std::pair<int, int>> packets; // start index, count
         for (const auto& m : t.sim_->sent())
             if (m.size() >= 9 && m[0] == 255)
                 packets.push_back({m[5] | m[6] << 8, m[7] | m[8] << 8});
         ASSERT_GE(packets.size(), 4u);
         const int gap_start = packets[2].first + packets[2].second;
         const int gap_end = packets[3].first;
         EXPECT_EQ(w.Point_Index + 1, gap_start);
         EXPECT_TRUE(Run_End_To_End::log_of(w.Memo1).contains(
             QStringLiteral("* Data missing after sample %1: %2 samples "
                            "lost, the %3 received after them not stored")
                 .arg(gap_start - 1)
                 .arg(gap_end - gap_start)
                 .arg(packets[3].second)))
             << w.Memo1->toPlainText().toStdString();
     }},
    {"RepeatedPacket",
     [](Run_End_To_End& t, TChild_ExpF&) {
         t.sim_->fault_data_packet(sim::PacketFault::Repeat, 3);
     },
     nullptr,
     [](Run_End_To_End& t, TChild_ExpF& w, size_t first) {
         EXPECT_EQ(sent_16bit_data(t.sim_->sent()).repeats, 1);
         expect_complete_run(t, w, 1601);
         EXPECT_TRUE(Run_End_To_End::log_of(w.Memo1).contains("Same data packet"));
         EXPECT_EQ(t.run_record_names(w, first), k_quiet_records);
     }},
    {"Overload",
     [](Run_End_To_End& t, TChild_ExpF&) {
         sim::CellModel model;
         model.external = sim::CellModel::External::Resistor;
         model.external_resistance_ohm = 1000; // 0.8 mA at 800 mV: beyond 100 uA
         t.sim_->set_cell_model(model);
     },
     nullptr,
     [](Run_End_To_End& t, TChild_ExpF& w, size_t first) {
         expect_complete_run(t, w, 1601);
         EXPECT_EQ(Run_End_To_End::log_of(w.Memo1).count("* Current Overload"), 1);
         EXPECT_TRUE(t.main_->COL_LED->isVisible());
         EXPECT_TRUE(t.sim_->state().overload_lamp);
         const auto names = t.run_record_names(w, first);
         EXPECT_EQ(std::count(names.begin(), names.end(), "COL_LED_ON"), 1);
     }},
    {"UserStopMidway", nullptr,
     [](Run_End_To_End& t, TChild_ExpF& w) {
         if (w.Point_Index < 600) return false;
         t.press_run();
         return true;
     },
     [](Run_End_To_End& t, TChild_ExpF& w, size_t first) { expect_stopped_run(t, w, first); }},
    {"QuietTimeZero", [](Run_End_To_End&, TChild_ExpF& w) { w.EXParameters.Quiet_Time = 0; },
     nullptr,
     [](Run_End_To_End& t, TChild_ExpF& w, size_t first) {
         expect_complete_run(t, w, 1601);
         EXPECT_EQ(
             t.run_record_names(w, first),
             (std::vector<std::string>{"Init_Cond_New", "CV_Wave", "CV_Data", "TFunc_Stop",
                                       "TFunc_MS_Start", "Cell_On_New", "Tline_ld", "Tline_go"}));
         EXPECT_EQ(count_events(t.sim_->sent(), 101), 0);
     }},
    {"LostEvent", [](Run_End_To_End& t, TChild_ExpF&) { t.sim_->withhold_event(101); }, nullptr,
     [](Run_End_To_End& t, TChild_ExpF& w, size_t first) {
         // The run goes on without the instrument's word once the wait is long over; while
         // it waits in silence the link is checked with firmware requests.
         EXPECT_EQ(count_events(t.sim_->sent(), 101), 0);
         expect_complete_run(t, w, 1601);
         auto names = t.run_record_names(w, first);
         EXPECT_GE(std::count(names.begin(), names.end(), "FW_Ver_N"), 1);
         names.erase(std::remove(names.begin(), names.end(), "FW_Ver_N"), names.end());
         EXPECT_EQ(names, k_quiet_records);
     }},
    {"LateEventAfterStop", [](Run_End_To_End&, TChild_ExpF& w) { w.EXParameters.Quiet_Time = 10; },
     [](Run_End_To_End& t, TChild_ExpF&) {
         // Abort Run in "Please Wait" during the quiet time, then the instrument's event.
         if (!G().Run_Active) return false;
         TAbort_QT_DPTF* please_wait = Abort_QT_DPTF();
         if (!please_wait->isVisible() || !please_wait->Button1->isEnabled()) return false;
         please_wait->Button1->click();
         EXPECT_FALSE(please_wait->isVisible());
         EXPECT_FALSE(G().Run_Active);
         t.sequencer();
         t.sim_->send_message({55, 88, 101});
         return true;
     },
     [](Run_End_To_End& t, TChild_ExpF& w, size_t first) {
         const auto names = t.run_record_names(w, first);
         EXPECT_EQ(names,
                   (std::vector<std::string>{"Init_Cond_New", "CV_Wave", "CV_Data", "TFunc_Stop",
                                             "TFunc_MS_Start", "Cell_On_New", "Set_Alarm_QT",
                                             "Tline_QT", "Tline_go", "EC_Abort_New", "FW_Ver_N"}));
         EXPECT_FALSE(t.sim_->state().channel[0].cell_on);
         EXPECT_FALSE(w.Has_Data);
         EXPECT_TRUE(Run_End_To_End::log_of(w.Memo1).contains("Abort Run, [1600, -1]"));
         EXPECT_EQ(w.Panel(1), "END: Quiet Time");
         EXPECT_EQ(t.link_->LX_State, TLX_LinkF::State_Idle);
     }},
    {"FourSegments", [](Run_End_To_End&, TChild_ExpF& w) { w.CVParameters.Segments = 4; }, nullptr,
     [](Run_End_To_End& t, TChild_ExpF& w, size_t first) {
         EXPECT_EQ(w.EXParameters.Points_Expected, 3200);
         expect_complete_run(t, w, 3201);
         EXPECT_EQ(t.run_record_names(w, first),
                   (std::vector<std::string>{"Init_Cond_New", "CV_Wave_34", "CV_Wave_35",
                                             "CV_Wave_36", "CV_Data", "TFunc_Stop",
                                             "TFunc_MS_Start", "Cell_On_New", "Set_Alarm_QT",
                                             "Tline_QT", "Tline_go", "Tline_ld", "Tline_go"}));
     }},
    {"InstrumentVanishes",
     [](Run_End_To_End& t, TChild_ExpF&) { t.sim_->vanish_after_data_packets(5); }, nullptr,
     [](Run_End_To_End& t, TChild_ExpF& w, size_t) {
         // What came before stays; the user is told.
         const Sent_Data sent = sent_16bit_data(t.sim_->sent());
         ASSERT_EQ(sent.packets, 5);
         EXPECT_EQ(w.Point_Index + 1, static_cast<int32_t>(sent.samples.size()));
         t.expect_arrays_equal_sent(w, sent.samples, sent.samples.size());
         EXPECT_TRUE(w.Has_Data);
         EXPECT_TRUE(t.ui_.texts().contains(QString::fromLatin1(instrument::text_link_lost)))
             << t.ui_.texts().join(" | ").toStdString();
         EXPECT_FALSE(t.main_->Instrument_Open());
     }},
};

TEST_P(Run_Variants, RunsToItsEnd) {
    const Variant& v = GetParam();
    connect_instrument();
    TChild_ExpF* w = new_cv_window();
    ASSERT_NE(w, nullptr);
    if (v.before) v.before(*this, *w);
    const size_t first = sim_->received().size();
    press_run();
    ASSERT_TRUE(G().Run_Active);
    sequencer();
    bool done = !v.during;
    // Every run ends within a bounded time, whatever the fault: none may hang.
    const bool ended = run_until(
        [&] {
            if (!done) done = v.during(*this, *w);
            return !G().Run_Active;
        },
        60 * k_second);
    ASSERT_TRUE(ended) << "the run did not end";
    EXPECT_TRUE(done);
    for (int i = 0; i < 12; ++i)
        step(); // late packets and events change nothing
    EXPECT_FALSE(G().Run_Active);
    EXPECT_FALSE(G().Run_Starting);
    EXPECT_FALSE(instrument::run_control().Run_Busy);
    EXPECT_FALSE(Abort_QT_DPTF()->isVisible());
    EXPECT_EQ(main_->RunStopBtn->text(), "RUN");
    v.check(*this, *w, first);
}

INSTANTIATE_TEST_SUITE_P(Faults, Run_Variants, testing::ValuesIn(k_variants),
                         [](const testing::TestParamInfo<Variant>& info) {
                             return std::string(info.param.name);
                         });

// ---- starting and stopping
// ------------------------------------------------------------------------

TEST_F(Run_End_To_End, PleaseWaitIgnoresEscapeAndKeepsItsWait) {
    TAbort_QT_DPTF* please_wait = run_into_quiet_time(10);
    ASSERT_TRUE(please_wait->isVisible());
    EXPECT_EQ(please_wait->windowTitle(), "Please Wait");
    EXPECT_EQ(please_wait->Button1->text(), "Abort Run");
    EXPECT_FALSE(please_wait->windowFlags() & Qt::WindowCloseButtonHint);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(please_wait, &escape);
    please_wait->close();
    EXPECT_TRUE(please_wait->isVisible());
    EXPECT_TRUE(G().Run_Active);
    // Abort Run is offered from the first moment of the wait.
    EXPECT_TRUE(please_wait->Button1->isEnabled());
}

TEST_F(Run_End_To_End, ARunWhoseTimeLineIsRefusedEndsWithoutWaiting) {
    TAbort_QT_DPTF* please_wait = run_into_quiet_time(1);
    ASSERT_TRUE(please_wait->isVisible());
    // A one-second wait offers Abort Run too.
    EXPECT_TRUE(please_wait->Button1->isEnabled());
    TChild_ExpF* w = Exp_Window(G().Run_Slot);
    ASSERT_NE(w, nullptr);

    // The instrument takes nothing more: the time line that should follow the quiet time is
    // never loaded. The run ends there, with the user told why.
    sim_->set_write_fault(sim::WriteFault::Refuse);
    ASSERT_TRUE(run_until(
        [&] { return log_of(link_->Memo1).contains("Error: Can NOT send files"); }, 3 * k_second));
    EXPECT_FALSE(G().Run_Active);
    EXPECT_FALSE(G().Run_Starting);
    EXPECT_EQ(main_->RunStopBtn->text(), "RUN");
    EXPECT_EQ(link_->Timer2->interval(), 1000);
    EXPECT_FALSE(please_wait->isVisible());
    const QString text =
        QStringLiteral("Error: Can NOT send \"Tline_ld\" to Quorvel - the run is ended");
    EXPECT_TRUE(ui_.texts().contains(text)) << ui_.texts().join(" | ").toStdString();
    EXPECT_TRUE(log_of(w->Memo1).contains(QStringLiteral("* ") + text))
        << w->Memo1->toPlainText().toStdString();
    for (int i = 0; i < 60; ++i)
        step();
    EXPECT_FALSE(please_wait->isVisible()) << "the countdown showed it again";
    EXPECT_FALSE(G().Run_Active);
    EXPECT_FALSE(w->Has_Data);
    EXPECT_FALSE(log_of(link_->Memo1).contains("End of Run"));
}

// One post refused in the middle of a set-up: the instrument holds the previous run's
// waveform and would run it. Nothing after the refused record goes out, the window keeps
// what it has, and the user is told which record failed.
TEST_F(Run_End_To_End, ARunWhoseSetUpLostOneRecordDoesNotRun) {
    connect_instrument();
    TChild_ExpF* w = new_cv_window();
    ASSERT_NE(w, nullptr);
    press_run();
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 30 * k_second));
    ASSERT_TRUE(w->Has_Data);
    const std::vector<int32_t> raw(w->Raw_Data.begin(), w->Raw_Data.begin() + 1601);
    const std::vector<int32_t> y(w->Y_Data.begin(), w->Y_Data.begin() + 1601);

    // Another vertex; the data of the first run are not saved (the question is answered No).
    w->CVParameters.E_Switch1 = 600;
    w->Apply_Pending = true;
    ui_.clear();
    link_->Memo1->clear();
    const size_t first = sim_->received().size();
    press_run();
    ASSERT_TRUE(G().Run_Active);
    link_->Timer1Timer(); // "Init_Cond_New"
    sim_->set_write_fault(sim::WriteFault::Refuse, 1);
    sequencer();
    EXPECT_FALSE(G().Run_Active);
    // Past the quiet time and the wait for its event: nothing more happens.
    for (int i = 0; i < 80; ++i)
        step();

    EXPECT_EQ(run_record_names(*w, first), (std::vector<std::string>{"Init_Cond_New"}));
    EXPECT_FALSE(sim_->state().acquiring);
    EXPECT_FALSE(sim_->state().channel[0].cell_on);
    EXPECT_FALSE(G().Run_Active);
    EXPECT_EQ(main_->RunStopBtn->text(), "RUN");
    EXPECT_FALSE(w->Has_Data);
    EXPECT_EQ(w->Point_Index, -1);
    EXPECT_EQ(std::vector<int32_t>(w->Raw_Data.begin(), w->Raw_Data.begin() + 1601), raw);
    EXPECT_EQ(std::vector<int32_t>(w->Y_Data.begin(), w->Y_Data.begin() + 1601), y);
    EXPECT_FALSE(log_of(link_->Memo1).contains("End of Run"));
    const QString text =
        QStringLiteral("Error: Can NOT send \"CV_Wave\" to Quorvel - the run is ended");
    EXPECT_TRUE(ui_.texts().contains(text)) << ui_.texts().join(" | ").toStdString();
    EXPECT_TRUE(log_of(w->Memo1).contains(QStringLiteral("* ") + text))
        << w->Memo1->toPlainText().toStdString();

    // The next RUN sets the run up whole and runs it.
    const size_t again = sim_->received().size();
    press_run();
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 30 * k_second));
    EXPECT_TRUE(w->Has_Data);
    EXPECT_EQ(w->EXParameters.Points_Received, 1200);
    EXPECT_EQ(run_record_names(*w, again).front(), "Init_Cond_New");
    EXPECT_EQ(run_record_names(*w, again)[1], "CV_Wave");
}

TEST_F(Run_End_To_End, AStopIsNeverRefused) {
    connect_instrument();
    TChild_ExpF* w = new_cv_window();
    press_run();
    sequencer();
    ASSERT_TRUE(run_until([&] { return w->Point_Index >= 100; }, 10 * k_second));
    // A technique dialog's check failed after the start, and the active window's HCB9 flag
    // no longer matches the setting: the run still stops at once.
    G().Para_OK = false;
    G().HCB9_Setting = 1;
    const size_t before = sim_->received().size();
    main_->Run1->trigger(); // F5
    EXPECT_FALSE(G().Run_Active);
    sequencer();
    EXPECT_EQ(run_record_names(*w, before), (std::vector<std::string>{"EC_Abort_New", "FW_Ver_N"}));
    EXPECT_FALSE(sim_->state().channel[0].cell_on);
    EXPECT_TRUE(ui_.texts().isEmpty()) << ui_.texts().join(" | ").toStdString();
}

TEST_F(Run_End_To_End, RunButtonsF5AndTheDialogsRun) {
    connect_instrument();
    TChild_ExpF* w = new_cv_window();
    EXPECT_EQ(main_->Run1->shortcut(), QKeySequence(Qt::Key_F5));

    // The CV dialog's RUN starts the run and closes the dialog; pressed again, it stops it.
    TCV_ParaF& dialog = cv();
    dialog.show();
    dialog.RunStopBtn->click();
    EXPECT_TRUE(G().Run_Active);
    EXPECT_FALSE(dialog.isVisible());
    sequencer();
    step();
    dialog.show();
    dialog.RunStopBtn->click();
    EXPECT_FALSE(G().Run_Active);
    sequencer();
    EXPECT_TRUE(log_of(w->Memo1).contains("Abort Run, [1600, -1]"));

    // F5 (the Run menu item) starts and stops as well.
    main_->Run1->trigger();
    EXPECT_TRUE(G().Run_Active);
    sequencer();
    main_->Run1->trigger();
    EXPECT_FALSE(G().Run_Active);
    sequencer();
    EXPECT_EQ(main_->RunStopBtn->text(), "RUN");
}

TEST_F(Run_End_To_End, NothingHappensWithoutAnInstrumentOrAWindow) {
    main_->RunStopBtn->click(); // no window, no instrument
    TChild_ExpF* w = new_cv_window();
    main_->RunStopBtn->click(); // a window, no instrument
    EXPECT_FALSE(G().Run_Active);
    EXPECT_FALSE(G().Run_Starting);
    EXPECT_EQ(w->Memo1->toPlainText(), "[Log]");
    EXPECT_TRUE(ui_.texts().isEmpty());
}

TEST_F(Run_End_To_End, RefusedAndFailedStartsLeaveNothingBehind) {
    connect_instrument();
    TChild_ExpF* w = new_cv_window();
    const size_t first = sim_->received().size();

    // An HCB9 mismatch.
    G().HCB9_Setting = 1;
    press_run();
    EXPECT_TRUE(ui_.texts().contains("Error in HCB9 setting: Run is disabled for this Experiment"));
    G().HCB9_Setting = 0;

    // A value the dialog refuses.
    w->CVParameters.Scan_Rate = 0;
    press_run();
    EXPECT_TRUE(ui_.texts().contains("Error: Scan Rate range: 1 to 25000 mV/Sec"))
        << ui_.texts().join(" | ").toStdString();

    for (auto* flag : {&G().Run_Active, &G().Run_Starting, &instrument::run_control().Run_Busy})
        EXPECT_FALSE(*flag);
    EXPECT_EQ(link_->Timer2->interval(), 1000);
    EXPECT_FALSE(link_->Timer1->isActive());
    EXPECT_EQ(sim_->received().size(), first);
}

TEST_F(Run_End_To_End, ExternalTriggerWaitStartsOnStartInOrEndsOnAbort) {
    connect_instrument();
    TChild_ExpF* w = new_cv_window();
    w->EXParameters.Ext_Trigger = true;
    w->EXParameters.Quiet_Time = 0;
    const size_t first = sim_->received().size();
    TAbort_QT_DPTF* please_wait = Abort_QT_DPTF();

    // Abort Run while the trigger is awaited: nothing is sent.
    bool saw_wait = false;
    QTimer::singleShot(0, [&] {
        saw_wait = please_wait->isVisible() &&
                   please_wait->Label1->text() == "Waiting for Ext-Trigger" &&
                   please_wait->Button1->isEnabled() && instrument::run_control().Run_Busy;
        please_wait->Button1->click();
    });
    press_run();
    finish_start();
    EXPECT_TRUE(saw_wait);
    EXPECT_FALSE(G().Run_Active);
    EXPECT_FALSE(G().Run_Starting);
    EXPECT_FALSE(instrument::run_control().Run_Busy);
    EXPECT_EQ(receiver_state().Trigger_State, 2);
    EXPECT_TRUE(log_of(w->Memo1).contains("Waiting for Ext-Trigger"));
    EXPECT_TRUE(log_of(w->Memo1).contains("Abort Run"));
    EXPECT_EQ(link_->Timer2->interval(), 1000);
    EXPECT_EQ(sim_->received().size(), first);

    // "Start IN" from the instrument ends the wait and the run starts.
    QTimer::singleShot(0, [&] {
        sim_->send_trigger_start();
        settle();
        link_->Timer2Timer();
    });
    press_run();
    finish_start();
    EXPECT_EQ(receiver_state().Trigger_State, 1);
    EXPECT_FALSE(please_wait->isVisible());
    EXPECT_TRUE(G().Run_Active);
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 30 * k_second));
    expect_complete_run(*this, *w, 1601);
    EXPECT_EQ(run_record_names(*w, first),
              (std::vector<std::string>{"Init_Cond_New", "CV_Wave", "CV_Data", "TFunc_Stop",
                                        "TFunc_MS_Start", "Cell_On_New", "Tline_ld", "Tline_go"}));
}

TEST_F(Run_End_To_End, OpenCircuitPotentialStartsTheRunOrNothing) {
    connect_instrument();
    TChild_ExpF* w = new_cv_window();
    w->EXParameters.Use_OCP = 1;
    w->CVParameters.E_Initial = 0;
    const size_t first = sim_->received().size();

    // Without the open-circuit window nothing is measured: the run does not start at the
    // potential an earlier measurement left.
    receiver_state().OCP_Value = 123;
    press_run();
    finish_start();
    EXPECT_FALSE(G().Run_Active);
    EXPECT_FALSE(G().Run_Starting);
    EXPECT_TRUE(ui_.texts().contains(QString::fromLatin1(instrument::text_ocp_failed)));
    EXPECT_EQ(w->CVParameters.E_Initial, 0);
    EXPECT_EQ(sim_->received().size(), first);

    // A measurement that ended before any value came (Exit at once).
    ui_.clear();
    main_->measure_open_circuit = [&] {
        link_->Start_Sequencer(TLX_LinkF::State_OCP_Measure);
        sequencer();
        link_->Start_Sequencer(TLX_LinkF::State_OCP_Exit);
        sequencer();
        return true;
    };
    press_run();
    finish_start();
    EXPECT_FALSE(G().Run_Active);
    EXPECT_FALSE(G().Run_Starting);
    EXPECT_FALSE(receiver_state().OCP_Measuring);
    EXPECT_TRUE(ui_.texts().contains(QString::fromLatin1(instrument::text_ocp_failed)));
    EXPECT_EQ(w->CVParameters.E_Initial, 0);

    // A measurement with values: the run starts from the measured potential.
    ui_.clear();
    main_->measure_open_circuit = [&] {
        link_->Start_Sequencer(TLX_LinkF::State_OCP_Measure);
        sequencer();
        EXPECT_TRUE(receiver_state().OCP_Measuring);
        QTimer::singleShot(0, [&] {
            for (int i = 0; i < 8; ++i)
                step();
            link_->Start_Sequencer(TLX_LinkF::State_OCP_Exit); // the window's Exit
            sequencer();
        });
        return true;
    };
    press_run();
    finish_start();
    ASSERT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
    EXPECT_TRUE(receiver_state().OCP_Valid);
    EXPECT_EQ(w->CVParameters.E_Initial, receiver_state().OCP_Value);
    // The dialog shows it when it is opened on the window next.
    cv().Values_to_Label();
    EXPECT_EQ(cv().EdCVE1->text(), QString::number(receiver_state().OCP_Value));
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 40 * k_second));
    EXPECT_TRUE(w->Has_Data);
}

namespace {

// The raw data of the two CV runs of a series on the simulated couple, with a quiet time,
// stirred between them (`stir`) or not.
void two_runs_of_a_series(Run_End_To_End& t, TChild_ExpF* w, int16_t stir,
                          std::vector<int32_t>& first, std::vector<int32_t>& second) {
    ASSERT_NE(w, nullptr);
    w->EXParameters.Quiet_Time = 2;
    w->BetweenExp.Stir = stir;
    t.press_run();
    t.sequencer();
    ASSERT_TRUE(t.run_until([] { return !G().Run_Active; }, 60 * k_second));
    const int32_t n = w->EXParameters.Points_Received;
    ASSERT_GT(n, 0);
    first.assign(w->Raw_Data.begin(), w->Raw_Data.begin() + n + 1);
    ASSERT_TRUE(t.run_until(
        [] {
            QCoreApplication::processEvents();
            return G().Run_Active;
        },
        10 * k_second));
    t.sequencer();
    ASSERT_TRUE(t.run_until([] { return !G().Run_Active; }, 60 * k_second));
    ASSERT_EQ(w->EXParameters.Points_Received, n);
    second.assign(w->Raw_Data.begin(), w->Raw_Data.begin() + n + 1);
}

int32_t peak_of(const std::vector<int32_t>& raw) {
    int32_t peak = 0;
    for (int32_t v : raw)
        peak = std::max(peak, std::abs(v));
    return peak;
}

} // namespace

// Stirred between the two runs of a series, the solution is back to bulk: the second run is
// the first again, point by point.
TEST_F(Run_End_To_End, AStirredSolutionGivesTheSecondRunOfASeriesTheFirstsData) {
    std::vector<int32_t> first, second;
    two_runs_of_a_series(*this, series_of_two_cv_runs(), 1, first, second);
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_NEAR(second[i], first[i], 2 + 0.001 * std::abs(first[i])) << "point " << i;
}

// Left still, the first run's diffusion layer is still there: the second run's peak is lower
// (the neighbour of the row above, which shows that stirring is what made them equal).
TEST_F(Run_End_To_End, AStillSolutionGivesTheSecondRunOfASeriesALowerPeak) {
    std::vector<int32_t> first, second;
    two_runs_of_a_series(*this, series_of_two_cv_runs(), 0, first, second);
    EXPECT_LT(peak_of(second), 0.97 * peak_of(first));
}

TEST_F(Run_End_To_End, ASeriesRunsItsNextRunAfterTheBetweenRunsTime) {
    TChild_ExpF* w = series_of_two_cv_runs();
    ASSERT_NE(w, nullptr);
    press_run();
    ASSERT_TRUE(G().Run_Active);
    EXPECT_EQ(w->windowTitle(), "CW1 - Zn0007.CV0");
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 30 * k_second));
    EXPECT_EQ(w->BetweenExp.Runs, 1);
    EXPECT_TRUE(w->BetweenExp.Series_Armed);

    // The instrument's between-runs time line ends with event 105, which starts the next
    // run (from the event loop, not from inside the receiver's tick).
    ASSERT_TRUE(run_until(
        [] {
            QCoreApplication::processEvents();
            return G().Run_Active;
        },
        10 * k_second));
    EXPECT_EQ(count_events(sim_->sent(), 105), 1);
    EXPECT_EQ(w->windowTitle(), "CW1 - Zn0008.CV0");
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 30 * k_second));
    for (int i = 0; i < 8; ++i)
        step();
    EXPECT_FALSE(G().Run_Active);
    EXPECT_EQ(w->BetweenExp.Runs, 0);
    EXPECT_FALSE(w->BetweenExp.Series_Armed);
    EXPECT_EQ(w->BetweenExp.Start_Run_Number, 9);
    const Sent_Data sent = sent_16bit_data(sim_->sent());
    ASSERT_EQ(sent.samples.size(), 2 * 1601u);
    const std::vector<int32_t> second(sent.samples.begin() + 1601, sent.samples.end());
    expect_arrays_equal_sent(*w, second, 1601);
    EXPECT_EQ(w->Panel(1), "End of Run");
    EXPECT_TRUE(sim_->protocol_errors().empty());
}

TEST_F(Run_End_To_End, AFailedAutoSaveStopsTheSeriesWithoutBlockingTheReceiver) {
    TChild_ExpF* w = series_of_two_cv_runs();
    ASSERT_NE(w, nullptr);
    w->BetweenExp.Auto_Save = true;
    golb::Folders().WorkingDir = "/nonexistent-quorvel-folder";
    press_run();
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 30 * k_second));

    // The error is shown without holding the receiver's timer in a modal loop.
    int errors = 0;
    for (const auto& shown : ui_.shown) {
        if (shown.what != "message" || shown.kind != Msg_Kind::Error) continue;
        ++errors;
        EXPECT_FALSE(shown.blocking) << shown.text.toStdString();
    }
    EXPECT_EQ(errors, 1) << ui_.texts().join(" | ").toStdString();
    EXPECT_TRUE(log_of(w->Memo1).contains(
        "* Auto save failed: /nonexistent-quorvel-folder/Zn0007.CV0 - series stopped"))
        << w->Memo1->toPlainText().toStdString();

    // The run's data stay in the window, unsaved, and no next run replaces them.
    EXPECT_FALSE(w->BetweenExp.Series_Armed);
    EXPECT_TRUE(w->Has_Data);
    EXPECT_TRUE(w->EXParameters.Unsaved);
    EXPECT_FALSE(run_until(
        [] {
            QCoreApplication::processEvents();
            return G().Run_Active;
        },
        20 * k_second));
    EXPECT_EQ(w->Point_Index, 1600);
    golb::Folders().WorkingDir.clear();
}

// A window holding an unsaved run, Auto Save armed at numbers already used: RUN (the tool bar
// and the dialog's) asks about the unsaved run first, then whether to replace; "No", or a
// file it may not replace, leaves the run in the window and the folder as they were, and the
// dialog open with what was typed.
TEST_F(Run_End_To_End, NoAtTheSeriesQuestionKeepsTheUnsavedRun) {
    QTemporaryDir dir;
    TChild_ExpF* w = series_of_two_cv_runs();
    ASSERT_NE(w, nullptr);
    w->BetweenExp.Series_Armed = false;
    w->BetweenExp.Runs = 1;
    press_run();
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 30 * k_second));
    ASSERT_TRUE(w->Has_Data && w->EXParameters.Unsaved);
    const int32_t points = w->EXParameters.Points_Received;
    const std::vector<int32_t> y = w->Y_Data;
    const int16_t e_initial = w->CVParameters.E_Initial;

    const QString used = dir.filePath("Zn0001.CV0");
    {
        QFile f(used);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    golb::Folders().WorkingDir = dir.path().toStdString();
    w->BetweenExp.Auto_Save = true;
    w->BetweenExp.Series_Armed = true;
    w->BetweenExp.Runs = 2;
    w->BetweenExp.Start_Run_Number = 1;
    const QString loss = QStringLiteral("CW1 - Do you wish to save this data file?");
    const auto keeps_everything = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(G().Run_Active);
        EXPECT_TRUE(w->Has_Data);
        EXPECT_TRUE(w->EXParameters.Unsaved);
        EXPECT_EQ(w->EXParameters.Points_Received, points);
        EXPECT_EQ(w->Y_Data, y);
        EXPECT_EQ(w->CVParameters.E_Initial, e_initial);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Zn0001.CV0"});
        QFile f(used);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("earlier"));
    };

    // The tool bar: No to the data-loss question (go on), No to replacing.
    ui_.clear();
    ui_.answers = {Answer::No, Answer::No};
    press_run();
    ASSERT_EQ(ui_.count("question"), 2) << ui_.texts().join(" | ").toStdString();
    EXPECT_EQ(ui_.texts().first(), loss);
    keeps_everything("tool bar, No");

    // The dialog's RUN with a new initial potential typed: the same, and the dialog stays.
    cv().show();
    cv().EdCVE1->setText(QString::number(e_initial + 50));
    ui_.clear();
    ui_.answers = {Answer::No, Answer::No};
    cv().RunStopBtn->click();
    EXPECT_EQ(ui_.count("question"), 2) << ui_.texts().join(" | ").toStdString();
    keeps_everything("dialog, No");
    EXPECT_TRUE(cv().isVisible());
    EXPECT_EQ(cv().EdCVE1->text(), QString::number(e_initial + 50));

    // A file it may not replace: refused, nothing changes.
    QFile::setPermissions(used, QFileDevice::ReadOwner);
    ui_.clear();
    ui_.answers = {Answer::No};
    cv().RunStopBtn->click();
    keeps_everything("dialog, a refusal");
    EXPECT_TRUE(cv().isVisible());
    cv().close();
    QFile::setPermissions(used, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    w->EXParameters.Unsaved = false;
    golb::Folders().WorkingDir.clear();
}

// A series saves its runs in the folder that was the working folder when it started: a
// file opened meanwhile moves the working folder, never the series' files.
TEST_F(Run_End_To_End, ASeriesSavesInTheFolderItStartedIn) {
    QTemporaryDir started_in, opened_later;
    TChild_ExpF* w = series_of_two_cv_runs();
    ASSERT_NE(w, nullptr);
    w->BetweenExp.Auto_Save = true;
    golb::Folders().WorkingDir = started_in.path().toStdString();
    press_run();
    ASSERT_TRUE(G().Run_Active);
    golb::Folders().WorkingDir = opened_later.path().toStdString();
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 30 * k_second));
    ASSERT_TRUE(run_until(
        [] {
            QCoreApplication::processEvents();
            return G().Run_Active;
        },
        10 * k_second));
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 30 * k_second));
    EXPECT_EQ(QDir(started_in.path()).entryList(QDir::Files),
              (QStringList{"Zn0007.CV0", "Zn0008.CV0"}));
    EXPECT_TRUE(QDir(opened_later.path()).entryList(QDir::Files).isEmpty());
    golb::Folders().WorkingDir.clear();
}

TEST_F(Run_End_To_End, ARunThatWouldFailOverUnsavedDataAsksFirstAndLosesNothing) {
    connect_instrument();
    TChild_ExpF* w = new_cv_window();
    w->EXParameters.Quiet_Time = 0;
    press_run();
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 30 * k_second));
    ASSERT_TRUE(w->Has_Data);
    ASSERT_TRUE(w->EXParameters.Unsaved);
    ui_.clear();

    // Potentials the Apply refuses (every segment of no length): F5 asks before its Apply
    // would hide the data, and Cancel starts nothing and keeps them. The dialog's RUN checks
    // what it shows first: the refusal asks nothing and changes nothing.
    w->CVParameters.E_Switch1 = w->CVParameters.E_Initial;
    w->CVParameters.E_Switch2 = w->CVParameters.E_Initial;
    w->Apply_Pending = true;
    const QString question = QStringLiteral("CW1 - Do you wish to save this data file?");
    const QString refusal = QStringLiteral("Error: in Potential(s)");
    ui_.answers = {Answer::Cancel, Answer::No};
    main_->Run1->trigger();
    EXPECT_EQ(ui_.texts(), QStringList{question});
    cv().show();
    cv().RunStopBtn->click();
    EXPECT_EQ(ui_.texts(), (QStringList{question, refusal}));
    EXPECT_FALSE(G().Run_Active);
    EXPECT_TRUE(w->Has_Data);
    EXPECT_TRUE(cv().isVisible());
    cv().close();

    // So closing the window still asks about them.
    w->close();
    EXPECT_EQ(ui_.texts(), (QStringList{question, refusal, question}));
}

// ---- RUN runs its window's record -----------------------------------------------------------

// Text typed into a parameter dialog and left by Exit is not the window's: RUN sends what
// the window holds, the parameters last applied to it.
TEST_F(Run_End_To_End, RunSendsTheAppliedParametersNotTextLeftByExit) {
    connect_instrument();
    TChild_ExpF* w = new_cv_window();
    ASSERT_NE(w, nullptr);
    w->EXParameters.Quiet_Time = 0;
    TCV_ParaF& dialog = cv();
    dialog.show();
    dialog.SBApply->click(); // the new window's 0 -> 800 -> 0 mV at 100 mV/s
    ASSERT_TRUE(G().Para_OK);
    dialog.EdCVSR->setText("1000");
    dialog.EdCVE2->setText("300");
    dialog.SBExit->click();
    ASSERT_FALSE(dialog.isVisible());

    press_run();
    ASSERT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
    EXPECT_EQ(w->CVParameters.Scan_Rate, 100);
    EXPECT_EQ(w->CVParameters.E_Switch1, 800);
    EXPECT_EQ(w->EXParameters.Points_Expected, 1600);
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 30 * k_second));
    for (int i = 0; i < 8; ++i)
        step();
    EXPECT_EQ(sent_16bit_data(sim_->sent()).samples.size(), 1601u);
    EXPECT_EQ(w->EXParameters.Points_Received, 1600);
}

// A CA window shown in a transformed view, reached from the Window menu after another CA
// window was applied, runs its own steps.
TEST_F(Run_End_To_End, ACaWindowInATransformedViewRunsItsOwnSteps) {
    connect_instrument();
    const auto apply_steps = [](const char* step1, const char* time1) {
        TPara_Dialog* d = TPara_Dialog::Of(golb::Tech_CA);
        d->Values_to_Label();
        auto* e1 = d->findChild<QLineEdit*>("EdCAE1");
        auto* t1 = d->findChild<QLineEdit*>("EdCAT1");
        e1->setText(step1);
        t1->setText(time1);
        d->QuiteTime->setText("0");
        d->SBApplyClick();
    };
    TChild_ExpF* first = new_window(golb::Tech_CA);
    ASSERT_NE(first, nullptr);
    apply_steps("600", "500");
    ASSERT_TRUE(G().Para_OK);
    const int32_t first_points = first->EXParameters.Points_Expected;
    first->CAParameters.Reg_On = 1; // shown as Q vs T
    TChild_ExpF* second = new_window(golb::Tech_CA);
    ASSERT_NE(second, nullptr);
    apply_steps("-300", "200");
    ASSERT_TRUE(G().Para_OK);

    main_->Activate_Window(first->Slot); // the Window menu's item
    press_run();
    ASSERT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
    EXPECT_EQ(G().Run_Slot, first->Slot);
    EXPECT_EQ(first->CAParameters.E_Step1, 600);
    EXPECT_EQ(first->CAParameters.T1, 500);
    EXPECT_EQ(first->EXParameters.Points_Expected, first_points);
    EXPECT_EQ(second->CAParameters.E_Step1, -300);
    sequencer();
    press_run();
    sequencer();
    EXPECT_FALSE(G().Run_Active);
}

// A dialog's RUN applies what was typed to the window the dialog was opened on and starts
// that window, also when another window's series has made itself the active one meanwhile.
TEST_F(Run_End_To_End, ADialogsRunStartsTheWindowTheDialogWasOpenedOn) {
    connect_instrument();
    TChild_ExpF* first = new_cv_window();
    ASSERT_NE(first, nullptr);
    first->EXParameters.Quiet_Time = 0;
    TChild_ExpF* second = new_cv_window();
    ASSERT_NE(second, nullptr);
    main_->Activate_Window(first->Slot);
    ui_.on_modal = [&](QDialog& d) {
        d.show();
        G().Active_Slot = second->Slot; // as the receiver does at a series' run
        cv().EdCVE2->setText("400");
        cv().RunStopBtn->click();
        return 0;
    };
    main_->ChangeParameters1Click();
    ui_.on_modal = nullptr;
    ASSERT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
    EXPECT_EQ(G().Run_Slot, first->Slot);
    EXPECT_EQ(first->CVParameters.E_Switch1, 400);
    EXPECT_EQ(first->EXParameters.Points_Expected, 800);
    EXPECT_EQ(second->CVParameters.E_Switch1, 800);
    EXPECT_FALSE(cv().isVisible());
    sequencer();
    press_run();
    sequencer();
    EXPECT_FALSE(G().Run_Active);
}

// Change Parameters on one window while another window's series goes on: the open dialog
// keeps its own window's values (and the text typed into it), the series' next run runs its
// own record, and the dialog's Apply goes to the dialog's window, never into the running one.
TEST_F(Run_End_To_End, AnOpenDialogKeepsItsWindowWhileAnotherWindowsSeriesGoesOn) {
    connect_instrument();
    TChild_ExpF* other = new_cv_window(); // finished, with its own switching potential
    ASSERT_NE(other, nullptr);
    cv().Values_to_Label();
    cv().EdCVE2->setText("500");
    cv().SBApplyClick();
    ASSERT_TRUE(G().Para_OK);
    TChild_ExpF* series = new_cv_window(); // a series of two runs without auto-save
    ASSERT_NE(series, nullptr);
    series->EXParameters.Quiet_Time = 0;
    series->BetweenExp.Runs = 2;
    series->BetweenExp.Delay = 2;
    press_run();
    ASSERT_TRUE(G().Run_Active);
    sequencer();
    main_->Activate_Window(other->Slot);

    bool second_started = false;
    ui_.on_modal = [&](QDialog& d) {
        d.show();
        EXPECT_EQ(cv().EdCVE2->text(), "500");
        cv().EdCVSR->setText("200"); // typed, not applied yet
        // The first run ends, the between-runs time passes, the second run starts.
        EXPECT_TRUE(run_until([] { return !G().Run_Active; }, 30 * k_second));
        second_started = run_until(
            [] {
                QCoreApplication::processEvents();
                return G().Run_Active;
            },
            10 * k_second);
        EXPECT_EQ(cv().EdCVE2->text(), "500") << "the dialog switched to the series' values";
        EXPECT_EQ(cv().EdCVSR->text(), "200");
        cv().SBApply->click();
        d.hide();
        return 0;
    };
    main_->ChangeParameters1Click();
    ui_.on_modal = nullptr;
    ASSERT_TRUE(second_started);
    EXPECT_EQ(other->CVParameters.Scan_Rate, 200);
    EXPECT_EQ(other->CVParameters.E_Switch1, 500);
    EXPECT_EQ(series->CVParameters.Scan_Rate, 100);
    EXPECT_EQ(series->CVParameters.E_Switch1, 800);
    EXPECT_EQ(series->EXParameters.Points_Expected, 1600);
    ASSERT_TRUE(G().Run_Active);
    EXPECT_EQ(G().Run_Slot, series->Slot);
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 30 * k_second));
    for (int i = 0; i < 8; ++i)
        step();
    EXPECT_TRUE(series->Has_Data);
    EXPECT_EQ(series->EXParameters.Points_Received, 1600);
    EXPECT_EQ(series->Panel(1), "End of Run");
}

// A dialog's RUN while a run is in hand but not running (its start waiting for the trigger,
// a series between its runs) is neither a start nor a stop: nothing is applied, nothing
// starts, the user is told why, and the dialog keeps what was typed.
TEST_F(Run_End_To_End, ADialogsRunStartsNothingWhileARunIsInHandButNotRunning) {
    connect_instrument();
    const QString refusal = QString::fromLatin1(instrument::text_run_in_hand);
    // Opens Change Parameters on the active window, types a scan rate and presses RUN.
    struct Pressed {
        bool open = false;
        QString typed;
    };
    // `meanwhile` runs while the dialog shows, before RUN.
    const auto type_and_run = [&](const std::function<void()>& meanwhile) {
        Pressed p;
        ui_.on_modal = [&](QDialog& d) {
            d.show();
            cv().EdCVSR->setText("200");
            if (meanwhile) meanwhile();
            cv().RunStopBtn->click();
            p.open = cv().isVisible();
            p.typed = cv().EdCVSR->text();
            d.hide();
            return 0;
        };
        main_->ChangeParameters1Click();
        ui_.on_modal = nullptr;
        return p;
    };

    // The window's own start waits for its trigger (started while its dialog was open).
    TChild_ExpF* waiting = new_cv_window();
    ASSERT_NE(waiting, nullptr);
    waiting->EXParameters.Ext_Trigger = true;
    waiting->EXParameters.Quiet_Time = 0;
    size_t sent = 0;
    Pressed p = type_and_run([&] {
        press_run();
        EXPECT_TRUE(instrument::run_control().Run_Busy);
        EXPECT_TRUE(Abort_QT_DPTF()->isVisible());
        sent = sim_->received().size();
        ui_.clear();
    });
    EXPECT_TRUE(ui_.texts().contains(refusal)) << ui_.texts().join(" | ").toStdString();
    EXPECT_TRUE(p.open) << "RUN closed the dialog without a word";
    EXPECT_EQ(p.typed, "200");
    EXPECT_EQ(waiting->CVParameters.Scan_Rate, 100);
    EXPECT_TRUE(instrument::run_control().Run_Busy) << "the waiting start was dropped";
    // Change Parameters on the window whose start waits is refused, in the same words.
    ui_.clear();
    main_->ChangeParameters1Click();
    EXPECT_TRUE(ui_.texts().contains(refusal)) << ui_.texts().join(" | ").toStdString();
    EXPECT_FALSE(cv().isVisible());
    EXPECT_FALSE(G().Run_Active);
    Abort_QT_DPTF()->Button1->click();
    finish_start();
    EXPECT_FALSE(G().Run_Active);
    EXPECT_EQ(sim_->received().size(), sent);

    // Another window's series between its two runs (the dialog was opened during its first).
    TChild_ExpF* series = new_cv_window();
    ASSERT_NE(series, nullptr);
    series->EXParameters.Quiet_Time = 0;
    series->BetweenExp.Runs = 2;
    series->BetweenExp.Delay = 2;
    press_run();
    ASSERT_TRUE(G().Run_Active);
    sequencer();
    main_->Activate_Window(waiting->Slot);
    waiting->EXParameters.Ext_Trigger = false;
    ui_.clear();
    bool between_runs = false;
    p = type_and_run([&] {
        between_runs = run_until([] { return !G().Run_Active; }, 30 * k_second) &&
                       instrument::run_in_hand(G());
    });
    ASSERT_TRUE(between_runs);
    EXPECT_TRUE(ui_.texts().contains(refusal)) << ui_.texts().join(" | ").toStdString();
    EXPECT_TRUE(p.open);
    EXPECT_EQ(p.typed, "200");
    EXPECT_FALSE(G().Run_Active) << "a run started beside the series";
    EXPECT_FALSE(instrument::run_control().Run_Busy);
    EXPECT_EQ(G().Run_Slot, series->Slot);
    EXPECT_EQ(waiting->CVParameters.Scan_Rate, 100);
    // The series goes on with its own second run.
    ASSERT_TRUE(run_until(
        [] {
            QCoreApplication::processEvents();
            return G().Run_Active;
        },
        10 * k_second));
    EXPECT_EQ(G().Run_Slot, series->Slot);
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 30 * k_second));
}

// ---- real timers
// ---------------------------------------------------------------------------------

TEST(Run_Smoke, AShortRunOnRealTimers) {
    Reset_Globals();
    instrument::Reset_Instrument_Settings();
    instrument::reset_receiver_state();
    instrument::reset_run_control();
    tunvex::reset_library();
    Scripted_Ui_Services ui;
    auto instrument = std::make_shared<sim::Instrument>(sim::ClockMode::RealTime);
    sim::install(instrument);
    Create_App_Forms();
    TMainForm* main = Forms().MainForm;
    main->show();

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto run_events_until = [&](const std::function<bool()>& done, int ms) {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done()) loop.quit();
        });
        poll.start(10);
        deadline.start(ms);
        loop.exec();
        return done();
    };

    // The main timer's first tick connects; the tool bar follows.
    ASSERT_TRUE(run_events_until([&] { return main->SpeedBar->isEnabled(); }, 10000));
    ASSERT_TRUE(main->Instrument_Open());
    ASSERT_TRUE(main->Create_New(golb::Tech_CV, false, ""));
    TChild_ExpF* w = Exp_Window(G().Active_Slot);
    w->CVParameters.E_Switch1 = 100;
    w->CVParameters.Scan_Rate = 1000;
    w->EXParameters.Quiet_Time = 0;
    main->RunStopBtn->click();
    ASSERT_TRUE(G().Run_Active);
    ASSERT_TRUE(run_events_until([] { return !G().Run_Active; }, 20000)) << "the run did not end";
    EXPECT_EQ(w->Point_Index, 200);
    EXPECT_TRUE(w->Has_Data);
    EXPECT_EQ(w->Panel(1), "End of Run");
    EXPECT_EQ(main->RunStopBtn->text(), "RUN");
    EXPECT_TRUE(instrument->protocol_errors().empty());

    Destroy_App_Forms();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    tunvex::reset_library();
    sim::uninstall();
    instrument::reset_run_control();
    instrument::reset_receiver_state();
    Reset_Globals();
}
