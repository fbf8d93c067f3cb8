// The run start and stop: TMainForm::RunStopBtnClick, the one entry through which the RUN
// button, F5, every technique dialog's RUN, the "Please Wait" dialog's Abort Run, the
// sequence window and the receiver start and stop an experiment. What to do is decided in
// instrument/run_start.h, and the start is stepped by instrument/run_starter.h (no nested
// event loop); this file carries it out on the forms.
#include "workspace/TMainForm.h"

#include "datafiles/File_Commands.h"
#include "instrument/TAbort_QT_DPTF.h"
#include "instrument/TRest_EF.h"
#include "instrument/TSqn_RunF.h"
#include "instrument/instrument_settings.h"
#include "instrument/link_hooks.h"
#include "instrument/receiver.h"
#include "instrument/run_gate.h"
#include "instrument/run_sequencer.h"
#include "instrument/run_start.h"
#include "instrument/run_starter.h"
#include "records/app_globals.h"
#include "records/command_window.h"
#include "records/golb_var.h"
#include "records/technique_table.h"
#include "techniques/TPara_Dialog.h"
#include "workspace/App_Forms.h"
#include "workspace/Main_Widgets.h"
#include "workspace/Qt_Text.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/Ui_Services.h"

#include <QAction>
#include <QDate>
#include <QEvent>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTime>
#include <QTimer>
#include <QToolButton>

using instrument::Instr;
using instrument::receiver_state;

namespace {

void run_log(TChild_ExpF& w, const QString& text) {
    if (w.Memo1) w.Memo1->appendPlainText(text);
}

// The date in the system's short format and the time in its long format (without the
// time-zone name).
QString run_stamp_text() {
    const QLocale locale = QLocale::system();
    QString time_format = locale.timeFormat(QLocale::LongFormat);
    time_format.remove(QRegularExpression(QStringLiteral("\\s*t+")));
    return locale.toString(QDate::currentDate(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(QTime::currentTime(), time_format.trimmed());
}

} // namespace

void TMainForm::RunStopBtnClick() {
    // The command's window: a dialog's RUN runs the window the dialog was opened on.
    TChild_ExpF* w = Command_Window();
    Run_Stop_Window(w ? w->Slot : -1);
}

void TMainForm::Run_Stop_Window(int slot) {
    App_Globals& g = G();
    const auto& rx = receiver_state();
    TChild_ExpF* active = slot >= 0 && slot < App_Globals::Spare_Slot ? Exp_Window(slot) : nullptr;

    instrument::RunRequestInput in;
    in.Run_Active = g.Run_Active;
    in.Run_Busy = instrument::run_control().Run_Busy;
    in.has_window = active != nullptr;
    in.instrument_open = Instrument_Open();
    in.HCB9_Setting = g.HCB9_Setting;
    in.Has_Ch2_Board = rx.Has_Ch2_Board;
    in.Open_Circuit = instrument::open_circuit_in_hand();
    if (active) {
        in.Tech = active->EXParameters.Tech;
        in.HCB9_Flag = active->EXParameters.HCB9_Flag;
    }

    // The refusals may come from a timer tick (the next run of a series): they never block.
    switch (instrument::decide_run_request(in)) {
    case instrument::RunRequest::Ignore:
        return;
    case instrument::RunRequest::RefuseHcb9:
        Ui().message_nonblocking(Msg_Kind::Information,
                                 QString::fromLatin1(instrument::text_hcb9_refusal));
        return;
    case instrument::RunRequest::RefuseCh2:
        Ui().message_nonblocking(Msg_Kind::Warning,
                                 QString::fromLatin1(instrument::text_no_ch2_board));
        return;
    case instrument::RunRequest::RefuseOcp:
        Ui().message_nonblocking(Msg_Kind::Warning,
                                 QString::fromLatin1(instrument::text_ocp_in_hand));
        return;
    case instrument::RunRequest::Stop:
        stop_run();
        return;
    case instrument::RunRequest::Start:
        start_run(*active);
        return;
    }
}

// ---- the start ---------------------------------------------------------------------------

// The form side of the run start: carries out what the machine asks on the main window, the
// running window, the technique dialog and the link, and ticks the machine while it waits.
class RunStartDriver : public QObject, public instrument::RunStartPort {
public:
    explicit RunStartDriver(TMainForm& main)
        : QObject(&main), main_(main),
          starter_(G(), receiver_state(), instrument::run_control(), *this) {
        timer_.setObjectName(QStringLiteral("Run_Start_Timer"));
        timer_.setInterval(wait_poll_ms);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { starter_.tick(); });
        // The main window closing ends a wait at the next pass of the event loop, not a wait
        // timer's interval later: the program may be ending.
        main.installEventFilter(this);
    }

    void start(TChild_ExpF& w, const Technique_Dialog& dialog) {
        // One start at a time: a start that waits keeps its window and dialog.
        if (starter_.phase() != instrument::RunStarter::Phase::Idle) return;
        window_ = &w;
        dialog_ = dialog;
        starter_.start(w.Slot);
    }
    void tick() { starter_.tick(); }
    void abort() { starter_.abort(); }
    bool waiting() const { return starter_.waiting(); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &main_ && event->type() == QEvent::Hide && starter_.waiting())
            QTimer::singleShot(0, this, [this] { starter_.tick(); });
        return QObject::eventFilter(watched, event);
    }

