/*
 * Builds the Differential Pulse Stripping Voltammetry dialog on TStaircase_Dialog. staircase_
 * tells the base where the potentials, step, sample period, pulse width and pulse period sit in
 * DPSVParameters, for the pulse timing family. table_ maps eight edits to their fields and kinds.
 * The deposition time alone is stored in EXParameters.
 */
#include "techniques/TDPSV_ParaF.h"

#include "records/golb_var.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The keys for table_.Kinds and Current_Kinds. Quiet time and deposition time share Time.
enum Kind { Potential = 1, Time = 2, Step_Potential = 3, Amplitude = 4, Width = 5, Period = 6 };

} // namespace

TDPSV_ParaF::TDPSV_ParaF(QWidget* parent) : TStaircase_Dialog(parent) {
    setObjectName("TDPSV_ParaF");
    setWindowTitle("Differential Pulse Stripping Voltammetry Parameters");

    auto* grid = new QGridLayout;
    EdDPSVde = Add_Edit(grid, 0, "EdDPSVde", "Deposition E (mV)", &Label_EdDPSVde);
    Ed_dp_time = Add_Edit(grid, 1, "Ed_dp_time", "Deposition Time (Sec)", &Label_Ed_dp_time);
    EdDPEi = Add_Edit(grid, 2, "EdDPEi", "Initial Potential (mV)", &Label_EdDPEi);
    EdDPEf = Add_Edit(grid, 3, "EdDPEf", "Final Potential (mV)", &Label_EdDPEf);
    EdDPEs = Add_Edit(grid, 4, "EdDPEs", "Step E (mV)", &Label_EdDPEs);
    EdDPa = Add_Edit(grid, 5, "EdDPa", "Pulse Amplitude (mV)", &Label_EdDPa);
    EdDPPW = Add_Edit(grid, 6, "EdDPPW", "Pulse Width (ms)", &Label_EdDPPW);
    EdDPPP = Add_Edit(grid, 7, "EdDPPP", "Pulse Period (ms)", &Label_EdDPPP);
    LBDPSr = Add_Scan_Rate_Label(grid, 8, "LBDPSr");
    Add_Quiet_Time(grid, 9, "QuiteTime");
    Add_Full_Scale_List(grid, 10);
    // Rows 11 to 14 hold the sample boxes and the deposition group, so the common boxes start at
    // row 15.
    Add_Sample_Period_Boxes(grid, 11, 2, 50);
    // The group is given the deposition edit and label, and the initial-potential edit.
    Add_Deposition_Group(grid, 12, EdDPSVde, Label_EdDPSVde, EdDPEi);
    Add_Common_Boxes(grid, 15, true, true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(Add_Buttons(true, true, true, true));

    staircase_.Timing_Family = Family::Pulse;
    staircase_.E_Initial = Of(&Exp_Data::DPSVParameters, &DPSVParameters::E_Initial);
    staircase_.E_Final = Of(&Exp_Data::DPSVParameters, &DPSVParameters::E_Final);
    staircase_.E_Final_Edit = EdDPEf;
    staircase_.Step_Edit = EdDPEs;
    staircase_.Step_E = Of(&Exp_Data::DPSVParameters, &DPSVParameters::Step_E);
    staircase_.Sample_Period = Of(&Exp_Data::DPSVParameters, &DPSVParameters::Sample_Period);
    // The pulse width is the timing value the staircase base works with, and the pulse period is
    // its period.
    staircase_.Timing = Of(&Exp_Data::DPSVParameters, &DPSVParameters::Pulse_Width);
    staircase_.Period = Of(&Exp_Data::DPSVParameters, &DPSVParameters::Pulse_Period);

    table_.Tech = golb::Tech_DPSV;
    table_.Edits = {
        {EdDPEi, Label_EdDPEi, Field(&Exp_Data::DPSVParameters, &DPSVParameters::E_Initial),
         Potential},
        {EdDPEf, Label_EdDPEf, Field(&Exp_Data::DPSVParameters, &DPSVParameters::E_Final),
         Potential},
        {EdDPSVde, Label_EdDPSVde, Field(&Exp_Data::DPSVParameters, &DPSVParameters::E_Dep),
         Potential},
        {Ed_dp_time, Label_Ed_dp_time, Field(&Exp_Data::EXParameters, &EXParameters::Dep_Time),
         Time},
        {EdDPEs, Label_EdDPEs, Step_Field(), Step_Potential},
        {EdDPa, Label_EdDPa, Field(&Exp_Data::DPSVParameters, &DPSVParameters::Pulse_Amplitude),
         Amplitude},
        {EdDPPW, Label_EdDPPW, Field(&Exp_Data::DPSVParameters, &DPSVParameters::Pulse_Width),
         Width},
        {EdDPPP, Label_EdDPPP, Field(&Exp_Data::DPSVParameters, &DPSVParameters::Pulse_Period),
         Period},
    };
    // The quiet-time edit uses the same Time range as the deposition time.
    table_.Quiet_Time_Kind = Time;
    table_.Check_Order = {EdDPEi, EdDPEf, EdDPSVde, QuiteTime, Ed_dp_time,
                          EdDPEs, EdDPa,  EdDPPW,   EdDPPP};
    // The amplitude may be negative, -250 to 250 mV. The width is 3 to 1000 ms, and the step range
    // comes from the staircase base.
    table_.Kinds = {
        {Potential, para_check::Potential_Range()},
        {Time, para_check::Time_Range()},
        {Step_Potential, Step_Range()},
        {Amplitude, {-250, 250, "Error: D.P. Amplitude range: -250 to 250 mV", "", ""}},
        {Width, {3, 1000, "Error: Pulse Width range: 3 to 1000 mSec", "", ""}},
    };
    // No type list: the voltammetry limits.
    table_.Current_Kinds[Period] =
        Period_Kind(4, "Pulse Period", "Error: Pulse Period upper limit : 6550 mSec");

    // Runs after both tables are set and before Register.
    FormCreate();
    Register();
}

// The open-circuit box is hidden: Use_OCP passes through it unchanged.
void TDPSV_ParaF::FormCreate() {
    HelpBitBtn4->hide();
    CBResE->hide();
}
