// The techniques that record against time at a chosen interval or step (CP, DSCP, OP, MCA and
// DA) from the RUN button to the end of their runs: the real forms against the simulated
// instrument on its manual clock, every sample the instrument sent in the window's arrays,
// then the data saved and opened again with their x axis and peaks.
#include "datafiles/File_Commands.h"
#include "instrument/TLX_LinkF.h"
#include "instrument/command_catalog.h"
#include "protocol.h"
#include "records/app_globals.h"
#include "records/golb_var.h"
#include "records/technique_table.h"
#include "sim_instrument.h"
#include "sim_run_fixture.h"
#include "techniques/TDA_ParaF.h"
#include "techniques/TPara_Dialog.h"
#include "workspace/App_Forms.h"
#include "workspace/Main_Widgets.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TMainForm.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using sim::k_second;

namespace {

// The samples the instrument sent, in order, by the layout of the technique; a packet that
// repeats its predecessor (the same index) is counted once.
struct Sent_Samples {
    std::vector<int32_t> ch1, ch2;
};

Sent_Samples sent_samples(const std::vector<sim::Message>& sent, bool wide, bool two) {
    Sent_Samples out;
    int previous = -1;
    for (const auto& m : sent) {
        sim::DataPacket p;
        if (m.empty() || m[0] != 255) continue;
        const bool ok =
            wide ? sim::parse_data_packet_24(m, two, p) : sim::parse_data_packet_16(m, two, p);
        if (!ok || p.index == previous) continue;
        previous = p.index;
        out.ch1.insert(out.ch1.end(), p.ch1.begin(), p.ch1.end());
        out.ch2.insert(out.ch2.end(), p.ch2.begin(), p.ch2.end());
    }
    return out;
}

// The records the instrument received from `from` on, as catalog names: each record is
// built from the window as it stands; where several names build the same bytes the one of
// the window's technique is taken, else the catalog's first.
std::vector<std::string> record_names(sim::Instrument& instrument, Exp_Data& w, size_t from) {
    std::vector<std::pair<std::string, std::pair<int, std::vector<uint8_t>>>> built;
    const std::string own = technique::short_name(w.EXParameters.Tech);
    for (const auto& entry : instrument::Command_Catalog()) {
        Exp_Data copy = w;
        App_Globals globals = G();
        instrument::Instrument_Settings settings = instrument::Instr();
        instrument::Link_Buf buf;
        instrument::Build_Notes notes;
        if (instrument::Build_Command(entry.Name, {&copy, &copy, globals, settings}, buf, notes) !=
            instrument::Build_Outcome::Built)
            continue;
        built.push_back({entry.Name,
                         {buf.Link_Code, std::vector<uint8_t>(buf.Bytes.begin(),
                                                              buf.Bytes.begin() + buf.Link_Len)}});
    }
    std::vector<std::string> names;
    const auto received = instrument.received();
    for (size_t i = from; i < received.size(); ++i) {
        std::string name = "?";
        for (const auto& [n, rec] : built) {
            if (rec.first != received[i].code || rec.second != received[i].bytes) continue;
            if (name == "?" || n.find(own) != std::string::npos) name = n;
            if (n.find(own) != std::string::npos) break;
        }
        names.push_back(name);
    }
    return names;
}

class Main_Form : public TMainForm {};

// Time_Run::received of a run that a potential limit ends early.
constexpr int32_t Ended_By_Limit = -2;

struct Time_Run {
    const char* name;
    int16_t tech;
    std::function<void(Exp_Data&)> before;
    int32_t points;   // N, as the Apply derives it
    int32_t received; // the last index when the run has ended: N, or less when a limit ends it
    bool wide;        // 24-bit samples
    bool two;         // a second channel
    const char* x_label;
    const char* end_log; // a line the run's end writes in the window's log, or null
    std::vector<std::string> records;
};

void PrintTo(const Time_Run& r, std::ostream* os) {
    *os << r.name;
}

class Time_Run_End_To_End : public e2e::Sim_Run_Fixture {
public:
    void SetUp() override {
        main_ = new Main_Form;
        Start_Program(main_);
    }