    // ---- the port ----
    Exp_Data* window(int) override { return window_.data(); }
    bool main_window_open() override { return main_.isVisible(); }
    bool sequence_showing() override { return main_.Sequence_Showing(); }
    bool confirm_data_loss(int) override { return window_ && Confirm_Data_Loss(*window_); }
    // The checks and the derivation from the start's window's record alone: a technique
    // dialog or Run Options open meanwhile (on this window or another) is not touched.
    void apply() override {
        if (!window_) return;
        const Window_Hold hold(G(), window_.data());
        if (dialog_.Apply_Record) dialog_.Apply_Record(*window_);
    }
    void apply_run_options() override {
        if (window_) main_.Apply_Run_Options(*window_);
    }
    bool confirm_saves(const save_rule::Check& check) override {
        return file_commands::Confirm_Saves(check);
    }
    void hide_overload_lamp() override { main_.COL_LED->setVisible(false); }
    bool measure_open_circuit() override {
        // The measurement keeps the range of the start's window, not of the active one.
        const Window_Hold hold(G(), window_.data());
        return main_.Measure_Open_Circuit();
    }
    void close_open_circuit() override {
        if (TRest_EF* f = Rest_EF(); f && f->isVisible()) f->SBExitClick();
    }
    void send(const std::string& name) override { link_hooks().send_file(name, false); }
    void log(int, const std::string& line) override {
        if (window_ && window_->Memo1) window_->Memo1->appendPlainText(To_Q(line));
    }
    void sequence_log(const std::string& line) override { main_.Sequence_Log(To_Q(line)); }
    void reset_sequence_after_abort() override { main_.Reset_Sequence_After_Abort(); }
    void warn(const std::string& text) override {
        Ui().message_nonblocking(Msg_Kind::Warning, To_Q(text));
    }
    void finish_pending_stop() override {
        if (link_hooks().finish_pending_abort) link_hooks().finish_pending_abort();
    }
    void drain_input() override { link_hooks().drain_input(); }
    void set_data_range(int) override {
        if (window_) window_->Set_Data_Range();
    }
    void draw_graph_frame(int) override {
        if (window_) window_->Draw_Graph_Frame();
    }
    void receiver_interval(int ms) override { link_hooks().receiver_interval(ms); }
    bool show_please_wait() override {
        TAbort_QT_DPTF* please_wait = Abort_QT_DPTF();
        if (!please_wait) return false;
        // Above the sequence window, which is modal, Abort Run must stay within reach: the
        // wait is then shown modally itself (the latest modal window takes the input).
        please_wait->Show_Wait(main_.Sequence_Showing());
        return true;
    }
    bool please_wait_showing() override {
        TAbort_QT_DPTF* please_wait = Abort_QT_DPTF();
        return please_wait && please_wait->isVisible();
    }
    void close_please_wait() override {
        if (TAbort_QT_DPTF* please_wait = Abort_QT_DPTF()) please_wait->Close_Wait();
    }
    void wait_timer(bool on) override {
        if (on)
            timer_.start();
        else
            timer_.stop();
    }
    void show_running(int slot) override {
        main_.ORV_Animate_E->Play();
        main_.RunStopBtn->setToolTip(QStringLiteral("Stop Run CW") + QString::number(slot + 1));
        if (!main_.Sequence_Showing()) main_.RunStopBtn->setText(QStringLiteral("STOP"));
    }
    void start_sequencer() override {
        link_hooks().set_state(instrument::lx::Idle);
        link_hooks().choose_state(instrument::Kind_Run_Start);
    }
    std::string run_stamp() override { return To_S(run_stamp_text()); }
    void set_test_names(int slot) override {
        if (!window_) return;
        const Test_Names names =
            Set_Test_FN_and_Caption(*window_, static_cast<int16_t>(slot), window_->Caption());
        if (QAction* item = main_.Window_Items[static_cast<size_t>(slot)])
            item->setText(Path_Text(names.Menu_Caption));
    }
    void show_cpe_runtime() override { main_.Show_CPE_Runtime(); }
    void set_caption(int, const std::string& caption) override {
        // The caption names the run's file: a series' base name is the file system's bytes.
        if (window_) window_->setWindowTitle(Path_Text(caption));
    }

private:
    static constexpr int wait_poll_ms = 10;

    TMainForm& main_;
    instrument::RunStarter starter_;
    QTimer timer_;
    // The window may be closed by the user while the start waits (open circuit, trigger).
    QPointer<TChild_ExpF> window_;
    Technique_Dialog dialog_;
};

