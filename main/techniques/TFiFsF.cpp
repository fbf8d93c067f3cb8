/*
 * Provides the manual gain and noise-filter dialog for the active experiment window. The
 * constructor records the dialog as the single instance and installs the Show_Gain_Filter_Dialog
 * hook; the destructor removes both if they still point at it. FormShow loads the active window's
 * gain and filter record for the selected channel into the lists and tick boxes. SBApplyClick
 * writes them back through the gain_filter routines, then makes the technique's own dialog refill
 * from the record and apply again. RG_ChannelClick reruns FormShow with switching_channel_ set, so
 * the user's radio choice is kept.
 */
#include "techniques/TFiFsF.h"

#include "records/app_globals.h"
#include "records/golb_var.h"
#include "records/technique_table.h"
#include "techniques/TPara_Dialog.h"
#include "techniques/gain_filter.h"
#include "workspace/Form_Parts.h"
#include "workspace/Qt_Text.h"
#include "workspace/Ui_Services.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Set by the constructor and cleared only by the destructor of that same object.
TFiFsF* instance = nullptr;

// Returns null when no Active_Window hook is installed, and every caller then does nothing.
Exp_Data* active_window() {
    const auto& hook = Para_Hooks().Active_Window;
    return hook ? hook() : nullptr;
}

// A technique with a second channel's gain block (MCCV, MCCA) chooses the channel shown:
// the technique's dialog says which block is which, the core's accessor where it has none.
Gain_Filter_Cap* channel_record(Exp_Data& w, int channel) {
    if (const TPara_Dialog* dialog = TPara_Dialog::Of(w.EXParameters.Tech))
        return dialog->Gain_Filter_of_Channel(w, channel);
    return Gain_Filter_Of(w, channel);
}

// A window counts as two-channel exactly when a record exists for channel 1.
bool two_channels(Exp_Data& w) {
    return channel_record(w, 1) != nullptr;
}

// The techniques whose dialog has the "Filter / F.S." button: those whose gains and filter
// the instrument takes from the record.
bool served(int tech) {
    return technique::has(tech, technique::Sends_Gains);
}

// Keeps the index within 0 to count − 1. With 7 items, 9 becomes 6 and −2 becomes 0; an empty list
// gets 0.
void select_clamped(QComboBox* list, int index) {
    list->setCurrentIndex(std::clamp(index, 0, std::max(list->count() - 1, 0)));
}

} // namespace

TFiFsF::TFiFsF(QWidget* parent) : QDialog(parent) {
    setObjectName("TFiFsF");
    setWindowTitle("Orvo Quorvel - EC - Manual Setting");

    GB_FS = new QGroupBox(" Current Sensitivity", this);
    GB_FS->setObjectName("GB_FS");
    auto* fs = new QGridLayout(GB_FS);
    CB_FS_Automatic = new QCheckBox("(Automatic)", GB_FS);
    CB_FS_Automatic->setObjectName("CB_FS_Automatic");
    // Full scale starts automatic and the filter starts manual; FormShow overwrites both from the
    // record.
    CB_FS_Automatic->setChecked(true);
    auto* full_scale = new QLabel("Full Scale", GB_FS);
    Label1 = new QLabel(GB_FS);
    Label1->setObjectName("Label1");
    Label_FS1 = new QLabel("Gain 1", GB_FS);
    CB_FS1 = new QComboBox(GB_FS);
    CB_FS1->setObjectName("CB_FS1");
    Label_FS1->setBuddy(CB_FS1);
    Label_FS2 = new QLabel("Gain 2", GB_FS);
    CB_FS2 = new QComboBox(GB_FS);
    CB_FS2->setObjectName("CB_FS2");
    Label_FS2->setBuddy(CB_FS2);
    fs->addWidget(CB_FS_Automatic, 0, 0, 1, 2);
    fs->addWidget(full_scale, 1, 0);
    fs->addWidget(Label1, 1, 1);
    fs->addWidget(Label_FS1, 2, 0);
    fs->addWidget(CB_FS1, 2, 1);
    fs->addWidget(Label_FS2, 3, 0);
    fs->addWidget(CB_FS2, 3, 1);

    GB_Fi = new QGroupBox("Noise Filter Value", this);
    GB_Fi->setObjectName("GB_Fi");
    auto* fi = new QVBoxLayout(GB_Fi);
    CB_Fi_Automatic = new QCheckBox("(Automatic)", GB_Fi);
    CB_Fi_Automatic->setObjectName("CB_Fi_Automatic");
    CB_Fi = new QComboBox(GB_Fi);
    CB_Fi->setObjectName("CB_Fi");
    for (const char* label : gain_filter::Filter_Labels)
        CB_Fi->addItem(label);
    fi->addWidget(CB_Fi_Automatic);
    fi->addWidget(CB_Fi);

    RG_Channel = new QGroupBox("Select the Channel", this);
    RG_Channel->setObjectName("RG_Channel");
    auto* channels = new QHBoxLayout(RG_Channel);
    RB_Channel1 = new QRadioButton("Channel 1", RG_Channel);
    RB_Channel1->setObjectName("RB_Channel1");
    RB_Channel2 = new QRadioButton("Channel 2", RG_Channel);
    RB_Channel2->setObjectName("RB_Channel2");
    RB_Channel1->setChecked(true);
    channels->addWidget(RB_Channel1);
    channels->addWidget(RB_Channel2);
    // The button ids 0 and 1 match the values Channel returns and the channel numbers that
    // channel_record takes.
    channel_group_ = new QButtonGroup(this);
    channel_group_->addButton(RB_Channel1, 0);
    channel_group_->addButton(RB_Channel2, 1);

    auto* buttons = new QHBoxLayout;
    SBApply = new QPushButton("Apply", this);
    SBApply->setObjectName("SBApply");
    SBExit = new QPushButton("Exit", this);
    SBExit->setObjectName("SBExit");
    HelpBitBtn4 = new QPushButton("Help", this);
    HelpBitBtn4->setObjectName("HelpBitBtn4");
    // With autoDefault off, none of the three becomes the default button when it has focus.
    for (QPushButton* b : {SBApply, SBExit, HelpBitBtn4}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GB_FS);
    layout->addWidget(GB_Fi);
    layout->addWidget(RG_Channel);
    layout->addLayout(buttons);

    // The lists start with the standard choices, matching the initial value of lists_.
    fill_gain_lists(Gain_Lists::Standard);
    // toggled: the showing step loads both boxes and their handlers must follow.
    connect(CB_FS_Automatic, &QCheckBox::toggled, this, &TFiFsF::CB_FS_AutomaticClick);
    connect(CB_Fi_Automatic, &QCheckBox::toggled, this, &TFiFsF::CB_Fi_AutomaticClick);
    // idClicked fires only on a user click, not on the setChecked calls in FormShow, so loading a
    // record never reruns FormShow.
    connect(channel_group_, &QButtonGroup::idClicked, this, &TFiFsF::RG_ChannelClick);
    connect(SBApply, &QPushButton::clicked, this, &TFiFsF::SBApplyClick);
    connect(SBExit, &QPushButton::clicked, this, &TFiFsF::SBExitClick);

    FormCreate();
    instance = this;
    // Showing the gain dialog through the hook always opens this instance modally.
    Para_Hooks().Show_Gain_Filter_Dialog = [this] { Ui().show_modal(*this); };
}

