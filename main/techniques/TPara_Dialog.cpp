#include "techniques/TPara_Dialog.h"

#include "instrument/run_gate.h"
#include "records/app_globals.h"
#include "records/golb_var.h"
#include "records/technique_table.h"
#include "techniques/cv_run_data.h"
#include "techniques/gain_filter.h"
#include "techniques/run_data.h"
#include "techniques/sweep_run_data.h"
#include "workspace/App_Forms.h"
#include "workspace/Form_Parts.h"
#include "workspace/Qt_Text.h"
#include "workspace/Ui_Services.h"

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

bool sequence_showing() {
    const auto& hook = Para_Hooks().Sequence_Showing;
    return hook && hook();
}

} // namespace

TPara_Dialog::TPara_Dialog(QWidget* parent) : QDialog(parent) {}

TPara_Dialog::~TPara_Dialog() {
    if (!registered_) return;
    const Technique_Dialog* entry = Technique_Dialog_Of(table_.Tech);
    if (entry && entry->Form == this) Register_Technique_Dialog(table_.Tech, {});
}

TPara_Dialog* TPara_Dialog::Of(int tech) {
    // The form registry's table is the one list of technique dialogs; this only gives its
    // entry the dialog's own type.
    const Technique_Dialog* entry = Technique_Dialog_Of(tech);
    return entry ? qobject_cast<TPara_Dialog*>(entry->Form) : nullptr;
}

void TPara_Dialog::Register() {
    // A code without a set-all derivation (17) has no dialog.
    if (!golb::Valid_Tech(table_.Tech) || !Set_All_Of(table_.Tech)) return;
    Register_Technique_Dialog(table_.Tech,
                              {this, [this] { Values_to_Label(); }, [this] { SBApplyClick(); },
                               [this](Exp_Data& w) { Apply_Record(w); }});
    registered_ = true;
}

Gain_Filter_Cap* TPara_Dialog::Gain_Filter_of_Channel(Exp_Data& w, int channel) const {
    if (channel != 0 && channel != 1) return nullptr;
    if (!technique::has(table_.Tech, technique::Sends_Gains)) return nullptr;
    return technique::gain_blocks(w, table_.Tech)[static_cast<size_t>(channel)];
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

void TPara_Dialog::Add_Full_Scale_List(QGridLayout* grid, int row, int channel) {
    const char* name = channel == 0 ? "CB_CR" : "CB_C2CR";
    QLabel*& label = channel == 0 ? Label_CR : Label_C2CR;
    QComboBox*& list = channel == 0 ? CB_CR : CB_C2CR;
    label = new QLabel("Full Scale (+/-)", this);
    label->setObjectName(channel == 0 ? "Label_CR" : "Label_C2CR");
    list = new QComboBox(this);
    list->setObjectName(name);
    label->setBuddy(list);
    for (const char* text : golb::FS_Labels)
        list->addItem(text);
    list->setCurrentIndex(0);
    grid->addWidget(label, row, 0);
    grid->addWidget(list, row, 1);
}

void TPara_Dialog::Add_Deposition_Group(QGridLayout* grid, int row, QLineEdit* deposition_edit,
                                        QLabel* deposition_label, QLineEdit* initial_edit) {
    deposition_edit_ = deposition_edit;
    deposition_label_ = deposition_label;
    initial_edit_ = initial_edit;
    const auto make = [&](QCheckBox*& box, const char* name, const char* text) {
        box = new QCheckBox(text, this);
        box->setObjectName(name);
        grid->addWidget(box, row++, 0, 1, 2);
    };
    make(CB_IPDE, "CB_IPDE", "Use  Initial E as Deposition E");
    // The stand's wording ("Rotate" or "Stir") is set by the manual I/O form.
    make(CB_Stir, "CB_Stir", "Rotate during Deposition");
    make(CB_Purge, "CB_Purge", "Purge during Deposition");
    // toggled: loading the stored state runs the handler as a click does.
    connect(CB_IPDE, &QCheckBox::toggled, this, &TPara_Dialog::CB_IPDEClick);
    // The initial-potential edit's change handler: the deposition edit follows it.
    connect(initial_edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (CB_IPDE->isChecked()) deposition_edit_->setText(text);
    });
    CB_IPDEClick();
}

