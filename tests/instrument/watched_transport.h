// A transport over the simulated instrument that tells when the link has handed over
// everything the instrument sent: the end-to-end tests move the instrument's manual clock,
// wait (briefly, in real time) until the link's reader has taken it all, then run the
// receiver's and the sequencer's ticks themselves.
#pragma once

#include "sim_instrument.h"
#include "transport.h"
#include "tunvex.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace e2e {

// The link's reader thread reads the instrument's reports, assembles messages and hands them
// over one by one; it reads again only once every message of the batch has been taken. The
// device below lets the test see that moment: while the test holds its lock the reader is
// never half-way through a read, so "nothing left at the instrument, and the reader back in
// its read" means everything sent has been taken, and "nothing left at the instrument, and
// messages waiting" means they are all waiting.

class Watched_Device final : public tunvex::HidDevice {
public:
    // slot: where the transport keeps this device; emptied when the link closes it.
    Watched_Device(std::unique_ptr<tunvex::HidDevice> inner, Watched_Device** slot)
        : inner_(std::move(inner)), slot_(slot) {}
    ~Watched_Device() override {
        if (*slot_ == this) *slot_ = nullptr;
    }

    int set_input_buffers(int count) override { return inner_->set_input_buffers(count); }
    int input_buffers() const override { return inner_->input_buffers(); }
    int read_report(uint8_t* report, int timeout_ms) override {
        return inner_->read_report(report, timeout_ms);
    }
    int read_reports(uint8_t* reports, int max_reports, int timeout_ms) override {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            {
                std::lock_guard<std::mutex> hold(lock_);
                in_read_ = true;
                const int n = inner_->read_reports(reports, max_reports, 0);
                if (n != 0) {
                    in_read_ = false;
                    if (n < 0) failed_ = true;
                    return n;
                }
            }
            if (std::chrono::steady_clock::now() >= deadline) return 0;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    tunvex::WriteResult write_report(const uint8_t* report, int timeout_ms) override {
        return inner_->write_report(report, timeout_ms);
    }
    void cancel() override { inner_->cancel(); }

    // True when everything the instrument has sent has been taken or is waiting to be.
    bool settled(sim::Instrument& instrument, int16_t client) {
        std::lock_guard<std::mutex> hold(lock_);
        if (failed_) return true;
        if (!instrument.wait_until_delivered(std::chrono::milliseconds(0))) return false;
        return in_read_ || LX_inQuery(client) > 0;
    }

private:
    std::unique_ptr<tunvex::HidDevice> inner_;
    Watched_Device** slot_;
    std::mutex lock_;
    bool in_read_ = false;
    bool failed_ = false;
};

class Watched_Transport final : public tunvex::Transport {
public:
    explicit Watched_Transport(std::shared_ptr<sim::Instrument> instrument)
        : inner_(sim::make_transport(std::move(instrument))) {}
    bool enumerate(std::vector<tunvex::HidDeviceInfo>& devices) override {
        return inner_->enumerate(devices);
    }
    std::unique_ptr<tunvex::HidDevice> open(const std::string& path) override {
        auto device = inner_->open(path);
        if (!device) return nullptr;
        auto watched = std::make_unique<Watched_Device>(std::move(device), &device_);
        device_ = watched.get();
        return watched;
    }
    Watched_Device* device() const { return device_; }

private:
    std::shared_ptr<tunvex::Transport> inner_;
    Watched_Device* device_ = nullptr;
};

} // namespace e2e
