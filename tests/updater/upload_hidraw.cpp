// The upload machine over the real link library and its hidapi transport, on the model of
// hidraw (link/fake_hidraw.cpp), whose kernel holds or refuses writes: a line the kernel
// holds is waited for and arrives once; a line cut part-way is never joined to what follows.
#include "device.h"
#include "link/data_home.h"
#include "link/fake_hidraw.h"
#include "tunvex.h"
#include "upload_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace firmlift;

namespace {

using Bytes = std::vector<uint8_t>;

int window_stand_in;

// The machine's port on the library itself; the window is a log of lines.
class Link_Port : public Upload_Port {
public:
    std::function<void(int16_t command, const uint8_t* data)> before_post;
    std::vector<std::string> lines;

    int16_t LX_register() override { return ::LX_register(&window_stand_in, 0); }
    int16_t LX_Version(int16_t client) override { return ::LX_Version(client, 0); }
    int32_t LX_openDev(int16_t client, int16_t port) override {
        return ::LX_openDev(client, port, 0, 26, 0);
    }
    void LX_closeDev(int32_t device) override { ::LX_closeDev(device); }
    int16_t LX_post(int32_t device, int16_t command, int16_t length, const uint8_t* data) override {
        if (before_post) before_post(command, data);
        return ::LX_post(device, command, length, data, 1, 0);
    }
    int16_t LX_outQuery(int32_t packet) override { return ::LX_outQuery(packet); }
    int16_t LX_inQuery(int16_t client) override { return ::LX_inQuery(client); }
    int16_t LX_pull(int16_t client, int16_t& command, int16_t& length, uint8_t* buffer) override {
        int32_t device = 0;
        return ::LX_pull(client, &device, &command, &length, buffer);
    }
    std::string LX_Error(int16_t code) override {
        char text[256] = {};
        const int32_t n = ::LX_Error(code, 255, text);
        return std::string(text, static_cast<size_t>(std::max(n, 0)));
    }
    void LX_deregister(int16_t client) override { ::LX_deregister(client, 0); }
    void log(const std::string& line) override { lines.push_back(line); }
    void status(const std::string&) override {}
    void progress(int) override {}
    void controls_enabled(bool enabled) override { controls = enabled; }
    void timer(bool) override {}
    void timer_interval(int) override {}
    void process_events() override {}
    std::string time_of_day() override { return "12:00:00"; }

    bool logged(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    bool controls = true;
};

class Upload_Hidraw : public testing::Test {
protected:
    Upload_Hidraw() {
        fake_hidraw::reset();
        const std::string path = home.root() + "/hidraw0";
        std::ofstream(path) << "";
        node = fake_hidraw::add_node(path, tunvex::k_vendor_id, 26, 0);
    }
    ~Upload_Hidraw() override {
        fake_hidraw::set_hold_writes(node, false);
        machine.shut_down();
        fake_hidraw::wait_all_closed();
        fake_hidraw::reset();
    }