void TPara_Dialog::CB_IPDEClick() {
    if (!CB_IPDE || !deposition_edit_) return;
    const bool follow = CB_IPDE->isChecked();
    deposition_edit_->setEnabled(!follow);
    if (deposition_label_) deposition_label_->setEnabled(!follow);
    if (follow && initial_edit_) deposition_edit_->setText(initial_edit_->text());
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

void TPara_Dialog::Segment_Count_Change(QLineEdit* count, int kind, QLineEdit* switch1,
                                        QLabel* label1, QLineEdit* switch2, QLabel* label2) {
    const QString text = count->text();
    if (text.isEmpty() || text == " ") return;
    long segments = 0;
    if (!para_check::Text_to_Int(To_S(text), segments)) segments = 1;
    const QString number = QString::number(segments);
    if (number != text) {
        count->setText(number); // runs the handler again with the number
        return;
    }
    Check_Range(count, kind);
    if (count->text() != number) return; // reset: the handler has run for the new text
    const bool first = segments >= 2;
    const bool second = segments >= 3;
    switch1->setEnabled(first);
    label1->setEnabled(first);
    switch2->setEnabled(second);
    label2->setEnabled(second);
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

void TPara_Dialog::Set_Sample_Boxes(const Sample_Boxes& boxes) {
    if (CB_1point) CB_1point->setEnabled(boxes.Point);
    if (CB_1msec) CB_1msec->setEnabled(boxes.Msec);
    if (CB_1Line) CB_1Line->setEnabled(boxes.Line);
    if (boxes.Choice != Sample_Choice) Load_Sample_Period(boxes.Choice);
}

// ---- showing ----------------------------------------------------------------------------------

void TPara_Dialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (Opens(event)) FormShow();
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
    Name_Window_In_Caption(this, w->Slot);
    // 1. The full-scale list of the window's current ranges.
    if (table_.HCB9_List && w->EXParameters.HCB9_Flag != HCB9_Listed)
        Fill_Full_Scale_List(w->EXParameters.HCB9_Flag);
    // 2. Controls from the window.
    Values_to_Label();
    // 3. With automatic full scale off the gains are set in the gain dialog instead: each
    // channel's list by its own block.
    for (int channel : {0, 1}) {
        QComboBox* list = channel == 0 ? CB_CR : CB_C2CR;
        QLabel* label = channel == 0 ? Label_CR : Label_C2CR;
        const Gain_Filter_Cap* r = Gain_Filter_of_Channel(*w, channel);
        if (!list || !r) continue;
        list->setEnabled(r->Auto_FS);
        if (label) label->setEnabled(r->Auto_FS);
    }
    // 4. Buttons while the sequence window shows.
    const bool free = !sequence_showing();
    if (RunStopBtn)
        RunStopBtn->setEnabled(free && !(table_.Run_Off_While_Running && G().Run_Active));
    if (Button1) Button1->setEnabled(free);
    if (Bt_IRC && table_.IRC_With_Sequence) Bt_IRC->setEnabled(free);
    // 5. Focus on the dialog's own edit; without one, or while the controls leave it
    // disabled, on the first enabled field, so a keyboard user never starts nowhere.
    if (table_.Focus_Edit && table_.Focus_Edit->isEnabled()) {
        table_.Focus_Edit->setFocus(Qt::TabFocusReason);
        return;
    }
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() &&
            w->isVisibleTo(this) && w->window() == this) {
            w->setFocus(Qt::TabFocusReason);
            break;
        }
    }
}

// ---- values to controls -----------------------------------------------------------------------

void TPara_Dialog::Values_to_Label() {
    Exp_Data* w = Window();
    if (!w) return;
    for (Step step : table_.Load_Order)
        load_step(step, *w);
    Settle_Deposition(*w);
}

void TPara_Dialog::Settle_Deposition(Exp_Data& w) {
    if (!CB_IPDE || !deposition_edit_) return;
    if (!CB_IPDE->isChecked()) {
        const auto it =
            std::find_if(table_.Edits.begin(), table_.Edits.end(),
                         [this](const Edit_Entry& e) { return e.Edit == deposition_edit_; });
        if (it != table_.Edits.end())
            Load_Text(deposition_edit_, QString::number(it->Value.Load(w)));
    }
    CB_IPDEClick();
}

