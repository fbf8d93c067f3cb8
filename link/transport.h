// The transport beneath the link's device layer: how HID devices are listed, opened, read
// and written. Two kinds exist: hidapi on hidraw for real instruments and simulated ones
// for tests and demonstrations. The device layer knows only this interface.
#ifndef TUNVEX_TRANSPORT_H
#define TUNVEX_TRANSPORT_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tunvex {

// One report on the wire, both directions: byte 0 the report id (always 0), byte 1 the
// payload length, then up to 63 payload bytes and padding.
constexpr int k_report_size = 65;

struct HidDeviceInfo {
    std::string path;
    uint16_t vendor_id = 0;
    uint16_t product_id = 0;
};

enum class WriteResult { Ok, TimedOut, Failed };

// What a batch read says about reports lost before its first report.
struct ReportLoss {
    // Reports were lost (or may have been) between the previous batch and this one.
    bool lost = false;
    // The last lost report continued its message (length byte 63), so the reports that
    // follow the gap, up to the first that ends a message, are that damaged message's
    // tail. When false the gap ended on a message boundary and what follows is intact.
    bool tail_follows = true;
};

// Why an open failed, for the device log.
struct OpenFailure {
    enum class Kind {
        Other,
        // No right to open the device node.
        Permission,
        // Another program (or another handle of this one) has the device open.
        Busy,
    };
    Kind kind = Kind::Other;
    std::string text; // the system's own words, or ""
};

// One open HID device. The reader thread calls the reads (read_batch and the two it builds
// on), the program's thread calls everything else; an implementation must allow a read and
// a write (or cancel) to run at the same time.
class HidDevice {
public:
    virtual ~HidDevice() = default;

    // Asks for this many input report buffers. Returns 0, or a positive system error
    // number when refused.
    virtual int set_input_buffers(int count) = 0;
    // The number of input report buffers granted.
    virtual int input_buffers() const = 0;

    // Reads one report of k_report_size bytes (byte 0 the report id), waiting at most
    // timeout_ms for it. Returns 1 when a report was read, 0 on time-out or after
    // cancel(), -1 when the device failed (it gives nothing more).
    virtual int read_report(uint8_t* report, int timeout_ms) = 0;

    // Reads the reports that wait, at most max_reports of them, into consecutive slots of
    // k_report_size bytes, waiting at most timeout_ms for the first. Returns the number
    // read, 0 on time-out or after cancel(), -1 when the device failed. The default reads
    // one report after the other.
    virtual int read_reports(uint8_t* reports, int max_reports, int timeout_ms);

    // read_reports, and what is known of reports lost before the batch. The default knows
    // only the batch's size: one that took every input buffer may follow lost reports
    // (a possible loss with a damaged tail). A transport that sees its losses overrides it.
    virtual int read_batch(uint8_t* reports, int max_reports, int timeout_ms, ReportLoss& loss);

    // Writes one report of k_report_size bytes. TimedOut when it was not accepted within
    // timeout_ms (the write is then cancelled, or, where the system cannot withdraw it,
    // left to finish; see HidapiTransport); Failed on any other failure.
    virtual WriteResult write_report(const uint8_t* report, int timeout_ms) = 0;

    // Ends every wait of this device for good: a read in progress or to come returns 0 at
    // once, a write that waits returns TimedOut. Called before the device is closed.
    virtual void cancel() = 0;
};

class Transport {
public:
    virtual ~Transport() = default;

    // Lists the HID devices present. Returns false when the list cannot be had.
    virtual bool enumerate(std::vector<HidDeviceInfo>& devices) = 0;

    // Opens a device by its path for reading and writing; null when it cannot be opened.
    virtual std::unique_ptr<HidDevice> open(const std::string& path) = 0;

    // open, and on failure why. The default has no reason to give.
    virtual std::unique_ptr<HidDevice> open_checked(const std::string& path, OpenFailure& failure);
};

using TransportFactory = std::function<std::shared_ptr<Transport>()>;

// Gives the library the factory of the transport it uses from the next LX_openDev on, in
// place of the build's default; an empty factory brings the default back. Call it only
// while no device is open. Internal to the library: not exported from libtunvex.so.
void set_transport_factory(TransportFactory factory);

// The transport the library uses now (made on first use, kept until the factory changes).
std::shared_ptr<Transport> current_transport();

// The build's default transport. Each build of the shared library links exactly one
// definition: default_transport_hid.cpp for the real library; a simulated build supplies
// its own (see tunvex_add_shared_library in link/CMakeLists.txt).
std::shared_ptr<Transport> make_default_transport();

} // namespace tunvex

#endif
