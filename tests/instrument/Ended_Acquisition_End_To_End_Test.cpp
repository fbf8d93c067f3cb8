// What a stopped acquisition leaves behind, against the simulated instrument: the instrument
// sends the samples it still had when it takes the abort, and the system may hand that last
// packet over after the program has already started something new. Whatever starts right
// after a stop (a run, an open-circuit measurement) takes none of it.
//
// The tests hold the instrument's reports back (as a system that hands them over late) from
// just before the stop until the new start has been sent, so the old acquisition's last
// packet always arrives after the new start.
#include "instrument/TLX_LinkF.h"
#include "instrument/TRest_EF.h"
#include "instrument/TSqn_RunF.h"
#include "instrument/command_catalog.h"
#include "instrument/receiver.h"
#include "protocol.h"
#include "records/app_globals.h"
#include "records/golb_var.h"
#include "sim_run_fixture.h"
#include "workspace/App_Forms.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TMainForm.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

using instrument::receiver_state;
using sim::k_millisecond;
using sim::k_second;

namespace {

// How late the instrument answers the request behind an abort.
struct Pace {
    const char* name;
    sim::Nanos delay; // -1: never (the answer is lost)
};
const Pace k_paces[] = {{"at_once", 0},
                        {"300ms", 300 * k_millisecond},
                        {"1500ms", 1500 * k_millisecond},
                        {"4s", 4 * k_second},
                        {"never", -1}};

void PrintTo(const Pace& p, std::ostream* os) {
    *os << p.name;
}

std::string pace_name(const testing::TestParamInfo<Pace>& i) {
    return i.param.name;
}

// A row of a pace and a case: "<pace>_<case>".
template <typename Case>
std::string pace_case_name(const testing::TestParamInfo<std::tuple<Pace, Case>>& i) {
    return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).name;
}

// The longest what follows an end may be held up by the pace: the answer's delay, at most
// the limit, and a receiver tick besides.
sim::Nanos hold_up(const Pace& pace) {
    const sim::Nanos limit = instrument::answer_limit_ms * k_millisecond;
    const sim::Nanos d = pace.delay < 0 ? limit : std::min(pace.delay, limit);
    return d + 500 * k_millisecond;
}

class Ended_Acquisition : public e2e::Sim_Run_Fixture {
public:
    // The instrument answers the request behind the next abort at `pace`.
    void set_pace(const Pace& pace) {
        if (pace.delay < 0) {
            sim_->delay_version_reply(0);
            sim_->lose_version_replies(1);
        } else {
            sim_->delay_version_reply(pace.delay);
        }
    }

    void SetUp() override {
        Start_Program(nullptr);
        // A 10 kOhm resistor: every run of a window gives the same data, whatever ran before.
        sim::CellModel resistor;
        resistor.external = sim::CellModel::External::Resistor;
        resistor.external_resistance_ohm = 1e4;
        sim_->set_cell_model(resistor);
        // Packets as full as their layout allows, or every 10 s: a stop finds samples unsent.
        sim_->set_packet_size(4096, 10 * k_second);
        connect_instrument();
    }

    TMainForm& main() { return *Forms().MainForm; }

    // The window's run ended as one of its own: no box or line of missing data, exactly the
    // points and raw data of an undisturbed run.
    void expect_undisturbed(TChild_ExpF* w, const std::vector<int32_t>& clean) {
        const auto n = static_cast<int32_t>(clean.size());
        const QString texts = ui_.texts().join(" | ");
        EXPECT_FALSE(texts.contains(QString::fromLatin1(instrument::text_packets_missing)))
            << texts.toStdString();
        EXPECT_FALSE(texts.contains(QStringLiteral("Data missing"))) << texts.toStdString();
        EXPECT_FALSE(w->Memo1->toPlainText().contains(QStringLiteral("missing")))
            << w->Memo1->toPlainText().toStdString();
        EXPECT_EQ(w->Panel(1), "End of Run");
        EXPECT_EQ(w->EXParameters.Points_Received, n);
        const std::vector<int32_t> again(w->Raw_Data.begin(), w->Raw_Data.begin() + n);
        EXPECT_EQ(again, clean);
    }

    void hold_reads(bool held) {
        ASSERT_NE(transport_->device(), nullptr);
        transport_->device()->hold_reads(held);
    }

