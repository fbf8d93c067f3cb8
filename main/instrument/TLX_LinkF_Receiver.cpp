// The receiver of the link dialog: Timer2 pulls every message waiting in the link library and
// ProcessMsg hands it to the receiver's decisions (instrument/receiver.h) through a port that
// carries out what they decide on the forms.
#include "instrument/TLX_LinkF.h"

#include "instrument/instrument_settings.h"
#include "instrument/link_notices.h"
#include "instrument/receiver.h"
#include "instrument/run_start.h"
#include "records/app_globals.h"
#include "records/golb_var.h"
#include "tunvex.h"
#include "workspace/App_Forms.h"
#include "workspace/Main_Widgets.h"
#include "workspace/Qt_Text.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/Ui_Services.h"
#include "workspace/main_hooks.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

using instrument::Instr;
using instrument::Link_Buf;

// What the receiver's decisions do to the world, carried out on the forms.
class LinkReceiverPorts : public instrument::ReceiverPortSet {
public:
    explicit LinkReceiverPorts(TLX_LinkF& link) : link_(link) {}

    bool send(const std::string& name, bool need_reply) override {
        return link_.Send_File(name, need_reply);
    }
    // The receiver's lines, panels and boxes are its own ASCII words, a few with a name that
    // is the file system's bytes: the path of a series' file, or a command file that could
    // not be sent.
    void link_log(const std::string& text) override { link_.Add_Log_Line(Path_Text(text)); }
    void link_log_append(const std::string& text) override { link_.Append_Log_Line(To_Q(text)); }
    void run_log(const std::string& text) override { link_.Add_Run_Log_Line(Path_Text(text)); }
    void run_panel(int index, const std::string& text) override {
        if (TChild_ExpF* w = Exp_Window(G().Run_Slot)) w->Set_Panel(index, Path_Text(text));
    }
    void active_panel(int index, const std::string& text) override {
        if (TChild_ExpF* w = Exp_Window(G().Active_Slot)) w->Set_Panel(index, To_Q(text));
    }
    void main_panel(int index, const std::string& text) override {
        link_.Set_Main_Panel(index, To_Q(text));
    }
    void box(instrument::BoxKind kind, const std::string& text) override {
        link_.Show_Box(static_cast<int>(kind), Path_Text(text));
    }
    void lamp_show() override { link_.Show_Lamp(); }
    void lamp_paint(instrument::LampLook look) override {
        link_.Paint_Lamp(look == instrument::LampLook::Red);
    }
    void animate(bool on) override { link_.Animate(on); }

    void plot_new_points(int32_t upto) override {
        TChild_ExpF* w = Exp_Window(G().Run_Slot);
        if (!w) return;
        // The live plot draws up to Point_Index; a pulse technique's last pair may still
        // wait for its second sample, which must not be drawn yet.
        const int32_t kept = w->Point_Index;
        w->Point_Index = std::min(upto, kept);
        w->Plot_New_Points();
        w->Point_Index = kept;
    }
    void stop_run() override { link_.Stop_Run(); }
    void start_next_run() override { link_.Start_Next_Run(); }
    void next_phase(int kind) override { link_.LX_State = link_.Get_LX_State(kind); }
    void receiver_interval(int ms) override { link_.Set_Receiver_Interval(ms); }
    void run_button_caption(const std::string& text) override { link_.Set_Run_Caption(To_Q(text)); }
    void show_finished_run(bool find_peaks, int32_t count) override {
        TChild_ExpF* w = Exp_Window(G().Run_Slot);
        if (!w) return;
        w->Auto_Scale_Y();
        w->SetScreenVar();
        w->Set_Graph_Menu();
        if (find_peaks) w->Find_Peaks(count);
        w->Draw_Graph();
    }
    void focus_run_window() override { link_.Activate_Run_Window(); }
    bool save_run(const std::string& path) override { return link_.Save_Run_File(path); }

    bool please_wait_showing() override { return link_.Please_Wait_Showing(); }
    void show_please_wait() override { link_.Show_Please_Wait(); }
    void close_please_wait() override { link_.Close_Please_Wait(); }
    void please_wait_text(const std::string& text) override {
        link_.Set_Please_Wait_Text(To_Q(text));
    }

