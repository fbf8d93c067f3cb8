// The hidapi transport on a model of hidraw (fake_hidraw.cpp defines hidapi's functions):
// the ring and its losses, the lock on the node, the write limit, unplugging, closing and
// failed opens, alone and beneath the device layer.
#include "data_home.h"
#include "device.h"
#include "fake_hidraw.h"
#include "hid_transport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>

using namespace tunvex;
using fake_hidraw::Node;
using fake_hidraw::Raw;

namespace {

using Message = std::vector<uint8_t>; // command byte, then data

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The report as the link sees it: the report-id byte 0 in front of hidraw's bytes.
Link_Report with_id(const Raw& raw) {
    Link_Report report{};
    std::copy(raw.begin(), raw.end(), report.begin() + 1);
    return report;
}

class HidTransport : public testing::Test {
protected:
    HidTransport() { fake_hidraw::reset(); }
    ~HidTransport() override {
        // A device closed while the kernel held its write closes its node on its own.
        fake_hidraw::wait_all_closed();
        fake_hidraw::reset();
    }

    Node* add_instrument(int device_number = 0) {
        const std::string path = home.root() + "/hidraw" + std::to_string(nodes_++);
        std::ofstream(path) << "";
        return fake_hidraw::add_node(path, k_vendor_id, 26, device_number);
    }
    std::unique_ptr<Device> open_instrument() { return device_create(transport, 26, 0); }
    std::string device_log() const { return home.read_log("001a-00.txt"); }

    DataHome home{true};
    HidapiTransport transport;
    int nodes_ = 0;
};

// Releases held writes when a test ends early, before its devices close.
struct ReleaseWrites {
    Node* node;
    ~ReleaseWrites() { fake_hidraw::set_hold_writes(node, false); }
};

void send_message(Node* node, const Message& message) {
    const int data_length = static_cast<int>(message.size()) - 1;
    for (int i = 0; i < report_count(data_length); ++i) {
        Link_Report report;
        encode_report(message[0], message.data() + 1, data_length, i, report.data());
        Raw raw;
        std::copy(report.begin() + 1, report.end(), raw.begin());
        fake_hidraw::deliver(node, raw);
    }
}

Message take(Reader& reader) {
    uint8_t command = 0;
    std::vector<uint8_t> data(k_message_max);
    const int length =
        reader_take_message(reader, &command, data.data(), static_cast<int>(data.size()));
    if (length < 0) return {};
    Message message{command};
    message.insert(message.end(), data.begin(), data.begin() + length);
    return message;
}

} // namespace

TEST_F(HidTransport, ReportIdIsPutBackAndTheRingWrapsAround) {
    Node* node = add_instrument();
    auto device = transport.open(node->path);
    ASSERT_NE(device, nullptr);
    std::vector<uint8_t> batch(k_batch_reports * k_report_size);
    uint8_t tag = 0;
    // Three rounds of 150 reports go through the ring of 200 and wrap it twice.
    for (int round = 0; round < 3; ++round) {
        std::vector<Raw> sent;
        for (int i = 0; i < 150; ++i) {
            sent.push_back(fake_hidraw::report(i % 64, tag++));
            fake_hidraw::deliver(node, sent.back());
        }
        ASSERT_TRUE(fake_hidraw::wait_idle(node));
        ReportLoss loss;
        ASSERT_EQ(device->read_batch(batch.data(), k_batch_reports, 0, loss), 150);
        EXPECT_FALSE(loss.lost);
        for (int i = 0; i < 150; ++i) {
            const Link_Report expected = with_id(sent[static_cast<size_t>(i)]);
            ASSERT_TRUE(
                std::equal(expected.begin(), expected.end(), batch.begin() + i * k_report_size))
                << "round " << round << " report " << i;
        }
    }
}

struct RingCase {
    const char* name;
    int extra; // reports beyond the ring's 200
    bool lost; // the batch says reports were lost before it
    bool tail; // ... and that the last one lost continued its message
};

void PrintTo(const RingCase& c, std::ostream* out) {
    *out << c.name;
}

class HidRing : public HidTransport, public testing::WithParamInterface<RingCase> {};

