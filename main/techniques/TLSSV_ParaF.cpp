/*
 * Sets up the Linear Sweep Stripping Voltammetry dialog on TPara_Dialog. The constructor builds
 * the edits and shared rows, then fills table_. That table ties each edit to its Exp_Data field
 * and a range kind, sets the order of the checks and gives the scan-rate hooks. The overrides add
 * this technique's own rules: equal initial and final potentials are refused, the y label follows
 * the full-scale index, and the scan rate is recorded as the edit shows it after its check.
 */
#include "techniques/TLSSV_ParaF.h"
#include "techniques/sweep_run_data.h"

#include "records/golb_var.h"
#include "techniques/cv_run_data.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Keys that link table_.Edits entries to table_.Kinds ranges and to Further_Tests. Their values
// matter only inside this file.
enum Kind { Potential = 1, Time = 2, Scan_Rate = 3 };

} // namespace

TLSSV_ParaF::TLSSV_ParaF(QWidget* parent) : TPara_Dialog(parent) {
    setObjectName("TLSSV_ParaF");
    setWindowTitle("Linear Sweep Stripping Voltammetry Parameters");

    auto* grid = new QGridLayout;
    EdLSSVE0 = Add_Edit(grid, 0, "EdLSSVE0", "Deposition E (mV)", &Label_EdLSSVE0);
    Ed_dp_time = Add_Edit(grid, 1, "Ed_dp_time", "Deposition Time (Sec)", &Label_Ed_dp_time);
    EdLSSVE1 = Add_Edit(grid, 2, "EdLSSVE1", "Initial Potential (mV)", &Label_EdLSSVE1);
    EdLSSVE2 = Add_Edit(grid, 3, "EdLSSVE2", "Final Potential (mV)", &Label_EdLSSVE2);
    EdLSSVSR = Add_Edit(grid, 4, "EdLSSVSR", "Scan Rate (mV/s)", &Label_EdLSSVSR);
    Add_Quiet_Time(grid, 5, "EDQuiteTime");
    Add_Full_Scale_List(grid, 6);
    Add_Deposition_Group(grid, 7, EdLSSVE0, Label_EdLSSVE0, EdLSSVE1);
    Add_Common_Boxes(grid, 10, true, true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(Add_Buttons(true, true, true, true));

    table_.Tech = golb::Tech_LSSV;
    table_.Edits = {
        {EdLSSVE0, Label_EdLSSVE0, Field(&Exp_Data::LSSVParameters, &LSSVParameters::E_Dep),
         Potential},
        {EdLSSVE1, Label_EdLSSVE1, Field(&Exp_Data::LSSVParameters, &LSSVParameters::E_Initial),
         Potential},
        {EdLSSVE2, Label_EdLSSVE2, Field(&Exp_Data::LSSVParameters, &LSSVParameters::E_Final),
         Potential},
        {EdLSSVSR, Label_EdLSSVSR, Field(&Exp_Data::LSSVParameters, &LSSVParameters::Scan_Rate),
         Scan_Rate},
        {Ed_dp_time, Label_Ed_dp_time, Field(&Exp_Data::EXParameters, &EXParameters::Dep_Time),
         Time},
    };
    table_.Quiet_Time_Kind = Time;
    // The scan rate is checked first and the deposition potential last. The deposition time uses
    // the Time kind, as the quiet time does.
    table_.Check_Order = {EdLSSVSR, EdLSSVE1, EdLSSVE2, QuiteTime, Ed_dp_time, EdLSSVE0};
    table_.Kinds = {
        {Potential, para_check::Potential_Range()},
        {Time, para_check::Time_Range()},
        {Scan_Rate, para_check::Scan_Rate_Range()},
    };
    // After passing its range, the scan rate must also pass Linear_Sweep_Rate_Test.
    table_.Further_Tests[Scan_Rate] = Linear_Sweep_Rate_Test;
    table_.Focus_Edit = EdLSSVE1;
    table_.IRC_With_Sequence = true;
    table_.Scan_Rate_Edit = EdLSSVSR;
    // Returns a reference so the shared code can both read and rewrite the window's scan rate.
    table_.Scan_Rate = [](Exp_Data& w) -> int16_t& { return w.LSSVParameters.Scan_Rate; };

    FormCreate();
    Register();
}

// The open-circuit box is hidden: Use_OCP passes through it unchanged.
void TLSSV_ParaF::FormCreate() {
    HelpBitBtn4->hide();
    CBResE->hide();
}

// Only equal potentials are refused, with focus on the final-potential edit: 200 and 200 mV are
// refused, while 200 and −200 mV pass.
std::optional<TPara_Dialog::Refusal> TLSSV_ParaF::Consistency_Error(const Exp_Data& w) {
    if (w.LSSVParameters.E_Initial != w.LSSVParameters.E_Final) return std::nullopt;
    return Refusal{Potentials_Message, EdLSSVE2};
}

void TLSSV_ParaF::Values_to_Label_Extra(Exp_Data& w) {
    // The label comes from the full-scale index alone; no high-current flag is taken into account.
    w.Y_Label = golb::Current_Label(w.LSSVParameters.Gain_Filter.FS_Index);
}

void TLSSV_ParaF::Record_Shown_Values(Exp_Data& w) {
    // The rate the scan-rate edit shows once its check passed: the automatic filter follows
    // it.
    w.LSSVParameters.Scan_Rate = Linear_Sweep_Rate_Shown(w.LSSVParameters.Scan_Rate);
}

void TLSSV_ParaF::Record_Derivations(Exp_Data& w) {
    Values_to_Label_Extra(w); // the y label only
}