    TChild_ExpF* new_window(int16_t tech) {
        EXPECT_TRUE(main_->Create_New(tech, false, ""));
        return Exp_Window(G().Active_Slot);
    }

    // RUN, then the ticks until the run has ended and a few quiet seconds more.
    void run_to_end(const std::function<void()>& press) {
        press();
        ASSERT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
        sequencer();
        ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 200 * k_second));
        for (int i = 0; i < 8; ++i)
            step();
    }

    // Every sample kept is the instrument's, as the receiver keeps them: MCA's
    // multi-channel board counts the other way; the potential techniques plot as received.
    // A run ended by a limit keeps fewer points than it was set for.
    void expect_arrays_equal_sent(TChild_ExpF& w, const Time_Run& run) {
        const Sent_Samples sent = sent_samples(sim_->sent(), run.wide, run.two);
        const int32_t kept = w.EXParameters.Points_Received;
        if (run.received == Ended_By_Limit) {
            EXPECT_LT(kept, run.points);
            EXPECT_LE(kept, w.Point_Index);
        } else {
            EXPECT_EQ(w.Point_Index, run.received);
            EXPECT_EQ(kept, run.received);
        }
        const size_t n = static_cast<size_t>(std::max(kept, 0)) + 1;
        ASSERT_GE(sent.ch1.size(), n);
        const int flip = run.tech == golb::Tech_MCA ? -1 : 1;
        const bool potential =
            run.tech == golb::Tech_CP || run.tech == golb::Tech_OP || run.tech == golb::Tech_DSCP;
        const int sign = potential ? 1 : w.EXParameters.Sign;
        int mismatches = 0;
        for (size_t i = 0; i < n && mismatches < 5; ++i) {
            const int32_t v = flip * sent.ch1[i];
            if (w.Recv_Data[i] == v && w.Raw_Data[i] == v && w.Y_Data[i] == v * sign) continue;
            ++mismatches;
            ADD_FAILURE() << "index " << i << ": sent " << sent.ch1[i] << ", receiver_state "
                          << w.Recv_Data[i] << ", Raw " << w.Raw_Data[i] << ", Y " << w.Y_Data[i];
        }
        if (!run.two) return;
        ASSERT_GE(sent.ch2.size(), n);
        const auto& shown = G().Aux_Data_1[static_cast<size_t>(w.Slot)];
        ASSERT_GE(shown.size(), n);
        for (size_t i = 0; i < n && mismatches < 5; ++i)
            if (shown[i] != -sent.ch2[i]) {
                ++mismatches;
                ADD_FAILURE() << "channel 2, index " << i << ": sent " << sent.ch2[i] << ", shown "
                              << shown[i];
            }
        EXPECT_NE(sent.ch2, sent.ch1); // the two channels held their own potentials
    }

    // Saved, then opened again into a window of its own: the x axis, label and peaks.
    TChild_ExpF* save_and_reopen(TChild_ExpF& w, const Time_Run& run) {
        const int32_t kept = w.EXParameters.Points_Received;
        const size_t n = static_cast<size_t>(std::max(kept, 0)) + 1;
        // A peak found with a peak shape chosen (a window without peak work keeps none).
        w.EXParameters.Peak_Shape = 1;
        w.EXParameters.Peak_Count = 1;
        w.Peak_Point[1] = kept / 2;
        w.Peak_Height[1] = 1234;
        QTemporaryDir folder;
        const std::string path = folder.path().toStdString() + "/time.dat";
        EXPECT_TRUE(file_commands::SaveFile_and_Add_FN_to_the_Menu(path));
        const std::string copy = folder.path().toStdString() + "/again.dat";
        EXPECT_TRUE(QFile::copy(QString::fromStdString(path), QString::fromStdString(copy)));
        const std::vector<int32_t> raw(w.Raw_Data.begin(), w.Raw_Data.begin() + n);
        ui_.files.push_back(QString::fromStdString(copy));
        ui_.clear();
        file_commands::Open1Click();
        TChild_ExpF* r = Exp_Window(G().Active_Slot);
        if (!r || r == &w) {
            ADD_FAILURE() << "the file did not open in a window of its own";
            return nullptr;
        }
        EXPECT_EQ(r->EXParameters.Tech, run.tech);
        EXPECT_EQ(r->EXParameters.Points_Received, kept);
        EXPECT_EQ(r->X_Label, run.x_label);
        EXPECT_EQ(r->X_Min, 0);
        EXPECT_EQ(r->X_Max, r->EXParameters.Points_Expected);
        for (size_t i = 0; i < n; ++i)
            if (r->X_Data[i] != static_cast<int32_t>(i)) {
                ADD_FAILURE() << "x " << i << " is " << r->X_Data[i];
                break;
            }
        EXPECT_EQ(std::vector<int32_t>(r->Raw_Data.begin(), r->Raw_Data.begin() + n), raw);
        EXPECT_EQ(r->EXParameters.Peak_Count, 1);
        EXPECT_EQ(r->Peak_Point[1], kept / 2);
        EXPECT_EQ(r->Peak_Height[1], 1234);
        EXPECT_TRUE(r->Has_Data);
        EXPECT_EQ(ui_.texts(), QStringList{"Open a data file"})
            << ui_.texts().join(" | ").toStdString();
        return r;
    }

    // The instrument with a 10 kOhm resistor on its cell leads, then connected.
    void connect_on_ten_kilohm() {
        sim::CellModel resistor;
        resistor.external = sim::CellModel::External::Resistor;
        resistor.external_resistance_ohm = 1e4;
        sim_->set_cell_model(resistor);
        connect_instrument();
    }

    Main_Form* main_ = nullptr;
};

