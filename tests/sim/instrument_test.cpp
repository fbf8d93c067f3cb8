// The simulated instrument reached through the link's device layer: handshake, replies,
// runs of hand-built records on the manual clock, the cell model and the fault knobs.
#include "hand_records.h"
#include "sim_link.h"

#include <cmath>
#include <thread>

using namespace sim;
using hand::Message;

namespace {

constexpr double k_span16 = 32767.5;
constexpr double k_span24 = 8388607.5;

// The records of a CV run from 0 to 800 mV and back at 100 mV/s, 1 mV a point
// (N = 1600), on a 100 uA range, with the cell given (0 external, 2 the 10 kOhm dummy).
std::vector<Message> cv_run(int cell) {
    return {hand::init_cond(0, 100, 249, 1, 100, 0), hand::cv_wave(0, 800, 0, 1000, -6),
            hand::acquisition(1601, 0, 16, {{1, 10000, -6, 1}}), hand::stop_list(0),
            hand::ms_start(), hand::cell_on(cell),
            // wave, acquisition, stop at 10 Dt (N + 1) + 5 ms, measurement start
            hand::time_line({{1, 2, 0, 0}, {11, 12, 0, 0}, {15, 16, 160150, -4}, {13, 14, 0, 0}}),
            hand::tline_go()};
}

struct Received {
    std::vector<int32_t> ch1, ch2;
    std::vector<DataPacket> packets;
    std::vector<Message> others; // everything that is not a data packet, in order
    size_t messages_after_last_packet = 0;
};

Received sort_out(const std::vector<Message>& messages, bool wide, bool dual) {
    Received r;
    for (const Message& m : messages) {
        if (m[0] != k_msg_data) {
            r.others.push_back(m);
            ++r.messages_after_last_packet;
            continue;
        }
        DataPacket p;
        const bool ok = wide ? parse_data_packet_24(m, dual, p) : parse_data_packet_16(m, dual, p);
        EXPECT_TRUE(ok);
        EXPECT_EQ(m.size(), 1 + (wide ? (dual ? 13 + 3 * p.ch1.size() + 3 * p.ch2.size()
                                              : 7 + 3 * p.ch1.size())
                                      : (dual ? 14 + 4 * p.ch1.size() : 8 + 2 * p.ch1.size())));
        r.ch1.insert(r.ch1.end(), p.ch1.begin(), p.ch1.end());
        r.ch2.insert(r.ch2.end(), p.ch2.begin(), p.ch2.end());
        r.packets.push_back(p);
        r.messages_after_last_packet = 0;
    }
    return r;
}

int32_t counts(double value, double full_scale, double span) {
    return static_cast<int32_t>(std::nearbyint(value / full_scale * span));
}

} // namespace

// ---------------------------------------------------------------- connection

TEST_F(SimLink, AnswersHandshakeFirmwareAndTheConnectionSequence) {
    // The link dialog's sequence: firmware version, cell off, back-panel relays; and the
    // accessory query it sends when the HCB9 setting is on.
    instrument->set_firmware_version("2.16a");
    post_all({{1}, hand::immediate({68, 0}), hand::immediate({72, 5}), hand::immediate({97, 4})});
    instrument->set_accessory_present(k_accessory_hcb9, true);
    post_all({hand::immediate({97, 4}), hand::immediate({97, 6})});

    EXPECT_EQ(take(),
              (std::vector<Message>{
                  {1, '6', '1', '2', 'a', 2}, {55, 97, 4, 0}, {55, 97, 4, 4}, {55, 97, 6, 0}}));
    const InstrumentState s = instrument->state();
    EXPECT_EQ(s.relays, 5);
    EXPECT_FALSE(s.channel[0].cell_on);
    const auto records = instrument->received();
    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(records[0].kind, RecordKind::Handshake);
    EXPECT_EQ(records[1].kind, RecordKind::FirmwareRequest);
    EXPECT_TRUE(instrument->protocol_errors().empty());
}

