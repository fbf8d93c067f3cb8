/*
 * Runs the Sequential Techniques window, which builds a list of steps from experiment windows in
 * slots 0–5 and runs those steps one after another. The sequence:: functions hold the rules and
 * Seq holds the state, while this form moves values between its controls and them.
 * Form_Runner_Port is the runner's way into the program: through it the sequence code chooses a
 * step, saves a step's file, starts a run, drives the delay timer and logs. RunStopBtnClick checks
 * the files and calls sequence::Start. Run_Ended then arms Timer2, whose ticks go on until
 * Timer2_Tick says to stop, and Ti_Delay counts the delay between runs. Set-ups are saved to text
 * files and loaded back, and loading one replaces every open window.
 */
#include "instrument/TSqn_RunF.h"

#include "datafiles/File_Commands.h"
#include "instrument/Run_Gate_Refusal.h"
#include "instrument/link_hooks.h"
#include "instrument/run_start.h"
#include "instrument/sequence_file.h"
#include "records/app_globals.h"
#include "records/file_io.h"
#include "records/golb_var.h"
#include "records/outside_file.h"
#include "records/technique_table.h"
#include "workspace/App_Forms.h"
#include "workspace/Form_Parts.h"
#include "workspace/Qt_Text.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/Ui_Services.h"
#include "workspace/main_hooks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using instrument::Instr;

// Returns null while the registry has no instance.
TSqn_RunF* Sqn_RunF() {
    return Forms().Sqn_RunF;
}

namespace {

// The form's own moves of the list's current row (filling, deleting, moving, the step the
// runner goes on to): the form takes the row up itself afterwards. Only the user's choice, by
// mouse or keyboard, reaches ListBox1Click through the list.
void set_row_quietly(QListWidget* list, int row) {
    // With signals blocked, currentRowChanged cannot run ListBox1Click on a row that is half set
    // up, or run it a second time before the caller does.
    const QSignalBlocker quiet(list);
    list->setCurrentRow(row);
}

// The runner's world: the program's windows, the link and this form.
class Form_Runner_Port final : public sequence::Runner_Port {
public:
    explicit Form_Runner_Port(TSqn_RunF& form) : form_(form) {}
    Exp_Data* Window(int slot) override {
        // Slots outside 0–5 give null, so the runner never asks Exp_Window for a slot that does
        // not exist.
        return slot >= 0 && slot < 6 ? Exp_Window(slot) : nullptr;
    }
    bool Save_Step(int slot, const std::string& path) override {
        if (!Forms().MainForm || !Exp_Window(slot)) return false;
        // The save works on the active window: the step's own window becomes it, whichever
        // window the user has activated meanwhile.
        main_hooks().activate_window(slot);
        // If the activation did not make the step's window the active one, nothing is saved, so
        // the file is never written from another window.
        if (G().Active_Slot != slot) return false;
        // A failed save reports its error through Without_Blocking and returns false to the
        // runner.
        return file_commands::SaveFile_and_Add_FN_to_the_Menu(
            *Exp_Window(slot), path, file_commands::Error_Shown::Without_Blocking);
    }
    void Send(const std::string& name) override { link_hooks().send_file(name, false); }
    // The runner's lines are its own ASCII words, some with a step file's path.
    void Log(const std::string& line) override { form_.Add_Log(Path_Text(line)); }
    void Select(int index) override {
        // Select moves the row quietly and then calls ListBox1Click once itself, so Step_Index and
        // the controls follow the runner's step exactly once.
        set_row_quietly(form_.ListBox1, index);
        form_.ListBox1Click();
    }
    void Start_Run(int slot) override {
        form_.RunStopBtn->setText(QStringLiteral("Stop"));
        // Not from inside a timer's handler: the step's tick finishes first, and the run
        // start (which may go on waiting, stepped by its own timer) begins from the event loop.
        QPointer<TSqn_RunF> self(&form_);
        QTimer::singleShot(0, &form_, [self, slot] {
            // Everything is checked again when the queued call runs: if the form is gone, the
            // sequence was stopped in the meantime, or another run is already active, nothing
            // starts.
            if (!self || !self->Seq.Seq_Running || G().Run_Active) return;
            if (!Forms().MainForm || !Exp_Window(slot)) return;
            main_hooks().activate_window(slot);
            main_hooks().run_window(slot);
        });
    }
    void Show_Delay(int16_t seconds) override { form_.Ed_Delay->setText(QString::number(seconds)); }
    void Delay_Timer(bool on) override {
        // Ti_Delay ticks once a second and each tick reaches sequence::Delay_Tick.
        if (on)
            form_.Ti_Delay->start();
        else
            form_.Ti_Delay->stop();
    }
    void Warn(const std::string& text) override {
        Ui().message_nonblocking(Msg_Kind::Warning, Path_Text(text));
    }
    void Show_Idle() override {
        // This undoes the locking done by RunStopBtnClick at start: the step panel and Save and
        // Load become usable again.
        form_.RunStopBtn->setText(QStringLiteral("Run"));
        form_.Panel_Step->setEnabled(true);
        form_.Bt_Save->setEnabled(true);
        form_.Bt_Load->setEnabled(true);
    }

private:
    TSqn_RunF& form_;
};

// Asks to save the window of `slot` when it holds unsaved data: false when the user
// cancelled or the save failed (nothing is to be closed then).
bool save_question(int slot) {
    TChild_ExpF* w = Exp_Window(slot);
    // Nothing needs saving when the slot is empty, when its data are saved, or when it holds no
    // data, so these count as done.
    if (!w || !w->EXParameters.Unsaved || !w->Has_Data) return true;
    const QString text = QStringLiteral("CW%1 - Do you wish to save this data file?").arg(slot + 1);
    const Answer answer = Ui().question(text, true);
    if (answer == Answer::Cancel) return false;
    // No main form means no save dialog can be shown, so the window is treated as if the user had
    // answered No.
    if (answer == Answer::No || !Forms().MainForm) return true;
    main_hooks().activate_window(slot);
    // Save_OK is cleared first, so only a save dialog that sets it again counts as a save; a value
    // left over from an earlier save cannot.
    G().Save_OK = false;
    main_hooks().save_dialog();
    return G().Save_OK;
}

} // namespace

