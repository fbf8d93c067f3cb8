/*
 * Simulates the instrument behind the HID link. Reports written by the host are assembled into
 * messages, decoded into records and acted on, while a heap of scheduled actions plays time lines,
 * waveforms and acquisitions and sends packets back as reports for link_read. Every member sits
 * under one mutex: public methods lock it and call the *_locked helpers. With the real-time clock
 * each first catches virtual time up to the steady clock, running every action that fell due after
 * advancing the diffusion models to that action's time. Injected faults alter handshakes, writes,
 * packets, uploads and events, and a held write is settled by the link, by end_hold_locked or by
 * the watcher thread when its hold time ends.
 */
#include "sim_instrument.h"

#include "device.h"
#include "framing.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// send_out drops the oldest message once more than this many are kept.
constexpr size_t k_sent_kept = 100000;
constexpr double k_dummy_10m_ohm = 1e7;
constexpr double k_dummy_10k_ohm = 1e4;
// A potential or current that no range can show (clipped to the full count).
constexpr double k_compliance_mv = 1e9;
// A change of the applied level by this much (0.1 mV units) restarts the model's time
// steps small, so the transient that follows is resolved.
constexpr int32_t k_jump_level = 50;
// The longest model step while anything is connected, and while nothing is.
constexpr Nanos k_model_step_max = k_second;
// At open circuit one hour of virtual time takes 360 solves.
constexpr Nanos k_model_step_idle = 10 * k_second;
// A sampling phase averages between 1 and this many readings.
constexpr int k_readings_max = 8;

// Every lead other than Dummy10M counts as the 10 kΩ dummy, so callers check for External first.
double ohms(CellLead lead) {
    return lead == CellLead::Dummy10M ? k_dummy_10m_ohm : k_dummy_10k_ohm;
}

// The galvanostat's range resistor: its setting (0.1 mV units) over this gives the current.
double range_ohm(int range) {
    static const double table[] = {1e8, 1e6, 1e4, 1e3, 1e2};
    // The range is clamped to 0..4, so a setting outside that uses the nearest end of the table.
    return table[std::clamp(range, 0, 4)];
}

} // namespace

// ---------------------------------------------------------------- construction

Instrument::Instrument() : Instrument(Options{}) {}

Instrument::Instrument(ClockMode clock)
    : Instrument([clock] {
          Options o;
          o.clock = clock;
          return o;
      }()) {}

Instrument::Instrument(const Options& options) : options_(options), clock_(options.clock) {
    // A zero vendor id or a zero packet size counts as unset.
    if (options_.vendor_id == 0) options_.vendor_id = tunvex::k_vendor_id;
    if (options_.samples_per_packet == 0) options_.samples_per_packet = 1;
    epoch_ = std::chrono::steady_clock::now();
    // The cells are built after the reset so each channel's model time starts at now_.
    reset_locked();
    rebuild_cells_locked();
}

Instrument::~Instrument() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // closing_ is set under the lock and then announced, so watch_holds cannot miss it between
        // its check and its wait; the join comes before any member is destroyed.
        closing_ = true;
    }
    changed_.notify_all();
    if (hold_watch_.joinable()) hold_watch_.join();
}

// Body of the hold-watcher thread: with a timed hold it sleeps until the hold ends or something
// changes, then settles it; otherwise it waits for any change, until closing_.
void Instrument::watch_holds() {
    std::unique_lock<std::mutex> hold(mutex_);
    while (!closing_) {
        if (held_ && held_->until) {
            changed_.wait_until(hold, *held_->until);
            settle_held_locked();
        } else {
            changed_.wait(hold);
        }
    }
}

// Clears what a power cycle clears; the history, injected faults, firmware version and plug-in
// count survive. Clearing queue_ drops every pending action.
void Instrument::reset_locked() {
    for (int c = 0; c < 2; ++c) {
        Channel fresh;
        fresh.model_time = now_;
        fresh.last_jump = now_;
        ch_[c] = std::move(fresh);
    }
    galvanostat_ = false;
    input_ = 0;
    two_channels_ = false;
    follows_ = false;
    hcb9_engaged_ = false;
    relays_ = 0;
    stir_ = purge_ = ext_e_in_ = ext_i_out_ = lamp_ = false;
    knocks_ = 0;
    rde_rpm_ = 0;
    rde_purge_ = false;
    store_.clear();
    loaded_.reset();
    ++time_line_generation_;
    time_line_pending_ = 0;
    trigger_armed_ = false;
    armed_.reset();
    measurement_started_ = false;
    run_.reset();
    points_done_ = 0;
    multi_.reset();
    multi_running_ = false;
    queue_.clear();
    assembling_.clear();
    assembling_too_long_ = false;
}

// Only a Couple gets a DiffusionCell; other externals leave cell_ null, which advance_model and
// cell_current treat as no model. Model time restarts at now_ so a fresh cell is never stepped
// over time before it existed.
void Instrument::rebuild_cells_locked() {
    for (int c = 0; c < 2; ++c) {
        cell_[c].reset();
        if (model_.external == CellModel::External::Couple)
            cell_[c] = std::make_unique<DiffusionCell>(model_.couple);
        ch_[c].model_time = now_;
        ch_[c].last_jump = now_;
    }
}

// ---------------------------------------------------------------- clock

Nanos Instrument::real_now_locked() const {
    const auto real = std::chrono::steady_clock::now() - epoch_;
    // With scale 10, one real second advances the virtual clock by ten seconds.
    const double ns = std::chrono::duration<double, std::nano>(real).count() * scale_;
    return epoch_virtual_ + static_cast<Nanos>(ns);
}

void Instrument::catch_up_locked() {
    // The max keeps virtual time from going back when advance or advance_to has moved it ahead; in
    // manual mode only explicit advances move time.
    if (clock_ == ClockMode::RealTime) run_until_locked(std::max(now_, real_now_locked()));
}

void Instrument::schedule(Nanos time, std::function<void()> action) {
    // Times in the past run at now_, and order_ breaks ties so actions due at one instant run in
    // the order scheduled.
    queue_.push_back(Scheduled{std::max(time, now_), order_++, std::move(action)});
    // The comparator makes the heap a min-heap on (time, order).
    std::push_heap(queue_.begin(), queue_.end(), [](const Scheduled& a, const Scheduled& b) {
        return a.time != b.time ? a.time > b.time : a.order > b.order;
    });
}

void Instrument::run_until_locked(Nanos time) {
    auto later = [](const Scheduled& a, const Scheduled& b) {
        return a.time != b.time ? a.time > b.time : a.order > b.order;
    };
    while (!queue_.empty() && queue_.front().time <= time) {
        std::pop_heap(queue_.begin(), queue_.end(), later);
        Scheduled next = std::move(queue_.back());
        queue_.pop_back();
        // Models are stepped to the action's time before it runs, so it changes the cell from that
        // instant; actions may schedule more at the same time, which this loop still picks up.
        advance_models(next.time);
        now_ = std::max(now_, next.time);
        next.action();
    }
    // Time reaches the target even when no action is due.
    now_ = std::max(now_, time);
}

void Instrument::set_clock_mode(ClockMode mode) {
    std::lock_guard<std::mutex> hold(mutex_);
    catch_up_locked();
    clock_ = mode;
    // Re-basing the real clock at the current virtual time keeps the switch from jumping the
    // clock.
    epoch_ = std::chrono::steady_clock::now();
    epoch_virtual_ = now_;
}

ClockMode Instrument::clock_mode() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return clock_;
}