void TPara_Dialog::load_step(Step step, Exp_Data& w) {
    switch (step) {
    case Step::Edits:
        for (const Edit_Entry& e : table_.Edits)
            Load_Text(e.Edit, QString::number(e.Value.Load(w)));
        break;
    case Step::Full_Scale:
        for (int channel : {0, 1}) {
            QComboBox* list = channel == 0 ? CB_CR : CB_C2CR;
            const Gain_Filter_Cap* r = Gain_Filter_of_Channel(w, channel);
            if (!list || !r) continue;
            // A stored index beyond the list (a high-current list of 3 rows and an index
            // from the standard table) shows the nearest row rather than nothing.
            list->setCurrentIndex(std::clamp<int>(r->FS_Index, 0, std::max(list->count() - 1, 0)));
        }
        break;
    case Step::Extra:
        Values_to_Label_Extra(w);
        break;
    case Step::Quiet_Time:
        if (QuiteTime) Load_Text(QuiteTime, QString::number(w.EXParameters.Quiet_Time));
        break;
    case Step::Deposition:
        if (CB_IPDE) CB_IPDE->setChecked(w.EXParameters.Ei_As_Dep_E);
        if (CB_Stir) CB_Stir->setChecked(w.EXParameters.Stir_Dep);
        if (CB_Purge) CB_Purge->setChecked(w.EXParameters.Purge_Dep);
        break;
    case Step::Common:
        if (CBResE) CBResE->setChecked(w.EXParameters.Use_OCP == 1);
        if (CBExtIn_Run) CBExtIn_Run->setChecked(w.EXParameters.Ext_Trigger);
        break;
    }
}

void TPara_Dialog::Values_to_Label_Extra(Exp_Data&) {}

// ---- range check ------------------------------------------------------------------------------

long TPara_Dialog::Edit_Value(QLineEdit* edit) {
    long value = 0;
    const std::string text = To_S(edit->text());
    if (!para_check::Text_to_Int(text, value)) {
        conversion_edit_ = edit;
        throw para_check::Conversion_Error{text};
    }
    return value;
}

void TPara_Dialog::Check_Range(QLineEdit* edit, int kind) {
    if (!edit) return;
    std::optional<para_check::Range_Kind> range;
    if (const auto current = table_.Current_Kinds.find(kind); current != table_.Current_Kinds.end())
        range = current->second();
    else if (const auto fixed = table_.Kinds.find(kind); fixed != table_.Kinds.end())
        range = fixed->second;
    const auto further = table_.Further_Tests.find(kind);
    if (!range && further == table_.Further_Tests.end()) return;
    long value = 0;
    // A text that does not convert passes here; the copy step reports it.
    if (!para_check::Text_to_Int(To_S(edit->text()), value)) return;
    std::optional<std::string> message;
    if (range) message = para_check::Range_Message(*range, value);
    if (!message && further != table_.Further_Tests.end()) message = further->second(*edit, value);
    if (!message) return;
    Show_Message(*message);
    if (range && !range->Reset_Text.empty()) edit->setText(To_Q(range->Reset_Text));
    G().Para_OK = false;
}

// ---- controls to values -----------------------------------------------------------------------

void TPara_Dialog::Label_to_Values() {
    if (Exp_Data* w = Window()) store_values(*w);
}

void TPara_Dialog::store_values(Exp_Data& w) {
    for (Step step : table_.Store_Order)
        store_step(step, w);
}

void TPara_Dialog::store_step(Step step, Exp_Data& w) {
    switch (step) {
    case Step::Edits:
        for (const Edit_Entry& e : table_.Edits)
            e.Value.Store(w, Edit_Value(e.Edit));
        break;
    case Step::Full_Scale:
        store_gains(w);
        break;
    case Step::Extra:
        Label_to_Values_Extra(w);
        break;
    case Step::Quiet_Time:
        if (!QuiteTime) break;
        if (table_.Quiet_Blank_Is_Zero) {
            const QString text = QuiteTime->text();
            if (text.isEmpty() || text == "-" || text == "+") QuiteTime->setText("0");
        }
        w.EXParameters.Quiet_Time = static_cast<int16_t>(Edit_Value(QuiteTime));
        break;
    case Step::Deposition:
        if (CB_IPDE) w.EXParameters.Ei_As_Dep_E = CB_IPDE->isChecked();
        if (CB_Stir) w.EXParameters.Stir_Dep = CB_Stir->isChecked();
        if (CB_Purge) w.EXParameters.Purge_Dep = CB_Purge->isChecked();
        break;
    case Step::Common:
        if (CBResE) w.EXParameters.Use_OCP = CBResE->isChecked() ? 1 : 0;
        if (CBExtIn_Run) w.EXParameters.Ext_Trigger = CBExtIn_Run->isChecked();
        break;
    }
}

