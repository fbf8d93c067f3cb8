/*
 * Simulates HID units and their open handles in memory behind the transport interface. A SimUnit
 * queues reports toward the host and rebuilds the host's written reports into messages, answering
 * the handshake, or a command that has a reply set, by queuing messages of its own. Scripted
 * faults refuse writes or hold a report the way the kernel does, until its fate settles as Taken
 * or Dropped. SimDevice is one open handle and works directly under the unit's lock_; SimTransport
 * lists, opens, removes and replaces units, taking its own lock before a unit's.
 */
#include "sim_device.h"

#include "device.h"

#include <algorithm>
#include <cstring>

namespace tunvex {

// ---------------------------------------------------------------- unit

SimUnit::SimUnit(std::string path, uint16_t vendor_id, uint16_t product_id, int device_number)
    : path_(std::move(path)), vendor_id_(vendor_id), product_id_(product_id) {
    // With no answer set, a handshake gets one message: the handshake command followed by the
    // device number.
    handshake_answer_ = {Message{k_handshake_command, static_cast<uint8_t>(device_number)}};
}

SimUnit::~SimUnit() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        closing_ = true;
    }
    changed_.notify_all();
    // The hold watcher keeps a raw pointer to this unit, so it has to end before the members go.
    if (hold_watch_.joinable()) hold_watch_.join();
}

void SimUnit::watch_holds() {
    std::unique_lock<std::mutex> hold(lock_);
    while (!closing_) {
        // Waking early or for another change does no harm: settle_held_locked settles a timed hold
        // only once its deadline has passed, and the loop then checks the hold again.
        if (held_ && held_->until) {
            changed_.wait_until(hold, *held_->until);
            settle_held_locked();
        } else {
            changed_.wait(hold);
        }
    }
}

void SimUnit::set_handshake_answer(std::vector<Message> messages) {
    std::lock_guard<std::mutex> hold(lock_);
    handshake_answer_ = std::move(messages);
}

void SimUnit::set_reply(uint8_t command, std::vector<Message> messages) {
    std::lock_guard<std::mutex> hold(lock_);
    // Replaces any earlier reply to this command; received_locked queues these messages each time
    // a message with that command byte arrives.
    replies_[command] = std::move(messages);
}

void SimUnit::queue_message_locked(const Message& message) {
    // An empty message has no command byte and queues nothing.
    if (message.empty()) return;
    // A 64-byte message (63 data bytes) gives two reports, with length bytes 63 and 1.
    const int data_length = static_cast<int>(message.size()) - 1;
    const int reports = report_count(data_length);
    Link_Report report;
    for (int i = 0; i < reports; ++i) {
        encode_report(message[0], message.data() + 1, data_length, i, report.data());
        incoming_.push_back(report);
    }
    changed_.notify_all();
}

void SimUnit::push_message(const Message& message) {
    std::lock_guard<std::mutex> hold(lock_);
    queue_message_locked(message);
}

void SimUnit::push_messages(const std::vector<Message>& messages) {
    std::lock_guard<std::mutex> hold(lock_);
    for (const Message& m : messages)
        queue_message_locked(m);
}

void SimUnit::push_reports(const uint8_t* reports, int count) {
    std::lock_guard<std::mutex> hold(lock_);
    Link_Report report;
    for (int i = 0; i < count; ++i) {
        // Reports go in exactly as given, so malformed framing reaches the reader unchanged.
        std::memcpy(report.data(), reports + i * k_report_size, k_report_size);
        incoming_.push_back(report);
    }
    changed_.notify_all();
}

size_t SimUnit::queued_reports() const {
    std::lock_guard<std::mutex> hold(lock_);
    return incoming_.size();
}

bool SimUnit::wait_until_queued_below(size_t limit, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> hold(lock_);
    // True when the queue fell below limit in time; read_reports notifies after it takes reports,
    // which wakes this wait.
    return changed_.wait_for(hold, timeout, [&] { return incoming_.size() < limit; });
}

void SimUnit::fail_reads() {
    std::lock_guard<std::mutex> hold(lock_);
    // Queued reports are still read first; reads give -1 only once the queue is empty.
    read_fails_ = true;
    changed_.notify_all();
}