    // RUN on the active window, run to its end.
    void run_whole() {
        main().RunStopBtn->click();
        ASSERT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
        sequencer();
        ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 300 * k_second));
        for (int i = 0; i < 4; ++i)
            step();
    }

    // An undisturbed run of the window `w` (the active one), to its end: the raw data of its
    // points; empty when it did not end as one of its own.
    std::vector<int32_t> clean_run(TChild_ExpF* w) {
        run_whole();
        if (HasFatalFailure() || w->Panel(1) != "End of Run") return {};
        const int32_t n = std::max(w->EXParameters.Points_Received, 0);
        return std::vector<int32_t>(w->Raw_Data.begin(), w->Raw_Data.begin() + n);
    }

    // A run under way, stopped part-way while the instrument still holds samples it has not
    // sent; `then` starts something new within the same tick. The instrument's reports are
    // held from before the stop until the new start has been sent. Returns false when the
    // stop did not leave a packet to come late (the case would show nothing).
    // `start` and `stop` are the main window's RUN and STOP unless given.
    bool stop_mid_run_then(const std::function<void()>& then,
                           const std::function<void()>& start = {},
                           const std::function<void()>& stop = {}) {
        if (start)
            start();
        else
            main().RunStopBtn->click();
        if (!G().Run_Active) return false;
        sequencer();
        for (int i = 0; i < 3; ++i)
            step();
        // On until a point has been taken since the last packet went out: the instrument
        // holds a sample it has not sent.
        for (int i = 0; i < 2000; ++i) {
            const int64_t sent = sim_->data_packets_sent();
            const uint64_t done = sim_->state().points_done;
            sim_->advance(10 * k_millisecond);
            if (sim_->data_packets_sent() == sent && sim_->state().points_done > done) break;
        }
        settle();
        hold_reads(true);
        const int64_t packets = sim_->data_packets_sent();
        if (stop)
            stop();
        else
            main().RunStopBtnClick(); // STOP
        then();
        const bool left = sim_->data_packets_sent() > packets;
        sequencer();
        hold_reads(false);
        return left;
    }
};

struct Layout_Case {
    const char* name;
    int16_t tech;
};

const Layout_Case k_layouts[] = {
    {"CV", golb::Tech_CV},     // 16-bit samples
    {"SW", golb::Tech_SW},     // 16-bit pairs
    {"DCPA", golb::Tech_DCPA}, // 24-bit, numbered packets
    {"CP", golb::Tech_CP},     // 24-bit, the galvanostat
};

void PrintTo(const Layout_Case& c, std::ostream* os) {
    *os << c.name;
}

class Stop_Then_Run : public Ended_Acquisition, public testing::WithParamInterface<Layout_Case> {};

} // namespace

// STOP, then RUN before the sequencer's next tick (a programmatic start): the stopped run's
// abort goes out first, and the new run holds exactly what a run of its own gives; the old
// run's last packet is neither its first data nor a gap.
TEST_P(Stop_Then_Run, TheNewRunHoldsOnlyItsOwnData) {
    TChild_ExpF* w = new_window(GetParam().tech);
    ASSERT_NE(w, nullptr);
    const std::vector<int32_t> clean = clean_run(w);
    ASSERT_FALSE(clean.empty());

    ui_.clear();
    ASSERT_TRUE(stop_mid_run_then([&] { main().RunStopBtnClick(); }))
        << "the stop left no packet to come late";
    ASSERT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 300 * k_second));
    for (int i = 0; i < 4; ++i)
        step();
    expect_undisturbed(w, clean);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Stop_Then_Run, testing::ValuesIn(k_layouts),
                         [](const testing::TestParamInfo<Layout_Case>& i) {
                             return std::string(i.param.name);
                         });

// ---- the answer after an abort, at any pace --------------------------------------------------

