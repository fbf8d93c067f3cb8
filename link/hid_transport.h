// The transport for real instruments: hidapi on the kernel's hidraw driver.
#ifndef TUNVEX_HID_TRANSPORT_H
#define TUNVEX_HID_TRANSPORT_H

#include "transport.h"

namespace tunvex {

// hidraw hands over 64-byte reports without the report id byte and keeps only 64 reports
// per open device, so each open device has a pump thread that reads the reports into a
// ring of 200 (the id byte put back in front); the ring full is when reports may be lost.
// hidapi has neither a write time-out nor a cancel: a write waits for the kernel, which
// gives up with an error of its own (Failed), never TimedOut.
class HidapiTransport : public Transport {
public:
    HidapiTransport();
    bool enumerate(std::vector<HidDeviceInfo>& devices) override;
    std::unique_ptr<HidDevice> open(const std::string& path) override;

private:
    bool ready_ = false;
};

} // namespace tunvex

#endif
