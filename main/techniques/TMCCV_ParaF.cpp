#include "techniques/TMCCV_ParaF.h"

#include "records/golb_var.h"
#include "techniques/cv_run_data.h"
#include "techniques/sweep_run_data.h"
#include "workspace/Qt_Text.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

enum Kind { Potential = 1, Quiet_Time = 2, Scan_Rate = 3, Segments = 4 };

} // namespace

TMCCV_ParaF::TMCCV_ParaF(QWidget* parent) : TPara_Dialog(parent) {
    setObjectName("TMCCV_ParaF");
    setWindowTitle("Multi-Channel Cyclic Voltammetry Parameters");

    auto* grid = new QGridLayout;
    EdMCCVE1 = Add_Edit(grid, 0, "EdMCCVE1", "Initial Potential (mV)", &Label_EdMCCVE1);
    EdMCCVE2 = Add_Edit(grid, 1, "EdMCCVE2", "Switching Potential 1 (mV)", &Label_EdMCCVE2);
    EdMCCVE3 = Add_Edit(grid, 2, "EdMCCVE3", "Switching Potential 2 (mV)", &Label_EdMCCVE3);
    EdMCCVE4 = Add_Edit(grid, 3, "EdMCCVE4", "Final Potential (mV)", &Label_EdMCCVE4);
    EDNS = Add_Edit(grid, 4, "EDNS", "# of Segments ", &Label_EDNS);
    EdMCCVSR = Add_Edit(grid, 5, "EdMCCVSR", "Scan Rate (mV/s)", &Label_EdMCCVSR);
    Add_Quiet_Time(grid, 6, "QuiteTime");
    Add_Full_Scale_List(grid, 7, 0);
    Label_Channel2 = new QLabel("Channel 2:", this);
    Label_Channel2->setObjectName("Label_Channel2");
    grid->addWidget(Label_Channel2, 8, 0, 1, 2);
    EDMCCV_C2E = Add_Edit(grid, 9, "EDMCCV_C2E", "Applied Potential (mV)", &Label_EDMCCV_C2E);
    CB_C2SameE1 = new QCheckBox("Potential Scan Same as Channel 1 ", this);
    CB_C2SameE1->setObjectName("CB_C2SameE1");
    grid->addWidget(CB_C2SameE1, 10, 0, 1, 2);
    Add_Full_Scale_List(grid, 11, 1);
    Add_Common_Boxes(grid, 12, true, true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(Add_Buttons(true, true, true, true));

    table_.Tech = golb::Tech_MCCV;
    table_.Edits = {
        {EdMCCVE1, Label_EdMCCVE1, Field(&Exp_Data::MCCVParameters, &MCCVParameters::E_Initial),
         Potential},
        {EdMCCVE2, Label_EdMCCVE2, Field(&Exp_Data::MCCVParameters, &MCCVParameters::E_Switch1),
         Potential},
        {EdMCCVE3, Label_EdMCCVE3, Field(&Exp_Data::MCCVParameters, &MCCVParameters::E_Switch2),
         Potential},
        {EdMCCVE4, Label_EdMCCVE4, Field(&Exp_Data::MCCVParameters, &MCCVParameters::E_Final),
         Potential},
        {EDNS, Label_EDNS, Field(&Exp_Data::MCCVParameters, &MCCVParameters::Segments), Segments},
        {EdMCCVSR, Label_EdMCCVSR, Field(&Exp_Data::MCCVParameters, &MCCVParameters::Scan_Rate),
         Scan_Rate},
        {EDMCCV_C2E, Label_EDMCCV_C2E, Field(&Exp_Data::MCCVParameters, &MCCVParameters::E_Ch2),
         Potential},
    };
    table_.Quiet_Time_Kind = Quiet_Time;
    // The segment count is checked on Apply too, not only while it is typed: a count loaded
    // from a file or a sequence never passed the edit's handler.
    table_.Check_Order = {EdMCCVSR, EdMCCVE1,  EdMCCVE4,   EdMCCVE2,
                          EdMCCVE3, QuiteTime, EDMCCV_C2E, EDNS};
    table_.Kinds = {
        {Potential, para_check::Potential_Range()},
        {Quiet_Time, para_check::Quiet_Time_Range()},
        {Scan_Rate, para_check::Scan_Rate_Range()},
        {Segments,
         {1, Max_Segments, "Error: # of Segments  range: 1 to " + std::to_string(Max_Segments), "",
          "1"}},
    };
    table_.Focus_Edit = EDNS;
    table_.IRC_With_Sequence = true;
    table_.Scan_Rate_Edit = EdMCCVSR;
    table_.Scan_Rate = [](Exp_Data& w) -> int16_t& { return w.MCCVParameters.Scan_Rate; };
    // Ch2_Same is stored in the Extra step; Use_OCP := 0 after the common boxes.
    table_.Store_Order = {Step::Edits, Step::Full_Scale, Step::Quiet_Time, Step::Common,
                          Step::Extra};

    On_Change(EDNS, [this] { EDNSChange(); });
    // toggled: loading the stored state runs the handler as a click does.
    connect(CB_C2SameE1, &QCheckBox::toggled, this, &TMCCV_ParaF::CB_C2SameE1Click);
    FormCreate();
    Register();
}

// No open-circuit start and no IR compensation with two working electrodes.
void TMCCV_ParaF::FormCreate() {
    HelpBitBtn4->hide();
    Bt_IRC->hide();
    CBResE->hide();
    CBResE->setChecked(false);
}

void TMCCV_ParaF::EDNSChange() {
    Segment_Count_Change(EDNS, Segments, EdMCCVE2, Label_EdMCCVE2, EdMCCVE3, Label_EdMCCVE3);
}

void TMCCV_ParaF::CB_C2SameE1Click() {
    const bool same = CB_C2SameE1->isChecked();
    EDMCCV_C2E->setEnabled(!same);
    Label_EDMCCV_C2E->setEnabled(!same);
    if (same) EDMCCV_C2E->setText("0");
}

std::optional<TPara_Dialog::Refusal> TMCCV_ParaF::Consistency_Error(const Exp_Data& w) {
    const MCCVParameters& r = w.MCCVParameters;
    return Cyclic_Potentials_Refusal(r.Segments, r.E_Initial, r.E_Switch1, r.E_Switch2, r.E_Final,
                                     EdMCCVE2, EdMCCVE3, EdMCCVE4);
}

void TMCCV_ParaF::Values_to_Label_Extra(Exp_Data& w) {
    CB_C2SameE1->setChecked(w.MCCVParameters.Ch2_Same == 1);
    ::Set_Ylabels_and_FSR(w);
}

void TMCCV_ParaF::Label_to_Values_Extra(Exp_Data& w) {
    w.MCCVParameters.Ch2_Same = CB_C2SameE1->isChecked() ? 1 : 0;
    w.EXParameters.Use_OCP = 0;
}

// Apply shows both channels, the view a new run is drawn in, so the labels and scales are
// derived for it; a single channel is chosen from the window's view menu once there is data.
Run_Data_Result TMCCV_ParaF::Set_All(Exp_Data& w) {
    w.EXParameters.Channel_View = 2;
    return TPara_Dialog::Set_All(w);
}

void TMCCV_ParaF::Set_Ylabels_and_FSR() {
    if (Exp_Data* w = Window()) ::Set_Ylabels_and_FSR(*w);
}

void TMCCV_ParaF::Record_Derivations(Exp_Data& w) {
    ::Set_Ylabels_and_FSR(w);
    w.EXParameters.Use_OCP = 0;
    // The both-channels view, the view a new run is drawn in (as the Apply's derivation).
    w.EXParameters.Channel_View = 2;
}