// Each channel by its own list: the high-current table (where the dialog offers it and the
// program uses the accessor), else the gains of the chosen full scale when automatic; then
// the automatic filter. With two channels the larger full scale (lower index) is set last,
// channel 2 last on equal indexes.
void TPara_Dialog::store_gains(Exp_Data& w, bool from_record) {
    const auto list_index = [&](int channel, const Gain_Filter_Cap& r) {
        if (from_record) return static_cast<int>(std::max<int16_t>(r.FS_Index, 0));
        const QComboBox* list = channel == 0 ? CB_CR : CB_C2CR;
        return list ? std::max(list->currentIndex(), 0) : static_cast<int>(r.FS_Index);
    };
    const auto apply = [&](int channel) {
        Gain_Filter_Cap* r = Gain_Filter_of_Channel(w, channel);
        if (!r) return;
        const int index = list_index(channel, *r);
        if (channel == 0 && table_.HCB9_Gains && G().HCB9_Setting == 1) {
            r->Gain1_Index = static_cast<int16_t>(index);
            r->Gain2_Index = 0;
            Set_Gains_val_HCB9(*r, w.FS_Value, true, index, r->Gain1_Index, r->Gain2_Index);
        } else if (r->Auto_FS) {
            Set_Gains_val(*r, w.FS_Value, r->Auto_FS, index, r->Gain1_Index, r->Gain2_Index);
        }
        if (r->Auto_Filter) Set_Filter_Val(w, *r, true, 0);
    };
    Gain_Filter_Cap* first = Gain_Filter_of_Channel(w, 0);
    Gain_Filter_Cap* second = Gain_Filter_of_Channel(w, 1);
    if (first && second && list_index(0, *first) < list_index(1, *second)) {
        apply(1);
        apply(0);
    } else {
        apply(0);
        apply(1);
    }
}

void TPara_Dialog::Label_to_Values_Extra(Exp_Data&) {}

void TPara_Dialog::Record_Derivations(Exp_Data&) {}

bool TPara_Dialog::Record_Checks(const Edit_Entry&, const Exp_Data&) const {
    return true;
}

std::optional<TPara_Dialog::Refusal> TPara_Dialog::Record_Current_Checks(const Exp_Data&) {
    return std::nullopt;
}

void TPara_Dialog::Record_Shown_Values(Exp_Data&) {}

std::optional<TPara_Dialog::Refusal> TPara_Dialog::Consistency_Error(const Exp_Data&) {
    return std::nullopt;
}

std::optional<TPara_Dialog::Refusal>
TPara_Dialog::Cyclic_Potentials_Refusal(int segments, int16_t e_initial, int16_t e_switch1,
                                        int16_t e_switch2, int16_t e_final, QLineEdit* switch1,
                                        QLineEdit* switch2, QLineEdit* final) {
    switch (CV_Potentials_Fault(segments, e_initial, e_switch1, e_switch2, e_final)) {
    case CV_Vertex::None:
        return std::nullopt;
    case CV_Vertex::Switch1:
        return Refusal{Potentials_Message, switch1};
    case CV_Vertex::Switch2:
        return Refusal{Potentials_Message, switch2};
    case CV_Vertex::Final:
        break;
    }
    return Refusal{Potentials_Message, final};
}

// ---- Apply ------------------------------------------------------------------------------------
//
// Apply is all or nothing. Every step works on a copy of the window: the values are checked,
// stored and derived there, and the copy becomes the window's record and run data only when
// every check passed. A refusal (a text that does not convert, a value out of its range, a
// rule between fields, a derivation that refuses, too many points) therefore stores nothing,
// clears none of the window's data and starts nothing; its message is said, Para_OK is clear
// and, for values typed into the dialog, the focus is on the edit the message is about. The
// dialog's Apply and the run start's Apply from the record are this one pipeline with two
// sources of values.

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

void TPara_Dialog::Refuse(const Refusal& refusal, Source source, bool beep) {
    if (beep) Ui().beep();
    Show_Message(refusal.Message);
    G().Para_OK = false;
    if (source == Source::Controls && refusal.Edit) refusal.Edit->setFocus();
}

