/*
 * Builds and drives the manual instrument settings dialog: cell potential, purge and stir timing,
 * external E and I, line frequency and display type, relays, and cell stand. Each group's Apply
 * reads its widgets and hands the values to a manual_io function, which sends command files
 * through Link_Manual_Port. failed turns a returned failure into a message and focuses the edit it
 * names. Timer1 advances the purge and stir countdowns held in Counts, the state that
 * SBApply2Click, Timer1Timer and Stop1Click share. Show_Run_State locks most controls while a run
 * is in hand.
 */
#include "instrument/TManual_IOF.h"

#include "instrument/TSqn_RunF.h"
#include "instrument/instrument_settings.h"
#include "instrument/link_hooks.h"
#include "instrument/run_gate.h"
#include "records/app_globals.h"
#include "records/golb_var.h"
#include "techniques/TMulRunF.h"
#include "techniques/TPara_Dialog.h"
#include "workspace/App_Forms.h"
#include "workspace/Form_Parts.h"
#include "workspace/Qt_Text.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/Ui_Services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

using instrument::Instr;

// Returns the dialog pointer held in the form registry.
TManual_IOF* Manual_IOF() {
    return Forms().Manual_IOF;
}

namespace {

// Passes manual_io's sends and status refreshes to the link dialog's hooks; the status refresh
// always uses mode 2.
class Link_Manual_Port final : public manual_io::Manual_Port {
public:
    bool Send(const std::string& name, bool need_reply) override {
        return link_hooks().send_file(name, need_reply);
    }
    void Show_Link_Status() override { link_hooks().show_link_status(2); }
};

} // namespace

