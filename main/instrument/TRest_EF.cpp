/*
 * Runs the open-circuit-potential window from its opening to its exit. On opening it keeps the
 * command's window and that window's Y range, marks the receiver as measuring and starts a
 * one-second timer. The receiver passes each value to Show_Value, and the timer ends the
 * measurement through SBExitClick once OCP_Gives_Up reports that no value came. SBExitClick puts
 * the kept range back if that window still holds its slot. It then logs the end and either hands
 * the close-down to the link's sequencer or clears the measuring flag itself; Escape takes the
 * same path through reject.
 */
#include "instrument/TRest_EF.h"

#include "instrument/link_hooks.h"
#include "instrument/receiver.h"
#include "instrument/run_sequencer.h"
#include "records/app_globals.h"
#include "workspace/App_Forms.h"
#include "workspace/Form_Parts.h"
#include "workspace/Qt_Text.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/Ui_Services.h"
#include "workspace/main_hooks.h"

#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TRest_EF* Rest_EF() {
    return Forms().Rest_EF;
}

TRest_EF::TRest_EF(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("Rest_EF"));
    setWindowTitle(QStringLiteral("Open Circuit Potential"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 12);

    Label1 = New_Value_Label(this, "Label1");
    Label1->setText(QStringLiteral("Please Wait"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setMinimumWidth(300);
    QFont font = Label1->font();
    // The value label is ten points larger than the default font, e.g. 9 points becomes 19.
    font.setPointSize(font.pointSize() + 10);
    Label1->setFont(font);
    column->addWidget(Label1);

    auto* auto_row = new QHBoxLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("Auto exit after"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    Edit1 = new QLineEdit(QStringLiteral("10"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label2 = new QLabel(QStringLiteral("Second(s)"), this);
    Label2->setBuddy(Edit1);
    auto_row->addWidget(CheckBox1);
    auto_row->addWidget(Edit1);
    auto_row->addWidget(Label2);
    column->addLayout(auto_row);
    // The auto-exit row stays in the layout but is never shown.
    CheckBox1->hide();
    Edit1->hide();
    Label2->hide();

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    SBExit = Add_Button(row, this, "SBExit", QStringLiteral("E&xit"));
    row->addStretch(1);
    column->addLayout(row);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TRest_EF::Timer1Timer);
    connect(SBExit, &QPushButton::clicked, this, &TRest_EF::SBExitClick);
}

void TRest_EF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (Opens(event)) FormShow();
}

void TRest_EF::Show_Measuring() {
    // A second request while the window is up changes nothing, so an ongoing measurement is not
    // restarted.
    if (isVisible()) return;
    adjustSize();
    // The window is centred over its parent only when the parent is on screen; otherwise Qt places
    // it.
    if (const QWidget* main = parentWidget(); main && main->isVisible())
        move(main->frameGeometry().center() - rect().center());
    open();
}

void TRest_EF::FormShow() {
    // There may be no window at all (a measurement from the menu): nothing is kept then.
    TChild_ExpF* w = Command_Window();
    kept_window_ = w;
    // With no window the slot passed is -1, and SBExitClick later finds no kept window to restore.
    saved_ = instrument::Save_Y_Range(w, w ? w->Slot : -1);
    // The watch and the seen flag start afresh, so seconds counted in an earlier measurement
    // cannot end this one early.
    watch_ = {};
    value_seen_ = false;
    instrument::receiver_state().OCP_Measuring = true;
    instrument::receiver_state().ocp_last = -1;
    Label1->setText(QStringLiteral("Please Wait"));
    link_hooks().add_log_line(std::string(">") + instrument::Text_OCP_Measuring);
    main_hooks().set_panel(1, QString::fromLatin1(instrument::Text_OCP_Measuring));
    Timer1->start();
}

void TRest_EF::Show_Value(int16_t mv) {
    value_seen_ = true;
    Label1->setText(To_Q(instrument::OCP_Label(mv)));
}

void TRest_EF::Timer1Timer() {
    // While the hidden box is checked the tick returns before OCP_Gives_Up, so the window never
    // ends the measurement on its own.
    if (CheckBox1->isChecked()) return;
    if (instrument::OCP_Gives_Up(watch_, value_seen_)) {
        // Nothing came: the measurement ends rather than waiting for ever.
        const QString text = QString::fromLatin1(instrument::Text_OCP_No_Data);
        link_hooks().add_log_line(To_S(text));
        Ui().message_nonblocking(Msg_Kind::Warning, text);
        SBExitClick();
        return;
    }
    // Only the hidden edit receives the count; nothing visible changes.
    Edit1->setText(QString::number(watch_.Seconds));
}

void TRest_EF::SBExitClick() {
    Timer1->stop();
    // The range is restored only if the QPointer still holds the window and that window is still
    // the one in the saved slot. Set_Data_Range runs before the saved Y range is written back.
    if (TChild_ExpF* w = kept_window_.data(); w && Exp_Window(saved_.Slot) == w) {
        w->Set_Data_Range();
        instrument::Restore_Y_Range(saved_, w, saved_.Slot);
    }
    // Both are cleared so that a later exit, e.g. one from the timer after Escape, restores
    // nothing a second time.
    saved_ = {};
    kept_window_ = nullptr;
    link_hooks().add_log_line(std::string(">") + instrument::Text_OCP_End);
    main_hooks().set_panel(1, QString::fromLatin1(instrument::Text_OCP_End));
    // With the link form present, the sequencer's OCP_Exit step takes over and the measuring flag
    // is not cleared here.
    if (Forms().LX_LinkF)
        link_hooks().start_sequencer(instrument::lx::OCP_Exit);
    else
        instrument::receiver_state().OCP_Measuring = false;
    // done() is called only while visible, so an exit that comes after the window is already
    // closed does not close it again.
    if (isVisible()) done(QDialog::Accepted);
}

// The visibility check stops an Escape from running the exit a second time after done() has hidden
// the window.
void TRest_EF::reject() {
    if (isVisible()) SBExitClick();
}