bool TPara_Dialog::Copy_Controls(Exp_Data& c) {
    try {
        store_values(c);
        return true;
    } catch (const para_check::Conversion_Error& e) {
        Ui().message(Msg_Kind::Error, To_Q(para_check::Conversion_Message(e.Text)));
        G().Para_OK = false;
        if (conversion_edit_) conversion_edit_->setFocus();
        return false;
    }
}

bool TPara_Dialog::Record_Values(Exp_Data& c) {
    for (QLineEdit* edit : table_.Check_Order) {
        long value = 0;
        int kind = 0;
        if (edit == QuiteTime) {
            kind = table_.Quiet_Time_Kind;
            value = c.EXParameters.Quiet_Time;
        } else {
            const auto it = std::find_if(table_.Edits.begin(), table_.Edits.end(),
                                         [edit](const Edit_Entry& e) { return e.Edit == edit; });
            if (it == table_.Edits.end() || !it->Value.Load || !Record_Checks(*it, c)) continue;
            kind = it->Kind;
            value = it->Value.Load(c);
        }
        // A range that other controls decide was checked when the value was applied.
        if (table_.Current_Kinds.count(kind)) continue;
        const auto range = table_.Kinds.find(kind);
        if (range == table_.Kinds.end()) continue;
        if (const auto message = para_check::Range_Message(range->second, value)) {
            Refuse({*message, edit}, Source::Record);
            return false;
        }
    }
    if (const auto refusal = Record_Current_Checks(c)) {
        Refuse(*refusal, Source::Record);
        return false;
    }
    Record_Shown_Values(c);
    store_gains(c, true);
    // "Use  Initial E as Deposition E": the deposition potential is the initial one.
    if (CB_IPDE && deposition_edit_ && initial_edit_ && c.EXParameters.Ei_As_Dep_E) {
        const auto entry = [this](QLineEdit* edit) {
            return std::find_if(table_.Edits.begin(), table_.Edits.end(),
                                [edit](const Edit_Entry& e) { return e.Edit == edit; });
        };
        const auto dep = entry(deposition_edit_), initial = entry(initial_edit_);
        if (dep != table_.Edits.end() && initial != table_.Edits.end())
            dep->Value.Store(c, initial->Value.Load(c));
    }
    Record_Derivations(c);
    return true;
}

bool TPara_Dialog::Technique_Checks(Exp_Data& c, Source source) {
    if (const auto refusal = Consistency_Error(c)) { // 5.
        Refuse(*refusal, source, true);
        return false;
    }
    if (table_.Scan_Rate) { // 6.
        int16_t& rate = table_.Scan_Rate(c);
        rate = Check_dt(c.EXParameters, rate);
    }
    return true;
}

void TPara_Dialog::Show_Applied(Exp_Data& w) {
    if (table_.Scan_Rate && table_.Scan_Rate_Edit)
        Load_Text(table_.Scan_Rate_Edit, QString::number(table_.Scan_Rate(w)));
}

bool TPara_Dialog::Derive(Exp_Data& c, Source source, Run_Data_Result& result) {
    G().Para_OK = true; // 1.
    if (source == Source::Controls) {
        if (!Run_Range_Checks()) return false; // 2.
        Clear_Window_Data(c);                  // 3.
        if (!Copy_Controls(c)) return false;   // 4.
    } else {
        Clear_Window_Data(c);
        if (!Record_Values(c)) return false;
    }
    if (!Technique_Checks(c, source)) return false; // 5. 6.
    // 7. From the record the dialog's own additions to the derivation are left out: each
    // is one of its Record_Derivations.
    result = source == Source::Controls ? Set_All(c) : TPara_Dialog::Set_All(c);
    if (result.Error) {
        Refuse({*result.Error}, source);
        return false;
    }
    // 9.
    if (result.Too_Long || c.EXParameters.Points_Expected > golb::Max_Points) {
        Refuse({para_check::File_Length_Message()}, source);
        return false;
    }
    return true;
}

