// The simulated Quorvel instrument: the instrument's side of the link protocol, plugged in
// beneath the link library as a transport. It answers the handshake and the firmware
// request, decodes every record it is sent, stores waveforms, acquisition set-ups and
// operation lists by slot pair, runs time lines on its own clock (events, data packets of
// both layouts, two channels where the set-up asks for them), applies potentials to a cell
// model, and has fault knobs for tests.
//
// This header is the test interface too. A test makes an instrument, usually with the
// manual clock, installs it as the link's transport (install()), drives the program or
// the link, advances the clock by hand and inspects what the instrument received and did:
//
//     auto instrument = std::make_shared<sim::Instrument>(sim::ClockMode::Manual);
//     sim::install(instrument);            // the next LX_openDev finds it
//     ... connect, send a run's records ...
//     instrument->run_until_idle(60 * sim::k_second);
//     EXPECT_TRUE(instrument->protocol_errors().empty());
//
// A test executable that also links the program (and so libtunvex.so) links the CMake
// target quorvel_sim_in_process, which puts the link library's own functions into the
// executable, so install() switches the copy the program calls.
//
// Threads: every member may be called from any thread; the link's reader thread reads
// through the transport at the same time. With the real-time clock the instrument's time
// moves on whenever the link reads or writes; with the manual clock only advance(),
// advance_to() and run_until_idle() move it, so a whole run is deterministic and takes no
// real time.
//
// Conventions the instrument keeps (its own design, which the program's receiver reads):
// - current samples count reduction (cathodic) current as positive, the polarographic
//   convention: counts = -I / full scale × span/2, span 65535 (16-bit) or 16777215
//   (24-bit), clipped to ±32767 or ±8388607, which the receiver reports as an overload;
//   the multi-channel run alone sends anodic current as positive (the receiver negates
//   it). The full scale is 10 × Gain1 × 10^Gain2 / Gain3 amperes (×1000 while the HCB9
//   accessory is switched in).
// - potential samples (the converter set to potential): counts = E / range × span/2, the
//   range ±10 V divided by the third gain byte.
// - a sampling phase of c samples gives the mean of min(c, 8) readings spread evenly over
//   the phase from its start; the value is sent on from its last reading (at once for
//   c = 1), in a packet of up to the packet size or after the packet interval.
// - a 16-bit packet carries the running index of its first sample; a 24-bit packet carries
//   the acquisition's packet number instead, from 0 at the acquisition's start and one more
//   for every packet whatever its sample count.
#ifndef QUORVEL_SIM_SIM_INSTRUMENT_H
#define QUORVEL_SIM_SIM_INSTRUMENT_H

#include "cell_model.h"
#include "protocol.h"
#include "transport.h"
#include "waveform.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace sim {

enum class ClockMode {
    RealTime, // the instrument's time follows the steady clock (times a scale)
    Manual,   // the instrument's time moves only when a test advances it
};

// How the instrument answers the link's handshake.
enum class HandshakeFault { None, WrongNumber, WrongLength, WrongCommand, Silent };
// What happens to the reports the link writes, as the host's system sees it.
enum class WriteFault {
    None,
    Refuse, // the write fails at once: the instrument never gets the report
    Stall,  // the system holds the report for the fault's hold time, then the instrument
            // takes it
    Drop,   // the system holds the report for the hold time, then gives up on it: the
            // instrument never gets it
};
// A hold that lasts until the fault is set again or cleared.
constexpr std::chrono::milliseconds k_hold_until_cleared{-1};
// What happens to a firmware upload.
enum class UploadFault {
    None,
    Refuse, // firmware lines are answered with error message 10 and not kept; a reprogram
            // request after a refused line is refused the same way
    Busy,   // the instrument, busy writing its flash, does not take reports: the link's
            // writes fail at once and nothing of them arrives
    Stall,  // the instrument takes reports late: the system holds each for the hold time,
            // then the instrument takes it
};
// What happens to one data packet.
enum class PacketFault {
    Drop,      // not sent
    Repeat,    // sent twice
    Truncate,  // cut after `keep` data bytes
    OddLength, // its last byte missing
};