// Operations 33 (purge) and 32 (stir) carry their state in two senses: the shutdown's
// "Set_Purge" and "Set_Stir", a list of that one operation, send 1 for on; "Set_Purge_and_Stir"
// and the run's initial conditions send 0 for on.
TEST_F(SimLink, PurgeAndStirFollowTheSenseOfTheirRecord) {
    const struct {
        const char* name;
        Message record;
        bool purge, stir;
    } steps[] = {
        {"Set_Purge_and_Stir, both on", hand::immediate({33, 0, 32, 0}), true, true},
        {"Set_Purge, off", hand::immediate({33, 0}), false, true},
        {"Set_Stir, off", hand::immediate({32, 0}), false, false},
        {"Set_Purge, on", hand::immediate({33, 1}), true, false},
        {"Set_Stir, on", hand::immediate({32, 1}), true, true},
        {"Set_Purge_and_Stir, both off", hand::immediate({33, 1, 32, 1}), false, false},
        {"Set_Purge_and_Stir, purge on", hand::immediate({33, 0, 32, 1}), true, false},
        {"initial conditions: both off", hand::init_cond(0, 100, 249, 1, 100, 0), false, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        post_all({step.record});
        const InstrumentState s = instrument->state();
        EXPECT_EQ(s.purge, step.purge);
        EXPECT_EQ(s.stir, step.stir);
    }
    EXPECT_TRUE(instrument->protocol_errors().empty());
}

struct HandshakeCase {
    const char* name;
    HandshakeFault fault;
};

void PrintTo(const HandshakeCase& c, std::ostream* out) {
    *out << c.name;
}

class SimHandshake : public testing::TestWithParam<HandshakeCase> {};

TEST_P(SimHandshake, AWrongAnswerKeepsTheLinkFromOpening) {
    DataHome home(false);
    auto instrument = std::make_shared<Instrument>(ClockMode::Manual);
    instrument->set_handshake_fault(GetParam().fault);
    auto transport = make_transport(instrument);
    EXPECT_EQ(tunvex::device_create(*transport, 26, 0), nullptr);
    // The instrument was let go and opens again once it answers properly.
    instrument->set_handshake_fault(HandshakeFault::None);
    EXPECT_NE(tunvex::device_create(*transport, 26, 0), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Faults, SimHandshake,
                         testing::Values(HandshakeCase{"wrong number", HandshakeFault::WrongNumber},
                                         HandshakeCase{"wrong length", HandshakeFault::WrongLength},
                                         HandshakeCase{"wrong command",
                                                       HandshakeFault::WrongCommand},
                                         HandshakeCase{"silent", HandshakeFault::Silent}));

// ---------------------------------------------------------------- runs

TEST_F(SimLink, CvRunOnTheTenKilohmDummyGivesNPlusOneExactSamplesThenTheStopEvent) {
    post_all(cv_run(2));
    EXPECT_EQ(instrument->state().channel[0].lead, CellLead::Dummy10k);
    // Just before the stop time the last sample is out but not the event.
    instrument->advance(16014 * k_millisecond);
    Received before = sort_out(take(), false, false);
    EXPECT_EQ(before.ch1.size(), 1601u);
    EXPECT_TRUE(before.others.empty());
    instrument->advance(k_millisecond);
    EXPECT_EQ(take(), (std::vector<Message>{{55, 88, 104}}));

    // In order, the packets' start indices running on without a gap.
    uint16_t next = 0;
    for (const DataPacket& p : before.packets) {
        EXPECT_EQ(p.index, next);
        next = static_cast<uint16_t>(next + p.ch1.size());
    }
    // Point k at k mV up to the vertex, then back down; -E/R on the 100 uA range.
    for (int k = 0; k <= 1600; ++k) {
        const double e = (k <= 800 ? k : 1600 - k) * 1e-3;
        ASSERT_EQ(before.ch1[k], -counts(e / 1e4, 1e-4, k_span16)) << "point " << k;
    }
    EXPECT_EQ(before.ch1[500], -16384); // 50 uA on 100 uA: 16383.75, to the nearest

    // The stop list put the cell off and the external leads back, at 0 mV.
    const InstrumentState s = instrument->state();
    EXPECT_FALSE(s.acquiring);
    EXPECT_EQ(s.points_done, 1601u);
    EXPECT_FALSE(s.channel[0].cell_on);
    EXPECT_EQ(s.channel[0].lead, CellLead::External);
    EXPECT_EQ(s.channel[0].applied_mv, 0);
    EXPECT_TRUE(instrument->protocol_errors().empty());
}

TEST_F(SimLink, CvOfTheReversibleCoupleShowsItsTwoPeaks) {
    // R alone in solution at E0' = 400 mV: an anodic peak on the way up (reduction
    // counts positive, so a minimum) at E0' + 28.5 mV and a cathodic one on the way back.
    post_all(cv_run(0));
    instrument->run_until_idle(30 * k_second);
    const Received r = sort_out(take(), false, false);
    ASSERT_EQ(r.ch1.size(), 1601u);
    const auto up = std::min_element(r.ch1.begin(), r.ch1.begin() + 801);
    const auto down = std::max_element(r.ch1.begin() + 800, r.ch1.end());
    const int up_mv = static_cast<int>(up - r.ch1.begin());
    const int down_mv = 1600 - static_cast<int>(down - r.ch1.begin());
    EXPECT_NEAR(up_mv, 428.5, 1);
    EXPECT_NEAR(down_mv, 371.5, 1);
    // Randles-Sevcik: ip = 0.4463 nFAC sqrt(nFvD/RT).
    const Couple c;
    const double f_rt = 96485.33 / (8.314463 * c.temperature_k);
    const double ip = 0.4463 * 96485.33 * c.area_cm2 * c.reduced_mM * 1e-6 *
                      std::sqrt(f_rt * 0.1 * c.diffusion_cm2_s);
    EXPECT_NEAR(-*up, ip / 1e-4 * k_span16, 0.01 * ip / 1e-4 * k_span16);
    EXPECT_GT(*down, 0);
    EXPECT_TRUE(instrument->protocol_errors().empty());
}

TEST_F(SimLink, OpenCircuitMeasurementReadsTheRestPotentialOfTheCouple) {
    // O and R both in solution: at rest the electrode sits at the Nernst potential of the
    // bulk, E0' + RT/F ln(cO/cR), and no current flows.
    CellModel model;
    model.couple.oxidised_mM = 0.25;
    model.couple.reduced_mM = 1.0;
    instrument->set_cell_model(model);
    const double rt_f_mv = 8.314462618 * model.couple.temperature_k / 96485.33212 * 1000.0;
    const double rest_mv = model.couple.formal_potential_mv + rt_f_mv * std::log(0.25 / 1.0);

    // The program's measurement: the rest-potential set-up (potential input on the 10 V
    // range), the open-circuit cell-on list, a 24-bit acquisition and its time line.
    post_all({hand::immediate({22, 9,  0, 0,  0,  42, 7,  0,  0, 0,  76, 51, 0,   0,  0,  0,  0,
                               0,  81, 0, 0,  23, 0,  0,  85, 0, 25, 0,  10, 249, 80, 78, 1,  12,
                               0,  10, 0, 14, 0,  1,  20, 0,  7, 83, 32, 1,  33,  1,  45, 95, 1}),
              hand::immediate({1, 2, 0, 0, 0, 31, 0, 19, 0, 16, 0, 82, 0, 1, 1, 2, 0, 0, 0}),
              hand::acquisition(4, 0, 24, {{250, 10, -2, 1}}), hand::ms_start(),
              hand::time_line({{11, 12, 0, 0}, {13, 14, 0, 0}}), hand::tline_go()});
    instrument->run_until_idle(10 * k_second);
    const Received r = sort_out(take(), true, false);
    ASSERT_EQ(r.ch1.size(), 4u);
    for (int32_t c : r.ch1)
        EXPECT_NEAR(c, counts(rest_mv, 10000, k_span24), 1);
    InstrumentState s = instrument->state();
    EXPECT_NEAR(s.channel[0].potential_mv, rest_mv, 0.01);
    EXPECT_EQ(s.channel[0].current_a, 0);

    // The measurement's end, then the cell switched on at 500 mV: the potentiostat holds
    // the electrode again.
    post_all({hand::immediate({17, 0, 82, 0, 0, 34, 38, 68, 0}),
              hand::immediate({9, 0, 0, 0, 7, 0, 0x88, 0x13, 68, 1})});
    instrument->advance(100 * k_millisecond);
    s = instrument->state();
    EXPECT_TRUE(s.channel[0].cell_on);
    EXPECT_EQ(s.channel[0].potential_mv, 500);
    EXPECT_NE(s.channel[0].current_a, 0);
    EXPECT_TRUE(instrument->protocol_errors().empty());
}

struct HeldCase {
    const char* name;
    std::vector<Message> setup; // before the acquisition and its start
    int width;
    bool dual;
    int32_t ch1;
    int32_t ch2;
};

void PrintTo(const HeldCase& c, std::ostream* out) {
    *out << c.name;
}

class SimHeld : public SimLink, public testing::WithParamInterface<HeldCase> {};

// Three points at a held potential on the dummy cells: the counts of each layout and range.
TEST_P(SimHeld, CountsOfEachLayout) {
    const HeldCase& c = GetParam();
    post_all(c.setup);
    post_all({hand::acquisition(3, 0, c.width, {{c.width == 24 ? 250 : 1, 10, -2, 1}}),
              hand::ms_start(), hand::time_line({{11, 12, 0, 0}, {13, 14, 0, 0}}),
              hand::tline_go()});
    instrument->run_until_idle(10 * k_second);
    const Received r = sort_out(take(), c.width == 24, c.dual);
    EXPECT_EQ(r.ch1, std::vector<int32_t>(3, c.ch1));
    if (c.dual) {
        EXPECT_EQ(r.ch2, std::vector<int32_t>(3, c.ch2));
    }
    if (c.width == 24) {
        for (size_t i = 0; i < r.packets.size(); ++i) {
            EXPECT_EQ(r.packets[i].index, i);
        }
    }
    EXPECT_TRUE(instrument->protocol_errors().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cells, SimHeld,
    testing::Values(HeldCase{"10 kOhm at 500 mV, 100 uA, 16-bit",
                             {hand::init_cond(500, 100, 249, 1, 100, 0), hand::cell_on(2)},
                             16,
                             false,
                             -counts(5e-5, 1e-4, k_span16),
                             0},
                    HeldCase{"10 MOhm at -700 mV, 100 nA, 16-bit",
                             {hand::init_cond(-700, 10, 247, 1, 100, 0), hand::cell_on(1)},
                             16,
                             false,
                             counts(7e-8, 1e-7, k_span16),
                             0},
                    HeldCase{"10 kOhm at 500 mV on 10 uA overloads",
                             {hand::init_cond(500, 10, 249, 1, 100, 0), hand::cell_on(2)},
                             16,
                             false,
                             -32767,
                             0},
                    HeldCase{"10 kOhm at 500 mV, 100 uA, 24-bit",
                             {hand::init_cond(500, 100, 249, 1, 100, 0), hand::cell_on(2)},
                             24,
                             false,
                             -counts(5e-5, 1e-4, k_span24),
                             0},
                    HeldCase{
                        "two channels, 200 mV and -100 mV on both 10 kOhm dummies",
                        {hand::init_cond(200, 100, 249, 1, 100, 0, 3),
                         hand::immediate({9, 1, 0x18, 0xFC, 25, 1, 100, 249, 14, 1, 1, 84, 95, 3}),
                         hand::cell_on(2, true)},
                        16,
                        true,
                        -counts(2e-5, 1e-4, k_span16),
                        counts(1e-5, 1e-4, k_span16)},
                    // A positive setting is a reduction (cathodic) current, as the readings
                    // count it: the working electrode sits at -I x R.
                    HeldCase{"galvanostat: +1 uA (reduction) through 10 kOhm reads -10 mV on the "
                             "10 V range",
                             {hand::immediate({78, 1,    14,   0, 1, 86, 0, 1,  1, 79, 7,
                                               0,  0x10, 0x27, 9, 0, 0,  0, 81, 0, 1})},
                             24,
                             false,
                             counts(-10, 10000, k_span24),
                             0},
                    HeldCase{"potential input on the 10 V range at 1234 mV",
                             {hand::init_cond(1234, 100, 249, 1, 100, 0), hand::cell_on(2),
                              hand::immediate({78, 1})},
                             24,
                             false,
                             counts(1234, 10000, k_span24),
                             0}));

// The 24-bit layout numbers the packets of an acquisition one by one from 0, whatever their
// sample counts (the 16-bit layout's index counts samples); a new acquisition starts again at
// 0. A receiver sees a lost packet as a number skipped.
TEST_F(SimLink, TwentyFourBitPacketsAreNumberedOneByOneFromEachAcquisitionsStart) {
    instrument->set_packet_size(2, 10 * k_second);
    const std::vector<Message> run = {
        hand::init_cond(500, 100, 249, 1, 100, 0),         hand::cell_on(2),
        hand::acquisition(5, 0, 24, {{250, 10, -2, 1}}),   hand::ms_start(),
        hand::time_line({{11, 12, 0, 0}, {13, 14, 0, 0}}), hand::tline_go()};
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        post_all(run);
        instrument->run_until_idle(10 * k_second);
        const Received r = sort_out(take(), true, false);
        EXPECT_EQ(r.ch1.size(), 5u);
        ASSERT_EQ(r.packets.size(), 3u); // 2 + 2 + 1 samples
        for (size_t i = 0; i < r.packets.size(); ++i)
            EXPECT_EQ(r.packets[i].index, i);
    }
    EXPECT_TRUE(instrument->protocol_errors().empty());
}

TEST_F(SimLink, StoredAlarmsReportTheirEventsAtTheirTimes) {
    post_all(
        {hand::stored(25, 26, {88, 101}), hand::time_line({{25, 26, 2, 0}}), hand::tline_go()});
    instrument->advance(2 * k_second - 1);
    EXPECT_TRUE(take().empty());
    instrument->advance(1);
    EXPECT_EQ(take(), (std::vector<Message>{{55, 88, 101}}));

    // Delayed, then withheld.
    instrument->delay_event(101, 500 * k_millisecond);
    post(hand::tline_go());
    instrument->advance(2 * k_second + 499 * k_millisecond);
    EXPECT_TRUE(take().empty());
    instrument->advance(k_millisecond);
    EXPECT_EQ(take(), (std::vector<Message>{{55, 88, 101}}));
    instrument->delay_event(101, 0);
    instrument->withhold_event(101);
    post(hand::tline_go());
    instrument->advance(10 * k_second);
    EXPECT_TRUE(take().empty());
}

TEST_F(SimLink, MultiChannelRunSendsBothChannelsInTheWideLayout) {
    // 60 samples a minute for 2 s on the 100 uA range: three samples a channel, 100 mV
    // and -50 mV on the two 10 kOhm dummies, anodic current counted positive.
    hand::Bytes setup{69, 3, 128, 60,  0,   2, 0,   0,  1,   100, 250, 1, 255, 232,
                      3,  0, 2,   100, 250, 1, 255, 12, 254, 0,   2,   0, 1};
    setup.insert(setup.end(), {100, 250, 1, 255, 232, 3, 0, 2, 100, 250, 1, 255, 232, 3, 0});
    Message bp_c2{11};
    bp_c2.insert(bp_c2.end(), setup.begin(), setup.end());
    post_all({hand::cell_on(2, true), bp_c2, {3}});
    instrument->run_until_idle(10 * k_second);
    const Received r = sort_out(take(), true, true);
    EXPECT_EQ(r.ch1, std::vector<int32_t>(3, counts(1e-5, 1e-4, k_span24)));
    EXPECT_EQ(r.ch2, std::vector<int32_t>(3, -counts(5e-6, 1e-4, k_span24)));
    EXPECT_TRUE(instrument->protocol_errors().empty());
}

TEST_F(SimLink, FirmwareLinesThenReprogramming) {
    instrument->set_version_after_reprogram("2.16s");
    post_all({hand::record({0x44, 0, 1, 0x07, 0x00, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEA}),
              hand::record({0x44, 0, 9, 0x03, 0x00, 0x00, 0xFC}),
              hand::record({0x45}),
              {1}});
    EXPECT_EQ(take(), (std::vector<Message>{{1, '6', '1', '2', 's', 2}}));
    ASSERT_EQ(instrument->firmware_lines().size(), 2u);
    EXPECT_EQ(instrument->firmware_lines()[1].type, 9);
    EXPECT_EQ(instrument->state().reprograms, 1);
    EXPECT_TRUE(instrument->protocol_errors().empty());
}

namespace {

const Message line_s1 = hand::record({0x44, 0, 1, 0x07, 0x00, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEA});
const Message line_s9 = hand::record({0x44, 0, 9, 0x03, 0x00, 0x00, 0xFC});
const Message reprogram = hand::record({0x45});
const Message refused_line{10,  40,  0,   'F', 'i', 'r', 'm', 'w', 'a', 'r', 'e', ' ',
                           'l', 'i', 'n', 'e', ' ', 'r', 'e', 'f', 'u', 's', 'e', 'd'};

} // namespace

TEST_F(SimLink, ReprogrammingTakesTheInstrumentOffTheBusUntilItIsDone) {
    instrument->set_version_after_reprogram("2.16s");
    instrument->set_reprogram_time(12 * k_second);
    post_all({line_s1, line_s9, reprogram});
    EXPECT_FALSE(instrument->link_present());
    instrument->advance(11 * k_second);
    EXPECT_FALSE(instrument->link_present());
    EXPECT_EQ(instrument->state().reprograms, 0);
    instrument->advance(1 * k_second);
    EXPECT_TRUE(instrument->link_present());
    const InstrumentState s = instrument->state();
    EXPECT_EQ(s.reprograms, 1);
    EXPECT_EQ(s.firmware_version, "2.16s");
    EXPECT_EQ(instrument->firmware_lines().size(), 2u);
    EXPECT_TRUE(instrument->protocol_errors().empty());
}

TEST_F(SimLink, UploadFaultsRefuseOrStallFirmwareLines) {
    // Refused: the second line is answered with an error and not kept, and the image cannot
    // be programmed.
    instrument->set_upload_fault(UploadFault::Refuse, 1, 1);
    post_all({line_s1, line_s1, line_s9, reprogram});
    const std::vector<Message> got = take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], refused_line);
    EXPECT_EQ(got[1][0], 10);
    EXPECT_EQ(instrument->firmware_lines().size(), 2u);
    EXPECT_EQ(instrument->state().reprograms, 0);

    // An incomplete image (no termination record) is refused too; a delayed version reply
    // comes when its time has come.
    instrument->clear_faults();
    instrument->set_version_after_reprogram("2.17s");
    instrument->delay_version_reply(3 * k_second);
    post_all({line_s1, reprogram, {1}});
    EXPECT_EQ(take().size(), 1u);
    instrument->advance(3 * k_second);
    EXPECT_EQ(take(), (std::vector<Message>{{1, '5', '1', '2', 's', 2}}));
    EXPECT_EQ(instrument->state().reprograms, 0);

    // Stalled: after one more line the system holds the next report a second, and the
    // instrument takes it then; a report written meanwhile waits behind it, not taken.
    instrument->set_upload_fault(UploadFault::Stall, 1, 1, std::chrono::milliseconds(1000));
    post_all({line_s1});
    EXPECT_EQ(post(line_s1), tunvex::Write_Waiting);
    EXPECT_EQ(instrument->state().firmware_lines, 1u);
    EXPECT_EQ(post(line_s1), tunvex::Write_Busy);
    ASSERT_TRUE(eventually([&] { return instrument->state().firmware_lines == 2u; }));
    // Busy: the next two reports are refused at once and nothing of them arrives.
    instrument->set_upload_fault(UploadFault::Busy, 0, 2);
    EXPECT_EQ(post(line_s1), tunvex::Write_Failed);
    EXPECT_EQ(post(line_s1), tunvex::Write_Failed);
    EXPECT_EQ(instrument->state().firmware_lines, 2u);
    post_all({line_s1, line_s9, reprogram});
    EXPECT_EQ(instrument->state().reprograms, 1);
    EXPECT_EQ(instrument->firmware_lines().size(), 4u);
    EXPECT_TRUE(instrument->protocol_errors().empty());
}