void TMainForm::start_run(TChild_ExpF& window) {
    if (!Forms().LX_LinkF) return;
    const Technique_Dialog* dialog = Technique_Dialog_Of(window.EXParameters.Tech);
    // Without its parameter dialog a technique's run data cannot be derived: nothing starts.
    if (!dialog || !dialog->Apply_Record) return;
    // The window that runs is the one the user sees and the one RUN and STOP act on from now
    // to the run's end, however it was started (a dialog's RUN on a window behind another).
    // The start holds it meanwhile, so that bringing it forward does not refill an open
    // dialog: a dialog's RUN applies what was typed there once the start's questions are
    // answered.
    {
        const Window_Hold hold(G(), &window);
        Activate_Window(window.Slot);
    }
    if (!run_start_) run_start_ = new RunStartDriver(*this);
    run_start_->start(window, *dialog);
}

void TMainForm::run_start_tick() {
    if (run_start_) run_start_->tick();
}

bool TMainForm::run_start_waiting() const {
    return run_start_ && run_start_->waiting();
}

void TMainForm::run_start_abort() {
    if (run_start_) run_start_->abort();
}

// ---- the stop ----------------------------------------------------------------------------

void TMainForm::stop_run() {
    App_Globals& g = G();
    auto& rx = receiver_state();
    auto& settings = Instr();
    auto& control = instrument::run_control();
    // Packets kept pending for this run since the end of an earlier acquisition are its data
    // unless something showed otherwise: taken before the stop keeps what was received. When
    // they complete the run, it has ended with them.
    link_hooks().settle_pending();
    if (!g.Run_Active) return;
    // The abort state is logged only when there is a link to take it.
    const bool linked = Forms().LX_LinkF != nullptr;
    TChild_ExpF* w = Exp_Window(g.Run_Slot);

    control.Run_Busy = true;

    if (rx.Overload_On) {
        COL_LED->setVisible(false);
        rx.Overload_On = false;
    }
    // Set until the run is off, so that the activation below only brings the running
    // window to the front.
    g.Run_Starting = true;

    if (w && instrument::series_on_stop(w->BetweenExp, rx.CPE_Cond_Stop))
        Show_Run_Option_Numbers(w->BetweenExp.Start_Run_Number, w->BetweenExp.Runs);

    if (w) Activate_Window(g.Run_Slot);

    const auto send = [](const char* name) { link_hooks().send_file(name, false); };
    if (settings.Cell_Stand_Type == instrument::Stand_RDE9) {
        settings.RDE_RPM = 0;
        send("RDE_RPM");
        send("RDE_Purge_Off");
    }

    g.Run_Starting = false;
    g.Run_Active = false;
    RunStopBtn->setText(QStringLiteral("RUN"));
    Set_Panel(1, QStringLiteral("Cell - OFF"));

    rx.Quiet_Count = -1;
    if (g.Dep_Count > 0) {
        // Stopped during the deposition: purge and stir as it had them.
        g.Dep_Count = -1;
        if (w) instrument::lines_after_deposition(w->EXParameters, settings);
        send("Set_Purge_and_Stir");
    }
    // A wait that was showing ends with the run.
    if (TAbort_QT_DPTF* please_wait = Abort_QT_DPTF()) please_wait->Close_Wait();

    // A run of a series that ended by its own end condition goes on to the between-runs
    // phase; every other stop aborts.
    const instrument::StopPhase phase =
        w ? instrument::stop_phase_of(w->EXParameters.Tech, w->BetweenExp, rx.CPE_Cond_Stop)
          : instrument::StopPhase{false, nullptr, instrument::abort_state(0)};
    rx.CPE_Cond_Stop = false;
    if (phase.between_runs) {
        if (phase.halt) send(phase.halt);
        link_hooks().choose_state(instrument::Kind_Between_Runs);
    } else if (linked) {
        if (w) run_log(*w, QString::number(phase.abort_state));
        link_hooks().start_sequencer(phase.abort_state);
    }

    if (w) {
        const instrument::KeptRun kept = instrument::keep_received(*w, g, g.Run_Slot);
        run_log(*w, To_Q(kept.abort_line));
        if (w->EXParameters.Tech == golb::Tech_MCA)
            instrument::Copy_Raw_Data(*w, g, g.Run_Slot, w->EXParameters.Points_Expected);
        if (w->EXParameters.Tech == golb::Tech_CPE) Close_CPE_Runtime();
        run_log(*w, QStringLiteral("* Cell OFF"));
    }
    link_hooks().append_log_line("* Cell OFF");
    control.Run_Busy = false;
}

// ---- hooks ---------------------------------------------------------------------------------

// Measure_Open_Circuit, Apply_Run_Options, Show_Run_Option_Numbers, Show_CPE_Runtime and
// Close_CPE_Runtime: TMainForm_Run_Windows.cpp.
// The sequence window's log and reset come here once it exists.
void TMainForm::Sequence_Log(const QString& text) {
    if (TSqn_RunF* f = Sqn_RunF()) f->Add_Log(text);
}
void TMainForm::Reset_Sequence_After_Abort() {
    if (TSqn_RunF* f = Sqn_RunF()) f->Reset_After_Abort();
}