TFiFsF::~TFiFsF() {
    // Only the registered instance clears the pointer and the hook, so destroying any other TFiFsF
    // leaves them in place.
    if (instance == this) {
        instance = nullptr;
        Para_Hooks().Show_Gain_Filter_Dialog = nullptr;
    }
}

TFiFsF* TFiFsF::Instance() {
    return instance;
}

void TFiFsF::FormCreate() {
    HelpBitBtn4->hide();
}

int TFiFsF::Channel() const {
    return RB_Channel2->isChecked() ? 1 : 0;
}

// The gain-1 list holds the seven gain-1 choices (the first seven full-scale labels; the
// tables have no manual entry for "10 nA" and "1 nA"), or the three high-current ranges; the
// gain-2 list the three factors, or "x 1" alone.
void TFiFsF::fill_gain_lists(Gain_Lists kind) {
    lists_ = kind;
    // Blocking signals keeps the clear and refill from reaching change handlers; both lists end at
    // index 0.
    const QSignalBlocker block1(CB_FS1), block2(CB_FS2);
    CB_FS1->clear();
    CB_FS2->clear();
    if (kind == Gain_Lists::High_Current) {
        for (const char* label : golb::HCB9_FS_Labels)
            CB_FS1->addItem(label);
        // The high-current gain-2 list holds only the third factor, so its index is always 0.
        CB_FS2->addItem(gain_filter::Gain2_Choices[2].Label);
    } else {
        for (const auto& choice : gain_filter::Gain1_Choices)
            CB_FS1->addItem(choice.Label);
        for (const auto& choice : gain_filter::Gain2_Choices)
            CB_FS2->addItem(choice.Label);
    }
    CB_FS1->setCurrentIndex(0);
    CB_FS2->setCurrentIndex(0);
}

Gain_Filter_Cap* TFiFsF::shown_record(Exp_Data& w) {
    // A one-channel window always uses channel 0, whatever the radio buttons show.
    return channel_record(w, two_channels(w) ? Channel() : 0);
}

void TFiFsF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // FormShow runs only when Opens reports true for this show event.
    if (Opens(event)) FormShow();
}