TSqn_RunF::~TSqn_RunF() {
    // The watch is removed on destruction, so nothing keeps a pointer to Seq after the form is
    // gone.
    instrument::watch_sequence(nullptr);
}

TSqn_RunF::TSqn_RunF(QWidget* parent) : QDialog(parent) {
    // A running sequence holds a run in hand, between its steps too.
    instrument::watch_sequence(&Seq);
    setObjectName(QStringLiteral("Sqn_RunF"));
    setWindowTitle(QStringLiteral("Sequential Techniques"));
    auto* columns = new QHBoxLayout(this);

    // The step panel.
    Panel_Step = new QWidget(this);
    Panel_Step->setObjectName(QStringLiteral("Panel_Step"));
    auto* steps = new QGridLayout(Panel_Step);
    steps->setContentsMargins(0, 0, 0, 0);
    ListBox1 = new QListWidget(Panel_Step);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setMinimumWidth(320);
    auto* list_caption = new QLabel(QStringLiteral("&Steps"), Panel_Step);
    list_caption->setBuddy(ListBox1);
    steps->addWidget(list_caption, 0, 0);
    steps->addWidget(ListBox1, 1, 0, 4, 1);
    auto* arrange = new QVBoxLayout;
    arrange->addWidget(new QLabel(QStringLiteral("Rearrange the Expriments"), Panel_Step));
    Bt_Up = new QPushButton(QStringLiteral("&Up"), Panel_Step);
    Bt_Up->setObjectName(QStringLiteral("Bt_Up"));
    Bt_Down = new QPushButton(QStringLiteral("Do&wn"), Panel_Step);
    Bt_Down->setObjectName(QStringLiteral("Bt_Down"));
    arrange->addWidget(Bt_Up);
    arrange->addWidget(Bt_Down);
    arrange->addStretch(1);
    steps->addLayout(arrange, 1, 1, 4, 1);

    auto* active = new QHBoxLayout;
    active->addWidget(new QLabel(QStringLiteral("Active Window :"), Panel_Step));
    Label4 = new QLabel(QStringLiteral("Empty"), Panel_Step);
    Label4->setObjectName(QStringLiteral("Label4"));
    active->addWidget(Label4, 1);
    steps->addLayout(active, 5, 0, 1, 2);

    auto* tech_row = new QHBoxLayout;
    CB_Tec_Type = new QComboBox(Panel_Step);
    CB_Tec_Type->setObjectName(QStringLiteral("CB_Tec_Type"));
    // The combo's index is the technique number from 0 to Max_Tech, and Bt_AddClick passes that
    // index to create_new.
    for (int tech = 0; tech <= sequence::Max_Tech; ++tech)
        CB_Tec_Type->addItem(QString::fromLatin1(technique::row(tech).name));
    CB_Tec_Type->setCurrentIndex(0);
    tech_row->addWidget(CB_Tec_Type, 1);
    Bt_Add = Add_Button(tech_row, Panel_Step, "Bt_Add", QStringLiteral("&Add"));
    Bt_Para = Add_Button(tech_row, Panel_Step, "Bt_Para", QStringLiteral("&Parameters"));
    Bt_Delete = Add_Button(tech_row, Panel_Step, "Bt_Delete", QStringLiteral("De&lete"));
    steps->addLayout(tech_row, 6, 0, 1, 2);

    auto* file_grid = new QGridLayout;
    ED_FN = New_Line_Edit(Panel_Step, "ED_FN", "Test");
    Add_Caption_Row(file_grid, 0, "ED_FN", QStringLiteral("File &Name :"), ED_FN);
    Lb_Path = new QLabel(Panel_Step);
    Lb_Path->setObjectName(QStringLiteral("Lb_Path"));
    Lb_Path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    file_grid->addWidget(Lb_Path, 1, 0, 1, 2);
    auto* folder_row = new QHBoxLayout;
    DirectoryListBox1 =
        Add_Button(folder_row, Panel_Step, "DirectoryListBox1", QStringLiteral("F&older..."));
    Bt_Change_Save =
        Add_Button(folder_row, Panel_Step, "Bt_Change_Save", QStringLiteral("Sa&ve Data"));
    file_grid->addLayout(folder_row, 2, 0, 1, 2);
    steps->addLayout(file_grid, 7, 0, 1, 2);

    RG_Event1 = new QGroupBox(QStringLiteral("Event Out - 1"), Panel_Step);
    RG_Event1->setObjectName(QStringLiteral("RG_Event1"));
    auto* events = new QHBoxLayout(RG_Event1);
    // The order of these items is the step's Event value (0, 1, 2), which ListBox1Click and
    // Bt_EventClick read and write by index.
    const char* const event_items[3] = {"NO change", "Change-State ", "Pulse"};
    for (int i = 0; i < 3; ++i) {
        RB_Event[i] = new QRadioButton(QString::fromLatin1(event_items[i]), RG_Event1);
        RB_Event[i]->setObjectName(QStringLiteral("RB_Event%1").arg(i));
        events->addWidget(RB_Event[i]);
    }
    RB_Event[0]->setChecked(true);
    Bt_Event = Add_Button(events, RG_Event1, "Bt_Event", QStringLiteral("Appl&y"));
    steps->addWidget(RG_Event1, 8, 0, 1, 2);

    auto* between = new QGroupBox(QStringLiteral("Between Runs"), Panel_Step);
    auto* delay = new QGridLayout(between);
    Ed_Delay = New_Line_Edit(between, "Ed_Delay", "0");
    Add_Caption_Row(delay, 0, "Ed_Delay", QStringLiteral("&Delay"), Ed_Delay);
    Bt_Delay = new QPushButton(QStringLiteral("Appl&y"), between);
    Bt_Delay->setObjectName(QStringLiteral("Bt_Delay"));
    delay->addWidget(Bt_Delay, 0, 2);
    CB_Stir = New_Check_Box(between, "CB_Stir", "S&tir");
    CB_Purge = New_Check_Box(between, "CB_Purge", "Pur&ge");
    delay->addWidget(CB_Stir, 1, 0);
    delay->addWidget(CB_Purge, 1, 1);
    steps->addWidget(between, 9, 0, 1, 2);

    CB_CRunning = New_Check_Box(Panel_Step, "CB_CRunning", "&Continuous Run");
    steps->addWidget(CB_CRunning, 10, 0, 1, 2);
    Panel2 = new QWidget(Panel_Step);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* inc = new QGridLayout(Panel2);
    Ed_Runs = New_Line_Edit(Panel2, "Ed_Runs", "1");
    Label_Runs = Add_Caption_Row(inc, 0, "Ed_Runs", QStringLiteral("Total &Runs "), Ed_Runs);
    Label_Inc = new QLabel(QStringLiteral("Increments:"), Panel2);
    inc->addWidget(Label_Inc, 1, 0);
    CB_SR125 = New_Check_Box(Panel2, "CB_SR125", "SR by &1,2,5");
    inc->addWidget(CB_SR125, 2, 0, 1, 2);
    CB_SRmv = New_Check_Box(Panel2, "CB_SRmv", "SR b&y");
    ED_SRmv = New_Line_Edit(Panel2, "ED_SRmv", "0");
    inc->addWidget(CB_SRmv, 3, 0);
    inc->addWidget(ED_SRmv, 3, 1);
    CB_EInc = New_Check_Box(Panel2, "CB_EInc", "&E by");
    ED_EInc = New_Line_Edit(Panel2, "ED_EInc", "0");
    inc->addWidget(CB_EInc, 4, 0);
    inc->addWidget(ED_EInc, 4, 1);
    Bt_Apply = new QPushButton(QStringLiteral("Appl&y"), Panel2);
    Bt_Apply->setObjectName(QStringLiteral("Bt_Apply"));
    inc->addWidget(Bt_Apply, 5, 1);
    steps->addWidget(Panel2, 11, 0, 1, 2);
    columns->addWidget(Panel_Step);

    auto* right = new QVBoxLayout;
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setMinimumWidth(240);
    right->addWidget(Memo1, 1);
    auto* buttons = new QHBoxLayout;
    RunStopBtn = Add_Button(buttons, this, "RunStopBtn", QStringLiteral("RUN"));
    Bt_Save = Add_Button(buttons, this, "Bt_Save", QStringLiteral("&Save"));
    Bt_Load = Add_Button(buttons, this, "Bt_Load", QStringLiteral("L&oad"));
    Bt_Exit = Add_Button(buttons, this, "Bt_Exit", QStringLiteral("E&xit"));
    right->addLayout(buttons);
    columns->addLayout(right, 1);

    Ti_Delay = new QTimer(this);
    Ti_Delay->setObjectName(QStringLiteral("Ti_Delay"));
    Ti_Delay->setInterval(1000);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    // Timer2 ticks every half second; each tick reaches sequence::Timer2_Tick once a run has
    // ended.
    Timer2->setInterval(500);

    // The step the user chooses, with the mouse or the keyboard, is the step the label names
    // and the buttons act on; a click on the chosen step reads its values again.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });
    // itemClicked fires even on the row that is already current, so a click on it reads the step's
    // values again, which currentRowChanged alone would not do.
    connect(ListBox1, &QListWidget::itemClicked, this, &TSqn_RunF::ListBox1Click);
    connect(Bt_Up, &QPushButton::clicked, this, &TSqn_RunF::Bt_UpClick);
    connect(Bt_Down, &QPushButton::clicked, this, &TSqn_RunF::Bt_DownClick);
    connect(Bt_Add, &QPushButton::clicked, this, &TSqn_RunF::Bt_AddClick);
    connect(Bt_Para, &QPushButton::clicked, this, &TSqn_RunF::Bt_ParaClick);
    connect(Bt_Delete, &QPushButton::clicked, this, &TSqn_RunF::Bt_DeleteClick);
    connect(DirectoryListBox1, &QPushButton::clicked, this, &TSqn_RunF::DirectoryListBox1Click);
    connect(Bt_Change_Save, &QPushButton::clicked, this, &TSqn_RunF::Bt_Change_SaveClick);
    connect(Bt_Event, &QPushButton::clicked, this, &TSqn_RunF::Bt_EventClick);
    connect(Bt_Delay, &QPushButton::clicked, this, &TSqn_RunF::Bt_DelayClick);
    connect(CB_SR125, &QCheckBox::clicked, this, &TSqn_RunF::CB_SR125Click);
    connect(CB_SRmv, &QCheckBox::clicked, this, &TSqn_RunF::CB_SRmvClick);
    connect(CB_EInc, &QCheckBox::clicked, this, &TSqn_RunF::CB_EIncClick);
    connect(CB_CRunning, &QCheckBox::clicked, this, &TSqn_RunF::CB_CRunningClick);
    connect(Bt_Apply, &QPushButton::clicked, this, &TSqn_RunF::Bt_ApplyClick);
    connect(RunStopBtn, &QPushButton::clicked, this, &TSqn_RunF::RunStopBtnClick);
    connect(Bt_Save, &QPushButton::clicked, this, &TSqn_RunF::Bt_SaveClick);
    connect(Bt_Load, &QPushButton::clicked, this, &TSqn_RunF::Bt_LoadClick);
    connect(Bt_Exit, &QPushButton::clicked, this, &TSqn_RunF::Bt_ExitClick);
    connect(Timer2, &QTimer::timeout, this, &TSqn_RunF::Timer2Timer);
    connect(Ti_Delay, &QTimer::timeout, this, &TSqn_RunF::Ti_DelayTimer);

    // The window has no default button: Return in "File Name" or a step's number would
    // otherwise press the last button the focus left (Up, Delete), acting on the chosen
    // step instead of on what was typed.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);

    set_folder(golb::Folders().WorkingDir);
    // On an empty sequence these leave the continuous-run controls and the step buttons disabled
    // until a step exists.
    CB_CRunningClick();
    Set_Step_Enab();
}

