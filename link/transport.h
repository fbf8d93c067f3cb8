// The transport beneath the link's device layer: how HID devices are listed, opened, read
// and written. Two kinds exist: hidapi on hidraw for real instruments and simulated ones
// for tests and demonstrations. The device layer knows only this interface.
#ifndef TUNVEX_TRANSPORT_H
#define TUNVEX_TRANSPORT_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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
    // Which unit is plugged in at the path: it changes when the device is unplugged and
    // plugged in again, or another unit takes the path ("" when the transport cannot tell).
    std::string unit;
};

enum class WriteResult { Ok, TimedOut, Failed };

// What became of a report the system held past a write's time-out: still held, taken by the
// device, or dropped (the system gave up on it; the device never got it). The transport
// settles it; the link reads it, also after the device was closed, because closing does not
// take a report back from the system. Any thread may use it.
class Report_Fate {
public:
    enum class State { Held, Taken, Dropped };
    using Clock = std::chrono::steady_clock;

    Report_Fate() = default;
    explicit Report_Fate(State settled) : state_(settled) {}
    Report_Fate(const Report_Fate&) = delete;
    Report_Fate& operator=(const Report_Fate&) = delete;

    State state() const;
    // Waits at most `timeout` while the report is held; returns the state then.
    State wait_for(std::chrono::milliseconds timeout) const;
    // The first settling counts; a later one changes nothing.
    void settle(State state);

private:
    State state_locked() const;

    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    State state_ = State::Held;
};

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
    // Busy because the system still holds a report this program wrote to the device before
    // it closed it (for at most the USB time-out).
    bool report_held = false;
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

    // Writes one report of k_report_size bytes. Ok when the device took it; Failed when it
    // was refused (the device did not get it); TimedOut when it was not taken within
    // timeout_ms: the system may still hold it (held_report() tells what becomes of it), or
    // it was not handed over at all (after cancel(), or behind an earlier held report).
    virtual WriteResult write_report(const uint8_t* report, int timeout_ms) = 0;

    // What becomes of the report of the last write_report that gave TimedOut: settled Dropped
    // when it was never handed to the system. The default, for a transport that withdraws a
    // report whose write timed out: Dropped.
    virtual std::shared_ptr<Report_Fate> held_report();

    // Ends every wait of this device for good: a read in progress or to come returns 0 at
    // once, a write that waits returns TimedOut. Called before the device is closed.
    virtual void cancel() = 0;
};

// What the link left unfinished at a unit when it closed it, kept for the next open of the
// same unit: the instrument may hold a message that never ended (cut part-way, or whole but
// for its closing empty report), or the system may still hold a report that would leave one.
struct Unfinished_Write {
    // What the instrument holds unended: nothing, the first part of a cut message (an empty
    // report ends it, short), or a whole message but for its closing empty report (an empty
    // report completes it).
    enum class Open { None, Cut, Whole };

    std::string unit; // the unit it belongs to (HidDeviceInfo::unit)
    Open now = Open::None;
    // A report the system still held at the close, and what the instrument holds once that
    // report is taken, or once the system drops it.
    std::shared_ptr<Report_Fate> held;
    Open if_taken = Open::None;
    Open if_dropped = Open::None;
    // The end of a Whole message: settled Taken once an empty report completes it at the
    // next open of the unit, Dropped once it never will (the note is dropped). The message's
    // verdict follows it.
    std::shared_ptr<Report_Fate> end;

    // What the instrument holds unended now. While the held report's fate is not known: Whole
    // when either fate would leave the message whole, else Cut when either would leave a
    // cut, so the next message is never joined to one.
    Open open() const;
    // The unit is gone (unplugged, or another one at the path): nothing ends the message.
    void abandon() const;
};

// The device layer's notes of what it left unfinished at units (by path), kept from a
// device's close to the next open of the same unit. Any thread may use it.
class Unfinished_Writes {
public:
    void keep(const std::string& path, const Unfinished_Write& unfinished);
    // The note of the unit at `path`; a note of another unit at that path is dropped.
    Unfinished_Write take(const std::string& path, const std::string& unit);
    // Drops the notes of units no longer listed (unplugged).
    void forget_absent(const std::vector<HidDeviceInfo>& present);

private:
    std::mutex lock_;
    std::map<std::string, Unfinished_Write> notes_;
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

    // What the device layer left unfinished at this transport's devices.
    std::shared_ptr<Unfinished_Writes> unfinished_writes() const { return unfinished_; }

private:
    std::shared_ptr<Unfinished_Writes> unfinished_ = std::make_shared<Unfinished_Writes>();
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
