/*
 * Builds the Multi-Channel Chronoamperometry dialog on TStep_Para_Dialog. It has three potentials
 * and two step times for channel 1, the step lists with their time unit, a full-scale list and
 * potential for channel 2, a four-item start-mode group and an incubation time. The chosen mode
 * drives the quiet-time and incubation edits through RG1Click. It is stored in three record fields
 * and read back by a fixed priority. Loading handles the mode after the quiet time, so the mode's
 * handler has the last word on that edit.
 */
#include "techniques/TMCCA_ParaF.h"

#include "records/golb_var.h"
#include "techniques/step_run_data.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TMCCA_ParaF::TMCCA_ParaF(QWidget* parent) : TStep_Para_Dialog(parent) {
    setObjectName("TMCCA_ParaF");
    setWindowTitle("Multi-Channel Chronoamperometry Parameters");

    auto* grid = new QGridLayout;
    EdMCCAE0 = Add_Edit(grid, 0, "EdMCCAE0", "Initial Potential (mV)", &Label_EdMCCAE0);
    EdMCCAE1 = Add_Edit(grid, 1, "EdMCCAE1", "First Step E (mV)", &Label_EdMCCAE1);
    EdMCCAE2 = Add_Edit(grid, 2, "EdMCCAE2", "Second Step E (mV)", &Label_EdMCCAE2);
    EdMCCAT1 = Add_Edit(grid, 3, "EdMCCAT1", "First Step Time", &Label_EdMCCAT1);
    EdMCCAT2 = Add_Edit(grid, 4, "EdMCCAT2", "Second Step Time", &Label_EdMCCAT2);
    Add_Step_Lists(grid, 5, "CBMCCATunit");
    CBMCCATunit = Time_Unit_Box;
    Add_Quiet_Time(grid, 8, "QuiteTime");
    // The last argument picks the full-scale list: 0 here for channel 1, 1 further down for
    // channel 2.
    Add_Full_Scale_List(grid, 9, 0);
    Label_Channel2 = new QLabel("Channel 2:", this);
    Label_Channel2->setObjectName("Label_Channel2");
    grid->addWidget(Label_Channel2, 10, 0, 1, 2);
    CB_C2SameE1 = new QCheckBox("Potential Scan Same as Channel 1 ", this);
    CB_C2SameE1->setObjectName("CB_C2SameE1");
    grid->addWidget(CB_C2SameE1, 11, 0, 1, 2);
    EDMCCA_C2E = Add_Edit(grid, 12, "EDMCCA_C2E", "Applied Potential (mV)", &Label_EDMCCA_C2E);
    Add_Full_Scale_List(grid, 13, 1);

    RG1 = new QGroupBox("Select One", this);
    RG1->setObjectName("RG1");
    RG1_Items = new QButtonGroup(this);
    auto* items = new QVBoxLayout(RG1);
    const char* const texts[] = {"Normal", "Fast External Start",
                                 "Apply Open Circuit  Potential for IE", "Run - External Trigger "};
    // Each button's id is its index in texts, and RG1_Index and Set_RG1_Index rely on that id.
    for (int i = 0; i < 4; ++i) {
        auto* item = new QRadioButton(texts[i], RG1);
        item->setObjectName(QString("RG1_%1").arg(i));
        RG1_Items->addButton(item, i);
        items->addWidget(item);
    }
    grid->addWidget(RG1, 14, 0, 1, 2);
    Ed_Incu_Time =
        Add_Edit(grid, 15, "Ed_Incu_Time", "Incubation Time (mSec):", &Label_Ed_Incu_Time);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(Add_Buttons(true, true, true, false));

    // T1_Edit and T2_Edit tell the step base which edits hold the two step times; Step_Times_Of
    // names the matching fields.
    T1_Edit = EdMCCAT1;
    T2_Edit = EdMCCAT2;
    table_.Tech = golb::Tech_MCCA;
    table_.Edits = {
        {EdMCCAE0, Label_EdMCCAE0, Field(&Exp_Data::MCCAParameters, &MCCAParameters::E_Start),
         Potential},
        {EdMCCAE1, Label_EdMCCAE1, Field(&Exp_Data::MCCAParameters, &MCCAParameters::E_Step1),
         Potential},
        {EdMCCAE2, Label_EdMCCAE2, Field(&Exp_Data::MCCAParameters, &MCCAParameters::E_Step2),
         Potential},
        {EdMCCAT1, Label_EdMCCAT1, Field(&Exp_Data::MCCAParameters, &MCCAParameters::T1),
         Step_Time},
        {EdMCCAT2, Label_EdMCCAT2, Field(&Exp_Data::MCCAParameters, &MCCAParameters::T2),
         Step_Time},
        {EDMCCA_C2E, Label_EDMCCA_C2E, Field(&Exp_Data::MCCAParameters, &MCCAParameters::E_Ch2),
         Potential},
        {Ed_Incu_Time, Label_Ed_Incu_Time,
         Field(&Exp_Data::EXParameters, &EXParameters::Incubation_Time), Incubation},
    };
    table_.Quiet_Time_Kind = Quiet_Time;
    table_.Check_Order = {EdMCCAE0, EdMCCAE1,  EdMCCAE2,   EdMCCAT1,
                          EdMCCAT2, QuiteTime, EDMCCA_C2E, Ed_Incu_Time};
    Set_Step_Kinds();
    table_.Focus_Edit = EdMCCAE0;
    // Storing goes edits, extras, full scale, then quiet time; the load order below differs on
    // purpose.
    table_.Store_Order = {Step::Edits, Step::Extra, Step::Full_Scale, Step::Quiet_Time};
    // The quiet time before "Select One": with "Fast External Start" its click shows 0 in
    // the disabled edit, and a stored quiet time must not come back into it.
    table_.Load_Order = {Step::Edits, Step::Full_Scale, Step::Quiet_Time, Step::Extra,
                         Step::Common};

    connect(CB_C2SameE1, &QCheckBox::toggled, this, &TMCCA_ParaF::CB_C2SameE1Click);
    // idToggled fires both for the button turned off and for the one turned on. Acting only on the
    // one turned on makes RG1Click run once per change.
    connect(RG1_Items, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) RG1Click();
    });
    FormCreate();
    Register();
}