void Instrument::set_time_scale(double scale) {
    std::lock_guard<std::mutex> hold(mutex_);
    catch_up_locked();
    // A zero or negative scale falls back to 1.
    scale_ = scale > 0 ? scale : 1.0;
    epoch_ = std::chrono::steady_clock::now();
    epoch_virtual_ = now_;
}

Nanos Instrument::now() {
    std::lock_guard<std::mutex> hold(mutex_);
    catch_up_locked();
    return now_;
}

void Instrument::advance(Nanos duration) {
    std::lock_guard<std::mutex> hold(mutex_);
    catch_up_locked();
    const Nanos target = now_ + std::max<Nanos>(duration, 0);
    run_until_locked(target);
    // Shifting the virtual epoch by the same amount keeps the real-time clock ahead by that span;
    // otherwise catch-up would hold now_ still until the steady clock caught up.
    if (clock_ == ClockMode::RealTime) epoch_virtual_ += std::max<Nanos>(duration, 0);
    changed_.notify_all();
}

void Instrument::advance_to(Nanos time) {
    std::lock_guard<std::mutex> hold(mutex_);
    catch_up_locked();
    // A time at or before now_ changes nothing.
    if (time <= now_) return;
    if (clock_ == ClockMode::RealTime) epoch_virtual_ += time - now_;
    run_until_locked(time);
    changed_.notify_all();
}

Nanos Instrument::run_until_idle(Nanos limit) {
    std::lock_guard<std::mutex> hold(mutex_);
    catch_up_locked();
    const Nanos start = now_;
    const Nanos end = now_ + std::max<Nanos>(limit, 0);
    // Runs the due actions one instant at a time; time ends at the last action run, not at now_ +
    // limit, and that time is returned.
    while (!queue_.empty() && queue_.front().time <= end)
        run_until_locked(queue_.front().time);
    if (clock_ == ClockMode::RealTime) epoch_virtual_ += now_ - start;
    changed_.notify_all();
    return now_;
}

bool Instrument::wait_until_delivered(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> hold(mutex_);
    // True once every queued report has been read or the link closed; false on timeout.
    return changed_.wait_for(hold, timeout, [&] { return out_.empty() || !open_; });
}

// ---------------------------------------------------------------- configuration

void Instrument::set_cell_model(const CellModel& model) {
    std::lock_guard<std::mutex> hold(mutex_);
    // The old model is stepped to now_ before it is replaced.
    catch_up_locked();
    model_ = model;
    rebuild_cells_locked();
}

CellModel Instrument::cell_model() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return model_;
}

void Instrument::set_firmware_version(const std::string& version) {
    std::lock_guard<std::mutex> hold(mutex_);
    version_ = version;
}

void Instrument::set_version_after_reprogram(const std::string& version) {
    std::lock_guard<std::mutex> hold(mutex_);
    version_after_reprogram_ = version;
}

void Instrument::set_reprogram_time(Nanos duration) {
    std::lock_guard<std::mutex> hold(mutex_);
    reprogram_time_ = std::max<Nanos>(duration, 0);
}

void Instrument::delay_version_reply(Nanos delay) {
    std::lock_guard<std::mutex> hold(mutex_);
    version_reply_delay_ = std::max<Nanos>(delay, 0);
}

void Instrument::lose_version_replies(int count) {
    std::lock_guard<std::mutex> hold(mutex_);
    version_replies_lost_ = std::max(count, 0);
}

void Instrument::set_second_board(bool present) {
    std::lock_guard<std::mutex> hold(mutex_);
    second_board_ = present;
}

void Instrument::set_accessory_present(uint8_t accessory, bool present) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (accessory == k_accessory_hcb9) {
        hcb9_present_ = present;
        // Removing the accessory disengages it too.
        if (!present) hcb9_engaged_ = false;
    }
    if (accessory == k_accessory_rde) rde_present_ = present;
}

void Instrument::set_ir_result(std::optional<IrResult> result) {
    std::lock_guard<std::mutex> hold(mutex_);
    ir_override_ = result;
}

void Instrument::set_packet_size(size_t samples, Nanos interval) {
    std::lock_guard<std::mutex> hold(mutex_);
    options_.samples_per_packet = std::max<size_t>(samples, 1);
    options_.packet_interval = std::max<Nanos>(interval, 0);
}

// ---------------------------------------------------------------- messages on request

void Instrument::send_trigger_start() {
    std::lock_guard<std::mutex> hold(mutex_);
    catch_up_locked();
    send_out(trigger_message(true));
    // An armed time line starts at the trigger, after the trigger message, and entries with offset
    // 0 run before this returns.
    if (trigger_armed_) {
        trigger_armed_ = false;
        go_time_line(false);
        run_until_locked(now_);
    }
}

void Instrument::send_trigger_stop() {
    std::lock_guard<std::mutex> hold(mutex_);
    catch_up_locked();
    send_out(trigger_message(false));
}

void Instrument::send_error(uint8_t number, const std::string& text) {
    std::lock_guard<std::mutex> hold(mutex_);
    catch_up_locked();
    send_out(error_message(number, text));
}

void Instrument::send_message(const Message& message) {
    std::lock_guard<std::mutex> hold(mutex_);
    catch_up_locked();
    // An empty message is ignored.
    if (!message.empty()) send_out(message);
}

// ---------------------------------------------------------------- faults

void Instrument::set_handshake_fault(HandshakeFault fault) {
    std::lock_guard<std::mutex> hold(mutex_);
    handshake_fault_ = fault;
}

void Instrument::set_write_fault(WriteFault fault, int reports, int after_reports,
                                 std::chrono::milliseconds hold_time) {
    std::lock_guard<std::mutex> hold(mutex_);
    // A pending hold is settled with its own outcome before the fault changes.
    end_hold_locked();
    write_fault_ = fault;
    write_fault_reports_ = reports;
    write_fault_after_ = std::max(after_reports, 0);
    write_fault_hold_ = hold_time;
    changed_.notify_all();
}

void Instrument::fault_data_packet(PacketFault fault, int skip, size_t keep) {
    std::lock_guard<std::mutex> hold(mutex_);
    // The fault is keyed by absolute packet number: skip 0 hits the next data packet sent.
    packet_faults_.push_back(PacketFaultAt{fault, data_packets_ + std::max(skip, 0), keep});
}

void Instrument::set_upload_fault(UploadFault fault, int after_lines, int count,
                                  std::chrono::milliseconds hold_time) {
    std::lock_guard<std::mutex> hold(mutex_);
    upload_fault_ = fault;
    upload_fault_after_ = std::max(after_lines, 0);
    upload_fault_count_ = count;
    upload_fault_hold_ = hold_time;
    // With no lines to wait for, Busy or Stall arms now; Refuse is applied per line in
    // take_firmware_line.
    if (upload_fault_after_ == 0) arm_upload_fault();
}

void Instrument::withhold_event(uint8_t event, bool withhold) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (withhold)
        withheld_.insert(event);
    else
        withheld_.erase(event);
}

void Instrument::delay_event(uint8_t event, Nanos delay) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (delay > 0)
        delayed_[event] = delay;
    else
        delayed_.erase(event);
}

void Instrument::vanish() {
    std::lock_guard<std::mutex> hold(mutex_);
    vanish_locked(true);
}

void Instrument::vanish_after_data_packets(int count) {
    std::lock_guard<std::mutex> hold(mutex_);
    // With 5 packets sent and count 2, packets 5 and 6 go out and the device vanishes after the
    // second; count 0 vanishes now but leaves queued reports readable.
    vanish_at_packet_ = data_packets_ + std::max(count, 0);
    if (count <= 0) vanish_locked(false);
}