// A received message that did not parse, or a record that cannot be carried out (a time
// line naming a slot pair that holds nothing, a channel out of range, ...).
struct ProtocolError {
    size_t message_number = 0; // counts every message received, from 0
    Message message;           // command byte and data
    std::string what;
};

enum class CellLead { External, Dummy10M, Dummy10k };

struct ChannelState {
    double applied_mv = 0; // the potentiostat's setting, whatever is connected
    // The working electrode's potential (mV): applied by the potentiostat, or what the
    // cell shows under the galvanostat's current or at open circuit.
    double potential_mv = 0;
    double current_a = 0; // through the cell, anodic positive
    bool cell_on = false; // the external cell's switch
    CellLead lead = CellLead::External;
    double full_scale_a = 0; // the current range the gains give
    int gain1 = 0, gain2 = 0, gain3 = 0;
    int filter_m = 0, filter_e = 0;
    int galvanostat_range = 0;
    bool waveform_running = false;
};

struct InstrumentState {
    Nanos now = 0;
    ChannelState channel[2];
    bool galvanostat = false;
    int converter_input = 0; // 0 current, 1 potential, 2 external input
    bool two_channels = false;
    bool second_follows_first = false;
    bool hcb9_engaged = false;
    uint8_t relays = 0;
    bool stir = false;
    bool purge = false;
    bool external_e_in = false;
    bool external_i_out = false;
    bool overload_lamp = false;
    int knocks = 0;
    int rde_rpm = 0;
    bool rde_purge = false;
    bool time_line_loaded = false;
    int time_line_entries_pending = 0;
    bool waiting_for_trigger = false;
    bool acquiring = false;
    uint64_t points_done = 0; // of the acquisition running or last run
    std::string firmware_version;
    int reprograms = 0;
    size_t firmware_lines = 0;
};

class Instrument {
public:
    struct Options {
        ClockMode clock = ClockMode::RealTime;
        int device_number = 0;
        uint16_t vendor_id = 0; // 0: the link's own vendor id
        uint16_t product_id = 26;
        size_t samples_per_packet = 64;              // at most; fewer when the layout holds less
        Nanos packet_interval = 100 * k_millisecond; // a sample waits at most this long
    };

    Instrument();
    explicit Instrument(ClockMode clock);
    explicit Instrument(const Options& options);
    ~Instrument();
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    // ---------------------------------------------------------------- clock
    // Switching keeps the instrument's time continuous.
    void set_clock_mode(ClockMode mode);
    ClockMode clock_mode() const;
    // Real-time clock: instrument seconds per real second (1 by default).
    void set_time_scale(double scale);
    // The instrument's time (with the real-time clock, everything due has happened).
    Nanos now();
    // Moves the clock on by `duration` (either mode) and carries out everything due.
    void advance(Nanos duration);
    void advance_to(Nanos time);
    // Advances from one scheduled happening to the next until nothing is scheduled within
    // `limit` from now (an endless acquisition keeps going until the limit). Returns the
    // time reached.
    Nanos run_until_idle(Nanos limit);
    // Waits until the link has read every report the instrument sent; false on time-out.
    bool wait_until_delivered(std::chrono::milliseconds timeout);

    // ---------------------------------------------------------------- the instrument
    void set_cell_model(const CellModel& model); // the external cell starts afresh
    CellModel cell_model() const;
    // "2.15" or with a fourth character, "2.15s" (the default).
    void set_firmware_version(const std::string& version);
    // The version the instrument has after its next reprogramming; empty: unchanged.
    void set_version_after_reprogram(const std::string& version);
    // How long reprogramming takes. Meanwhile the instrument is off the bus (reads fail, it
    // cannot be opened); then it is back, as after a power cycle, with its new version. 0
    // (the default): at once, without leaving the bus.
    void set_reprogram_time(Nanos duration);
    // The firmware version reply goes out `delay` after the request (0: at once).
    void delay_version_reply(Nanos delay);
    // The next `count` firmware requests get no reply at all (lost on the way).
    void lose_version_replies(int count);
    void set_second_board(bool present);
    void set_accessory_present(uint8_t accessory, bool present); // 4 HCB9, 6 RDE
    // The answer to the next IR-compensation tests; none: worked out from the cell.
    void set_ir_result(std::optional<IrResult> result);
    void set_packet_size(size_t samples, Nanos interval);