namespace {

struct Next_Case {
    const char* name;
    int16_t tech;
    int16_t quiet_s; // the new run's quiet time
};
// A quiet time of 1 s ends before a late answer: its event comes while the answer is
// awaited.
const Next_Case k_next[] = {{"CV", golb::Tech_CV, 0},
                            {"CV_quiet", golb::Tech_CV, 1},
                            {"DCPA", golb::Tech_DCPA, 0},
                            {"DCPA_quiet", golb::Tech_DCPA, 1}};

void PrintTo(const Next_Case& c, std::ostream* os) {
    *os << c.name;
}

class Answer_Pace : public Ended_Acquisition,
                    public testing::WithParamInterface<std::tuple<Pace, Next_Case>> {
public:
    // STOP part-way (a run without quiet time, so that it is acquiring), RUN within the same
    // tick with the window's quiet time `quiet_s`; the new run to its end. Its length
    // (instrument time from the STOP) goes to `took`.
    void stop_then_run(TChild_ExpF* w, int16_t quiet_s, sim::Nanos& took) {
        sim::Nanos stopped = 0;
        w->EXParameters.Quiet_Time = 0;
        ASSERT_TRUE(stop_mid_run_then([&] {
            stopped = sim_->now();
            // The new run's packets as the instrument sends them by default (at most 64
            // samples, at least every 0.1 s): they come while the answer is awaited.
            sim_->set_packet_size(64, 100 * k_millisecond);
            w->EXParameters.Quiet_Time = quiet_s;
            main().RunStopBtnClick();
        })) << "the stop left no packet to come late";
        sim_->set_packet_size(4096, 10 * k_second);
        ASSERT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
        ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 300 * k_second));
        took = sim_->now() - stopped;
        for (int i = 0; i < 4; ++i)
            step();
    }
};

} // namespace