void Instrument::vanish_locked(bool drop_queued) {
    if (!vanished_) ++plug_ins_; // what comes back is a new plug-in
    vanished_ = true;
    // A report the system still held for it is gone with it: its verdict is "dropped".
    if (held_) {
        held_->fate->settle(tunvex::Report_Fate::State::Dropped);
        held_.reset();
    }
    // Any pending vanish-after-packets is cancelled.
    vanish_at_packet_ = -1;
    // Without dropping, link_read still returns the reports already queued before it reports -1.
    if (drop_queued) out_.clear();
    changed_.notify_all();
}

void Instrument::reattach() {
    std::lock_guard<std::mutex> hold(mutex_);
    catch_up_locked();
    vanished_ = false;
    vanish_at_packet_ = -1;
    // Coming back behaves as a power cycle: state reset and fresh cells.
    reset_locked();
    rebuild_cells_locked();
    changed_.notify_all();
}

// The version reply delay and losses, the IR result override and the packet size are left as set.
void Instrument::clear_faults() {
    std::lock_guard<std::mutex> hold(mutex_);
    handshake_fault_ = HandshakeFault::None;
    end_hold_locked();
    write_fault_ = WriteFault::None;
    packet_faults_.clear();
    withheld_.clear();
    delayed_.clear();
    vanish_at_packet_ = -1;
    upload_fault_ = UploadFault::None;
    changed_.notify_all();
}

// ---------------------------------------------------------------- inspection

std::vector<Record> Instrument::received() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return received_;
}

std::vector<ProtocolError> Instrument::protocol_errors() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return errors_;
}

std::vector<Message> Instrument::sent() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return std::vector<Message>(sent_.begin(), sent_.end());
}

std::vector<FirmwareLine> Instrument::firmware_lines() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return firmware_lines_;
}

int64_t Instrument::data_packets_sent() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return data_packets_;
}

void Instrument::clear_history() {
    std::lock_guard<std::mutex> hold(mutex_);
    received_.clear();
    errors_.clear();
    sent_.clear();
    firmware_lines_.clear();
}

InstrumentState Instrument::state() {
    std::lock_guard<std::mutex> hold(mutex_);
    catch_up_locked();
    settle_held_locked();
    advance_models(now_);
    InstrumentState s;
    s.now = now_;
    for (int c = 0; c < 2; ++c) {
        const Channel& ch = ch_[c];
        ChannelState& o = s.channel[c];
        o.applied_mv = applied_mv(c, now_);
        o.potential_mv = cell_potential(c, now_);
        o.current_a = cell_current(c, now_);
        o.cell_on = ch.cell_on;
        o.lead = ch.lead;
        o.full_scale_a = full_scale(c);
        o.gain1 = ch.gain1;
        o.gain2 = ch.gain2;
        o.gain3 = ch.gain3;
        o.filter_m = ch.filter_m;
        o.filter_e = ch.filter_e;
        o.galvanostat_range = ch.range;
        // Only the base wave counts; a modulation alone never exists, since start_wave adds one
        // only on a running base.
        o.waveform_running = ch.base && !ch.base->finished(now_);
    }
    s.galvanostat = galvanostat_;
    s.converter_input = input_;
    s.two_channels = two_channels_;
    s.second_follows_first = follows_;
    s.hcb9_engaged = hcb9_engaged_;
    s.relays = relays_;
    s.stir = stir_;
    s.purge = purge_;
    s.external_e_in = ext_e_in_;
    s.external_i_out = ext_i_out_;
    s.overload_lamp = lamp_;
    s.knocks = knocks_;
    s.rde_rpm = rde_rpm_;
    s.rde_purge = rde_purge_;
    s.time_line_loaded = loaded_.has_value();
    s.time_line_entries_pending = time_line_pending_;
    s.waiting_for_trigger = trigger_armed_;
    s.acquiring = run_.has_value();
    // During a run the run's point counter; afterwards the count the run reached.
    s.points_done = run_ ? run_->point : points_done_;
    s.firmware_version = version_;
    s.reprograms = reprograms_;
    s.firmware_lines = firmware_lines_.size();
    return s;
}

// ---------------------------------------------------------------- channels and the cell

int32_t Instrument::setpoint(int c, Nanos t) const {
    // Channel 1 mirrors channel 0 when two channels run and the second follows the first.
    if (c == 1 && two_channels_ && follows_) return setpoint(0, t);
    const Channel& ch = ch_[c];
    int32_t main = ch.base ? ch.base->at(t).level : ch.main;
    if (ch.modulation && !ch.modulation->finished(t)) {
        const WaveRun::Point p = ch.modulation->at(t);
        // A flagged modulation point adds to the base level, an unflagged one replaces it; e.g.
        // base 1000 with flagged 500 gives 1500, then the offset is added.
        main = p.flag ? main + p.level : p.level;
    }
    return main + ch.offset;
}

double Instrument::applied_mv(int c, Nanos t) const {
    // Setpoints are in 0.1 mV units.
    return setpoint(c, t) * 0.1;
}

double Instrument::applied_a(int c, Nanos t) const {
    // The galvanostat's setting counts reduction (cathodic) current as positive, as the
    // instrument's current readings do; the cell's current is anodic positive.
    return -setpoint(c, t) * 1e-4 / range_ohm(ch_[c].range);
}

bool Instrument::connected(int c) const {
    // A multi-channel run connects both channels whatever their switches.
    return (ch_[c].cell_on && !ch_[c].open_circuit) || multi_running_;
}

double Instrument::full_scale(int c) const {
    const Channel& ch = ch_[c];
    // 10 × gain1 × 10^gain2 / gain3, with gain3 taken as at least 1; an engaged HCB9 multiplies it
    // by 1000. reading maps this current to half the count range.
    const double fs = 10.0 * ch.gain1 * std::pow(10.0, ch.gain2) / std::max<int>(ch.gain3, 1);
    return hcb9_engaged_ ? fs * 1000.0 : fs;
}

double Instrument::cell_current(int c, Nanos t) const {
    // The galvanostat forces its current except during a multi-channel run, which is always
    // potentiostatic.
    if (galvanostat_ && !multi_running_) return applied_a(c, t);
    const double e = applied_mv(c, t);
    const Channel& ch = ch_[c];
    // Dummy leads follow Ohm's law, mV to V.
    if (ch.lead != CellLead::External) return e * 1e-3 / ohms(ch.lead);
    if (!connected(c)) return 0;
    switch (model_.external) {
    case CellModel::External::Couple:
        return cell_[c] ? cell_[c]->current_a(e) : 0;
    case CellModel::External::Resistor:
        return e * 1e-3 / std::max(model_.external_resistance_ohm, 1e-9);
    case CellModel::External::Open:
        return 0;
    }
    return 0;
}

double Instrument::cell_potential(int c, Nanos t) const {
    const Channel& ch = ch_[c];
    if (galvanostat_ && !multi_running_) {
        const double i = applied_a(c, t);
        if (ch.lead != CellLead::External) return i * ohms(ch.lead) * 1e3;
        switch (model_.external) {
        case CellModel::External::Couple:
            return cell_[c] ? cell_[c]->potential_mv() : 0;
        case CellModel::External::Resistor:
            return i * model_.external_resistance_ohm * 1e3;
        case CellModel::External::Open:
            // An open circuit cannot pass a forced current, so any nonzero current drives the
            // potential to compliance with its sign.
            return i == 0 ? 0 : std::copysign(k_compliance_mv, i);
        }
        return 0;
    }
    // A connected potentiostat holds the applied potential; a disconnected couple shows its
    // open-circuit value.
    if (ch.lead != CellLead::External || connected(c)) return applied_mv(c, t);
    if (model_.external == CellModel::External::Couple && cell_[c])
        return cell_[c]->rest_potential_mv();
    return 0;
}

