/*
 * Builds the sampled current polarography dialog. The constructor lays out edits for initial,
 * final and step potential and step width, and adds shared controls through TStaircase_Dialog
 * helpers. It then fills two descriptions the base class works from. staircase_ points at the
 * SCPParameters fields that define the staircase. table_ binds each edit and label to its field, a
 * Kind and a range. FormCreate and Register are called last, once both descriptions are complete.
 */
#include "techniques/TSCP_ParaF.h"

#include "records/golb_var.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Kind numbers link entries of table_.Edits to their range entries in table_.Kinds or
// table_.Current_Kinds. Step_Width = 6 has no Kinds entry and takes its range from Current_Kinds
// instead.
enum Kind { Potential = 1, Quiet_Time = 2, Step_Potential = 3, Step_Width = 6 };

} // namespace

TSCP_ParaF::TSCP_ParaF(QWidget* parent) : TStaircase_Dialog(parent) {
    setObjectName("TSCP_ParaF");
    setWindowTitle("Sampled Current Polarography Parameters");

    auto* grid = new QGridLayout;
    EdSCPEi = Add_Edit(grid, 0, "EdSCPEi", "Initial Potential (mV)", &Label_EdSCPEi);
    EdSCPEf = Add_Edit(grid, 1, "EdSCPEf", "Final Potential (mV)", &Label_EdSCPEf);
    EdSCPEs = Add_Edit(grid, 2, "EdSCPEs", "Step E (mV)", &Label_EdSCPEs);
    EdSCPSw = Add_Edit(grid, 3, "EdSCPSw", "Step Width (ms)", &Label_EdSCPSw);
    LBSCPSr = Add_Scan_Rate_Label(grid, 4, "LBSCPSr");
    CB_SCPType = Add_Type_List(grid, 5, "CB_SCPType", "Pulse - Type");
    Add_Quiet_Time(grid, 6, "QuiteTime");
    Add_Full_Scale_List(grid, 7);
    Add_Sample_Period_Boxes(grid, 8, 2, 50);
    Add_Common_Boxes(grid, 9, true, true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(Add_Buttons(true, true, true, true));

    staircase_.Timing_Family = Family::Pulse;
    staircase_.E_Initial = Of(&Exp_Data::SCPParameters, &SCPParameters::E_Initial);
    staircase_.E_Final = Of(&Exp_Data::SCPParameters, &SCPParameters::E_Final);
    staircase_.E_Final_Edit = EdSCPEf;
    staircase_.Step_Edit = EdSCPEs;
    staircase_.Step_E = Of(&Exp_Data::SCPParameters, &SCPParameters::Step_E);
    staircase_.Sample_Period = Of(&Exp_Data::SCPParameters, &SCPParameters::Sample_Period);
    staircase_.Timing = Of(&Exp_Data::SCPParameters, &SCPParameters::Step_Width);
    // Step_Width serves as both Timing and Period, so the one edit EdSCPSw sets both values for
    // the pulse family.
    staircase_.Period = staircase_.Timing;
    staircase_.Type = Of(&Exp_Data::SCPParameters, &SCPParameters::SCP_Type);

    table_.Tech = golb::Tech_SCP;
    table_.Edits = {
        {EdSCPEi, Label_EdSCPEi, Field(&Exp_Data::SCPParameters, &SCPParameters::E_Initial),
         Potential},
        {EdSCPEf, Label_EdSCPEf, Field(&Exp_Data::SCPParameters, &SCPParameters::E_Final),
         Potential},
        {EdSCPEs, Label_EdSCPEs, Step_Field(), Step_Potential},
        {EdSCPSw, Label_EdSCPSw, Field(&Exp_Data::SCPParameters, &SCPParameters::Step_Width),
         Step_Width},
    };
    table_.Quiet_Time_Kind = Quiet_Time;
    table_.Quiet_Blank_Is_Zero = true;
    // Quiet time is checked between the final potential and the step, not in the order that
    // table_.Edits lists the edits.
    table_.Check_Order = {EdSCPEi, EdSCPEf, QuiteTime, EdSCPEs, EdSCPSw};
    table_.Kinds = {
        {Potential, para_check::Potential_Range()},
        {Quiet_Time, para_check::Quiet_Time_Range()},
        {Step_Potential, Step_Range()},
    };
    // Step width gets its range from Period_Kind rather than a fixed Kinds entry; its message
    // gives the upper limit as 6550 ms.
    table_.Current_Kinds[Step_Width] =
        Period_Kind(4, "Step width", "Error: Step width upper limit : 6550 mSec");
    table_.Focus_Edit = EdSCPEi;

    // FormCreate uses HelpBitBtn4 directly, so it is called only after Add_Buttons has built the
    // button row.
    FormCreate();
    Register();
}

void TSCP_ParaF::FormCreate() {
    HelpBitBtn4->hide();
}