sequence::Runner_Context TSqn_RunF::context() const {
    // The context is built afresh on each call, so the runner always sees the current file name,
    // folder and run slot.
    return {Instr(), G().Stand_Params, G().Run_Slot, Folder, Path_Of(ED_FN->text())};
}

int16_t TSqn_RunF::tech_of(int index) const {
    // Gives -1 when there is no such step or its window has been closed, and Varies_Scan_Rate and
    // Varies_E_Applied receive that -1.
    if (index < 0 || index >= Seq.Count) return -1;
    const TChild_ExpF* w = Exp_Window(Seq.Steps[static_cast<size_t>(index)].Slot);
    return w ? w->EXParameters.Tech : -1;
}

void TSqn_RunF::set_folder(const std::string& folder) {
    // Folder keeps the path in the program's own form; the label shows its text form.
    Folder = folder;
    Lb_Path->setText(Path_Text(folder));
}

void TSqn_RunF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (Opens(event)) FormShow();
}

void TSqn_RunF::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

// However the window goes (Exit, its close box, Escape), a running sequence ends with it:
// hidden, it would no longer hear of its runs' ends. Minimised with the program it has not
// gone.
void TSqn_RunF::hideEvent(QHideEvent* event) {
    // A hide that is not a close, such as minimising, leaves the sequence running.
    if (!Closes(event)) {
        QDialog::hideEvent(event);
        return;
    }
    if (Seq.Seq_Running) {
        // Three cases: with a run going, the window behaves as if Stop was pressed; with a step's
        // start pending, that start is aborted; between runs, Timer2 stops and the sequence ends
        // without starting another step.
        if (G().Run_Active) {
            RunStopBtnClick();
        } else if (instrument::run_control().Run_Busy) {
            Abort_Pending_Step();
        } else {
            Form_Runner_Port port(*this);
            Timer2->stop();
            sequence::Stop_Between_Runs(Seq, context(), port);
        }
    }
    FormClose();
    QDialog::hideEvent(event);
}

