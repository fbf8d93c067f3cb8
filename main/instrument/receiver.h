// The receiver: the incoming half of the link dialog. Every message the instrument sends is
// told apart here by its command code and handled: the firmware version, the start and stop
// of the external input, instrument errors, events (which move the run on to its next
// phase), accessory and IR-compensation answers, and data packets, which are stored sample
// by sample into the running window's arrays. The receiver also watches the data for
// overload and the CPE and CP end conditions, notices the end of a run and finishes it, and
// keeps the countdowns of the quiet and deposition waits.
//
// The decisions are plain functions over the running window (Exp_Data), the program's
// globals, the instrument settings and the receiver's own state. Whatever they do to the
// world outside those records (sending a command, a log line, a status panel, the lamp,
// drawing, stopping the run, a message box, another form) goes through the receiver's three
// ports (run, status, notices), in the order it happens; the link dialog implements them
// (TLX_LinkF_Receiver.cpp) and tests record them.
//
// Everything here runs on the user-interface thread.
#pragma once

#include "instrument/end_mark.h"
#include "instrument/instrument_settings.h"
#include "instrument/record_encoding.h"
#include "records/app_globals.h"
#include "records/exp_data.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace instrument {

// The receiver's timer interval: every 250 ms during a run, every 1000 ms otherwise.
constexpr int receiver_run_ms = 250;
constexpr int receiver_idle_ms = 1000;

// ---- the receiver's state -----------------------------------------------------------------

struct ReceiverState {
    // ---- per run (the run start sets them: begin_run_receiver) ----
    // Sequence number of the last accepted 24-bit packet, or the start index of the last
    // accepted 16-bit packet; −1 before the first.
    int32_t Last_Seq = -1;
    // The start index the next 16-bit packet carries (0..65535).
    int32_t Next_Start = 0;
    bool Overload_On = false;          // an overload was seen in this run; the lamp blinks
    int16_t Blink_Count = 0;           // 0..5, the lamp's blinking and the delayed status clear
    bool Status_Clear_Pending = false; // panel 1 of the active window is to be cleared
    int16_t Quiet_Count = 0;           // quiet time left, quarter seconds
    bool Quiet_Counting = false;
    bool Multi_Run_Gate = false; // the run start found more than one run asked for
    bool CPE_Cond_Stop = false;  // a CPE or CP run of a series ended by its own condition
    // The series' file names that existed at its start and that the user agreed to replace
    // (the run start asks, records/save_rule.h); any other existing name stops the series
    // before its save.
    std::vector<std::string> series_replace;

    // ---- open-circuit measurement ----
    bool OCP_Measuring = false; // packets are averaged, not stored
    bool OCP_Valid = false;     // a packet with samples was averaged since OCP_Measuring was set
    int16_t OCP_Value = 0;      // mV

    // ---- other forms and the instrument ----
    bool Eng_Display = false;    // the engineering window lists the packets
    int16_t eng_layout = 0;      // its layout choice: 0 16-bit, 1 24-bit, other nothing
    int16_t Trigger_State = 0;   // external trigger: 0 waiting, 1 "Start IN", 2 aborted
    bool Has_Ch2_Board = false;  // a second analog board (the firmware reply says)
    bool Accessory_Busy = false; // an IR-compensation test is under way
    // The window the IR test measures for (its dialog's window) and its slot, as the test
    // started: its result goes there, not into whichever window is active when it comes.
    const Exp_Data* IR_Window = nullptr;
    int16_t IR_Slot = -1;

    // ---- the receiver's watches (a run must never wait forever) ----
    bool run_seen = false;      // the tick has seen the current run active
    int16_t awaited_event = 0;  // 101, 102, 103 or 105 whose wait is timed; 0 none
    int32_t event_wait_ms = 0;  // time waited for it so far
    int32_t event_limit_ms = 0; // after this the run goes on without it
    int16_t overdue_event = 0;  // the run went on without this event: when it comes late
                                // it is not acted on a second time
    int32_t silence_ms = 0;     // a run active and nothing heard from the instrument

    // ---- firmware requests and the end of an acquisition (end_mark.h) ----
    int64_t clock_ms = 0;       // the receiver's clock: its ticks' intervals added up
    Firmware_Requests requests; // every firmware request posted, and their answers
    End_Mark mark;              // an ended acquisition whose end is not yet confirmed
    // Held packets that the end's release could not tell apart (end_mark.h): the data of the
    // run or measurement in hand decide.
    Pending pending;
    // The layout of the last run begun (its packets' chain is Last_Seq / Next_Start), and the
    // number of the last packet an open-circuit measurement averaged (−1 before the first).
    std::optional<PacketLayout> run_layout;
    int32_t ocp_last = -1;
};

