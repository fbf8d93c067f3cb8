// The receiver of the link dialog: Timer2 pulls every message waiting in the link library and
// ProcessMsg hands it to the receiver's decisions (instrument/receiver.h) through a port that
// carries out what they decide on the forms.
#include "datafiles/File_Commands.h"
#include "instrument/TAbort_QT_DPTF.h"
#include "instrument/TLX_LinkF.h"

#include "instrument/TEng_TestF.h"
#include "instrument/TManual_IOF.h"
#include "instrument/TSqn_RunF.h"
#include "instrument/instrument_settings.h"
#include "instrument/receiver.h"
#include "instrument/run_start.h"
#include "tunvex.h"
#include "workspace/App_Forms.h"
#include "workspace/Main_Widgets.h"
#include "workspace/Qt_Text.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TMainForm.h"
#include "workspace/Ui_Services.h"
#include "workspace/app_globals.h"
#include "workspace/golb_var.h"

#include <QCheckBox>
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
class Link_Receiver_Port : public instrument::Receiver_Port {
public:
    explicit Link_Receiver_Port(TLX_LinkF& link) : link_(link) {}

    bool Send(const std::string& name, bool need_reply) override {
        return link_.Send_File(name, need_reply);
    }
    void Link_Log(const std::string& text) override { link_.Add_Log_Line(text); }
    void Link_Log_Append(const std::string& text) override { link_.Append_Log_Line(To_Q(text)); }
    void Run_Log(const std::string& text) override { link_.Add_Run_Log_Line(To_Q(text)); }
    void Run_Panel(int index, const std::string& text) override {
        if (TChild_ExpF* w = Exp_Window(G().Run_Slot)) w->Set_Panel(index, To_Q(text));
    }
    void Active_Panel(int index, const std::string& text) override {
        if (TChild_ExpF* w = Exp_Window(G().Active_Slot)) w->Set_Panel(index, To_Q(text));
    }
    void Main_Panel(int index, const std::string& text) override {
        link_.Set_Main_Panel(index, To_Q(text));
    }
    void Box(instrument::Box_Kind kind, const std::string& text) override {
        link_.Show_Box(static_cast<int>(kind), To_Q(text));
    }
    void Lamp_Show() override { link_.Show_Lamp(); }
    void Lamp_Paint(instrument::Lamp_Look look) override {
        link_.Paint_Lamp(look == instrument::Lamp_Look::Red);
    }
    void Animate(bool on) override { link_.Animate(on); }

    void Plot_New_Points(int32_t upto) override {
        TChild_ExpF* w = Exp_Window(G().Run_Slot);
        if (!w) return;
        // The live plot draws up to Point_Index; a pulse technique's last pair may still
        // wait for its second sample, which must not be drawn yet.
        const int32_t kept = w->Point_Index;
        w->Point_Index = std::min(upto, kept);
        w->Plot_New_Points();
        w->Point_Index = kept;
    }
    void Stop_Run() override { link_.Stop_Run(); }
    void Start_Next_Run() override { link_.Start_Next_Run(); }
    void Next_Phase(int kind) override { link_.LX_State = link_.Get_LX_State(kind); }
    void Receiver_Interval(int ms) override { link_.Set_Receiver_Interval(ms); }
    void Run_Button_Caption(const std::string& text) override { link_.Set_Run_Caption(To_Q(text)); }
    void Show_Finished_Run(bool find_peaks, int32_t count) override {
        TChild_ExpF* w = Exp_Window(G().Run_Slot);
        if (!w) return;
        w->Auto_Scale_Y();
        w->SetScreenVar();
        w->Set_Graph_Menu();
        if (find_peaks) w->Find_Peaks(count);
        w->Draw_Graph();
    }
    void Focus_Run_Window() override { link_.Activate_Run_Window(); }
    bool Save_Run(const std::string& path) override { return link_.Save_Run_File(path); }

    bool Please_Wait_Showing() override { return link_.Please_Wait_Showing(); }
    void Show_Please_Wait() override { link_.Show_Please_Wait(); }
    void Close_Please_Wait() override { link_.Close_Please_Wait(); }
    void Please_Wait_Text(const std::string& text) override {
        link_.Set_Please_Wait_Text(To_Q(text));
    }

    void Show_OCP(int16_t mv) override { link_.Show_OCP_Value(mv); }
    void Eng_Line(int32_t index, int32_t value) override { link_.Eng_List_Line(index, value); }
    void CPE_Add_Line(int kind, double x) override { link_.CPE_Add_Line(kind, x); }
    void CPE_Close() override { link_.CPE_Close(); }
    bool Sequence_Showing() override {
        TMainForm* main = Forms().MainForm;
        return main && main->Sequence_Showing();
    }
    void Sequence_Next_Step() override { link_.Sequence_Next_Step(); }
    void Show_Run_Count(int16_t runs) override { link_.Show_Run_Count(runs); }
    void Refresh_Run_Options() override { link_.Refresh_Run_Options(); }
    void Show_Between_Runs(int next_number) override { link_.Show_Between_Runs(next_number); }
    void End_Between_Runs() override { link_.End_Between_Runs(); }
    void Show_Link_Error() override {
        link_.Label1->hide();
        link_.CB_CommPort->hide();
        link_.Button1->hide();
        link_.RT_BBtn->hide();
        if (!link_.isVisible()) {
            link_.setModal(true);
            link_.open();
        }
    }
    void About_Firmware(const std::string& text) override { link_.Set_About_Firmware(To_Q(text)); }
    void Set_Stir_Captions(bool rde) override { link_.Set_Stir_Captions(rde); }
    void HCB9_Box_Unchecked() override { link_.HCB9_Box_Unchecked(); }
    void Select_Q5_Stand() override { link_.Select_Q5_Stand(); }
    void Show_Link_Status() override { link_.Show_Link_Status(2); }
    void Show_IR_Result(const instrument::IR_Result& result) override {
        link_.Show_IR_Result(result);
    }
    void Link_Lost() override { link_.Close_Lost_Device(); }

private:
    TLX_LinkF& link_;
};