    // The instrument's version reply, "2.15s", as hidraw hands it over.
    void answer_version() {
        fake_hidraw::Raw raw{};
        const uint8_t reply[] = {6, 1, '5', '1', '2', 's', 2};
        std::copy(std::begin(reply), std::end(reply), raw.begin());
        fake_hidraw::deliver(node, raw);
    }
    void connect() {
        machine.start();
        machine.tick(); // register
        machine.tick(); // open
        machine.tick(); // ask for the version
        answer_version();
        ASSERT_TRUE(eventually([&] {
            machine.tick();
            return machine.Upd_State == 200;
        }));
    }
    // The reports handed to the kernel whose length byte and payload begin with these bytes.
    int written_with(const Bytes& payload) {
        std::lock_guard<std::mutex> hold(fake_hidraw::state().lock);
        int n = 0;
        for (const auto& report : node->written)
            if (report.size() >= 1 + payload.size() &&
                std::equal(payload.begin(), payload.end(), report.begin() + 1))
                ++n;
        return n;
    }
    std::string file(const std::string& text) {
        const std::string path = home.root() + "/kv.sre";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    DataHome home{false};
    fake_hidraw::Node* node = nullptr;
    Link_Port port;
    Upload_Machine machine{port};
};

} // namespace

// The kernel holds the second line's write 600 ms before the device takes it: the transfer
// waits for the link's verdict and goes on; every line reaches the device once, in order,
// and the upload goes on to the reprogram request.
TEST_F(Upload_Hidraw, ALineTheKernelHoldsIsWaitedForAndEveryLineArrivesOnce) {
    ASSERT_NO_FATAL_FAILURE(connect());
    int posts = 0;
    port.before_post = [&](int16_t command, const uint8_t* data) {
        if (command == 48 && data[0] == 0x44 && ++posts == 2)
            fake_hidraw::hold_writes_for(node, 1, std::chrono::milliseconds(600), true);
    };
    machine.upload(file("S1070000AABBCCDDEA\nS1070004AABBCCDDE6\nS1070008AABBCCDDE2\n"
                        "S9030000FC\n"));
    EXPECT_TRUE(port.logged("* Step 1 is completed : (Host/LX)"));
    EXPECT_EQ(posts, 4);
    std::vector<Bytes> lines;
    for (const Bytes& m : fake_hidraw::messages(node))
        if (m.size() > 1 && m[0] == 48) lines.push_back(m);
    ASSERT_EQ(lines.size(), 4u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(lines[i], (Bytes{48, 0x44, 0, 1, 7, 0, static_cast<uint8_t>(4 * i), 0xAA, 0xBB,
                                   0xCC, 0xDD, static_cast<uint8_t>(0xEA - 4 * i)}))
            << i;
    EXPECT_EQ(lines[3], (Bytes{48, 0x44, 0, 9, 3, 0, 0, 0xFC}));
    EXPECT_EQ(machine.Upd_State, 5);
}

// The device takes the first report of a two-report line and refuses everything after it:
// the line is cut and the transfer ends. The Reconnect's handshake is not joined to the cut
// line the device still holds: an empty report ends the line first, and the device answers.
TEST_F(Upload_Hidraw, ACutLineIsNeverJoinedToTheHandshakeOfAReconnect) {
    ASSERT_NO_FATAL_FAILURE(connect());
    // An S3 record of 64 data bytes at 0x00010000: its packet takes two reports.
    Bytes record{69, 0x00, 0x01, 0x00, 0x00};
    for (int i = 0; i < 64; ++i)
        record.push_back(static_cast<uint8_t>(i));
    unsigned sum = 0;
    std::string line = "S3";
    char hex[4];
    for (uint8_t b : record) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        line += hex;
        sum += b;
    }
    std::snprintf(hex, sizeof hex, "%02X", ~sum & 0xFFu);
    fake_hidraw::refuse_writes(node, -1, 1);
    machine.upload(file(line + hex + "\nS70500000000FA\n"));
    EXPECT_TRUE(port.logged("ERROR: Can not send SRE file"));
    fake_hidraw::refuse_writes(node, 0);
    machine.reconnect();
    machine.tick(); // open
    EXPECT_EQ(
        std::count(port.lines.begin(), port.lines.end(), "* Quorvel - connected and initialized"),
        2);
    const std::vector<Bytes> got = fake_hidraw::messages(node);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got.back(), Bytes{12});
    Bytes cut{48, 0x44, 0, 3};
    cut.insert(cut.end(), record.begin(), record.begin() + 59);
    EXPECT_EQ(got[got.size() - 2], cut);
}

// Another program has the instrument open, or its last report is still in the kernel's hands
// (either way the node is locked, the link's open says busy): the updater says the instrument
// is busy, not missing, and connects once the other program lets go.
TEST_F(Upload_Hidraw, AnInstrumentAnotherProgramHoldsIsBusyNotMissing) {
    const int fd = ::open(node->path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    machine.start();
    machine.tick(); // register
    machine.tick(); // open
    EXPECT_TRUE(port.logged(">> The instrument is busy: another program has it open, or it is "
                            "still taking the last report written to it; try again in a few "
                            "seconds"));
    EXPECT_FALSE(port.logged(">> Can NOT find Orvo - Quorvel (USB)"));
    ::close(fd);
    machine.reconnect();
    machine.tick(); // open
    EXPECT_TRUE(port.logged("* Quorvel - connected and initialized"));
}