// The one instance of the program.
ReceiverState& receiver_state();
// Puts receiver_state() back to its start state (for tests).
void reset_receiver_state();

// The link's post of a named record (name, need reply); true when it was accepted.
using Post = std::function<bool(const std::string&, bool)>;
// After the record `name` was posted: every firmware request ("FW_Ver_N") is counted
// (end_mark.h), whoever posted it. A record that ends an acquisition (command_catalog.h,
// Ends_Acquisition) is followed through `send` by the firmware request that marks its end;
// until its answer comes (or answer_limit_ms passes) the receiver holds the data packets and
// events that arrive, then takes the new run's and drops what the ended acquisition left
// (end_mark.h). A request that cannot be posted marks nothing. Any other record: nothing.
void after_post(ReceiverState& r, const std::string& name, const Post& send);
// Whether the receiver still waits for the end of an acquisition to be confirmed.
inline bool settling(const ReceiverState& r) {
    return awaiting(r.mark);
}
// The instrument was opened or closed: no request of before will be answered, and nothing
// held or pending is of the instrument now open. Returns how many pending messages were
// dropped.
size_t forget_quiet_requests(ReceiverState& r);

// The receiver's part of a run start: Last_Seq −1, Next_Start 0, the window's Point_Index −1
// and Last_Plotted 0, and the watches restarted.
void begin_run_receiver(ReceiverState& r, Exp_Data& w);

// ---- texts ----------------------------------------------------------------------------------

extern const char* const text_run_in_progress;  // "Run in progress"
extern const char* const text_same_packet;      // "Same data packet"
extern const char* const text_packets_missing;  // "Auto Abort: Data packets are missing"
extern const char* const text_overload;         // "* Current Overload"
extern const char* const text_ch2_overload;     // "* CH2-Current Overload"
extern const char* const text_end_of_run;       // "End of Run"
extern const char* const text_firmware_warning; // the two lines joined by a carriage return
extern const char* const text_packet_rejected;  // a packet that does not fit its length
extern const char* const text_packet_past_end;  // a packet past the end of the arrays
extern const char* const text_link_lost;        // the instrument no longer answers
// The log's lines on firmware requests: one answered late, one not answered in time.
std::string text_answer_late(int64_t ms);
std::string text_no_answer(const std::string& what);
// The failed set-up of a run: text_set_up_failed + the record's name + text_set_up_failed_end.
extern const char* const text_set_up_failed;
extern const char* const text_set_up_failed_end;

// Time the receiver waits, beyond the time it has counted down itself, for the event that
// ends a mercury-drop, quiet, deposition or between-runs wait before the run goes on without
// it.
constexpr int32_t event_grace_ms = 10000;
// How much sooner than its time an awaited event may come and still be the phase's own (the
// receiver counts the wait in its ticks, the instrument on its own clock).
constexpr int32_t event_early_ms = 1000;
// The drop phase's time line: a knock every 0.3 s, one per drop, and event 103 0.3 s after
// the last.
constexpr int32_t drop_knock_ms = 300;
// Silence during a run after which the link is checked with a firmware request.
constexpr int32_t silence_probe_ms = 5000;

// ---- messages -------------------------------------------------------------------------------

// Message codes.
constexpr int msg_firmware = 1;
constexpr int msg_start_in = 3;
constexpr int msg_stop_in = 4;
constexpr int msg_error = 10;
constexpr int msg_answer = 55;
constexpr int msg_data = 255;

// Classes of code 55 (d[0]).
constexpr int answer_event = 88;     // 'X'
constexpr int answer_accessory = 97; // 'a'
constexpr int answer_ir = 238;

// Accessories of a class-'a' answer.
constexpr int accessory_hcb9 = 4;
constexpr int accessory_rde = 6;

// The firmware-version reply: the text d[2] "." d[1] d[0] and its decimal value (0 when the
// characters are no number); d[4] bit 1 tells a second analog board. Nothing for a message
// shorter than three bytes.
struct FirmwareReply {
    std::string version; // "2.15"
    double number = 0.0;
    bool Has_Ch2_Board = false;
};
std::optional<FirmwareReply> parse_firmware_reply(const Link_Buf& m);
// The version warning: below 2.02 always, 9 and above unless in the engineering mode.
bool firmware_needs_warning(double number, bool eng_mode);