namespace {

// The series' automatic saves go to the folder fixed when the series started.
instrument::Receiver_Context receiver_context() {
    App_Globals& g = G();
    const std::string& series = instrument::run_control().series_dir;
    const std::string& folder = series.empty() ? golb::Folders().WorkingDir : series;
    return instrument::Receiver_Context{
        Exp_Window(g.Run_Slot), Exp_Window(g.Active_Slot), g, Instr(), instrument::Recv(), folder};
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
    instrument::Receiver_Context c = receiver_context();
    Link_Receiver_Port port(*this);
    instrument::Tick_Input in;
    in.Interval_ms = Timer2->interval();
    in.Messages = handled;
    in.Sequencer_Idle = !Timer1->isActive() || LX_State == State_Idle;
    in.Instrument_Open = Instrument_Open();
    instrument::Receiver_Tick(c, port, in);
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
    instrument::Receiver_Context c = receiver_context();
    Link_Receiver_Port port(*this);
    instrument::Process_Message(c, port, message);
}

// ---- operations -----------------------------------------------------------------------------

void TLX_LinkF::End_Failed_Run(const std::string& record) {
    instrument::Receiver_Context c = receiver_context();
    Link_Receiver_Port port(*this);
    instrument::End_Failed_Run(c, port, record);
    TMainForm* main = Forms().MainForm;
    if (main && main->Sequence_Showing()) main->Reset_Sequence_After_Abort();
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
    Set_Main_Panel(2, QStringLiteral("DEMO"));
}

// ---- what the receiver does to other forms --------------------------------------------------

void TLX_LinkF::Stop_Run() {
    if (TMainForm* main = Forms().MainForm) main->RunStopBtnClick();
}

void TLX_LinkF::Start_Next_Run() {
    // Not from inside this timer's handler: the run start waits for the open-circuit
    // measurement and the external trigger in a loop of its own, and Qt does not run this
    // timer again while its handler is still running.
    QPointer<TLX_LinkF> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || G().Run_Active) return;
        if (TMainForm* main = Forms().MainForm) main->RunStopBtnClick();
    });
}

void TLX_LinkF::Show_Lamp() {
    TMainForm* main = Forms().MainForm;
    if (!main || !main->COL_LED) return;
    main->COL_LED->set_lit(true);
    main->COL_LED->setVisible(true);
}

void TLX_LinkF::Paint_Lamp(bool red) {
    TMainForm* main = Forms().MainForm;
    if (main && main->COL_LED) main->COL_LED->set_lit(red);
}

void TLX_LinkF::Set_Run_Caption(const QString& text) {
    TMainForm* main = Forms().MainForm;
    if (main && main->RunStopBtn) main->RunStopBtn->setText(text);
}

void TLX_LinkF::Show_Box(int kind, const QString& text) {
    Msg_Kind k = Msg_Kind::Information;
    if (kind == static_cast<int>(instrument::Box_Kind::Warning)) k = Msg_Kind::Warning;
    if (kind == static_cast<int>(instrument::Box_Kind::Error)) k = Msg_Kind::Error;
    Ui().message_nonblocking(k, text);
}

bool TLX_LinkF::Save_Run_File(const std::string& path) {
    TMainForm* main = Forms().MainForm;
    // From the receiver's timer: its error must not hold the timer in a modal loop.
    return main && file_commands::SaveFile_and_Add_FN_to_the_Menu(
                       *main, path, file_commands::Error_Shown::Without_Blocking);
}

void TLX_LinkF::Activate_Run_Window() {
    TMainForm* main = Forms().MainForm;
    if (main && Exp_Window(G().Run_Slot)) main->Activate_Window(G().Run_Slot);
}

bool TLX_LinkF::Please_Wait_Showing() {
    TAbort_QT_DPTF* wait = Abort_QT_DPTF();
    return wait && wait->isVisible();
}

void TLX_LinkF::Show_Please_Wait() {
    if (TAbort_QT_DPTF* wait = Abort_QT_DPTF()) wait->Show_Wait(true);
}

void TLX_LinkF::Set_Please_Wait_Text(const QString& text) {
    TAbort_QT_DPTF* wait = Abort_QT_DPTF();
    if (wait && wait->Label1) wait->Label1->setText(text);
}

// The forms below come with their own parts; until then the receiver's calls do nothing.
// (The open-circuit, CPE, run-options, between-runs and IR windows: TLX_LinkF_Windows.cpp.)
void TLX_LinkF::Eng_List_Line(int32_t index, int32_t value) {
    if (TEng_TestF* f = Eng_TestF()) f->List_Line(index, value);
}
void TLX_LinkF::Sequence_Next_Step() {
    if (TSqn_RunF* f = Sqn_RunF()) f->Run_Ended();
}
void TLX_LinkF::Set_Stir_Captions(bool rde) {
    if (TManual_IOF* f = Manual_IOF()) f->Set_Stir_Captions(rde);
}
void TLX_LinkF::HCB9_Box_Unchecked() {
    if (TManual_IOF* f = Manual_IOF()) f->CB_HCB_9->setChecked(false);
}