    void show_ocp(int16_t mv) override { link_.Show_OCP_Value(mv); }
    void eng_line(int32_t index, int32_t value) override { link_.Eng_List_Line(index, value); }
    void cpe_add_line(int kind, double x) override { link_.CPE_Add_Line(kind, x); }
    void cpe_close() override { link_.CPE_Close(); }
    bool sequence_showing() override { return main_hooks().sequence_showing(); }
    void sequence_next_step() override { link_.Sequence_Next_Step(); }
    void show_run_count(int16_t runs) override { link_.Show_Run_Count(runs); }
    void refresh_run_options() override { link_.Refresh_Run_Options(); }
    void show_between_runs(int next_number) override { link_.Show_Between_Runs(next_number); }
    void end_between_runs() override { link_.End_Between_Runs(); }
    void show_link_error() override {
        link_.Label1->hide();
        link_.CB_CommPort->hide();
        link_.Button1->hide();
        link_.RT_BBtn->hide();
        if (!link_.isVisible()) {
            link_.setModal(true);
            link_.open();
        }
    }
    void about_firmware(const std::string& text) override { link_.Set_About_Firmware(To_Q(text)); }
    void set_stir_captions(bool rde) override { link_.Set_Stir_Captions(rde); }
    void hcb9_box_unchecked() override { link_.HCB9_Box_Unchecked(); }
    void select_q5_stand() override { link_.Select_Q5_Stand(); }
    void show_link_status() override { link_.Show_Link_Status(2); }
    void show_ir_result(const instrument::IrResult& result) override {
        link_.Show_IR_Result(result);
    }
    void link_lost() override { link_.Close_Lost_Device(); }

private:
    TLX_LinkF& link_;
};

namespace {

// The series' automatic saves go to the folder fixed when the series started.
instrument::ReceiverContext receiver_context() {
    App_Globals& g = G();
    const std::string& series = instrument::run_control().series_dir;
    const std::string& folder = series.empty() ? golb::Folders().WorkingDir : series;
    auto& r = instrument::receiver_state();
    TChild_ExpF* ir = Exp_Window(r.IR_Slot);
    return instrument::ReceiverContext{Exp_Window(g.Run_Slot),
                                       Exp_Window(g.Active_Slot),
                                       g,
                                       Instr(),
                                       r,
                                       folder,
                                       ir && ir == r.IR_Window ? ir : nullptr};
}

} // namespace

// ---- the timer and the messages ------------------------------------------------------------

void TLX_LinkF::Timer2Timer() {
    int handled = 0;
    const int16_t client = Instr().Client_ID;
    if (client >= 1) {
        Pending_In = LX_inQuery(client);
        while (Pending_In > 0) {
            if (!PullMsg()) break;
            ++handled;
            Pending_In = LX_inQuery(client);
        }
    }
    instrument::ReceiverContext c = receiver_context();
    LinkReceiverPorts port(*this);
    instrument::TickInput in;
    in.interval_ms = Timer2->interval();
    in.messages = handled;
    in.sequencer_idle = !Timer1->isActive() || LX_State == State_Idle;
    in.instrument_open = Instrument_Open();
    instrument::receiver_tick(c, port, in);
}

bool TLX_LinkF::PullMsg() {
    // Every message is pulled into a buffer of its own, so that the sends its handling makes
    // can never overwrite the samples being stored.
    Link_Buf message;
    int32_t device = 0;
    int16_t command = 0;
    int16_t length = instrument::Link_Buf_Size;
    if (LX_pull(Instr().Client_ID, &device, &command, &length, message.Bytes.data()) <= 0)
        return false;
    message.Link_Code = static_cast<uint8_t>(command);
    message.Link_Len = std::clamp<int32_t>(length, 0, instrument::Link_Buf_Size);
    ProcessMsg(message);
    return true;
}

void TLX_LinkF::ProcessMsg(const Link_Buf& message) {
    instrument::ReceiverContext c = receiver_context();
    LinkReceiverPorts port(*this);
    instrument::process_message(c, port, message);
}

// ---- operations -----------------------------------------------------------------------------

