/*
 * Builds and runs the IR-compensation dialog. The constructor lays out captioned edits, two lists,
 * a check box and four selectable result labels, then wires the type list and the three buttons.
 * Each time the dialog opens, FormShow copies the command window's IR block into IRC_Block, and
 * val_to_text turns that block into texts through ir_compensation. SBApplyClick gathers the texts
 * back and lets Apply_IRC check them and store them in IRC_Block; the block goes to the command
 * window only when no check failed. RunStopBtnClick applies first and then starts the instrument's
 * IR test, and Show_Result takes in the values that come back.
 */
#include "techniques/TIRC_NewF.h"

#include "instrument/Run_Gate_Refusal.h"
#include "instrument/link_hooks.h"
#include "instrument/receiver.h"
#include "instrument/run_sequencer.h"
#include "records/app_globals.h"
#include "techniques/ir_compensation.h"
#include "workspace/App_Forms.h"
#include "workspace/Form_Parts.h"
#include "workspace/Main_Widgets.h"
#include "workspace/Qt_Text.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/Ui_Services.h"
#include "workspace/main_hooks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace irc = ir_compensation;

// Returns whatever the form registry holds, so callers must allow for null.
TIRC_NewF* IRC_NewF() {
    return Forms().IRC_NewF;
}

TIRC_NewF::TIRC_NewF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("IRC_NewF"));
    setWindowTitle(QStringLiteral("Orvo Quorvel - EC - IR  Compensation Test"));

    auto* column = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    // Each call puts the widget on the next grid row with its caption and returns the caption
    // label. Label_R and Label_Cap keep that label so CB_IRC_TypeChange can enable or disable the
    // caption along with its control.
    const auto labelled = [&](QWidget* w, const char* name, const char* caption) {
        return Add_Caption_Row(grid, row++, name, QString::fromLatin1(caption), w);
    };
    CB_IRC_Type = new QComboBox(this);
    CB_IRC_Type->addItems(
        {QStringLiteral("System will calculate"), QStringLiteral("User assign value")});
    labelled(CB_IRC_Type, "CB_IRC_Type", "T&ype");
    Ed_TP = new QLineEdit(this);
    labelled(Ed_TP, "Ed_TP", "&Test Potential (mV):");
    Ed_PO = new QLineEdit(this);
    labelled(Ed_PO, "Ed_PO", "Percentage &Overshoot:");
    Ed_PC = new QLineEdit(this);
    labelled(Ed_PC, "Ed_PC", "Percentage &Compensation:");
    ED_IRC_R = new QLineEdit(this);
    Label_R = labelled(ED_IRC_R, "ED_IRC_R", "&R (Ohm) :");
    CB_IRCap = new QComboBox(this);
    CB_IRCap->addItems(
        {QStringLiteral("NO Cap"), QStringLiteral("Small Cap"), QStringLiteral("Large Cap")});
    CB_IRCap->setCurrentIndex(0);
    Label_Cap = labelled(CB_IRCap, "CB_IRCap", "&Stabilization Cap");
    CB_IRC_App = new QCheckBox(QStringLiteral("R&un Experiment with  IR-COMP"), this);
    CB_IRC_App->setObjectName(QStringLiteral("CB_IRC_App"));
    grid->addWidget(CB_IRC_App, row++, 0, 1, 2);

    // Result labels start at "0" and take mouse and keyboard selection and focus, so their values
    // can be copied but not edited.
    const auto result = [&](QLabel*& value, const char* name, const char* caption) {
        value = new QLabel(QStringLiteral("0"), this);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        value->setFocusPolicy(Qt::StrongFocus);
        labelled(value, name, caption);
    };
    result(Tx_R, "Tx_R", "Calculated R (Ohm) :");
    result(Tx_RC, "Tx_RC", "RC-Time Cnst. (us) :");
    result(Tx_UCR, "Tx_UCR", "Uncomp R (Ohm) :");
    result(Tx_2bC, "Tx_2bC", "R to be Comp (%) :");
    column->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    SBApply = Add_Button(buttons, this, "SBApply", QStringLiteral("&Apply"));
    RunStopBtn = Add_Button(buttons, this, "RunStopBtn", QStringLiteral("&Measure"));
    SBExit = Add_Button(buttons, this, "SBExit", QStringLiteral("E&xit"));
    column->addLayout(buttons);
    StatusBar1 = new Panel_Bar({360}, this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    column->addWidget(StatusBar1);

    // val_to_text blocks this signal while it loads, and FormShow then calls the handler itself.
    connect(CB_IRC_Type, &QComboBox::currentIndexChanged, this, &TIRC_NewF::CB_IRC_TypeChange);
    connect(SBApply, &QPushButton::clicked, this, &TIRC_NewF::SBApplyClick);
    connect(RunStopBtn, &QPushButton::clicked, this, &TIRC_NewF::RunStopBtnClick);
    connect(SBExit, &QPushButton::clicked, this, &TIRC_NewF::SBExitClick);
}

// The base handling runs first. FormShow runs only for show events that Opens accepts, because it
// overwrites every edit from the window's block.
void TIRC_NewF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (Opens(event)) FormShow();
}

// With no command window the caption gets slot −1 and IRC_Block keeps what it last held, so the
// fields show the previous block. CB_IRC_TypeChange is called directly because val_to_text sets
// the type list with its signals blocked.
void TIRC_NewF::FormShow() {
    CB_IRC_Type->setFocus();
    const TChild_ExpF* w = Command_Window();
    Name_Window_In_Caption(this, w ? w->Slot : -1);
    if (w) IRC_Block = w->EXParameters.IRC;
    val_to_text();
    CB_IRC_TypeChange();
}

