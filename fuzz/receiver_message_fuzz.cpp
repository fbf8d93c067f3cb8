// Fuzzes the receiver's handling of the instrument's messages during a run: any sequence of
// messages (firmware replies, errors, events, answers, data packets of any length and
// content, and timer ticks between them) must be handled without writing past the window's
// arrays, dividing by zero or hanging.
//
// The input also chooses whether the run belongs to a series (armed, or gated by the run
// start), how many runs it has left, whether they are saved and whether a save or the link
// check fails: the series goes from run to run as the instrument's events and the timer
// carry it (a next run starts when the receiver asks for one), ends, or loses the link.
//
// Input: a technique byte, two bytes of N (the points the run expects), a byte of receiver
// flags (bit 0 the engineering list, bits 1-2 its layout, bit 3 an open-circuit measurement,
// bit 4 the series armed, bit 5 the run start's series gate, bit 6 every run saved, bit 7
// saves fail), then messages, each a code byte, two bytes of length and that many data bytes
// (cut at the input's end). Code 0, which the instrument never sends, stands for a timer
// tick: the low byte of its length gives the ticks' milliseconds (times 40), its bit 8 a tick
// with no message heard, bit 9 a failed link check, bit 10 no instrument open, and it has no
// data bytes. Code 2, which the instrument never sends either, stands for the program ending
// the acquisition (what was kept pending settled, an abort posted, followed by its mark): what
// comes next is held until the mark's answer or the limit, then sorted, and what cannot be
// told apart yet is kept pending until what follows tells. When bit 4 or 5 is set, a fifth
// byte before the messages gives the series' runs left.
#include "instrument/instrument_settings.h"
#include "instrument/receiver.h"
#include "records/app_globals.h"
#include "records/exp_data.h"
#include "records/golb_var.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace instrument;

namespace {

// A port that acts only where the receiver looks back at the records: a stop ends the run.
class Quiet_Port : public ReceiverPortSet {
public:
    explicit Quiet_Port(App_Globals& g) : g_(g) {}
    size_t text = 0; // characters handed out, so that every text is read once

    bool fail_link_check = false;
    bool fail_saves = false;
    bool next_run_asked = false;
    int series_ends = 0;

