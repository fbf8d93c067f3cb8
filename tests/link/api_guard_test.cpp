// Nothing thrown inside the library crosses its C interface: a transport whose calls throw
// (as a thread that cannot start or memory that cannot be had would) gives error codes.
#include "api.h"
#include "data_home.h"
#include "device.h"
#include "sim_device.h"
#include "tunvex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <system_error>

using namespace tunvex;

namespace {

int window_stand_in;

struct Faults {
    std::atomic<bool> enumerate{false};
    std::atomic<bool> write{false};
    std::atomic<bool> read{false};
    std::atomic<int> reads_thrown{0};
};

class ThrowingDevice : public HidDevice {
public:
    ThrowingDevice(std::unique_ptr<HidDevice> inner, Faults& faults)
        : inner_(std::move(inner)), faults_(faults) {}
    int set_input_buffers(int count) override { return inner_->set_input_buffers(count); }
    int input_buffers() const override { return inner_->input_buffers(); }
    int read_report(uint8_t* report, int timeout_ms) override {
        return read_reports(report, 1, timeout_ms);
    }
    int read_reports(uint8_t* reports, int max_reports, int timeout_ms) override {
        if (faults_.read) {
            ++faults_.reads_thrown;
            throw std::bad_alloc();
        }
        return inner_->read_reports(reports, max_reports, timeout_ms);
    }
    WriteResult write_report(const uint8_t* report, int timeout_ms) override {
        if (faults_.write) throw std::bad_alloc();
        return inner_->write_report(report, timeout_ms);
    }
    void cancel() override { inner_->cancel(); }

private:
    std::unique_ptr<HidDevice> inner_;
    Faults& faults_;
};

class ThrowingTransport : public Transport {
public:
    explicit ThrowingTransport(Faults& faults) : faults_(faults) { inner_.add_instrument(); }
    bool enumerate(std::vector<HidDeviceInfo>& devices) override {
        if (faults_.enumerate)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                    "thread");
        return inner_.enumerate(devices);
    }
    std::unique_ptr<HidDevice> open(const std::string& path) override {
        auto device = inner_.open(path);
        if (!device) return nullptr;
        return std::make_unique<ThrowingDevice>(std::move(device), faults_);
    }

private:
    SimTransport inner_;
    Faults& faults_;
};

class LinkGuard : public testing::Test {
protected:
    LinkGuard() {
        reset_library();
        set_transport_factory([this] { return std::make_shared<ThrowingTransport>(faults); });
        EXPECT_EQ(LX_register(&window_stand_in, 0), 1);
    }
    ~LinkGuard() override {
        reset_library();
        set_transport_factory({});
    }
    bool logged(const std::string& line) const {
        return home.read_log("travic.txt").find(line + "\n") != std::string::npos;
    }

    DataHome home{true};
    Faults faults;
};

} // namespace

TEST_F(LinkGuard, ThrowingOpenGivesMinus23) {
    faults.enumerate = true;
    EXPECT_EQ(LX_openDev(1, 0, 0, 26, 0), -23);
    EXPECT_TRUE(logged("LX_openDev: thread: Resource temporarily unavailable"))
        << home.read_log("travic.txt");
    // The library carries on.
    faults.enumerate = false;
    EXPECT_GT(LX_openDev(1, 0, 0, 26, 0), 0);
}

TEST_F(LinkGuard, ThrowingWriteGivesMinus23) {
    const int32_t id = LX_openDev(1, 0, 0, 26, 0);
    ASSERT_GT(id, 0);
    faults.write = true;
    const uint8_t data[2] = {1, 2};
    EXPECT_EQ(LX_post(id, 5, 2, data, 0, 0), -23);
    EXPECT_TRUE(logged("LX_post: std::bad_alloc")) << home.read_log("travic.txt");
    faults.write = false;
    EXPECT_GT(LX_post(id, 5, 2, data, 0, 0), 0);
}

// The reader thread has no caller to return a code to: a read that throws ends it as a
// failed read does, and the device stays open and silent.
TEST_F(LinkGuard, ThrowingReadEndsTheReaderOnly) {
    // Beneath the interface: the reader ends with the failed read's code after one read.
    {
        ThrowingTransport transport(faults);
        auto device = device_create(transport, 26, 0);
        ASSERT_NE(device, nullptr);
        faults.read = true;
        ASSERT_TRUE(eventually([&] {
            std::lock_guard<std::mutex> hold(device->reader.lock);
            return device->reader.exit_code == -1;
        }));
        EXPECT_EQ(faults.reads_thrown.load(), 1);
        // Released at once, not waiting for a message that cannot come.
        uint8_t command = 0;
        EXPECT_EQ(reader_take_message(device->reader, &command, nullptr, 0), -1);
    }
    faults.read = false;
    faults.reads_thrown = 0;

    const int32_t id = LX_openDev(1, 0, 0, 26, 0);
    ASSERT_GT(id, 0);
    faults.read = true;
    ASSERT_TRUE(eventually([&] { return faults.reads_thrown.load() > 0; }));
    int32_t device = 0;
    int16_t command = 0, length = 4;
    uint8_t data[4] = {};
    EXPECT_EQ(LX_pull(1, &device, &command, &length, data), 0);
    EXPECT_EQ(LX_inQuery(1), 0);
    EXPECT_EQ(LX_closeDev(id), 0);
    EXPECT_EQ(faults.reads_thrown.load(), 1);
}