class Time_Runs : public Time_Run_End_To_End, public testing::WithParamInterface<Time_Run> {};

// The galvanostatic runs' records; a run a limit ends is halted first, and the halt is
// followed by the request whose reply marks the end of what the halted acquisition sent.
const std::vector<std::string> k_gal_records = {"Gal_Init",       "Gal_Cell_ON", "Gal_Data",
                                                "OpenC_MS_Start", "Gal_i_Step",  "Gal_Stop",
                                                "Gal_TLine_Load", "Tline_go"};
const std::vector<std::string> k_gal_halted = [] {
    auto names = k_gal_records;
    names.push_back("Gal_Abort");
    names.push_back("FW_Ver_N");
    return names;
}();

const Time_Run k_time_runs[] = {
    {"CP", golb::Tech_CP,
     [](Exp_Data& w) {
         // 20 uA into the simulated couple for its whole time (the galvanostat's records
         // select no dummy cell, so the window's cell choice changes nothing here).
         w.EXParameters.Cell = 2;
         w.CPParameters.I_Applied = 20;
         w.CPParameters.Time = 20;
         w.CPParameters.Sample_Index = 8; // 0.1 sec
     },
     200, 200, true, false, "Time (Sec)", nullptr, k_gal_records},
    {"CPUpperLimit", golb::Tech_CP,
     [](Exp_Data& w) {
         // 50 uA, anodic under IUPAC, drives the couple's potential past the upper limit of
         // 300 mV.
         w.EXParameters.Cell = 2;
         w.EXParameters.Sign = -1;
         w.CPParameters.I_Applied = 50;
         w.CPParameters.Time = 20;
         w.CPParameters.Sample_Index = 8;
         w.CPParameters.Upper_On = 1;
         w.CPParameters.E_Upper = 300;
     },
     200, Ended_By_Limit, true, false, "Time (Sec)", "End Run - Upper Potential Limit",
     k_gal_halted},
    {"CPLowerLimit", golb::Tech_CP,
     [](Exp_Data& w) {
         w.EXParameters.Cell = 2;
         // -500 uA, cathodic under IUPAC, drives the couple's potential (its oxidised form
         // absent) below the lower limit of -3 V.
         w.EXParameters.Sign = -1;
         w.CPParameters.I_Applied = -500;
         w.CPParameters.Time = 20;
         w.CPParameters.Sample_Index = 8;
         w.CPParameters.Lower_On = 1;
         w.CPParameters.E_Lower = -3000;
     },
     200, Ended_By_Limit, true, false, "Time (Sec)", "End Run - Lower Potential Limit",
     k_gal_halted},
    {"DSCP",
     golb::Tech_DSCP,
     [](Exp_Data& w) {
         w.EXParameters.Cell = 2;
         w.DSCPParameters.I_Step1 = 20;
         w.DSCPParameters.I_Step2 = -20;
         w.DSCPParameters.T1 = 500;
         w.DSCPParameters.T2 = 500;
         w.DSCPParameters.Points_Choice = 0;
     },
     1000,
     1000,
     false,
     false,
     "Time (mSec)",
     nullptr,
     {"Gal_Init", "Gal_Cell_ON", "Gal_Data", "OpenC_MS_Start", "DSCP_i_Step", "Gal_Stop",
      "Gal_TLine_Load", "Tline_go"}},
    {"OP",
     golb::Tech_OP,
     [](Exp_Data& w) {
         w.OPParameters.Time = 30;
         w.OPParameters.Sample_Index = 7; // 0.2 sec
     },
     150,
     150,
     true,
     false,
     "Time (Sec)",
     nullptr,
     {"OpenC_Init", "OpenC_Cell_ON", "OpenC_Data", "OpenC_MS_Start", "OpenC_Stop",
      "OpenC_TLine_Load", "Tline_go"}},
    {"MCA",
     golb::Tech_MCA,
     [](Exp_Data& w) {
         w.EXParameters.Cell = 2;
         w.MCAParameters.E_Ch1 = 300;
         w.MCAParameters.E_Ch2 = -200;
         w.MCAParameters.Time_Limit = 20;
         w.MCAParameters.Sample_Index = 2; // 0.2 sec
         w.MCAParameters.FS_Index = 3;
     },
     100,
     100,
     true,
     true,
     "Time (Sec)",
     nullptr,
     {"BP_C2", "BP_Run", "Cell_Off_New"}},
};

} // namespace

