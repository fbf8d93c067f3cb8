/*
 * Builds the Cyclic Voltammetry parameter dialog and fills table_ so the base TPara_Dialog can
 * copy each edit to and from its CVParameters field and range-check it by kind. The segment edit
 * decides which switching-potential edits are in use, through Segment_Count_Change while typing.
 * Consistency_Error checks the four potentials against the segment count. Set_Current_Label and
 * Cal_XY act on the active window from Window() and do nothing when there is none.
 */
#include "techniques/TCV_ParaF.h"

#include "records/golb_var.h"
#include "techniques/cv_run_data.h"
#include "techniques/semi_transform.h"
#include "workspace/Qt_Text.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// These numbers key table_.Kinds: each edit row names one, and Quiet_Time goes to
// table_.Quiet_Time_Kind so the quiet-time edit is checked against Quiet_Time_Range.
enum Kind { Potential = 1, Quiet_Time = 2, Scan_Rate = 3, Segments = 4 };

} // namespace

TCV_ParaF::TCV_ParaF(QWidget* parent) : TPara_Dialog(parent) {
    setObjectName("TCV_ParaF");
    setWindowTitle("Cyclic Voltammetry Parameters");

    auto* grid = new QGridLayout;
    EdCVE1 = Add_Edit(grid, 0, "EdCVE1", "Initial Potential (mV)", &Label_EdCVE1);
    EdCVE2 = Add_Edit(grid, 1, "EdCVE2", "Switching Potential 1 (mV)", &Label_EdCVE2);
    EdCVE3 = Add_Edit(grid, 2, "EdCVE3", "Switching Potential 2 (mV)", &Label_EdCVE3);
    EdCVE4 = Add_Edit(grid, 3, "EdCVE4", "Final Potential (mV)", &Label_EdCVE4);
    EDNS = Add_Edit(grid, 4, "EDNS", "# of Segments ", &Label_EDNS);
    EdCVSR = Add_Edit(grid, 5, "EdCVSR", "Scan Rate (mV/s)", &Label_EdCVSR);
    Add_Quiet_Time(grid, 6, "QuiteTime");
    Add_Full_Scale_List(grid, 7);
    Add_Common_Boxes(grid, 8, true, true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(Add_Buttons(true, true, true, true));

    table_.Tech = golb::Tech_CV;
    table_.Edits = {
        {EdCVE1, Label_EdCVE1, Field(&Exp_Data::CVParameters, &CVParameters::E_Initial), Potential},
        {EdCVE2, Label_EdCVE2, Field(&Exp_Data::CVParameters, &CVParameters::E_Switch1), Potential},
        {EdCVE3, Label_EdCVE3, Field(&Exp_Data::CVParameters, &CVParameters::E_Switch2), Potential},
        {EdCVE4, Label_EdCVE4, Field(&Exp_Data::CVParameters, &CVParameters::E_Final), Potential},
        {EDNS, Label_EDNS, Field(&Exp_Data::CVParameters, &CVParameters::Segments), Segments},
        {EdCVSR, Label_EdCVSR, Field(&Exp_Data::CVParameters, &CVParameters::Scan_Rate), Scan_Rate},
    };
    table_.Quiet_Time_Kind = Quiet_Time;
    // The switching potentials are checked even while disabled.
    table_.Check_Order = {EdCVSR, EdCVE1, EdCVE4, EdCVE2, EdCVE3, QuiteTime, EDNS};
    // Potentials, quiet time and scan rate use the shared para_check ranges; only the segment
    // count has its own, 1 to 999.
    table_.Kinds = {
        {Potential, para_check::Potential_Range()},
        {Quiet_Time, para_check::Quiet_Time_Range()},
        {Scan_Rate, para_check::Scan_Rate_Range()},
        {Segments, {1, 999, "Error: # of Segments  range: 1 to 999", "", "1"}},
    };
    table_.Focus_Edit = EDNS;
    table_.HCB9_List = true;
    table_.HCB9_Gains = true;
    table_.IRC_With_Sequence = true;
    table_.Scan_Rate_Edit = EdCVSR;
    // Returns a reference, so the base can read and rewrite the scan rate in place on whichever
    // Exp_Data it is handling.
    table_.Scan_Rate = [](Exp_Data& w) -> int16_t& { return w.CVParameters.Scan_Rate; };

    // Runs on every change of the segment edit, so the switching edits follow the count as it is
    // typed.
    On_Change(EDNS, [this] { EDNSChange(); });
    // Runs after table_ is filled and before Register.
    FormCreate();
    Register();
}

void TCV_ParaF::FormCreate() {
    HelpBitBtn4->hide();
    HCB9_Listed = 0;
}

void TCV_ParaF::EDNSChange() {
    // The Segments kind makes the count use the 1 to 999 range. The second and third edits, with
    // their labels, are the ones that follow the count.
    Segment_Count_Change(EDNS, Segments, EdCVE2, Label_EdCVE2, EdCVE3, Label_EdCVE3);
}

std::optional<TPara_Dialog::Refusal> TCV_ParaF::Consistency_Error(const Exp_Data& w) {
    const CVParameters& r = w.CVParameters;
    // The potentials come from the record. The switching and final edits are handed on with them.
    return Cyclic_Potentials_Refusal(r.Segments, r.E_Initial, r.E_Switch1, r.E_Switch2, r.E_Final,
                                     EdCVE2, EdCVE3, EdCVE4);
}

void TCV_ParaF::Values_to_Label_Extra(Exp_Data& w) {
    ::Set_Current_Label(w);
}

void TCV_ParaF::Set_Current_Label() {
    if (Exp_Data* w = Window()) ::Set_Current_Label(*w);
}

void TCV_ParaF::Cal_XY(int view) {
    if (Exp_Data* w = Window()) ::Cal_XY(*w, view);
}

// The label is derived again with the record, so it matches the full-scale index stored in it.
void TCV_ParaF::Record_Derivations(Exp_Data& w) {
    ::Set_Current_Label(w);
}