TManual_IOF::TManual_IOF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Manual_IOF"));
    setWindowTitle(QStringLiteral("Setup / Manual Settings (I/O)"));
    auto* columns = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);

    // Cell.
    GB_Cell = new QGroupBox(QStringLiteral("Current Cell Status"), this);
    auto* cell = new QGridLayout(GB_Cell);
    CB_Cell_On = New_Check_Box(GB_Cell, "CB_Cell_On", "Cell &On");
    cell->addWidget(CB_Cell_On, 0, 0, 1, 2);
    // The potential edit starts at "0" and is enabled only while Cell On is checked.
    EdExpCP = New_Line_Edit(GB_Cell, "EdExpCP", "0");
    Label_Potential =
        Add_Caption_Row(cell, 1, "EdExpCP", QStringLiteral("@ &Potential (mV)"), EdExpCP);
    auto* cell_buttons = new QHBoxLayout;
    SBApply1 = Add_Button(cell_buttons, GB_Cell, "SBApply1", QStringLiteral("Appl&y"));
    cell->addLayout(cell_buttons, 2, 0, 1, 2);
    left->addWidget(GB_Cell);

    // Purge, stir, rotation.
    GB_Purge = new QGroupBox(QStringLiteral("Purge / Stir / RDE-9"), this);
    auto* purge = new QGridLayout(GB_Purge);
    CB_Purge = New_Check_Box(GB_Purge, "CB_Purge", "P&urge (sec)");
    EDMPT = New_Line_Edit(GB_Purge, "EDMPT", "0");
    purge->addWidget(CB_Purge, 0, 0);
    purge->addWidget(EDMPT, 0, 1);
    CB_Stir = New_Check_Box(GB_Purge, "CB_Stir", "&Stir/Rotate (sec)");
    EDMST = New_Line_Edit(GB_Purge, "EDMST", "0");
    purge->addWidget(CB_Stir, 1, 0);
    purge->addWidget(EDMST, 1, 1);
    ED_R_Speed = New_Line_Edit(GB_Purge, "ED_R_Speed", "0");
    // Label_RPM is kept so that Set_Stir_Captions can enable the RPM row for an RDE-9 stand only.
    Label_RPM = Add_Caption_Row(purge, 2, "ED_R_Speed", QStringLiteral("RDE&9 - RPM"), ED_R_Speed);
    auto* purge_buttons = new QHBoxLayout;
    Stop1 = Add_Button(purge_buttons, GB_Purge, "Stop1", QStringLiteral("S&top"));
    SBApply2 = Add_Button(purge_buttons, GB_Purge, "SBApply2", QStringLiteral("Appl&y"));
    purge->addLayout(purge_buttons, 3, 0, 1, 2);
    left->addWidget(GB_Purge);

    // External input and output.
    GB_Ext = new QGroupBox(QStringLiteral("External E and I"), this);
    auto* ext = new QHBoxLayout(GB_Ext);
    CB_ExtEIn = New_Check_Box(GB_Ext, "CB_ExtEIn", "External &E In");
    CB_ExtIOut = New_Check_Box(GB_Ext, "CB_ExtIOut", "External &I Out");
    ext->addWidget(CB_ExtEIn);
    ext->addWidget(CB_ExtIOut);
    SBApply4 = Add_Button(ext, GB_Ext, "SBApply4", QStringLiteral("Appl&y"));
    left->addWidget(GB_Ext);

    // Line frequency and display type.
    GB_Line = new QGroupBox(QStringLiteral("Line freq (50/60 Hz)"), this);
    auto* line = new QGridLayout(GB_Line);
    CB_50_Hz = New_Check_Box(GB_Line, "CB_50_Hz", "&50 Hz");
    CB_60_Hz = New_Check_Box(GB_Line, "CB_60_Hz", "&60 Hz");
    line->addWidget(CB_50_Hz, 0, 0);
    line->addWidget(CB_60_Hz, 0, 1);
    CB_Display = new QComboBox(GB_Line);
    // Index 0 is POLAROGRAPHIC and 1 is IUPAC. SBApply5 stores the index as Default_Display_Type,
    // and FormShow shows any nonzero value as IUPAC.
    CB_Display->addItems({QStringLiteral("POLAROGRAPHIC"), QStringLiteral("IUPAC")});
    Add_Caption_Row(line, 1, "CB_Display", QStringLiteral("&Default DisplayType "), CB_Display);
    auto* line_buttons = new QHBoxLayout;
    SBApply5 = Add_Button(line_buttons, GB_Line, "SBApply5", QStringLiteral("Appl&y"));
    line->addLayout(line_buttons, 2, 0, 1, 2);
    right->addWidget(GB_Line);

    // Relays.
    GB_Relays = new QGroupBox(QStringLiteral("Back Panel Events On/Off"), this);
    auto* relays = new QGridLayout(GB_Relays);
    Relay1 = New_Check_Box(GB_Relays, "Relay1", "Relay&1");
    Relay2 = New_Check_Box(GB_Relays, "Relay2", "Relay&2");
    Relay3 = New_Check_Box(GB_Relays, "Relay3", "Relay&3");
    Relay4 = New_Check_Box(GB_Relays, "Relay4", "Relay&4");
    relays->addWidget(Relay1, 0, 0);
    relays->addWidget(Relay2, 0, 1);
    relays->addWidget(Relay3, 1, 0);
    relays->addWidget(Relay4, 1, 1);
    auto* relay_buttons = new QHBoxLayout;
    SBApply3 = Add_Button(relay_buttons, GB_Relays, "SBApply3", QStringLiteral("Appl&y"));
    relays->addLayout(relay_buttons, 2, 0, 1, 2);
    right->addWidget(GB_Relays);

    // Stand and accessory.
    GB_Stand = new QGroupBox(QStringLiteral("Cell Stand / Accessories"), this);
    auto* stand = new QVBoxLayout(GB_Stand);
    CB_Q5 = New_Check_Box(GB_Stand, "CB_Q5", "Q5 - Cell Stand");
    CB_QDME_SMDE = New_Check_Box(GB_Stand, "CB_QDME_SMDE", "QDME SMDE Mode");
    CB_RED_9 = New_Check_Box(GB_Stand, "CB_RED_9", "RDE-9");
    CB_HCB_9 = New_Check_Box(GB_Stand, "CB_HCB_9", "HCB_9 Connected");
    // The first three boxes act as one choice through choose_stand. CB_HCB_9 is independent of
    // them and is read only when the stand group is applied.
    for (QCheckBox* b : {CB_Q5, CB_QDME_SMDE, CB_RED_9, CB_HCB_9})
        stand->addWidget(b);
    auto* stand_buttons = new QHBoxLayout;
    SBApply = Add_Button(stand_buttons, GB_Stand, "SBApply", QStringLiteral("Appl&y"));
    stand->addLayout(stand_buttons);
    right->addWidget(GB_Stand);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    SBHelp = Add_Button(buttons, this, "SBHelp", QStringLiteral("&Help"));
    SBExit = Add_Button(buttons, this, "SBExit", QStringLiteral("E&xit"));
    right->addLayout(buttons);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);

    // The handlers use clicked, which setChecked does not emit, so the code's own setChecked calls
    // never run them.
    connect(CB_Cell_On, &QCheckBox::clicked, this, &TManual_IOF::CB_Cell_OnClick);
    connect(CB_Purge, &QCheckBox::clicked, this, &TManual_IOF::CB_PurgeClick);
    connect(CB_Stir, &QCheckBox::clicked, this, &TManual_IOF::CB_StirClick);
    connect(SBApply1, &QPushButton::clicked, this, &TManual_IOF::SBApply1Click);
    connect(SBApply2, &QPushButton::clicked, this, &TManual_IOF::SBApply2Click);
    connect(Stop1, &QPushButton::clicked, this, &TManual_IOF::Stop1Click);
    connect(SBApply3, &QPushButton::clicked, this, &TManual_IOF::SBApply3Click);
    connect(SBApply4, &QPushButton::clicked, this, &TManual_IOF::SBApply4Click);
    connect(SBApply5, &QPushButton::clicked, this, &TManual_IOF::SBApply5Click);
    connect(CB_50_Hz, &QCheckBox::clicked, this, &TManual_IOF::CB_50_HzClick);
    connect(CB_60_Hz, &QCheckBox::clicked, this, &TManual_IOF::CB_60_HzClick);
    connect(CB_Q5, &QCheckBox::clicked, this, &TManual_IOF::CB_Q5Click);
    connect(CB_QDME_SMDE, &QCheckBox::clicked, this, &TManual_IOF::CB_QDME_SMDEClick);
    connect(CB_RED_9, &QCheckBox::clicked, this, &TManual_IOF::CB_RED_9Click);
    connect(SBApply, &QPushButton::clicked, this, &TManual_IOF::SBApplyClick);
    connect(SBExit, &QPushButton::clicked, this, &TManual_IOF::SBExitClick);
    connect(Timer1, &QTimer::timeout, this, &TManual_IOF::Timer1Timer);

    // Every group has its own Apply: Alt+Y applies the group that holds the focus.
    for (auto [button, group] : {std::pair{SBApply1, GB_Cell}, std::pair{SBApply2, GB_Purge},
                                 std::pair{SBApply4, GB_Ext}, std::pair{SBApply5, GB_Line},
                                 std::pair{SBApply3, GB_Relays}, std::pair{SBApply, GB_Stand}})
        Scope_Mnemonic(button, group);
    // The seconds fields are named after their boxes, not after the group around them.
    EDMPT->setAccessibleName(Spoken_Caption(CB_Purge->text()));

    // FormCreate.
    SBHelp->hide();
    // Only an Exp_Cycle of exactly 50 checks 50 Hz; any other value shows 60 Hz.
    CB_50_Hz->setChecked(Instr().Exp_Cycle == 50);
    CB_60_Hz->setChecked(Instr().Exp_Cycle != 50);
    // These calls bring the edits' enabled state into line with the boxes' initial state.
    CB_Cell_OnClick();
    CB_PurgeClick();
    CB_StirClick();
    Set_Stir_Captions(Instr().Cell_Stand_Type == instrument::Stand_RDE9);
}