double Instrument::reading(int c, Nanos t, int width, bool multi) const {
    // Full scale maps to half the count range and the clamp allows twice that: ±65535 for 16 bits.
    const double half = width == 24 ? 8388607.5 : 32767.5;
    double v = 0;
    // input_ 0 reads current, 1 the cell potential, any other value the external input.
    if (multi || input_ == 0) {
        const double fs = multi ? (multi_ ? multi_->full_scale_a : 0) : full_scale(c);
        const double i = cell_current(c, t);
        // Reduction current counts positive; the multi-channel board counts the other way.
        v = (multi ? i : -i) / fs * half;
    } else {
        // With gain3 2 the range is 5000 mV, so 2500 mV reads 16383.75 counts at 16 bits.
        const double range_mv = 10000.0 / std::max<int>(ch_[c].gain3, 1);
        const double e = input_ == 1 ? cell_potential(c, t) : model_.external_input_mv;
        v = e / range_mv * half;
    }
    // A NaN (e.g. from a zero full scale) reads 0.
    if (std::isnan(v)) return 0;
    return std::clamp(v, -2 * half, 2 * half);
}

Nanos Instrument::next_change(int c, Nanos t) const {
    // A following channel changes when channel 0 does.
    const Channel& ch = ch_[(c == 1 && two_channels_ && follows_) ? 0 : c];
    Nanos next = k_forever;
    for (const auto* run : {&ch.base, &ch.modulation})
        if (*run && !(*run)->finished(t)) next = std::min(next, (*run)->at(t).next);
    return next;
}

void Instrument::advance_models(Nanos to) {
    advance_model(0, to);
    advance_model(1, to);
}

void Instrument::advance_model(int c, Nanos to) {
    Channel& ch = ch_[c];
    DiffusionCell* cell = cell_[c].get();
    // With no model, or nothing to do, the model time still moves so later steps start here.
    if (!cell || to <= ch.model_time) {
        ch.model_time = std::max(ch.model_time, to);
        return;
    }
    // The galvanostat forces current even with the cell switch open, so it counts as active.
    const bool active = ch.lead == CellLead::External && (galvanostat_ || connected(c));
    Nanos t = ch.model_time;
    if (stir_) {
        // The stirrer sweeps the diffusion layer away: the solution at the electrode is the
        // bulk solution for as long as it turns.
        cell->reset();
        ch.model_time = to;
        ch.last_jump = to;
        return;
    }
    if (!active) {
        // At open circuit the solution only relaxes: long steps do.
        while (t < to) {
            const Nanos dt = std::min(to - t, k_model_step_idle);
            cell->step_open(dt * 1e-9);
            t += dt;
        }
        ch.model_time = to;
        ch.last_jump = to;
        return;
    }
    while (t < to) {
        Nanos dt =
            std::min(to - t, std::max(k_microsecond, std::max<Nanos>(t - ch.last_jump, 0) / 5));
        dt = std::min(dt, k_model_step_max);
        const Nanos change = next_change(c, t);
        // Steps end at the next waveform change, so each step sees a single level.
        if (change > t) dt = std::min(dt, change - t);
        dt = std::max<Nanos>(dt, 1);
        const Nanos end = t + dt;
        const double seconds = dt * 1e-9;
        // Backward Euler uses the level at the step's end.
        const int32_t level = setpoint(c, end);
        if (std::abs(level - ch.last_level) >= k_jump_level) ch.last_jump = end;
        ch.last_level = level;
        if (galvanostat_ && !multi_running_)
            cell->step_current(seconds, applied_a(c, end));
        else
            cell->step_potential(seconds, applied_mv(c, end));
        t = end;
    }
    ch.model_time = to;
}

void Instrument::mark_jump() {
    for (Channel& ch : ch_)
        ch.last_jump = now_;
}

void Instrument::hold_waves(int c) {
    Channel& ch = ch_[c];
    if (ch.base || ch.modulation) {
        // Freezes the output at its present value: main is set so main + offset equals the current
        // setpoint, narrowed to int16.
        ch.main = static_cast<int16_t>(setpoint(c, now_) - ch.offset);
        ch.base.reset();
        ch.modulation.reset();
        ch.last_jump = now_;
    }
}

// ---------------------------------------------------------------- records

void Instrument::error_locked(const std::string& what) {
    ProtocolError e;
    // The index from 0 of the message being handled.
    e.message_number = messages_received_ == 0 ? 0 : messages_received_ - 1;
    if (current_message_) e.message = *current_message_;
    e.what = what;
    errors_.push_back(std::move(e));
}

void Instrument::receive_locked(const Message& message) {
    ++messages_received_;
    // Points at the caller's message only during this call; it is cleared on each exit so
    // error_locked never reads a stale one.
    current_message_ = &message;
    Record record;
    std::string error;
    if (!decode_message(message, record, error)) {
        error_locked(error);
        current_message_ = nullptr;
        return;
    }
    // Models catch up under the old levels before the record changes anything.
    advance_models(now_);
    switch (record.kind) {
    case RecordKind::Handshake: {
        const uint8_t number = static_cast<uint8_t>(options_.device_number);
        switch (handshake_fault_) {
        case HandshakeFault::None:
            send_out(Message{k_code_handshake, number});
            break;
        case HandshakeFault::WrongNumber:
            send_out(Message{k_code_handshake, static_cast<uint8_t>(number + 1)});
            break;
        case HandshakeFault::WrongLength:
            send_out(Message{k_code_handshake, number, 0});
            break;
        case HandshakeFault::WrongCommand:
            send_out(Message{static_cast<uint8_t>(k_code_handshake + 1), number});
            break;
        case HandshakeFault::Silent:
            break;
        }
        break;
    }
    case RecordKind::FirmwareRequest:
        // Lost replies are used up first; only then does a delay apply.
        if (version_replies_lost_ > 0)
            --version_replies_lost_;
        else if (version_reply_delay_ > 0)
            schedule(now_ + version_reply_delay_,
                     [this] { send_out(firmware_version_message(version_, second_board_)); });
        else
            send_out(firmware_version_message(version_, second_board_));
        break;
    case RecordKind::Operations:
        execute(std::get<OperationList>(record.body));
        break;
    case RecordKind::TimeLineLoad:
        loaded_ = std::get<TimeLine>(record.body);
        break;
    case RecordKind::Waveform: {
        const Waveform& w = std::get<Waveform>(record.body);
        // Stored by pair: a later record with the same pair replaces the earlier one, of any kind.
        store_[w.pair] = w;
        break;
    }
    case RecordKind::Acquisition: {
        const Acquisition& a = std::get<Acquisition>(record.body);
        store_[a.pair] = a;
        break;
    }
    case RecordKind::StoredList: {
        const StoredList& s = std::get<StoredList>(record.body);
        store_[s.pair] = s;
        break;
    }
    case RecordKind::IrTest: {
        const IrTest& test = std::get<IrTest>(record.body);
        const IrResult result = ir_override_ ? *ir_override_ : ir_result_for(test);
        // connection + average × (measurement + pulse) ms, at least 1 ms: 10, 4, 5 and 1 give 34
        // ms.
        const Nanos delay =
            std::max<Nanos>(k_millisecond, (test.connection_delay_ms +
                                            std::max<int>(test.average, 1) *
                                                (test.measurement_delay_ms + test.pulse_ms)) *
                                               k_millisecond);
        schedule(now_ + delay, [this, result] { send_out(ir_result_message(result)); });
        break;
    }
    case RecordKind::MultiSetup:
        multi_ = std::get<MultiSetup>(record.body);
        break;
    case RecordKind::MultiSetupRaw:
        break;
    case RecordKind::MultiRun:
        start_multi_run();
        break;
    case RecordKind::FirmwareLine:
        take_firmware_line(std::get<FirmwareLine>(record.body));
        break;
    case RecordKind::Reprogram:
        reprogram();
        break;
    }
    received_.push_back(std::move(record));
    // What the record started at this very moment happens now.
    run_until_locked(now_);
    current_message_ = nullptr;
}

