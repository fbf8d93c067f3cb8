#include "data_home.h"
#include "device.h"
#include "sim_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

using namespace tunvex;

namespace {

class LinkDevice : public testing::Test {
protected:
    std::unique_ptr<Device> open_instrument() { return device_create(transport, 26, 0); }
    std::string device_log() const { return home.read_log("001a-00.txt"); }

    DataHome home{true};
    SimTransport transport;
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

struct HandshakeCase {
    const char* name;
    std::vector<Message> answer;
    bool found;
    std::string log_line;
};

void PrintTo(const HandshakeCase& c, std::ostream* out) {
    *out << c.name;
}

class LinkHandshake : public LinkDevice, public testing::WithParamInterface<HandshakeCase> {};

TEST_P(LinkHandshake, OutcomeAndLogLine) {
    const HandshakeCase& c = GetParam();
    auto unit = transport.add_instrument();
    unit->set_handshake_answer(c.answer);

    auto device = open_instrument();
    EXPECT_EQ(device != nullptr, c.found);
    EXPECT_EQ(unit->is_open(), c.found);
    ASSERT_EQ(unit->received_messages(), (std::vector<Message>{{12}}));

    const std::string log = device_log();
    EXPECT_TRUE(contains(log, "dev_open(26, 0)\nnumber of buffers: c8\n>0c (0000): \n")) << log;
    EXPECT_TRUE(contains(log, c.log_line)) << log;
    if (c.found) return;

    // A rejected unit is closed and the search goes on with the next one.
    auto good = transport.add_instrument();
    auto second = open_instrument();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(good->is_open());
    EXPECT_FALSE(unit->is_open());
    EXPECT_TRUE(contains(device_log(), c.log_line + "number of buffers: c8\n")) << device_log();
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, LinkHandshake,
    testing::Values(
        HandshakeCase{"Found", {{12, 0}}, true, "<0c (0001): 00 \nFound device: (1a, 0)\n"},
        HandshakeCase{"OtherCommandFirst",
                      {{7, 1}, {12, 0}},
                      true,
                      "bad returned command: got 7, expecting c\n<0c (0001): 00 \nFound"},
        HandshakeCase{
            "WrongNumber", {{12, 5}}, false, "bad device number: got (c, 5), expecting (c, 0)\n"},
        HandshakeCase{"WrongLength",
                      {{12, 0, 0}},
                      false,
                      "unexpected length with command c: got 2, expecting 1\n"},
        HandshakeCase{"Silent", {}, false, "timed out\n"}),
    [](const testing::TestParamInfo<HandshakeCase>& info) { return info.param.name; });

struct BudgetCase {
    const char* name;
    int step_ms;         // the test clock moves this much at each reading
    int strays_per_read; // stray messages the unit sends at each reading of the clock
    int answer_after;    // the answer comes after this many strays; -1: never
    bool found;
};

void PrintTo(const BudgetCase& c, std::ostream* out) {
    *out << c.name;
}

class LinkHandshakeBudget : public LinkDevice, public testing::WithParamInterface<BudgetCase> {
protected:
    ~LinkHandshakeBudget() override { set_handshake_clock({}); }
};

// The handshake's budget runs on a clock the test moves: it gives up on the first reading
// at which the budget is spent, whatever the device sends meanwhile, and not before.
TEST_P(LinkHandshakeBudget, OnlyTheBudgetEndsTheWait) {
    const BudgetCase& c = GetParam();
    auto unit = transport.add_instrument();
    unit->set_handshake_answer({});
    std::vector<long> readings;
    int strays = 0;
    set_handshake_clock([&] {
        const long now = readings.empty() ? 0 : readings.back() + c.step_ms;
        readings.push_back(now);
        for (int i = 0; i < c.strays_per_read; ++i) {
            if (strays == c.answer_after) {
                unit->push_message({k_handshake_command, 0});
                ++strays;
            } else if (c.answer_after < 0 || strays < c.answer_after) {
                unit->push_message({7, static_cast<uint8_t>(strays)});
                ++strays;
            }
        }
        return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(now);
    });

    auto device = open_instrument();
    EXPECT_EQ(device != nullptr, c.found);
    ASSERT_FALSE(readings.empty());
    if (c.found) {
        EXPECT_LT(readings.back() - readings.front(), k_handshake_budget.count());
        EXPECT_TRUE(contains(device_log(), "Found device: (1a, 0)\n"));
    } else {
        EXPECT_EQ(readings.back() - readings.front(), k_handshake_budget.count());
        EXPECT_TRUE(contains(device_log(), "timed out\n"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clock, LinkHandshakeBudget,
    testing::Values(BudgetCase{"SilentDevice", 50, 0, -1, false},
                    BudgetCase{"StraysOneAtATimeDoNotEndItEarly", 1, 1, 60, true},
                    BudgetCase{"AFloodOfStraysDoesNotKeepItGoing", 20, 3, -1, false}),
    [](const testing::TestParamInfo<BudgetCase>& info) { return info.param.name; });

TEST_F(LinkDevice, DiscoveryOpensOnlyTheInstrument) {
    auto other_vendor = transport.add_unit(0x1234, 26, 0);
    auto other_product = transport.add_unit(k_vendor_id, 30, 0);
    auto stubborn = transport.add_instrument();
    stubborn->set_open_failures(k_open_attempts);
    auto refusing = transport.add_instrument();
    refusing->set_input_buffers_answer(0, 13);
    auto slow = transport.add_instrument();
    slow->set_open_failures(k_open_attempts - 1);

    auto device = open_instrument();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(slow->is_open());
    EXPECT_EQ(other_vendor->open_count(), 0);
    EXPECT_EQ(other_product->open_count(), 0);
    EXPECT_EQ(stubborn->open_count(), 0);
    EXPECT_FALSE(refusing->is_open());
    EXPECT_TRUE(contains(device_log(), "error: HidD_SetNumInputBuffers() (13)\n"));
}

struct MissCase {
    const char* name;
    int units; // 0 none; 1 another vendor's; 2 another product; 3 the instrument, open elsewhere
    Open_Miss miss;
    bool none_found_line;
};

void PrintTo(const MissCase& c, std::ostream* out) {
    *out << c.name;
}

class LinkOpenMiss : public LinkDevice, public testing::WithParamInterface<MissCase> {};

// Why no device was opened: with no USB HID device of the instrument's ids plugged in, the
// device log says "no instrument found" (so it is told apart from an instrument that may not
// be opened); an instrument open elsewhere is busy.
TEST_P(LinkOpenMiss, TheLogAndTheReasonTellWhy) {
    const MissCase& c = GetParam();
    std::unique_ptr<Device> elsewhere;
    if (c.units == 1) transport.add_unit(0x1234, 26, 0);
    if (c.units == 2) transport.add_unit(k_vendor_id, 30, 0);
    if (c.units == 3) {
        transport.add_instrument();
        elsewhere = open_instrument();
        ASSERT_NE(elsewhere, nullptr);
    }
    Open_Miss miss = Open_Miss::Other;
    EXPECT_EQ(device_create(transport, 26, 0, &miss), nullptr);
    EXPECT_EQ(miss, c.miss);
    EXPECT_EQ(contains(device_log(), "no instrument found: no USB HID device 3a5c:001a is "
                                     "plugged in\n"),
              c.none_found_line)
        << device_log();
}

INSTANTIATE_TEST_SUITE_P(
    Misses, LinkOpenMiss,
    testing::Values(MissCase{"NothingPluggedIn", 0, Open_Miss::None_Found, true},
                    MissCase{"AnotherVendor", 1, Open_Miss::None_Found, true},
                    MissCase{"AnotherProduct", 2, Open_Miss::None_Found, true},
                    MissCase{"OpenElsewhere", 3, Open_Miss::Busy, false}),
    [](const testing::TestParamInfo<MissCase>& info) { return info.param.name; });

TEST_F(LinkDevice, NoListNoDevice) {
    transport.add_instrument();
    transport.fail_enumeration(true);
    EXPECT_EQ(open_instrument(), nullptr);

    // The log of a failed open is closed, not kept: dev_open writes it directly here.
    Reader reader;
    Writer writer;
    std::FILE* log = std::fopen((home.log_folder() + "/probe.txt").c_str(), "w");
    EXPECT_EQ(dev_open(transport, 26, 0, reader, writer, log), nullptr);
    std::fclose(log);
    EXPECT_EQ(home.read_log("probe.txt"), "dev_open(26, 0)\nSetupDiGetClassDevs() failed\n");
}

TEST_F(LinkDevice, TakeIntoASmallBuffer) {
    auto unit = transport.add_instrument();
    auto device = open_instrument();
    ASSERT_NE(device, nullptr);

    Message message{0x37};
    for (int i = 0; i < 20; ++i)
        message.push_back(static_cast<uint8_t>(0x40 + i));
    unit->push_message(message);
    ASSERT_TRUE(eventually([&] { return device->reader.Msgs_Waiting.load() == 1; }));

    uint8_t buffer[12];
    std::fill(std::begin(buffer), std::end(buffer), 0xCC);
    uint8_t command = 0;
    EXPECT_EQ(reader_take_message(device->reader, &command, buffer, 8), 20);
    EXPECT_EQ(command, 0x37);
    EXPECT_EQ(device->reader.Msgs_Waiting.load(), 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(buffer[i], 0x40 + i);
    for (int i = 8; i < 12; ++i)
        EXPECT_EQ(buffer[i], 0xCC) << "written past the buffer";
    EXPECT_TRUE(contains(device_log(), "Error - MessageLength = 20 BufferLength = 8\n"
                                       "<37 (0014): 40 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d "
                                       "4e 4f \n            50 51 52 53 \n"))
        << device_log();
}

TEST_F(LinkDevice, FullBatchBringsTheOverflowMarker) {
    auto unit = transport.add_instrument();
    auto device = open_instrument();
    ASSERT_NE(device, nullptr);

    std::vector<Message> burst;
    for (int i = 0; i < k_batch_reports; ++i)
        burst.push_back({255, static_cast<uint8_t>(i)});
    unit->push_messages(burst);
    ASSERT_TRUE(eventually([&] { return device->reader.Msgs_Waiting.load() > 0; }));
    EXPECT_EQ(device->reader.Msgs_Waiting.load(), k_batch_reports);

    uint8_t data[4];
    uint8_t command = 0;
    ASSERT_EQ(reader_take_message(device->reader, &command, data, 4), 1);
    EXPECT_EQ(command, k_overflow_command);
    EXPECT_EQ(data[0], k_overflow_data);
    ASSERT_EQ(reader_take_message(device->reader, &command, data, 4), 1);
    EXPECT_EQ(command, 255);
    EXPECT_EQ(data[0], 1);
}

struct WriteCase {
    const char* name;
    SimUnit::WriteFault fault;
    int fault_after;               // reports of the message taken before the fault
    int hold_ms;                   // how long the system holds a report (Stall, Drop)
    int length;                    // data bytes of the message: 10 takes one report, 100 two
    int status;                    // what write_packet returns
    Post_Outcome::Verdict verdict; // once settled
    int data_received;             // data bytes of the message the unit got; -1 none
    bool ended;                    // an empty report precedes the next message
    // A second fault, for one write, once the first has had its one write (None: the first
    // fault has no count).
    SimUnit::WriteFault then = SimUnit::WriteFault::None;
};

void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.name;
}

class LinkWriteOutcome : public LinkDevice, public testing::WithParamInterface<WriteCase> {};

// What became of a post, over every way a write can go: the status on return, the verdict
// once the system has settled the held report, what the instrument got, and whether the
// next message is preceded by the empty report that ends a cut one (only when the
// instrument holds the first part of a message).
TEST_P(LinkWriteOutcome, VerdictWhatArrivedAndTheEndOfACut) {
    const WriteCase& c = GetParam();
    auto unit = transport.add_instrument();
    auto device = open_instrument();
    ASSERT_NE(device, nullptr);
    std::vector<uint8_t> data(100);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    const size_t before = unit->received_messages().size();

    unit->set_write_fault(c.fault, static_cast<int>(unit->written_reports().size()) + c.fault_after,
                          std::chrono::milliseconds(c.hold_ms),
                          c.then == SimUnit::WriteFault::None ? -1 : 1);
    if (c.then != SimUnit::WriteFault::None) unit->then_write_fault(c.then, 1);
    auto outcome = std::make_shared<Post_Outcome>();
    EXPECT_EQ(write_packet(device->writer, 3, data.data(), c.length, outcome), c.status);
    ASSERT_TRUE(eventually([&] {
        return outcome->verdict() != Post_Outcome::Verdict::Waiting && !unit->holds_report();
    }));
    EXPECT_EQ(outcome->verdict(), c.verdict);

    unit->set_write_fault(SimUnit::WriteFault::None);
    const size_t reports = unit->written_reports().size();
    EXPECT_EQ(write_packet(device->writer, 4, data.data(), 10), Write_Sent);
    const std::vector<Link_Report> written = unit->written_reports();
    ASSERT_EQ(written.size(), reports + (c.ended ? 2 : 1));
    if (c.ended) {
        EXPECT_EQ(written[reports][1], 0);
    }

    std::vector<Message> expected;
    if (c.data_received >= 0) {
        Message m{3};
        m.insert(m.end(), data.begin(), data.begin() + c.data_received);
        expected.push_back(m);
    }
    Message next{4};
    next.insert(next.end(), data.begin(), data.begin() + 10);
    expected.push_back(next);
    const std::vector<Message> got = unit->received_messages();
    EXPECT_EQ(std::vector<Message>(got.begin() + static_cast<long>(before), got.end()), expected);
}

using Fault = SimUnit::WriteFault;
using Verdict = Post_Outcome::Verdict;
INSTANTIATE_TEST_SUITE_P(
    Outcomes, LinkWriteOutcome,
    testing::Values(WriteCase{"Sent", Fault::None, 0, 0, 100, Write_Sent, Verdict::Sent, 100,
                              false},
                    WriteCase{"RefusedAtOnce", Fault::Refuse, 0, 0, 10, Write_Failed,
                              Verdict::Failed, -1, false},
                    WriteCase{"FirstReportRefused", Fault::Refuse, 0, 0, 100, Write_Failed,
                              Verdict::Failed, -1, false},
                    WriteCase{"SecondReportRefused", Fault::Refuse, 1, 0, 100, Write_Failed,
                              Verdict::Failed, 62, true},
                    WriteCase{"HeldThenTaken", Fault::Stall, 0, 400, 10, Write_Waiting,
                              Verdict::Sent, 10, false},
                    WriteCase{"HeldFirstReportThenTakenTheRestFollows", Fault::Stall, 0, 400, 100,
                              Write_Waiting, Verdict::Sent, 100, false},
                    WriteCase{"HeldBrieflyIsSent", Fault::Stall, 0, 50, 10, Write_Sent,
                              Verdict::Sent, 10, false},
                    WriteCase{"HeldThenDropped", Fault::Drop, 0, 400, 100, Write_Waiting,
                              Verdict::Failed, -1, false},
                    WriteCase{"HeldSecondReportThenDropped", Fault::Drop, 1, 400, 100,
                              Write_Waiting, Verdict::Failed, 62, true},
                    // A 63-byte message: its full report held, then taken; its closing empty
                    // report refused once, then sent again. Nothing is cut.
                    WriteCase{"HeldThenItsEndRefusedOnce", Fault::Stall, 0, 400, 62, Write_Waiting,
                              Verdict::Sent, 62, false, Fault::Refuse}),
    [](const testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

// While the system holds a report, nothing of a later message is handed over: that post is
// busy (safe to repeat). Once the held report is taken, the rest of its message follows.
TEST_F(LinkDevice, ALaterMessageWaitsBehindAHeldReport) {
    auto unit = transport.add_instrument();
    auto device = open_instrument();
    ASSERT_NE(device, nullptr);
    std::vector<uint8_t> data(100, 7);
    const size_t before = unit->received_messages().size();
    const size_t reports = unit->written_reports().size();
    unit->set_write_fault(SimUnit::WriteFault::Stall, static_cast<int>(reports));
    auto outcome = std::make_shared<Post_Outcome>();
    EXPECT_EQ(write_packet(device->writer, 5, data.data(), 100, outcome), Write_Waiting);
    EXPECT_EQ(write_packet(device->writer, 6, data.data(), 10), Write_Busy);
    EXPECT_EQ(unit->written_reports().size(), reports);
    EXPECT_EQ(outcome->verdict(), Post_Outcome::Verdict::Waiting);
    unit->set_write_fault(SimUnit::WriteFault::None);
    ASSERT_TRUE(eventually([&] { return outcome->verdict() == Post_Outcome::Verdict::Sent; }));
    EXPECT_EQ(write_packet(device->writer, 6, data.data(), 10), Write_Sent);
    const std::vector<Message> got = unit->received_messages();
    ASSERT_EQ(got.size(), before + 2);
    EXPECT_EQ(got[before].size(), 101u);
    EXPECT_EQ(got[before + 1].size(), 11u);
}

struct ReopenCase {
    const char* name;
    SimUnit::WriteFault fault; // a hold (Stall, Drop) lasts past the close
    int fault_after;
    bool ended; // the reopened link ends a cut message before its handshake
};

void PrintTo(const ReopenCase& c, std::ostream* out) {
    *out << c.name;
}

class LinkReopen : public LinkDevice, public testing::WithParamInterface<ReopenCase> {};

// The instrument keeps a half-received message across the host's close and open: the
// reopened link ends it with an empty report before its handshake, and sends no empty
// report when nothing was cut. A report the system still held at the close decides.
TEST_P(LinkReopen, ACutMessageIsEndedBeforeTheHandshake) {
    const ReopenCase& c = GetParam();
    auto unit = transport.add_instrument();
    auto device = open_instrument();
    ASSERT_NE(device, nullptr);
    std::vector<uint8_t> data(100, 9);
    unit->set_write_fault(c.fault,
                          static_cast<int>(unit->written_reports().size()) + c.fault_after);
    write_packet(device->writer, 3, data.data(), 100);
    device.reset();
    if (c.fault == Fault::Stall || c.fault == Fault::Drop) {
        // The system still holds the report: the device is busy until it is done with it.
        EXPECT_EQ(open_instrument(), nullptr);
        EXPECT_TRUE(unit->holds_report());
    }
    unit->set_write_fault(Fault::None); // a held report is taken (Stall) or dropped (Drop)
    ASSERT_FALSE(unit->holds_report());
    const size_t before = unit->received_messages().size();
    const size_t reports = unit->written_reports().size();
    device = open_instrument();
    ASSERT_NE(device, nullptr) << device_log();
    const std::vector<Link_Report> written = unit->written_reports();
    ASSERT_EQ(written.size(), reports + (c.ended ? 2 : 1));
    EXPECT_EQ(written.back()[2], k_handshake_command);
    const std::vector<Message> got = unit->received_messages();
    ASSERT_EQ(got.size(), before + (c.ended ? 2 : 1));
    EXPECT_EQ(got.back(), Message{k_handshake_command});
    if (c.ended) {
        EXPECT_EQ(got[before].size(), 63u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, LinkReopen,
    testing::Values(ReopenCase{"NothingCut", Fault::None, 0, false},
                    ReopenCase{"SecondReportRefused", Fault::Refuse, 1, true},
                    ReopenCase{"FirstReportRefused", Fault::Refuse, 0, false},
                    ReopenCase{"FirstReportHeldThenTaken", Fault::Stall, 0, true},
                    ReopenCase{"FirstReportHeldThenDropped", Fault::Drop, 0, false},
                    ReopenCase{"SecondReportHeldThenDropped", Fault::Drop, 1, true}),
    [](const testing::TestParamInfo<ReopenCase>& info) { return info.param.name; });

TEST(LinkPacketDump, FormatsSixteenBytesToALine) {
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    std::vector<uint8_t> data(33);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    log_packet(log, Direction::Sent, 0x0c, nullptr, 0);
    log_packet(log, Direction::Received, 0xff, data.data(), 33);
    log_packet(nullptr, Direction::Sent, 1, data.data(), 3); // no log, nothing happens
    std::rewind(log);
    char text[512] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, log);
    std::fclose(log);
    EXPECT_EQ(std::string(text, n), ">0c (0000): \n"
                                    "<ff (0021): 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f \n"
                                    "            10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f \n"
                                    "            20 \n");
}

TEST(LinkDeviceLog, NoFolderNoLogAndTheSameWork) {
    DataHome home(false);
    SimTransport transport;
    auto unit = transport.add_instrument();
    auto device = device_create(transport, 26, 0);
    ASSERT_NE(device, nullptr);
    unit->push_message({5, 6});
    ASSERT_TRUE(eventually([&] { return device->reader.Msgs_Waiting.load() == 1; }));
    uint8_t command = 0, data = 0;
    EXPECT_EQ(reader_take_message(device->reader, &command, &data, 1), 1);
    EXPECT_EQ(write_packet(device->writer, 9, &data, 1), 0);
    device.reset();
    EXPECT_TRUE(home.files().empty());
}

TEST_F(LinkDevice, ReadFailureEndsTheReaderAndReleasesTakers) {
    auto unit = transport.add_instrument();
    auto device = open_instrument();
    ASSERT_NE(device, nullptr);
    unit->push_message({5, 1});
    unit->fail_reads();
    ASSERT_TRUE(eventually([&] { return device->reader.Msgs_Waiting.load() == 1; }));
    uint8_t command = 0, data = 0;
    EXPECT_EQ(reader_take_message(device->reader, &command, &data, 1), 1);
    // Nothing more comes: a taker is released at once instead of waiting for ever.
    EXPECT_EQ(reader_take_message(device->reader, &command, &data, 1), -1);
    EXPECT_EQ(device->reader.Msgs_Waiting.load(), 0);
}

namespace {

// A device whose reads ignore cancel(), as a transport that cannot cancel would: a read
// lasts its whole time-out. A read asked to wait without a bound is not waited out but
// noted, so the test fails instead of hanging.
class DeafDevice : public HidDevice {
public:
    int set_input_buffers(int) override { return 0; }
    int input_buffers() const override { return k_batch_reports; }
    int read_report(uint8_t*, int timeout_ms) override {
        ++reads_begun;
        if (timeout_ms < 0 || timeout_ms > k_read_wait_ms)
            unbounded = true;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
        ++reads_ended;
        return 0;
    }
    WriteResult write_report(const uint8_t*, int) override { return WriteResult::Ok; }
    void cancel() override {}

    std::atomic<int> reads_begun{0};
    std::atomic<int> reads_ended{0};
    std::atomic<bool> unbounded{false};
};

} // namespace

// The reader's reads wait a bounded time, so a stop reaches it even through a device that
// cannot cancel a read; the stop then waits for the thread's read to end, never leaving a
// read running.
TEST(LinkReaderStop, NeverHangsOnABlockedRead) {
    DeafDevice device;
    Reader reader;
    reader_start(reader, &device, nullptr, device.input_buffers());
    ASSERT_TRUE(eventually([&] { return device.reads_begun.load() > 0; }));
    reader_stop(reader);
    EXPECT_FALSE(device.unbounded.load());
    EXPECT_EQ(device.reads_begun.load(), device.reads_ended.load());
    const int reads = device.reads_begun.load();
    // Stopped for good: a second stop does nothing and nothing reads any more.
    reader_stop(reader);
    EXPECT_EQ(device.reads_begun.load(), reads);
}
