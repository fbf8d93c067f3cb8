#include "techniques/TPara_Dialog.h"

#include "techniques/cv_run_data.h"
#include "techniques/gain_filter.h"
#include "techniques/run_data.h"
#include "workspace/Qt_Text.h"
#include "workspace/Ui_Services.h"
#include "workspace/app_globals.h"
#include "workspace/golb_var.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

Para_Dialog_Hooks& Para_Hooks() {
    static Para_Dialog_Hooks hooks;
    return hooks;
}

namespace {

std::array<TPara_Dialog*, golb::Tech_Count>& dialogs() {
    static std::array<TPara_Dialog*, golb::Tech_Count> table{};
    return table;
}

bool sequence_showing() {
    const auto& hook = Para_Hooks().Sequence_Showing;
    return hook && hook();
}

} // namespace

TPara_Dialog::TPara_Dialog(QWidget* parent) : QDialog(parent) {}

TPara_Dialog::~TPara_Dialog() {
    if (registered_ && Of(table_.Tech) == this)
        dialogs()[static_cast<size_t>(table_.Tech)] = nullptr;
}

TPara_Dialog* TPara_Dialog::Of(int tech) {
    return golb::Valid_Tech(tech) ? dialogs()[static_cast<size_t>(tech)] : nullptr;
}

void TPara_Dialog::Register() {
    if (!golb::Valid_Tech(table_.Tech)) return;
    dialogs()[static_cast<size_t>(table_.Tech)] = this;
    registered_ = true;
}

Exp_Data* TPara_Dialog::Window() const {
    const auto& hook = Para_Hooks().Active_Window;
    return hook ? hook() : nullptr;
}

void TPara_Dialog::Show_Message(const std::string& text) {
    Ui().message(Msg_Kind::Information, To_Q(text));
}

// ---- building ---------------------------------------------------------------------------------

QLineEdit* TPara_Dialog::Add_Edit(QGridLayout* grid, int row, const char* name,
                                  const QString& caption, QLabel** label) {
    auto* l = new QLabel(caption, this);
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    l->setObjectName(QString("Label_") + name);
    l->setBuddy(e);
    grid->addWidget(l, row, 0);
    grid->addWidget(e, row, 1);
    if (label) *label = l;
    return e;
}

void TPara_Dialog::Add_Full_Scale_List(QGridLayout* grid, int row) {
    Label_CR = new QLabel("Full Scale (+/-)", this);
    Label_CR->setObjectName("Label_CR");
    CB_CR = new QComboBox(this);
    CB_CR->setObjectName("CB_CR");
    Label_CR->setBuddy(CB_CR);
    for (const char* label : golb::FS_Labels)
        CB_CR->addItem(label);
    CB_CR->setCurrentIndex(0);
    grid->addWidget(Label_CR, row, 0);
    grid->addWidget(CB_CR, row, 1);
}

void TPara_Dialog::Add_Quiet_Time(QGridLayout* grid, int row, const char* name) {
    QuiteTime = Add_Edit(grid, row, name, "Quiet Time (Sec)", &Label_QuiteTime);
}

void TPara_Dialog::Add_Common_Boxes(QGridLayout* grid, int row, bool open_circuit, bool trigger) {
    if (open_circuit) {
        CBResE = new QCheckBox("Apply Open Circuit Potential for Initial E", this);
        CBResE->setObjectName("CBResE");
        grid->addWidget(CBResE, row++, 0, 1, 2);
    }
    if (trigger) {
        CBExtIn_Run = new QCheckBox("Run - External Trigger ", this);
        CBExtIn_Run->setObjectName("CBExtIn_Run");
        grid->addWidget(CBExtIn_Run, row, 0, 1, 2);
    }
}