// ---------------------------------------------------------------- requests and answers

TEST_F(SimLink, TriggerErrorAndIrTestAnswers) {
    // A time line started on the fast trigger waits for it; "start in" goes out and the
    // time line runs from then.
    post_all({hand::stored(35, 36, {88, 106}), hand::time_line({{35, 36, 0, 0}}),
              hand::immediate({90})});
    instrument->advance(5 * k_second);
    EXPECT_TRUE(instrument->state().waiting_for_trigger);
    EXPECT_TRUE(take().empty());
    instrument->send_trigger_start();
    instrument->send_trigger_stop();
    instrument->send_error(81, "IR fault");
    EXPECT_EQ(take(),
              (std::vector<Message>{
                  {3}, {55, 88, 106}, {4}, {10, 81, 'I', 'R', ' ', 'f', 'a', 'u', 'l', 't'}}));

    // IR test: 100 ohm and 1.4 uF for the couple; 80 % to compensate. The answer comes
    // after the test's delays (500 ms + 4 × (100 + 10) ms).
    hand::Bytes ir{52, 244, 1, 100, 0, 10, 0, 10, 0,  5,  0,   0,
                   0,  50,  0, 1,   0, 0,  0, 4,  80, 10, 100, 249};
    post(hand::record(ir));
    instrument->advance(939 * k_millisecond);
    EXPECT_TRUE(take().empty());
    instrument->advance(k_millisecond);
    IrResult expected;
    expected.r_ohm = 100;
    expected.rc_us = 140;
    expected.to_compensate = 80;
    expected.ucr_ohm = 20;
    expected.cap_index = 1;
    EXPECT_EQ(take(), (std::vector<Message>{ir_result_message(expected)}));
}

