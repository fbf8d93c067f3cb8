#include "instrument/receiver.h"

#include "instrument/command_catalog.h"
#include "instrument/cpe_runtime.h"
#include "instrument/list_records.h"
#include "instrument/run_start.h"
#include "records/golb_var.h"
#include "records/real_text.h"
#include "records/save_rule.h"
#include "records/technique_table.h"
#include "techniques/run_options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

using namespace golb;

namespace instrument {

// ---- state ----------------------------------------------------------------------------------

ReceiverState& receiver_state() {
    static ReceiverState state;
    return state;
}

void reset_receiver_state() {
    receiver_state() = ReceiverState();
}

void begin_run_receiver(ReceiverState& r, Exp_Data& w) {
    r.run_layout = layout_of(w.EXParameters.Tech);
    r.ocp_last = -1;
    // Whatever was pending was settled when what it was kept for ended.
    r.pending = Pending();
    r.Last_Seq = -1;
    r.Next_Start = 0;
    w.Point_Index = -1;
    w.Last_Plotted = 0;
    r.run_seen = false;
    r.awaited_event = 0;
    r.event_wait_ms = 0;
    r.event_limit_ms = 0;
    r.overdue_event = 0;
    r.silence_ms = 0;
}

namespace {

// A firmware request of the program's own, posted and counted: its answer will be quiet.
// Returns its number, 0 when it could not be posted. (The link's post counts every request
// through after_post; a post that does not is counted here.)
uint32_t ask_quietly(ReceiverState& r, const Post& send) {
    const uint32_t before = r.requests.posted;
    r.requests.next_quiet = true;
    const bool posted = send("FW_Ver_N", true);
    r.requests.next_quiet = false;
    if (!posted) return 0;
    if (r.requests.posted == before) note_request(r.requests, Asker::Program, r.clock_ms);
    return r.requests.posted;
}

// Where the acquisition in hand had come to: an open-circuit measurement's packets, else the
// last run's.
std::optional<Packet_Chain> chain_in_hand(const ReceiverState& r) {
    if (r.OCP_Measuring)
        return Packet_Chain{PacketLayout::Bits24, (r.ocp_last + 1) & 0xFFFF, r.ocp_last < 0};
    if (!r.run_layout) return std::nullopt;
    const bool fresh = r.Last_Seq < 0;
    if (*r.run_layout == PacketLayout::Bits16)
        return Packet_Chain{PacketLayout::Bits16, r.Next_Start, fresh};
    return Packet_Chain{PacketLayout::Bits24, (r.Last_Seq + 1) & 0xFFFF, fresh};
}

} // namespace

void after_post(ReceiverState& r, const std::string& name, const Post& send) {
    if (name == "FW_Ver_N") {
        note_request(r.requests, r.requests.next_quiet ? Asker::Program : Asker::User, r.clock_ms);
        return;
    }
    if (!Ends_Acquisition(name)) return;
    // A second end while the first is not yet confirmed: everything held came before this
    // end, so it is left over; only an answer to a request posted after this end confirms it.
    if (!awaiting(r.mark)) r.mark = End_Mark();
    r.mark.held.clear();
    if (const auto chain = chain_in_hand(r)) r.mark.ended.push_back(*chain);
    r.mark.request = ask_quietly(r, send);
    if (!awaiting(r.mark)) r.mark = End_Mark();
}

size_t forget_quiet_requests(ReceiverState& r) {
    const size_t dropped = r.pending.held.size();
    r.requests = Firmware_Requests();
    r.mark = End_Mark();
    r.pending = Pending();
    return dropped;
}

// ---- texts ----------------------------------------------------------------------------------

const char* const text_run_in_progress = "Run in progress";
const char* const text_same_packet = "Same data packet";
const char* const text_packets_missing = "Auto Abort: Data packets are missing";
const char* const text_overload = "* Current Overload";
const char* const text_ch2_overload = "* CH2-Current Overload";
const char* const text_end_of_run = "End of Run";
const char* const text_firmware_warning = "Warning! Firmware version is NOT up-to-date.\r"
                                          "Please see electronic manual for update instructions.";
const char* const text_packet_rejected =
    "Data packet rejected: its sample count does not fit its length";
const char* const text_packet_past_end = "Data packet cut: the data arrays end at 64000";
const char* const text_link_lost =
    "Error: Quorvel does not answer (USB link lost). The run was stopped; the data received so "
    "far are kept.";
std::string text_answer_late(int64_t ms) {
    return "* The answer to a firmware request came " + std::to_string(ms) +
           " ms late - taken quietly";
}

std::string text_no_answer(const std::string& what) {
    return "* No answer: " + what;
}

const char* const text_set_up_failed = "Error: Can NOT send \"";
const char* const text_set_up_failed_end = "\" to Quorvel - the run is ended";

namespace {

constexpr int32_t Last_Index = Max_Points; // the arrays hold indices 0..64000

// ---- bytes ----

int length_of(const Link_Buf& m) {
    return std::clamp<int32_t>(m.Link_Len, 0, Link_Buf_Size);
}

uint16_t u16(const Link_Buf& m, int at) {
    return static_cast<uint16_t>(m[at] | (m[at + 1] << 8));
}

int32_t s16(const Link_Buf& m, int at) {
    return static_cast<int16_t>(u16(m, at));
}

uint32_t u32(const Link_Buf& m, int at) {
    return static_cast<uint32_t>(m[at]) | static_cast<uint32_t>(m[at + 1]) << 8 |
           static_cast<uint32_t>(m[at + 2]) << 16 | static_cast<uint32_t>(m[at + 3]) << 24;
}

int32_t s24(const Link_Buf& m, int at) {
    const int32_t v = m[at] | m[at + 1] << 8 | m[at + 2] << 16;
    return (v & 0x800000) ? v - 0x1000000 : v;
}

// ---- arrays ----

int32_t& at(std::vector<int32_t>& a, int32_t i) {
    return a[static_cast<size_t>(i)];
}

bool valid_slot(int slot) {
    return slot >= 0 && slot < App_Globals::Slot_Count;
}

// The slot's second-channel arrays, taken when they are missing (a run start that did not
// take them must not make the receiver write into nothing).
bool take_aux(App_Globals& g, int slot) {
    if (!valid_slot(slot)) return false;
    g.Take_Aux_Data(slot);
    return g.Has_Aux_Data(slot);
}

int32_t saturate32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

bool is_mcca_fast(const Exp_Data& w) {
    return w.EXParameters.Tech == Tech_MCCA && w.MCCAParameters.Ext_Trigger_Mode == 1;
}

// The index at which the run is complete: N, or for the pulse techniques (two samples per
// point) 2N + 1, the second sample of point N's pair (at 2N the last point still waits for
// it); never beyond the arrays, so a run whose end lies past them ends when they are full
// instead of waiting for samples it cannot store.
int32_t end_index(const Exp_Data& w) {
    const int64_t n = w.EXParameters.Points_Expected;
    const int64_t end =
        technique::has(w.EXParameters.Tech, technique::Two_Samples_Per_Point) ? 2 * n + 1 : n;
    return static_cast<int32_t>(std::min<int64_t>(end, Last_Index));
}

// ---- the watches ----

void await_event_ms(ReceiverState& r, int16_t event, int32_t ms) {
    r.awaited_event = event;
    r.event_wait_ms = 0;
    r.event_limit_ms = std::max(ms, 0) + event_grace_ms;
}

void await_event(ReceiverState& r, int16_t event, int32_t seconds) {
    await_event_ms(r, event, std::max(seconds, 0) * 1000);
}

void clear_awaited(ReceiverState& r, int event) {
    if (r.awaited_event == event) r.awaited_event = 0;
}

// The quiet-time wait that follows the cell switching on, when the run has one.
void await_quiet(ReceiverState& r, const Exp_Data& w) {
    r.awaited_event = 0;
    if (w.EXParameters.Quiet_Time > 0 && !is_mcca_fast(w))
        await_event(r, 101, w.EXParameters.Quiet_Time);
}

// The first timed wait of a run, by the phase the sequencer starts it with: a mercury-drop
// phase (its event 103 starts the next watch), a deposition, or the quiet time.
void start_run_watch(ReceiverState& r, const Exp_Data& w, const App_Globals& g,
                     const Instrument_Settings& s) {
    r.awaited_event = 0;
    const int tech = w.EXParameters.Tech;
    switch (tech) {
    case Tech_MCA:
    case Tech_DA:
    case Tech_CP:
    case Tech_DSCP:
    case Tech_OP:
        return; // set up and started in one phase, no wait
    case Tech_CPE:
        await_quiet(r, w);
        return;
    default:
        break;
    }
    if (s.Cell_Stand_Type == Stand_QDME_SMDE) {
        // The drop phase comes first: its time line knocks every 0.3 s, once per drop, and
        // sends event 103 0.3 s after the last knock.
        int32_t drops = 0;
        if (valid_slot(g.Run_Slot))
            drops = std::max<int32_t>(g.Stand_Params[static_cast<size_t>(g.Run_Slot)].Drops, 0);
        await_event_ms(r, 103, drop_knock_ms * (drops + 1));
        return;
    }
    if (technique::has(tech, technique::Deposition)) {
        await_event(r, 102, w.EXParameters.Dep_Time);
        return;
    }
    await_quiet(r, w);
}

// ---- overload ----

// Once per run: the lamp, "COL_LED_ON", and the log lines.
void overload(ReceiverState& r, const ReceiverPorts& port, bool second_channel, bool sixteen_bit) {
    if (r.Overload_On) return;
    r.Overload_On = true;
    const char* text = second_channel ? text_ch2_overload : text_overload;
    port.run.send("COL_LED_ON", false);
    port.status.lamp_show();
    port.status.run_log(text);
    port.status.link_log_append(text);
    if (sixteen_bit) port.status.link_log(text);
}

void check_overload_16(const Exp_Data& w, ReceiverState& r, const ReceiverPorts& port, int32_t k,
                       int32_t v, bool second_channel) {
    if (k > 0 && (v >= w.Count_Max || v <= w.Count_Min)) overload(r, port, second_channel, true);
}

void check_overload_24(const Exp_Data& w, ReceiverState& r, const ReceiverPorts& port, int32_t v,
                       bool second_channel) {
    if (std::abs(v) >= w.Count_Max - 256) overload(r, port, second_channel, false);
}

// ---- CPE ----

// The CPE end condition of sample k, or nothing. One condition at a time, by End_Flags; the
// test itself is the one the results worked out again from the data make.
const char* cpe_end_condition(const Exp_Data& w, int32_t k) {
    const CPEParameters& p = w.CPEParameters;
    if (!CPE_End_Condition_Met(p, static_cast<double>(w.Raw_Data[static_cast<size_t>(k)]),
                               p.Initial_Current, p.Run_Results[3]))
        return nullptr;
    switch (p.End_Flags) {
    case 1:
        return "End Run - Minimum Current Limit";
    case 2:
        return "End Run - Current Ratio (end/initial)";
    default:
        return "End Run - Charge Limit";
    }
}

} // namespace

// ---- messages -------------------------------------------------------------------------------

std::optional<FirmwareReply> parse_firmware_reply(const Link_Buf& m) {
    const int n = length_of(m);
    if (n < 3) return std::nullopt;
    FirmwareReply reply;
    reply.version = std::string(1, static_cast<char>(m[2])) + "." + static_cast<char>(m[1]) +
                    static_cast<char>(m[0]);
    // The number the version text begins with, read with a decimal point whatever the
    // process locale; 0 when the characters are no number.
    double number = 0.0;
    reply.number = golb::parse_leading_real(reply.version, number) ? number : 0.0;
    reply.Has_Ch2_Board = n >= 5 && (m[4] & 2) != 0;
    return reply;
}

bool firmware_needs_warning(double number, bool eng_mode) {
    // In whole hundredths, the version's own digits: in doubles 2.01 + 0.01 falls below 2.02
    // and version 2.01 would be warned about.
    const double hundredths = std::nearbyint(number * 100.0);
    return hundredths + 1 < 202 || (number >= 9 && !eng_mode);
}

InstrumentError parse_error(const Link_Buf& m) {
    const int n = length_of(m);
    InstrumentError e;
    e.number = n >= 1 ? m[0] : 0;
    e.text = "Error # " + std::to_string(e.number);
    for (int i = 1; i < n; ++i)
        e.text += static_cast<char>(m[i]);
    return e;
}

std::optional<IrResult> parse_ir_result(const Link_Buf& m) {
    if (length_of(m) < 25) return std::nullopt;
    IrResult r;
    r.R = u32(m, 1);
    r.RC = u32(m, 5);
    r.To_Compensate = m[19];
    r.UCR = u32(m, 20);
    r.Cap_Index = m[24];
    r.User_R = saturate32(static_cast<int64_t>(r.R) - static_cast<int64_t>(r.UCR));
    return r;
}

// ---- data packets -----------------------------------------------------------------------------

PacketLayout layout_of(int tech) {
    return technique::has(tech, technique::Data_24Bit) ? PacketLayout::Bits24
                                                       : PacketLayout::Bits16;
}

bool parse_data_packet(const Link_Buf& m, PacketLayout layout, bool two_channels, DataPacket& out) {
    out = DataPacket{};
    const int64_t n = length_of(m);
    if (layout == PacketLayout::Bits16) {
        if (n < 8) return false;
        const int64_t c = u16(m, 6);
        if (8 + 2 * c > n) return false;
        if (two_channels && 14 + 4 * c > n) return false;
        DataPacket p;
        p.index = u16(m, 4);
        p.ch1.reserve(static_cast<size_t>(c));
        for (int64_t i = 0; i < c; ++i)
            p.ch1.push_back(s16(m, static_cast<int>(8 + 2 * i)));
        if (two_channels) {
            p.ch2.reserve(static_cast<size_t>(c));
            for (int64_t i = 0; i < c; ++i)
                p.ch2.push_back(s16(m, static_cast<int>(14 + 2 * c + 2 * i)));
        }
        out = std::move(p);
        return true;
    }
    if (n < 7) return false;
    const int64_t c = u16(m, 5);
    if (7 + 3 * c > n) return false;
    int64_t c2 = 0;
    if (two_channels) {
        if (13 + 3 * c > n) return false;
        c2 = u16(m, static_cast<int>(11 + 3 * c));
        if (13 + 3 * c + 3 * c2 > n) return false;
    }
    DataPacket p;
    p.index = u16(m, 3);
    p.ch1.reserve(static_cast<size_t>(c));
    for (int64_t i = 0; i < c; ++i)
        p.ch1.push_back(s24(m, static_cast<int>(7 + 3 * i)));
    p.ch2.reserve(static_cast<size_t>(c2));
    for (int64_t i = 0; i < c2; ++i)
        p.ch2.push_back(s24(m, static_cast<int>(13 + 3 * c + 3 * i)));
    out = std::move(p);
    return true;
}

// ---- the dispatcher ---------------------------------------------------------------------------

namespace {

// A run the receiver sees active for the first time: its first timed wait begins.
void see_run(ReceiverContext& c) {
    ReceiverState& r = c.state;
    r.run_seen = true;
    r.silence_ms = 0;
    r.overdue_event = 0;
    if (c.running) start_run_watch(r, *c.running, c.globals, c.settings);
}

// What pending packets were kept for (a run, or the open-circuit measurement) is still in
// hand and takes packets.
bool pending_taker_in_hand(const ReceiverContext& c) {
    if (!c.state.pending.run) return c.state.OCP_Measuring;
    return c.globals.Run_Active && c.running && !c.globals.Run_Starting && !c.state.OCP_Measuring;
}

// Pending packets settled: taken in order as the run's own, or dropped as left over; the
// link log says which, and why.
void settle_pending(ReceiverContext& c, const ReceiverPorts& port, const Settle& settle) {
    ReceiverState& r = c.state;
    if (settle.kind == Settle::Wait || !any_pending(r.pending)) return;
    const Pending pending = std::move(r.pending);
    r.pending = Pending();
    const std::string count = std::to_string(pending.held.size()) + " held";
    if (settle.kind == Settle::Drop) {
        port.status.link_log("* " + count + " pending since the end of an acquisition dropped as " +
                             "its leftover - " + settle.why);
        return;
    }
    port.status.link_log("* " + count + " pending since the end of an acquisition taken as " +
                         (pending.run ? "the run's own" : "the measurement's own") + " - " +
                         settle.why);
    for (const Link_Buf& m : pending.held)
        process_message(c, port, m);
}

// The end of an ended acquisition is confirmed (`answered`) or its wait is over: what was
// held is sorted (end_mark.h), and the new run's part handled in order; what cannot be told
// apart yet is kept pending.
void release_held(ReceiverContext& c, const ReceiverPorts& port, bool answered, int64_t waited_ms) {
    ReceiverState& r = c.state;
    App_Globals& g = c.globals;
    End_Mark mark = std::move(r.mark);
    r.mark = End_Mark();
    Taker taker;
    if (r.OCP_Measuring) {
        taker.layout = PacketLayout::Bits24;
        taker.open_circuit = true;
    } else if (g.Run_Active && c.running && !g.Run_Starting) {
        taker.layout = layout_of(c.running->EXParameters.Tech);
    }
    taker.run_active = g.Run_Active;
    // The run's first timed wait, as the tick would set it: what it awaits is its own.
    if (g.Run_Active && !r.run_seen) see_run(c);
    // An awaited event is the phase's own only once about its time has passed (the
    // receiver's ticks count it coarsely).
    if (r.awaited_event != 0 &&
        r.event_wait_ms + event_early_ms >= r.event_limit_ms - event_grace_ms)
        taker.awaited_event = r.awaited_event;
    Sorted sorted = sort_held(mark.held, mark.ended, taker);
    std::string counts = std::to_string(mark.held.size()) +
                         " held: " + std::to_string(sorted.taken.size()) + " taken, " +
                         std::to_string(sorted.dropped) + " left by the ended acquisition dropped";
    if (any_pending(sorted.pending))
        counts += ", " + std::to_string(sorted.pending.held.size()) +
                  " pending until the next data tell whose they are";
    if (!answered)
        port.status.link_log(text_no_answer("the end of an acquisition was not confirmed in " +
                                            std::to_string(answer_limit_ms) + " ms - " + counts));
    else if (!sorted.taken.empty() || any_pending(sorted.pending))
        port.status.link_log("* The end of an acquisition was confirmed " +
                             std::to_string(waited_ms) + " ms late - " + counts);
    r.pending = std::move(sorted.pending);
    for (const Link_Buf& m : sorted.taken)
        process_message(c, port, m);
}

} // namespace

void settle_pending_at_end(ReceiverContext& c, const ReceiverPorts& port) {
    const ReceiverState& r = c.state;
    if (!any_pending(r.pending)) return;
    if (!pending_taker_in_hand(c)) {
        settle_pending(c, port, {Settle::Drop, "another acquisition was ended"});
    } else if (r.pending.run &&
               (r.awaited_event == 101 || r.awaited_event == 102 || r.awaited_event == 103)) {
        // The run's data come only after the phase it is still in.
        settle_pending(c, port, {Settle::Drop, "the run was stopped before its data began"});
    } else {
        settle_pending(c, port,
                       {Settle::Take, r.pending.run ? "the run was stopped with no data after them"
                                                    : "the measurement ended with no data after "
                                                      "them"});
    }
}

void process_message(ReceiverContext& c, const ReceiverPorts& port, const Link_Buf& m) {
    ReceiverState& r = c.state;
    // Until the end of an ended acquisition is confirmed, its leftovers and the new run's
    // first messages cannot be told apart by when they come: they wait, in order.
    if (awaiting(r.mark) && is_held_kind(m)) {
        r.mark.held.push_back(m);
        if (r.mark.held.size() >= held_limit) release_held(c, port, false, 0);
        return;
    }
    // Packets pending since a release: what comes now may tell whose they are.
    if (any_pending(r.pending)) {
        if (!pending_taker_in_hand(c))
            settle_pending(c, port, {Settle::Drop, "nothing takes packets any more"});
        else
            settle_pending(c, port, settle_by(r.pending, m));
    }
    switch (m.Link_Code) {
    case msg_firmware:
        handle_firmware(c, port, m);
        break;
    case msg_start_in:
        handle_start_in(c, port);
        break;
    case msg_stop_in:
        port.status.link_log("Stop IN");
        break;
    case msg_error:
        handle_error(c, port, m);
        break;
    case msg_answer: {
        const int n = length_of(m);
        if (n < 2) break;
        switch (m[0]) {
        case answer_event:
            handle_event(c, port, m[1]);
            break;
        case answer_accessory:
            handle_accessory(c, port, m[1], n >= 3 && m[2] == m[1]);
            break;
        case answer_ir:
            handle_ir_result(c, port, m);
            break;
        default:
            break;
        }
        break;
    }
    case msg_data:
        handle_data_packet(c, port, m);
        break;
    default:
        break;
    }
}

void handle_firmware(ReceiverContext& c, const ReceiverPorts& port, const Link_Buf& m) {
    ReceiverState& r = c.state;
    const auto reply = parse_firmware_reply(m);
    const Answer answer = take_answer(r.requests, r.clock_ms);
    // The answer to a request of the program's own says only that the instrument is there;
    // the mark's confirms the end of an ended acquisition. A late answer to a request given
    // up is absorbed.
    if (answer.kind == Answer::Late) {
        port.status.link_log(text_answer_late(answer.waited_ms));
        return;
    }
    if (answer.kind == Answer::Request && answer.request.asker == Asker::Program) {
        if (reply) r.Has_Ch2_Board = reply->Has_Ch2_Board;
        if (awaiting(r.mark) && answer.request.number == r.mark.request)
            release_held(c, port, true, answer.waited_ms);
        return;
    }
    if (!reply) return;
    const std::string text = "Firmware Ver. " + reply->version;
    port.notices.about_firmware(text);
    port.status.link_log(text);
    port.status.main_panel(1, text);
    r.Has_Ch2_Board = reply->Has_Ch2_Board;
    port.notices.set_stir_captions(c.settings.Cell_Stand_Type == Stand_RDE9);
    if (firmware_needs_warning(reply->number, c.globals.Eng_Mode))
        port.status.box(BoxKind::Warning, text_firmware_warning);
}

void handle_start_in(ReceiverContext& c, const ReceiverPorts& port) {
    port.status.link_log("Start IN");
    if (c.running && c.running->EXParameters.Ext_Trigger) {
        c.state.Trigger_State = 1;
        if (port.run.please_wait_showing()) port.run.close_please_wait();
    }
}

void handle_error(ReceiverContext& c, const ReceiverPorts& port, const Link_Buf& m) {
    const InstrumentError e = parse_error(m);
    if (e.number == 81) {
        c.state.Accessory_Busy = false;
        port.status.animate(false);
    }
    port.status.link_log(e.text);
    port.notices.show_link_error();
}

void handle_event(ReceiverContext& c, const ReceiverPorts& port, int event) {
    ReceiverState& r = c.state;
    App_Globals& g = c.globals;
    Exp_Data* w = c.running;
    // The phase events belong to a run in progress. One that comes after a stop (the
    // instrument had already sent it, or its time line ran on) must not start the next
    // phase: that would switch the cell on again.
    const bool running = g.Run_Active && w != nullptr;
    // The run went on without this event once it was overdue: it has been acted on.
    if (event != 0 && event == r.overdue_event) {
        r.overdue_event = 0;
        return;
    }
    switch (event) {
    case 101:
        clear_awaited(r, 101);
        if (!running) return;
        r.Quiet_Count = -1;
        port.run.next_phase(3);
        break;
    case 102:
        clear_awaited(r, 102);
        if (!running) return;
        g.Dep_Count = -1;
        await_quiet(r, *w);
        port.run.next_phase(2);
        break;
    case 103:
        clear_awaited(r, 103);
        if (!running) return;
        if (w->EXParameters.Dep_Time > 0)
            await_event(r, 102, w->EXParameters.Dep_Time);
        else
            await_quiet(r, *w);
        port.run.next_phase(1);
        break;
    case 104:
        // The run's time line is over. Only a series goes on to the between-runs phase, and
        // only while it has not been stopped (a stop disarms it).
        if (r.Multi_Run_Gate && w && (g.Run_Active || w->BetweenExp.Series_Armed))
            port.run.next_phase(5);
        break;
    case 105: {
        clear_awaited(r, 105);
        port.run.send("RDE_Purge_Off", false);
        port.notices.end_between_runs();
        // The next run starts only for a series that still has runs left and no run of its
        // own going: a series the user aborted meanwhile is not started again.
        if (!w || g.Run_Active || !w->BetweenExp.Series_Armed || w->BetweenExp.Runs <= 0) return;
        g.Active_Slot = g.Run_Slot;
        port.run.focus_run_window();
        port.run.start_next_run();
        break;
    }
    case 106:
        if (!running) return;
        if (is_mcca_fast(*w))
            port.status.run_log("Start - Incubation Time");
        else
            r.Quiet_Counting = w->EXParameters.Quiet_Time > 0;
        break;
    case 107:
        if (!running) return;
        if (is_mcca_fast(*w))
            port.status.run_log("End - Incubation Time");
        else
            r.Quiet_Count = -1;
        break;
    default:
        break;
    }
}

void handle_accessory(ReceiverContext& c, const ReceiverPorts& port, int accessory, bool present) {
    App_Globals& g = c.globals;
    if (accessory == accessory_hcb9) {
        if (present) {
            if (!g.Eng_Mode) port.status.box(BoxKind::Information, "**** HCB9 is connected");
            port.status.show_link_status();
        } else {
            port.notices.hcb9_box_unchecked();
            g.HCB9_Setting = 0;
            port.status.box(BoxKind::Error, "Error: HCB9 is NOT connected");
            port.status.show_link_status();
        }
        port.run.send("FW_Ver_N", true);
    } else if (accessory == accessory_rde) {
        if (present) {
            if (!g.Eng_Mode) port.status.box(BoxKind::Information, "RDE is connected");
        } else {
            c.settings.Cell_Stand_Type = Stand_Q5;
            port.status.box(BoxKind::Error, "Error: RDE is NOT connected [Q5 is Selected]");
            port.notices.select_q5_stand();
        }
    }
    port.status.show_link_status();
}

void handle_ir_result(ReceiverContext& c, const ReceiverPorts& port, const Link_Buf& m) {
    const auto result = parse_ir_result(m);
    if (result) {
        IRCParameters& irc = Run_Records().IRC_Test;
        irc.R = saturate32(result->R);
        irc.RC = saturate32(result->RC);
        irc.To_Compensate = result->To_Compensate;
        irc.UCR = saturate32(result->UCR);
        irc.User_R = result->User_R;
        irc.Cap_Index = result->Cap_Index;
        if (result->RC < 50)
            port.status.box(BoxKind::Information, "Warning:  Time constant less than 50 us.");
        else if (result->RC > 60000)
            port.status.box(BoxKind::Information, "Time constant greater than 60 ms.");
        // The settings dialog copies its IR block into its window; the results are that
        // window's at once, so they are kept even while that dialog is not there. Only the
        // window the test was started for takes them: a series may have made another window
        // the active one meanwhile.
        if (c.ir_window) {
            IRCParameters& w = c.ir_window->EXParameters.IRC;
            w.R = irc.R;
            w.RC = irc.RC;
            w.To_Compensate = irc.To_Compensate;
            w.UCR = irc.UCR;
            w.User_R = irc.User_R;
            w.Cap_Index = irc.Cap_Index;
        }
        port.notices.show_ir_result(*result);
    }
    port.status.animate(false);
    c.state.Accessory_Busy = false;
}

// ---- data packets: storing ----------------------------------------------------------------------

namespace {

// A packet that comes after a gap (`lost`: how many samples or packets are missing): its
// samples belong to points after the missing ones and are not stored. The run stops and keeps
// the points before the gap; a stop that is refused (a dialog's check failed meanwhile) would
// leave a run that can never fill its points, so the run ends here instead.
PacketFate after_gap(ReceiverContext& c, const ReceiverPorts& port, Exp_Data& w,
                     const std::string& lost, int32_t dropped) {
    const std::string where = w.Point_Index < 0 ? std::string("at the start of the run")
                                                : "after sample " + std::to_string(w.Point_Index);
    const std::string text = "* Data missing " + where + ": " + lost + " lost, the " +
                             std::to_string(dropped) + " received after them not stored";
    port.status.run_log(text);
    port.status.link_log(text);
    port.run.stop_run();
    port.status.box(BoxKind::Warning, text_packets_missing);
    if (!c.globals.Run_Active) return PacketFate::Gap;
    finish_run(c, port, false);
    return PacketFate::Finished;
}

// A potential against time (CP, OP, DSCP) is kept as measured, without the sign convention.
bool measured_y(int tech) {
    return technique::has(tech, technique::Potential_Y);
}

// "1 packet", "3 samples".
std::string count_of(int32_t n, const char* unit) {
    return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
}

// The 24-bit techniques: CPE, DCPA, CP, OP and MCA.
PacketFate store_24(ReceiverContext& c, const ReceiverPorts& port, Exp_Data& w,
                    const DataPacket& p) {
    ReceiverState& r = c.state;
    App_Globals& g = c.globals;
    const int tech = w.EXParameters.Tech;
    const int32_t n_expected = w.EXParameters.Points_Expected;

    if (r.Last_Seq >= p.index) return PacketFate::Dropped_Old;
    r.CPE_Cond_Stop = false;
    // The instrument numbers a run's packets one by one from 0 at the run's start (Last_Seq
    // −1), whatever their sample counts. A number beyond the next, the first packet's
    // included, means packets were lost, and with them samples whose count no packet tells:
    // nothing after the gap can be placed at its point.
    if (p.index > r.Last_Seq + 1) {
        const int32_t missing = p.index - (r.Last_Seq + 1);
        return after_gap(c, port, w, count_of(missing, "packet"),
                         static_cast<int32_t>(p.ch1.size()));
    }
    r.Last_Seq = p.index;
    bool end_flag = false;

    const int32_t before = w.Point_Index;
    bool cut = false;
    const char* end_text = nullptr;
    for (int32_t sample : p.ch1) {
        if (w.Point_Index >= Last_Index) {
            cut = true;
            break;
        }
        const int32_t k = ++w.Point_Index;
        const int32_t v = tech == Tech_MCA ? -sample : sample;
        at(w.Raw_Data, k) = v;
        at(w.Recv_Data, k) = v;
        check_overload_24(w, r, port, v, false);
        at(w.Y_Data, k) = measured_y(tech) ? v : v * w.EXParameters.Sign;

        if (tech == Tech_CPE) {
            CPEParameters& cpe = w.CPEParameters;
            if (k < 2) {
                cpe.Initial_Current = std::fabs(static_cast<double>(at(w.Y_Data, k)));
                port.notices.cpe_add_line(1, at(w.Y_Data, k));
            }
            if (!end_flag && k <= n_expected) {
                if (const char* text = cpe_end_condition(w, k)) {
                    end_flag = true;
                    port.run.send("CPE_Exit_on_Condition", false);
                    port.status.run_log(text);
                }
            }
            if (!end_flag && k <= n_expected) {
                port.notices.cpe_add_line(0, k);
                port.notices.cpe_add_line(2, at(w.Y_Data, k));
                if (k > 0) {
                    const double avg =
                        k == 1 ? at(w.Y_Data, 1)
                               : (static_cast<double>(at(w.Y_Data, k)) + at(w.Y_Data, k - 1)) / 2.0;
                    cpe.Last_Avg_Current = avg;
                    port.notices.cpe_add_line(3, avg);
                }
            }
        } else if (tech == Tech_CP && !end_flag) {
            const CPParameters& cp = w.CPParameters;
            if (cp.Upper_On && at(w.Raw_Data, k) >= cp.E_Upper_Counts)
                end_text = "End Run - Upper Potential Limit";
            else if (cp.Lower_On && at(w.Raw_Data, k) <= cp.E_Lower_Counts)
                end_text = "End Run - Lower Potential Limit";
            if (end_text) {
                end_flag = true;
                port.status.run_log(end_text);
            }
        }
    }

    // MCA: the second channel goes into the slot's arrays beside the first channel's
    // samples; a second count that differs cannot move the first channel's index.
    if (tech == Tech_MCA && take_aux(g, g.Run_Slot)) {
        auto& aux1 = g.Aux_Data_1[static_cast<size_t>(g.Run_Slot)];
        const int32_t stored = w.Point_Index - before;
        const int32_t count = std::min<int32_t>(stored, static_cast<int32_t>(p.ch2.size()));
        for (int32_t i = 0; i < count; ++i) {
            const int32_t v = -p.ch2[static_cast<size_t>(i)];
            at(aux1, before + 1 + i) = v;
            check_overload_24(w, r, port, v, true);
        }
    }
    if (cut) port.status.link_log(text_packet_past_end);

    if (end_flag) {
        // A run of a series that ends by its own end condition is one of the series' runs:
        // the stop must neither end the series nor move its numbers on; the run is counted
        // once, by the end of run below.
        const BetweenExp& b = w.BetweenExp;
        if (b.Runs > 1 || b.Series_Armed) r.CPE_Cond_Stop = true;
        port.run.stop_run();
        finish_run(c, port, true);
        return PacketFate::Finished;
    }
    if (w.Point_Index >= end_index(w)) {
        finish_run(c, port, false);
        return PacketFate::Finished;
    }
    port.run.plot_new_points(w.Point_Index);
    return PacketFate::Stored;
}

// The 16-bit techniques.
PacketFate store_16(ReceiverContext& c, const ReceiverPorts& port, Exp_Data& w,
                    const DataPacket& p) {
    ReceiverState& r = c.state;
    App_Globals& g = c.globals;
    const int tech = w.EXParameters.Tech;
    const int32_t s = p.index;
    const int32_t count = static_cast<int32_t>(p.ch1.size());

    // Start indices run modulo 65536. The packet expected next starts at Next_Start; one
    // that starts where the last accepted one did is a repeat, also right after the index
    // wrapped; one that starts further on means packets are missing; one that starts before
    // (within half the index range) brings samples already stored.
    if (s != r.Next_Start) {
        if (r.Last_Seq >= 0 && s == r.Last_Seq) {
            port.status.run_log(text_same_packet);
            return PacketFate::Repeated;
        }
        const int32_t ahead = (s - r.Next_Start + 65536) % 65536;
        if (r.Last_Seq >= 0 && ahead >= 32768) {
            port.status.run_log(text_same_packet);
            return PacketFate::Repeated;
        }
        return after_gap(c, port, w, count_of(ahead, "sample"), count);
    }
    r.Last_Seq = s;
    r.Next_Start = (s + count) % 65536;

    const bool pairs = technique::has(tech, technique::Two_Samples_Per_Point);
    const bool sw = technique::has(tech, technique::Forward_Reverse);
    const bool two = technique::has(tech, technique::Second_Channel);
    const int slot = g.Run_Slot;
    const bool aux = technique::has(tech, technique::Aux1_Array) && take_aux(g, slot);

    if (tech == Tech_CV || tech == Tech_MCCV) {
        const int segments =
            std::clamp<int>(tech == Tech_CV ? w.CVParameters.Segments : w.MCCVParameters.Segments,
                            0, Exp_Data::Seg_Ends_Size - 1);
        int segment = 1;
        for (int k = 1; k <= segments; ++k) {
            if (w.Seg_Ends[static_cast<size_t>(k)] > w.Point_Index) {
                segment = k;
                break;
            }
        }
        port.status.run_panel(1, std::to_string(segment) + " - Segment");
    }

    const int32_t before = w.Point_Index;
    const int32_t sign = w.EXParameters.Sign;
    bool cut = false;
    for (int32_t v : p.ch1) {
        if (w.Point_Index >= Last_Index) {
            cut = true;
            break;
        }
        const int32_t k = ++w.Point_Index;
        at(w.Recv_Data, k) = v;
        if (pairs) {
            // The pair is complete with its second sample, wherever the packet boundary
            // fell: a packet of an odd count leaves its last sample for the next packet.
            if (k % 2 == 1) {
                const int32_t pt = k / 2;
                const int32_t first = at(w.Recv_Data, k - 1);
                if (sw && aux) {
                    at(g.Aux_Data_1[static_cast<size_t>(slot)], pt) = first;
                    at(g.Aux_Data_2[static_cast<size_t>(slot)], pt) = v;
                }
                int32_t diff = first - v;
                if (tech == Tech_DP || tech == Tech_DPSV) diff = -diff;
                at(w.Raw_Data, pt) = diff;
                at(w.Y_Data, pt) = diff * sign;
            }
        } else {
            at(w.Raw_Data, k) = v;
            at(w.Y_Data, k) = measured_y(tech) ? v : v * sign;
        }
        check_overload_16(w, r, port, k, v, false);
    }

    if (two && aux) {
        auto& aux1 = g.Aux_Data_1[static_cast<size_t>(slot)];
        auto& aux2 = g.Aux_Data_2[static_cast<size_t>(slot)];
        const int32_t stored = w.Point_Index - before;
        for (int32_t i = 0; i < stored && i < static_cast<int32_t>(p.ch2.size()); ++i) {
            const int32_t k = before + 1 + i;
            const int32_t v = p.ch2[static_cast<size_t>(i)];
            at(aux1, k) = v;
            at(aux2, k) = v;
            check_overload_16(w, r, port, k, v, true);
        }
    }
    if (cut) port.status.link_log(text_packet_past_end);

    // Drawn up to the last complete point: the pulse techniques' last pair may still wait
    // for its second sample.
    const int32_t upto = pairs && w.Point_Index % 2 == 0 ? w.Point_Index - 1 : w.Point_Index;

    if (w.Point_Index >= end_index(w)) {
        finish_run(c, port, false);
        return PacketFate::Finished;
    }
    port.run.plot_new_points(upto);
    return PacketFate::Stored;
}

} // namespace

PacketFate handle_data_packet(ReceiverContext& c, const ReceiverPorts& port, const Link_Buf& m) {
    ReceiverState& r = c.state;
    App_Globals& g = c.globals;
    DataPacket p;

    // The engineering window lists every packet; a run in progress still stores its own, so
    // opening that window never costs a run its data.
    if (r.Eng_Display) {
        if (r.eng_layout == 0 || r.eng_layout == 1) {
            const auto layout = r.eng_layout == 0 ? PacketLayout::Bits16 : PacketLayout::Bits24;
            DataPacket listed;
            if (parse_data_packet(m, layout, false, listed))
                for (size_t i = 0; i < listed.ch1.size(); ++i)
                    port.notices.eng_line(static_cast<int32_t>(listed.index + i), listed.ch1[i]);
            else if (!g.Run_Active)
                return PacketFate::Rejected;
        }
        if (!g.Run_Active) return PacketFate::Listed;
    }

    if (r.OCP_Measuring) {
        if (!parse_data_packet(m, PacketLayout::Bits24, false, p)) {
            port.status.link_log(text_packet_rejected);
            return PacketFate::Rejected;
        }
        // An empty packet has no average: the last value stands.
        r.ocp_last = p.index;
        if (p.ch1.empty()) return PacketFate::Averaged;
        double sum = 0.0;
        for (int32_t v : p.ch1)
            sum += v;
        const double mean = sum / static_cast<double>(p.ch1.size());
        const double mv = std::nearbyint(mean * 10000.0 * 2.0 / 16777215.0);
        r.OCP_Value = static_cast<int16_t>(std::clamp(mv, -32768.0, 32767.0));
        r.OCP_Valid = true;
        port.notices.show_ocp(r.OCP_Value);
        return PacketFate::Averaged;
    }

    if (!g.Run_Active || c.running == nullptr) return PacketFate::Ignored;
    // Nothing of this run comes before its time line has been started (Run_Starting clears
    // then): a packet now is what an earlier acquisition, an open-circuit measurement ended
    // just before, still sent. It is no data of the run, and none were lost.
    if (g.Run_Starting) return PacketFate::Ignored;
    Exp_Data& w = *c.running;
    const int tech = w.EXParameters.Tech;
    if (w.Point_Index < -1) w.Point_Index = -1; // never an index before the arrays
    port.status.run_panel(1, text_run_in_progress);
    port.status.main_panel(1, text_run_in_progress);

    const PacketLayout layout = layout_of(tech);
    const bool two = technique::has(tech, technique::Second_Channel);
    if (!parse_data_packet(m, layout, two, p)) {
        port.status.link_log(text_packet_rejected);
        port.status.run_log(text_packet_rejected);
        return PacketFate::Rejected;
    }
    return layout == PacketLayout::Bits24 ? store_24(c, port, w, p) : store_16(c, port, w, p);
}

// ---- the end of a run -------------------------------------------------------------------------

std::optional<int16_t> report_initial_potential(const Exp_Data& w) {
    const int16_t* e = Initial_Potential_Field(w);
    if (!e || w.EXParameters.Tech == Tech_MCCV) return std::nullopt;
    return *e;
}

std::optional<int16_t> report_final_potential(const Exp_Data& w) {
    const int tech = w.EXParameters.Tech;
    const auto field = technique::row(tech).final_potential;
    if (!field || tech == Tech_MCCV) return std::nullopt;
    return *field(const_cast<Exp_Data&>(w));
}

CellReport cell_report_of(const Exp_Data& w) {
    const int tech = w.EXParameters.Tech;
    CellReport out;
    if (tech == Tech_MCA) {
        out.run_log = "* Cell OFF";
        out.main_panel = "Cell OFF";
        return out;
    }
    const auto on_at = [](const std::optional<int16_t>& e) {
        // DSCP, MCCV and DA have no potential to name: the cell is reported on without one.
        return e ? "Cell ON @ " + std::to_string(*e) : std::string("Cell ON");
    };
    std::string text;
    switch (w.EXParameters.End_State) {
    case 1:
        text = on_at(report_initial_potential(w));
        break;
    case 2:
        text = on_at(report_final_potential(w));
        break;
    case 3: {
        const std::string line = "* Cell ON @ " + std::to_string(w.EXParameters.End_E);
        out.run_log = out.link_log = out.main_panel = line;
        return out;
    }
    default:
        out.run_log = "* Cell OFF";
        out.main_panel = "Cell OFF";
        out.link_log = "* Cell OFF";
        return out;
    }
    if (tech == Tech_CP || tech == Tech_OP) text = "Cell OFF";
    out.run_log = out.link_log = "* " + text;
    out.main_panel = text;
    return out;
}

std::string series_file_name(const std::string& folder, const BetweenExp& b, int number, int tech) {
    return run_options::Series_File_Name(folder, b.Base_Name, number, tech);
}

std::vector<std::string> series_file_names(const std::string& folder, const BetweenExp& b,
                                           int tech) {
    std::vector<std::string> names;
    const int runs = std::max<int>(b.Runs, 1);
    for (int k = 0; k < runs; ++k)
        names.push_back(series_file_name(folder, b, b.Start_Run_Number + k, tech));
    return names;
}

void Copy_Raw_Data(Exp_Data& w, App_Globals& g, int slot, int32_t n) {
    const int tech = w.EXParameters.Tech;
    if (tech != Tech_MCA && tech != Tech_MCCA) return;
    const int32_t last = std::min<int32_t>(n, Last_Index);
    for (int32_t i = 1; i <= last; ++i)
        at(w.Recv_Data, i) = at(w.Raw_Data, i);
    if (!valid_slot(slot) || !g.Has_Aux_Data(slot)) return;
    auto& aux1 = g.Aux_Data_1[static_cast<size_t>(slot)];
    auto& aux2 = g.Aux_Data_2[static_cast<size_t>(slot)];
    for (int32_t i = 1; i <= last; ++i)
        at(aux2, i) = at(aux1, i);
}

namespace {

// The end of a series, after its last run or a run whose save failed: the numbering moves on
// past the runs done, purge and stir go off. Runs that are left stay for a new start.
void end_series(ReceiverContext& c, const ReceiverPorts& port, BetweenExp& b) {
    ReceiverState& r = c.state;
    Instrument_Settings& s = c.settings;
    b.Series_Armed = false;
    r.Multi_Run_Gate = false; // a late event 104 must not start a between-runs phase
    r.CPE_Cond_Stop = false;
    b.Start_Run_Number = static_cast<int16_t>(b.Start_Run_Number + b.Run_Counter);
    s.Purge_On = false;
    s.Stir_On = s.Cell_Stand_Type == Stand_QDME_SMDE;
    port.run.send("Set_Purge_and_Stir", false);
    b.Run_Counter = 0;
    // The user's word to replace files was for this series' names only.
    r.series_replace.clear();
    port.notices.refresh_run_options();
}

} // namespace

void finish_run(ReceiverContext& c, const ReceiverPorts& port, bool end_flag) {
    App_Globals& g = c.globals;
    ReceiverState& r = c.state;
    Instrument_Settings& s = c.settings;
    if (!c.running) {
        g.Run_Active = false;
        return;
    }
    Exp_Data& w = *c.running;
    const int tech = w.EXParameters.Tech;
    const int slot = g.Run_Slot;

    // Never more points than the arrays received (a run whose end lies past them, or one
    // ended after a gap between the two samples of a pair).
    const int32_t stored = technique::last_whole_point(tech, w.Point_Index);
    const int32_t received = end_flag ? w.Point_Index - 1 : w.EXParameters.Points_Expected;
    w.EXParameters.Points_Received = std::min(received, stored);
    g.Para_OK = false;
    port.status.run_panel(1, text_end_of_run);
    port.status.link_log(text_end_of_run);
    g.Run_Active = false;
    port.run.receiver_interval(1000);
    port.status.run_button_caption("RUN");

    if (tech == Tech_MCA) port.run.send("Cell_Off_New", false);
    const CellReport report = cell_report_of(w);
    if (!report.run_log.empty()) port.status.run_log(report.run_log);
    if (!report.main_panel.empty()) port.status.main_panel(1, report.main_panel);
    if (!report.link_log.empty()) port.status.link_log(report.link_log);

    if (tech == Tech_MCA) Copy_Raw_Data(w, g, slot, w.EXParameters.Points_Received);

    w.Has_Data = true;
    port.run.show_finished_run(w.EXParameters.Peak_Shape >= 0, w.EXParameters.Points_Received);
    if (tech == Tech_CPE) port.notices.cpe_close();

    if (valid_slot(slot)) {
        const StandParameters& stand = g.Stand_Params[static_cast<size_t>(slot)];
        if (stand.Rotate_QT_Exp && stand.RPM > 0 && s.Cell_Stand_Type == Stand_RDE9) {
            s.RDE_RPM = 0;
            port.run.send("RDE_RPM", false);
        }
    }
    if (port.notices.sequence_showing()) port.notices.sequence_next_step();

    // A series counts its runs down whether or not it saves them: with Auto Save off the
    // series is known by the run start's gate (more than one run asked for), and is armed
    // from here on for the runs it has left.
    BetweenExp& b = w.BetweenExp;
    if (!b.Series_Armed && !r.Multi_Run_Gate) return;
    ++b.Run_Counter;
    if (b.Runs > 0) --b.Runs;
    port.notices.show_run_count(b.Runs);
    const int number = b.Start_Run_Number + b.Run_Counter - 1;
    g.Active_Slot = g.Run_Slot;
    port.run.focus_run_window();
    if (b.Auto_Save) {
        const std::string path = series_file_name(c.working_dir, b, number, tech);
        // A file of that name that the user was not asked about (written since the series
        // started, or a number the start did not foresee) is not replaced: the series stops
        // before writing, the data stay in the window.
        const auto stop = save_rule::Stop_Before(path, r.series_replace);
        if (stop) port.status.box(BoxKind::Warning, *stop);
        if (stop || !port.run.save_run(path)) {
            // The next run would replace this run's data: the series stops here and the
            // window keeps the data, unsaved. The save has told the user why.
            const std::string text = "* Auto save failed: " + path + " - series stopped";
            port.status.run_log(text);
            port.status.link_log(text);
            end_series(c, port, b);
            return;
        }
    }
    b.Series_Armed = b.Runs > 0;
    if (b.Runs > 0) {
        const int next = b.Start_Run_Number + b.Run_Counter;
        port.status.run_log("* Waiting to run Exp.#" + std::to_string(next));
        // The instrument's events 104 and 105 carry the series on; if they never come the
        // next run starts once the delay and the receiver's grace have passed.
        await_event(r, 105, b.Delay + 1);
        port.notices.show_between_runs(next);
    } else {
        end_series(c, port, b);
    }
}

void End_Failed_Run(ReceiverContext& c, const ReceiverPorts& port, const std::string& record) {
    ReceiverState& r = c.state;
    App_Globals& g = c.globals;
    settle_pending_at_end(c, port); // the window keeps what the run holds
    r.awaited_event = 0;
    r.overdue_event = 0;
    r.Quiet_Counting = false;
    r.Quiet_Count = -1;
    g.Dep_Counting = false;
    g.Dep_Count = -1;
    r.Multi_Run_Gate = false;
    r.CPE_Cond_Stop = false;
    r.silence_ms = 0;
    g.Run_Active = false;
    g.Run_Starting = false;
    if (port.run.please_wait_showing()) port.run.close_please_wait();
    port.run.receiver_interval(1000);
    port.status.run_button_caption("RUN");
    const std::string text = text_set_up_failed + record + text_set_up_failed_end;
    port.status.link_log(text);
    if (c.running) {
        port.status.run_log("* " + text);
        port.status.run_panel(1, text);
        if (c.running->EXParameters.Tech == Tech_CPE) port.notices.cpe_close();
    }
    port.status.box(BoxKind::Error, text);
}

// ---- the timer tick -------------------------------------------------------------------------

namespace {

// One countdown step of the deposition or quiet wait. "Please Wait" offers Abort Run from
// the moment it shows (the dialog enables it itself): a wait whose phase stalls must never
// hold the run behind it.
void count_down(const ReceiverPorts& port, int16_t& count, bool& counting, const char* label,
                const char* end_text) {
    if (!port.run.please_wait_showing() && count > 0) port.run.show_please_wait();
    if (count > 0) {
        const std::string text = std::string(label) + std::to_string(count / 4);
        port.status.run_panel(1, text);
        port.run.please_wait_text(text);
        --count;
    } else {
        counting = false;
        port.status.run_panel(1, end_text);
    }
}

void link_lost(ReceiverContext& c, const ReceiverPorts& port) {
    port.status.link_log(text_link_lost);
    if (c.running) port.status.run_log(text_link_lost);
    if (c.globals.Run_Active) port.run.stop_run();
    port.run.link_lost();
    port.status.box(BoxKind::Error, text_link_lost);
}

} // namespace

void receiver_tick(ReceiverContext& c, const ReceiverPorts& port, const TickInput& in) {
    ReceiverState& r = c.state;
    App_Globals& g = c.globals;
    const int32_t step = std::max(in.interval_ms, 1);
    r.clock_ms += step;

    // A run that has just started: its first timed wait.
    if (g.Run_Active && !r.run_seen) {
        see_run(c);
    } else if (!g.Run_Active) {
        r.run_seen = false;
    }

    if (r.Overload_On) {
        if (++r.Blink_Count > 5) r.Blink_Count = 0;
        port.status.lamp_paint(r.Blink_Count % 2 == 1 ? LampLook::Gray : LampLook::Red);
    }

    if (r.Status_Clear_Pending && c.active) {
        if (++r.Blink_Count > 5) {
            r.Status_Clear_Pending = false;
            r.Blink_Count = 0;
            port.status.active_panel(1, "");
        }
    }

    // Countdowns belong to a run: after a stop they end at once, and the running window's
    // panel says so instead of keeping the last count.
    if (!g.Run_Active || !c.running) {
        if (c.running && g.Dep_Counting)
            port.status.run_panel(1, "END: Deposition Time");
        else if (c.running && r.Quiet_Counting)
            port.status.run_panel(1, "END: Quiet Time");
        g.Dep_Counting = false;
        r.Quiet_Counting = false;
    } else if (g.Dep_Counting) {
        count_down(port, g.Dep_Count, g.Dep_Counting,
                   "Deposition Time (Sec) : ", "END: Deposition Time");
    } else if (r.Quiet_Counting) {
        count_down(port, r.Quiet_Count, r.Quiet_Counting, "Quiet Time (Sec) : ", "END: Quiet Time");
    }

    // An awaited event that does not come: the run goes on as though it had.
    if (r.awaited_event != 0) {
        r.event_wait_ms += step;
        if (r.event_wait_ms > r.event_limit_ms) {
            const int event = r.awaited_event;
            r.awaited_event = 0;
            const std::string text = "* Event " + std::to_string(event) + " missing - run goes on";
            port.status.link_log(text);
            if (c.running) port.status.run_log(text);
            handle_event(c, port, event);
            r.overdue_event = static_cast<int16_t>(event);
        }
    }

    // A run that hears nothing: is the instrument still there?
    if (g.Run_Active && in.instrument_open && in.messages == 0 && in.sequencer_idle)
        r.silence_ms += step;
    else
        r.silence_ms = 0;
    if (r.silence_ms >= silence_probe_ms) {
        r.silence_ms = 0;
        const auto send = [&](const std::string& name, bool need_reply) {
            return port.run.send(name, need_reply);
        };
        if (!ask_quietly(r, send)) link_lost(c, port);
    }

    // A firmware request without an answer is given up: it leaves nothing behind. The mark's
    // ends the wait for the end of an acquisition.
    for (const Firmware_Request& lost : give_up_overdue(r.requests, r.clock_ms)) {
        if (awaiting(r.mark) && lost.number == r.mark.request) {
            release_held(c, port, false, answer_limit_ms);
        } else {
            port.status.link_log(text_no_answer("FW_Ver_N in " + std::to_string(answer_limit_ms) +
                                                " ms - given up"));
        }
    }
}

} // namespace instrument
