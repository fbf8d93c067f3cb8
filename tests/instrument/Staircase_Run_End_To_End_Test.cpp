// The staircase techniques (SW, SWSV, NP, DP, DPSV, SCP) from RUN to "End of Run" against the
// simulated instrument on its manual clock, through their own dialogs: every sample in the
// window, the pairs of the two-sample techniques formed by sample index into the difference
// view, the last pair complete; then saved and opened again on the same x axis.
#include "datafiles/File_Commands.h"
#include "instrument/command_catalog.h"
#include "records/golb_var.h"
#include "records/technique_table.h"
#include "sim_run_fixture.h"
#include "techniques/TSW_ParaF.h"
#include "workspace/Main_Widgets.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TMainForm.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <functional>
#include <string>
#include <vector>

using sim::k_second;

namespace {

// The 16-bit samples the instrument sent, in order, a repeated packet counted once.
std::vector<int32_t> sent_samples(const std::vector<sim::Message>& sent) {
    std::vector<int32_t> out;
    int previous = -1;
    for (const auto& m : sent) {
        if (m.size() < 9 || m[0] != 255) continue;
        const uint8_t* d = m.data() + 1;
        const int start = d[4] | d[5] << 8;
        const int count = d[6] | d[7] << 8;
        if (start == previous) continue;
        previous = start;
        for (int i = 0; i < count; ++i)
            out.push_back(static_cast<int16_t>(d[8 + 2 * i] | d[9 + 2 * i] << 8));
    }
    return out;
}

struct Staircase_Run {
    const char* name;
    int16_t tech;
    std::function<void(TChild_ExpF&)> before;
    int32_t points; // N
    // Checked right after RUN was pressed (the record as the run sends it).
    std::function<void(TChild_ExpF&)> started;
};

void PrintTo(const Staircase_Run& r, std::ostream* os) {
    *os << r.name;
}

template <class Rec> void short_staircase(Rec& r, int16_t from, int16_t to) {
    r.E_Initial = from;
    r.E_Final = to;
    r.Step_E = 4;
}

const Staircase_Run k_runs[] = {
    {"SW", golb::Tech_SW, [](TChild_ExpF& w) { short_staircase(w.SWParameters, 0, 100); }, 25,
     nullptr},
    // The square wave too fast for the millisecond sample period: the dialog's correction
    // is what the run sends.
    {"SWFast", golb::Tech_SW,
     [](TChild_ExpF& w) {
         short_staircase(w.SWParameters, 100, -100);
         w.SWParameters.SW_Frequency = 200;
         w.SWParameters.Sample_Period = 50;
     },
     50, [](TChild_ExpF& w) { EXPECT_EQ(w.SWParameters.Sample_Period, 1); }},
    {"SWSV", golb::Tech_SWSV,
     [](TChild_ExpF& w) {
         short_staircase(w.SWSVParameters, -100, 0);
         w.EXParameters.Dep_Time = 2;
         w.EXParameters.Quiet_Time = 1;
     },
     25, nullptr},
    {"NP", golb::Tech_NP,
     [](TChild_ExpF& w) {
         short_staircase(w.NPParameters, 0, 100);
         w.NPParameters.Pulse_Period = 100;
     },
     25, nullptr},
    {"DP", golb::Tech_DP, [](TChild_ExpF& w) { short_staircase(w.DPParameters, 100, 0); }, 25,
     nullptr},
    {"DPSV", golb::Tech_DPSV,
     [](TChild_ExpF& w) {
         short_staircase(w.DPSVParameters, -100, 0);
         w.EXParameters.Dep_Time = 2;
         w.EXParameters.Quiet_Time = 0;
     },
     25, nullptr},
    {"SCP", golb::Tech_SCP,
     [](TChild_ExpF& w) {
         short_staircase(w.SCPParameters, 0, 100);
         w.SCPParameters.SCP_Type = 0;
     },
     25, nullptr},
};

class Staircase_Runs : public e2e::Sim_Run_Fixture,
                       public testing::WithParamInterface<Staircase_Run> {
public:
    void SetUp() override {
        main_ = new TMainForm;
        Start_Program(main_);
    }
    // The window's record of `name`, built now, was among what the instrument received.
    bool received_record(TChild_ExpF& w, const std::string& name) {
        instrument::Link_Buf buf;
        instrument::Build_Notes notes;
        App_Globals globals = G();
        instrument::Instrument_Settings settings = instrument::Instr();
        if (instrument::Build_Command(name, {&w, &w, globals, settings}, buf, notes) !=
            instrument::Build_Outcome::Built)
            return false;
        const std::vector<uint8_t> bytes(buf.Bytes.begin(), buf.Bytes.begin() + buf.Link_Len);
        for (const auto& r : sim_->received())
            if (r.code == buf.Link_Code && r.bytes == bytes) return true;
        return false;
    }
    TMainForm* main_ = nullptr;
};

} // namespace