TEST_F(SimLink, RecordsThatCannotBeCarriedOutAreProtocolErrors) {
    post_all({hand::immediate({68, 0, 123}), hand::tline_go(), hand::time_line({{5, 6, 0, 0}}),
              hand::tline_go(), hand::immediate({7, 2, 0, 0})});
    instrument->advance(k_second);
    const auto errors = instrument->protocol_errors();
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0].message, hand::immediate({68, 0, 123}));
    EXPECT_NE(errors[0].what.find("unknown operation 123"), std::string::npos);
    EXPECT_NE(errors[1].what.find("none loaded"), std::string::npos);
    EXPECT_NE(errors[2].what.find("(5, 6) names nothing stored"), std::string::npos);
    EXPECT_NE(errors[3].what.find("channel 2"), std::string::npos);
    // The bad record was not carried out at all, the rest of a good one was.
    EXPECT_EQ(instrument->received().size(), 5u); // handshake and the four that parsed
}

// ---------------------------------------------------------------- faults

struct PacketCase {
    const char* name;
    PacketFault fault;
};

void PrintTo(const PacketCase& c, std::ostream* out) {
    *out << c.name;
}

class SimPacketFault : public SimLink, public testing::WithParamInterface<PacketCase> {};

TEST_P(SimPacketFault, HitsTheThirdPacketOnly) {
    const PacketFault fault = GetParam().fault;
    instrument->set_packet_size(8, 100 * k_millisecond);
    instrument->fault_data_packet(fault, 2, 5);
    post_all(cv_run(2));
    instrument->run_until_idle(30 * k_second);
    std::vector<Message> packets = of_code(take(), k_msg_data);
    // 1601 samples in packets of 8: 201 packets, one more or less.
    const size_t expected = fault == PacketFault::Drop     ? 200
                            : fault == PacketFault::Repeat ? 202
                                                           : 201;
    ASSERT_EQ(packets.size(), expected);
    EXPECT_EQ(packets[1].size(), 1u + 8 + 16);
    switch (fault) {
    case PacketFault::Drop:
        EXPECT_EQ(packets[2][5] | packets[2][6] << 8, 24);
        break;
    case PacketFault::Repeat:
        EXPECT_EQ(packets[2], packets[3]);
        break;
    case PacketFault::Truncate:
        EXPECT_EQ(packets[2].size(), 1u + 5);
        break;
    case PacketFault::OddLength:
        EXPECT_EQ(packets[2].size(), 1u + 8 + 16 - 1);
        break;
    }
    EXPECT_EQ(packets[3].size(), 1u + 8 + 16);
}

