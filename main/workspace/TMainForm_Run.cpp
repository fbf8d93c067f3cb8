// The run start and stop: TMainForm::RunStopBtnClick, the one entry through which the RUN
// button, F5, every technique dialog's RUN, the "Please Wait" dialog's Abort Run, the
// sequence window and the receiver start and stop an experiment. What to do is decided in
// instrument/run_start.h; this file carries it out on the forms.
#include "workspace/TMainForm.h"

#include "instrument/TAbort_QT_DPTF.h"
#include "instrument/TLX_LinkF.h"
#include "instrument/TSqn_RunF.h"
#include "instrument/instrument_settings.h"
#include "instrument/receiver.h"
#include "instrument/run_sequencer.h"
#include "instrument/run_start.h"
#include "techniques/TPara_Dialog.h"
#include "tunvex.h"
#include "workspace/App_Forms.h"
#include "workspace/Main_Widgets.h"
#include "workspace/Qt_Text.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/Ui_Services.h"
#include "workspace/app_globals.h"
#include "workspace/golb_var.h"
#include "workspace/technique_table.h"

#include <QAction>
#include <QDate>
#include <QEventLoop>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTime>
#include <QTimer>
#include <QToolButton>

using instrument::Instr;
using instrument::Recv;

namespace {

constexpr int k_receiver_run_ms = 250;
constexpr int k_receiver_idle_ms = 1000;
constexpr int k_wait_poll_ms = 10;

void run_log(TChild_ExpF& w, const QString& text) {
    if (w.Memo1) w.Memo1->appendPlainText(text);
}

// The date in the system's short format and the time in its long format (without the
// time-zone name).
QString run_stamp() {
    const QLocale locale = QLocale::system();
    QString time_format = locale.timeFormat(QLocale::LongFormat);
    time_format.remove(QRegularExpression(QStringLiteral("\\s*t+")));
    return locale.toString(QDate::currentDate(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(QTime::currentTime(), time_format.trimmed());
}

} // namespace

void TMainForm::RunStopBtnClick() {
    App_Globals& g = G();
    const auto& rx = Recv();
    TChild_ExpF* active = g.Active_Slot >= 0 && g.Active_Slot < App_Globals::Spare_Slot
                              ? Exp_Window(g.Active_Slot)
                              : nullptr;

    instrument::Run_Request_Input in;
    in.Run_Active = g.Run_Active;
    in.Run_Busy = instrument::Run_Control().Run_Busy;
    in.Has_Window = active != nullptr;
    in.Instrument_Open = Instrument_Open();
    in.HCB9_Setting = g.HCB9_Setting;
    in.Has_Ch2_Board = rx.Has_Ch2_Board;
    if (active) {
        in.Tech = active->EXParameters.Tech;
        in.HCB9_Flag = active->EXParameters.HCB9_Flag;
    }

    // The refusals may come from a timer tick (the next run of a series): they never block.
    switch (instrument::Decide_Run_Request(in)) {
    case instrument::Run_Request::Ignore:
        return;
    case instrument::Run_Request::Refuse_HCB9:
        Ui().message_nonblocking(Msg_Kind::Information,
                                 QString::fromLatin1(instrument::Text_HCB9_Refusal));
        return;
    case instrument::Run_Request::Refuse_Ch2:
        Ui().message_nonblocking(Msg_Kind::Warning,
                                 QString::fromLatin1(instrument::Text_No_Ch2_Board));
        return;
    case instrument::Run_Request::Stop:
        stop_run();
        return;
    case instrument::Run_Request::Start:
        start_run(*active);
        return;
    }
}

bool TMainForm::wait_while(const std::function<bool()>& busy) {
    // A main window that closes meanwhile ends the wait too: the program is ending.
    const auto waiting = [&] { return busy() && isVisible(); };
    if (waiting()) {
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(k_wait_poll_ms);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!waiting()) loop.quit();
        });
        poll.start();
        loop.exec();
    }
    return isVisible();
}

// ---- the start ---------------------------------------------------------------------------

