#include "instrument/TAbort_QT_DPTF.h"

#include "instrument/receiver.h"
#include "instrument/run_start.h"
#include "records/app_globals.h"
#include "workspace/App_Forms.h"
#include "workspace/Form_Parts.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/main_hooks.h"

#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TAbort_QT_DPTF* Abort_QT_DPTF() {
    return Forms().Abort_QT_DPTF;
}

TAbort_QT_DPTF::TAbort_QT_DPTF(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("Abort_QT_DPTF"));
    setWindowTitle(QStringLiteral("Please Wait"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setMinimumWidth(260);
    Label1->setStyleSheet(QStringLiteral("QLabel { color: purple; }"));
    QFont font = Label1->font();
    font.setPointSize(font.pointSize() + 3);
    font.setBold(true);
    Label1->setFont(font);
    column->addWidget(Label1);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("Abort Run"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Enter on the dialog must not abort a run by accident.
    Button1->setAutoDefault(false);
    row->addWidget(Button1);
    row->addStretch(1);
    column->addLayout(row);

    connect(Button1, &QPushButton::clicked, this, &TAbort_QT_DPTF::Button1Click);
}

TAbort_QT_DPTF::~TAbort_QT_DPTF() = default;

void TAbort_QT_DPTF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (Opens(event)) FormShow();
}

void TAbort_QT_DPTF::FormShow() {
    const TChild_ExpF* run = Exp_Window(G().Run_Slot);
    const bool trigger = run && run->EXParameters.Ext_Trigger;
    Label1->setText(trigger ? QString::fromLatin1(instrument::text_ext_trigger) : QString());
    // Offered whenever the dialog shows: a wait whose phase stalls (a refused send, a lost
    // event) must never leave the run behind a dialog that cannot be left.
    Button1->setEnabled(true);
}

void TAbort_QT_DPTF::Show_Wait(bool modal) {
    if (isVisible()) return;
    adjustSize();
    // Centred on the main window (on the screen when there is none).
    QRect over;
    if (const QWidget* main = parentWidget(); main && main->isVisible())
        over = main->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        over = screen->availableGeometry();
    if (over.isValid()) move(over.center() - rect().center());
    if (modal) {
        open();
    } else {
        setModal(false);
        show();
    }
}

void TAbort_QT_DPTF::Close_Wait() {
    if (isVisible()) done(QDialog::Accepted);
}

void TAbort_QT_DPTF::Button1Click() {
    const TChild_ExpF* run = Exp_Window(G().Run_Slot);
    auto& receiver = instrument::receiver_state();
    const bool trigger_awaited =
        run && run->EXParameters.Ext_Trigger && receiver.Trigger_State == 0;
    if (trigger_awaited) {
        // The run start is waiting on this dialog and cancels itself.
        receiver.Trigger_State = 2;
    } else {
        // Only a running run is stopped: a press that comes after the run has ended (the
        // dialog was about to close) must not start a new one.
        if (G().Run_Active) main_hooks().run_stop();
        if (main_hooks().sequence_showing()) main_hooks().reset_sequence_after_abort();
    }
    Close_Wait();
}

void TAbort_QT_DPTF::reject() {
    // Escape and the close request leave the wait as it is.
}