// Nobody takes from the ring while reports keep coming: the pump reads on, so the
// kernel's queue never overflows, and the ring drops its oldest reports and says so.
TEST_P(HidRing, AFullRingDropsItsOldestReportsAndSaysSo) {
    const RingCase& c = GetParam();
    Node* node = add_instrument();
    auto device = transport.open(node->path);
    ASSERT_NE(device, nullptr);
    // Report 0 and 1 continue their message, report 2 ends it, the rest are whole.
    std::vector<Raw> sent;
    for (int i = 0; i < k_batch_reports + c.extra; ++i) {
        sent.push_back(fake_hidraw::report(i < 2 ? 63 : i == 2 ? 4 : 10, static_cast<uint8_t>(i)));
        fake_hidraw::deliver(node, sent.back());
    }
    ASSERT_TRUE(fake_hidraw::wait_idle(node));
    EXPECT_EQ(fake_hidraw::dropped_on_read_handles(node), 0);

    std::vector<uint8_t> batch(k_batch_reports * k_report_size);
    ReportLoss loss;
    ASSERT_EQ(device->read_batch(batch.data(), k_batch_reports, 0, loss), k_batch_reports);
    EXPECT_EQ(loss.lost, c.lost);
    if (c.lost) {
        EXPECT_EQ(loss.tail_follows, c.tail);
    }
    const Link_Report first = with_id(sent[static_cast<size_t>(c.extra)]);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), batch.begin()));
    // The loss is told once.
    fake_hidraw::deliver(node, fake_hidraw::report(1, 0xEE));
    ASSERT_TRUE(fake_hidraw::wait_idle(node));
    ASSERT_EQ(device->read_batch(batch.data(), k_batch_reports, 0, loss), 1);
    EXPECT_FALSE(loss.lost);
}

INSTANTIATE_TEST_SUITE_P(
    Losses, HidRing,
    testing::Values(RingCase{"ExactlyFullLosesNothing", 0, false, false},
                    RingCase{"DroppedReportContinuesItsMessage", 2, true, true},
                    RingCase{"DroppedReportEndsItsMessage", 3, true, false},
                    // More than ring and kernel queue together hold.
                    RingCase{"LongBurst", 270, true, false}),
    [](const testing::TestParamInfo<RingCase>& info) { return info.param.name; });

struct MarkerCase {
    const char* name;
    int extra;
    bool c_survives; // message C (after the damaged B) arrives whole
};

void PrintTo(const MarkerCase& c, std::ostream* out) {
    *out << c.name;
}

class HidMarker : public HidTransport, public testing::WithParamInterface<MarkerCase> {};