void TMCCA_ParaF::FormCreate() {
    HelpBitBtn4->hide();
    // The points list starts on index 2.
    CB_MdataPoints->setCurrentIndex(2);
    Set_RG1_Index(0);
    // RG1Click is also called directly, so the edits match Normal even when checking the button
    // emits nothing.
    RG1Click();
}

// With no button checked, checkedId is −1, which becomes 0 (Normal).
int TMCCA_ParaF::RG1_Index() const {
    return std::max(RG1_Items->checkedId(), 0);
}

// An index outside 0..3 has no button, so nothing changes.
void TMCCA_ParaF::Set_RG1_Index(int index) {
    if (QAbstractButton* item = RG1_Items->button(index)) item->setChecked(true);
}

// Mode 1 (Fast External Start) zeroes and disables the quiet time and shows the incubation edit.
// Any other mode re-enables the quiet time, leaving its text as it was, and hides the incubation
// edit.
void TMCCA_ParaF::RG1Click() {
    const bool fast = RG1_Index() == 1;
    if (fast) QuiteTime->setText("0");
    QuiteTime->setEnabled(!fast);
    Label_QuiteTime->setEnabled(!fast);
    Ed_Incu_Time->setVisible(fast);
    Label_Ed_Incu_Time->setVisible(fast);
}

// Ticking zeroes and disables channel 2's potential. Unticking re-enables the edit with the 0
// still in it.
void TMCCA_ParaF::CB_C2SameE1Click() {
    const bool same = CB_C2SameE1->isChecked();
    EDMCCA_C2E->setEnabled(!same);
    Label_EDMCCA_C2E->setEnabled(!same);
    if (same) EDMCCA_C2E->setText("0");
}

TStep_Para_Dialog::Step_Time_Fields TMCCA_ParaF::Step_Times_Of(Exp_Data& w) {
    MCCAParameters& r = w.MCCAParameters;
    return {&r.T1, &r.T2, r.Time_Unit};
}

// Later tests override earlier ones. Ext_Trigger_Mode 1 gives item 1 even when Use_OCP is 1 and
// Ext_Trigger is set, and Ext_Trigger outranks Use_OCP.
void TMCCA_ParaF::Values_to_Label_Extra(Exp_Data& w) {
    const MCCAParameters& r = w.MCCAParameters;
    Load_Step_Lists(r.Time_Unit, r.Points_Choice, r.Interval_Index);
    CB_C2SameE1->setChecked(r.Ch2_Same == 1);
    int item = 0;
    if (w.EXParameters.Use_OCP == 1) item = 2;
    if (w.EXParameters.Ext_Trigger) item = 3;
    if (r.Ext_Trigger_Mode == 1) item = 1;
    Set_RG1_Index(item);
    RG1Click();
    ::Set_Ylabels_and_FSR1(w);
}

// Each item sets exactly one of the three fields, so a store followed by a load returns the same
// item, from 0 (all clear) through 3.
void TMCCA_ParaF::Label_to_Values_Extra(Exp_Data& w) {
    MCCAParameters& r = w.MCCAParameters;
    r.Time_Unit = Unit_Choice();
    r.Points_Choice = Points_Choice();
    r.Ch2_Same = CB_C2SameE1->isChecked() ? 1 : 0;
    const int item = RG1_Index();
    r.Ext_Trigger_Mode = item == 1 ? 1 : 0;
    w.EXParameters.Use_OCP = item == 2 ? 1 : 0;
    w.EXParameters.Ext_Trigger = item == 3;
}

// Acts on the dialog's window if there is one. The :: is needed because this member hides the free
// function.
void TMCCA_ParaF::Set_Ylabels_and_FSR1() {
    if (Exp_Data* w = Window()) ::Set_Ylabels_and_FSR1(*w);
}

void TMCCA_ParaF::Record_Derivations(Exp_Data& w) {
    ::Set_Ylabels_and_FSR1(w);
}