// RUN to the run's end with the technique's dialog applying the window, every sample the
// instrument sent in the window's arrays (channel 2's too), then saved and opened again.
TEST_P(Time_Runs, RunSaveAndReopen) {
    const Time_Run& run = GetParam();
    connect_instrument();
    TChild_ExpF* w = new_window(run.tech);
    ASSERT_NE(w, nullptr);
    run.before(*w);
    const size_t first = sim_->received().size();
    run_to_end([&] { main_->RunStopBtn->click(); });
    EXPECT_EQ(w->EXParameters.Points_Expected, run.points);
    expect_arrays_equal_sent(*w, run);
    EXPECT_TRUE(w->Has_Data);
    EXPECT_TRUE(sim_->protocol_errors().empty());
    EXPECT_FALSE(sim_->state().acquiring);
    EXPECT_FALSE(sim_->state().channel[0].cell_on);
    if (run.tech == golb::Tech_DSCP) {
        // Two steps: the potential of the second differs from the first's.
        const size_t n = static_cast<size_t>(run.points);
        EXPECT_NE(w->Raw_Data[n / 4], w->Raw_Data[3 * n / 4]);
    }
    if (run.end_log) {
        EXPECT_TRUE(w->Memo1->toPlainText().contains(run.end_log))
            << w->Memo1->toPlainText().toStdString();
    }
    // The overload lamp's record, where the switch-on of the current lit it, is the
    // instrument's concern, not the run's order.
    auto names = record_names(*sim_, *w, first);
    names.erase(std::remove(names.begin(), names.end(), "COL_LED_ON"), names.end());
    EXPECT_EQ(names, run.records);
    EXPECT_TRUE(ui_.texts().isEmpty()) << ui_.texts().join(" | ").toStdString();
    save_and_reopen(*w, run);
}

