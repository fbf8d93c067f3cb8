/*
 * Builds the square wave voltammetry dialog, the same staircase as TSWSV_ParaF but without the
 * deposition step. Edits for initial, final and step potential, amplitude and frequency sit above
 * the shared controls from TStaircase_Dialog helpers. staircase_ points at SWParameters fields,
 * with SW_Frequency as the timing value and Keep_Peak_Width set. table_ binds each edit and label
 * to its field, a Kind and a range. FormCreate and Register are called at the end of the
 * constructor.
 */
#include "techniques/TSW_ParaF.h"

#include "records/golb_var.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Kind values pair entries of table_.Edits with their ranges in table_.Kinds; both potential edits
// share Potential.
enum Kind { Potential = 1, Quiet_Time = 2, Step_Potential = 3, Amplitude = 4, Frequency = 5 };

} // namespace

TSW_ParaF::TSW_ParaF(QWidget* parent) : TStaircase_Dialog(parent) {
    setObjectName("TSW_ParaF");
    setWindowTitle("Square Wave Voltammetry Parameters");

    auto* grid = new QGridLayout;
    EdSWEi = Add_Edit(grid, 0, "EdSWEi", "Initial Potential (mV)", &Label_EdSWEi);
    EdSWEf = Add_Edit(grid, 1, "EdSWEf", "Final Potential (mV)", &Label_EdSWEf);
    EdSWEs = Add_Edit(grid, 2, "EdSWEs", "Step E (mV)", &Label_EdSWEs);
    EdSWa = Add_Edit(grid, 3, "EdSWa", "S.W. Amplitude (mV)", &Label_EdSWa);
    EdSWf = Add_Edit(grid, 4, "EdSWf", "S.W. Frequency (Hz)", &Label_EdSWf);
    Add_Quiet_Time(grid, 5, "QuiteTime");
    Add_Full_Scale_List(grid, 6);
    Add_Sample_Period_Boxes(grid, 7, 1, 50);
    Add_Common_Boxes(grid, 8, true, true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(Add_Buttons(true, true, true, true));

    staircase_.Timing_Family = Family::Square_Wave;
    staircase_.E_Initial = Of(&Exp_Data::SWParameters, &SWParameters::E_Initial);
    staircase_.E_Final = Of(&Exp_Data::SWParameters, &SWParameters::E_Final);
    staircase_.E_Final_Edit = EdSWEf;
    staircase_.Step_Edit = EdSWEs;
    staircase_.Step_E = Of(&Exp_Data::SWParameters, &SWParameters::Step_E);
    staircase_.Sample_Period = Of(&Exp_Data::SWParameters, &SWParameters::Sample_Period);
    staircase_.Timing = Of(&Exp_Data::SWParameters, &SWParameters::SW_Frequency);
    // No Period is assigned here, unlike the SCP dialog, where Period copies Timing.
    staircase_.Keep_Peak_Width = true;

    table_.Tech = golb::Tech_SW;
    table_.Edits = {
        {EdSWEi, Label_EdSWEi, Field(&Exp_Data::SWParameters, &SWParameters::E_Initial), Potential},
        {EdSWEf, Label_EdSWEf, Field(&Exp_Data::SWParameters, &SWParameters::E_Final), Potential},
        {EdSWEs, Label_EdSWEs, Step_Field(), Step_Potential},
        {EdSWa, Label_EdSWa, Field(&Exp_Data::SWParameters, &SWParameters::SW_Amplitude),
         Amplitude},
        {EdSWf, Label_EdSWf, Field(&Exp_Data::SWParameters, &SWParameters::SW_Frequency),
         Frequency},
    };
    table_.Quiet_Time_Kind = Quiet_Time;
    table_.Quiet_Blank_Is_Zero = true;
    // Quiet time is checked after the two potentials and before step, amplitude and frequency,
    // which differs from the order of table_.Edits.
    table_.Check_Order = {EdSWEi, EdSWEf, QuiteTime, EdSWEs, EdSWa, EdSWf};
    // Amplitude and frequency use fixed ranges rather than para_check helpers. For example, an
    // amplitude of 300 mV lies outside 1 to 250, the range that carries the amplitude message.
    table_.Kinds = {
        {Potential, para_check::Potential_Range()},
        {Quiet_Time, para_check::Quiet_Time_Range()},
        {Step_Potential, Step_Range()},
        {Amplitude, {1, 250, "Error: S.W. Amplitude range: 1 to 250 mV", "", ""}},
        {Frequency, {1, 2000, "Error: Frequency range: 1 to 2000 Hz", "", ""}},
    };
    table_.Focus_Edit = EdSWEi;

    FormCreate();
    Register();
}

// Called from the constructor once the button row exists, since it uses HelpBitBtn4 without a null
// check.
void TSW_ParaF::FormCreate() {
    HelpBitBtn4->hide();
}