void TManual_IOF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (Opens(event)) FormShow();
}

void TManual_IOF::hideEvent(QHideEvent* event) {
    // The countdowns end with the dialog, however it closes (Exit, Escape, the close box):
    // nothing it started goes on unseen.
    if (Closes(event)) Timer1->stop();
    QDialog::hideEvent(event);
}

void TManual_IOF::FormShow() {
    const App_Globals& g = G();
    const auto& s = Instr();
    const TChild_ExpF* w = Command_Window();
    // When the command window's Cell setting is nonzero, Cell On is forced off and locked, and its
    // Apply is disabled.
    dummy_cell_ = w && w->EXParameters.Cell != 0;
    if (dummy_cell_) CB_Cell_On->setChecked(false);
    CB_Cell_On->setEnabled(!dummy_cell_);
    SBApply1->setEnabled(!dummy_cell_);
    // This enables or disables the potential edit from the box state. Show_Run_State then narrows
    // it further when a run is in hand.
    CB_Cell_OnClick();
    CB_50_Hz->setChecked(s.Exp_Cycle == 50);
    CB_60_Hz->setChecked(s.Exp_Cycle != 50);
    CB_Display->setCurrentIndex(g.Default_Display_Type != 0 ? 1 : 0);
    // Bit 1 maps to Relay1, 2 to Relay2, 4 to Relay3 and 8 to Relay4. For example, Relay_Bits 5
    // checks Relay1 and Relay3.
    Relay1->setChecked(s.Relay_Bits & 1);
    Relay2->setChecked(s.Relay_Bits & 2);
    Relay3->setChecked(s.Relay_Bits & 4);
    Relay4->setChecked(s.Relay_Bits & 8);
    CB_ExtEIn->setChecked(s.Ext_E_In);
    CB_ExtIOut->setChecked(s.Ext_I_Out);
    choose_stand(s.Cell_Stand_Type);
    CB_HCB_9->setChecked(g.HCB9_Setting == 1);
    // This runs last so that its run-based disabling overrides the enabling done above.
    Show_Run_State();
}