QHBoxLayout* TPara_Dialog::Add_Buttons(bool filter, bool cell, bool multi_run, bool irc) {
    auto* row = new QHBoxLayout;
    const auto make = [&](QPushButton*& button, const char* name, const QString& text,
                          const QString& hint, void (TPara_Dialog::*slot)()) {
        button = new QPushButton(text, this);
        button->setObjectName(name);
        button->setAutoDefault(false);
        if (!hint.isEmpty()) button->setToolTip(hint);
        connect(button, &QPushButton::clicked, this, slot);
        row->addWidget(button);
    };
    make(RunStopBtn, "RunStopBtn", "RUN", "to run the expriment or stop",
         &TPara_Dialog::RunStopBtnClick);
    make(SBApply, "SBApply", "Apply", {}, &TPara_Dialog::SBApply_Pressed);
    make(SBExit, "SBExit", "Exit", {}, &TPara_Dialog::SBExitClick);
    if (filter)
        make(Filt_FS, "Filt_FS", "Filter / F.S.", "Filters / Current Sensitivity",
             &TPara_Dialog::Filt_FSClick);
    if (cell)
        make(SBCell, "SBCell", "Cell", "End of Experiment Condition", &TPara_Dialog::SBCellClick);
    if (multi_run) make(Button1, "Button1", "MR", "Multi_Run Options", &TPara_Dialog::Button1Click);
    if (irc) make(Bt_IRC, "Bt_IRC", "IR-COMP", {}, &TPara_Dialog::Bt_IRCClick);
    HelpBitBtn4 = new QPushButton("Help", this);
    HelpBitBtn4->setObjectName("HelpBitBtn4");
    HelpBitBtn4->setAutoDefault(false);
    HelpBitBtn4->hide();
    row->addWidget(HelpBitBtn4);
    return row;
}

void TPara_Dialog::Add_Sample_Period_Boxes(QGridLayout* grid, int row, int16_t point_code,
                                           int16_t msec_code) {
    point_code_ = point_code;
    msec_code_ = msec_code;
    const auto make = [&](QCheckBox*& box, const char* name, const char* text, int column,
                          void (TPara_Dialog::*slot)()) {
        box = new QCheckBox(text, this);
        box->setObjectName(name);
        grid->addWidget(box, row, column);
        // toggled, not clicked: the values-to-controls step clicks the stored box too.
        connect(box, &QCheckBox::toggled, this, slot);
    };
    make(CB_1point, "CB_1point", "1 Point", 0, &TPara_Dialog::CB_1pointClick);
    make(CB_1msec, "CB_1msec", "1 mSecond", 1, &TPara_Dialog::CB_1msecClick);
    make(CB_1Line, "CB_1Line", "1 Line Period", 2, &TPara_Dialog::CB_1LineClick);
}

void TPara_Dialog::On_Change(QLineEdit* edit, std::function<void()> handler) {
    change_handlers_[edit] = handler;
    connect(edit, &QLineEdit::textChanged, this, [handler](const QString&) { handler(); });
}

void TPara_Dialog::Load_Text(QLineEdit* edit, const QString& text) {
    if (edit->text() != text) {
        edit->setText(text); // the change handler runs through textChanged
        return;
    }
    const auto it = change_handlers_.find(edit);
    if (it != change_handlers_.end()) it->second();
}

// ---- sample-period boxes ----------------------------------------------------------------------

void TPara_Dialog::sample_box_clicked(QCheckBox* box, int16_t code) {
    if (sample_guard_ || !box) return;
    sample_guard_ = true;
    Sample_Choice = code;
    for (QCheckBox* b : {CB_1point, CB_1msec, CB_1Line})
        if (b) b->setChecked(b == box);
    sample_guard_ = false;
}

void TPara_Dialog::CB_1pointClick() {
    sample_box_clicked(CB_1point, point_code_);
}
void TPara_Dialog::CB_1msecClick() {
    sample_box_clicked(CB_1msec, msec_code_);
}
void TPara_Dialog::CB_1LineClick() {
    sample_box_clicked(CB_1Line, -1);
}