void TMainForm::start_run(TChild_ExpF& window) {
    App_Globals& g = G();
    auto& rx = Recv();
    auto& control = instrument::Run_Control();
    TLX_LinkF* link = Forms().LX_LinkF;
    if (!link) return;

    // The window may be closed by the user while the start waits (open circuit, trigger).
    QPointer<TChild_ExpF> w(&window);
    const int16_t slot = window.Slot;
    const int16_t tech = window.EXParameters.Tech;
    const Technique_Dialog* dialog = Technique_Dialog_Of(tech);
    // Without its parameter dialog a technique's run data cannot be derived: nothing starts.
    if (!dialog || !dialog->SBApplyClick) return;

    // Whatever way the start ends before the run is handed to the sequencer, nothing of it
    // lingers: Run_Busy, Run_Starting, the receiver's run rate and the countdowns.
    bool started = false;
    bool starting = false;
    control.Run_Busy = true;
    struct Finally {
        std::function<void()> f;
        ~Finally() { f(); }
    } finally{[&] {
        control.Run_Busy = false;
        if (started || !starting) return;
        g.Run_Starting = false;
        rx.Quiet_Counting = false;
        g.Dep_Counting = false;
        if (link->Timer2->interval() != k_receiver_idle_ms)
            link->Timer2->setInterval(k_receiver_idle_ms);
    }};

    // Data that were never saved: the Apply below hides them at once, and a start that then
    // fails (a refused value, too many points, no open-circuit value) would leave them lost
    // without a word. So RUN asks first, as the Apply button does; Cancel starts nothing. A
    // series' own runs, and a sequence's, replace each other by design and are not asked
    // about.
    if (!w->BetweenExp.Series_Armed && !Sequence_Showing() && !Confirm_Data_Loss(*w)) return;
    if (!w) return;

    // Validation through the technique's dialog.
    g.Para_OK = true;
    if (w->Apply_Pending && dialog->Values_to_Label) dialog->Values_to_Label();
    dialog->SBApplyClick();
    if (!w) return;
    if (!w->BetweenExp.Series_Armed) w->BetweenExp.Run_Counter = 0;
    if (w->BetweenExp.Run_Counter == 0) control.Series_Dir = golb::Folders().WorkingDir;
    if (w->BetweenExp.Auto_Save) Apply_Run_Options();
    if (!g.Para_OK || !w) return;

    if (rx.Overload_On) {
        COL_LED->setVisible(false);
        rx.Overload_On = false;
    }
    g.Run_Starting = true;
    starting = true;

    g.Run_Slot = slot;
    instrument::Begin_Run_Receiver(rx, *w);
    g.Para_OK = true;

    // The open-circuit potential as the starting potential. A measurement that gave no value
    // must not start the run at whatever potential an earlier one left.
    if (w->EXParameters.Use_OCP == 1) {
        rx.OCP_Valid = false;
        rx.OCP_Measuring = true;
        const bool measuring = Measure_Open_Circuit();
        bool waited = true;
        if (measuring) {
            waited = wait_while([&] { return rx.OCP_Measuring && w; });
            link->Send_File("OpenC_Abort", false);
        }
        rx.OCP_Measuring = false;
        if (!w || !waited) return;
        if (!measuring || !rx.OCP_Valid) {
            run_log(*w, QString::fromLatin1(instrument::Text_OCP_Failed));
            Ui().message_nonblocking(Msg_Kind::Warning,
                                     QString::fromLatin1(instrument::Text_OCP_Failed));
            return;
        }
        if (instrument::Set_Start_Potential(*w, rx.OCP_Value) && dialog->Values_to_Label)
            dialog->Values_to_Label();
    }

    w->EXParameters.Unsaved = true;
    // What the instrument sent before this run is handled (and ignored) now.
    const int16_t client = Instr().Client_ID;
    link->Pending_In = LX_inQuery(client);
    while (link->Pending_In > 0 && link->PullMsg())
        link->Pending_In = LX_inQuery(client);
    if (!w) return;

    instrument::Reset_Run_Counters(*w);
    w->Set_Data_Range();
    link->Timer2->setInterval(k_receiver_run_ms);

    if (w->Apply_Pending) {
        if (dialog->Values_to_Label) dialog->Values_to_Label();
        w->Apply_Pending = false;
    }
    // Builds the run's axis array and Points_Expected.
    dialog->SBApplyClick();
    if (!w) return;

    instrument::Reset_Run_View(*w);
    w->Draw_Graph_Frame();

    // The external trigger: nothing is sent until the instrument reports "Start IN" (the
    // receiver closes "Please Wait") or the user gives up (Abort Run).
    if (w->EXParameters.Ext_Trigger) {
        const QString text = QString::fromLatin1(instrument::Text_Ext_Trigger);
        run_log(*w, text);
        if (Sequence_Showing()) Sequence_Log(text);
        rx.Trigger_State = 0;
        TAbort_QT_DPTF* please_wait = Abort_QT_DPTF();
        bool waited = true;
        if (please_wait) {
            please_wait->Show_Wait(false);
            waited = wait_while([&] { return please_wait->isVisible() && w; });
        }
        if (!w || !waited) {
            if (please_wait) please_wait->Close_Wait();
            return;
        }
        if (rx.Trigger_State == 2) {
            run_log(*w, QStringLiteral("Abort Run"));
            if (Sequence_Showing()) Reset_Sequence_After_Abort();
            return;
        }
    }

    if (!g.Para_OK) return;

    // The countdowns start only for a run that does start: a cancelled start must not leave
    // the receiver counting down a wait that will never come.
    const instrument::Countdown_Setup countdowns = instrument::Countdowns_For(*w);
    if (countdowns.Sets_Quiet) {
        rx.Quiet_Count = countdowns.Quiet_Count;
        rx.Quiet_Counting = countdowns.Quiet_Counting;
    }
    if (countdowns.Sets_Dep) {
        g.Dep_Count = countdowns.Dep_Count;
        g.Dep_Counting = countdowns.Dep_Counting;
    }

    g.Run_Active = true;
    started = true;
    ORV_Animate_E->Play();
    RunStopBtn->setToolTip(QStringLiteral("Stop Run CW") + QString::number(slot + 1));
    if (!Sequence_Showing()) RunStopBtn->setText(QStringLiteral("STOP"));

    rx.Multi_Run_Gate = w->BetweenExp.Runs > 1;
    link->LX_State = instrument::lx::Idle;
    link->LX_State = link->Get_LX_State(instrument::Kind_Run_Start);

    w->EXParameters.Run_Stamp = To_S(run_stamp());
    run_log(*w, QStringLiteral("Start Run [ ") + To_Q(w->EXParameters.Run_Stamp) +
                    QStringLiteral(" ]"));

    if (!w->BetweenExp.Series_Armed) {
        const Test_Names names = Set_Test_FN_and_Caption(*w, slot, w->Caption());
        if (QAction* item = Window_Items[static_cast<size_t>(slot)])
            item->setText(To_Q(names.Menu_Caption));
    }
    if (tech == golb::Tech_CPE) Show_CPE_Runtime();
    w->setWindowTitle(To_Q(instrument::Run_Caption(*w, slot)));

    if (technique::has(tech, technique::Aux1_Array)) g.Take_Aux_Data(slot);
}