INSTANTIATE_TEST_SUITE_P(Techniques, Time_Runs, testing::ValuesIn(k_time_runs),
                         [](const testing::TestParamInfo<Time_Run>& info) {
                             return std::string(info.param.name);
                         });

// The technique tree offers no DA window: a DA window comes from a DA file opened with
// File > Open, and its dialog (F6) runs it like any other.
TEST_F(Time_Run_End_To_End, DataAcquisitionFromAnOpenedFile) {
    connect_instrument();
    const Time_Run run{"DA",  golb::Tech_DA, nullptr,      20,      20,
                       false, false,         "Time (Sec)", nullptr, {}};
    // A DA file: a window of the technique, saved with its parameters.
    TChild_ExpF* made = new_window(golb::Tech_DA);
    ASSERT_NE(made, nullptr);
    DAParameters& p = made->DAParameters;
    p.Time = 2;
    p.Time_Unit = 1;
    p.Sample_Index = 8; // 100 ms
    p.Ch2_On = true;
    p.Ch2_Same = 0;
    p.E_Range = 0;
    p.E_Range2 = 1;
    QTemporaryDir folder;
    const QString path = folder.path() + "/acquired.DA0";
    ASSERT_TRUE(file_commands::SaveFile_and_Add_FN_to_the_Menu(path.toStdString()));
    made->close();
    ASSERT_EQ(Exp_Window(0), nullptr);

    ui_.files.push_back(path);
    file_commands::Open1Click();
    TChild_ExpF* w = Exp_Window(G().Active_Slot);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->EXParameters.Tech, golb::Tech_DA);
    EXPECT_TRUE(w->DAParameters.Ch2_On);

    // F6 shows the dialog; its RUN starts the run.
    TDA_ParaF* dialog = Forms().DA_ParaF;
    ASSERT_NE(dialog, nullptr);
    ui_.clear();
    const size_t first = sim_->received().size();
    ui_.on_modal = [&](QDialog& shown) {
        EXPECT_EQ(&shown, dialog);
        EXPECT_TRUE(dialog->CB_Ch2->isChecked());
        dialog->RunStopBtn->click();
        return 0;
    };
    run_to_end([&] { main_->ChangeParameters1->trigger(); });
    ui_.on_modal = nullptr;
    EXPECT_EQ(w->EXParameters.Points_Expected, 20);
    EXPECT_EQ(w->Y_Label, "Potential +/- 10 V"); // two channels of different ranges
    expect_arrays_equal_sent(*w, run);
    EXPECT_TRUE(w->Has_Data);
    EXPECT_TRUE(sim_->protocol_errors().empty());
    EXPECT_EQ(
        record_names(*sim_, *w, first),
        (std::vector<std::string>{"DA_Init", "DA_CA_MCCA_Data", "DA_TFunc_Stop", "TFunc_MS_Start",
                                  "DA_Cell_ON", "DA_Tline_ld", "Tline_go"}));
    save_and_reopen(*w, run);
}

