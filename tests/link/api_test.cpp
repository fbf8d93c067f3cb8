#include "api.h"
#include "data_home.h"
#include "device.h"
#include "sim_device.h"
#include "tunvex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <set>
#include <thread>

using namespace tunvex;

namespace {

using Fault = SimUnit::WriteFault;

int window_stand_in;
void* const k_window = &window_stand_in;
constexpr int32_t k_first_instrument_id = 0x01000000 + 26 * 256 + 1;

class LinkLibrary : public testing::Test {
protected:
    explicit LinkLibrary(bool with_log_folder = true) : home(with_log_folder) {
        reset_library();
        set_transport_factory([this] { return transport; });
    }
    ~LinkLibrary() override {
        reset_library();
        set_transport_factory({});
    }

    int32_t open_instrument() { return LX_openDev(1, 0, 0, 26, 0); }

    DataHome home;
    std::shared_ptr<SimTransport> transport = std::make_shared<SimTransport>();
};

// A transport over the test's simulated units that counts the looks for devices and
// watches the reads: whether one failed, and how many came after it. `on_enumerate` runs
// before each look (a test adds a unit there).
class Watching_Transport final : public Transport {
public:
    explicit Watching_Transport(std::shared_ptr<SimTransport> inner) : inner_(std::move(inner)) {}

    std::atomic<int> enumerations{0};
    std::atomic<bool> read_failed{false};
    std::atomic<int> reads_after_failure{0};
    std::function<void(int)> on_enumerate;

    bool enumerate(std::vector<HidDeviceInfo>& devices) override {
        const int n = ++enumerations;
        if (on_enumerate) on_enumerate(n);
        return inner_->enumerate(devices);
    }
    std::unique_ptr<HidDevice> open(const std::string& path) override {
        auto device = inner_->open(path);
        if (!device) return nullptr;
        return std::make_unique<Watched>(std::move(device), *this);
    }

private:
    class Watched final : public HidDevice {
    public:
        Watched(std::unique_ptr<HidDevice> inner, Watching_Transport& t)
            : inner_(std::move(inner)), t_(t) {}
        int set_input_buffers(int count) override { return inner_->set_input_buffers(count); }
        int input_buffers() const override { return inner_->input_buffers(); }
        int read_report(uint8_t* report, int timeout_ms) override {
            return read_reports(report, 1, timeout_ms);
        }
        int read_reports(uint8_t* reports, int max_reports, int timeout_ms) override {
            if (t_.read_failed) ++t_.reads_after_failure;
            const int n = inner_->read_reports(reports, max_reports, timeout_ms);
            if (n < 0) t_.read_failed = true;
            return n;
        }
        WriteResult write_report(const uint8_t* report, int timeout_ms) override {
            return inner_->write_report(report, timeout_ms);
        }
        void cancel() override { inner_->cancel(); }

    private:
        std::unique_ptr<HidDevice> inner_;
        Watching_Transport& t_;
    };

