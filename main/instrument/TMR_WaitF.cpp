/*
 * Runs the "Between Experiment" countdown between the runs of a series. Show_Wait stores the next
 * run number and opens the dialog, or refreshes it when it is already showing. FormShow starts the
 * wait through Begin_Between_Runs, fills the labels and starts the one-second timer. Each tick
 * hands the shared wait_ record to Between_Runs_Second and closes the dialog when the result says
 * so. Wait_Port carries the decisions' sends, sequencer starts, log lines and panels to the link
 * and main windows.
 */
#include "instrument/TMR_WaitF.h"

#include "instrument/instrument_settings.h"
#include "instrument/link_hooks.h"
#include "records/app_globals.h"
#include "workspace/App_Forms.h"
#include "workspace/Form_Parts.h"
#include "workspace/Qt_Text.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/main_hooks.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The window as the between-runs decisions see it.
class Wait_Port final : public instrument::Between_Runs_Port {
public:
    bool Send(const std::string& name) override { return link_hooks().send_file(name, false); }
    // Nothing starts when the link dialog does not exist. The interval is applied after the start,
    // so interval_ms is the last interval set.
    void Start_Sequencer(int16_t state, int interval_ms) override {
        if (!Forms().LX_LinkF) return;
        link_hooks().start_sequencer(state);
        link_hooks().sequencer_interval(interval_ms);
    }
    // A line goes to the running window's log only while that window and its memo exist; otherwise
    // it is dropped.
    void Run_Log(const std::string& text) override {
        if (TChild_ExpF* w = Exp_Window(G().Run_Slot); w && w->Memo1)
            w->Memo1->appendPlainText(To_Q(text));
    }
    void Link_Log_Append(const std::string& text) override { link_hooks().append_log_line(text); }
    void Main_Panel(int index, const std::string& text) override {
        main_hooks().set_panel(index, To_Q(text));
    }
    void Show_Run_Option_Numbers(int16_t start, int16_t runs) override {
        main_hooks().show_run_option_numbers(start, runs);
    }
};

} // namespace

TMR_WaitF* MR_WaitF() {
    return Forms().MR_WaitF;
}

TMR_WaitF::TMR_WaitF(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("MR_WaitF"));
    setWindowTitle(QStringLiteral("Between Experiment"));
    auto* column = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    const auto line = [&](QLabel*& value, const char* name, const char* caption) {
        value = new QLabel(this);
        Add_Caption_Row(grid, row++, name, QString::fromLatin1(caption), value);
    };
    line(L_Delay, "L_Delay", "Delay Time in Sec :");
    line(L_Runs, "L_Runs", "Number of Runs :");
    line(L_Start, "L_Start", "Start Run Number :");
    line(L_Next, "L_Next", "Next Run Number :");
    column->addLayout(grid);

    L9 = New_Value_Label(this, "L9");
    L9->setAlignment(Qt::AlignCenter);
    QFont big = L9->font();
    big.setPointSize(big.pointSize() + 8);
    L9->setFont(big);
    column->addWidget(L9);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Bt_Abort = Add_Button(buttons, this, "Bt_Abort", QStringLiteral("&Abort Run"));
    buttons->addStretch(1);
    column->addLayout(buttons);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TMR_WaitF::Timer1Timer);
    connect(Bt_Abort, &QPushButton::clicked, this, &TMR_WaitF::Bt_AbortClick);
}

// A dialog that is already showing gets no new show event, so FormShow is called directly to
// restart the wait for the new run number.
void TMR_WaitF::Show_Wait(int next_number) {
    next_number_ = next_number;
    if (isVisible()) {
        FormShow();
        return;
    }
    adjustSize();
    // The dialog is centred on the main window only when that window is visible; otherwise it
    // keeps its own position.
    if (const QWidget* main = parentWidget(); main && main->isVisible())
        move(main->frameGeometry().center() - rect().center());
    open();
}

void TMR_WaitF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (Opens(event)) FormShow();
}

void TMR_WaitF::FormShow() {
    // Abort stays disabled until a tick's Abort_Enabled allows it.
    Bt_Abort->setEnabled(false);
    const int slot = G().Run_Slot;
    TChild_ExpF* w = Exp_Window(slot);
    // The slot indexes Stand_Params, so it must lie in [0, Spare_Slot). With no running window the
    // labels keep their old text and the timer is not started.
    if (!w || slot < 0 || slot >= App_Globals::Spare_Slot) return;
    Wait_Port port;
    const instrument::Between_Runs_Rows rows = instrument::Begin_Between_Runs(
        wait_, w->BetweenExp, G().Stand_Params[static_cast<size_t>(slot)], instrument::Instr(),
        port);
    L_Delay->setText(To_Q(rows.Delay));
    L_Runs->setText(To_Q(rows.Runs));
    L_Start->setText(To_Q(rows.Start_Run_Number));
    L_Next->setText(QString::number(next_number_));
    L9->setText(QString::number(wait_.Count));
    Timer1->start();
}

void TMR_WaitF::Timer1Timer() {
    TChild_ExpF* w = Exp_Window(G().Run_Slot);
    // If the running window has gone, a default BetweenExp is passed, so the countdown still
    // advances and can close.
    const BetweenExp series = w ? w->BetweenExp : BetweenExp{};
    Wait_Port port;
    const instrument::Between_Runs_Tick t =
        instrument::Between_Runs_Second(wait_, series, instrument::Instr(), G(), port);
    Bt_Abort->setEnabled(t.Abort_Enabled);
    // End_Wait and an abort set Count to -1, which the clamp shows as 0.
    L9->setText(QString::number(std::max(wait_.Count, 0)));
    if (!t.Close) return;
    Timer1->stop();
    // Since reject does nothing, done(Accepted) is the only way the dialog closes itself.
    if (isVisible()) done(QDialog::Accepted);
}

void TMR_WaitF::End_Wait() {
    wait_.Count = -1;
}

void TMR_WaitF::Bt_AbortClick() {
    TChild_ExpF* w = Exp_Window(G().Run_Slot);
    // Without a running window the wait is only marked ended and aborted here, without the
    // between-runs decisions or their sends.
    if (!w) {
        wait_.Count = -1;
        wait_.Aborted = true;
        return;
    }
    Wait_Port port;
    instrument::Abort_Between_Runs(wait_, w->BetweenExp, w->EXParameters.Tech, G(), port);
}

void TMR_WaitF::reject() {}