// A constant current through a 10 kOhm cell reads I x R from the first sample to the last,
// with the sign of the current as the convention names it:
// potential counts are E over the range's millivolts times half the count span. The
// galvanostatic records never select an internal dummy cell (their window has no cell
// choice), so the 10 kOhm is the cell on the leads.
TEST_F(Time_Run_End_To_End, ConstantCurrentOnTenKilohmPlateausAtIR) {
    struct Case {
        int16_t current; // uA
        int16_t e_range; // 0 +/- 10 V, 1 +/- 1 V
        int16_t sign;
    };
    connect_on_ten_kilohm();
    for (const Case& c : {Case{20, 1, 1}, Case{-50, 1, 1}, Case{200, 0, 1}, Case{20, 1, -1}}) {
        SCOPED_TRACE(testing::Message()
                     << c.current << " uA, range " << c.e_range << ", sign " << c.sign);
        TChild_ExpF* w = new_window(golb::Tech_CP);
        ASSERT_NE(w, nullptr);
        w->EXParameters.Sign = c.sign;
        w->CPParameters.I_Applied = c.current;
        w->CPParameters.I_Unit = 1;
        w->CPParameters.E_Range = c.e_range;
        w->CPParameters.Time = 10;
        w->CPParameters.Time_Unit = 1;
        w->CPParameters.Sample_Index = 8; // 0.1 sec
        run_to_end([&] { main_->RunStopBtn->click(); });
        ASSERT_EQ(w->EXParameters.Points_Received, 100);
        // The user's current is anodic positive under IUPAC (sign -1) and cathodic positive
        // under the polarographic convention; an anodic current through the resistor puts
        // the working electrode at +I x R.
        const double anodic_a = -c.sign * c.current * 1e-6;
        const double mv = anodic_a * 1e4 * 1e3;
        const double expected = mv * 0.5 * 16777215 / (c.e_range == 0 ? 10000 : 1000);
        for (int i = 0; i <= 100; ++i)
            ASSERT_NEAR(w->Raw_Data[static_cast<size_t>(i)], expected, 0.002 * std::abs(expected))
                << "sample " << i;
    }
}

// An anodic current through the simulated couple (its reduced form alone in solution)
// oxidises it until the form is used up at the electrode: the potential rises from below the
// formal potential and leaps at the Sand time, tau = pi D (n F A C)^2 / (4 i^2). The same
// current under either sign convention: +10 uA under IUPAC, -10 uA polarographic.
TEST_F(Time_Run_End_To_End, AnAnodicCurrentReachesTheSandTransitionOfTheReducedForm) {
    const sim::Couple couple; // E0' 400 mV, R 1 mM, D 1e-5 cm2/s, A 0.0707 cm2, n 1
    const double nfac = 96485.33 * couple.area_cm2 * couple.reduced_mM * 1e-6;
    const double i = 10e-6;
    const double tau = M_PI * couple.diffusion_cm2_s * nfac * nfac / (4 * i * i); // ~3.65 s
    connect_instrument();
    for (const int16_t sign : {int16_t(-1), int16_t(1)}) {
        SCOPED_TRACE(sign == -1 ? "IUPAC" : "polarographic");
        sim_->set_cell_model(sim::CellModel{}); // the couple afresh
        TChild_ExpF* w = new_window(golb::Tech_CP);
        ASSERT_NE(w, nullptr);
        w->EXParameters.Sign = sign;
        w->CPParameters.I_Applied = static_cast<int16_t>(-sign * 10); // anodic
        w->CPParameters.I_Unit = 1;
        w->CPParameters.E_Range = 0; // +/- 10 V
        w->CPParameters.Time = 10;
        w->CPParameters.Time_Unit = 1;
        w->CPParameters.Sample_Index = 8; // 0.1 sec
        run_to_end([&] { main_->RunStopBtn->click(); });
        ASSERT_EQ(w->EXParameters.Points_Received, 100);
        const auto mv = [&](int k) {
            return w->Raw_Data[static_cast<size_t>(k)] * 10000.0 / 8388607.5;
        };
        // Before the transition: below the formal potential and rising, never clipped.
        EXPECT_GT(mv(1), 0);
        EXPECT_LT(mv(1), couple.formal_potential_mv);
        EXPECT_LT(mv(1), mv(10));
        int leap = -1;
        for (int k = 1; k <= 100 && leap < 0; ++k)
            if (mv(k) > couple.formal_potential_mv + 1000) leap = k;
        ASSERT_GE(leap, 0) << "no transition";
        EXPECT_NEAR(leap * 0.1, tau, 0.1 * tau);
    }
}