void TPara_Dialog::Load_Sample_Period(int16_t code) {
    if (code == point_code_)
        CB_1pointClick();
    else if (code == msec_code_)
        CB_1msecClick();
    else
        CB_1LineClick();
}

// ---- showing ----------------------------------------------------------------------------------

void TPara_Dialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TPara_Dialog::Fill_Full_Scale_List(int16_t hcb9_flag) {
    if (!CB_CR) return;
    HCB9_Listed = hcb9_flag;
    const QSignalBlocker block(CB_CR);
    CB_CR->clear();
    if (hcb9_flag == 1)
        for (const char* label : golb::HCB9_FS_Labels)
            CB_CR->addItem(label);
    else
        for (const char* label : golb::FS_Labels)
            CB_CR->addItem(label);
    CB_CR->setCurrentIndex(0);
}

void TPara_Dialog::FormShow() {
    Exp_Data* w = Window();
    if (!w) return;
    // 1. The full-scale list of the window's current ranges.
    if (table_.HCB9_List && w->EXParameters.HCB9_Flag != HCB9_Listed)
        Fill_Full_Scale_List(w->EXParameters.HCB9_Flag);
    // 2. Focus.
    if (table_.Focus_Edit) table_.Focus_Edit->setFocus();
    // 3. Controls from the window.
    Values_to_Label();
    // 4. With automatic full scale off the gains are set in the gain dialog instead.
    if (CB_CR && table_.Gain_Filter) {
        const bool automatic = table_.Gain_Filter(*w).Auto_FS;
        CB_CR->setEnabled(automatic);
        if (Label_CR) Label_CR->setEnabled(automatic);
    }
    // 5. Buttons while the sequence window shows.
    const bool free = !sequence_showing();
    if (RunStopBtn) RunStopBtn->setEnabled(free);
    if (Button1) Button1->setEnabled(free);
    if (Bt_IRC && table_.IRC_With_Sequence) Bt_IRC->setEnabled(free);
}

// ---- values to controls -----------------------------------------------------------------------

void TPara_Dialog::Values_to_Label() {
    Exp_Data* w = Window();
    if (!w) return;
    for (const Edit_Entry& e : table_.Edits)
        Load_Text(e.Edit, QString::number(e.Value.Load(*w)));
    if (CB_CR && table_.Gain_Filter) {
        // A stored index beyond the list (a high-current list of 3 rows and an index from
        // the standard table) shows the nearest row rather than nothing.
        const int index = table_.Gain_Filter(*w).FS_Index;
        CB_CR->setCurrentIndex(std::clamp(index, 0, std::max(CB_CR->count() - 1, 0)));
    }
    Values_to_Label_Extra(*w);
    if (QuiteTime) Load_Text(QuiteTime, QString::number(w->EXParameters.Quiet_Time));
    if (CBResE) CBResE->setChecked(w->EXParameters.Use_OCP == 1);
    if (CBExtIn_Run) CBExtIn_Run->setChecked(w->EXParameters.Ext_Trigger);
}

void TPara_Dialog::Values_to_Label_Extra(Exp_Data&) {}

// ---- range check ------------------------------------------------------------------------------

long TPara_Dialog::Edit_Value(const QLineEdit* edit) {
    long value = 0;
    const std::string text = To_S(edit->text());
    if (!para_check::Text_to_Int(text, value)) throw para_check::Conversion_Error{text};
    return value;
}

void TPara_Dialog::Check_Range(QLineEdit* edit, int kind) {
    const auto it = table_.Kinds.find(kind);
    if (!edit || it == table_.Kinds.end()) return;
    long value = 0;
    // A text that does not convert passes here; the copy step reports it.
    if (!para_check::Text_to_Int(To_S(edit->text()), value)) return;
    const auto message = para_check::Range_Message(it->second, value);
    if (!message) return;
    Show_Message(*message);
    if (!it->second.Reset_Text.empty()) edit->setText(To_Q(it->second.Reset_Text));
    G().Para_OK = false;
}