void TSqn_RunF::Add_Log(const QString& text) {
    Memo1->appendPlainText(text);
}

// ---- the list --------------------------------------------------------------------------

int TSqn_RunF::Fill_Step_List() {
    std::array<Exp_Data*, 6> windows{};
    for (int slot = 0; slot < 6; ++slot)
        windows[static_cast<size_t>(slot)] = Exp_Window(slot);
    // Clearing and refilling with signals blocked keeps ListBox1Click from running against a list
    // and a Seq that do not match yet.
    const QSignalBlocker quiet(ListBox1);
    ListBox1->clear();
    Memo1->clear();
    // Without any window there is nothing to list: the form closes before the message appears and
    // the caller receives 0.
    if (!sequence::Fill_Step_List(Seq, windows)) {
        close();
        Ui().message(Msg_Kind::Information, QString::fromLatin1(sequence::Text_No_Window));
        return 0;
    }
    // The windows' repeated-run options stay theirs: a running sequence takes over only
    // those of the windows it runs, and only while it runs (sequence::Start).
    for (int i = 0; i < Seq.Count; ++i) {
        ListBox1->addItem(QString());
        Set_Step_Text(i);
    }
    return 1;
}

void TSqn_RunF::Set_Step_Text(int index) {
    // Out-of-range indexes do nothing. For example, Set_Step_Text(Seq.Step_Index) with no step
    // chosen passes -1, and a list shorter than Seq is never written past its end.
    if (index < 0 || index >= Seq.Count || index >= ListBox1->count()) return;
    ListBox1->item(index)->setText(To_Q(sequence::Step_Text(
        Seq.Steps[static_cast<size_t>(index)], tech_of(index), Instr().Cell_Stand_Type)));
}

void TSqn_RunF::Set_Step_Enab() {
    const bool any = Seq.Count > 0;
    // Add is disabled once the sequence reaches Max_Steps, which matches the check in Bt_AddClick.
    Bt_Add->setEnabled(Seq.Count < sequence::Max_Steps);
    for (QWidget* c : std::initializer_list<QWidget*>{
             Bt_Delete, Bt_Para, Bt_Save, RunStopBtn, RG_Event1, Bt_Event, Ed_Delay, Bt_Delay,
             CB_Purge, CB_Stir, Bt_Change_Save, CB_CRunning})
        c->setEnabled(any);
}

