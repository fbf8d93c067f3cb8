/*
 * Builds the normal pulse dialog and describes its fields to its two bases. staircase_ tells the
 * staircase base which NPParameters members hold the potentials, step, pulse width, period, type
 * and sample period. table_ tells TPara_Dialog each edit's stored field and range kind, the order
 * of checks and the edit that gets focus first. The pulse width serves both as the timing value
 * and as the width the period rule measures against.
 */
#include "techniques/TNP_ParaF.h"

#include "records/golb_var.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// These numbers key table_.Kinds and table_.Current_Kinds. Period appears only among the current
// kinds.
enum Kind { Potential = 1, Quiet_Time = 2, Step_Potential = 3, Width = 4, Period = 5 };

} // namespace

TNP_ParaF::TNP_ParaF(QWidget* parent) : TStaircase_Dialog(parent) {
    setObjectName("TNP_ParaF");
    setWindowTitle("Normal Pulse Voltammetry/Polarography Parameters");

    auto* grid = new QGridLayout;
    EdNPEi = Add_Edit(grid, 0, "EdNPEi", "Initial Potential (mV)", &Label_EdNPEi);
    EdNPEf = Add_Edit(grid, 1, "EdNPEf", "Final Potential (mV)", &Label_EdNPEf);
    EdNPEs = Add_Edit(grid, 2, "EdNPEs", "Step E (mV)", &Label_EdNPEs);
    EDNPPW = Add_Edit(grid, 3, "EDNPPW", "Pulse Width (ms)", &Label_EDNPPW);
    EDNPPP = Add_Edit(grid, 4, "EDNPPP", "Pulse Period (ms)", &Label_EDNPPP);
    LBNPSr = Add_Scan_Rate_Label(grid, 5, "LBNPSr");
    CB_NPType = Add_Type_List(grid, 6, "CB_NPType", "Normal pulse - Type");
    Add_Quiet_Time(grid, 7, "QuiteTime");
    Add_Full_Scale_List(grid, 8);
    Add_Sample_Period_Boxes(grid, 9, 1, 10);
    Add_Common_Boxes(grid, 10, true, true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(Add_Buttons(true, true, true, true));

    staircase_.Timing_Family = Family::Pulse;
    staircase_.E_Initial = Of(&Exp_Data::NPParameters, &NPParameters::E_Initial);
    staircase_.E_Final = Of(&Exp_Data::NPParameters, &NPParameters::E_Final);
    staircase_.E_Final_Edit = EdNPEf;
    staircase_.Step_Edit = EdNPEs;
    staircase_.Period_Edit = EDNPPP;
    staircase_.Step_E = Of(&Exp_Data::NPParameters, &NPParameters::Step_E);
    staircase_.Sample_Period = Of(&Exp_Data::NPParameters, &NPParameters::Sample_Period);
    staircase_.Timing = Of(&Exp_Data::NPParameters, &NPParameters::Pulse_Width);
    staircase_.Period = Of(&Exp_Data::NPParameters, &NPParameters::Pulse_Period);
    staircase_.Type = Of(&Exp_Data::NPParameters, &NPParameters::NP_Type);
    // The period rule compares the period with the pulse width itself.
    staircase_.Width_for_Period_Rule = staircase_.Timing;

    table_.Tech = golb::Tech_NP;
    table_.Edits = {
        {EdNPEi, Label_EdNPEi, Field(&Exp_Data::NPParameters, &NPParameters::E_Initial), Potential},
        {EdNPEf, Label_EdNPEf, Field(&Exp_Data::NPParameters, &NPParameters::E_Final), Potential},
        {EdNPEs, Label_EdNPEs, Step_Field(), Step_Potential},
        {EDNPPW, Label_EDNPPW, Field(&Exp_Data::NPParameters, &NPParameters::Pulse_Width), Width},
        {EDNPPP, Label_EDNPPP, Field(&Exp_Data::NPParameters, &NPParameters::Pulse_Period), Period},
    };
    table_.Quiet_Time_Kind = Quiet_Time;
    // On store, a blank quiet time, or one that is only "-" or "+", becomes "0" instead of raising
    // a conversion error.
    table_.Quiet_Blank_Is_Zero = true;
    // The checks run in this order, and the first edit that fails takes the focus and ends the
    // checks.
    table_.Check_Order = {EdNPEi, EdNPEf, QuiteTime, EdNPEs, EDNPPW, EDNPPP};
    table_.Kinds = {
        {Potential, para_check::Potential_Range()},
        {Quiet_Time, para_check::Quiet_Time_Range()},
        {Step_Potential, Step_Range()},
        {Width, {3, 2000, "Error: Pulse Width  range: 3 to 2000 mV", "", ""}},
    };
    // Check_Range looks in Current_Kinds before Kinds, so the period's range is rebuilt at every
    // check. Checks from the record skip it as already checked when the value was applied.
    table_.Current_Kinds[Period] =
        Period_Kind(40, "Pulse Period", "Error: Pulse Period Upper Limit is 6550 mSec");
    table_.Focus_Edit = EdNPEi;

    FormCreate();
    Register();
}

void TNP_ParaF::FormCreate() {
    // The help button is hidden.
    HelpBitBtn4->hide();
}