    std::shared_ptr<SimTransport> inner_;
};

// True when `condition` holds throughout a short while (the library's reader would have
// acted within it).
bool stays(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < end) {
        if (!condition()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

std::string error_text(int16_t code, int16_t length = 100) {
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '#');
    const int32_t n = LX_Error(code, length, buffer.data());
    EXPECT_EQ(n, static_cast<int32_t>(std::strlen(buffer.data())));
    return buffer.data();
}

} // namespace

TEST_F(LinkLibrary, RegisterRefusesNullAndSecondWindows) {
    EXPECT_EQ(LX_register(nullptr, 0), -20);
    EXPECT_EQ(LX_register(k_window, 0), 1);
    EXPECT_EQ(LX_register(&home, 0), -21);
    EXPECT_EQ(LX_register(nullptr, 0), -20);
    // The first registration and its log carry on untouched.
    EXPECT_EQ(LX_Version(1, 0), 103);
    EXPECT_EQ(LX_priority(1, 0), 0);
    EXPECT_EQ(LX_deregister(1, 0), 0);
    EXPECT_EQ(home.read_log("travic.txt"),
              "LX_register()\nexit LX_register()\nLX_Version()\nLX_priority()\n"
              "LX_deregister()\nclose logFile\n");
    // Nothing is logged while unregistered; registering again replaces the log.
    EXPECT_EQ(LX_Version(1, 0), 103);
    EXPECT_EQ(LX_register(k_window, 0), 1);
    EXPECT_EQ(home.read_log("travic.txt"), "LX_register()\nexit LX_register()\n");
}

TEST(LinkErrorText, CodesMapToTexts) {
    EXPECT_EQ(error_text(-8), "device identifier is invalid");
    EXPECT_EQ(error_text(-5), "device identifier is invalid");
    EXPECT_EQ(error_text(-2), "slow read");
    EXPECT_EQ(error_text(-13), "No such string index! 18");
    EXPECT_EQ(error_text(-1), "undefined error");
    EXPECT_EQ(error_text(0), "undefined error");
    EXPECT_EQ(error_text(-49), "undefined error");
    EXPECT_EQ(error_text(-17), "hardware is not available");
    EXPECT_EQ(error_text(-29), "output queue overflow");
    EXPECT_EQ(error_text(-48), "more than 64 devices");
    EXPECT_EQ(error_text(1), "send busy");
    EXPECT_EQ(error_text(5), "neg. ack");
    EXPECT_EQ(error_text(8), "bad commdrv");
    EXPECT_EQ(error_text(9), "undefined error");
    EXPECT_EQ(error_text(-27, 5), "devi");
    EXPECT_EQ(error_text(-13, 8), "No such");
}

TEST(LinkErrorText, NoRoomWritesNothing) {
    char buffer[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(LX_Error(-27, 0, buffer), 0);
    EXPECT_EQ(LX_Error(-27, -3, buffer), 0);
    EXPECT_EQ(LX_Error(-27, 10, nullptr), 0);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(LX_Error(-27, 1, buffer), 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 'b');
}

TEST(LinkDeviceType, MapsToProductAndNumber) {
    struct Case {
        int type, number, product, device_number;
    };
    const Case cases[] = {{0, 26, 26, 0}, {26, 3, 26, 3}, {35, 9, 30, 5},   {30, 9, 30, 9},
                          {40, 2, 40, 2}, {71, 0, 70, 1}, {150, 7, 150, 7}, {12, 1, 0, 1},
                          {0, 0, 0, 0},   {-26, 1, 0, 1}};
    for (const Case& c : cases) {
        const DeviceWanted wanted = map_device_type(c.type, c.number);
        EXPECT_EQ(wanted.product_id, c.product) << c.type << ", " << c.number;
        EXPECT_EQ(wanted.device_number, c.device_number) << c.type << ", " << c.number;
    }
}

TEST_F(LinkLibrary, OpenChecksAndDeviceIdSerials) {
    auto unit = transport->add_instrument();
    EXPECT_EQ(LX_openDev(2, 0, 0, 26, 0), -24);
    EXPECT_EQ(LX_openDev(1, 5, 0, 26, 0), -26);
    EXPECT_EQ(LX_openDev(1, -1, 0, 26, 0), -26);
    EXPECT_EQ(unit->open_count(), 0);

    const int32_t first = open_instrument();
    EXPECT_EQ(first, k_first_instrument_id);
    EXPECT_EQ(LX_closeDev(first), 0);
    EXPECT_FALSE(unit->is_open());
    EXPECT_EQ(open_instrument(), k_first_instrument_id + 1);
    EXPECT_EQ(LX_closeDev(12345), 0); // unknown: nothing changes
    EXPECT_TRUE(unit->is_open());
}

TEST_F(LinkLibrary, OpenWithoutInstrumentGivesUpAfterRetrying) {
    auto watch = std::make_shared<Watching_Transport>(transport);
    set_transport_factory([watch] { return watch; });
    EXPECT_EQ(LX_register(k_window, 0), 1);
    EXPECT_EQ(open_instrument(), -27);
    EXPECT_GE(watch->enumerations, 2); // it looked again before giving up
    const std::string log = home.read_log("travic.txt");
    EXPECT_NE(log.find("LX_openDev()\nLX_openDev(): ERR_BADDEV\n"), std::string::npos) << log;

    // An instrument plugged in while the open looks again is opened.
    watch->enumerations = 0;
    watch->on_enumerate = [this](int n) {
        if (n == 2) transport->add_instrument();
    };
    EXPECT_EQ(open_instrument(), k_first_instrument_id);
    EXPECT_EQ(watch->enumerations, 2);
}

TEST_F(LinkLibrary, NoFreeDeviceIdClosesTheDeviceJustOpened) {
    // Every serial of one product and number in use: 256 units open, the 257th refused.
    std::vector<std::shared_ptr<SimUnit>> units;
    for (int i = 0; i < 257; ++i)
        units.push_back(transport->add_instrument());
    for (int i = 0; i < 256; ++i) {
        const int32_t id = open_instrument();
        ASSERT_EQ(id & 0xFF, (i + 1) & 0xFF) << "open " << i;
    }
    EXPECT_EQ(open_instrument(), -48);
    EXPECT_FALSE(units[256]->is_open());
    EXPECT_EQ(units[256]->open_count(), 1);
}

TEST_F(LinkLibrary, PostChecksAndWrites) {
    auto unit = transport->add_instrument();
    const int32_t id = open_instrument();
    ASSERT_GT(id, 0);
    std::vector<uint8_t> data(1025, 0x5A);

    EXPECT_EQ(LX_post(id + 100, 1, 1025, data.data(), 0, 0), -27);
    EXPECT_EQ(LX_post(id, 1, 1025, data.data(), 0, 0), -18);
    EXPECT_EQ(LX_post(id, 1, -1, data.data(), 0, 0), -18);
    EXPECT_EQ(LX_post(id, 1, 4, nullptr, 0, 0), -18);

    EXPECT_EQ(LX_post(id, 0x1F7, 1024, data.data(), 0, 0), 65);
    EXPECT_EQ(LX_post(id, 9, 0, nullptr, 0, 0), 66);
    const std::vector<Message> got = unit->received_messages();
    ASSERT_EQ(got.size(), 3u); // the handshake, then the two posts
    EXPECT_EQ(got[1].size(), 1025u);
    EXPECT_EQ(got[1][0], 0xF7);
    EXPECT_EQ(got[2], Message{9});

    // A report the system holds: the post has its id; a later one finds the link busy.
    unit->set_write_fault(SimUnit::WriteFault::Stall, unit->written_reports().size());
    EXPECT_EQ(LX_post(id, 1, 2, data.data(), 1, 0), 1);
    EXPECT_EQ(LX_post(id, 1, 2, data.data(), 1, 0), -29);
    unit->set_write_fault(SimUnit::WriteFault::Refuse, unit->written_reports().size() + 1);
    EXPECT_EQ(LX_post(id, 1, 2, data.data(), 1, 0), -17);
    // Failed posts use no packet id.
    unit->set_write_fault(SimUnit::WriteFault::None);
    EXPECT_EQ(LX_post(id, 1, 2, data.data(), 1, 0), 2);
}

struct VerdictCase {
    const char* name;
    SimUnit::WriteFault fault;
    int hold_ms;
    int16_t post;     // LX_post's result: an id (> 0), or the error
    int16_t at_first; // LX_outQuery of the id right after the post
    int16_t at_last;  // ... once the system is done with the report
};

void PrintTo(const VerdictCase& c, std::ostream* out) {
    *out << c.name;
}

class LinkVerdict : public LinkLibrary, public testing::WithParamInterface<VerdictCase> {};

// LX_outQuery tells what became of each post, for ids that want a reply and ids that do not:
// 1 sent, 0 while the system holds a report of it, negative once nothing of it can arrive.
TEST_P(LinkVerdict, OutQueryReadsWhatBecameOfThePost) {
    const VerdictCase& c = GetParam();
    auto unit = transport->add_instrument();
    const int32_t device = open_instrument();
    ASSERT_GT(device, 0);
    const uint8_t data[3] = {1, 2, 3};
    for (const int32_t need_reply : {1, 0}) {
        unit->set_write_fault(c.fault, static_cast<int>(unit->written_reports().size()),
                              std::chrono::milliseconds(c.hold_ms));
        const int16_t id = LX_post(device, 7, 3, data, need_reply, 0);
        const std::string name = std::string(c.name) + (need_reply ? " reply" : " no reply");
        if (c.post < 0) {
            EXPECT_EQ(id, c.post) << name;
            continue;
        }
        ASSERT_GT(id, 0) << name;
        EXPECT_EQ(id > 64, need_reply == 0) << name;
        EXPECT_EQ(LX_outQuery(id), c.at_first) << name;
        ASSERT_TRUE(eventually([&] { return LX_outQuery(id) != 0 || c.at_last == 0; })) << name;
        EXPECT_EQ(LX_outQuery(id), c.at_last) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Verdicts, LinkVerdict,
    testing::Values(VerdictCase{"Sent", SimUnit::WriteFault::None, 0, 1, 1, 1},
                    VerdictCase{"RefusedAtOnce", SimUnit::WriteFault::Refuse, 0, -17, 0, 0},
                    VerdictCase{"HeldThenTaken", SimUnit::WriteFault::Stall, 500, 1, 0, 1},
                    VerdictCase{"HeldThenDropped", SimUnit::WriteFault::Drop, 500, 1, 0, -17}),
    [](const testing::TestParamInfo<VerdictCase>& info) { return info.param.name; });

TEST_F(LinkLibrary, PacketIdsCycle) {
    transport->add_instrument();
    const int32_t id = open_instrument();
    ASSERT_GT(id, 0);
    const uint8_t byte = 0;
    EXPECT_EQ(LX_outQuery(5), 0);
    for (int expected = 1; expected <= 64; ++expected)
        ASSERT_EQ(LX_post(id, 2, 1, &byte, 1, 0), expected);
    EXPECT_EQ(LX_post(id, 2, 1, &byte, 1, 0), 1);
    for (int expected = 65; expected <= 255; ++expected)
        ASSERT_EQ(LX_post(id, 2, 1, &byte, 0, 0), expected);
    EXPECT_EQ(LX_post(id, 2, 1, &byte, 0, 0), 65);

    EXPECT_EQ(LX_outQuery(5), 1);
    EXPECT_EQ(LX_outQuery(70), 1);
    EXPECT_EQ(LX_outQuery(0), -30);
    EXPECT_EQ(LX_outQuery(256), -30);
}

TEST_F(LinkLibrary, PullTakesMessagesAndLeavesOutArgumentsAloneWhenNoneWait) {
    auto unit = transport->add_instrument();
    int32_t device = -5;
    int16_t command = -5, length = 8;
    uint8_t data[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(LX_pull(1, &device, &command, &length, data), 0); // no device at all
    const int32_t id = open_instrument();
    ASSERT_GT(id, 0);
    EXPECT_EQ(LX_pull(1, &device, &command, &length, data), 0);
    EXPECT_EQ(device, -5);
    EXPECT_EQ(command, -5);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(data[0], 0xEE);

    EXPECT_EQ(LX_inQuery(2), -24);
    EXPECT_EQ(LX_pull(2, &device, &command, &length, data), -24);

    unit->push_messages({{255, 1, 2, 3}, {55, 'X', 101}});
    ASSERT_TRUE(eventually([] { return LX_inQuery(1) == 2; }));
    EXPECT_EQ(LX_pull(1, &device, &command, &length, data), 2);
    EXPECT_EQ(device, id);
    EXPECT_EQ(command, 255);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(std::vector<uint8_t>(data, data + 3), (std::vector<uint8_t>{1, 2, 3}));
    length = 8;
    EXPECT_EQ(LX_pull(1, &device, &command, &length, data), 1);
    EXPECT_EQ(command, 55);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(LX_inQuery(1), 0);
}

TEST_F(LinkLibrary, PullCursorServesADeviceWhileItHasMessages) {
    auto unit_a = transport->add_instrument();
    auto unit_b = transport->add_instrument();
    const int32_t a = open_instrument();
    const int32_t b = open_instrument();
    ASSERT_LT(a, b);

    unit_b->push_messages({{1}, {2}});
    unit_a->push_messages({{3}});
    ASSERT_TRUE(eventually([] { return LX_inQuery(1) == 3; }));
    std::vector<std::pair<int32_t, int16_t>> order;
    int32_t device = 0;
    int16_t command = 0, length = 0;
    while (LX_pull(1, &device, &command, &length, nullptr) > 0)
        order.push_back({device, command});
    // From the cursor (at the map's end, so from its start): a's message, then b's two.
    EXPECT_EQ(order, (std::vector<std::pair<int32_t, int16_t>>{{a, 3}, {b, 1}, {b, 2}}));

    // Closing the device the cursor stands on moves it on; the cursor stays usable, also
    // across deregistering.
    EXPECT_EQ(LX_closeDev(b), 0);
    unit_a->push_message({4});
    ASSERT_TRUE(eventually([] { return LX_inQuery(1) == 1; }));
    EXPECT_EQ(LX_pull(1, &device, &command, &length, nullptr), 1);
    EXPECT_EQ(command, 4);
    EXPECT_EQ(LX_deregister(1, 0), 0);
    EXPECT_FALSE(unit_a->is_open());
    EXPECT_EQ(LX_register(k_window, 0), 1);
    const int32_t again = open_instrument();
    ASSERT_GT(again, 0);
    unit_a->push_message({6});
    ASSERT_TRUE(eventually([] { return LX_inQuery(1) == 1; }));
    EXPECT_EQ(LX_pull(1, &device, &command, &length, nullptr), 1);
    EXPECT_EQ(device, again);
    EXPECT_EQ(command, 6);
}

TEST_F(LinkLibrary, LibraryLogLines) {
    transport->add_instrument();
    ASSERT_EQ(LX_register(k_window, 0), 1);
    const int32_t id = open_instrument();
    ASSERT_EQ(id, k_first_instrument_id);
    const uint8_t data[2] = {1, 2};
    LX_post(id, 0x21, 2, data, 1, 0);
    LX_outQuery(1);
    LX_outQuery(100);
    int16_t length = 0;
    LX_pull(1, nullptr, nullptr, &length, nullptr);
    char text[32];
    LX_Error(-27, sizeof text, text);
    LX_closeDev(id);
    LX_deregister(1, 0);
    EXPECT_EQ(home.read_log("travic.txt"),
              "LX_register()\nexit LX_register()\n"
              "LX_openDev()\nexit LX_openDev(): 1001a01\n"
              "LX_post(devID=1001a01, command=21, length=2, bNeedReply=1, bNoYield=0)\n"
              "exit LX_post(): 1\n"
              "LX_outQuery(1)\nexit LX_outQuery(): 1\n"
              "LX_outQuery(64)\nexit LX_outQuery(): 1\n"
              "LX_pull()\nLX_inQuery()\nexit LX_inQuery(): 0\nexit LX_pull(): 0\n"
              "LX_Error(ffffffe5)\nexit LX_Error(): device is invalid\n"
              "LX_closeDev()\nexit LX_closeDev()\n"
              "LX_deregister()\nclose logFile\n");
    EXPECT_TRUE(home.has_log("001a-00.txt"));
}

TEST_F(LinkLibrary, ReaderFailureLeavesTheDeviceOpenAndSilent) {
    auto watch = std::make_shared<Watching_Transport>(transport);
    set_transport_factory([watch] { return watch; });
    auto unit = transport->add_instrument();
    const int32_t id = open_instrument();
    ASSERT_GT(id, 0);
    unit->fail_reads();
    ASSERT_TRUE(eventually([&] { return watch->read_failed.load(); }));
    // The reader has stopped: what the device holds afterwards is never read or handed on.
    unit->push_message({55, 88, 101});
    EXPECT_TRUE(stays([&] { return watch->reads_after_failure == 0 && LX_inQuery(1) == 0; }));
    EXPECT_EQ(unit->queued_reports(), 1u);
    int16_t length = 0;
    EXPECT_EQ(LX_pull(1, nullptr, nullptr, &length, nullptr), 0);
    const uint8_t byte = 1;
    EXPECT_EQ(LX_post(id, 3, 1, &byte, 0, 0), 65); // writing still works
    EXPECT_TRUE(unit->is_open());
}

class LinkLibraryWithoutLogFolder : public LinkLibrary {
protected:
    LinkLibraryWithoutLogFolder() : LinkLibrary(false) {}
};

TEST_F(LinkLibraryWithoutLogFolder, WritesNoFiles) {
    auto unit = transport->add_instrument();
    ASSERT_EQ(LX_register(k_window, 0), 1);
    const int32_t id = open_instrument();
    ASSERT_GT(id, 0);
    const uint8_t byte = 7;
    EXPECT_EQ(LX_post(id, 3, 1, &byte, 1, 0), 1);
    unit->push_message({3, 4});
    ASSERT_TRUE(eventually([] { return LX_inQuery(1) == 1; }));
    int16_t command = 0, length = 1;
    uint8_t data = 0;
    EXPECT_EQ(LX_pull(1, nullptr, &command, &length, &data), 1);
    EXPECT_EQ(data, 4);
    LX_closeDev(id);
    LX_deregister(1, 0);
    EXPECT_TRUE(home.files().empty());
}

namespace {

enum class Report_Fault { Held, Refused, Dropped };

const char* name_of(Report_Fault fault) {
    switch (fault) {
    case Report_Fault::Held:
        return "held";
    case Report_Fault::Refused:
        return "refused";
    case Report_Fault::Dropped:
        return "dropped";
    }
    return "";
}

// How many times `message` arrived, whole, among the messages the unit got since `before`.
int arrivals(const SimUnit& unit, size_t before, const Message& message) {
    const std::vector<Message> got = unit.received_messages();
    return static_cast<int>(
        std::count(got.begin() + static_cast<long>(before), got.end(), message));
}

} // namespace

// Messages of lengths around the report size, with one of their reports held (then taken),
// refused or dropped (after a hold): the first, a middle and the ending report. The caller
// does what tunvex.h tells it: it posts a message again only after a failed post or a
// negative verdict. Every message reaches the instrument whole exactly once, never joined
// to the next one, and its verdict is the one the header states: a closing empty report
// refused or dropped is sent again by the library (verdict 0, then 1); any other report
// refused or dropped leaves nothing of the message whole (a failed post, or -17).
TEST_F(LinkLibrary, EveryMessageArrivesWholeOnceWhateverBecomesOfOneReport) {
    auto unit = transport->add_instrument();
    const int32_t device = open_instrument();
    ASSERT_GT(device, 0);
    uint8_t tag = 0;
    for (const int length : {1, 62, 63, 64, 126, 127}) {
        const int count = length / 63 + 1;
        for (const Report_Fault fault :
             {Report_Fault::Held, Report_Fault::Refused, Report_Fault::Dropped}) {
            for (const int report : std::set<int>{0, count / 2, count - 1}) {
                const std::string name = std::to_string(length) + " bytes, report " +
                                         std::to_string(report + 1) + " of " +
                                         std::to_string(count) + " " + name_of(fault);
                Message message{0x30};
                for (int i = 1; i < length; ++i)
                    message.push_back(static_cast<uint8_t>(tag + i));
                ++tag;
                // The header's rule: only the closing empty report is sent again.
                const bool closing = length % 63 == 0 && report == count - 1;
                const bool posted = fault != Report_Fault::Refused || closing;
                const int16_t verdict = fault == Report_Fault::Held || closing ? 1 : -17;

                const size_t before = unit->received_messages().size();
                const SimUnit::WriteFault kind = fault == Report_Fault::Held      ? Fault::Stall
                                                 : fault == Report_Fault::Refused ? Fault::Refuse
                                                                                  : Fault::Drop;
                unit->set_write_fault(kind,
                                      static_cast<int>(unit->written_reports().size()) + report,
                                      std::chrono::milliseconds(400), 1);
                int posts = 0;
                for (bool done = false; !done && posts < 4;) {
                    const int16_t id = LX_post(device, message[0], static_cast<int16_t>(length - 1),
                                               message.data() + 1, 1, 0);
                    ++posts;
                    if (posts == 1) {
                        EXPECT_EQ(id > 0, posted) << name << ": " << id;
                    }
                    if (id <= 0) {
                        EXPECT_EQ(id, -17) << name;
                        continue; // nothing of it arrives whole: post it again
                    }
                    const int16_t at_first = LX_outQuery(id);
                    if (posts == 1 && fault != Report_Fault::Refused) {
                        EXPECT_EQ(at_first, 0) << name;
                    }
                    EXPECT_GE(at_first, 0) << name; // never negative while its end may come
                    ASSERT_TRUE(eventually([&] { return LX_outQuery(id) != 0; })) << name;
                    const int16_t at_last = LX_outQuery(id);
                    if (posts == 1) {
                        EXPECT_EQ(at_last, verdict) << name;
                    }
                    done = at_last > 0;
                }
                EXPECT_EQ(posts, posted && verdict > 0 ? 1 : 2) << name;
                unit->set_write_fault(Fault::None);
                // The next message is one of its own, never joined to this one.
                const int16_t next = LX_post(device, 9, 0, nullptr, 0, 0);
                ASSERT_GT(next, 0) << name;
                ASSERT_TRUE(eventually([&] { return LX_outQuery(next) == 1; })) << name;
                EXPECT_EQ(arrivals(*unit, before, message), 1) << name;
                const std::vector<Message> got = unit->received_messages();
                EXPECT_EQ(got.back(), Message{9}) << name;
            }
        }
    }
}

struct CloseCase {
    const char* name;
    int length;        // message bytes: one report, or 63 (a full report and the closing empty one)
    int report;        // the report held until after the close
    bool taken;        // ... then taken, or dropped
    bool at_next_open; // then the instrument has the message but its end, sent at the next open
    int16_t verdict;   // at last
};

void PrintTo(const CloseCase& c, std::ostream* out) {
    *out << c.name;
}

class LinkVerdictAfterClose : public LinkLibrary, public testing::WithParamInterface<CloseCase> {};

// The system still holds a post's report when the device is closed: the verdict stays
// readable, 0 while the report is held, then the report's fate; the close itself never
// fails it. A closing empty report dropped after the close goes out at the next open of
// the unit, and only then is the message sent.
TEST_P(LinkVerdictAfterClose, TheHeldReportDecides) {
    const CloseCase& c = GetParam();
    auto unit = transport->add_instrument();
    const int32_t device = open_instrument();
    ASSERT_GT(device, 0);
    Message message{0x31};
    for (int i = 1; i < c.length; ++i)
        message.push_back(static_cast<uint8_t>(i));
    const size_t before = unit->received_messages().size();
    unit->set_write_fault(c.taken ? Fault::Stall : Fault::Drop,
                          static_cast<int>(unit->written_reports().size()) + c.report,
                          std::chrono::milliseconds(-1), 1);
    const int16_t id =
        LX_post(device, message[0], static_cast<int16_t>(c.length - 1), message.data() + 1, 1, 0);
    ASSERT_GT(id, 0);
    EXPECT_EQ(LX_closeDev(device), 0);
    EXPECT_EQ(LX_outQuery(id), 0);
    EXPECT_TRUE(stays([&] { return LX_outQuery(id) == 0; }));
    unit->set_write_fault(Fault::None); // the hold ends: taken, or dropped
    if (!c.at_next_open) {
        ASSERT_TRUE(eventually([&] { return LX_outQuery(id) != 0; }));
        EXPECT_EQ(LX_outQuery(id), c.verdict);
    } else {
        EXPECT_TRUE(stays([&] { return LX_outQuery(id) == 0; }));
        EXPECT_EQ(arrivals(*unit, before, message), 0);
        ASSERT_GT(open_instrument(), 0);
        EXPECT_EQ(LX_outQuery(id), 1);
    }
    EXPECT_EQ(arrivals(*unit, before, message), c.verdict > 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkVerdictAfterClose,
    testing::Values(CloseCase{"OnlyReportTaken", 10, 0, true, false, 1},
                    CloseCase{"OnlyReportDropped", 10, 0, false, false, -17},
                    CloseCase{"ClosingEmptyReportTaken", 63, 1, true, false, 1},
                    CloseCase{"ClosingEmptyReportDroppedIsSentAtTheNextOpen", 63, 1, false, true,
                              1},
                    CloseCase{"FullReportTakenThenTheEndAtTheNextOpen", 63, 0, true, true, 1},
                    CloseCase{"FullReportDropped", 63, 0, false, false, -17}),
    [](const testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

struct UnitCase {
    const char* name;
    bool unplug_while_open; // the unit is unplugged before the close
    bool replace;           // after the close, another unit is at the path
    int16_t verdict;
};

void PrintTo(const UnitCase& c, std::ostream* out) {
    *out << c.name;
}

class LinkUnfinishedNote : public LinkLibrary, public testing::WithParamInterface<UnitCase> {};

// A 63-byte message whose closing empty report is refused until after the close: the
// instrument has it whole but for its end. The note of it belongs to the unit: the same
// unit gets the end at the next open (before the handshake) and the message is sent; an
// unplug, or another unit at the same path, drops it: nothing ends the message, its verdict
// is -17, and the new unit gets no empty report.
TEST_P(LinkUnfinishedNote, BelongsToTheUnit) {
    const UnitCase& c = GetParam();
    auto unit = transport->add_instrument();
    const int32_t device = open_instrument();
    ASSERT_GT(device, 0);
    Message message{0x32};
    for (int i = 1; i < 63; ++i)
        message.push_back(static_cast<uint8_t>(0x80 + i));
    unit->set_write_fault(Fault::Refuse, static_cast<int>(unit->written_reports().size()) + 1);
    const int16_t id = LX_post(device, message[0], 62, message.data() + 1, 1, 0);
    ASSERT_GT(id, 0);
    EXPECT_EQ(LX_outQuery(id), 0);
    if (c.unplug_while_open) {
        transport->remove_unit(unit);
        ASSERT_TRUE(eventually([&] { return LX_outQuery(id) != 0; }));
        EXPECT_EQ(LX_outQuery(id), -17);
    }
    EXPECT_EQ(LX_closeDev(device), 0);
    if (!c.unplug_while_open) {
        EXPECT_EQ(LX_outQuery(id), 0);
    }
    unit->set_write_fault(Fault::None);
    std::shared_ptr<SimUnit> next = unit;
    if (c.replace) next = transport->replace_unit(unit);
    if (c.unplug_while_open) next = transport->replace_unit(unit);
    const size_t reports = next->written_reports().size();
    ASSERT_GT(open_instrument(), 0);
    EXPECT_EQ(LX_outQuery(id), c.verdict);
    const std::vector<Link_Report> written = next->written_reports();
    const bool ended = c.verdict > 0;
    ASSERT_EQ(written.size(), reports + (ended ? 2 : 1));
    EXPECT_EQ(written.back()[2], k_handshake_command);
    if (ended) {
        EXPECT_EQ(written[reports][1], 0);
    }
    EXPECT_EQ(arrivals(*unit, 0, message), ended ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Units, LinkUnfinishedNote,
                         testing::Values(UnitCase{"SameUnit", false, false, 1},
                                         UnitCase{"AnotherUnitAtThePath", false, true, -17},
                                         UnitCase{"UnpluggedWhileOpen", true, false, -17}),
                         [](const testing::TestParamInfo<UnitCase>& info) {
                             return info.param.name;
                         });

// A unit unplugged while the system holds a report to it: the report is gone with it. The
// verdict turns -17, and nothing of the message reaches the unit, when the hold would have
// ended or later.
TEST_F(LinkLibrary, AReportHeldWhenItsUnitIsUnpluggedIsDropped) {
    auto unit = transport->add_instrument();
    const int32_t device = open_instrument();
    ASSERT_GT(device, 0);
    const Message message{0x34, 1, 2, 3};
    unit->set_write_fault(Fault::Stall, static_cast<int>(unit->written_reports().size()));
    const int16_t id = LX_post(device, message[0], 3, message.data() + 1, 1, 0);
    ASSERT_GT(id, 0);
    EXPECT_EQ(LX_outQuery(id), 0);
    transport->remove_unit(unit);
    ASSERT_TRUE(eventually([&] { return LX_outQuery(id) != 0; }));
    EXPECT_EQ(LX_outQuery(id), -17);
    unit->set_write_fault(Fault::None); // a hold would end here
    EXPECT_FALSE(unit->holds_report());
    EXPECT_EQ(arrivals(*unit, 0, message), 0);
    EXPECT_EQ(LX_outQuery(id), -17);
    EXPECT_EQ(LX_closeDev(device), 0);
}

// A 63-byte message whose closing empty report is refused through the close: the close
// tries the end once more and gives it up with a line in the device log (no end is owed
// across programs). The unit is then unplugged: the next open finds it gone, drops the note
// and the verdict turns -17; nothing of the message arrives.
TEST_F(LinkLibrary, AnEndGivenUpAtTheCloseOfAUnitUnpluggedThenFailsThePost) {
    auto unit = transport->add_instrument();
    const int32_t device = open_instrument();
    ASSERT_GT(device, 0);
    Message message{0x33};
    for (int i = 1; i < 63; ++i)
        message.push_back(static_cast<uint8_t>(i));
    unit->set_write_fault(Fault::Refuse, static_cast<int>(unit->written_reports().size()) + 1);
    const int16_t id = LX_post(device, message[0], 62, message.data() + 1, 1, 0);
    ASSERT_GT(id, 0);
    EXPECT_EQ(LX_closeDev(device), 0);
    EXPECT_EQ(LX_outQuery(id), 0);
    const std::string log = home.read_log("001a-00.txt");
    EXPECT_NE(log.find("close: the owed end of a message could not be sent: given up"),
              std::string::npos)
        << log;
    transport->remove_unit(unit);
    EXPECT_EQ(open_instrument(), -27);
    EXPECT_EQ(LX_outQuery(id), -17);
    EXPECT_EQ(arrivals(*unit, 0, message), 0);
}

// An instrument that is there but open elsewhere is busy, not missing: -25, and the library
// log says so.
TEST_F(LinkLibrary, AnOpenOfABusyInstrumentSaysBusy) {
    transport->add_instrument();
    ASSERT_EQ(LX_register(k_window, 0), 1);
    ASSERT_GT(open_instrument(), 0);
    EXPECT_EQ(open_instrument(), -25);
    const std::string log = home.read_log("travic.txt");
    EXPECT_NE(log.find("LX_openDev()\nLX_openDev(): ERR_DEVOPEN\n"), std::string::npos) << log;
    char text[64];
    LX_Error(-25, sizeof text, text);
    EXPECT_EQ(std::string(text), "device already open");
}