// STOP, RUN at once, whatever the pace of the answer after the abort: the new run holds
// exactly the points and raw data of an undisturbed run, without a box or a gap line, and is
// held up by at most the answer's delay. With the answer lost, three more STOP→RUN are not
// held up at all.
TEST_P(Answer_Pace, TheNewRunIsWholeAndOnTime) {
    const auto& [pace, next] = GetParam();
    TChild_ExpF* w = new_window(next.tech);
    ASSERT_NE(w, nullptr);
    w->EXParameters.Quiet_Time = next.quiet_s;
    const sim::Nanos began = sim_->now();
    const std::vector<int32_t> clean = clean_run(w);
    const sim::Nanos alone = sim_->now() - began;
    ASSERT_FALSE(clean.empty());

    ui_.clear();
    set_pace(pace);
    sim::Nanos took = 0;
    stop_then_run(w, next.quiet_s, took);
    expect_undisturbed(w, clean);
    EXPECT_LE(took, alone + hold_up(pace)) << "held up " << (took - alone) / k_millisecond << " ms";

    if (pace.delay >= 0) return;
    // One answer lost: it leaves nothing behind.
    EXPECT_TRUE(link_->Memo1->toPlainText().contains(QStringLiteral("* No answer: ")));
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        ui_.clear();
        stop_then_run(w, next.quiet_s, took);
        expect_undisturbed(w, clean);
        EXPECT_LE(took, alone + 500 * k_millisecond)
            << "held up " << (took - alone) / k_millisecond << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(Paces, Answer_Pace,
                         testing::Combine(testing::ValuesIn(k_paces), testing::ValuesIn(k_next)),
                         pace_case_name<Next_Case>);

// ---- a stop before the stopped run had taken any packet -----------------------------------------

namespace {

struct Fresh_Case {
    const char* name;
    int16_t tech;
    // Where the stopped run is when STOP comes: in its quiet time (it has sent nothing), or
    // right after its time line started (the samples it took go out at the stop, from index
    // 0, before the receiver took any packet of it).
    bool in_quiet_time;
    sim::Nanos stop_after; // from the RUN to the STOP: at least one sample taken
    sim::Nanos run_after;  // from the STOP to the new RUN
    int16_t next_tech;     // the new run's technique, in a window of its own when it differs
};
const Fresh_Case k_fresh[] = {
    {"CV_quiet", golb::Tech_CV, true, 1 * k_second, 0, golb::Tech_CV},
    {"CV_quiet_then_1s", golb::Tech_CV, true, 1 * k_second, 1 * k_second, golb::Tech_CV},
    {"CV_started", golb::Tech_CV, false, 250 * k_millisecond, 0, golb::Tech_CV},
    {"DCPA_quiet", golb::Tech_DCPA, true, 1 * k_second, 0, golb::Tech_DCPA},
    {"DCPA_started", golb::Tech_DCPA, false, 2 * k_second, 0, golb::Tech_DCPA},
    // A new run of the other layout.
    {"CV_quiet_then_DCPA", golb::Tech_CV, true, 1 * k_second, 0, golb::Tech_DCPA},
    {"DCPA_started_then_CV", golb::Tech_DCPA, false, 2 * k_second, 0, golb::Tech_CV},
};

void PrintTo(const Fresh_Case& c, std::ostream* os) {
    *os << c.name;
}

class Fresh_Stop_Pace : public Ended_Acquisition,
                        public testing::WithParamInterface<std::tuple<Pace, Fresh_Case>> {};

} // namespace

// STOP before the stopped run has taken a packet, then RUN of the same window (or of a window
// of the other layout) without quiet time, whatever the pace of the answer after the abort:
// the new run's first packets (from index 0, as the stopped run's leftover would be) are its
// own. It holds exactly the points and raw data of an undisturbed run, without a box or a
// gap line.
TEST_P(Fresh_Stop_Pace, TheNewRunAfterAStopBeforeAnyPacketIsWhole) {
    const auto& [pace, fresh] = GetParam();
    TChild_ExpF* w = new_window(fresh.tech);
    ASSERT_NE(w, nullptr);
    TChild_ExpF* next = fresh.next_tech == fresh.tech ? w : new_window(fresh.next_tech);
    ASSERT_NE(next, nullptr);
    const std::vector<int32_t> clean = clean_run(next);
    ASSERT_FALSE(clean.empty());

    ui_.clear();
    set_pace(pace);
    G().Active_Slot = w->Slot;
    w->EXParameters.Quiet_Time = fresh.in_quiet_time ? 5 : 0;
    main().RunStopBtnClick();
    ASSERT_TRUE(G().Run_Active);
    sequencer();
    const int64_t before = sim_->data_packets_sent();
    // Into the quiet time, or into the time line: the instrument has sent no packet yet (it
    // sends every 10 s).
    for (sim::Nanos t = 0; t < fresh.stop_after; t += 250 * k_millisecond)
        step();
    ASSERT_TRUE(G().Run_Active);
    ASSERT_EQ(sim_->data_packets_sent(), before);
    ASSERT_EQ(receiver_state().Last_Seq, -1);
    ASSERT_EQ(sim_->state().acquiring, !fresh.in_quiet_time);

    // What the stopped run still sends comes after the new start has been sent.
    hold_reads(true);
    main().RunStopBtnClick(); // STOP
    ASSERT_FALSE(G().Run_Active);
    if (fresh.run_after > 0) {
        sequencer();
        hold_reads(false);
        for (sim::Nanos t = 0; t < fresh.run_after; t += 250 * k_millisecond)
            step();
        hold_reads(true);
    }
    // The new run's packets as the instrument sends them by default (at most 64 samples, at
    // least every 0.1 s): they come while the answer is awaited.
    sim_->set_packet_size(64, 100 * k_millisecond);
    w->EXParameters.Quiet_Time = 0;
    G().Active_Slot = next->Slot;
    main().RunStopBtnClick(); // RUN
    ASSERT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
    ASSERT_EQ(G().Run_Slot, next->Slot);
    sequencer();
    // The stop sent what the stopped run had taken, or nothing when it had taken nothing.
    EXPECT_EQ(sim_->data_packets_sent() > before, !fresh.in_quiet_time);
    hold_reads(false);
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 300 * k_second))
        << link_->Memo1->toPlainText().toStdString();
    for (int i = 0; i < 4; ++i)
        step();
    expect_undisturbed(next, clean);
}

INSTANTIATE_TEST_SUITE_P(Paces, Fresh_Stop_Pace,
                         testing::Combine(testing::ValuesIn(k_paces), testing::ValuesIn(k_fresh)),
                         pace_case_name<Fresh_Case>);