// An instrument error: "Error # " + d[0] in decimal + the characters d[1] … d[length−1].
struct InstrumentError {
    int number = 0;
    std::string text;
};
InstrumentError parse_error(const Link_Buf& m);

// The IR-compensation result (class 238); nothing when the message is too short for it.
struct IrResult {
    uint32_t R = 0, RC = 0, UCR = 0;
    uint8_t To_Compensate = 0;
    uint8_t Cap_Index = 0;
    int32_t User_R = 0; // R − UCR
};
std::optional<IrResult> parse_ir_result(const Link_Buf& m);

// ---- data packets -----------------------------------------------------------------------------

// The layout a technique's packets come in: 24 bits for CPE, DCPA, CP, OP and MCA.
PacketLayout layout_of(int tech);

struct DataPacket {
    uint16_t index = 0;       // 16-bit: start index s; 24-bit: packet number, from 0 in a run
    std::vector<int32_t> ch1; // signed samples
    std::vector<int32_t> ch2; // second channel, where the layout has one
};

// Reads a data packet of the layout from the message's data. False, with the packet
// empty, when the message is shorter than the counts it states (a sample count that does
// not fit the length is never read past it).
bool parse_data_packet(const Link_Buf& m, PacketLayout layout, bool two_channels, DataPacket& out);

// ---- what the receiver does to the world ---------------------------------------------------
//
// Three ports, by what they reach: the run itself (the instrument, the running window, the
// run's waits), the log and status lines, and notices to the other windows that show what
// the instrument said. One object may carry out all three (ReceiverPortSet).

enum class BoxKind { Information, Warning, Error };
enum class LampLook { Red, Gray };

// The run: what is sent, drawn, stopped, started, saved and waited for.
class RunPort {
public:
    virtual ~RunPort() = default;
    // Builds and posts the named record; true when the link library accepted it.
    virtual bool send(const std::string& name, bool need_reply) = 0;
    // The running window's live plot of the points received since the last call, drawn as
    // if Point_Index were `upto` (the pulse techniques draw only completed pairs).
    virtual void plot_new_points(int32_t upto) = 0;
    // TMainForm::RunStopBtnClick for an active run: stops it.
    virtual void stop_run() = 0;
    // The next run of a series: TMainForm::RunStopBtnClick once the handling of the
    // current message is over (a run start waits for the open-circuit measurement and the
    // trigger, which need this receiver), and only while no run is active by then.
    virtual void start_next_run() = 0;
    // LX_State := Get_LX_State(kind) (which switches the sequencer on).
    virtual void next_phase(int kind) = 0;
    // The receiver's timer interval (250 ms during a run, 1000 ms otherwise).
    virtual void receiver_interval(int ms) = 0;
    // The finished run's window: autoscale, screen variables, popup menu, the peak search
    // over points 0..count when find_peaks, and the whole plot drawn again.
    virtual void show_finished_run(bool find_peaks, int32_t count) = 0;
    // Active_Slot is the running window's: it gets the focus.
    virtual void focus_run_window() = 0;
    // Saves the running window to path (the main window's save routine); true when written.
    virtual bool save_run(const std::string& path) = 0;
    // The "Please Wait" dialog of the quiet and deposition waits.
    virtual bool please_wait_showing() = 0;
    virtual void show_please_wait() = 0; // without blocking
    virtual void close_please_wait() = 0;
    virtual void please_wait_text(const std::string& text) = 0;
    // The instrument no longer answers: the run (when one is active) has been stopped; the
    // device is closed and the user told why.
    virtual void link_lost() = 0;
};

// The log and status lines: the link dialog's log, the running window's log, the status
// panels, message boxes and the main window's lamp, animation and RUN caption.
class StatusPort {
public:
    virtual ~StatusPort() = default;
    // A line on top of the link dialog's log.
    virtual void link_log(const std::string& text) = 0;
    // A line below the last line of the link dialog's log.
    virtual void link_log_append(const std::string& text) = 0;
    // A line in the running window's log.
    virtual void run_log(const std::string& text) = 0;
    // Status panels: the running window's, the active window's, the main window's.
    virtual void run_panel(int index, const std::string& text) = 0;
    virtual void active_panel(int index, const std::string& text) = 0;
    virtual void main_panel(int index, const std::string& text) = 0;
    // Main status panel 2: "USB" with the cell stand and the HCB9 state.
    virtual void show_link_status() = 0;
    // A message box that does not block the caller.
    virtual void box(BoxKind kind, const std::string& text) = 0;
    // The main window's overload lamp COL_LED: shown, and painted red or grey.
    virtual void lamp_show() = 0;
    virtual void lamp_paint(LampLook look) = 0;
    // The main window's running animation.
    virtual void animate(bool on) = 0;
    // The main window's RUN button caption.
    virtual void run_button_caption(const std::string& text) = 0;
};