void TManual_IOF::Show_Run_State() {
    // While a run is in hand everything below is disabled. The line-frequency group is not in the
    // list, so it stays usable during a run.
    const bool idle = !manual_io::Run_In_Hand(G());
    CB_Cell_On->setEnabled(idle && !dummy_cell_);
    SBApply1->setEnabled(idle && !dummy_cell_);
    EdExpCP->setEnabled(idle && CB_Cell_On->isChecked());
    for (QWidget* c : std::initializer_list<QWidget*>{CB_Purge, CB_Stir, SBApply2, Stop1, GB_Ext,
                                                      GB_Relays, GB_Stand})
        c->setEnabled(idle);
    // Each seconds edit is usable only when the dialog is idle and its box is checked.
    EDMPT->setEnabled(idle && CB_Purge->isChecked());
    EDMST->setEnabled(idle && CB_Stir->isChecked());
}

void TManual_IOF::CB_Cell_OnClick() {
    const bool on = CB_Cell_On->isChecked();
    Label_Potential->setEnabled(on);
    EdExpCP->setEnabled(on);
}

void TManual_IOF::CB_PurgeClick() {
    EDMPT->setEnabled(CB_Purge->isChecked());
}

void TManual_IOF::CB_StirClick() {
    EDMST->setEnabled(CB_Stir->isChecked());
}

void TManual_IOF::failed(const manual_io::Apply_Failure& f) {
    // Field 0 means success, so no message is shown. Fields 1 to 4 name the edit to focus; any
    // other nonzero field shows the message without moving the focus.
    if (f.Field == 0) return;
    Ui().message(Msg_Kind::Error, To_Q(f.Message));
    QLineEdit* edit = f.Field == 1   ? EdExpCP
                      : f.Field == 2 ? EDMPT
                      : f.Field == 3 ? EDMST
                      : f.Field == 4 ? ED_R_Speed
                                     : nullptr;
    // A disabled edit cannot take the focus, so it is skipped.
    if (edit && edit->isEnabled()) edit->setFocus();
}

void TManual_IOF::SBApply1Click() {
    Link_Manual_Port port;
    failed(manual_io::Apply_Cell(Instr(), G(), port, CB_Cell_On->isChecked(), To_S(EdExpCP->text()),
                                 Command_Window()));
}

void TManual_IOF::SBApply2Click() {
    Link_Manual_Port port;
    // The box states go into Counts, which Apply_Purge_Stir reads and updates.
    Counts.Purge_Box = CB_Purge->isChecked();
    Counts.Stir_Box = CB_Stir->isChecked();
    const auto f = manual_io::Apply_Purge_Stir(Instr(), G(), port, Counts, To_S(EDMPT->text()),
                                               To_S(EDMST->text()), To_S(ED_R_Speed->text()));
    failed(f);
    // The countdown starts only on success and only when Apply_Purge_Stir has set Timer_On.
    if (f.Field == 0 && Counts.Timer_On) Timer1->start();
}

void TManual_IOF::show_counts() {
    CB_Purge->setChecked(Counts.Purge_Box);
    CB_Stir->setChecked(Counts.Stir_Box);
    EDMPT->setText(QString::number(Counts.Purge_Count));
    EDMST->setText(QString::number(Counts.Stir_Count));
    CB_PurgeClick();
    CB_StirClick();
}

void TManual_IOF::Timer1Timer() {
    Link_Manual_Port port;
    Counts.Purge_Box = CB_Purge->isChecked();
    Counts.Stir_Box = CB_Stir->isChecked();
    // When Tick returns false the widgets are left unchanged for this second.
    if (!manual_io::Tick(Instr(), G(), port, Counts)) return;
    show_counts();
    // The timer runs until Tick clears Timer_On, which happens when the countdowns have finished.
    if (!Counts.Timer_On) Timer1->stop();
}