namespace {

class Fresh_Stop : public Ended_Acquisition {
public:
    // RUN of the window with a quiet time, STOP a second into it (the run has taken and sent
    // nothing), the answer after the abort lost; `then` starts something new within the same
    // tick, whose packets (at most 64 samples, every 0.1 s) come while the answer is awaited.
    // They are released at the limit with nothing after them yet: the receiver ticks on
    // while the instrument's clock stands.
    void stop_in_quiet_time_then(TChild_ExpF* w, const std::function<void()>& then) {
        set_pace(Pace{"never", -1});
        w->EXParameters.Quiet_Time = 5;
        main().RunStopBtn->click();
        ASSERT_TRUE(G().Run_Active);
        sequencer();
        for (int i = 0; i < 4; ++i)
            step();
        ASSERT_EQ(receiver_state().Last_Seq, -1);
        main().RunStopBtnClick(); // STOP
        sim_->set_packet_size(64, 100 * k_millisecond);
        w->EXParameters.Quiet_Time = 0;
        then();
        sequencer();
        for (int i = 0; i < 4; ++i)
            step();
        ASSERT_TRUE(instrument::settling(receiver_state()));
        for (int i = 0; i < 100 && instrument::settling(receiver_state()); ++i)
            link_->Timer2Timer();
        ASSERT_FALSE(instrument::settling(receiver_state()));
        ASSERT_TRUE(instrument::any_pending(receiver_state().pending))
            << link_->Memo1->toPlainText().toStdString();
    }
};

} // namespace

// The new run stopped right after the answer's limit, before any packet came after what was
// held: the packets kept pending were its only data, and the stopped run keeps them.
TEST_F(Fresh_Stop, ARunStoppedWhileItsPacketsArePendingKeepsThem) {
    TChild_ExpF* w = new_window(golb::Tech_CV);
    ASSERT_NE(w, nullptr);
    const std::vector<int32_t> clean = clean_run(w);
    ASSERT_FALSE(clean.empty());

    ui_.clear();
    stop_in_quiet_time_then(w, [&] { main().RunStopBtnClick(); });
    ASSERT_TRUE(G().Run_Active);
    const size_t pending = receiver_state().pending.held.size();
    main().RunStopBtnClick(); // STOP
    EXPECT_FALSE(G().Run_Active);
    EXPECT_FALSE(instrument::any_pending(receiver_state().pending));
    EXPECT_TRUE(link_->Memo1->toPlainText().contains(
        QString::fromStdString("* " + std::to_string(pending) +
                               " held pending since the end of an acquisition taken as the "
                               "run's own - the run was stopped with no data after them")))
        << link_->Memo1->toPlainText().toStdString();
    const int32_t kept = w->EXParameters.Points_Received;
    EXPECT_GT(kept, 0);
    ASSERT_LT(kept, static_cast<int32_t>(clean.size()));
    const std::vector<int32_t> own(w->Raw_Data.begin(), w->Raw_Data.begin() + kept + 1);
    EXPECT_EQ(own, std::vector<int32_t>(clean.begin(), clean.begin() + kept + 1));
    EXPECT_FALSE(ui_.texts().join(" | ").contains(QStringLiteral("missing")));
}

// The open-circuit measurement started right after a stop, exited right after the answer's
// limit: the readings kept pending were its own, and it ends with their value.
TEST_F(Fresh_Stop, AnOpenCircuitMeasurementExitedWhileItsReadingsArePendingAveragesThem) {
    TChild_ExpF* w = new_window(golb::Tech_DCPA);
    ASSERT_NE(w, nullptr);
    const auto exit = [&] {
        Rest_EF()->SBExitClick();
        sequencer();
        step();
    };
    // The resistor's open-circuit potential, measured on its own.
    sim_->set_packet_size(64, 100 * k_millisecond);
    main().MeasureEquilibriumPotential1Click();
    sequencer();
    for (int i = 0; i < 8; ++i)
        step();
    ASSERT_TRUE(receiver_state().OCP_Valid);
    const int16_t alone = receiver_state().OCP_Value;
    exit();
    sim_->set_packet_size(4096, 10 * k_second);

    stop_in_quiet_time_then(w, [&] {
        receiver_state().OCP_Valid = false;
        main().MeasureEquilibriumPotential1Click();
    });
    ASSERT_TRUE(receiver_state().OCP_Measuring);
    EXPECT_FALSE(receiver_state().OCP_Valid);
    exit();
    EXPECT_FALSE(receiver_state().OCP_Measuring);
    EXPECT_TRUE(receiver_state().OCP_Valid);
    EXPECT_EQ(receiver_state().OCP_Value, alone);
    EXPECT_TRUE(link_->Memo1->toPlainText().contains(
        QStringLiteral("taken as the measurement's own - the measurement ended with no data "
                       "after them")))
        << link_->Memo1->toPlainText().toStdString();
}