// Notices to the other windows that show what the instrument said.
class NoticePort {
public:
    virtual ~NoticePort() = default;
    // The open-circuit window's label: the value with two decimals and " mV".
    virtual void show_ocp(int16_t mv) = 0;
    // The engineering window's listing: one line per sample.
    virtual void eng_line(int32_t index, int32_t value) = 0;
    // The CPE runtime-data window: Add_Line(kind, x); Close at the end of the run.
    virtual void cpe_add_line(int kind, double x) = 0;
    virtual void cpe_close() = 0;
    // The sequence window: showing, and its next step (step count reset, step timer on).
    virtual bool sequence_showing() = 0;
    virtual void sequence_next_step() = 0;
    // The run-options dialog: its run-count edit, and its FormShow.
    virtual void show_run_count(int16_t runs) = 0;
    virtual void refresh_run_options() = 0;
    // The between-runs window: shown (without blocking) with the next run's number, and
    // told that the wait is over (its count −1, so its next tick closes it).
    virtual void show_between_runs(int next_number) = 0;
    virtual void end_between_runs() = 0;
    // The link dialog after an instrument error: port label, port box, log toggle and Retry
    // hidden, shown (without blocking) when it is not showing.
    virtual void show_link_error() = 0;
    // The About box's firmware label.
    virtual void about_firmware(const std::string& text) = 0;
    // The manual I/O dialog: stir captions for the cell stand (true with the RDE), its
    // "HCB_9 Connected" box unchecked, the Q5 stand selected.
    virtual void set_stir_captions(bool rde) = 0;
    virtual void hcb9_box_unchecked() = 0;
    virtual void select_q5_stand() = 0;
    // The IR settings dialog shows the test result (its fields, its IR block) and "DONE - IR
    // Compensation Test".
    virtual void show_ir_result(const IrResult& result) = 0;
};

// One object that carries out all three ports.
class ReceiverPortSet : public RunPort, public StatusPort, public NoticePort {};

// The three ports a handler acts through.
struct ReceiverPorts {
    ReceiverPorts(RunPort& r, StatusPort& s, NoticePort& n) : run(r), status(s), notices(n) {}
    ReceiverPorts(ReceiverPortSet& all) : run(all), status(all), notices(all) {} // NOLINT
    RunPort& run;
    StatusPort& status;
    NoticePort& notices;
};

// What the handlers work on. `running` is the window of Run_Slot and `active` that of
// Active_Slot (null when there is none).
struct ReceiverContext {
    Exp_Data* running = nullptr;
    Exp_Data* active = nullptr;
    App_Globals& globals;
    Instrument_Settings& settings;
    ReceiverState& state;
    std::string working_dir;       // the folder of a series' automatic saves
    Exp_Data* ir_window = nullptr; // the IR test's window while it is still in its slot
};

// ---- the dispatcher -------------------------------------------------------------------------

// ProcessMsg: dispatches one message by its code. Other codes, classes and event numbers
// are ignored.
void process_message(ReceiverContext& c, const ReceiverPorts& port, const Link_Buf& m);

// An acquisition ends (the run or measurement in hand stops, or a record that ends an
// acquisition is about to be posted): packets still pending (end_mark.h) are settled now.
// They were the only data of the run or measurement they were kept for, while that is still
// in hand: taken, unless the run still awaits the phase event before its data; otherwise
// dropped. The link log says which.
void settle_pending_at_end(ReceiverContext& c, const ReceiverPorts& port);

// The handlers, one per code.
void handle_firmware(ReceiverContext& c, const ReceiverPorts& port, const Link_Buf& m);
void handle_start_in(ReceiverContext& c, const ReceiverPorts& port);
void handle_error(ReceiverContext& c, const ReceiverPorts& port, const Link_Buf& m);
// An instrument event 101 … 107.
void handle_event(ReceiverContext& c, const ReceiverPorts& port, int event);
void handle_accessory(ReceiverContext& c, const ReceiverPorts& port, int accessory, bool present);
void handle_ir_result(ReceiverContext& c, const ReceiverPorts& port, const Link_Buf& m);