void SimUnit::set_write_fault(WriteFault fault, int after_reports,
                              std::chrono::milliseconds hold_time, int count) {
    std::lock_guard<std::mutex> hold(lock_);
    // A hold until this call is over: the report reaches the unit now, or is gone.
    if (held_) held_->fate->settle(held_->then);
    // This applies the fate that was just settled: a Taken report is accepted, and the hold is
    // cleared.
    settle_held_locked();
    write_fault_ = fault;
    // Faults start once this many reports were accepted: with 3, the first three writes pass and
    // the fourth is faulty.
    write_fault_after_ = after_reports;
    write_fault_hold_ = hold_time;
    // A negative count never runs out, because write_report counts down only positive counts; with
    // 2, two writes are faulty and later ones go through.
    write_fault_count_ = count;
    // The chained fault is cleared, so then_write_fault has to be called after this.
    then_fault_ = WriteFault::None;
    changed_.notify_all();
}

void SimUnit::then_write_fault(WriteFault fault, int count) {
    std::lock_guard<std::mutex> hold(lock_);
    // Takes over once the current fault's count reaches zero, which is checked at the start of
    // each write.
    then_fault_ = fault;
    then_count_ = count;
}

bool SimUnit::holds_report() {
    std::lock_guard<std::mutex> hold(lock_);
    // Settling first means a timed hold whose time is up no longer counts as held.
    settle_held_locked();
    return held_.has_value();
}

void SimUnit::settle_held_locked() {
    if (!held_) return;
    // A timed hold ends when its time is up: the report reaches the unit, or is gone.
    if (held_->until && std::chrono::steady_clock::now() >= *held_->until)
        held_->fate->settle(held_->then);
    const Report_Fate::State state = held_->fate->state();
    if (state == Report_Fate::State::Held) return;
    // Copied before reset, which destroys the hold along with its report.
    const Link_Report report = held_->report;
    held_.reset();
    // Wakes writers and the hold watcher, which wait on the hold.
    changed_.notify_all();
    if (state == Report_Fate::State::Taken) accept_locked(report.data());
}

void SimUnit::accept_locked(const uint8_t* report) {
    ++reports_written_;
    Link_Report copy;
    std::memcpy(copy.data(), report, k_report_size);
    written_.push_back(copy);
    const int length_byte = report[1];
    const int n = std::min(length_byte, k_payload_max);
    assembling_.insert(assembling_.end(), report + 2, report + 2 + n);
    // Any length byte other than 63 ends the message, and an ending report with nothing assembled
    // yields no message. No size limit applies here.
    if (length_byte != k_payload_max && !assembling_.empty()) {
        Message message;
        message.swap(assembling_);
        received_locked(message);
    }
}

std::vector<Message> SimUnit::received_messages() const {
    std::lock_guard<std::mutex> hold(lock_);
    return received_;
}

std::vector<Link_Report> SimUnit::written_reports() const {
    std::lock_guard<std::mutex> hold(lock_);
    return written_;
}

void SimUnit::set_open_failures(int count) {
    std::lock_guard<std::mutex> hold(lock_);
    open_failures_ = count;
}

void SimUnit::set_input_buffers_answer(int granted, int error) {
    std::lock_guard<std::mutex> hold(lock_);
    buffers_granted_ = granted;
    buffers_error_ = error;
}

bool SimUnit::is_open() const {
    std::lock_guard<std::mutex> hold(lock_);
    return open_;
}

int SimUnit::open_count() const {
    std::lock_guard<std::mutex> hold(lock_);
    return open_count_;
}

void SimUnit::received_locked(const Message& message) {
    received_.push_back(message);
    // A handshake gets handshake_answer_ and never a reply set for the same command byte.
    if (message[0] == k_handshake_command) {
        for (const Message& m : handshake_answer_)
            queue_message_locked(m);
        return;
    }
    auto reply = replies_.find(message[0]);
    if (reply != replies_.end())
        for (const Message& m : reply->second)
            queue_message_locked(m);
}

// ---------------------------------------------------------------- open device

class SimDevice : public HidDevice {
public:
    explicit SimDevice(std::shared_ptr<SimUnit> unit) : unit_(std::move(unit)) {}

    // The unit keeps what it was assembling, as a device does when its host closes the
    // handle, and the system keeps a report it holds.
    ~SimDevice() override {
        std::lock_guard<std::mutex> hold(unit_->lock_);
        unit_->open_ = false;
    }

    int set_input_buffers(int count) override {
        std::lock_guard<std::mutex> hold(unit_->lock_);
        if (unit_->buffers_error_ != 0) return unit_->buffers_error_;
        // A configured error wins. Otherwise a grant above zero replaces the count asked for: with
        // 200 asked and a grant of 32, reads return at most 32 reports.
        granted_ = unit_->buffers_granted_ > 0 ? unit_->buffers_granted_ : count;
        return 0;
    }

    // Zero until set_input_buffers succeeds, which read_reports takes to mean no limit.
    int input_buffers() const override { return granted_; }