namespace {

// The updater reads an error's text from byte 2 on: the number, a zero, the text.
Message firmware_error(const std::string& text) {
    return error_message(k_error_firmware, std::string(1, '\0') + text);
}

} // namespace

void Instrument::take_firmware_line(const FirmwareLine& line) {
    // The first line after a closed image or during reprogramming starts a new upload.
    if (image_closed_ || reprogramming_) {
        // A new upload begins.
        firmware_lines_.clear();
        image_closed_ = false;
        upload_refused_ = false;
    }
    // A negative count refuses every line; upload_refused_ makes the next reprogram refuse the
    // image.
    if (upload_fault_ == UploadFault::Refuse && upload_fault_after_ == 0 &&
        upload_fault_count_ != 0) {
        if (upload_fault_count_ > 0) --upload_fault_count_;
        upload_refused_ = true;
        send_out(firmware_error("Firmware line refused"));
        return;
    }
    firmware_lines_.push_back(line);
    // Counts lines down and arms Busy or Stall when the count reaches 0.
    if (upload_fault_after_ > 0 && --upload_fault_after_ == 0) arm_upload_fault();
}

// Busy and Stall act on the link's reports from the next one on.
void Instrument::arm_upload_fault() {
    if (upload_fault_ != UploadFault::Busy && upload_fault_ != UploadFault::Stall) return;
    // The upload fault becomes a write fault once and is then cleared.
    write_fault_ = upload_fault_ == UploadFault::Busy ? WriteFault::Refuse : WriteFault::Stall;
    write_fault_reports_ = upload_fault_count_;
    write_fault_after_ = 0;
    write_fault_hold_ = upload_fault_hold_;
    upload_fault_ = UploadFault::None;
}

void Instrument::reprogram() {
    const bool loaded = !firmware_lines_.empty() && !image_closed_;
    if (!loaded) error_locked("reprogram request without firmware lines");
    // An image counts as complete only when its last line has type 7, 8 or 9.
    const bool terminated =
        loaded && firmware_lines_.back().type >= 7 && firmware_lines_.back().type <= 9;
    if (!terminated || upload_refused_ || reprogramming_) {
        // The image is dropped: the next line begins a new upload.
        image_closed_ = true;
        send_out(firmware_error("Reprogram refused: no complete firmware"));
        return;
    }
    image_closed_ = true;
    // With no later version set, the version stays the same.
    const std::string next = version_after_reprogram_.empty() ? version_ : version_after_reprogram_;
    // With no reprogram time the change is immediate and the device stays present.
    if (reprogram_time_ == 0) {
        ++reprograms_;
        version_ = next;
        return;
    }
    // Off the bus while the new firmware is written; back as after a power cycle.
    reprogramming_ = true;
    // The reset empties the queue, so the completion scheduled below is the only pending action;
    // vanish_locked bumps plug_ins_, so the device returns as a new plug-in.
    reset_locked();
    vanish_locked(true);
    schedule(now_ + reprogram_time_, [this, next] {
        ++reprograms_;
        version_ = next;
        reprogramming_ = false;
        vanished_ = false;
        reset_locked();
        rebuild_cells_locked();
        changed_.notify_all();
    });
}

bool Instrument::channel_ok(const Operation& op, int limit) {
    // args[0] is the channel; 1 allows two channels, operation 86 passes 3 but changes leads only
    // on 0 and 1.
    if (op.args[0] <= limit) return true;
    error_locked("operation " + std::to_string(op.code) + " on channel " +
                 std::to_string(op.args[0]));
    return false;
}

void Instrument::execute(const OperationList& list) {
    // Purge (33) and stir (32) come in two senses, as the program's records are laid out: a
    // list of that one operation ("Set_Purge", "Set_Stir", sent at shutdown) switches on
    // with 1; within a longer list ("Set_Purge_and_Stir", the initial conditions, the stop
    // lists) 0 is on and 1 off.
    const bool lone_operation = list.operations.size() == 1;
    auto line_on = [lone_operation](uint8_t arg) { return lone_operation ? arg != 0 : arg == 0; };
    for (const Operation& op : list.operations) {
        const uint8_t* a = op.args.data();
        switch (op.code) {
        case 7:
            if (!channel_ok(op, 1)) break;
            ch_[a[0]].base.reset();
            ch_[a[0]].modulation.reset();
            // A fixed level cancels any running waves on that channel.
            ch_[a[0]].main = op.word(1);
            mark_jump();
            break;
        case 9:
            if (!channel_ok(op, 1)) break;
            ch_[a[0]].offset = op.word(1);
            mark_jump();
            break;
        case 12:
            if (!channel_ok(op, 1)) break;
            ch_[a[0]].filter_m = a[1];
            ch_[a[0]].filter_e = static_cast<int8_t>(a[2]);
            break;
        case 14:
            if (channel_ok(op, 1)) ch_[a[0]].gain3 = a[1];
            break;
        case 82:
            // A channel's working-electrode lead (the electrolysis and galvanostat cell-on
            // lists use it instead of the cell switch 68).
            if (!channel_ok(op, 1)) break;
            ch_[a[0]].cell_on = a[1] != 0;
            mark_jump();
            break;
        case 18:
            // The working-electrode switch (the electrolysis and galvanostat cell-on lists)
            // closes the current path.
            if (channel_ok(op, 1)) ch_[a[0]].open_circuit = false;
            // mark_jump runs even when the channel is rejected.
            mark_jump();
            break;
        case 19:
            // The electrode relay: the open-circuit lists sense the electrode without
            // letting current through it.
            if (channel_ok(op, 1)) ch_[a[0]].open_circuit = true;
            mark_jump();
            break;
        case 20:
        case 23:
        case 51:
        case 93:
            channel_ok(op, 1);
            break;
        case 25:
            if (!channel_ok(op, 1)) break;
            ch_[a[0]].gain1 = a[1];
            ch_[a[0]].gain2 = static_cast<int8_t>(a[2]);
            break;
        case 32:
            // Catch the cell up under the old state before the stirrer changes it.
            advance_models(now_);
            stir_ = line_on(a[0]);
            break;
        case 33:
            purge_ = line_on(a[0]);
            break;
        case 34:
            abort_all();
            break;
        case 38:
            hold_waves(0);
            hold_waves(1);
            break;
        case 44:
            ext_i_out_ = true;
            break;
        case 45:
            ext_i_out_ = false;
            break;
        case 49:
            lamp_ = true;
            break;
        case 56:
            measurement_started_ = true;
            if (armed_) {
                const Acquisition acquisition = *armed_;
                armed_.reset();
                // An acquisition armed by the time line starts with this operation.
                start_acquisition(acquisition, false);
            }
            break;
        case 58:
            stop_acquisition();
            break;
        case 68:
            // Bit 0 switches channel 0, bit 1 channel 1: 3 switches both on.
            ch_[0].cell_on = (a[0] & 1) != 0;
            ch_[1].cell_on = (a[0] & 2) != 0;
            // Switching a channel's cell on closes its current path.
            if (ch_[0].cell_on) ch_[0].open_circuit = false;
            if (ch_[1].cell_on) ch_[1].open_circuit = false;
            mark_jump();
            break;
        case 70:
            go_time_line(false);
            break;
        case 72:
            relays_ = a[0];
            break;
        case 75:
            ext_e_in_ = true;
            break;
        case 76:
            ext_e_in_ = false;
            break;
        case 78:
            input_ = a[0];
            break;
        case 79:
            galvanostat_ = true;
            mark_jump();
            break;
        case 80:
            galvanostat_ = false;
            mark_jump();
            break;
        case 81:
            if (!channel_ok(op, 1)) break;
            ch_[a[0]].range = a[1];
            mark_jump();
            break;
        case 83:
            follows_ = true;
            break;
        case 84:
            follows_ = false;
            break;
        case 86:
            if (!channel_ok(op, 3)) break;
            // a[1] 0 selects the external cell, otherwise a[2] picks the dummy.
            if (a[0] <= 1)
                ch_[a[0]].lead = a[1] == 0   ? CellLead::External
                                 : a[2] == 0 ? CellLead::Dummy10M
                                             : CellLead::Dummy10k;
            mark_jump();
            break;
        case 87:
            ++knocks_;
            break;
        case 88:
            send_event(a[0]);
            break;
        case 90:
            go_time_line(true);
            break;
        case 95:
            // Two channels run only when the argument is 3.
            two_channels_ = a[0] == 3;
            break;
        case 96: {
            // A little-endian word: a[1] + 256·a[2].
            const int word = a[1] | a[2] << 8;
            if (a[0] == k_accessory_hcb9) hcb9_engaged_ = hcb9_present_ && word == 171;
            if (a[0] == 6) rde_rpm_ = static_cast<int>(std::nearbyint(word * 2.5));
            if (a[0] == 7) rde_purge_ = word == 0;
            break;
        }
        case 97:
            send_out(accessory_answer(a[0], (a[0] == k_accessory_hcb9 && hcb9_present_) ||
                                                (a[0] == k_accessory_rde && rde_present_)));
            break;
        default:
            break; // switches and set-ups the model does not need
        }
    }
}

