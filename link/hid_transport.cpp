#include "hid_transport.h"

#include "framing.h"

#include <hidapi.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace tunvex {

namespace {

// How long the pump waits in one kernel read, so that closing is prompt.
constexpr int k_pump_wait_ms = 50;

class HidapiDevice : public HidDevice {
public:
    // Two handles on the same device: hidapi keeps per-handle state that a read and a
    // write on different threads would share, and each hidraw handle has its own queue.
    // Reports queued on the writing handle are never read; the kernel drops them.
    HidapiDevice(hid_device* input, hid_device* output)
        : input_(input), output_(output), ring_(static_cast<size_t>(k_batch_reports)) {
        pump_ = std::thread([this] { pump(); });
    }

    ~HidapiDevice() override {
        {
            std::lock_guard<std::mutex> hold(lock_);
            closing_ = true;
            cancelled_ = true;
        }
        changed_.notify_all();
        pump_.join();
        hid_close(input_);
        hid_close(output_);
    }

    int set_input_buffers(int count) override {
        if (count <= 0) return EINVAL;
        std::lock_guard<std::mutex> hold(lock_);
        capacity_ = std::min(count, k_batch_reports);
        return 0;
    }

    int input_buffers() const override {
        std::lock_guard<std::mutex> hold(lock_);
        return capacity_;
    }

    int read_report(uint8_t* report, int timeout_ms) override {
        return read_reports(report, 1, timeout_ms);
    }

    int read_reports(uint8_t* reports, int max_reports, int timeout_ms) override {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait_for(hold, std::chrono::milliseconds(std::max(timeout_ms, 0)),
                          [&] { return count_ > 0 || failed_ || cancelled_; });
        if (cancelled_) return 0;
        if (count_ == 0) return failed_ ? -1 : 0;
        // All the reports that wait, taken at once: a full ring shows as a full batch.
        const int n = std::min(max_reports, count_);
        for (int i = 0; i < n; ++i) {
            std::memcpy(reports + i * k_report_size, ring_[static_cast<size_t>(head_)].data(),
                        k_report_size);
            head_ = (head_ + 1) % k_batch_reports;
        }
        count_ -= n;
        hold.unlock();
        changed_.notify_all();
        return n;
    }

    WriteResult write_report(const uint8_t* report, int /*timeout_ms*/) override {
        // Byte 0 is the report id 0, which the kernel strips before the device sees it.
        const int written = hid_write(output_, report, k_report_size);
        return written < 0 ? WriteResult::Failed : WriteResult::Ok;
    }

    void cancel() override {
        {
            std::lock_guard<std::mutex> hold(lock_);
            cancelled_ = true;
        }
        changed_.notify_all();
    }

private:
    void pump() {
        uint8_t buffer[k_report_size - 1];
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(lock_);
                // A full ring waits for the reader; the kernel keeps 64 more meanwhile.
                changed_.wait(hold, [&] { return closing_ || count_ < capacity_; });
                if (closing_) return;
            }
            const int got = hid_read_timeout(input_, buffer, sizeof buffer, k_pump_wait_ms);
            if (got == 0) continue;
            std::lock_guard<std::mutex> hold(lock_);
            if (got < 0) {
                failed_ = true;
                changed_.notify_all();
                return;
            }
            auto& slot = ring_[static_cast<size_t>((head_ + count_) % k_batch_reports)];
            slot.fill(0);
            slot[0] = 0; // the report id hidraw leaves out
            std::memcpy(slot.data() + 1, buffer, static_cast<size_t>(got));
            ++count_;
            changed_.notify_all();
        }
    }

    hid_device* input_;
    hid_device* output_;
    std::thread pump_;

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Link_Report> ring_;
    int head_ = 0;
    int count_ = 0;
    int capacity_ = k_batch_reports;
    bool failed_ = false;
    bool cancelled_ = false;
    bool closing_ = false;
};

} // namespace

HidapiTransport::HidapiTransport() : ready_(hid_init() == 0) {}

bool HidapiTransport::enumerate(std::vector<HidDeviceInfo>& devices) {
    devices.clear();
    if (!ready_) return false;
    hid_device_info* list = hid_enumerate(0, 0);
    for (hid_device_info* d = list; d; d = d->next)
        if (d->path) devices.push_back(HidDeviceInfo{d->path, d->vendor_id, d->product_id});
    hid_free_enumeration(list);
    return true;
}

std::unique_ptr<HidDevice> HidapiTransport::open(const std::string& path) {
    if (!ready_) return nullptr;
    hid_device* input = hid_open_path(path.c_str());
    if (!input) return nullptr;
    hid_device* output = hid_open_path(path.c_str());
    if (!output) {
        hid_close(input);
        return nullptr;
    }
    return std::make_unique<HidapiDevice>(input, output);
}

} // namespace tunvex