// ---- controls to values -----------------------------------------------------------------------

void TPara_Dialog::Label_to_Values() {
    Exp_Data* w = Window();
    if (!w) return;
    // The edits first: the automatic filter follows the timing they hold.
    for (const Edit_Entry& e : table_.Edits)
        e.Value.Store(*w, Edit_Value(e.Edit));
    if (table_.Gain_Filter) {
        Gain_Filter_Cap& r = table_.Gain_Filter(*w);
        const int list_index = CB_CR ? std::max(CB_CR->currentIndex(), 0) : r.FS_Index;
        if (table_.HCB9_Gains && G().HCB9_Setting == 1) {
            r.Gain1_Index = static_cast<int16_t>(list_index);
            r.Gain2_Index = 0;
            Set_Gains_val_HCB9(r, w->FS_Value, true, list_index, r.Gain1_Index, r.Gain2_Index);
        } else if (r.Auto_FS) {
            Set_Gains_val(r, w->FS_Value, r.Auto_FS, list_index, r.Gain1_Index, r.Gain2_Index);
        }
        if (r.Auto_Filter) Set_Filter_Val(*w, r, true, 0);
    }
    Label_to_Values_Extra(*w);
    if (QuiteTime) w->EXParameters.Quiet_Time = static_cast<int16_t>(Edit_Value(QuiteTime));
    if (CBResE) w->EXParameters.Use_OCP = CBResE->isChecked() ? 1 : 0;
    if (CBExtIn_Run) w->EXParameters.Ext_Trigger = CBExtIn_Run->isChecked();
}

void TPara_Dialog::Label_to_Values_Extra(Exp_Data&) {}

std::optional<std::string> TPara_Dialog::Consistency_Error(const Exp_Data&) {
    return std::nullopt;
}

// ---- Apply ------------------------------------------------------------------------------------

bool TPara_Dialog::Run_Range_Checks() {
    for (QLineEdit* edit : table_.Check_Order) {
        const auto it = std::find_if(table_.Edits.begin(), table_.Edits.end(),
                                     [edit](const Edit_Entry& e) { return e.Edit == edit; });
        int kind = it != table_.Edits.end() ? it->Kind : 0;
        if (edit == QuiteTime) kind = table_.Quiet_Time_Kind;
        Check_Range(edit, kind);
        if (!G().Para_OK) {
            edit->setFocus();
            return false;
        }
    }
    return true;
}

void TPara_Dialog::Clear_Window_Data(Exp_Data& w) {
    w.Apply_Pending = false;
    w.Has_Data = false;
}

bool TPara_Dialog::Copy_Controls() {
    try {
        Label_to_Values();
        return true;
    } catch (const para_check::Conversion_Error& e) {
        Ui().message(Msg_Kind::Error, To_Q(para_check::Conversion_Message(e.Text)));
        return false;
    }
}

bool TPara_Dialog::Consistency_Step(Exp_Data& w) {
    const auto error = Consistency_Error(w);
    if (!error) return true;
    Ui().beep();
    Show_Message(*error);
    G().Para_OK = false;
    return false;
}

void TPara_Dialog::Sweep_Step(Exp_Data& w) {
    if (!table_.Scan_Rate) return;
    int16_t& rate = table_.Scan_Rate(w);
    rate = Check_dt(w.EXParameters, rate);
    if (table_.Scan_Rate_Edit) Load_Text(table_.Scan_Rate_Edit, QString::number(rate));
}

Run_Data_Result TPara_Dialog::Set_All(Exp_Data& w) {
    const auto& board = Para_Hooks().Has_Ch2_Board;
    Set_All_Context context;
    context.Has_Ch2_Board = board && board();
    return Set_All_Para_to_Run_the_Exp(w, context);
}