// Beneath the device layer: while the taker holds a message the ring fills and overflows;
// the marker takes the place of the message that really lost reports, and only of it.
TEST_P(HidMarker, MarkerTakesThePlaceOfTheDamagedMessage) {
    const MarkerCase& c = GetParam();
    Node* node = add_instrument();
    auto device = open_instrument();
    ASSERT_NE(device, nullptr);

    const Message a{20, 1};
    send_message(node, a);
    ASSERT_TRUE(eventually([&] { return device->reader.Msgs_Waiting.load() == 1; }));

    Message b{21};
    b.resize(130, 0xB0); // 63 + 63 + 4 payload bytes
    Message m_c{22};
    m_c.resize(100, 0xC0); // 63 + 37
    std::vector<Message> expected{a, {k_overflow_command, k_overflow_data}};
    if (c.c_survives) expected.push_back(m_c);
    send_message(node, b);
    send_message(node, m_c);
    for (int i = 0; i < k_batch_reports - 5 + c.extra; ++i) {
        const Message single{30, static_cast<uint8_t>(i)};
        send_message(node, single);
        expected.push_back(single);
    }
    ASSERT_TRUE(fake_hidraw::wait_idle(node));

    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(take(device->reader), expected[i]) << i;
    EXPECT_EQ(device->reader.Msgs_Waiting.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Damage, HidMarker,
                         testing::Values(MarkerCase{"HeadOfMessageLost", 2, true},
                                         MarkerCase{"WholeMessageLost", 3, true},
                                         MarkerCase{"LossReachesIntoTheNext", 4, false}),
                         [](const testing::TestParamInfo<MarkerCase>& info) {
                             return info.param.name;
                         });

TEST_F(HidTransport, UnplugStopsTheReaderAndLaterWritesFail) {
    Node* node = add_instrument();
    auto device = open_instrument();
    ASSERT_NE(device, nullptr);
    const Message last{40, 7};
    send_message(node, last);
    fake_hidraw::unplug(node);

    // What arrived before the unplug is still delivered, then nothing more.
    EXPECT_EQ(take(device->reader), last);
    EXPECT_EQ(take(device->reader), Message{});
    EXPECT_EQ(device->reader.exit_code, -1);

    const int writes = fake_hidraw::writes(node);
    EXPECT_EQ(write_packet(device->writer, 5, nullptr, 0), -2);
    EXPECT_EQ(fake_hidraw::writes(node), writes);
}

TEST_F(HidTransport, CancelEndsAWaitingReadAndClosingWaitsForTheKernelsWrite) {
    Node* node = add_instrument();
    auto device = transport.open(node->path);
    ASSERT_NE(device, nullptr);

    // A report the kernel still holds when the device closes.
    fake_hidraw::set_hold_writes(node, true);
    ReleaseWrites release{node};
    const Link_Report report = with_id(fake_hidraw::report(1, 3));
    EXPECT_EQ(device->write_report(report.data(), 0), WriteResult::TimedOut);
    ASSERT_TRUE(eventually([&] { return fake_hidraw::writes(node) == 1; }));

    std::atomic<int> read_result{1};
    std::thread reading([&] {
        std::vector<uint8_t> batch(k_batch_reports * k_report_size);
        ReportLoss loss;
        read_result = device->read_batch(batch.data(), k_batch_reports, INT_MAX / 2, loss);
    });
    device->cancel();
    reading.join();
    EXPECT_EQ(read_result.load(), 0);

    // Closing does not wait for the kernel, but the handles close only once the kernel is
    // done with the report: never under it. Meanwhile the node stays locked.
    device.reset();
    EXPECT_FALSE(fake_hidraw::closes_within(node, std::chrono::milliseconds(500)));
    OpenFailure failure;
    EXPECT_EQ(transport.open_checked(node->path, failure), nullptr);
    EXPECT_EQ(failure.kind, OpenFailure::Kind::Busy);
    EXPECT_TRUE(failure.report_held); // busy with the kernel's write, not open elsewhere
    fake_hidraw::set_hold_writes(node, false);
    EXPECT_TRUE(fake_hidraw::wait_all_closed());
    std::lock_guard<std::mutex> hold(fake_hidraw::state().lock);
    EXPECT_FALSE(node->closed_under_write);
    EXPECT_TRUE(node->handles.empty());
}

// An instrument that enumerates but takes no reports: the handshake's report stays with the
// kernel, and the open gives up on its budget without waiting for the kernel to let go.
TEST_F(HidTransport, AnOpenIsNotHeldUpByAHandshakeTheKernelHolds) {
    Node* node = add_instrument();
    fake_hidraw::set_hold_writes(node, true);
    ReleaseWrites release{node};
    // The handshake's budget passes at its first look at the clock.
    long readings = 0;
    set_handshake_clock(
        [&] { return std::chrono::steady_clock::time_point{} + std::chrono::seconds(readings++); });
    // Should the open wait for the kernel after all, the kernel lets go after a generous
    // limit, and the test fails instead of hanging.
    std::mutex lock;
    std::condition_variable changed;
    bool returned = false, let_go = false;
    std::thread guard([&] {
        std::unique_lock<std::mutex> hold(lock);
        if (changed.wait_for(hold, std::chrono::seconds(10), [&] { return returned; })) return;
        let_go = true;
        fake_hidraw::set_hold_writes(node, false);
    });
    auto device = open_instrument();
    {
        std::lock_guard<std::mutex> hold(lock);
        returned = true;
    }
    changed.notify_all();
    guard.join();
    set_handshake_clock({});
    EXPECT_EQ(device, nullptr);
    EXPECT_FALSE(let_go);
    EXPECT_TRUE(contains(device_log(), "timed out\n")) << device_log();
    // Until the kernel lets go, the node is busy with that report, and the log says so.
    EXPECT_EQ(open_instrument(), nullptr);
    EXPECT_TRUE(contains(device_log(), "device busy: " + node->path +
                                           ": the system still holds the last report written "
                                           "to it\n"))
        << device_log();
    {
        std::lock_guard<std::mutex> hold(fake_hidraw::state().lock);
        EXPECT_FALSE(node->handles.empty()); // closed once the kernel lets go
    }
    fake_hidraw::set_hold_writes(node, false);
    EXPECT_TRUE(fake_hidraw::wait_all_closed());
    std::lock_guard<std::mutex> hold(fake_hidraw::state().lock);
    EXPECT_FALSE(node->closed_under_write);
}

// The kernel holds the handshake 400 ms, then the device takes it by itself and answers
// while the link only reads: the open finds the instrument without writing again.
TEST_F(HidTransport, AHeldHandshakeIsAnsweredWithoutALaterWrite) {
    Node* node = add_instrument();
    fake_hidraw::hold_writes_for(node, 1, std::chrono::milliseconds(400), true);
    auto device = open_instrument();
    ASSERT_NE(device, nullptr) << device_log();
    EXPECT_EQ(fake_hidraw::writes(node), 1);
    EXPECT_TRUE(contains(device_log(), "Found device: (1a, 0)\n")) << device_log();
}

// The note of a line cut part-way belongs to the unit: another unit at the same node (its
// serial number differs) gets no empty report before its handshake.
TEST_F(HidTransport, ANewUnitAtTheNodeGetsNoEmptyReport) {
    Node* node = add_instrument();
    auto device = open_instrument();
    ASSERT_NE(device, nullptr);
    std::vector<uint8_t> data(100, 7);
    fake_hidraw::refuse_writes(node, -1, 1);
    EXPECT_EQ(write_packet(device->writer, 3, data.data(), 100), Write_Failed);
    device.reset();
    fake_hidraw::refuse_writes(node, 0);
    {
        std::lock_guard<std::mutex> hold(fake_hidraw::state().lock);
        node->serial = L"another unit";
        node->assembling.clear(); // it holds nothing of the first one's line
    }
    const int before = fake_hidraw::writes(node);
    device = open_instrument();
    ASSERT_NE(device, nullptr);
    std::lock_guard<std::mutex> hold(fake_hidraw::state().lock);
    ASSERT_EQ(node->written.size(), static_cast<size_t>(before + 1));
    EXPECT_EQ(node->written.back()[1], 1); // the handshake alone
    EXPECT_EQ(node->written.back()[2], k_handshake_command);
}

TEST_F(HidTransport, AWriteTheKernelHoldsTimesOutAndHoldsBackTheNext) {
    Node* node = add_instrument();
    auto device = open_instrument();
    ASSERT_NE(device, nullptr);
    HidDevice& hid = *device->handle;
    const int before = fake_hidraw::writes(node);

    fake_hidraw::set_hold_writes(node, true);
    ReleaseWrites release{node};
    // Through the device layer: the system has it, and the writer waits for it.
    auto outcome = std::make_shared<Post_Outcome>();
    EXPECT_EQ(write_packet(device->writer, 7, nullptr, 0, outcome), Write_Waiting);
    ASSERT_TRUE(eventually([&] { return fake_hidraw::writes(node) == before + 1; }));
    EXPECT_EQ(outcome->verdict(), Post_Outcome::Verdict::Waiting);
    // The next report waits for the one in the kernel; it is not handed over meanwhile.
    const Link_Report second = with_id(fake_hidraw::report(1, 0x50));
    EXPECT_EQ(hid.write_report(second.data(), 0), WriteResult::TimedOut);
    EXPECT_EQ(hid.held_report()->state(), Report_Fate::State::Dropped); // never handed over
    EXPECT_EQ(fake_hidraw::writes(node), before + 1);

    fake_hidraw::set_hold_writes(node, false);
    ASSERT_TRUE(eventually([&] { return outcome->verdict() == Post_Outcome::Verdict::Sent; }));
    const Link_Report third = with_id(fake_hidraw::report(1, 0x60));
    EXPECT_EQ(hid.write_report(third.data(), 10000), WriteResult::Ok);
    std::lock_guard<std::mutex> hold(fake_hidraw::state().lock);
    ASSERT_EQ(node->written.size(), static_cast<size_t>(before + 2));
    EXPECT_EQ(node->written.back(), std::vector<uint8_t>(third.begin(), third.end()));
}

struct KernelCase {
    const char* name;
    int refuse;              // writes refused at once
    int hold_ms;             // how long the kernel holds the write (0: not at all)
    bool taken;              // ... then the device takes it, or the kernel gives up
    WriteResult result;      // write_report with a time-out of 100 ms
    Report_Fate::State fate; // held_report() once the kernel is done
};

void PrintTo(const KernelCase& c, std::ostream* out) {
    *out << c.name;
}

class HidKernel : public HidTransport, public testing::WithParamInterface<KernelCase> {};

// What the kernel does with a write, and what the transport says of it: refused at once (the
// device never got it), held and then taken, held and then given up.
TEST_P(HidKernel, TheWritesFateIsTold) {
    const KernelCase& c = GetParam();
    Node* node = add_instrument();
    auto device = transport.open(node->path);
    ASSERT_NE(device, nullptr);
    if (c.refuse) fake_hidraw::refuse_writes(node, c.refuse);
    if (c.hold_ms)
        fake_hidraw::hold_writes_for(node, 1, std::chrono::milliseconds(c.hold_ms), c.taken);
    const Link_Report report = with_id(fake_hidraw::report(1, 0x70));
    EXPECT_EQ(device->write_report(report.data(), 100), c.result);
    if (c.result == WriteResult::TimedOut) {
        const auto fate = device->held_report();
        EXPECT_EQ(fate->state(), Report_Fate::State::Held);
        EXPECT_EQ(fate->wait_for(std::chrono::seconds(10)), c.fate);
    }
    std::lock_guard<std::mutex> hold(fake_hidraw::state().lock);
    EXPECT_EQ(node->written.size(), 1u);
    EXPECT_EQ(node->taken.size(), c.fate == Report_Fate::State::Taken ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, HidKernel,
    testing::Values(
        KernelCase{"Taken", 0, 0, true, WriteResult::Ok, Report_Fate::State::Taken},
        KernelCase{"RefusedAtOnce", 1, 0, true, WriteResult::Failed, Report_Fate::State::Dropped},
        KernelCase{"HeldBriefly", 0, 20, true, WriteResult::Ok, Report_Fate::State::Taken},
        KernelCase{"HeldThenTaken", 0, 300, true, WriteResult::TimedOut, Report_Fate::State::Taken},
        KernelCase{"HeldThenGivenUp", 0, 300, false, WriteResult::TimedOut,
                   Report_Fate::State::Dropped}),
    [](const testing::TestParamInfo<KernelCase>& info) { return info.param.name; });

TEST_F(HidTransport, AnOpenDeviceIsLockedAgainstEveryOtherOpen) {
    Node* node = add_instrument();
    auto first = transport.open(node->path);
    ASSERT_NE(first, nullptr);

    OpenFailure failure;
    EXPECT_EQ(transport.open_checked(node->path, failure), nullptr);
    EXPECT_EQ(failure.kind, OpenFailure::Kind::Busy);
    EXPECT_FALSE(failure.report_held);

    // The lock is the kernel's: another program's flock on the node is refused too.
    const int fd = ::open(node->path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);

    EXPECT_EQ(open_instrument(), nullptr);
    EXPECT_TRUE(contains(device_log(), "device busy: " + node->path + " is already open elsewhere"))
        << device_log();
    {
        std::lock_guard<std::mutex> hold(fake_hidraw::state().lock);
        EXPECT_EQ(node->handles.size(), 2u); // the refused opens left nothing open
    }

    first.reset();
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
    EXPECT_NE(open_instrument(), nullptr);
}

struct OpenErrorCase {
    const char* name;
    int error;
    bool rule_line;
    int open_calls; // a permission error is not retried
};

void PrintTo(const OpenErrorCase& c, std::ostream* out) {
    *out << c.name;
}

class HidOpenError : public HidTransport, public testing::WithParamInterface<OpenErrorCase> {};

TEST_P(HidOpenError, TheDeviceLogSaysWhy) {
    const OpenErrorCase& c = GetParam();
    Node* node = add_instrument();
    node->open_error = c.error;
    EXPECT_EQ(open_instrument(), nullptr);
    const std::string log = device_log();
    EXPECT_TRUE(contains(log, "open failed: " + node->path +
                                  ": Failed to open a device with path '" + node->path +
                                  "': " + std::strerror(c.error) + "\n"))
        << log;
    EXPECT_EQ(contains(log, "the udev rule for the instrument is missing"), c.rule_line) << log;
    // There, but not opened: not to be mistaken for a missing instrument.
    EXPECT_FALSE(contains(log, "no instrument found")) << log;
    EXPECT_EQ(node->open_calls, c.open_calls);
}

INSTANTIATE_TEST_SUITE_P(Errors, HidOpenError,
                         testing::Values(OpenErrorCase{"Permission", EACCES, true, 1},
                                         OpenErrorCase{"Other", EIO, false, k_open_attempts}),
                         [](const testing::TestParamInfo<OpenErrorCase>& info) {
                             return info.param.name;
                         });

// The rule shipped for the instrument names the ids the library looks for.
TEST(UdevRule, NamesTheInstrumentsIds) {
    std::ifstream in(QUORVEL_TEST_DATA_DIR "/../../packaging/udev/70-quorvel.rules");
    ASSERT_TRUE(in) << "rule file missing";
    char vendor[8];
    std::snprintf(vendor, sizeof vendor, "%04x", k_vendor_id);
    std::string line;
    int rules = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        ++rules;
        EXPECT_TRUE(contains(line, "SUBSYSTEM==\"hidraw\"")) << line;
        EXPECT_TRUE(contains(line, std::string("ATTRS{idVendor}==\"") + vendor + "\"")) << line;
        EXPECT_TRUE(contains(line, "ATTRS{idProduct}==\"001a\"")) << line;
        EXPECT_TRUE(contains(line, "TAG+=\"uaccess\"")) << line;
    }
    EXPECT_EQ(rules, 1);
}