void Instrument::go_time_line(bool on_trigger) {
    if (!loaded_) {
        error_locked("time line started with none loaded");
        return;
    }
    // A new start replaces what is left of an earlier time line.
    const uint64_t generation = ++time_line_generation_;
    time_line_pending_ = 0;
    // Armed only; send_trigger_start starts it.
    if (on_trigger) {
        trigger_armed_ = true;
        return;
    }
    trigger_armed_ = false;
    for (const TimeLineEntry& entry : loaded_->entries) {
        ++time_line_pending_;
        // Each entry runs at its offset from now; the generation check drops entries of a time
        // line replaced or aborted since, and pending counts those not yet run.
        schedule(now_ + entry.start.nanos(), [this, generation, entry] {
            if (generation != time_line_generation_) return;
            --time_line_pending_;
            run_entry(entry);
        });
    }
}

void Instrument::run_entry(const TimeLineEntry& entry) {
    auto it = store_.find(entry.pair);
    if (it == store_.end()) {
        error_locked("time line entry (" + std::to_string(entry.pair.first) + ", " +
                     std::to_string(entry.pair.second) + ") names nothing stored");
        return;
    }
    // Whichever kind is stored at the pair runs.
    if (const auto* w = std::get_if<Waveform>(&it->second)) start_wave(*w);
    if (const auto* a = std::get_if<Acquisition>(&it->second)) arm_acquisition(*a);
    if (const auto* s = std::get_if<StoredList>(&it->second)) execute(s->list);
}

void Instrument::start_wave(const Waveform& wave) {
    Channel& ch = ch_[0];
    // A wave started at the same instant as the running one rides on it (a pulse train
    // on its staircase); any other replaces it.
    if (ch.base && ch.base->start() == now_ && !ch.base->finished(now_)) {
        ch.modulation.emplace(wave, now_);
    } else {
        ch.base.emplace(wave, now_);
        ch.modulation.reset();
    }
    mark_jump();
}

void Instrument::arm_acquisition(const Acquisition& acquisition) {
    // Unless operation 56 has already started the measurement, the acquisition waits for it.
    if (measurement_started_) {
        start_acquisition(acquisition, false);
        return;
    }
    armed_ = acquisition;
}

void Instrument::start_acquisition(const Acquisition& acquisition, bool multi) {
    // A new acquisition stops a running one, flushing its pending samples.
    stop_acquisition();
    Run run;
    run.id = ++run_ids_;
    run.rec = acquisition;
    run.multi = multi;
    // 24-bit single-board runs read channel 0 only.
    run.dual = multi || (acquisition.width == 16 && two_channels_);
    run.points = acquisition.points();
    points_done_ = 0;
    // With no points or no phases nothing runs.
    if (run.points == 0 || acquisition.phases.empty()) return;
    run_ = std::move(run);
    if (!multi) measurement_started_ = true;
    begin_phase();
}

void Instrument::begin_phase() {
    Run& run = *run_;
    const Phase& phase = run.rec.phases[run.phase];
    // At least 1 µs, so a run always moves time on.
    const Nanos length = std::max(phase.time.nanos(), k_microsecond);
    const uint64_t id = run.id;
    // Only flagged phases take readings; the others just wait out their time.
    if (phase.flag) {
        const int readings = std::clamp<int>(phase.samples, 1, k_readings_max);
        run.sum1 = run.sum2 = 0;
        run.taken = 0;
        take_reading(readings);
        for (int j = 1; j < readings; ++j) {
            // j/readings of the phase, without overflowing on the longest phases.
            const Nanos at = length / readings * j + length % readings * j / readings;
            schedule(now_ + at, [this, id, readings] {
                // The id check drops readings of a run stopped or replaced since.
                if (run_ && run_->id == id) take_reading(readings);
            });
        }
    }
    schedule(now_ + length, [this, id] { end_phase(id); });
}

void Instrument::take_reading(int readings) {
    Run& run = *run_;
    const int width = run.rec.width;
    run.sum1 += reading(0, now_, width, run.multi);
    if (run.dual) run.sum2 += reading(1, now_, width, run.multi);
    if (++run.taken < readings) return;
    // The sample is complete with its last reading and goes out from then on.
    const double limit = width == 24 ? 8388607 : 32767;
    auto count = [&](double sum) {
        // The mean is rounded and clamped to the signed count range.
        return static_cast<int32_t>(std::clamp(std::nearbyint(sum / run.taken), -limit, limit));
    };
    push_sample(count(run.sum1), count(run.sum2));
}

void Instrument::end_phase(uint64_t id) {
    if (!run_ || run_->id != id) return;
    Run& run = *run_;
    // Phases wrap; a point is counted after its last phase, and the run stops at the point count.
    if (++run.phase == run.rec.phases.size()) {
        run.phase = 0;
        if (++run.point == run.points) {
            stop_acquisition();
            return;
        }
    }
    begin_phase();
}