Run_Data_Result TPara_Dialog::Set_All_on_Active() {
    Exp_Data* w = Window();
    if (!w) return {};
    const Run_Data_Result result = Set_All(*w);
    const auto& panel = Para_Hooks().Set_Panel;
    if (result.Sign_Panel && panel) panel(*w, 2, *result.Sign_Panel);
    if (result.Interval_Caption && Samp_I_S) Samp_I_S->setText(To_Q(*result.Interval_Caption));
    return result;
}

void TPara_Dialog::Data_Range_Step(Exp_Data& w) {
    const auto& hook = Para_Hooks().Set_Data_Range;
    if (hook)
        hook(w);
    else
        Set_Data_Range(w, w.EXParameters.Tech);
}

bool TPara_Dialog::Point_Limit_Step(Exp_Data& w, const Run_Data_Result& set_all) {
    if (!set_all.Too_Long && w.EXParameters.Points_Expected <= golb::Max_Points) return true;
    G().Para_OK = false;
    Show_Message(para_check::File_Length_Message());
    return false;
}

void TPara_Dialog::Frame_Step(Exp_Data& w) {
    const auto& hook = Para_Hooks().Draw_Graph_Frame;
    if (hook) hook(w);
}

void TPara_Dialog::SBApplyClick() {
    Exp_Data* w = Window();
    if (!w) return;
    G().Para_OK = true;                            // 1.
    if (!Run_Range_Checks()) return;               // 2.
    Clear_Window_Data(*w);                         // 3.
    if (!Copy_Controls()) return;                  // 4.
    if (!Consistency_Step(*w)) return;             // 5.
    Sweep_Step(*w);                                // 6.
    const Run_Data_Result r = Set_All_on_Active(); // 7.
    if (r.Error) {
        // A record the derivation refuses: its message, and no run.
        Show_Message(*r.Error);
        G().Para_OK = false;
        return;
    }
    Data_Range_Step(*w);     // 8.
    Point_Limit_Step(*w, r); // 9.
    Frame_Step(*w);          // 10.
}

// The system's Apply silently hid a window's unsaved run data: the data stays in memory but
// Has_Data is cleared, so closing the window no longer asked to save it. The Apply button
// therefore asks first, while the record still describes the data; so does the run start
// (RUN, F5, a dialog's RUN), whose Apply may fail after hiding the data.
bool Confirm_Data_Loss(Exp_Data& w) {
    if (!w.Has_Data || !w.EXParameters.Unsaved) return true;
    if (sequence_showing()) return true;
    const QString text = QString("CW%1 - Do you wish to save this data file?").arg(w.Slot + 1);
    switch (Ui().question(text, true)) {
    case Answer::Yes: {
        const auto& save = Para_Hooks().Save_Data;
        return save && save(w) && !w.EXParameters.Unsaved;
    }
    case Answer::No:
        return true;
    case Answer::Cancel:
    default:
        return false;
    }
}

void TPara_Dialog::SBApply_Pressed() {
    Exp_Data* w = Window();
    if (!w || !Confirm_Data_Loss(*w)) return;
    SBApplyClick();
}

// ---- buttons ----------------------------------------------------------------------------------

void TPara_Dialog::RunStopBtnClick() {
    const auto& run = Para_Hooks().Run_Stop;
    if (run) run();
    if (G().Para_OK) close();
}

void TPara_Dialog::SBExitClick() {
    close();
}

void TPara_Dialog::Filt_FSClick() {
    const auto& hook = Para_Hooks().Show_Gain_Filter_Dialog;
    if (hook) hook();
}

void TPara_Dialog::SBCellClick() {
    const auto& hook = Para_Hooks().Show_Cell_Dialog;
    if (hook) hook();
}

void TPara_Dialog::Button1Click() {
    const auto& hook = Para_Hooks().Show_Run_Options;
    if (hook) hook();
}

void TPara_Dialog::Bt_IRCClick() {
    const auto& open = Para_Hooks().Instrument_Open;
    if (!open || !open()) return;
    const auto& hook = Para_Hooks().Show_IR_Comp;
    if (hook) hook();
}