    // ---------------------------------------------------------------- messages on request
    // Message 3 "start in"; a time line waiting for the fast external trigger starts.
    void send_trigger_start();
    // Message 4 "stop in".
    void send_trigger_stop();
    // Message 10: the error number and its text.
    void send_error(uint8_t number, const std::string& text);
    // Any message, as it stands (command byte first).
    void send_message(const Message& message);

    // ---------------------------------------------------------------- faults
    void set_handshake_fault(HandshakeFault fault);
    // From the report after the next `after_reports` on, `reports` reports written by the
    // link (all when negative) are refused, or held for `hold` each (real time, as the
    // system's USB time-out is) and then taken (Stall) or dropped (Drop), when the time is up
    // whatever the link does meanwhile. While the system
    // holds a report, later writes wait behind it and are not taken, and the instrument
    // cannot be opened (it is busy); closing the link does not take the report back.
    void set_write_fault(WriteFault fault, int reports = -1, int after_reports = 0,
                         std::chrono::milliseconds hold = k_hold_until_cleared);
    // The data packet after the next `skip` ones gets `fault`; Truncate keeps `keep` data
    // bytes.
    void fault_data_packet(PacketFault fault, int skip = 0, size_t keep = 8);
    // From the firmware line after the next `after_lines` on: Refuse refuses `count` lines
    // (every one when negative); Busy refuses `count` reports of the link at once (every one
    // when negative); Stall holds `count` reports for `hold` each (every one when negative).
    void set_upload_fault(UploadFault fault, int after_lines = 0, int count = -1,
                          std::chrono::milliseconds hold = k_hold_until_cleared);
    // Events of this number are not sent (until withheld again with false).
    void withhold_event(uint8_t event, bool withhold = true);
    // Events of this number go out `delay` late (0: on time again).
    void delay_event(uint8_t event, Nanos delay);
    // The instrument leaves the bus: the next read fails, writes fail, it is not listed
    // and cannot be opened.
    void vanish();
    // Vanishes once `count` more data packets have gone out; what was sent before is
    // still read, then reads fail.
    void vanish_after_data_packets(int count);
    // Back on the bus, as after a power cycle: nothing stored, nothing running.
    void reattach();
    void clear_faults();

    // ---------------------------------------------------------------- inspection
    std::vector<Record> received() const;
    std::vector<ProtocolError> protocol_errors() const;
    // Every message the instrument put out (after the packet faults), oldest first.
    std::vector<Message> sent() const;
    // The firmware lines of the upload under way or, once reprogrammed, of the last one;
    // a line after a reprogramming begins a new upload.
    std::vector<FirmwareLine> firmware_lines() const;
    InstrumentState state();
    int64_t data_packets_sent() const;
    void clear_history();