void TManual_IOF::Stop1Click() {
    Link_Manual_Port port;
    // When Stop refuses because a run is in hand, the user is told and the countdown timer keeps
    // running.
    if (!manual_io::Stop(Instr(), G(), port, Counts)) {
        Ui().message(Msg_Kind::Information, QString::fromLatin1(instrument::text_run_in_hand));
        return;
    }
    Timer1->stop();
}

void TManual_IOF::SBApply3Click() {
    Link_Manual_Port port;
    // Relay_Bits_Of packs the four boxes into the bit mask that FormShow reads back.
    manual_io::Apply_Relays(Instr(), G(), port,
                            manual_io::Relay_Bits_Of(Relay1->isChecked(), Relay2->isChecked(),
                                                     Relay3->isChecked(), Relay4->isChecked()));
}

void TManual_IOF::SBApply4Click() {
    Link_Manual_Port port;
    manual_io::Apply_External(Instr(), G(), port, CB_ExtEIn->isChecked(), CB_ExtIOut->isChecked());
}

void TManual_IOF::SBApply5Click() {
    // The 50/60 boxes only change on screen. Exp_Cycle and the display type change only here,
    // without any send.
    Instr().Exp_Cycle = CB_50_Hz->isChecked() ? 50 : 60;
    G().Default_Display_Type = static_cast<int16_t>(CB_Display->currentIndex());
}

void TManual_IOF::CB_50_HzClick() {
    // The two boxes act as an exclusive pair: clicking the checked box leaves it checked.
    CB_50_Hz->setChecked(true);
    CB_60_Hz->setChecked(false);
}

void TManual_IOF::CB_60_HzClick() {
    CB_60_Hz->setChecked(true);
    CB_50_Hz->setChecked(false);
}

void TManual_IOF::choose_stand(int16_t stand) {
    // An out-of-range stand falls back to 0. For example, a stand of 5 or -1 selects Q5.
    Stand_Choice = stand < 0 || stand > 2 ? 0 : stand;
    CB_Q5->setChecked(Stand_Choice == 0);
    CB_QDME_SMDE->setChecked(Stand_Choice == 1);
    CB_RED_9->setChecked(Stand_Choice == 2);
}

void TManual_IOF::CB_Q5Click() {
    choose_stand(0);
    // Choosing Q5 or QDME SMDE refreshes the link status; choosing RDE-9 does not.
    Show_Link_Status();
}

void TManual_IOF::CB_QDME_SMDEClick() {
    choose_stand(1);
    Show_Link_Status();
}

void TManual_IOF::CB_RED_9Click() {
    choose_stand(2);
}

void TManual_IOF::SBApplyClick() {
    Link_Manual_Port port;
    // When Apply_Stand fails, the captions are left as they are. On success they follow the stand
    // type that Instr now holds.
    if (!manual_io::Apply_Stand(Instr(), G(), port, Stand_Choice, CB_HCB_9->isChecked())) return;
    Set_Stir_Captions(Instr().Cell_Stand_Type == instrument::Stand_RDE9);
}

void TManual_IOF::Set_Stir_Captions(bool rde) {
    CB_Stir->setText(rde ? QStringLiteral("&Rotate (sec)") : QStringLiteral("&Stir (sec)"));
    EDMST->setAccessibleName(Spoken_Caption(CB_Stir->text()));
    Label_RPM->setEnabled(rde);
    ED_R_Speed->setEnabled(rde);
    // The multi-run and sequence dialogs are relabelled only if they exist.
    if (TMulRunF* f = MulRunF())
        f->CB_Stir->setText(rde ? QStringLiteral("&Rotate-ON") : QStringLiteral("&Stir-ON"));
    if (TSqn_RunF* f = Sqn_RunF())
        f->CB_Stir->setText(rde ? QStringLiteral("R&otate") : QStringLiteral("S&tir"));
    // The stripping dialogs' deposition box.
    for (int tech : {golb::Tech_LSSV, golb::Tech_SWSV, golb::Tech_DPSV}) {
        // Dialogs that Of does not return are skipped. They keep their captions until this runs
        // again.
        TPara_Dialog* d = TPara_Dialog::Of(tech);
        if (d && d->CB_Stir)
            d->CB_Stir->setText(rde ? QStringLiteral("Rotate during Deposition")
                                    : QStringLiteral("  Stir during Deposition"));
    }
}

// The bool argument is ignored; the refresh always uses mode 2.
void TManual_IOF::Show_Link_Status(bool) {
    link_hooks().show_link_status(2);
}

void TManual_IOF::SBExitClick() {
    // The countdown is stopped before the dialog closes.
    Timer1->stop();
    close();
}