TEST_P(Staircase_Runs, RunSaveAndReopen) {
    const Staircase_Run& run = GetParam();
    connect_instrument();
    ASSERT_TRUE(main_->Create_New(run.tech, false, ""));
    TChild_ExpF* w = Exp_Window(G().Active_Slot);
    ASSERT_NE(w, nullptr);
    run.before(*w);
    w->EXParameters.Cell = 2; // the 10 kOhm dummy cell: currents that follow the potential
    main_->RunStopBtn->click();
    ASSERT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
    EXPECT_EQ(w->EXParameters.Points_Expected, run.points);
    if (run.started) run.started(*w);
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 120 * k_second));
    for (int i = 0; i < 8; ++i)
        step(); // nothing more comes

    const int16_t tech = run.tech;
    const bool pairs = tech == golb::Tech_SW || tech == golb::Tech_SWSV || tech == golb::Tech_DP ||
                       tech == golb::Tech_DPSV;
    const bool sw = tech == golb::Tech_SW || tech == golb::Tech_SWSV;
    const auto n = static_cast<size_t>(run.points) + 1;
    const std::vector<int32_t> sent = sent_samples(sim_->sent());
    // The square waves' acquisition runs on past the last point; what comes after the end is
    // not stored.
    const size_t needed = pairs ? 2 * n : n;
    ASSERT_GE(sent.size(), needed);
    if (!sw) {
        EXPECT_EQ(sent.size(), needed);
    }
    // The last pair is complete: the run ended with its second sample (a packet that holds
    // it may hold samples past it).
    EXPECT_GE(w->Point_Index, static_cast<int32_t>(needed) - 1);
    if (!sw) {
        EXPECT_EQ(w->Point_Index, static_cast<int32_t>(needed) - 1);
    }
    EXPECT_EQ(w->EXParameters.Points_Received, run.points);
    int mismatches = 0;
    for (size_t i = 0; i < needed && mismatches < 5; ++i)
        if (w->Recv_Data[i] != sent[i]) {
            ++mismatches;
            ADD_FAILURE() << "sample " << i << ": sent " << sent[i] << ", stored "
                          << w->Recv_Data[i];
        }
    // Point i is made of samples 2i and 2i + 1: SW shows the first minus the second, DP the
    // second minus the first, each sample of the pair kept apart for SW.
    const int sign = w->EXParameters.Sign;
    bool some_difference = false;
    for (size_t i = 0; i < n && mismatches < 5; ++i) {
        int32_t expected = sent[i];
        if (pairs) expected = sw ? sent[2 * i] - sent[2 * i + 1] : sent[2 * i + 1] - sent[2 * i];
        some_difference = some_difference || expected != 0;
        if (w->Raw_Data[i] != expected || w->Y_Data[i] != expected * sign) {
            ++mismatches;
            ADD_FAILURE() << "point " << i << ": expected " << expected << ", raw "
                          << w->Raw_Data[i] << ", shown " << w->Y_Data[i];
        }
        if (sw) {
            EXPECT_EQ(G().Aux_Data_1[0].at(i), sent[2 * i]) << i;
            EXPECT_EQ(G().Aux_Data_2[0].at(i), sent[2 * i + 1]) << i;
        }
    }
    EXPECT_TRUE(some_difference);
    EXPECT_TRUE(sim_->protocol_errors().empty());
    EXPECT_EQ(w->Panel(1), "End of Run");
    EXPECT_TRUE(w->Has_Data);
    EXPECT_FALSE(sim_->state().channel[0].cell_on);
    const std::string short_name = technique::short_name(tech);
    for (const char* part : {"_Wave", "_Step", "_Data"})
        EXPECT_TRUE(received_record(*w, short_name + part)) << short_name + part;
    EXPECT_TRUE(ui_.texts().isEmpty()) << ui_.texts().join(" | ").toStdString();

    // Saved and opened again: the same staircase under the same data.
    const std::vector<int32_t> x(w->X_Data.begin(), w->X_Data.begin() + n);
    const std::vector<int32_t> raw(w->Raw_Data.begin(), w->Raw_Data.begin() + n);
    const std::vector<int32_t> recv(w->Recv_Data.begin(), w->Recv_Data.begin() + needed);
    const int16_t zero = w->Zero_Index;
    QTemporaryDir folder;
    TChild_ExpF* r = save_and_open_copy(folder);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->EXParameters.Tech, tech);
    EXPECT_EQ(r->EXParameters.Points_Expected, run.points);
    EXPECT_EQ(std::vector<int32_t>(r->X_Data.begin(), r->X_Data.begin() + n), x);
    EXPECT_EQ(std::vector<int32_t>(r->Raw_Data.begin(), r->Raw_Data.begin() + n), raw);
    EXPECT_EQ(std::vector<int32_t>(r->Recv_Data.begin(), r->Recv_Data.begin() + needed), recv);
    EXPECT_EQ(r->X_Label, "Potential (mV)");
    EXPECT_EQ(r->Seg_Ends[1], run.points);
    EXPECT_EQ(r->Zero_Index, zero);
    EXPECT_TRUE(r->Has_Data);
    EXPECT_EQ(ui_.texts(), QStringList{"Open a data file"})
        << ui_.texts().join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Techniques, Staircase_Runs, testing::ValuesIn(k_runs),
                         [](const testing::TestParamInfo<Staircase_Run>& info) {
                             return std::string(info.param.name);
                         });