    // ---------------------------------------------------------------- for the HID device
    uint16_t vendor_id() const { return options_.vendor_id; }
    uint16_t product_id() const { return options_.product_id; }
    bool link_present();
    // Which plug-in of the instrument is on the bus: a new one after every time it left the
    // bus (vanished, reprogrammed).
    std::string link_unit();
    // False when it cannot be opened; `busy` then says whether it is there but open, or the
    // system still holds a report to it.
    bool link_open(bool* busy = nullptr);
    void link_close();
    int link_set_buffers(int count);
    int link_read(uint8_t* reports, int max_reports, int timeout_ms);
    tunvex::WriteResult link_write(const uint8_t* report, int timeout_ms);
    std::shared_ptr<tunvex::Report_Fate> link_held_report();
    void link_cancel();

private:
    struct Channel {
        int16_t main = 0;   // main DAC: potential (0.1 mV) or galvanostat setting
        int16_t offset = 0; // offset DAC, added
        std::optional<WaveRun> base;
        std::optional<WaveRun> modulation; // a wave started at the base's instant, on top
        uint8_t gain1 = 1;
        int8_t gain2 = -4;
        uint8_t gain3 = 1;
        uint8_t filter_m = 1;
        int8_t filter_e = 3;
        uint8_t range = 0;
        CellLead lead = CellLead::External;
        bool cell_on = false;
        // The electrode relay holds the current path open: the working electrode is only
        // sensed, as for an open-circuit measurement, until a switch closes the path again.
        bool open_circuit = false;
        Nanos model_time = 0;
        Nanos last_jump = 0;
        int32_t last_level = 0;
    };
    struct Run {
        uint64_t id = 0;
        Acquisition rec;
        bool multi = false;
        bool dual = false;
        uint64_t points = 0;
        uint64_t point = 0;
        size_t phase = 0;
        std::vector<int32_t> pending1, pending2;
        uint16_t next_index = 0;
        uint16_t sequence = 0;
        uint64_t flush_token = 0;
        double sum1 = 0, sum2 = 0;
        int taken = 0;
    };
    struct Scheduled {
        Nanos time;
        uint64_t order;
        std::function<void()> action;
    };
    using Stored = std::variant<Waveform, Acquisition, StoredList>;

    // clock and happenings
    Nanos real_now_locked() const;
    void catch_up_locked();
    // link
    void take_report_locked(const uint8_t* report);
    // A held report whose fate is settled reaches the instrument now, or is gone.
    void settle_held_locked();
    void end_hold_locked(); // a hold until cleared ends: the report is taken or dropped
    // Ends timed holds when their time is up, whatever the host does meanwhile (a thread of
    // its own, started with the first timed hold).
    void watch_holds();
    void schedule(Nanos time, std::function<void()> action);
    void run_until_locked(Nanos time);
    // cell and channels
    void reset_locked();
    void rebuild_cells_locked();
    int32_t setpoint(int c, Nanos t) const;
    double applied_mv(int c, Nanos t) const;
    double applied_a(int c, Nanos t) const;
    bool connected(int c) const;
    double full_scale(int c) const;
    double cell_current(int c, Nanos t) const;
    double cell_potential(int c, Nanos t) const;
    double reading(int c, Nanos t, int width, bool multi) const;
    void advance_models(Nanos to);
    void advance_model(int c, Nanos to);
    Nanos next_change(int c, Nanos t) const;
    void mark_jump();
    void hold_waves(int c);
    // records
    void receive_locked(const Message& message);
    void error_locked(const std::string& what);
    void execute(const OperationList& list);
    bool channel_ok(const Operation& op, int limit);
    void go_time_line(bool on_trigger);
    void run_entry(const TimeLineEntry& entry);
    void start_wave(const Waveform& wave);
    void arm_acquisition(const Acquisition& acquisition);
    void start_acquisition(const Acquisition& acquisition, bool multi);
    void begin_phase();
    void take_reading(int readings);
    void end_phase(uint64_t id);
    void push_sample(int32_t v1, int32_t v2);
    void flush_packet();
    void stop_acquisition();
    void abort_all();
    void start_multi_run();
    IrResult ir_result_for(const IrTest& test) const;
    // messages out
    void send_out(const Message& message);
    void send_data(Message message);
    void send_event(uint8_t event);
    void vanish_locked(bool drop_queued);
    void take_firmware_line(const FirmwareLine& line);
    void arm_upload_fault();
    void reprogram();

    Options options_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;

    // clock
    ClockMode clock_;
    double scale_ = 1.0;
    std::chrono::steady_clock::time_point epoch_;
    Nanos epoch_virtual_ = 0;
    Nanos now_ = 0;
    std::vector<Scheduled> queue_; // a heap, earliest first
    uint64_t order_ = 0;