INSTANTIATE_TEST_SUITE_P(Faults, SimPacketFault,
                         testing::Values(PacketCase{"drop", PacketFault::Drop},
                                         PacketCase{"repeat", PacketFault::Repeat},
                                         PacketCase{"truncate", PacketFault::Truncate},
                                         PacketCase{"odd length", PacketFault::OddLength}));

TEST_F(SimLink, RefusedAndStalledWritesFailAsTheLinkReportsThem) {
    // A two-report message whose second report is refused: the link ends the cut message
    // with an empty report, so the instrument sees a short stored list, never one joined to
    // the next message, which arrives whole.
    const Message long_list = hand::stored(13, 14, hand::Bytes(70, 37));
    instrument->set_write_fault(WriteFault::Refuse, 1, 1);
    EXPECT_EQ(post(long_list), -2);
    EXPECT_EQ(post({1}), 0);
    // A stalled report is held, as the kernel holds it: a later one waits behind it, and the
    // held one arrives when the stall is over.
    instrument->set_write_fault(WriteFault::Stall, 1);
    EXPECT_EQ(post({1}), tunvex::Write_Waiting);
    EXPECT_EQ(post({1}), tunvex::Write_Busy);
    instrument->set_write_fault(WriteFault::None);
    EXPECT_EQ(post({1}), 0);
    const Message version{1, '5', '1', '2', 's', 2};
    EXPECT_EQ(take(), (std::vector<Message>{version, version, version}));
    const auto errors = instrument->protocol_errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message.size(), 1u + 62);
    EXPECT_NE(errors[0].what.find("stored list"), std::string::npos);
}

