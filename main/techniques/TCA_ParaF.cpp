/*
 * Builds the chronoamperometry dialog on the step-dialog base. The constructor lays out five
 * edits, the step lists, quiet time, full-scale list and common boxes, then fills table_, which
 * the base uses to load, check and store each edit against CAParameters. The override hooks cover
 * what the table does not: they hand the step times and unit to the base, store the unit and
 * points choices, and derive the Y label from the full-scale index and high-current flag.
 */
#include "techniques/TCA_ParaF.h"

#include "records/golb_var.h"
#include "techniques/cv_run_data.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TCA_ParaF::TCA_ParaF(QWidget* parent) : TStep_Para_Dialog(parent) {
    setObjectName("TCA_ParaF");
    setWindowTitle("Chronoamperometry / Chronocoulometry Parameters");

    auto* grid = new QGridLayout;
    EdCAE0 = Add_Edit(grid, 0, "EdCAE0", "Initial Potential (mV)", &Label_EdCAE0);
    EdCAE1 = Add_Edit(grid, 1, "EdCAE1", "First Step E (mV)", &Label_EdCAE1);
    EdCAE2 = Add_Edit(grid, 2, "EdCAE2", "Second Step E (mV)", &Label_EdCAE2);
    EdCAT1 = Add_Edit(grid, 3, "EdCAT1", "First Step Time", &Label_EdCAT1);
    EdCAT2 = Add_Edit(grid, 4, "EdCAT2", "Second Step Time", &Label_EdCAT2);
    // The step lists take rows 5 to 7, so quiet time follows at row 8. CBCATunit is the base's
    // time-unit list under this dialog's own name.
    Add_Step_Lists(grid, 5, "CBCATunit");
    CBCATunit = Time_Unit_Box;
    Add_Quiet_Time(grid, 8, "QuiteTime");
    Add_Full_Scale_List(grid, 9);
    Add_Common_Boxes(grid, 10, true, true);
    CBResE->setText("Apply Open Circuit  Potential for Initial E");

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(Add_Buttons(true, true, true, true));

    // The base reads the two step-time edits through these pointers.
    T1_Edit = EdCAT1;
    T2_Edit = EdCAT2;
    table_.Tech = golb::Tech_CA;
    table_.Edits = {
        {EdCAE0, Label_EdCAE0, Field(&Exp_Data::CAParameters, &CAParameters::E_Start), Potential},
        {EdCAE1, Label_EdCAE1, Field(&Exp_Data::CAParameters, &CAParameters::E_Step1), Potential},
        {EdCAE2, Label_EdCAE2, Field(&Exp_Data::CAParameters, &CAParameters::E_Step2), Potential},
        {EdCAT1, Label_EdCAT1, Field(&Exp_Data::CAParameters, &CAParameters::T1), Step_Time},
        {EdCAT2, Label_EdCAT2, Field(&Exp_Data::CAParameters, &CAParameters::T2), Step_Time},
    };
    table_.Quiet_Time_Kind = Quiet_Time;
    // Edits are tested in this order, and quiet time is tested last.
    table_.Check_Order = {EdCAE0, EdCAE1, EdCAE2, EdCAT1, EdCAT2, QuiteTime};
    Set_Step_Kinds();
    table_.Focus_Edit = EdCAE0;
    table_.HCB9_List = true;
    table_.HCB9_Gains = true;
    table_.IRC_With_Sequence = true;
    // The unit and points choices are stored before the gains: the automatic filter reads
    // the record as a whole.
    table_.Store_Order = {Step::Edits, Step::Extra, Step::Full_Scale, Step::Quiet_Time,
                          Step::Common};

    FormCreate();
    Register();
}

void TCA_ParaF::FormCreate() {
    HelpBitBtn4->hide();
    HCB9_Listed = 0;
    CB_MdataPoints->setCurrentIndex(2);
}

TStep_Para_Dialog::Step_Time_Fields TCA_ParaF::Step_Times_Of(Exp_Data& w) {
    CAParameters& r = w.CAParameters;
    // These are pointers into the record itself, together with its stored time unit, so the base
    // works on the record's own step times.
    return {&r.T1, &r.T2, r.Time_Unit};
}

void TCA_ParaF::Values_to_Label_Extra(Exp_Data& w) {
    const CAParameters& r = w.CAParameters;
    Load_Step_Lists(r.Time_Unit, r.Points_Choice, r.Interval_Index);
    // The label is recomputed each time a record is shown, so it follows the stored full scale.
    w.Y_Label = CV_Current_Label(w.EXParameters.HCB9_Flag, r.Gain_Filter.FS_Index);
}

void TCA_ParaF::Label_to_Values_Extra(Exp_Data& w) {
    w.CAParameters.Time_Unit = Unit_Choice();
    w.CAParameters.Points_Choice = Points_Choice();
}

void TCA_ParaF::Set_CA_Ylabel() {
    // With no active window, nothing changes.
    if (Exp_Data* w = Window())
        w->Y_Label =
            CV_Current_Label(w->EXParameters.HCB9_Flag, w->CAParameters.Gain_Filter.FS_Index);
}

void TCA_ParaF::Record_Derivations(Exp_Data& w) {
    // This is the same label that loading sets, derived from the stored record alone.
    w.Y_Label = CV_Current_Label(w.EXParameters.HCB9_Flag, w.CAParameters.Gain_Filter.FS_Index);
}