void Instrument::push_sample(int32_t v1, int32_t v2) {
    Run& run = *run_;
    run.pending1.push_back(v1);
    if (run.dual) run.pending2.push_back(v2);
    const size_t layout_max = run.rec.width == 24
                                  ? (run.dual ? k_max_samples_24_dual : k_max_samples_24)
                                  : (run.dual ? k_max_samples_16_dual : k_max_samples_16);
    // A packet is full at the smaller of the configured size and what the layout holds.
    if (run.pending1.size() >= std::min(options_.samples_per_packet, layout_max)) {
        flush_packet();
        return;
    }
    // The first sample of a packet schedules a flush after packet_interval; the token cancels that
    // timer when the packet goes out earlier.
    if (run.pending1.size() == 1) {
        const uint64_t id = run.id;
        const uint64_t token = run.flush_token;
        schedule(now_ + options_.packet_interval, [this, id, token] {
            if (run_ && run_->id == id && run_->flush_token == token) flush_packet();
        });
    }
}

void Instrument::flush_packet() {
    Run& run = *run_;
    ++run.flush_token;
    if (run.pending1.empty()) return;
    Message packet =
        run.rec.width == 24
            ? data_packet_24(run.sequence, run.pending1, run.dual ? &run.pending2 : nullptr)
            : data_packet_16(run.next_index, run.pending1, run.dual ? &run.pending2 : nullptr);
    // The 16-bit index counts samples and wraps at 65536; the sequence counts packets.
    run.next_index = static_cast<uint16_t>(run.next_index + run.pending1.size());
    ++run.sequence;
    run.pending1.clear();
    run.pending2.clear();
    send_data(std::move(packet));
}

void Instrument::stop_acquisition() {
    armed_.reset();
    measurement_started_ = false;
    if (!run_) return;
    flush_packet();
    if (!run_) return;
    points_done_ = run_->point;
    if (run_->multi) multi_running_ = false;
    run_.reset();
}

void Instrument::abort_all() {
    // Cancels the time line, freezes both outputs at their present level and stops acquisition.
    ++time_line_generation_;
    time_line_pending_ = 0;
    trigger_armed_ = false;
    hold_waves(0);
    hold_waves(1);
    stop_acquisition();
}

void Instrument::start_multi_run() {
    if (!multi_) {
        error_locked("multi-channel run without its set-up");
        return;
    }
    // The period below divides by this rate.
    if (multi_->samples_per_minute == 0) {
        error_locked("multi-channel run at 0 samples per minute");
        return;
    }
    ++time_line_generation_;
    time_line_pending_ = 0;
    for (int c = 0; c < 2; ++c) {
        ch_[c].base.reset();
        ch_[c].modulation.reset();
        ch_[c].offset = 0;
    }
    ch_[0].main = multi_->e_ch1;
    ch_[1].main = multi_->e_ch2;
    follows_ = false;
    two_channels_ = true;
    galvanostat_ = false;
    Acquisition a;
    a.width = 24;
    // One sample per period on both channels, from the start to the time limit.
    const Nanos period = 60 * k_second / multi_->samples_per_minute;
    a.phases.push_back(
        Phase{1, TimePair{static_cast<uint32_t>(std::min<Nanos>(period, 0xFFFFFFFF)), -9},
              TimePair{}, 1});
    const uint64_t points =
        static_cast<uint64_t>(multi_->time_limit_s) * multi_->samples_per_minute / 60 + 1;
    a.count_word = static_cast<uint16_t>(std::min<uint64_t>(points, 65535));
    start_acquisition(a, true);
    // Set only if the run actually started.
    multi_running_ = run_.has_value();
    mark_jump();
}

IrResult Instrument::ir_result_for(const IrTest& test) const {
    const Channel& ch = ch_[0];
    double r = 0, c_uf = 0;
    if (ch.lead != CellLead::External)
        r = ohms(ch.lead);
    else if (model_.external == CellModel::External::Couple) {
        r = model_.solution_resistance_ohm;
        c_uf = model_.double_layer_uF;
    } else if (model_.external == CellModel::External::Resistor)
        r = model_.external_resistance_ohm;
    IrResult result;
    result.r_ohm = static_cast<uint32_t>(std::nearbyint(std::max(r, 0.0)));
    const double rc = r * c_uf; // ohm × µF = µs
    result.rc_us = static_cast<uint32_t>(std::nearbyint(std::max(rc, 0.0)));
    result.to_compensate = std::min<uint8_t>(test.comp_percent, 100);
    result.ucr_ohm = static_cast<uint32_t>(
        std::nearbyint(result.r_ohm * (100.0 - result.to_compensate) / 100.0));
    // 100 Ω and 1.4 µF give 140 µs, index 1.
    result.cap_index = rc < 100 ? 0 : rc < 10000 ? 1 : 2;
    return result;
}

// ---------------------------------------------------------------- messages out

void Instrument::send_out(const Message& message) {
    // A vanished device neither records nor sends.
    if (vanished_) return;
    sent_.push_back(message);
    if (sent_.size() > k_sent_kept) sent_.pop_front();
    // Messages are recorded even with the link closed, but become reports only while it is open.
    if (!open_) return;
    const int data_length = static_cast<int>(message.size()) - 1;
    const int reports = tunvex::report_count(data_length);
    std::array<uint8_t, tunvex::k_report_size> report{};
    for (int i = 0; i < reports; ++i) {
        tunvex::encode_report(message[0], message.data() + 1, data_length, i, report.data());
        out_.push_back(report);
    }
    changed_.notify_all();
}

void Instrument::send_data(Message packet) {
    // Numbers count every data packet, dropped ones included.
    const int64_t number = data_packets_++;
    bool repeat = false;
    bool drop = false;
    // Every fault for this number applies and is removed; several may combine.
    for (auto it = packet_faults_.begin(); it != packet_faults_.end();) {
        if (it->packet != number) {
            ++it;
            continue;
        }
        switch (it->fault) {
        case PacketFault::Drop:
            drop = true;
            break;
        case PacketFault::Repeat:
            repeat = true;
            break;
        case PacketFault::Truncate:
            // Truncate keeps the command byte and `keep` data bytes.
            if (packet.size() > it->keep + 1) packet.resize(it->keep + 1);
            break;
        case PacketFault::OddLength:
            if (packet.size() > 1) packet.pop_back();
            break;
        }
        it = packet_faults_.erase(it);
    }
    if (!drop) send_out(packet);
    if (!drop && repeat) send_out(packet);
    // Checked after the packet so the last counted packet still goes out.
    if (vanish_at_packet_ >= 0 && data_packets_ >= vanish_at_packet_) vanish_locked(false);
}

void Instrument::send_event(uint8_t event) {
    // A withheld event never goes out; a delayed one goes out later.
    if (withheld_.count(event)) return;
    auto delayed = delayed_.find(event);
    if (delayed != delayed_.end()) {
        schedule(now_ + delayed->second, [this, event] { send_out(event_message(event)); });
        return;
    }
    send_out(event_message(event));
}

// ---------------------------------------------------------------- the HID device

bool Instrument::link_present() {
    std::lock_guard<std::mutex> hold(mutex_);
    settle_held_locked();
    catch_up_locked(); // a reprogramming may have ended meanwhile
    return !vanished_;
}

std::string Instrument::link_unit() {
    std::lock_guard<std::mutex> hold(mutex_);
    // The name changes with each plug-in, so a reappearing device is told apart.
    return "quorvel plug-in " + std::to_string(plug_ins_);
}