    int read_report(uint8_t* report, int timeout_ms) override {
        return read_reports(report, 1, timeout_ms);
    }

    int read_reports(uint8_t* reports, int max_reports, int timeout_ms) override {
        SimUnit& u = *unit_;
        std::unique_lock<std::mutex> hold(u.lock_);
        u.changed_.wait_for(hold, std::chrono::milliseconds(std::max(timeout_ms, 0)),
                            [&] { return !u.incoming_.empty() || u.read_fails_ || cancelled_; });
        // A cancelled handle reads nothing, even with reports queued, and stays that way.
        if (cancelled_) return 0;
        // -1 comes only once the queue is empty, so a removed unit's last reports are still read.
        if (u.incoming_.empty()) return u.read_fails_ ? -1 : 0;
        // Like a device's input buffers: never more at once than were granted.
        const int limit = granted_ > 0 ? std::min(max_reports, granted_) : max_reports;
        const int count = std::min(limit, static_cast<int>(u.incoming_.size()));
        for (int i = 0; i < count; ++i) {
            std::memcpy(reports + i * k_report_size, u.incoming_.front().data(), k_report_size);
            u.incoming_.pop_front();
        }
        u.changed_.notify_all();
        return count;
    }

    WriteResult write_report(const uint8_t* report, int timeout_ms) override {
        using State = Report_Fate::State;
        SimUnit& u = *unit_;
        std::unique_lock<std::mutex> hold(u.lock_);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
        // Until the held report's fate is settled (it may settle by its own time), the write
        // is cancelled or the deadline passes.
        auto wait_for_hold = [&] {
            // Wakes at least every 2 ms to check the fate again, because it can be settled without
            // changed_ being notified.
            for (;;) {
                u.settle_held_locked();
                if (!u.held_ || cancelled_ || std::chrono::steady_clock::now() >= deadline) return;
                u.changed_.wait_until(hold, std::min(deadline, std::chrono::steady_clock::now() +
                                                                   std::chrono::milliseconds(2)));
            }
        };
        // A write that ends up holding nothing leaves held_report() with a Dropped fate.
        u.last_held_ = std::make_shared<Report_Fate>(State::Dropped);
        if (u.removed_) return WriteResult::Failed; // unplugged
        // Like the kernel: a report waits behind one the system holds, not taken meanwhile.
        wait_for_hold();
        if (u.held_ || cancelled_) return WriteResult::TimedOut;
        // One Stall followed by a chained Refuse gives a held write, then a failed one, then
        // normal writes.
        if (u.write_fault_count_ == 0 && u.then_fault_ != SimUnit::WriteFault::None) {
            u.write_fault_ = u.then_fault_;
            u.write_fault_count_ = u.then_count_;
            u.then_fault_ = SimUnit::WriteFault::None;
        }
        const bool faulty = u.write_fault_ != SimUnit::WriteFault::None &&
                            u.reports_written_ >= u.write_fault_after_ && u.write_fault_count_ != 0;
        if (faulty && u.write_fault_count_ > 0) --u.write_fault_count_;
        // A refused report is neither accepted nor held.
        if (faulty && u.write_fault_ == SimUnit::WriteFault::Refuse) return WriteResult::Failed;
        if (faulty) {
            SimUnit::Held h;
            std::memcpy(h.report.data(), report, k_report_size);
            // Stall delivers the report when the hold ends; any other fault drops it.
            h.then = u.write_fault_ == SimUnit::WriteFault::Stall ? State::Taken : State::Dropped;
            // A negative hold time keeps the report until something else settles its fate, such as
            // set_write_fault or remove_unit.
            if (u.write_fault_hold_.count() < 0) {
                h.fate = std::make_shared<Report_Fate>();
            } else {
                h.until = std::chrono::steady_clock::now() + u.write_fault_hold_;
                h.fate = std::make_shared<Report_Fate>();
                // The unit takes the report when the hold ends, whatever the host does.
                if (!u.hold_watch_.joinable())
                    u.hold_watch_ = std::thread([unit = &u] { unit->watch_holds(); });
            }
            u.last_held_ = h.fate;
            u.held_ = std::move(h);
            u.changed_.notify_all();
            wait_for_hold();
            // Still held at the deadline gives TimedOut, and held_report() returns the fate that
            // settles later.
            if (u.held_) return WriteResult::TimedOut;
            // A hold shorter than the time-out ends within the write: Ok when Stall delivered the
            // report, Failed when it was dropped.
            return u.last_held_->state() == State::Taken ? WriteResult::Ok : WriteResult::Failed;
        }
        u.accept_locked(report);
        return WriteResult::Ok;
    }