    // configuration
    CellModel model_;
    std::unique_ptr<DiffusionCell> cell_[2];
    std::string version_ = "2.15s";
    std::string version_after_reprogram_;
    Nanos reprogram_time_ = 0;
    Nanos version_reply_delay_ = 0;
    int version_replies_lost_ = 0;
    bool second_board_ = true;
    bool hcb9_present_ = false;
    bool rde_present_ = false;
    std::optional<IrResult> ir_override_;

    // instrument state
    Channel ch_[2];
    bool galvanostat_ = false;
    int input_ = 0;
    bool two_channels_ = false;
    bool follows_ = false;
    bool hcb9_engaged_ = false;
    uint8_t relays_ = 0;
    bool stir_ = false, purge_ = false, ext_e_in_ = false, ext_i_out_ = false, lamp_ = false;
    int knocks_ = 0;
    int rde_rpm_ = 0;
    bool rde_purge_ = false;
    std::map<SlotPair, Stored> store_;
    std::optional<TimeLine> loaded_;
    uint64_t time_line_generation_ = 0;
    int time_line_pending_ = 0;
    bool trigger_armed_ = false;
    std::optional<Acquisition> armed_;
    bool measurement_started_ = false;
    std::optional<Run> run_;
    uint64_t run_ids_ = 0;
    uint64_t points_done_ = 0;
    std::optional<MultiSetup> multi_;
    bool multi_running_ = false;
    int reprograms_ = 0;
    std::vector<FirmwareLine> firmware_lines_;
    bool image_closed_ = false;   // firmware_lines_ was programmed or refused
    bool upload_refused_ = false; // a line of this upload was refused
    bool reprogramming_ = false;

    // link
    bool open_ = false;
    bool cancelled_ = false;
    int granted_ = 0;
    std::deque<std::array<uint8_t, tunvex::k_report_size>> out_;
    Message assembling_;
    bool assembling_too_long_ = false;
    bool vanished_ = false;

    // faults
    HandshakeFault handshake_fault_ = HandshakeFault::None;
    WriteFault write_fault_ = WriteFault::None;
    int write_fault_reports_ = -1;
    int write_fault_after_ = 0;
    std::chrono::milliseconds write_fault_hold_ = k_hold_until_cleared;
    // A report the system holds: it reaches the instrument when its fate says Taken.
    struct Held {
        std::array<uint8_t, tunvex::k_report_size> report{};
        std::shared_ptr<tunvex::Report_Fate> fate;
        tunvex::Report_Fate::State then = tunvex::Report_Fate::State::Taken;
        std::optional<std::chrono::steady_clock::time_point> until; // a timed hold's end
    };
    std::optional<Held> held_;
    std::thread hold_watch_;
    bool closing_ = false;
    int plug_ins_ = 0;
    // The fate of the last write that timed out.
    std::shared_ptr<tunvex::Report_Fate> last_held_;
    struct PacketFaultAt {
        PacketFault fault;
        int64_t packet;
        size_t keep;
    };
    std::vector<PacketFaultAt> packet_faults_;
    int64_t data_packets_ = 0;
    std::set<uint8_t> withheld_;
    std::map<uint8_t, Nanos> delayed_;
    int64_t vanish_at_packet_ = -1;
    UploadFault upload_fault_ = UploadFault::None;
    int upload_fault_after_ = 0; // lines still taken before the fault
    int upload_fault_count_ = -1;
    std::chrono::milliseconds upload_fault_hold_ = k_hold_until_cleared;

    // history
    size_t messages_received_ = 0;
    const Message* current_message_ = nullptr;
    std::vector<Record> received_;
    std::vector<ProtocolError> errors_;
    std::deque<Message> sent_;
};

// A transport beneath the link library that finds `instrument` (one HID device with the
// instrument's vendor and product ids) and opens it.
std::shared_ptr<tunvex::Transport> make_transport(std::shared_ptr<Instrument> instrument);

// Makes the link library use `instrument` from the next LX_openDev on (through
// tunvex::set_transport_factory; call it only while no device is open).
void install(std::shared_ptr<Instrument> instrument);
// Gives the link library its build's default transport back.
void uninstall();

} // namespace sim

#endif