// ---- the stop ----------------------------------------------------------------------------

void TMainForm::stop_run() {
    App_Globals& g = G();
    auto& rx = Recv();
    auto& settings = Instr();
    auto& control = instrument::Run_Control();
    TLX_LinkF* link = Forms().LX_LinkF;
    TChild_ExpF* w = Exp_Window(g.Run_Slot);

    control.Run_Busy = true;

    if (rx.Overload_On) {
        COL_LED->setVisible(false);
        rx.Overload_On = false;
    }
    // Set until the run is off, so that the activation below only brings the running
    // window to the front.
    g.Run_Starting = true;

    if (w && instrument::Series_On_Stop(w->BetweenExp, rx.CPE_Cond_Stop))
        Show_Run_Option_Numbers(w->BetweenExp.Start_Run_Number, w->BetweenExp.Runs);

    if (w) Activate_Window(g.Run_Slot);

    const auto send = [link](const char* name) {
        if (link) link->Send_File(name, false);
    };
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
        if (w) instrument::Lines_After_Deposition(w->EXParameters, settings);
        send("Set_Purge_and_Stir");
    }
    // A wait that was showing ends with the run.
    if (TAbort_QT_DPTF* please_wait = Abort_QT_DPTF()) please_wait->Close_Wait();

    // A run of a series that ended by its own end condition goes on to the between-runs
    // phase; every other stop aborts.
    const instrument::Stop_Phase phase =
        w ? instrument::Stop_Phase_Of(w->EXParameters.Tech, w->BetweenExp, rx.CPE_Cond_Stop)
          : instrument::Stop_Phase{false, nullptr, instrument::Abort_State(0)};
    rx.CPE_Cond_Stop = false;
    if (phase.Between_Runs) {
        if (phase.Halt) send(phase.Halt);
        if (link) link->LX_State = link->Get_LX_State(instrument::Kind_Between_Runs);
    } else if (link) {
        if (w) run_log(*w, QString::number(phase.Abort_State));
        link->Start_Sequencer(phase.Abort_State);
    }

    if (w) {
        const instrument::Kept_Run kept = instrument::Keep_Received(*w, g, g.Run_Slot);
        run_log(*w, To_Q(kept.Abort_Line));
        if (w->EXParameters.Tech == golb::Tech_MCA)
            instrument::Copy_Raw_Data(*w, g, g.Run_Slot, w->EXParameters.Points_Expected);
        if (w->EXParameters.Tech == golb::Tech_CPE) Close_CPE_Runtime();
        run_log(*w, QStringLiteral("* Cell OFF"));
    }
    if (link) link->Memo1->appendPlainText(QStringLiteral("* Cell OFF"));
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