void TLX_LinkF::End_Failed_Run(const std::string& record) {
    instrument::ReceiverContext c = receiver_context();
    LinkReceiverPorts port(*this);
    instrument::End_Failed_Run(c, port, record);
    if (main_hooks().sequence_showing()) main_hooks().reset_sequence_after_abort();
}

void TLX_LinkF::Set_Receiver_Interval(int ms) {
    Timer2->setInterval(ms);
}

void TLX_LinkF::Copy_Raw_Data(int slot, int32_t n) {
    if (TChild_ExpF* w = Exp_Window(slot)) instrument::Copy_Raw_Data(*w, G(), slot, n);
}

void TLX_LinkF::Append_Log_Line(const QString& text) {
    Memo1->appendPlainText(text);
}

void TLX_LinkF::Close_Lost_Device() {
    if (Dev_ID >= 1) LX_closeDev(Dev_ID);
    Dev_ID = -1;
    Forget_Requests();
    Set_Main_Panel(2, QStringLiteral("DEMO"));
}

void TLX_LinkF::Forget_Requests() {
    const size_t dropped = instrument::forget_quiet_requests(instrument::receiver_state());
    if (dropped > 0)
        Add_Log_Line("* " + std::to_string(dropped) +
                     " held pending since the end of an acquisition dropped - the instrument was "
                     "opened or closed");
}

void TLX_LinkF::Settle_Pending() {
    instrument::ReceiverContext c = receiver_context();
    LinkReceiverPorts port(*this);
    instrument::settle_pending_at_end(c, port);
}

// ---- what the receiver does to other forms --------------------------------------------------

void TLX_LinkF::Stop_Run() {
    main_hooks().run_stop();
}

void TLX_LinkF::Start_Next_Run() {
    // Not from inside this timer's handler: the tick that ended the run finishes first, and
    // the next run's start (which may go on waiting, stepped by its own timer) begins from
    // the event loop.
    QPointer<TLX_LinkF> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || G().Run_Active) return;
        main_hooks().run_window(G().Run_Slot);
    });
}

void TLX_LinkF::Show_Lamp() {
    main_hooks().show_lamp();
}

void TLX_LinkF::Paint_Lamp(bool red) {
    main_hooks().paint_lamp(red);
}

void TLX_LinkF::Set_Run_Caption(const QString& text) {
    main_hooks().set_run_caption(text);
}

void TLX_LinkF::Show_Box(int kind, const QString& text) {
    Msg_Kind k = Msg_Kind::Information;
    if (kind == static_cast<int>(instrument::BoxKind::Warning)) k = Msg_Kind::Warning;
    if (kind == static_cast<int>(instrument::BoxKind::Error)) k = Msg_Kind::Error;
    Ui().message_nonblocking(k, text);
}

bool TLX_LinkF::Save_Run_File(const std::string& path) {
    // From the receiver's timer: its error must not hold the timer in a modal loop.
    // The running window's run, whichever window a dialog open meanwhile works on.
    return main_hooks().save_without_blocking(G().Run_Slot, path);
}

void TLX_LinkF::Activate_Run_Window() {
    if (Exp_Window(G().Run_Slot)) main_hooks().activate_window(G().Run_Slot);
}

bool TLX_LinkF::Please_Wait_Showing() {
    return link_notices().please_wait_showing();
}

void TLX_LinkF::Show_Please_Wait() {
    link_notices().show_please_wait(true);
}

void TLX_LinkF::Set_Please_Wait_Text(const QString& text) {
    link_notices().please_wait_text(text);
}

// The engineering, sequence and manual I/O windows (the open-circuit, CPE, run-options,
// between-runs and IR windows: TLX_LinkF_Windows.cpp).
void TLX_LinkF::Eng_List_Line(int32_t index, int32_t value) {
    link_notices().eng_list_line(index, value);
}
void TLX_LinkF::Sequence_Next_Step() {
    link_notices().sequence_run_ended();
}
void TLX_LinkF::Set_Stir_Captions(bool rde) {
    link_notices().stir_captions(rde);
}
void TLX_LinkF::HCB9_Box_Unchecked() {
    link_notices().hcb9_unchecked();
}
