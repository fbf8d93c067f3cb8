/*
 * Sets up the Linear Sweep Voltammetry dialog on TPara_Dialog. The constructor builds three edits
 * and the shared rows, then fills table_ with the edit-to-field links, range kinds, check order
 * and scan-rate hooks, and turns on the high-current list and gains. The overrides refuse equal
 * initial and final potentials, derive the y label from the window's high-current flag and
 * full-scale index, and record the scan rate as its edit shows it.
 */
#include "techniques/TLSV_ParaF.h"

#include "records/golb_var.h"
#include "techniques/cv_run_data.h"
#include "techniques/sweep_run_data.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Range-kind keys used only within this file, linking table_.Edits to table_.Kinds and
// Further_Tests.
enum Kind { Potential = 1, Quiet_Time = 2, Scan_Rate = 3 };

} // namespace

TLSV_ParaF::TLSV_ParaF(QWidget* parent) : TPara_Dialog(parent) {
    setObjectName("TLSV_ParaF");
    setWindowTitle("Linear Sweep Voltammetry Parameters");

    auto* grid = new QGridLayout;
    EdLSVE0 = Add_Edit(grid, 0, "EdLSVE0", "Initial Potential (mV)", &Label_EdLSVE0);
    EdLSVE1 = Add_Edit(grid, 1, "EdLSVE1", "Final Potential (mV)", &Label_EdLSVE1);
    EdLSVSR = Add_Edit(grid, 2, "EdLSVSR", "Scan Rate (mV/s)", &Label_EdLSVSR);
    Add_Quiet_Time(grid, 3, "EDQuiteTime");
    Add_Full_Scale_List(grid, 4);
    Add_Common_Boxes(grid, 5, true, true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(Add_Buttons(true, true, true, true));

    table_.Tech = golb::Tech_LSV;
    table_.Edits = {
        {EdLSVE0, Label_EdLSVE0, Field(&Exp_Data::LSVParameters, &LSVParameters::E_Initial),
         Potential},
        {EdLSVE1, Label_EdLSVE1, Field(&Exp_Data::LSVParameters, &LSVParameters::E_Final),
         Potential},
        {EdLSVSR, Label_EdLSVSR, Field(&Exp_Data::LSVParameters, &LSVParameters::Scan_Rate),
         Scan_Rate},
    };
    table_.Quiet_Time_Kind = Quiet_Time;
    table_.Quiet_Blank_Is_Zero = true;
    // The scan rate is checked before the two potentials and the quiet time.
    table_.Check_Order = {EdLSVSR, EdLSVE0, EdLSVE1, QuiteTime};
    table_.Kinds = {
        {Potential, para_check::Potential_Range()},
        {Quiet_Time, para_check::Quiet_Time_Range()},
        {Scan_Rate, para_check::Scan_Rate_Range()},
    };
    table_.Further_Tests[Scan_Rate] = Linear_Sweep_Rate_Test;
    table_.Focus_Edit = EdLSVE0;
    table_.HCB9_List = true;
    table_.HCB9_Gains = true;
    table_.IRC_With_Sequence = true;
    table_.Scan_Rate_Edit = EdLSVSR;
    // Hands the shared code a reference to the window's scan rate, so it can both read and rewrite
    // it.
    table_.Scan_Rate = [](Exp_Data& w) -> int16_t& { return w.LSVParameters.Scan_Rate; };

    FormCreate();
    Register();
}

void TLSV_ParaF::FormCreate() {
    HelpBitBtn4->hide();
    // Resets HCB9_Listed when the form is built, after table_ has switched the high-current list
    // on.
    HCB9_Listed = 0;
}

// Equal potentials, for example 500 and 500 mV, are refused with focus on the final-potential
// edit.
std::optional<TPara_Dialog::Refusal> TLSV_ParaF::Consistency_Error(const Exp_Data& w) {
    if (w.LSVParameters.E_Initial != w.LSVParameters.E_Final) return std::nullopt;
    return Refusal{Potentials_Message, EdLSVE1};
}

// The label of the ranges the window's data were (or will be) taken with: the window's own
// high-current flag, as the set-all step does, so the two never disagree.
void TLSV_ParaF::Values_to_Label_Extra(Exp_Data& w) {
    w.Y_Label = CV_Current_Label(w.EXParameters.HCB9_Flag, w.LSVParameters.Gain_Filter.FS_Index);
}

void TLSV_ParaF::Record_Shown_Values(Exp_Data& w) {
    // The rate the scan-rate edit shows once its check passed: the automatic filter follows
    // it.
    w.LSVParameters.Scan_Rate = Linear_Sweep_Rate_Shown(w.LSVParameters.Scan_Rate);
}

// Runs the same y-label step as loading, so stored data and the shown label use one rule.
void TLSV_ParaF::Record_Derivations(Exp_Data& w) {
    Values_to_Label_Extra(w); // the y label only
}