// The two current steps of DSCP through 10 kOhm read their I x R with the current's sign as
// the convention names it (16-bit counts on the 1 V range), the negative step as well as the
// positive one.
TEST_F(Time_Run_End_To_End, DoubleStepOnTenKilohmReadsBothStepsAtIR) {
    connect_on_ten_kilohm();
    TChild_ExpF* w = new_window(golb::Tech_DSCP);
    ASSERT_NE(w, nullptr);
    w->EXParameters.Sign = 1;
    w->DSCPParameters.I_Step1 = 20;
    w->DSCPParameters.I_Step2 = -20;
    w->DSCPParameters.I_Unit = 1;
    w->DSCPParameters.E_Range = 1;
    w->DSCPParameters.T1 = 500;
    w->DSCPParameters.T2 = 500;
    w->DSCPParameters.Time_Unit = 0;
    w->DSCPParameters.Points_Choice = 0;
    run_to_end([&] { main_->RunStopBtn->click(); });
    ASSERT_EQ(w->EXParameters.Points_Received, 1000);
    // Polarographic: the first step's +20 uA is a reduction current, which puts the working
    // electrode at -I x R; the second step the other way.
    const double expected = -200.0 / 1000 * 32767.5; // 20 uA x 10 kOhm on the 1 V range
    for (int i = 10; i < 490; ++i)
        ASSERT_NEAR(w->Raw_Data[static_cast<size_t>(i)], expected, 20) << "sample " << i;
    for (int i = 510; i < 1000; ++i)
        ASSERT_NEAR(w->Raw_Data[static_cast<size_t>(i)], -expected, 20) << "sample " << i;
}

// A 24-bit packet lost on the way: the run stops with the points before it and says so. No
// sample after the gap sits at another point's place, and the run never waits for points it
// can no longer fill.
TEST_F(Time_Run_End_To_End, AnOPRunThatLosesAPacketStopsWithThePointsBeforeIt) {
    connect_instrument();
    TChild_ExpF* w = new_window(golb::Tech_OP);
    ASSERT_NE(w, nullptr);
    w->OPParameters.Time = 30;
    w->OPParameters.Sample_Index = 7; // 0.2 sec: 150 points
    sim_->set_packet_size(10, 5 * k_second);
    sim_->fault_data_packet(sim::PacketFault::Drop, 2); // samples 20..29
    const size_t first = sim_->received().size();
    main_->RunStopBtn->click();
    ASSERT_TRUE(G().Run_Active);
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 60 * k_second))
        << "index " << w->Point_Index << " of " << w->EXParameters.Points_Expected;
    for (int i = 0; i < 8; ++i)
        step();

    EXPECT_EQ(w->EXParameters.Points_Expected, 150);
    EXPECT_EQ(w->Point_Index, 19);
    EXPECT_EQ(w->EXParameters.Points_Received, 19);
    EXPECT_TRUE(w->Has_Data);
    const Sent_Samples sent = sent_samples(sim_->sent(), true, false);
    ASSERT_GE(sent.ch1.size(), 20u);
    for (size_t i = 0; i < 20; ++i)
        ASSERT_EQ(w->Raw_Data[i], sent.ch1[i]) << "index " << i;
    for (size_t i = 20; i <= 150; ++i)
        ASSERT_EQ(w->Raw_Data[i], 0) << "index " << i;
    EXPECT_TRUE(w->Memo1->toPlainText().contains("1 packet lost"))
        << w->Memo1->toPlainText().toStdString();
    EXPECT_TRUE(ui_.texts().contains("Auto Abort: Data packets are missing"))
        << ui_.texts().join(" | ").toStdString();
    // The instrument is told to stop, then asked for the reply that marks the end of what
    // the stopped acquisition sent; its time line does not run on.
    const auto names = record_names(*sim_, *w, first);
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[names.size() - 2], "OpenC_Abort");
    EXPECT_EQ(names.back(), "FW_Ver_N");
    EXPECT_FALSE(sim_->state().acquiring);
}