// The system holds a version request 400 ms: the instrument takes it when the hold ends,
// by itself, and answers while the link only reads (it writes nothing more). Held past a
// close, a report reaches the instrument at its time too, with nobody reading or writing.
TEST_F(SimLink, AHeldVersionRequestIsAnsweredWithoutALaterWrite) {
    instrument->set_write_fault(WriteFault::Stall, 1, 0, std::chrono::milliseconds(400));
    auto outcome = std::make_shared<tunvex::Post_Outcome>();
    EXPECT_EQ(tunvex::write_packet(device->writer, 1, nullptr, 0, outcome), tunvex::Write_Waiting);
    ASSERT_TRUE(eventually([&] { return device->reader.Msgs_Waiting.load() > 0; }));
    EXPECT_EQ(take(), (std::vector<Message>{{1, '5', '1', '2', 's', 2}}));
    EXPECT_EQ(outcome->verdict(), tunvex::Post_Outcome::Verdict::Sent);

    instrument->set_write_fault(WriteFault::Stall, 1, 0, std::chrono::milliseconds(400));
    EXPECT_EQ(post({1}), tunvex::Write_Waiting);
    const size_t before = instrument->received().size();
    device.reset();
    EXPECT_TRUE(eventually([&] { return instrument->received().size() == before + 1; }));
    EXPECT_EQ(instrument->received().back().kind, RecordKind::FirmwareRequest);
}