void TSqn_RunF::New_Setup() {
    // The whole state is dropped; Fill_Step_List then builds the steps again from the windows that
    // are open.
    Seq = sequence::State{};
    Ed_Delay->setText(QStringLiteral("0"));
    CB_Stir->setChecked(false);
    CB_Purge->setChecked(false);
    CB_CRunning->setChecked(false);
    RB_Event[0]->setChecked(true);
    CB_CRunningClick();
    if (!Fill_Step_List()) return;
    // Shown modally only when not already up; a form that is already showing is refilled in place.
    if (!isVisible()) Ui().show_modal(*this);
}

void TSqn_RunF::ListBox1Click() {
    // With no steps there is no current item whose text could be read.
    if (Seq.Count == 0) return;
    if (ListBox1->currentRow() < 0) set_row_quietly(ListBox1, 0);
    // When not running, the increment edits are set to 0 first; only Inc_Mode 2 or 3 writes a
    // value back, so a step without increments never shows the previous step's numbers.
    if (!Seq.Seq_Running) {
        ED_SRmv->setText(QStringLiteral("0"));
        ED_EInc->setText(QStringLiteral("0"));
    }
    // Step_Index always follows the list's current row, and the buttons act on that step.
    Seq.Step_Index = static_cast<int16_t>(ListBox1->currentRow());
    const sequence::Step_Values& v = Seq.Steps[static_cast<size_t>(Seq.Step_Index)].Values;
    Label4->setText(ListBox1->currentItem()->text());
    // Event is clamped to 0–2, so any out-of-range value picks a real button; e.g. 5 checks
    // "Pulse".
    RB_Event[std::clamp<int>(v.Event, 0, 2)]->setChecked(true);
    Ed_Delay->setText(QString::number(v.Delay));
    CB_Stir->setChecked(v.Stir == 1);
    CB_Purge->setChecked(v.Purge == 1);
    // Inc_Mode 1, 2 and 3 check one box each; 0 checks none.
    CB_SR125->setChecked(v.Inc_Mode == 1);
    CB_SRmv->setChecked(v.Inc_Mode == 2);
    CB_EInc->setChecked(v.Inc_Mode == 3);
    if (v.Inc_Mode == 2) ED_SRmv->setText(QString::number(v.SR_Inc));
    if (v.Inc_Mode == 3) ED_EInc->setText(QString::number(v.E_Inc));
    // The enabled controls are set again for the technique of the step just chosen.
    CB_CRunningClick();
}

void TSqn_RunF::Bt_AddClick() {
    if (Seq.Count >= sequence::Max_Steps) return;
    if (!main_hooks().create_new(static_cast<int16_t>(CB_Tec_Type->currentIndex()), false, ""))
        return;
    // The step is tied to whichever window is active once create_new returns.
    const int16_t slot = G().Active_Slot;
    TChild_ExpF* w = Exp_Window(slot);
    // If there is no window or Add_Step refuses, the new window stays open without being a step.
    if (!w || !sequence::Add_Step(Seq, slot, w->Data_Path)) return;
    {
        const QSignalBlocker quiet(ListBox1);
        ListBox1->addItem(QString());
    }
    Set_Step_Text(Seq.Count - 1);
    Set_Step_Enab();
    // The new last row is chosen quietly, and ListBox1Click then reads it once.
    set_row_quietly(ListBox1, Seq.Count - 1);
    ListBox1Click();
}

void TSqn_RunF::Bt_ParaClick() {
    // A stale or -1 Step_Index does nothing.
    if (Seq.Step_Index < 0 || Seq.Step_Index >= Seq.Count) return;
    if (!Forms().MainForm) return;
    main_hooks().activate_window(Seq.Steps[static_cast<size_t>(Seq.Step_Index)].Slot);
    main_hooks().change_parameters();
}

void TSqn_RunF::Bt_DeleteClick() {
    if (Seq.Step_Index < 0 || Seq.Step_Index >= Seq.Count) return;
    const int index = Seq.Step_Index;
    const int slot = Seq.Steps[static_cast<size_t>(index)].Slot;
    // A cancelled or failed save keeps both the step and its window.
    if (!save_question(slot)) return;
    if (TChild_ExpF* w = Exp_Window(slot)) w->close();
    sequence::Delete_Step(Seq);
    {
        const QSignalBlocker quiet(ListBox1);
        // takeItem hands the item over to the caller, so it is deleted here.
        delete ListBox1->takeItem(index);
    }
    // Delete_Step decides the new Step_Index. If it is -1 and steps are left, ListBox1Click falls
    // back to row 0; with no steps left it returns at once.
    set_row_quietly(ListBox1, Seq.Step_Index);
    Set_Step_Enab();
    ListBox1Click();
}

void TSqn_RunF::moved(int from, bool done) {
    // A move that could not happen, such as Up on the first step, changes nothing.
    if (!done) return;
    // Both rows whose contents swapped are redrawn. For example, moving step index 2 up leaves
    // Step_Index at 1, so rows 2 and 1 are rewritten and row 1 is chosen.
    Set_Step_Text(from);
    Set_Step_Text(Seq.Step_Index);
    set_row_quietly(ListBox1, Seq.Step_Index);
    ListBox1Click();
}

void TSqn_RunF::Bt_UpClick() {
    const int from = Seq.Step_Index;
    moved(from, sequence::Move_Up(Seq));
}

void TSqn_RunF::Bt_DownClick() {
    const int from = Seq.Step_Index;
    moved(from, sequence::Move_Down(Seq));
}

void TSqn_RunF::Bt_Change_SaveClick() {
    sequence::Toggle_Save(Seq);
    Set_Step_Text(Seq.Step_Index);
}

