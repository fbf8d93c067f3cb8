// The simulated instrument as a transport beneath the link: one HID device with the
// instrument's ids, opened exclusively, whose reads and writes go to the instrument.
#include "sim_instrument.h"

namespace sim {

namespace {

// The only path that enumerate lists and that open_checked accepts; any other path fails to open.
constexpr const char* k_path = "sim:quorvel";

class InstrumentDevice : public tunvex::HidDevice {
public:
    explicit InstrumentDevice(std::shared_ptr<Instrument> instrument)
        : instrument_(std::move(instrument)) {}
    // Destroying the device calls link_close, which pairs with the link_open that open_checked
    // made before creating it.
    ~InstrumentDevice() override { instrument_->link_close(); }

    int set_input_buffers(int count) override {
        // The instrument decides how many buffers it grants, and input_buffers reports that
        // number. The call itself always returns 0, whatever was granted.
        granted_ = instrument_->link_set_buffers(count);
        return 0;
    }
    int input_buffers() const override { return granted_; }

    int read_report(uint8_t* report, int timeout_ms) override {
        // A single report is a link_read of exactly one report.
        return instrument_->link_read(report, 1, timeout_ms);
    }
    int read_reports(uint8_t* reports, int max_reports, int timeout_ms) override {
        // A count of zero or less returns 0 without reaching the instrument.
        if (max_reports <= 0) return 0;
        return instrument_->link_read(reports, max_reports, timeout_ms);
    }
    tunvex::WriteResult write_report(const uint8_t* report, int timeout_ms) override {
        return instrument_->link_write(report, timeout_ms);
    }
    std::shared_ptr<tunvex::Report_Fate> held_report() override {
        return instrument_->link_held_report();
    }
    void cancel() override { instrument_->link_cancel(); }

private:
    std::shared_ptr<Instrument> instrument_;
    int granted_ = 0;
};

class InstrumentTransport : public tunvex::Transport {
public:
    explicit InstrumentTransport(std::shared_ptr<Instrument> instrument)
        : instrument_(std::move(instrument)) {}

    bool enumerate(std::vector<tunvex::HidDeviceInfo>& devices) override {
        devices.clear();
        // The device is listed only while the instrument reports its link present. Otherwise the
        // list stays empty, but enumeration still returns true.
        if (instrument_->link_present())
            devices.push_back(tunvex::HidDeviceInfo{k_path, instrument_->vendor_id(),
                                                    instrument_->product_id(),
                                                    instrument_->link_unit()});
        return true;
    }

    std::unique_ptr<tunvex::HidDevice> open(const std::string& path) override {
        // The failure detail is discarded, so callers of open see only a null device.
        tunvex::OpenFailure ignored;
        return open_checked(path, ignored);
    }

    std::unique_ptr<tunvex::HidDevice> open_checked(const std::string& path,
                                                    tunvex::OpenFailure& failure) override {
        // Resetting first stops a reused OpenFailure from carrying an earlier kind.
        failure = tunvex::OpenFailure{};
        bool busy = false;
        // A wrong path short-circuits before link_open, so busy stays false and the failure keeps
        // its default kind.
        if (path != k_path || !instrument_->link_open(&busy)) {
            // Open elsewhere, or the system still holds a report written to it.
            if (busy) failure.kind = tunvex::OpenFailure::Kind::Busy;
            return nullptr;
        }
        // Each device shares ownership of the instrument with the transport.
        return std::make_unique<InstrumentDevice>(instrument_);
    }

private:
    std::shared_ptr<Instrument> instrument_;
};

} // namespace

std::shared_ptr<tunvex::Transport> make_transport(std::shared_ptr<Instrument> instrument) {
    return std::make_shared<InstrumentTransport>(std::move(instrument));
}

void install(std::shared_ptr<Instrument> instrument) {
    // The lambda captures the instrument by value, so every transport the factory makes drives
    // that same instrument until uninstall clears the factory.
    tunvex::set_transport_factory([instrument] { return make_transport(instrument); });
}

void uninstall() {
    tunvex::set_transport_factory(nullptr);
}

} // namespace sim
