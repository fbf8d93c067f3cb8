// The link dialog's sequencer: Timer1's tick and the state chooser. What each state does is
// decided by instrument/run_sequencer; this file lends it the dialog's sending, log and
// displays and applies the state and timer it returns.
#include "instrument/TLX_LinkF.h"

#include "instrument/instrument_settings.h"
#include "instrument/link_notices.h"
#include "instrument/receiver.h"
#include "instrument/run_sequencer.h"
#include "records/app_globals.h"
#include "workspace/App_Forms.h"
#include "workspace/Qt_Text.h"
#include "workspace/TChild_ExpF.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

using instrument::Instr;

// The dialog as the sequencer sees it.
class Link_Sequencer_Port final : public instrument::Sequencer_Port {
public:
    explicit Link_Sequencer_Port(TLX_LinkF& link) : link_(link) {}

    bool Send(const std::string& name, bool need_reply) override {
        return link_.Send_File(name, need_reply);
    }
    void Log(const std::string& text) override { link_.Add_Log_Line(text); }
    void Main_Panel(int index, const std::string& text) override {
        link_.Set_Main_Panel(index, To_Q(text));
    }
    void Main_Caption(const std::string& text) override { link_.Set_Main_Caption(To_Q(text)); }
    int16_t Register_Client() override {
        link_.Register_Client();
        return link_.LX_State;
    }
    int16_t Open_Device() override {
        link_.Open_Device();
        return link_.LX_State;
    }
    void Create_Report_Form() override { link_.Create_Report_Form(); }
    void Show_Link_Status_USB() override { link_.Show_Link_Status(1); }
    void Finish_Connection() override {
        link_.Animate(false);
        // Idle before the dialog closes: whoever the closing wakes finds the sequencer done.
        link_.LX_State = instrument::lx::Idle;
        if (link_.isVisible()) link_.accept();
        link_.Select_Q5_Stand();
    }
    void Show_Retry() override { link_.RT_BBtn->show(); }
    void Run_Log(const std::string& text) override { link_.Add_Run_Log_Line(To_Q(text)); }
    void Close_Please_Wait() override { link_.Close_Please_Wait(); }
    void Abandon_Waits() override { link_.Abandon_Waits(); }
    void End_Failed_Run(const std::string& record) override { link_.End_Failed_Run(record); }
    void Set_OCP_Measuring(bool on) override { link_.Set_OCP_Measuring(on); }

private:
    TLX_LinkF& link_;
};

instrument::Sequencer_Context TLX_LinkF::sequencer_context() {
    App_Globals& g = G();
    return instrument::Sequencer_Context{Exp_Window(g.Run_Slot),
                                         g,
                                         Instr(),
                                         Dev_ID,
                                         Drop_Done,
                                         report_form_tried_,
                                         cell_switched_on_,
                                         failed_record_};
}

// The flags of the dialog that a tick or a choice has written.
void TLX_LinkF::keep_sequencer_notes(const instrument::Sequencer_Context& c) {
    Drop_Done = c.Drop_Done;
    report_form_tried_ = c.Report_Form_Tried;
    cell_switched_on_ = c.Cell_Switched_On;
    failed_record_ = c.Failed_Record;
}

void TLX_LinkF::Timer1Timer() {
    instrument::Sequencer_Context c = sequencer_context();
    Link_Sequencer_Port port(*this);
    const instrument::Tick_Result r = instrument::Run_Tick(LX_State, c, port);
    keep_sequencer_notes(c);
    LX_State = r.Next;
    // After the sends: Send_File switches the timer on again after every post.
    if (r.Interval_ms) Timer1->setInterval(*r.Interval_ms);
    if (r.Stop_Timer) Timer1->stop();
}

int16_t TLX_LinkF::Get_LX_State(int kind) {
    instrument::Sequencer_Context c = sequencer_context();
    Link_Sequencer_Port port(*this);
    const std::optional<int16_t> state = instrument::Choose_State(kind, c, port);
    keep_sequencer_notes(c);
    if (!state) return LX_State; // no run: the sequencer stays as it is
    Timer1->setInterval(instrument::Tick_ms);
    Timer1->start();
    return *state;
}

void TLX_LinkF::Finish_Pending_Abort() {
    if (Timer1->isActive() && instrument::Is_Abort_State(LX_State)) Timer1Timer();
}

void TLX_LinkF::Start_Sequencer(int16_t state) {
    // A stop whose abort has not gone out yet is never replaced: the instrument would go on
    // with the stopped acquisition. Its abort goes first.
    if (LX_State != state) Finish_Pending_Abort();
    LX_State = state;
    Timer1->setInterval(instrument::Tick_ms);
    Timer1->start();
}

// ---- what the sequencer does to other forms --------------------------------------------------

void TLX_LinkF::Close_Please_Wait() {
    link_notices().close_please_wait();
}

void TLX_LinkF::Abandon_Waits() {
    instrument::receiver_state().Quiet_Counting = false;
    G().Dep_Counting = false;
    Close_Please_Wait();
}

void TLX_LinkF::Set_OCP_Measuring(bool on) {
    instrument::ReceiverState& r = instrument::receiver_state();
    r.OCP_Measuring = on;
    if (on) r.OCP_Valid = false; // no packet of this measurement yet
}

void TLX_LinkF::Add_Run_Log_Line(const QString& text) {
    if (TChild_ExpF* w = Exp_Window(G().Run_Slot); w && w->Memo1) w->Memo1->appendPlainText(text);
}
