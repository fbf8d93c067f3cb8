// The transport for real instruments: hidapi on the kernel's hidraw driver.
#ifndef TUNVEX_HID_TRANSPORT_H
#define TUNVEX_HID_TRANSPORT_H

#include "transport.h"

#include <mutex>
#include <set>
#include <string>

namespace tunvex {

// How hidraw behaves, and what each open device does about it:
// - Reading: hidraw hands over 64-byte reports without the report-id byte and queues at
//   most 64 per open handle, dropping the newest when that queue is full, silently. So a
//   pump thread per device reads without pause into a ring of up to 200 reports (the id
//   byte put back in front). When the ring is full the pump drops the ring's oldest report
//   itself and notes the loss, and the next batch read says so (read_batch), with whether
//   the dropped report left a message's tail behind. A failed read (the device unplugged)
//   ends the pump: the reports already in the ring are still read, then reads give -1.
// - Sharing: hidraw lets any number of handles open the node and gives each a copy of
//   every report. An open takes an exclusive advisory lock (flock) on the node for as long
//   as the device is open; a node locked elsewhere fails to open as Busy.
// - Writing: the kernel's hidraw write blocks until the device takes the report or the USB
//   time-out (about 5 s) passes, and it cannot be withdrawn. A writer thread per device
//   does the kernel write; write_report waits for it at most its time-out and then gives
//   TimedOut while the report stays in the kernel's hands, and held_report() tells its
//   fate (settled Taken or Dropped when the kernel is done, also after the device closed).
//   Until that report is done, further writes wait for it within their own time-out.
//   After a failed read, writes fail at once. Closing the device does not wait for such a report:
//   the writer thread closes the handles (and releases the node's lock) once the kernel is done
//   with it, so a device that takes no reports cannot hold up its owner; meanwhile the node is
//   busy.
// - Opening: a failed open says why (hidapi's own text; Permission when the node may not
//   be opened, which on Linux means the udev rule is missing).
class HidapiTransport : public Transport {
public:
    // The nodes whose device closed while the kernel still held a report written to it.
    struct Held_Nodes {
        std::mutex lock;
        std::set<std::string> paths;
    };

    HidapiTransport();
    bool enumerate(std::vector<HidDeviceInfo>& devices) override;
    std::unique_ptr<HidDevice> open(const std::string& path) override;
    std::unique_ptr<HidDevice> open_checked(const std::string& path, OpenFailure& failure) override;

private:
    bool ready_ = false;
    std::shared_ptr<Held_Nodes> held_nodes_ = std::make_shared<Held_Nodes>();
};

} // namespace tunvex

#endif
