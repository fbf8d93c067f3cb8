// The upload machine over the real link library and its hidapi transport, on the model of
// hidraw whose kernel holds a write until the test lets it go (link/fake_hidraw.cpp): a
// firmware line that times out is handed over later, once, and is never followed by the
// reprogram request.
#include "device.h"
#include "link/data_home.h"
#include "link/fake_hidraw.h"
#include "tunvex.h"
#include "upload_machine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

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

TEST_F(Upload_Hidraw, ALineTheKernelHoldsIsHandedOverOnceAndNeverReprogrammed) {
    ASSERT_NO_FATAL_FAILURE(connect());
    // The kernel holds the second line's report past the post's time-out; the device takes
    // it by the time anything more is posted.
    int posts = 0;
    port.before_post = [&](int16_t command, const uint8_t* data) {
        if (command != 48 || data[0] != 0x44) return;
        ++posts;
        fake_hidraw::set_hold_writes(node, posts == 2);
    };
    machine.upload(file("S1070000AABBCCDDEA\nS1070004AABBCCDDE6\nS1070008AABBCCDDE2\n"
                        "S9030000FC\n"));
    EXPECT_TRUE(port.logged(">Error: -29 Post :output queue overflow"));
    EXPECT_TRUE(port.logged("ERROR: A firmware line may not have reached the instrument whole; "
                            "the instrument may hold a partial image; upload again"));
    EXPECT_TRUE(port.controls);
    // The device takes the held report later: the second line arrives, once; nothing of the
    // third line or the termination record was handed over.
    fake_hidraw::set_hold_writes(node, false);
    const Bytes second{12, 48, 0x44, 0, 1, 7, 0, 4};
    ASSERT_TRUE(eventually([&] { return written_with(second) == 1; }));
    EXPECT_EQ(written_with({12, 48, 0x44, 0, 1, 7, 0, 8}), 0);
    EXPECT_EQ(written_with({8, 48, 0x44, 0, 9}), 0);
    for (int i = 0; i < 40; ++i)
        machine.tick();
    EXPECT_EQ(written_with({2, 48, 0x45}), 0); // never the reprogram request
    EXPECT_EQ(written_with(second), 1);
    EXPECT_EQ(machine.Upd_State, 200);
}