// The instrument vanishes while the system holds a report to it (a timed hold and one
// until cleared): the report is gone with it. Its verdict turns "dropped", never "taken",
// and nothing of it reaches the instrument, when the hold would have ended or later.
TEST_F(SimLink, AReportHeldWhenTheInstrumentVanishesIsDropped) {
    for (const auto hold : {std::chrono::milliseconds(300), k_hold_until_cleared}) {
        SCOPED_TRACE(hold.count());
        ASSERT_NE(device, nullptr);
        const size_t before = instrument->received().size();
        instrument->set_write_fault(WriteFault::Stall, 1, 0, hold);
        auto outcome = std::make_shared<tunvex::Post_Outcome>();
        EXPECT_EQ(tunvex::write_packet(device->writer, 1, nullptr, 0, outcome),
                  tunvex::Write_Waiting);
        const auto fate = device->writer.device->held_report();
        instrument->vanish();
        EXPECT_EQ(fate->state(), tunvex::Report_Fate::State::Dropped);
        ASSERT_TRUE(eventually(
            [&] { return outcome->verdict() != tunvex::Post_Outcome::Verdict::Waiting; }));
        EXPECT_EQ(outcome->verdict(), tunvex::Post_Outcome::Verdict::Failed);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        instrument->clear_faults();
        EXPECT_EQ(instrument->received().size(), before);
        device.reset();
        instrument->reattach();
        device = tunvex::device_create(*transport, 26, 0);
    }
}