// A firmware request of the user's own still open when STOP posts its mark: its answer is
// shown, it is not taken for the mark's (which would end the wait before the stopped run's
// leftover has come), and the new run stores nothing the stopped one left.
TEST_F(Ended_Acquisition, TheUsersFirmwareRequestOpenAtAStopShowsItsAnswer) {
    TChild_ExpF* w = new_window(golb::Tech_CV);
    ASSERT_NE(w, nullptr);
    const std::vector<int32_t> clean = clean_run(w);
    const auto n = static_cast<int32_t>(clean.size());
    ASSERT_GT(n, 0);
    // The answers come at once: the user's is on its way (held by the system with the rest)
    // before the stop's leftover, and reaches the receiver after the mark was posted.
    link_->Memo1->clear();
    ui_.clear();
    ASSERT_TRUE(stop_mid_run_then([&] {
        // Asked as the accessory answer or the engineering window asks it, just before STOP
        // (the request goes out first).
        link_->Send_File("FW_Ver_N", true);
        main().RunStopBtnClick();
    }));
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 300 * k_second));
    for (int i = 0; i < 4; ++i)
        step();
    EXPECT_EQ(link_->Memo1->toPlainText().count(QStringLiteral("Firmware Ver. ")), 1)
        << link_->Memo1->toPlainText().toStdString();
    EXPECT_EQ(w->EXParameters.Points_Received, n);
    const std::vector<int32_t> again(w->Raw_Data.begin(), w->Raw_Data.begin() + n);
    EXPECT_EQ(again, clean);
    EXPECT_TRUE(instrument::receiver_state().requests.open.empty());
}

class Measure_Pace : public Ended_Acquisition, public testing::WithParamInterface<Pace> {};

// STOP, then Measure Equilibrium Potential within the same tick, whatever the pace of the
// answer after the abort: the stop's abort goes out before the measurement starts (the
// instrument would otherwise run the old acquisition on), and the measurement averages none
// of the stopped run's samples.
TEST_P(Measure_Pace, AnOpenCircuitMeasurementRightAfterAStopAveragesOnlyItsOwnReadings) {
    TChild_ExpF* w = new_window(golb::Tech_CV);
    ASSERT_NE(w, nullptr);
    const auto measure = [&] {
        // Past the 10 s after which the instrument sends what it has.
        for (int i = 0; i < 48; ++i)
            step();
        EXPECT_TRUE(receiver_state().OCP_Valid);
        const int16_t value = receiver_state().OCP_Value;
        Rest_EF()->SBExitClick();
        sequencer();
        step();
        return value;
    };
    // The resistor's open-circuit potential, measured on its own.
    main().MeasureEquilibriumPotential1Click();
    sequencer();
    const int16_t alone = measure();

    const size_t from = sim_->received().size();
    set_pace(GetParam());
    ASSERT_TRUE(stop_mid_run_then([&] {
        // The measurement's packets as the instrument sends them by default: they come
        // while the answer is awaited.
        sim_->set_packet_size(64, 100 * k_millisecond);
        receiver_state().OCP_Valid = false;
        main().MeasureEquilibriumPotential1Click();
    })) << "the stop left no packet to come late";
    ASSERT_TRUE(receiver_state().OCP_Measuring);
    EXPECT_EQ(measure(), alone);
    EXPECT_FALSE(link_->Memo1->toPlainText().contains(
        QString::fromLatin1(instrument::text_packet_rejected)));

    const auto names = e2e::Record_Names(*sim_, *w, from, {"EC_Abort_New", "RestE_Init"});
    const auto abort = std::find(names.begin(), names.end(), "EC_Abort_New");
    const auto measurement = std::find(names.begin(), names.end(), "RestE_Init");
    ASSERT_NE(abort, names.end());
    EXPECT_LT(abort, measurement);
    EXPECT_FALSE(sim_->state().acquiring);
}

INSTANTIATE_TEST_SUITE_P(Paces, Measure_Pace, testing::ValuesIn(k_paces), pace_name);

class Series_Pace : public Ended_Acquisition, public testing::WithParamInterface<Pace> {};

