/*
 * Builds the differential pulse parameter dialog on the staircase base class. The constructor lays
 * out the edits and lists in a grid, then fills staircase_ with the DPParameters fields and edits
 * that the base uses for step and timing. It also fills table_ with the rows that tie each edit to
 * a field and a range kind, together with the check order and the ranges. FormCreate and Register
 * run only after both tables are filled.
 */
#include "techniques/TDP_ParaF.h"

#include "records/golb_var.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each edit row in table_.Edits names one of these kinds, and the kind picks its range from
// table_.Kinds or, for Period, from table_.Current_Kinds.
enum Kind {
    Potential = 1,
    Quiet_Time = 2,
    Step_Potential = 3,
    Amplitude = 4,
    Width = 5,
    Period = 6
};

} // namespace

TDP_ParaF::TDP_ParaF(QWidget* parent) : TStaircase_Dialog(parent) {
    setObjectName("TDP_ParaF");
    setWindowTitle("Differential Pulse Voltammetry/Polarography Parameters");

    auto* grid = new QGridLayout;
    EdDPEi = Add_Edit(grid, 0, "EdDPEi", "Initial Potential (mV)", &Label_EdDPEi);
    EdDPEf = Add_Edit(grid, 1, "EdDPEf", "Final Potential (mV)", &Label_EdDPEf);
    EdDPEs = Add_Edit(grid, 2, "EdDPEs", "Step E (mV)", &Label_EdDPEs);
    EdDPa = Add_Edit(grid, 3, "EdDPa", "Pulse Amplitude (mV)", &Label_EdDPa);
    EdDPPW = Add_Edit(grid, 4, "EdDPPW", "Pulse Width (ms)", &Label_EdDPPW);
    EdDPPP = Add_Edit(grid, 5, "EdDPPP", "Pulse Period (ms)", &Label_EdDPPP);
    LBDPSr = Add_Scan_Rate_Label(grid, 6, "LBDPSr");
    CB_DPType = Add_Type_List(grid, 7, "CB_DPType", "Pulse - Type");
    Add_Quiet_Time(grid, 8, "QuiteTime");
    Add_Full_Scale_List(grid, 9);
    Add_Sample_Period_Boxes(grid, 10, 2, 50);
    Add_Common_Boxes(grid, 11, true, true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(Add_Buttons(true, true, true, true));

    // The pulse family makes the base read Timing as the pulse width and Period as the pulse
    // period.
    staircase_.Timing_Family = Family::Pulse;
    staircase_.E_Initial = Of(&Exp_Data::DPParameters, &DPParameters::E_Initial);
    staircase_.E_Final = Of(&Exp_Data::DPParameters, &DPParameters::E_Final);
    staircase_.E_Final_Edit = EdDPEf;
    staircase_.Step_Edit = EdDPEs;
    staircase_.Step_E = Of(&Exp_Data::DPParameters, &DPParameters::Step_E);
    staircase_.Sample_Period = Of(&Exp_Data::DPParameters, &DPParameters::Sample_Period);
    staircase_.Timing = Of(&Exp_Data::DPParameters, &DPParameters::Pulse_Width);
    staircase_.Period = Of(&Exp_Data::DPParameters, &DPParameters::Pulse_Period);
    staircase_.Type = Of(&Exp_Data::DPParameters, &DPParameters::DP_Type);

    table_.Tech = golb::Tech_DP;
    table_.Edits = {
        {EdDPEi, Label_EdDPEi, Field(&Exp_Data::DPParameters, &DPParameters::E_Initial), Potential},
        {EdDPEf, Label_EdDPEf, Field(&Exp_Data::DPParameters, &DPParameters::E_Final), Potential},
        {EdDPEs, Label_EdDPEs, Step_Field(), Step_Potential},
        {EdDPa, Label_EdDPa, Field(&Exp_Data::DPParameters, &DPParameters::Pulse_Amplitude),
         Amplitude},
        {EdDPPW, Label_EdDPPW, Field(&Exp_Data::DPParameters, &DPParameters::Pulse_Width), Width},
        {EdDPPP, Label_EdDPPP, Field(&Exp_Data::DPParameters, &DPParameters::Pulse_Period), Period},
    };
    table_.Quiet_Time_Kind = Quiet_Time;
    // The quiet-time edit made by Add_Quiet_Time is handled through these two settings rather than
    // through a row of Edits.
    table_.Quiet_Blank_Is_Zero = true;
    // Tests follow this order, not the grid's: QuiteTime sits at row 8 but is checked third, right
    // after the two potentials.
    table_.Check_Order = {EdDPEi, EdDPEf, QuiteTime, EdDPEs, EdDPa, EdDPPW, EdDPPP};
    table_.Kinds = {
        {Potential, para_check::Potential_Range()},
        {Quiet_Time, para_check::Quiet_Time_Range()},
        {Step_Potential, Step_Range()},
        {Amplitude, {-250, 250, "Error: D.P. Amplitude range: -250 to 250 mV", "", ""}},
        {Width, {3, 1000, "Error: Pulse Width range: 3 to 1000 mSec", "", ""}},
    };
    // Period has no fixed entry in Kinds, so its range comes from this Current_Kinds entry when
    // the check runs.
    table_.Current_Kinds[Period] =
        Period_Kind(4, "Pulse Period", "Error: Pulse Period upper limit : 6550 mSec");
    table_.Focus_Edit = EdDPEi;

    // Register comes last, so the dialog is registered only once its tables are complete.
    FormCreate();
    Register();
}

void TDP_ParaF::FormCreate() {
    HelpBitBtn4->hide();
}