void TSqn_RunF::Bt_EventClick() {
    // The radio buttons are exclusive, so the loop finds the one checked button, or 0 if none.
    int item = 0;
    for (int i = 0; i < 3; ++i)
        if (RB_Event[i]->isChecked()) item = i;
    if (Seq.Step_Index < 0) return;
    // Apply_Event returns a delay that Ed_Delay then shows.
    Ed_Delay->setText(QString::number(sequence::Apply_Event(Seq, static_cast<int16_t>(item))));
    Set_Step_Text(Seq.Step_Index);
}

void TSqn_RunF::Bt_DelayClick() {
    // Para_OK stays true only if the delay text is accepted; an error message from Apply_Delay
    // sets it false.
    G().Para_OK = true;
    if (auto m = sequence::Apply_Delay(Seq, To_S(Ed_Delay->text()), CB_Stir->isChecked(),
                                       CB_Purge->isChecked())) {
        G().Para_OK = false;
        Ui().message(Msg_Kind::Error, To_Q(*m));
        Ed_Delay->setFocus();
        return;
    }
    Set_Step_Text(Seq.Step_Index);
}

void TSqn_RunF::CB_EIncClick() {
    // guard_ makes each of the three increment handlers skip while another of them is running.
    if (guard_) return;
    guard_ = true;
    // At most one increment mode is checked: E by excludes both scan-rate modes.
    if (CB_EInc->isChecked()) {
        CB_SRmv->setChecked(false);
        CB_SR125->setChecked(false);
    }
    guard_ = false;
}

void TSqn_RunF::CB_SR125Click() {
    if (guard_) return;
    guard_ = true;
    // Any click on SR by 1,2,5, checking or unchecking, clears E by.
    CB_EInc->setChecked(false);
    if (CB_SR125->isChecked()) {
        CB_SRmv->setChecked(false);
        // Steps of 1, 2 and 5 need no mV value, so that edit is disabled.
        ED_SRmv->setEnabled(false);
    }
    guard_ = false;
}

void TSqn_RunF::CB_SRmvClick() {
    if (guard_) return;
    guard_ = true;
    CB_EInc->setChecked(false);
    if (CB_SRmv->isChecked()) CB_SR125->setChecked(false);
    ED_SRmv->setEnabled(CB_SRmv->isChecked() && CB_SRmv->isEnabled());
    guard_ = false;
}

void TSqn_RunF::CB_CRunningClick() {
    const bool on = CB_CRunning->isChecked();
    // The current step's technique decides which increments can be offered at all.
    const int16_t tech = tech_of(Seq.Step_Index);
    const bool sweep = sequence::Varies_Scan_Rate(tech);
    const bool potential = sequence::Varies_E_Applied(tech);
    Label_Runs->setEnabled(on);
    Ed_Runs->setEnabled(on);
    Bt_Apply->setEnabled(on);
    Label_Inc->setEnabled(on);
    CB_SR125->setEnabled(on && sweep);
    CB_SRmv->setEnabled(on && sweep);
    ED_SRmv->setEnabled(on && sweep && CB_SRmv->isChecked());
    CB_EInc->setEnabled(on && potential);
    ED_EInc->setEnabled(on && potential);
    // Turning continuous running off brings Runs back to 1, clears every increment and resets
    // Seq's continuous values.
    if (on) return;
    Ed_Runs->setText(QStringLiteral("1"));
    ED_SRmv->setText(QStringLiteral("0"));
    ED_EInc->setText(QStringLiteral("0"));
    CB_SR125->setChecked(false);
    CB_SRmv->setChecked(false);
    CB_EInc->setChecked(false);
    sequence::Reset_Continuous(Seq);
}

void TSqn_RunF::Bt_ApplyClick() {
    G().Para_OK = true;
    sequence::Increment_Input in;
    in.Runs = To_S(Ed_Runs->text());
    in.SR_mv = To_S(ED_SRmv->text());
    in.E_mv = To_S(ED_EInc->text());
    // The enabled states tell Apply_Increments which of the typed fields count.
    in.SR_Enabled = ED_SRmv->isEnabled();
    in.E_Enabled = ED_EInc->isEnabled();
    in.SR125 = CB_SR125->isChecked();
    in.SRmv = CB_SRmv->isChecked();
    in.EInc = CB_EInc->isChecked();
    Exp_Data* w = nullptr;
    if (Seq.Step_Index >= 0 && Seq.Step_Index < Seq.Count)
        w = Exp_Window(Seq.Steps[static_cast<size_t>(Seq.Step_Index)].Slot);
    const sequence::Increment_Outcome out = sequence::Apply_Increments(Seq, w, in);
    // Failed 1 is about the runs: continuous running is turned off, with Apply left enabled so the
    // input can be tried again. Failed 2 puts the focus on the scan-rate edit, and any other code
    // on the E edit.
    if (out.Failed != 0) {
        G().Para_OK = false;
        Ui().message(Msg_Kind::Error, To_Q(out.Message));
        if (out.Failed == 1) {
            CB_CRunning->setChecked(false);
            CB_CRunningClick();
            Bt_Apply->setEnabled(true);
            Ed_Runs->setFocus();
        } else {
            (out.Failed == 2 ? ED_SRmv : ED_EInc)->setFocus();
        }
        return;
    }
    // A single set turns the box off, and CB_CRunningClick then clears the increments.
    CB_CRunning->setChecked(Seq.Total_Sets > 1);
    CB_CRunningClick();
}

// ---- running ---------------------------------------------------------------------------

void TSqn_RunF::show_idle() {
    Form_Runner_Port port(*this);
    port.Show_Idle();
}

