// A small simulated HID device beneath the link: it frames messages into reports, answers
// the handshake and lets a test script replies and faults. The full simulated instrument
// is a transport of its own; this one only serves the link's tests and benchmarks.
#ifndef TUNVEX_SIM_DEVICE_H
#define TUNVEX_SIM_DEVICE_H

#include "framing.h"
#include "transport.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tunvex {

using Message = std::vector<uint8_t>; // command byte, then data

class SimUnit {
public:
    SimUnit(std::string path, uint16_t vendor_id, uint16_t product_id, int device_number);
    ~SimUnit();
    SimUnit(const SimUnit&) = delete;
    SimUnit& operator=(const SimUnit&) = delete;

    const std::string& path() const { return path_; }
    uint16_t vendor_id() const { return vendor_id_; }
    uint16_t product_id() const { return product_id_; }

    // The messages sent back when a handshake (command 12) arrives; by default one
    // message: 12 and the unit's device number. None: the unit stays silent.
    void set_handshake_answer(std::vector<Message> messages);
    // The messages sent back when a message with this command arrives.
    void set_reply(uint8_t command, std::vector<Message> messages);

    // Queues a message as incoming reports.
    void push_message(const Message& message);
    // Queues several messages at once (a reader sees them in one batch).
    void push_messages(const std::vector<Message>& messages);
    // Queues reports as they stand, all at once (a reader sees them in one batch when it
    // is not in the middle of a read).
    void push_reports(const uint8_t* reports, int count);
    size_t queued_reports() const;
    // Waits until fewer than `limit` reports are queued; false on time-out.
    bool wait_until_queued_below(size_t limit, std::chrono::milliseconds timeout);
    // Reads fail once the queued reports are read (the device vanished).
    void fail_reads();

    // Refuse: the write fails at once and the unit never gets the report. Stall: the system
    // holds the report (later writes wait behind it and are not taken) and the unit takes
    // it when the hold ends. Drop: the same, but the system gives up on it at the end.
    enum class WriteFault { None, Refuse, Stall, Drop };
    // From the write of report number `after_reports` on (counting every report the unit
    // took since it was made), writes are refused or held. A hold ends after `hold` (real
    // time; the unit takes it then by itself, whatever the host does meanwhile), or, when
    // `hold` is negative, at the next call of this function. Closing the device does not end
    // it, and while it lasts the unit cannot be opened (it is busy).
    // `count` writes get the fault (every one when negative).
    void set_write_fault(WriteFault fault, int after_reports = 0,
                         std::chrono::milliseconds hold = std::chrono::milliseconds(-1),
                         int count = -1);
    // A second fault, for `count` writes, once the fault set last has had its count.
    void then_write_fault(WriteFault fault, int count);
    // Whether the system holds a report to the unit (a hold whose time has passed ends now:
    // the report reaches the unit, or is gone).
    bool holds_report();
    // The messages the unit has received, reassembled.
    std::vector<Message> received_messages() const;
    std::vector<Link_Report> written_reports() const;

    // The next `count` opens fail.
    // (An open refused because the unit is open, or the system holds a report to it, is busy.)
    void set_open_failures(int count);
    // The answer to a request for input buffers: refused with `error` when it is not 0,
    // else `granted` buffers (0: as many as asked).
    void set_input_buffers_answer(int granted, int error = 0);
    bool is_open() const;
    int open_count() const;

private:
    friend class SimDevice;
    friend class SimTransport;

    void queue_message_locked(const Message& message);
    void received_locked(const Message& message);
    void accept_locked(const uint8_t* report);
    void settle_held_locked();
    // Ends timed holds when their time is up (a thread of its own, started with the first).
    void watch_holds();

    const std::string path_;
    std::string unit_; // which unit it is (set by the transport)
    const uint16_t vendor_id_;
    const uint16_t product_id_;

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Message> handshake_answer_;
    std::map<uint8_t, std::vector<Message>> replies_;
    std::deque<Link_Report> incoming_;
    bool read_fails_ = false;
    bool removed_ = false; // unplugged: nothing written reaches it
    WriteFault write_fault_ = WriteFault::None;
    int write_fault_after_ = 0;
    int write_fault_count_ = -1;
    WriteFault then_fault_ = WriteFault::None;
    int then_count_ = 0;
    std::chrono::milliseconds write_fault_hold_{-1};
    int reports_written_ = 0;
    struct Held {
        Link_Report report{};
        std::shared_ptr<Report_Fate> fate;
        Report_Fate::State then = Report_Fate::State::Taken;
        std::optional<std::chrono::steady_clock::time_point> until; // a timed hold's end
    };
    std::optional<Held> held_;
    std::thread hold_watch_;
    bool closing_ = false;
    std::shared_ptr<Report_Fate> last_held_;
    std::vector<Link_Report> written_;
    Message assembling_;
    std::vector<Message> received_;
    int open_failures_ = 0;
    int buffers_granted_ = 0;
    int buffers_error_ = 0;
    bool open_ = false;
    int open_count_ = 0;
};

class SimTransport : public Transport {
public:
    // Adds a unit; the list is enumerated in the order units were added.
    std::shared_ptr<SimUnit> add_unit(uint16_t vendor_id, uint16_t product_id, int device_number);
    // The instrument: our vendor id, product id 26, device number 0.
    std::shared_ptr<SimUnit> add_instrument();
    void fail_enumeration(bool fail) { enumeration_fails_ = fail; }

    // Unplugs a unit: it is no longer listed (an open device of it stays open, its reads
    // fail once its queued reports are read).
    void remove_unit(const std::shared_ptr<SimUnit>& unit);
    // Another unit, plugged in at the path of `unit` (which must be removed or closed).
    std::shared_ptr<SimUnit> replace_unit(const std::shared_ptr<SimUnit>& unit);

    bool enumerate(std::vector<HidDeviceInfo>& devices) override;
    std::unique_ptr<HidDevice> open(const std::string& path) override;
    std::unique_ptr<HidDevice> open_checked(const std::string& path, OpenFailure& failure) override;

private:
    std::mutex lock_;
    std::vector<std::shared_ptr<SimUnit>> units_;
    int units_made_ = 0;
    bool enumeration_fails_ = false;
};

} // namespace tunvex

#endif