// A series of two CP runs on the simulated couple, each ended by its potential limit (the
// instrument halts it: an ended acquisition), whatever the pace of the answer after the
// halt: the series goes on through its between-runs phase (stirred, so the solution is back
// to bulk), and its second run holds the first run's data.
TEST_P(Series_Pace, ASeriesRunAfterARunEndedByItsLimitIsWhole) {
    sim_->set_cell_model(sim::CellModel{});
    TChild_ExpF* w = new_window(golb::Tech_CP);
    ASSERT_NE(w, nullptr);
    // 20 uA, anodic under IUPAC: the reduced form is used up at the electrode after about
    // 0.9 s, and the potential leaps past the upper limit of 500 mV.
    w->EXParameters.Sign = -1;
    w->CPParameters.I_Applied = 20;
    w->CPParameters.I_Unit = 1;
    w->CPParameters.Time = 20;
    w->CPParameters.Sample_Index = 8;
    w->CPParameters.Upper_On = 1;
    w->CPParameters.E_Upper = 500;
    w->BetweenExp.Runs = 2;
    w->BetweenExp.Stir = 1;
    w->BetweenExp.Series_Armed = true;
    w->BetweenExp.Start_Run_Number = 1;
    w->BetweenExp.Base_Name = "Cu";
    w->BetweenExp.Delay = 2;
    sim_->set_packet_size(64, 100 * k_millisecond);
    set_pace(GetParam());
    main().RunStopBtn->click();
    ASSERT_TRUE(G().Run_Active);
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 60 * k_second));
    ASSERT_TRUE(w->Memo1->toPlainText().contains("End Run - Upper Potential Limit"));
    const int32_t n = w->EXParameters.Points_Received;
    ASSERT_GT(n, 3);
    const std::vector<int32_t> first(w->Raw_Data.begin(), w->Raw_Data.begin() + n + 1);
    ui_.clear();
    const sim::Nanos ended = sim_->now();
    ASSERT_TRUE(run_until(
        [] {
            QCoreApplication::processEvents();
            return G().Run_Active;
        },
        30 * k_second))
        << link_->Memo1->toPlainText().toStdString();
    // The between-runs phase's event is taken once the end is confirmed: the next run starts
    // after the delay, held up by no more than the answer.
    EXPECT_LE(sim_->now() - ended, 2 * k_second + hold_up(GetParam()) + 500 * k_millisecond)
        << (sim_->now() - ended) / k_millisecond << " ms";
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 60 * k_second));
    for (int i = 0; i < 4; ++i)
        step();
    EXPECT_EQ(w->Memo1->toPlainText().count("End Run - Upper Potential Limit"), 2)
        << w->Memo1->toPlainText().toStdString();
    EXPECT_FALSE(w->Memo1->toPlainText().contains(QStringLiteral("missing")))
        << w->Memo1->toPlainText().toStdString();
    EXPECT_EQ(w->EXParameters.Points_Received, n);
    const std::vector<int32_t> second(w->Raw_Data.begin(), w->Raw_Data.begin() + n + 1);
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_NEAR(second[i], first[i], 2 + 0.001 * std::abs(first[i])) << "point " << i;
    EXPECT_EQ(w->BetweenExp.Runs, 0);
}

INSTANTIATE_TEST_SUITE_P(Paces, Series_Pace, testing::ValuesIn(k_paces), pace_name);

class Condition_Pace : public Ended_Acquisition, public testing::WithParamInterface<Pace> {};