void TSqn_RunF::RunStopBtnClick() {
    Form_Runner_Port port(*this);
    if (G().Run_Active) {
        // Seq_Running is cleared before run_stop, so Run_Ended returns early and no next step
        // starts from the stopped run.
        Seq.Seq_Running = false;
        main_hooks().run_stop();
        // After the stop, which must not take the step's run for a series of its window.
        sequence::Give_Back_Options(Seq, port);
        RunStopBtn->setText(QStringLiteral("Run"));
        Add_Log(QStringLiteral("# Abort #"));
        show_idle();
        return;
    }
    // A step whose start waits for its trigger or its open-circuit value: the trigger must not
    // run it after the sequence said it stopped.
    if (Seq.Seq_Running && instrument::run_control().Run_Busy) {
        Abort_Pending_Step();
        return;
    }
    // Between two runs of a running sequence the button stops the sequence: it never starts
    // a step of its own then.
    if (Seq.Seq_Running) {
        Timer2->stop();
        sequence::Stop_Between_Runs(Seq, context(), port);
        return;
    }
    // When not running, a start needs a chosen step.
    if (Seq.Step_Index < 0 || Seq.Step_Index >= Seq.Count) return;
    // A run in hand outside the sequence (a start waiting for its trigger, a series between
    // its runs): the sequence would show "Stop" and run nothing.
    if (Refused_While_Run_In_Hand()) return;
    // The file name and the step files are settled before anything runs: a name the file
    // system cannot take is refused here, and no earlier file is replaced unasked (a
    // sequence run again makes the same names).
    const save_rule::Check files = sequence::Check_Start(Seq, context(), port);
    // A refusal or cancel starts nothing; an empty first entry sends the focus to File Name.
    if (!file_commands::Confirm_Saves(files)) {
        if (files.first.empty()) ED_FN->setFocus();
        return;
    }
    // The continuous-run controls are brought in line with Total_Sets before the panel is locked.
    CB_CRunning->setChecked(Seq.Total_Sets > 1);
    Ed_Runs->setText(QString::number(Seq.Total_Sets));
    CB_CRunningClick();
    Set_Step_Enab();
    Panel_Step->setEnabled(false);
    Bt_Save->setEnabled(false);
    Bt_Load->setEnabled(false);
    // The existing files confirmed above are passed on to the start.
    sequence::Start(Seq, port, files.existing);
}

void TSqn_RunF::Reset_After_Abort() {
    // Both timers stop and the sequence returns to its first set, so the next Run starts from a
    // clean state.
    Timer2->stop();
    Ti_Delay->stop();
    Seq.Seq_Running = false;
    Seq.Delay_Running = false;
    Seq.Set_No = 1;
    Form_Runner_Port port(*this);
    sequence::Give_Back_Options(Seq, port);
    RunStopBtn->setText(QStringLiteral("Run"));
    Add_Log(QStringLiteral("# Abort #"));
    show_idle();
}

void TSqn_RunF::Abort_Pending_Step() {
    // The pending run start is aborted first; the reset below runs only if the sequence is still
    // marked running.
    main_hooks().abort_run_start();
    // The abort resets the sequence when it sees the window; hidden (Exit), it is reset here.
    if (Seq.Seq_Running) Reset_After_Abort();
}

void TSqn_RunF::Run_Ended() {
    // A run's end moves the sequence on only while it is running; Timer2 then takes it to the next
    // step.
    if (!Seq.Seq_Running) return;
    sequence::Run_Ended(Seq);
    Timer2->start();
}

void TSqn_RunF::Timer2Timer() {
    Form_Runner_Port port(*this);
    // Timer2_Tick gets Run_Busy so that it can wait while a start is pending, and it returns true
    // when the timer is no longer needed.
    if (sequence::Timer2_Tick(Seq, context(), port, instrument::run_control().Run_Busy))
        Timer2->stop();
}

void TSqn_RunF::Ti_DelayTimer() {
    Form_Runner_Port port(*this);
    sequence::Delay_Tick(Seq, context(), port);
}

// A running sequence is stopped as the window hides (hideEvent): its run aborted, or, between
// two runs, the sequence ended without starting another.
void TSqn_RunF::Bt_ExitClick() {
    close();
}

void TSqn_RunF::FormShow() {
    CB_CRunningClick();
    Set_Step_Enab();
    // The main window's run button stays disabled while this form shows; FormClose enables it
    // again.
    main_hooks().enable_run_button(false);
    if (Seq.Count > 0) {
        // Each show chooses the first step again.
        set_row_quietly(ListBox1, 0);
        Seq.Step_Index = 0;
        Label4->setText(ListBox1->item(0)->text());
        CB_CRunning->setChecked(Seq.Total_Sets > 1);
        Ed_Runs->setText(QString::number(Seq.Total_Sets));
        ListBox1Click();
        CB_CRunningClick();
    }
    // While a sequence runs, its steps cannot be edited.
    Panel_Step->setEnabled(!Seq.Seq_Running);
}

void TSqn_RunF::FormClose() {
    main_hooks().enable_run_button(true);
}

void TSqn_RunF::DirectoryListBox1Click() {
    const QString folder = Ui().choose_folder(QStringLiteral("Folder"), Path_Text(Folder));
    // An empty answer means the choice was cancelled, and the folder stays as it was.
    if (!folder.isEmpty()) set_folder(Path_Of(folder));
}

// ---- files -----------------------------------------------------------------------------