    bool send(const std::string& name, bool) override {
        see(name);
        return !(fail_link_check && name == "FW_Ver_N");
    }
    void link_log(const std::string& t) override { see(t); }
    void link_log_append(const std::string& t) override { see(t); }
    void run_log(const std::string& t) override { see(t); }
    void run_panel(int, const std::string& t) override { see(t); }
    void active_panel(int, const std::string& t) override { see(t); }
    void main_panel(int, const std::string& t) override { see(t); }
    void box(BoxKind, const std::string& t) override { see(t); }
    void lamp_show() override {}
    void lamp_paint(LampLook) override {}
    void animate(bool) override {}
    void plot_new_points(int32_t) override {}
    void stop_run() override { g_.Run_Active = false; }
    void start_next_run() override { next_run_asked = true; }
    void next_phase(int) override {}
    void receiver_interval(int) override {}
    void run_button_caption(const std::string& t) override { see(t); }
    void show_finished_run(bool, int32_t) override {}
    void focus_run_window() override {}
    bool save_run(const std::string& path) override { return see(path), !fail_saves; }
    bool please_wait_showing() override { return please_wait_; }
    void show_please_wait() override { please_wait_ = true; }
    void close_please_wait() override { please_wait_ = false; }
    void please_wait_text(const std::string& t) override { see(t); }
    void show_ocp(int16_t) override {}
    void eng_line(int32_t, int32_t) override {}
    void cpe_add_line(int, double) override {}
    void cpe_close() override {}
    bool sequence_showing() override { return false; }
    void sequence_next_step() override {}
    void show_run_count(int16_t) override {}
    void refresh_run_options() override { ++series_ends; }
    void show_between_runs(int) override {}
    void end_between_runs() override {}
    void show_link_error() override {}
    void about_firmware(const std::string& t) override { see(t); }
    void set_stir_captions(bool) override {}
    void hcb9_box_unchecked() override {}
    void select_q5_stand() override {}
    void show_link_status() override {}
    void show_ir_result(const IrResult&) override {}
    void link_lost() override {}

private:
    void see(const std::string& t) { text += t.size(); }
    App_Globals& g_;
    bool please_wait_ = false;
};

// A window of each technique in slot 0 as the run start leaves it, made once.
struct Start_State {
    App_Globals g;
    Instrument_Settings s;
    Exp_Data w;
    bool ok = false;
};

const Start_State& Start(int16_t tech) {
    static std::vector<std::unique_ptr<Start_State>> states(golb::Tech_Count);
    auto& st = states[static_cast<size_t>(tech)];
    if (!st) {
        st = std::make_unique<Start_State>();
        st->ok = Set_Technique_Defaults(st->w, st->g, tech);
        Set_Data_Range(st->w, tech);
        st->g.Run_Slot = 0;
        st->g.Active_Slot = 0;
        st->g.Take_Aux_Data(0);
    }
    return *st;
}

// A next run the receiver asked for starts as the run start starts one: the run active
// again and the receiver's part of its start done.
void Next_Run(ReceiverContext& c, Quiet_Port& port) {
    if (!port.next_run_asked) return;
    port.next_run_asked = false;
    if (c.globals.Run_Active) std::abort(); // never over a run still going
    c.globals.Run_Active = true;
    c.state.Multi_Run_Gate = c.running->BetweenExp.Runs > 1;
    begin_run_receiver(c.state, *c.running);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    int16_t tech = static_cast<int16_t>(data[0] % golb::Tech_Count);
    if (tech == golb::Tech_SEQ || !Start(tech).ok) tech = golb::Tech_CV;
    const Start_State& start = Start(tech);
    // The working records are kept between inputs and assigned afresh: assigning into arrays
    // of the same size reuses them, where new copies would cost the fuzzer most of its time.
    static App_Globals g;
    static Instrument_Settings s;
    static Exp_Data w;
    g = start.g;
    s = start.s;
    w = start.w;
    ReceiverState r;
    Quiet_Port port(g);

    w.EXParameters.Points_Expected = 1 + (data[1] | data[2] << 8) % golb::Max_Points;
    g.Run_Active = true;
    begin_run_receiver(r, w);
    const uint8_t flags = data[3];
    r.Eng_Display = (flags & 1) != 0;
    r.eng_layout = static_cast<int16_t>((flags >> 1) & 3);
    r.OCP_Measuring = (flags & 8) != 0;
    size_t pos = 4;
    const bool series = (flags & 0x30) != 0;
    const int16_t runs = series && size > 4 ? data[pos++] % 8 : 0;
    BetweenExp& b = w.BetweenExp;
    b.Series_Armed = (flags & 0x10) != 0;
    r.Multi_Run_Gate = (flags & 0x20) != 0;
    b.Auto_Save = (flags & 0x40) != 0;
    port.fail_saves = (flags & 0x80) != 0;
    b.Runs = runs;
    b.Base_Name = "series";

    ReceiverContext c{&w, &w, g, s, r, "/nonexistent"};
    while (pos + 3 <= size) {
        Link_Buf m;
        m.Link_Code = data[pos];
        const size_t asked =
            static_cast<size_t>(data[pos + 1] | data[pos + 2] << 8) % (Link_Buf_Size + 1);
        pos += 3;
        const size_t n = std::min(asked, size - pos);
        std::memcpy(m.Bytes.data(), data + pos, n);
        m.Link_Len = static_cast<int32_t>(n);
        pos += n;
        if (m.Link_Code == 0) {
            pos -= n; // a tick has no data bytes
            TickInput in;
            in.interval_ms = 40 * static_cast<int32_t>(asked & 0xFF);
            in.messages = (asked & 0x100) ? 0 : 1;
            port.fail_link_check = (asked & 0x200) != 0;
            in.instrument_open = (asked & 0x400) == 0;
            receiver_tick(c, port, in);
            Next_Run(c, port);
            continue;
        }
        if (m.Link_Code == 2) {
            pos -= n; // an end posted has no data bytes
            settle_pending_at_end(c, port);
            if (any_pending(r.pending)) std::abort(); // an end leaves nothing pending
            after_post(r, "EC_Abort_New", [&](const std::string& name, bool need_reply) {
                return port.send(name, need_reply);
            });
            continue;
        }
        for (bool two : {false, true})
            for (auto layout : {PacketLayout::Bits16, PacketLayout::Bits24}) {
                DataPacket p;
                if (parse_data_packet(m, layout, two, p)) {
                    const size_t samples = p.ch1.size() + p.ch2.size();
                    if (samples * 2 > n) std::abort(); // every sample came from the message
                } else if (!p.ch1.empty() || !p.ch2.empty() || p.index != 0) {
                    std::abort(); // a refused packet is left empty
                }
            }
        process_message(c, port, m);
        Next_Run(c, port);
        if (r.mark.held.size() >= held_limit) std::abort(); // held, but never without bound
        if (r.pending.held.size() >= held_limit) std::abort();
    }
    if (w.EXParameters.Points_Received > golb::Max_Points || w.Point_Index > golb::Max_Points)
        std::abort();
    // A series counts its runs down and never below none; one that has ended is disarmed.
    if (b.Runs < 0 || b.Runs > runs || b.Run_Counter < 0) std::abort();
    if (port.series_ends > 0 && b.Runs == 0 && (b.Series_Armed || r.Multi_Run_Gate)) std::abort();
    return 0;
}