// ---- data packets ---------------------------------------------------------------------------

// What became of a data packet.
enum class PacketFate {
    Listed,      // the engineering window listed it
    Averaged,    // an open-circuit value (or an empty packet that changed nothing)
    Ignored,     // no run is active, or no running window
    Dropped_Old, // 24-bit: a sequence number not above the last one
    Repeated,    // 16-bit: the packet came before ("Same data packet")
    Rejected,    // its counts do not fit its length, or it runs past the arrays
    Stored,      // stored; the run goes on
    Gap,         // came after a gap: not stored, the run was stopped ("Data packets are
                 // missing") and keeps the points before the gap
    Finished,    // stored, and the run has ended here
};

// Handles one data packet by the rules for the running technique: stores it, draws the new
// points, checks for overload and the CPE and CP end conditions, and finishes the run at its
// end. A packet that comes after a gap is not stored (its samples belong to points after the
// missing ones, and storing them next would put them at the wrong points): the run stops with
// the points before the gap, and the log says how many samples (16-bit: start indices count
// samples) or packets (24-bit: the sequence numbers count a run's packets from 0) were lost.
PacketFate handle_data_packet(ReceiverContext& c, const ReceiverPorts& port, const Link_Buf& m);

// The end of a run: cell report, display, series. end_flag: the run ended by an end
// condition (Points_Received is then the last index but one). A series run whose automatic
// save fails ends the series there: the window keeps the data, unsaved, for the user.
void finish_run(ReceiverContext& c, const ReceiverPorts& port, bool end_flag);

// A run whose set-up could not be sent to the instrument (`record`: the record that failed)
// does not run: it ends on the host at once. Nothing waits any more for the phase that never
// started (the watch for its event, the countdowns, "Please Wait"), a late event or packet
// finds no run, and the series' gate is closed; the window keeps what it holds (nothing is
// stored, no end of run). The running window's log, the link log and a message say which
// record failed.
void End_Failed_Run(ReceiverContext& c, const ReceiverPorts& port, const std::string& record);

// The cell report of a finished run by End_State: what goes to the window's log, the link
// log and main status panel 1 (each empty when nothing goes there).
struct CellReport {
    std::string run_log, link_log, main_panel;
};
CellReport cell_report_of(const Exp_Data& w);

// The technique's initial and final potentials as the cell report names them; nothing for
// DSCP, MCCV, DA and the techniques without a potential.
std::optional<int16_t> report_initial_potential(const Exp_Data& w);
std::optional<int16_t> report_final_potential(const Exp_Data& w);

// The file a series run is saved to: folder + "/" + Base_Name + the number in four digits
// (leading zeros below 1000) + "." + the technique's extension.
std::string series_file_name(const std::string& folder, const BetweenExp& b, int number, int tech);
// Every file a series about to start will save, in order: its runs from Start_Run_Number on
// (at least one).
std::vector<std::string> series_file_names(const std::string& folder, const BetweenExp& b,
                                           int tech);

// Copy_Raw_Data (MCA and MCCA windows): for indices 1..n, Raw_Data into Recv_Data and the
// slot's Aux_Data_1 into Aux_Data_2. Nothing for other techniques; n is kept within the
// arrays.
void Copy_Raw_Data(Exp_Data& w, App_Globals& g, int slot, int32_t n);

// ---- the timer tick -------------------------------------------------------------------------

// What the tick knows besides the records.
struct TickInput {
    int32_t interval_ms = 1000;  // the receiver timer's interval
    int messages = 0;            // messages handled in this tick
    bool sequencer_idle = true;  // the sequencer has nothing to send
    bool instrument_open = true; // a device is open to check
};

// The rest of Timer2Timer after the messages are handled: the lamp's blinking, the delayed
// status clear, the deposition and quiet countdowns (status panel and "Please Wait"), and
// the watches: an awaited event that does not come within its time plus event_grace_ms is
// acted on as though it had come (with a log line), and a run silent for silence_probe_ms
// has the link checked; a failed check ends the run (RunPort::link_lost).
void receiver_tick(ReceiverContext& c, const ReceiverPorts& port, const TickInput& in);

} // namespace instrument