bool TSqn_RunF::Save_Setup(const QString& path) {
    sequence::Seq_Setup setup;
    setup.Total_Sets = Seq.Total_Sets;
    setup.Continuous = CB_CRunning->isChecked();
    for (int i = 0; i < Seq.Count; ++i) {
        const sequence::Step& s = Seq.Steps[static_cast<size_t>(i)];
        const TChild_ExpF* w = Exp_Window(s.Slot);
        // A step whose window has closed is left out, so the file can hold fewer steps than the
        // list.
        if (!w) continue;
        sequence::File_Step f;
        f.Tech = w->EXParameters.Tech;
        f.Values = s.Values;
        // The records come from the window and from the stand parameters of its slot.
        f.Records = sequence::Records_Of(*w, G().Stand_Params[static_cast<size_t>(s.Slot)]);
        setup.Steps.push_back(std::move(f));
    }
    const std::string text = sequence::Write_Setup(setup);
    // The program's own writer: any name the file system takes is written, also over an
    // earlier set-up of that name.
    std::string why;
    if (!file_io::replace_file(Path_Of(path), text.data(), text.size(), why)) {
        Ui().message(Msg_Kind::Error, QStringLiteral("Cannot write the file ") + path +
                                          QStringLiteral(": ") + To_Q(why));
        return false;
    }
    return true;
}

void TSqn_RunF::Bt_SaveClick() {
    File_Dialog_Request request;
    request.title = QStringLiteral("Save Macro File");
    request.folder = Path_Text(Folder);
    request.file_name = ED_FN->text();
    request.filters = {QStringLiteral("Sequential Techniques (*.seq)")};
    request.default_suffix = QStringLiteral("seq");
    request.overwrite_prompt = true;
    // Returns false on cancel; otherwise request.file_name holds the chosen path.
    if (!Ui().save_file(request)) return;
    // Save_Setup reports its own errors, so its result is not needed here.
    Save_Setup(request.file_name);
}

bool TSqn_RunF::Load_Setup(const QString& path) {
    // A load is refused, without a message, while a run or a sequence is running.
    if (G().Run_Active || Seq.Seq_Running) return false;
    // A set-up is a few lines; a larger file, a pipe or a device is no set-up (and a pipe
    // would hold the interface thread).
    std::string text, why;
    const outside::Status status =
        outside::Read_Whole_File(file_commands::Path_Of(path), 1u << 20, text, &why);
    if (status != outside::Status::Ok) {
        Ui().message(Msg_Kind::Error, QStringLiteral("Cannot read ") + path + QStringLiteral(": ") +
                                          To_Q(outside::Status_Text(status, why)));
        return false;
    }
    const sequence::Read_Result read = sequence::Read_Setup(text);
    if (!read.Ok) {
        Ui().message(Msg_Kind::Error, To_Q(read.Error));
        return false;
    }
    // Without the main form no window can be created for the steps.
    if (!Forms().MainForm) return false;
    // Every open window makes way for the file's steps: unsaved data are offered for saving
    // first, and a cancel (or a save that failed) keeps everything as it is.
    for (int slot = 5; slot >= 0; --slot)
        if (!save_question(slot)) return false;
    for (int slot = 5; slot >= 0; --slot)
        if (TChild_ExpF* w = Exp_Window(slot)) {
            // Unsaved data were already offered for saving above, so the flag is dropped before
            // the close. A window that will not close stops the load, and the windows closed
            // before it stay closed.
            w->EXParameters.Unsaved = false;
            if (!w->close()) return false;
        }

    const QFileInfo info(path);
    // The set-up's folder and base name become the form's folder and file name, and the working
    // folder too.
    set_folder(Path_Of(info.absolutePath()));
    ED_FN->setText(info.completeBaseName());
    golb::Folders().WorkingDir = Folder;

    Seq = sequence::State{};
    for (const sequence::File_Step& f : read.Value.Steps) {
        // One window is created per step in the file. The first failure stops the loop, so there
        // can be fewer windows than file steps.
        if (!main_hooks().create_new(f.Tech, false, "")) break;
        const int16_t slot = G().Active_Slot;
        TChild_ExpF* w = Exp_Window(slot);
        if (!w) break;
        sequence::Put_Records(f.Records, f.Tech, *w, G().Stand_Params[static_cast<size_t>(slot)]);
        sequence::Apply_Stored_Gains(*w);
        if (const Technique_Dialog* d = Technique_Dialog_Of(f.Tech)) d->Values_to_Label();
    }
    // Fill_Step_List builds Seq from the windows now open; the stored step values are then copied
    // by index up to the smaller count. For example, a file of 4 steps with 3 windows created
    // gives 3 steps with their values.
    const bool filled = Fill_Step_List() != 0;
    if (filled) {
        for (int i = 0; i < Seq.Count && i < static_cast<int>(read.Value.Steps.size()); ++i) {
            Seq.Steps[static_cast<size_t>(i)].Values =
                read.Value.Steps[static_cast<size_t>(i)].Values;
            Set_Step_Text(i);
        }
    }
    // The set count and the continuous-run box are taken from the file even when no list could be
    // filled.
    Seq.Total_Sets = read.Value.Total_Sets;
    CB_CRunning->setChecked(read.Value.Continuous);
    Ed_Runs->setText(QString::number(Seq.Total_Sets));
    if (!filled) return false;
    if (!isVisible()) Ui().show_modal(*this);
    // The first step is chosen quietly and read once through ListBox1Click.
    set_row_quietly(ListBox1, 0);
    Set_Step_Enab();
    ListBox1Click();
    return true;
}

void TSqn_RunF::Bt_LoadClick() {
    File_Dialog_Request request;
    request.title = QStringLiteral("Open Sequential Run setup-file");
    request.folder = Path_Text(golb::Folders().WorkingDir);
    // The file name field starts as the "*.seq" pattern.
    request.file_name = QStringLiteral("*.seq");
    request.filters = {QStringLiteral("Sequential Techniques (*.seq)")};
    request.default_suffix = QStringLiteral("seq");
    if (!Ui().open_file(request)) return;
    Load_Setup(request.file_name);
}