void TFiFsF::FormShow() {
    Exp_Data* w = active_window();
    // The caption is named even with no window, using slot −1.
    Name_Window_In_Caption(this, w ? w->Slot : -1);
    if (!w) return;
    const int tech = w->EXParameters.Tech;
    // 1. The gain lists of the window's current ranges; kept in step for every technique.
    const Gain_Lists needed =
        technique::has(tech, technique::HCB9) && w->EXParameters.HCB9_Flag == 1
            ? Gain_Lists::High_Current
            : Gain_Lists::Standard;
    // The lists are refilled only when their kind changes, which avoids needless resets to index
    // 0.
    if (needed != lists_) fill_gain_lists(needed);
    // 2. The channel.
    if (!switching_channel_) {
        const bool two = two_channels(*w);
        RG_Channel->setEnabled(two);
        // Channel_View is read modulo 2, so 3 selects Channel 2 and 2 selects Channel 1.
        const int channel = two ? w->EXParameters.Channel_View % 2 : 0;
        (channel == 1 ? RB_Channel2 : RB_Channel1)->setChecked(true);
        CB_FS_Automatic->setFocus();
    }
    // 3. and 4. The record shown.
    Gain_Filter_Cap* r = shown_record(*w);
    // Without a record, the lists and boxes keep what they showed before.
    if (!r) return;
    Label1->setText(To_Q(r->FS_Label));
    select_clamped(CB_FS1, r->Gain1_Index);
    select_clamped(CB_FS2, r->Gain2_Index);
    // The enabled states are set here as well as by the toggled handlers, because setChecked emits
    // nothing when the box already has that state.
    CB_FS1->setEnabled(!r->Auto_FS);
    CB_FS2->setEnabled(!r->Auto_FS);
    CB_FS_Automatic->setChecked(r->Auto_FS);
    CB_Fi->setEnabled(!r->Auto_Filter);
    CB_Fi_Automatic->setChecked(r->Auto_Filter);
    select_clamped(CB_Fi, r->Filter_Index);
}

void TFiFsF::CB_FS_AutomaticClick() {
    const bool manual = !CB_FS_Automatic->isChecked();
    CB_FS1->setEnabled(manual);
    CB_FS2->setEnabled(manual);
}

void TFiFsF::CB_Fi_AutomaticClick() {
    CB_Fi->setEnabled(!CB_Fi_Automatic->isChecked());
}

void TFiFsF::RG_ChannelClick() {
    // The flag is set only for the duration of FormShow, which reads it in step 2.
    switching_channel_ = true;
    FormShow();
    switching_channel_ = false;
}

void TFiFsF::Set_Gains_val(Gain_Filter_Cap& record, bool automatic, int fs_index, int gain1_choice,
                           int gain2_choice) {
    // Nothing happens without an active window; otherwise the window's FS_Value is passed to the
    // core routine.
    if (Exp_Data* w = active_window())
        ::Set_Gains_val(record, w->FS_Value, automatic, fs_index, gain1_choice, gain2_choice);
}

void TFiFsF::Set_Gains_val_HCB9(Gain_Filter_Cap& record, bool automatic, int fs_index,
                                int gain1_choice, int gain2_choice) {
    if (Exp_Data* w = active_window())
        ::Set_Gains_val_HCB9(record, w->FS_Value, automatic, fs_index, gain1_choice, gain2_choice);
}

void TFiFsF::Set_Filter_Val(Gain_Filter_Cap& record, bool automatic, int index) {
    // The core routine's returned index is shown in CB_Fi, clamped to the list.
    if (Exp_Data* w = active_window())
        select_clamped(CB_Fi, ::Set_Filter_Val(*w, record, automatic, index));
}

void TFiFsF::SBApplyClick() {
    Exp_Data* w = active_window();
    if (!w) return;
    const int tech = w->EXParameters.Tech;
    // Techniques without Sends_Gains are ignored, and so is the case of no window or a declined
    // data-loss prompt.
    if (!served(tech)) return;
    // The re-applied parameters hide the window's data: ask to save it first.
    if (!Confirm_Data_Loss(*w)) return;
    // 1. The channel.
    if (two_channels(*w)) w->EXParameters.Channel_View = static_cast<int16_t>(Channel());
    // 2. Filter and gains of the record.
    Gain_Filter_Cap* r = shown_record(*w);
    if (!r) return;
    // The filter is set before the gains, from the tick box and list as they stand.
    Set_Filter_Val(*r, CB_Fi_Automatic->isChecked(), CB_Fi->currentIndex());
    const bool automatic = CB_FS_Automatic->isChecked();
    // The high-current path depends on the global HCB9_Setting and passes the CB_FS1 index as both
    // the full-scale index and the gain-1 choice. The other path keeps the record's own FS_Index.
    if (technique::has(tech, technique::HCB9) && G().HCB9_Setting == 1)
        Set_Gains_val_HCB9(*r, automatic, CB_FS1->currentIndex(), CB_FS1->currentIndex(),
                           CB_FS2->currentIndex());
    else
        Set_Gains_val(*r, automatic, r->FS_Index, CB_FS1->currentIndex(), CB_FS2->currentIndex());
    // 3. The technique dialog is refilled from the record and applied again.
    if (TPara_Dialog* dialog = TPara_Dialog::Of(tech)) {
        // FormShow comes first so the technique dialog shows the changed record before its apply
        // step runs.
        dialog->FormShow();
        dialog->SBApplyClick();
    }
    // 4.
    Label1->setText(To_Q(r->FS_Label));
}

void TFiFsF::SBExitClick() {
    // Closing only hides the dialog; the record is changed only by Apply.
    close();
}
