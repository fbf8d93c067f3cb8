/*
 * Builds the square wave stripping voltammetry dialog. Edits for deposition potential and time sit
 * above the square wave staircase edits. A deposition group is tied to the deposition edit and the
 * initial potential edit. staircase_ points at SWSVParameters fields, with SW_Frequency as the
 * timing value. table_ binds each edit to a field, a Kind and a range. Deposition time is stored
 * in EXParameters rather than SWSVParameters. FormCreate and Register run after both descriptions
 * are filled.
 */
#include "techniques/TSWSV_ParaF.h"

#include "records/golb_var.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each Kind value pairs entries of table_.Edits with one range in table_.Kinds. Several edits can
// share a Kind, as both potentials and the deposition potential share Potential.
enum Kind { Potential = 1, Time = 2, Step_Potential = 3, Amplitude = 4, Frequency = 5 };

} // namespace

TSWSV_ParaF::TSWSV_ParaF(QWidget* parent) : TStaircase_Dialog(parent) {
    setObjectName("TSWSV_ParaF");
    setWindowTitle("Square Wave Stripping Voltammetry Parameters");

    auto* grid = new QGridLayout;
    EdSWSVde = Add_Edit(grid, 0, "EdSWSVde", "Deposition E (mV)", &Label_EdSWSVde);
    Ed_dp_time = Add_Edit(grid, 1, "Ed_dp_time", "Deposition Time (Sec)", &Label_Ed_dp_time);
    EdSWEi = Add_Edit(grid, 2, "EdSWEi", "Initial Potential (mV)", &Label_EdSWEi);
    EdSWEf = Add_Edit(grid, 3, "EdSWEf", "Final Potential (mV)", &Label_EdSWEf);
    EdSWEs = Add_Edit(grid, 4, "EdSWEs", "Step E (mV)", &Label_EdSWEs);
    EdSWa = Add_Edit(grid, 5, "EdSWa", "S.W. Amplitude (mV)", &Label_EdSWa);
    EdSWf = Add_Edit(grid, 6, "EdSWf", "S.W. Frequency (Hz)", &Label_EdSWf);
    Add_Quiet_Time(grid, 7, "QuiteTime");
    Add_Full_Scale_List(grid, 8);
    Add_Sample_Period_Boxes(grid, 9, 1, 50);
    Add_Deposition_Group(grid, 10, EdSWSVde, Label_EdSWSVde, EdSWEi);
    // Common boxes start at row 13, which leaves rows 10 to 12 after the deposition group that
    // begins at row 10.
    Add_Common_Boxes(grid, 13, true, true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(Add_Buttons(true, true, true, true));

    staircase_.Timing_Family = Family::Square_Wave;
    staircase_.E_Initial = Of(&Exp_Data::SWSVParameters, &SWSVParameters::E_Initial);
    staircase_.E_Final = Of(&Exp_Data::SWSVParameters, &SWSVParameters::E_Final);
    staircase_.E_Final_Edit = EdSWEf;
    staircase_.Step_Edit = EdSWEs;
    staircase_.Step_E = Of(&Exp_Data::SWSVParameters, &SWSVParameters::Step_E);
    staircase_.Sample_Period = Of(&Exp_Data::SWSVParameters, &SWSVParameters::Sample_Period);
    staircase_.Timing = Of(&Exp_Data::SWSVParameters, &SWSVParameters::SW_Frequency);
    // No Period is assigned, unlike the SCP dialog, where Period copies Timing.
    staircase_.Keep_Peak_Width = true;

    table_.Tech = golb::Tech_SWSV;
    table_.Edits = {
        {EdSWEi, Label_EdSWEi, Field(&Exp_Data::SWSVParameters, &SWSVParameters::E_Initial),
         Potential},
        {EdSWEf, Label_EdSWEf, Field(&Exp_Data::SWSVParameters, &SWSVParameters::E_Final),
         Potential},
        {EdSWSVde, Label_EdSWSVde, Field(&Exp_Data::SWSVParameters, &SWSVParameters::E_Dep),
         Potential},
        {Ed_dp_time, Label_Ed_dp_time, Field(&Exp_Data::EXParameters, &EXParameters::Dep_Time),
         Time},
        {EdSWEs, Label_EdSWEs, Step_Field(), Step_Potential},
        {EdSWa, Label_EdSWa, Field(&Exp_Data::SWSVParameters, &SWSVParameters::SW_Amplitude),
         Amplitude},
        {EdSWf, Label_EdSWf, Field(&Exp_Data::SWSVParameters, &SWSVParameters::SW_Frequency),
         Frequency},
    };
    // Quiet time shares the Time kind with deposition time, so both use para_check::Time_Range.
    // Quiet_Blank_Is_Zero is left unset here, unlike the SW and SCP dialogs.
    table_.Quiet_Time_Kind = Time;
    table_.Check_Order = {EdSWEi, EdSWEf, EdSWSVde, QuiteTime, Ed_dp_time, EdSWEs, EdSWa, EdSWf};
    // Amplitude and frequency have fixed ranges. For example, 2500 Hz lies outside the 1 to 2000
    // range that carries the frequency message.
    table_.Kinds = {
        {Potential, para_check::Potential_Range()},
        {Time, para_check::Time_Range()},
        {Step_Potential, Step_Range()},
        {Amplitude, {1, 250, "Error: S.W. Amplitude range: 1 to 250 mV", "", ""}},
        {Frequency, {1, 2000, "Error: Frequency range: 1 to 2000 Hz", "", ""}},
    };
    table_.Focus_Edit = EdSWEi;

    FormCreate();
    Register();
}

// The open-circuit box is hidden: Use_OCP passes through it unchanged.
void TSWSV_ParaF::FormCreate() {
    HelpBitBtn4->hide();
    CBResE->hide();
}