// The instrument's side of the link outlives the host's handle: a message it was assembling
// is still open when the host opens the device again (so what comes next is joined to it),
// and a report the host's system still holds keeps the device busy until it is taken.
TEST(SimInstrumentLink, TheInstrumentKeepsItsStateAcrossTheHostsCloseAndOpen) {
    DataHome home(false);
    auto instrument = std::make_shared<Instrument>(ClockMode::Manual);
    auto transport = make_transport(instrument);
    std::vector<tunvex::HidDeviceInfo> listed;
    ASSERT_TRUE(transport->enumerate(listed));
    ASSERT_EQ(listed.size(), 1u);
    const std::string path = listed[0].path;
    tunvex::Link_Report first{};
    first[1] = 63;
    first[2] = 0x35;
    tunvex::Link_Report handshake{};
    handshake[1] = 1;
    handshake[2] = 12;

    auto device = transport->open(path);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->write_report(first.data(), 100), tunvex::WriteResult::Ok);
    device.reset();
    device = transport->open(path);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->write_report(handshake.data(), 100), tunvex::WriteResult::Ok);
    const auto errors = instrument->protocol_errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message.size(), 64u); // joined: 63 bytes and the handshake's
    EXPECT_TRUE(instrument->received().empty());

    // Held past the close: busy, then the report arrives when the hold ends.
    instrument->set_write_fault(WriteFault::Stall, 1);
    EXPECT_EQ(device->write_report(handshake.data(), 10), tunvex::WriteResult::TimedOut);
    const auto fate = device->held_report();
    device.reset();
    EXPECT_EQ(transport->open(path), nullptr);
    EXPECT_EQ(fate->state(), tunvex::Report_Fate::State::Held);
    instrument->clear_faults();
    EXPECT_EQ(fate->state(), tunvex::Report_Fate::State::Taken);
    ASSERT_EQ(instrument->received().size(), 1u);
    EXPECT_EQ(instrument->received()[0].kind, RecordKind::Handshake);
    EXPECT_NE(transport->open(path), nullptr);
}

TEST_F(SimLink, VanishingMidRunEndsTheReaderAndTheInstrumentIsGoneUntilReattached) {
    instrument->vanish_after_data_packets(3);
    post_all(cv_run(2));
    instrument->run_until_idle(30 * k_second);
    // What went out before is read, then the read fails and the reader stops.
    EXPECT_EQ(take().size(), 3u);
    ASSERT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> hold(device->reader.lock);
        return device->reader.exit_code == -1;
    }));
    uint8_t command = 0;
    EXPECT_EQ(tunvex::reader_take_message(device->reader, &command, nullptr, 0), -1);
    EXPECT_EQ(post({1}), -2);
    std::vector<tunvex::HidDeviceInfo> listed;
    ASSERT_TRUE(transport->enumerate(listed));
    EXPECT_TRUE(listed.empty());

    device.reset();
    EXPECT_EQ(tunvex::device_create(*transport, 26, 0), nullptr);
    instrument->reattach();
    device = tunvex::device_create(*transport, 26, 0);
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(instrument->state().time_line_loaded);
}

TEST_F(SimLink, VanishNowFailsTheNextRead) {
    post_all(cv_run(2));
    instrument->advance(2 * k_second);
    EXPECT_FALSE(take().empty());
    instrument->vanish();
    ASSERT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> hold(device->reader.lock);
        return device->reader.exit_code == -1;
    }));
}

// ---------------------------------------------------------------- clock

TEST(SimClock, RealTimeClockRunsTheTimeLineWhileTheLinkReads) {
    DataHome home(false);
    auto instrument = std::make_shared<Instrument>(ClockMode::RealTime);
    auto transport = make_transport(instrument);
    auto device = tunvex::device_create(*transport, 26, 0);
    ASSERT_NE(device, nullptr);
    for (const Message& m :
         {hand::stored(25, 26, {88, 101}), hand::time_line({{25, 26, 20, -3}}), hand::tline_go()})
        ASSERT_EQ(tunvex::write_packet(device->writer, m[0], m.data() + 1,
                                       static_cast<int>(m.size()) - 1),
                  0);
    ASSERT_TRUE(eventually([&] { return device->reader.Msgs_Waiting.load() > 0; }));
    uint8_t command = 0;
    uint8_t data[8] = {};
    EXPECT_EQ(tunvex::reader_take_message(device->reader, &command, data, 8), 2);
    EXPECT_EQ(command, 55);
    EXPECT_EQ(data[1], 101);
    EXPECT_GE(instrument->now(), 20 * k_millisecond);
}
