/*
 * Ties the run options dialog to one experiment window and moves that window's between-run options
 * to and from its controls. FormShow takes the command's window and remembers both its pointer and
 * its slot. Every read or write goes through window(), which returns null once that slot holds
 * another window or none. fill() shows the stored options through run_options' text form, and
 * apply_checked() hands the typed text back to run_options to check and store. Refresh,
 * Show_Numbers and Show_Run_Count touch the controls only while the held window is the running
 * one.
 */
#include "techniques/TMulRunF.h"

#include "records/app_globals.h"
#include "records/golb_var.h"
#include "techniques/run_options.h"
#include "workspace/App_Forms.h"
#include "workspace/Form_Parts.h"
#include "workspace/Qt_Text.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/Ui_Services.h"
#include "workspace/main_settings.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TMulRunF* MulRunF() {
    return Forms().MulRunF;
}

TMulRunF::TMulRunF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MulRunF"));
    setWindowTitle(QStringLiteral("Run Options"));

    auto* column = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(QStringLiteral("Between Experiment"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(GroupBox1);
    // Each edit is parented to the group box and gets its caption through Add_Caption_Row in the
    // given grid row.
    const auto edit = [&](QLineEdit*& e, const char* name, const char* caption, int row) {
        e = new QLineEdit(GroupBox1);
        Add_Caption_Row(grid, row, name, QString::fromLatin1(caption), e);
    };
    edit(Ed_DelayT, "Ed_DelayT", "&Delay Time in Sec ", 0);
    edit(ED_NRuns, "ED_NRuns", "&Number of Runs ", 1);
    edit(ED_SRNum, "ED_SRNum", "S&tart Run Number", 2);
    edit(ED_FileName, "ED_FileName", "&FileName", 3);
    const auto box = [&](QCheckBox*& b, const char* name, const char* caption, int row) {
        b = new QCheckBox(QString::fromLatin1(caption), GroupBox1);
        b->setObjectName(QString::fromLatin1(name));
        grid->addWidget(b, row, 0, 1, 2);
    };
    box(CB_Stir, "CB_Stir", "&Stir - ON", 4);
    box(CB_Purge, "CB_Purge", "&Purge - ON", 5);
    box(CB_AutoSave, "CB_AutoSave", "&Auto Save Data", 6);
    column->addWidget(GroupBox1);

    auto* folder_row = new QHBoxLayout;
    Label5 = new QLabel(this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setMinimumWidth(260);
    Label5->setTextInteractionFlags(Qt::TextSelectableByMouse);
    folder_row->addWidget(Label5, 1);
    DirectoryListBox1 =
        Add_Button(folder_row, this, "DirectoryListBox1", QStringLiteral("F&older..."));
    Label5->setBuddy(DirectoryListBox1);
    column->addLayout(folder_row);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    SBApply = Add_Button(buttons, this, "SBApply", QStringLiteral("Appl&y"));
    SBExit = Add_Button(buttons, this, "SBExit", QStringLiteral("E&xit"));
    column->addLayout(buttons);

    connect(SBApply, &QPushButton::clicked, this, &TMulRunF::SBApplyClick);
    connect(SBExit, &QPushButton::clicked, this, &TMulRunF::SBExitClick);
    connect(DirectoryListBox1, &QPushButton::clicked, this, &TMulRunF::DirectoryListBox1Click);
}

void TMulRunF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // FormShow runs after the base show handling, and only for the shows Opens accepts.
    if (Opens(event)) FormShow();
}

Exp_Data* TMulRunF::window() const {
    // The window the dialog was opened on, for as long as it stays in its slot.
    Exp_Data* now = Exp_Window(held_slot_);
    // The pointer is compared as well as the slot: a different window now sitting in the same slot
    // gives null, so the dialog never writes another window's options.
    return now && now == held_ ? now : nullptr;
}

void TMulRunF::Set_Folder(const std::string& folder) {
    folder_ = folder;
    Label5->setText(Path_Text(folder));
}

void TMulRunF::FormShow() {
    G().Para_OK = true;
    held_ = Command_Window();
    // With no command window the slot is -1, and window() then gives null for the whole showing.
    held_slot_ = held_ ? held_->Slot : int16_t{-1};
    fill();
}

bool TMulRunF::shows_run_window() const {
    const Exp_Data* w = window();
    // False when the dialog holds no window or when its window is not the one in the run slot.
    return w && w == Exp_Window(G().Run_Slot);
}

void TMulRunF::Refresh() {
    if (shows_run_window()) fill();
}

void TMulRunF::fill() {
    // Without a held window the caption names the active slot instead.
    const int slot = held_ ? held_slot_ : G().Active_Slot;
    Name_Window_In_Caption(this, slot);
    // The folder is reset to the working folder on every fill, so a folder chosen but never
    // applied is dropped on Exit.
    Set_Folder(golb::Folders().WorkingDir);
    const Exp_Data* w = window();
    // With no window the caption and folder are still set, but the controls keep whatever text
    // they had.
    if (!w) return;
    const run_options::Run_Options_Text t = run_options::Run_Options_of(w->BetweenExp);
    Ed_DelayT->setText(To_Q(t.Delay));
    ED_NRuns->setText(To_Q(t.Runs));
    ED_SRNum->setText(To_Q(t.Start_Run_Number));
    ED_FileName->setText(Path_Text(t.Base_Name)); // a name of files: the file system's bytes
    CB_Stir->setChecked(t.Stir);
    CB_Purge->setChecked(t.Purge);
    CB_AutoSave->setChecked(t.Auto_Save);
}

void TMulRunF::apply_checked() {
    Exp_Data* w = window();
    if (!w) return;
    run_options::Run_Options_Text t;
    t.Delay = To_S(Ed_DelayT->text());
    t.Runs = To_S(ED_NRuns->text());
    t.Start_Run_Number = To_S(ED_SRNum->text());
    t.Base_Name = Path_Of(ED_FileName->text());
    t.Stir = CB_Stir->isChecked();
    t.Purge = CB_Purge->isChecked();
    t.Auto_Save = CB_AutoSave->isChecked();
    t.Folder = folder_;
    t.Tech = w->EXParameters.Tech;
    const run_options::Apply_Outcome out = run_options::Apply_Run_Options(t, w->BetweenExp);
    if (out.Failed != run_options::Field::None) {
        Ui().message(Msg_Kind::Information, To_Q(out.Message));
        G().Para_OK = false;
        // Only Delay, Runs and Start_Run_Number map to their own edits; any other failed field
        // puts the focus in the file name edit.
        QLineEdit* bad = out.Failed == run_options::Field::Delay              ? Ed_DelayT
                         : out.Failed == run_options::Field::Runs             ? ED_NRuns
                         : out.Failed == run_options::Field::Start_Run_Number ? ED_SRNum
                                                                              : ED_FileName;
        bad->setFocus();
        return;
    }
    // When the store forced the run count to one, the edit is made to show that 1.
    if (out.Runs_Set_To_One) ED_NRuns->setText(QStringLiteral("1"));
    // The working folder and the saved current folder change only after a store that passed.
    golb::Folders().WorkingDir = folder_;
    main_settings::Set_Current_Folder(folder_);
}

void TMulRunF::SBApplyClick() {
    // Every Apply checks afresh: a corrected value is taken after an earlier failure.
    G().Para_OK = true;
    apply_checked();
}

void TMulRunF::Show_Numbers(int16_t start_run_number, int16_t runs) {
    if (!shows_run_window()) return;
    ED_SRNum->setText(QString::number(start_run_number));
    ED_NRuns->setText(QString::number(runs));
}

void TMulRunF::Show_Run_Count(int16_t runs) {
    if (shows_run_window()) ED_NRuns->setText(QString::number(runs));
}

void TMulRunF::SBExitClick() {
    reject();
}

void TMulRunF::reject() {
    // Exit abandons what was typed: the controls show the window's options again.
    fill();
    QDialog::reject();
}

void TMulRunF::DirectoryListBox1Click() {
    const QString folder =
        Ui().choose_folder(QStringLiteral("Folder for the saved runs"), Label5->text());
    // An empty answer means the choice was cancelled, and the shown folder stays.
    if (!folder.isEmpty()) Set_Folder(Path_Of(folder));
}