// A CPE run ended by its own condition (its charge limit; the instrument is told to end the
// acquisition), then at once a CV run in another window, whatever the pace of the answer
// after the end: the CV run holds exactly what a run of its own gives.
TEST_P(Condition_Pace, ARunRightAfterACPEEndedByItsConditionIsWhole) {
    TChild_ExpF* cv = new_window(golb::Tech_CV);
    ASSERT_NE(cv, nullptr);
    const std::vector<int32_t> clean = clean_run(cv);
    ASSERT_FALSE(clean.empty());

    TChild_ExpF* cpe = new_window(golb::Tech_CPE);
    ASSERT_NE(cpe, nullptr);
    // 500 mV on 10 kOhm: 50 uA, so 100 uC are reached after 2 s.
    cpe->CPEParameters.E_Applied = 500;
    cpe->CPEParameters.Time_Limit = 60;
    cpe->CPEParameters.Time_Unit = 1;
    cpe->CPEParameters.End_Flags = 4;
    cpe->CPEParameters.Charge_Limit = 100;
    cpe->CPEParameters.Charge_Unit = 0;
    sim_->set_packet_size(64, 100 * k_millisecond);
    set_pace(GetParam());
    ui_.clear();
    main().RunStopBtn->click();
    ASSERT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 60 * k_second));
    ASSERT_TRUE(cpe->Memo1->toPlainText().contains("End Run - Charge Limit"))
        << cpe->Memo1->toPlainText().toStdString();
    ASSERT_TRUE(instrument::settling(receiver_state()) || GetParam().delay == 0);

    // RUN on the CV window within the same tick.
    G().Active_Slot = cv->Slot;
    main().RunStopBtnClick();
    ASSERT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 300 * k_second));
    for (int i = 0; i < 4; ++i)
        step();
    expect_undisturbed(cv, clean);
}

INSTANTIATE_TEST_SUITE_P(Paces, Condition_Pace, testing::ValuesIn(k_paces), pace_name);

class Sequence_Pace : public Ended_Acquisition, public testing::WithParamInterface<Pace> {};

// A sequence whose first step is stopped part-way, then run again at once from the sequence
// window, whatever the pace of the answer after the abort: the step holds exactly what a
// run of its window on its own gives.
TEST_P(Sequence_Pace, ASequenceRunAgainRightAfterAStopIsWhole) {
    TChild_ExpF* w = new_window(golb::Tech_CV);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(new_window(golb::Tech_CV), nullptr);
    G().Active_Slot = w->Slot;
    const std::vector<int32_t> clean = clean_run(w);
    ASSERT_FALSE(clean.empty());

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    main().Show_New_Sequence();
    TSqn_RunF& seq = *Forms().Sqn_RunF;
    seq.show();
    ui_.folder = folder.path();
    seq.DirectoryListBox1Click();
    ui_.clear();
    set_pace(GetParam());
    const auto press = [&] {
        seq.RunStopBtn->click();
        QCoreApplication::processEvents();
    };
    ASSERT_TRUE(stop_mid_run_then(
        [&] {
            sim_->set_packet_size(64, 100 * k_millisecond);
            press(); // Run again
        },
        press, press))
        << "the stop left no packet to come late";
    ASSERT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
    EXPECT_EQ(G().Run_Slot, w->Slot);
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 300 * k_second));
    expect_undisturbed(w, clean);
    seq.Timer2->stop();
    seq.close();
}

INSTANTIATE_TEST_SUITE_P(Paces, Sequence_Pace, testing::ValuesIn(k_paces), pace_name);

// The records after which the receiver waits for the mark are exactly the immediate operation
// lists that carry the instrument's abort operation, read from the records as the instrument
// reads them.
TEST(Ended_Acquisition_Records, AreTheImmediateListsWithTheAbortOperation) {
    constexpr uint8_t abort_operation = 34;
    App_Globals globals;
    instrument::Instrument_Settings settings;
    Exp_Data running, active;
    int lists = 0;
    for (const instrument::Catalog_Entry& entry : instrument::Command_Catalog()) {
        SCOPED_TRACE(entry.Name);
        instrument::Link_Buf buf;
        instrument::Build_Notes notes;
        if (instrument::Build_Command(entry.Name, {&running, &active, globals, settings}, buf,
                                      notes) != instrument::Build_Outcome::Built)
            continue;
        sim::Message message{static_cast<uint8_t>(buf.Link_Code)};
        message.insert(message.end(), buf.Bytes.begin(), buf.Bytes.begin() + buf.Link_Len);
        sim::Record record;
        std::string error;
        bool aborts = false;
        if (sim::decode_message(message, record, error) &&
            record.kind == sim::RecordKind::Operations) {
            ++lists;
            const auto& ops = std::get<sim::OperationList>(record.body).operations;
            aborts = std::any_of(ops.begin(), ops.end(), [](const sim::Operation& op) {
                return op.code == abort_operation;
            });
        }
        EXPECT_EQ(instrument::Ends_Acquisition(entry.Name), aborts);
    }
    EXPECT_GT(lists, 10);
}