    std::shared_ptr<Report_Fate> held_report() override {
        std::lock_guard<std::mutex> hold(unit_->lock_);
        return unit_->last_held_;
    }

    void cancel() override {
        std::lock_guard<std::mutex> hold(unit_->lock_);
        // Stays set for this handle: every later read gives 0 and every write TimedOut.
        cancelled_ = true;
        unit_->changed_.notify_all();
    }

private:
    std::shared_ptr<SimUnit> unit_;
    int granted_ = 0;
    bool cancelled_ = false; // guarded by the unit's lock
};

// ---------------------------------------------------------------- transport

std::shared_ptr<SimUnit> SimTransport::add_unit(uint16_t vendor_id, uint16_t product_id,
                                                int device_number) {
    std::lock_guard<std::mutex> hold(lock_);
    auto unit = std::make_shared<SimUnit>("sim:" + std::to_string(units_.size()), vendor_id,
                                          product_id, device_number);
    // units_made_ never counts down, so each unit, including a replacement, enumerates with its
    // own identity.
    unit->unit_ = std::to_string(units_made_++);
    units_.push_back(unit);
    return unit;
}

std::shared_ptr<SimUnit> SimTransport::add_instrument() {
    return add_unit(k_vendor_id, 26, 0);
}

void SimTransport::remove_unit(const std::shared_ptr<SimUnit>& unit) {
    std::lock_guard<std::mutex> hold(lock_);
    units_.erase(std::remove(units_.begin(), units_.end(), unit), units_.end());
    // The transport's lock comes before the unit's, in the same order as in replace_unit.
    std::lock_guard<std::mutex> unit_hold(unit->lock_);
    unit->read_fails_ = true;
    // Handles still open on it fail their writes at once and their reads once the queue is
    // drained.
    unit->removed_ = true;
    // A report the system still held for it is gone with it: its verdict is "dropped".
    if (unit->held_) {
        unit->held_->fate->settle(Report_Fate::State::Dropped);
        unit->held_.reset();
    }
    unit->changed_.notify_all();
}

std::shared_ptr<SimUnit> SimTransport::replace_unit(const std::shared_ptr<SimUnit>& unit) {
    std::lock_guard<std::mutex> hold(lock_);
    // The new unit keeps the path, the ids and the handshake answer, but not replies, faults or
    // queued reports; the old unit is not marked removed.
    auto other = std::make_shared<SimUnit>(unit->path(), unit->vendor_id(), unit->product_id(), 0);
    {
        std::lock_guard<std::mutex> unit_hold(unit->lock_);
        other->handshake_answer_ = unit->handshake_answer_;
    }
    other->unit_ = std::to_string(units_made_++);
    std::replace(units_.begin(), units_.end(), unit, other);
    if (std::find(units_.begin(), units_.end(), other) == units_.end()) units_.push_back(other);
    return other;
}

bool SimTransport::enumerate(std::vector<HidDeviceInfo>& devices) {
    std::lock_guard<std::mutex> hold(lock_);
    devices.clear();
    if (enumeration_fails_) return false;
    for (const auto& unit : units_)
        devices.push_back(
            HidDeviceInfo{unit->path(), unit->vendor_id(), unit->product_id(), unit->unit_});
    return true;
}

std::unique_ptr<HidDevice> SimTransport::open(const std::string& path) {
    OpenFailure ignored;
    return open_checked(path, ignored);
}

std::unique_ptr<HidDevice> SimTransport::open_checked(const std::string& path,
                                                      OpenFailure& failure) {
    failure = OpenFailure{};
    std::shared_ptr<SimUnit> unit;
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (const auto& u : units_)
            if (u->path() == path) unit = u;
    }
    // An unknown path fails with an empty OpenFailure.
    if (!unit) return nullptr;
    {
        std::lock_guard<std::mutex> hold(unit->lock_);
        // Scripted failures also leave OpenFailure empty, one failure per open, before any busy
        // check.
        if (unit->open_failures_ > 0) {
            --unit->open_failures_;
            return nullptr;
        }
        // Opened exclusively, like the instrument on its own system; busy while the system
        // still holds a report to it.
        unit->settle_held_locked();
        if (unit->open_ || unit->held_) {
            failure.kind = OpenFailure::Kind::Busy;
            failure.text = unit->open_ ? "open elsewhere" : "a report is still held";
            // report_held is set only when a held report, rather than another open handle, makes
            // the unit busy.
            failure.report_held = !unit->open_;
            return nullptr;
        }
        unit->open_ = true;
        ++unit->open_count_;
    }
    return std::make_unique<SimDevice>(unit);
}

} // namespace tunvex