void TIRC_NewF::val_to_text() {
    const irc::IRC_Text t = irc::IRC_Text_of(IRC_Block);
    Ed_TP->setText(To_Q(t.Test_E));
    Ed_PO->setText(To_Q(t.Overshoot_Percent));
    Ed_PC->setText(To_Q(t.Comp_Percent));
    ED_IRC_R->setText(To_Q(t.User_R));
    // Only the type list is blocked, and the blocker lasts until the function returns, so the
    // capacitor list and the check box still emit their signals.
    const QSignalBlocker hold(CB_IRC_Type);
    CB_IRC_Type->setCurrentIndex(t.Type_Index);
    CB_IRCap->setCurrentIndex(t.Cap_Index);
    CB_IRC_App->setChecked(t.Apply);
    const irc::Result_Texts r = irc::Result_Texts_of(IRC_Block, false);
    Tx_R->setText(To_Q(r.R));
    Tx_RC->setText(To_Q(r.RC));
    Tx_UCR->setText(To_Q(r.UCR));
    Tx_2bC->setText(To_Q(r.To_Compensate));
}

// Index 1 is "User assign value": the user's R and capacitor become editable and Measure is
// disabled. Index 0 reverses this.
void TIRC_NewF::CB_IRC_TypeChange() {
    const bool user = CB_IRC_Type->currentIndex() == 1;
    CB_IRCap->setEnabled(user);
    Label_Cap->setEnabled(user);
    Label_R->setEnabled(user);
    ED_IRC_R->setEnabled(user);
    RunStopBtn->setEnabled(!user);
}

// Para_OK is the shared flag that RunStopBtnClick reads after calling this. It is set true first
// and cleared only when a check fails.
void TIRC_NewF::SBApplyClick() {
    G().Para_OK = true;
    irc::IRC_Text t;
    t.Test_E = To_S(Ed_TP->text());
    t.Overshoot_Percent = To_S(Ed_PO->text());
    t.Comp_Percent = To_S(Ed_PC->text());
    t.User_R = To_S(ED_IRC_R->text());
    t.Type_Index = CB_IRC_Type->currentIndex();
    t.Cap_Index = CB_IRCap->currentIndex();
    t.Apply = CB_IRC_App->isChecked();
    const irc::Apply_Outcome out = irc::Apply_IRC(t, IRC_Block);
    if (out.Failed != irc::Field::None) {
        Ui().message(Msg_Kind::Information, To_Q(out.Message));
        G().Para_OK = false;
        // Any failed field other than the three named here puts focus on the R edit.
        QLineEdit* bad = out.Failed == irc::Field::Test_E              ? Ed_TP
                         : out.Failed == irc::Field::Overshoot_Percent ? Ed_PO
                         : out.Failed == irc::Field::Comp_Percent      ? Ed_PC
                                                                       : ED_IRC_R;
        bad->setFocus();
        return;
    }
    // The block is copied to the window only when no field failed. With no command window it stays
    // only in the dialog.
    if (TChild_ExpF* w = Command_Window()) w->EXParameters.IRC = IRC_Block;
}

// Apply runs first so the test uses the settings as they are shown. Measure_Starts then decides
// from the run-in-hand state and Para_OK whether to go on.
void TIRC_NewF::RunStopBtnClick() {
    // The test sends to the instrument: never beside a run in hand (its waits included).
    if (Refused_While_Run_In_Hand()) return;
    SBApplyClick();
    // A test with settings that failed their checks would not be the test the user set up.
    if (!irc::Measure_Starts(instrument::run_in_hand(G()), G().Para_OK)) return;
    // Without the link form nothing is sent, but the settings stay applied.
    if (!Forms().LX_LinkF) return;
    // The result belongs to the dialog's window, whichever window is active when it comes.
    const TChild_ExpF* w = Command_Window();
    // The window, slot and busy flag are set before the sequencer starts, so they are in place
    // whenever the receiver gets the result.
    instrument::receiver_state().IR_Window = w;
    instrument::receiver_state().IR_Slot = w ? w->Slot : int16_t{-1};
    instrument::receiver_state().Accessory_Busy = true;
    link_hooks().start_sequencer(instrument::lx::IR_Test);
    main_hooks().animate(true);
    StatusBar1->set_text(0, QString::fromLatin1(irc::Text_Test_Running));
}

// Stores the result in IRC_Block and shows the result texts with the true flag. It then fills the
// R edit and the capacitor list from the block and copies the block to the command window.
void TIRC_NewF::Show_Result(const IRCParameters& result) {
    irc::Store_Result(IRC_Block, result);
    const irc::Result_Texts r = irc::Result_Texts_of(IRC_Block, true);
    Tx_R->setText(To_Q(r.R));
    Tx_RC->setText(To_Q(r.RC));
    Tx_UCR->setText(To_Q(r.UCR));
    Tx_2bC->setText(To_Q(r.To_Compensate));
    ED_IRC_R->setText(To_Q(r.User_R));
    // The stored index is clamped to the list's three items, 0..2: an index of 5 selects "Large
    // Cap" and −1 selects "NO Cap".
    CB_IRCap->setCurrentIndex(std::clamp<int>(IRC_Block.Cap_Index, 0, 2));
    if (TChild_ExpF* w = Command_Window()) w->EXParameters.IRC = IRC_Block;
    StatusBar1->set_text(0, QString::fromLatin1(irc::Text_Test_Done));
}

// Clears the accessory-busy flag that RunStopBtnClick sets, even when no test was started.
void TIRC_NewF::SBExitClick() {
    instrument::receiver_state().Accessory_Busy = false;
    close();
}