void TPara_Dialog::Commit(Exp_Data& w, const Exp_Data& c, Source source,
                          const Run_Data_Result& result) {
    w = c;
    const auto& panel = Para_Hooks().Set_Panel;
    if (result.Sign_Panel && panel) panel(w, 2, *result.Sign_Panel);
    if (source == Source::Controls) {
        if (result.Interval_Caption && Samp_I_S) Samp_I_S->setText(To_Q(*result.Interval_Caption));
        Show_Applied(w);
    }
    Data_Range_Step(w); // 8.
    Frame_Step(w);      // 10.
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

std::optional<std::string> TPara_Dialog::Linear_Sweep_Rate_Test(QLineEdit& edit, long rate) {
    edit.setText(QString::number(Linear_Sweep_Rate_Shown(static_cast<int16_t>(rate))));
    return std::nullopt;
}

void TPara_Dialog::Data_Range_Step(Exp_Data& w) {
    const auto& hook = Para_Hooks().Set_Data_Range;
    if (hook)
        hook(w);
    else
        Set_Data_Range(w, w.EXParameters.Tech);
}

void TPara_Dialog::Frame_Step(Exp_Data& w) {
    const auto& hook = Para_Hooks().Draw_Graph_Frame;
    if (hook) hook(w);
}

void TPara_Dialog::Apply_To(Exp_Data& w, Source source) {
    // The copy holds the window's data arrays too: the derivation writes the x array there,
    // and the window keeps its own until the Apply passed.
    Exp_Data c = w;
    Run_Data_Result result;
    if (!Derive(c, source, result)) return;
    Commit(w, c, source, result);
}

bool TPara_Dialog::Check_Controls(const Exp_Data& w) {
    Exp_Data c = w;
    Run_Data_Result result;
    return Derive(c, Source::Controls, result);
}

void TPara_Dialog::SBApplyClick() {
    if (Exp_Data* w = Window()) Apply_To(*w, Source::Controls);
}

void TPara_Dialog::Apply_Record(Exp_Data& w) {
    // The start this dialog's RUN asked for applies what was typed, once: its questions have
    // been answered, and nothing changed the window before them.
    if (run_window_ == &w) {
        run_window_ = nullptr;
        run_applied_ = true;
        return Apply_To(w, Source::Controls);
    }
    Apply_To(w, Source::Record);
}

// The system's Apply silently hid a window's unsaved run data: the data stays in memory but
// Has_Data is cleared, so closing the window no longer asked to save it. The Apply button
// therefore asks first, while the record still describes the data; so does the run start
// (RUN, F5, a dialog's RUN), whose Apply may fail after hiding the data; only the runs of
// a sequence replace their steps' data without a question, as the series' runs do.
bool Confirm_Data_Loss(Exp_Data& w) {
    if (!w.Has_Data || !w.EXParameters.Unsaved) return true;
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
    if (!w) return;
    // A refused value asks nothing: the question comes only before an Apply that would pass.
    if (w->Has_Data && w->EXParameters.Unsaved && !Check_Controls(*w)) return;
    if (!Confirm_Data_Loss(*w)) return;
    SBApplyClick();
}

// ---- buttons ----------------------------------------------------------------------------------

void TPara_Dialog::RunStopBtnClick() {
    // With no run in hand RUN is Apply and run: what the user typed is applied to the
    // dialog's window first (asking before unsaved run data are hidden), and the run then
    // sends that window's record. With a run running RUN is the stop. A run in hand that is
    // not running (its start waiting for the trigger or the open-circuit value, a series
    // between its runs, an open-circuit measurement) is neither: RUN applies nothing, starts
    // nothing and says why, and the dialog keeps what the user typed.
    //
    // The start asks its questions (unsaved data, files a series would replace) before the
    // window changes, so the typed values are only checked here: a refusal asks nothing,
    // changes nothing and leaves the dialog open. The start then applies them (Apply_Record
    // of this window) once the questions are answered; a start that never got that far (a
    // "No", a refusal of the run) leaves the window as it was and the dialog open with what
    // was typed.
    const auto& in_hand = Para_Hooks().Run_In_Hand;
    const bool held = in_hand && in_hand();
    if (held && !G().Run_Active) {
        Show_Message(instrument::text_run_in_hand);
        return;
    }
    const auto& run = Para_Hooks().Run_Stop;
    if (held) {
        if (run) run();
        if (G().Para_OK) close();
        return;
    }
    Exp_Data* w = Window();
    if (!w || !Check_Controls(*w)) return;
    run_window_ = w;
    run_applied_ = false;
    if (run) run();
    run_window_ = nullptr;
    if (run_applied_ && G().Para_OK) close();
}

void TPara_Dialog::SBExitClick() {
    reject();
}

void TPara_Dialog::reject() {
    // Exit (and Escape, and the close box) abandons what was typed: the controls show the
    // window's values again, so that nothing reads the abandoned text as the window's.
    Values_to_Label();
    QDialog::reject();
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