bool Instrument::link_open(bool* busy) {
    std::lock_guard<std::mutex> hold(mutex_);
    catch_up_locked();
    settle_held_locked();
    // While the system still holds a report to the instrument, the device is busy.
    if (busy) *busy = !vanished_ && (open_ || held_);
    // Opening fails while vanished, already open or with a report still held.
    if (vanished_ || open_ || held_) return false;
    open_ = true;
    // A new open clears an earlier cancel, the buffer grant and any stale reports.
    cancelled_ = false;
    granted_ = 0;
    out_.clear();
    return true;
}

// The instrument's own state, its half-assembled message included, outlives the host's
// handle; a report the system holds is not taken back by the close either.
void Instrument::link_close() {
    std::lock_guard<std::mutex> hold(mutex_);
    open_ = false;
    out_.clear();
    changed_.notify_all();
}

int Instrument::link_set_buffers(int count) {
    std::lock_guard<std::mutex> hold(mutex_);
    // At least one buffer.
    granted_ = std::max(count, 1);
    return granted_;
}

int Instrument::link_read(uint8_t* reports, int max_reports, int timeout_ms) {
    std::unique_lock<std::mutex> hold(mutex_);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    for (;;) {
        // A cancelled link returns 0 until the next open.
        if (cancelled_) return 0;
        catch_up_locked();
        if (!out_.empty()) {
            // A batch that fills every input buffer tells the link that reports may have
            // been lost; none are lost here, so a batch stays one short of that.
            const int limit = granted_ > 1 ? std::min(max_reports, granted_ - 1) : max_reports;
            // With 8 buffers granted a batch holds at most 7 reports.
            const int count = std::min(limit, static_cast<int>(out_.size()));
            for (int i = 0; i < count; ++i) {
                std::copy(out_.front().begin(), out_.front().end(),
                          reports + i * tunvex::k_report_size);
                out_.pop_front();
            }
            changed_.notify_all();
            return count;
        }
        // -1 only once the queue has been drained.
        if (vanished_) return -1;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return 0;
        // With the real-time clock the instrument's happenings are due while we wait.
        const auto wake = clock_ == ClockMode::RealTime
                              ? std::min(deadline, now + std::chrono::milliseconds(5))
                              : deadline;
        changed_.wait_until(hold, wake);
    }
}

tunvex::WriteResult Instrument::link_write(const uint8_t* report, int timeout_ms) {
    using State = tunvex::Report_Fate::State;
    std::unique_lock<std::mutex> hold(mutex_);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    // Waits until the held report's fate is settled, the write is cancelled or the deadline
    // passes; the fate may settle by its own time, so the wait looks again in short steps.
    auto wait_for_hold = [&] {
        for (;;) {
            settle_held_locked();
            if (!held_ || cancelled_ || std::chrono::steady_clock::now() >= deadline) return;
            changed_.wait_until(hold, std::min(deadline, std::chrono::steady_clock::now() +
                                                             std::chrono::milliseconds(2)));
        }
    };
    // A write that is never held reports a Dropped fate.
    last_held_ = std::make_shared<tunvex::Report_Fate>(State::Dropped);
    if (vanished_ || cancelled_) return tunvex::WriteResult::Failed;
    // Like the kernel's hidraw: a report waits behind one the system still holds.
    wait_for_hold();
    // Still held after the wait, or cancelled: timed out.
    if (held_ || cancelled_) return tunvex::WriteResult::TimedOut;
    // The fault waits out write_fault_after_ writes, then hits while reports stay nonzero; a
    // negative count never runs out.
    if (write_fault_ != WriteFault::None && write_fault_after_ == 0 && write_fault_reports_ != 0) {
        if (write_fault_reports_ > 0) --write_fault_reports_;
        if (write_fault_ == WriteFault::Refuse) return tunvex::WriteResult::Failed;
        Held h;
        std::copy(report, report + tunvex::k_report_size, h.report.begin());
        // A stalled report reaches the instrument when released; any other held fault drops it.
        h.then = write_fault_ == WriteFault::Stall ? State::Taken : State::Dropped;
        // With a negative hold time only the link, end_hold_locked or a vanish settles the fate.
        if (write_fault_hold_.count() < 0) {
            h.fate = std::make_shared<tunvex::Report_Fate>();
        } else {
            h.until = std::chrono::steady_clock::now() + write_fault_hold_;
            h.fate = std::make_shared<tunvex::Report_Fate>();
            // The instrument takes it when the hold ends, whatever the link does meanwhile.
            if (!hold_watch_.joinable()) hold_watch_ = std::thread([this] { watch_holds(); });
        }
        last_held_ = h.fate;
        held_ = std::move(h);
        changed_.notify_all();
        wait_for_hold();
        // A hold that outlasts the timeout leaves the report held and returns TimedOut.
        if (held_) return tunvex::WriteResult::TimedOut;
        return last_held_->state() == State::Taken ? tunvex::WriteResult::Ok
                                                   : tunvex::WriteResult::Failed;
    }
    // Counts down the writes before the fault begins.
    if (write_fault_ != WriteFault::None && write_fault_after_ > 0) --write_fault_after_;
    take_report_locked(report);
    return tunvex::WriteResult::Ok;
}

std::shared_ptr<tunvex::Report_Fate> Instrument::link_held_report() {
    std::lock_guard<std::mutex> hold(mutex_);
    return last_held_ ? last_held_
                      : std::make_shared<tunvex::Report_Fate>(tunvex::Report_Fate::State::Dropped);
}

void Instrument::settle_held_locked() {
    if (!held_) return;
    // A timed hold ends when its time is up: the report reaches the instrument, or is gone.
    if (held_->until && std::chrono::steady_clock::now() >= *held_->until)
        held_->fate->settle(held_->then);
    const tunvex::Report_Fate::State state = held_->fate->state();
    if (state == tunvex::Report_Fate::State::Held) return;
    const std::array<uint8_t, tunvex::k_report_size> report = held_->report;
    held_.reset();
    changed_.notify_all();
    // A taken report is delivered unless the device vanished meanwhile.
    if (state == tunvex::Report_Fate::State::Taken && !vanished_) take_report_locked(report.data());
}

void Instrument::end_hold_locked() {
    // Releases the hold at once with its planned outcome.
    if (held_) held_->fate->settle(held_->then);
    settle_held_locked();
}

void Instrument::take_report_locked(const uint8_t* report) {
    catch_up_locked();

    // A wrong report id is logged but the report is still assembled.
    if (report[0] != 0) {
        error_locked("report id " + std::to_string(report[0]) + ", not 0");
    }
    const int length_byte = report[1];
    if (length_byte > tunvex::k_payload_max) error_locked("report length byte above 63");
    const int n = std::min(length_byte, tunvex::k_payload_max);
    if (!assembling_too_long_) {
        assembling_.insert(assembling_.end(), report + 2, report + 2 + n);
        if (assembling_.size() > static_cast<size_t>(tunvex::k_message_max)) {
            assembling_too_long_ = true;
            error_locked("message longer than 1024 bytes");
        }
    }
    // A full payload means more reports follow; a shorter one, even of length 0, ends the message.
    if (length_byte == tunvex::k_payload_max) return;
    Message message;
    message.swap(assembling_);
    // An oversized message is discarded, and assembly starts fresh with the next report.
    const bool dropped = assembling_too_long_;
    assembling_too_long_ = false;
    if (!dropped && !message.empty()) receive_locked(message);
}

void Instrument::link_cancel() {
    std::lock_guard<std::mutex> hold(mutex_);
    // Wakes waiting reads and writes so they see the cancel.
    cancelled_ = true;
    changed_.notify_all();
}

} // namespace sim
