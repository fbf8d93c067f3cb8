/*
 * Supplies the defaults shared by every transport: batched reads built on read_report, the locked
 * fate of a held report, the per-path notes of unfinished writes, and the cached current
 * transport. A Report_Fate starts Held and is settled once, waking all waiters. Unfinished_Write
 * reads that fate to judge what the instrument holds unended. Unfinished_Writes abandons a note,
 * settling its end Dropped, when it is replaced by one with another end, taken for another unit,
 * or its unit is no longer listed.
 */
#include "transport.h"

#include <algorithm>

namespace tunvex {

int HidDevice::read_reports(uint8_t* reports, int max_reports, int timeout_ms) {
    if (max_reports <= 0) return 0;
    // Only the first report waits the full timeout; its 0 or -1 is returned as it stands.
    int got = read_report(reports, timeout_ms);
    if (got <= 0) return got;
    int count = 1;
    // The rest only as far as they already wait; a failure shows on the next call.
    while (count < max_reports && read_report(reports + count * k_report_size, 0) == 1)
        ++count;
    return count;
}

int HidDevice::read_batch(uint8_t* reports, int max_reports, int timeout_ms, ReportLoss& loss) {
    const int count = read_reports(reports, max_reports, timeout_ms);
    loss = ReportLoss{};
    // A batch that filled every granted buffer may have followed lost reports: with 64 buffers
    // granted, a batch of 64 is flagged. tail_follows keeps its default of true.
    loss.lost = count > 0 && count == input_buffers();
    return count;
}

Report_Fate::State Report_Fate::state_locked() const {
    // Only the system settles it, when it is done with the report: never the clock alone, so
    // "taken" is never read before the unit has the report.
    return state_;
}

Report_Fate::State Report_Fate::state() const {
    std::lock_guard<std::mutex> hold(lock_);
    return state_locked();
}

Report_Fate::State Report_Fate::wait_for(std::chrono::milliseconds timeout) const {
    // A negative timeout counts as 0, so the state is checked once and returned.
    const auto deadline = Clock::now() + std::max(timeout, std::chrono::milliseconds(0));
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        const State now = state_locked();
        // Returns as soon as the fate is settled; the loop also absorbs spurious wake-ups.
        if (now != State::Held || Clock::now() >= deadline) return now;
        changed_.wait_until(hold, deadline);
    }
}

void Report_Fate::settle(State state) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        // A fate already settled keeps its state, and settling to Held is ignored.
        if (state_locked() != State::Held || state == State::Held) return;
        state_ = state;
    }
    changed_.notify_all();
}

std::shared_ptr<Report_Fate> HidDevice::held_report() {
    // Already Dropped: this transport withdraws a report whose write timed out.
    return std::make_shared<Report_Fate>(Report_Fate::State::Dropped);
}

Unfinished_Write::Open Unfinished_Write::open() const {
    if (!held) return now;
    switch (held->state()) {
    case Report_Fate::State::Taken:
        return if_taken;
    case Report_Fate::State::Dropped:
        return if_dropped;
    case Report_Fate::State::Held:
        break;
    }
    // Not known yet: an end completes a whole message and only ends a cut one, and the next
    // message is never joined to either.
    if (if_taken == Open::Whole || if_dropped == Open::Whole) return Open::Whole;
    if (if_taken == Open::Cut || if_dropped == Open::Cut) return Open::Cut;
    return Open::None;
}

void Unfinished_Write::abandon() const {
    if (end) end->settle(Report_Fate::State::Dropped);
}

void Unfinished_Writes::keep(const std::string& path, const Unfinished_Write& unfinished) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = notes_.find(path);
    // Replacing a note that has a different end abandons the old one; the same end is kept.
    if (it != notes_.end() && it->second.end != unfinished.end) it->second.abandon();
    // A note with nothing open and no held report is erased, not stored.
    if (unfinished.now != Unfinished_Write::Open::None || unfinished.held)
        notes_[path] = unfinished;
    else
        notes_.erase(path);
}

Unfinished_Write Unfinished_Writes::take(const std::string& path, const std::string& unit) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = notes_.find(path);
    if (it == notes_.end()) return {};
    Unfinished_Write unfinished = it->second;
    notes_.erase(it);
    if (unfinished.unit == unit) return unfinished;
    // The note is removed either way.
    unfinished.abandon(); // another unit: what the first one held is gone with it
    return {};
}

void Unfinished_Writes::forget_absent(const std::vector<HidDeviceInfo>& present) {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto it = notes_.begin(); it != notes_.end();) {
        const bool listed =
            std::any_of(present.begin(), present.end(), [&](const HidDeviceInfo& d) {
                // Both path and unit must match: another unit at the same path counts as absent.
                return d.path == it->first && d.unit == it->second.unit;
            });
        if (listed) {
            ++it;
            continue;
        }
        it->second.abandon();
        it = notes_.erase(it);
    }
}

std::unique_ptr<HidDevice> Transport::open_checked(const std::string& path, OpenFailure& failure) {
    auto device = open(path);
    // Resets the failure to Kind::Other with empty text.
    if (!device) failure = OpenFailure{};
    return device;
}

namespace {

TransportFactory& factory_slot() {
    static TransportFactory factory;
    return factory;
}

std::shared_ptr<Transport>& transport_slot() {
    static std::shared_ptr<Transport> transport;
    return transport;
}

} // namespace

void set_transport_factory(TransportFactory factory) {
    factory_slot() = std::move(factory);
    // Drops the cached transport, so the next current_transport call makes one from the new
    // factory.
    transport_slot().reset();
}

std::shared_ptr<Transport> current_transport() {
    auto& transport = transport_slot();
    // Made on the first call and cached; nothing here locks the two slots.
    if (!transport) transport = factory_slot() ? factory_slot()() : make_default_transport();
    return transport;
}

} // namespace tunvex
