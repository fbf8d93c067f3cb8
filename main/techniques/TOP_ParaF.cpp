/*
 * Builds the open circuit potential dialog: one time edit plus four lists that are stored by index
 * in the extra steps. The time's allowed range depends on the chosen time unit, and a further test
 * requires it to fit the chosen sample interval. Both Apply paths keep Sample_Copy equal to
 * Sample_Index.
 */
#include "techniques/TOP_ParaF.h"

#include "records/golb_var.h"
#include "techniques/Para_Lists.h"
#include "techniques/time_run_data.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace para_lists;

namespace {

enum Kind { Time = 2 };

} // namespace

TOP_ParaF::TOP_ParaF(QWidget* parent) : TPara_Dialog(parent) {
    setObjectName("TOP_ParaF");
    setWindowTitle("Open Circuit Potential Vs Time Parameters");

    auto* grid = new QGridLayout;
    ED_Time = Add_Edit(grid, 0, "ED_Time", "Time", &Label_ED_Time);
    CB_TU = Add_List(this, grid, 1, "CB_TU", "T-Units", {"Min", "Sec"});
    CB_SI = Add_List(this, grid, 2, "CB_SI", "Sample Interval", Sample_Intervals());
    CB_ADR = Add_List(this, grid, 3, "CB_ADR", "Potential Range", Potential_Ranges());
    CB_Fi = Add_List(this, grid, 4, "CB_Fi", "Noise Filter Value", Filters());
    Add_Common_Boxes(grid, 5, false, true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(Add_Buttons(false, false, false, false));

    // Defaults before any window is loaded: time 0, unit "Sec", and the second entry of the
    // interval and range lists.
    ED_Time->setText("0");
    CB_TU->setCurrentIndex(1);
    CB_SI->setCurrentIndex(1);
    CB_ADR->setCurrentIndex(1);

    table_.Tech = golb::Tech_OP;
    table_.Edits = {
        {ED_Time, Label_ED_Time, Field(&Exp_Data::OPParameters, &OPParameters::Time), Time},
    };
    table_.Check_Order = {ED_Time};
    // The range is read from the units list at check time. Checks from the record skip it, as for
    // every current kind.
    table_.Current_Kinds[Time] = [this] { return CP_Time_Range(Index_Of(CB_TU)); };
    // This test runs only when the range check gave no message, and its message is then shown in
    // the same way.
    table_.Further_Tests[Time] = [this](QLineEdit&, long value) {
        return Whole_Multiple_Message(value, Index_Of(CB_TU), Index_Of(CB_SI));
    };
    table_.Focus_Edit = ED_Time;
    Register();
}

void TOP_ParaF::Values_to_Label_Extra(Exp_Data& w) {
    const OPParameters& r = w.OPParameters;
    Select(CB_TU, r.Time_Unit);
    Select(CB_SI, r.Sample_Index);
    Select(CB_ADR, r.E_Range);
    Select(CB_Fi, r.Filter_Index);
}

void TOP_ParaF::Label_to_Values_Extra(Exp_Data& w) {
    OPParameters& r = w.OPParameters;
    r.Time_Unit = Index_Of(CB_TU);
    r.Sample_Index = Index_Of(CB_SI);
    r.Sample_Copy = r.Sample_Index;
    r.E_Range = Index_Of(CB_ADR);
    r.Filter_Index = Index_Of(CB_Fi);
}

void TOP_ParaF::Record_Derivations(Exp_Data& w) {
    // From the record the lists are not read, so the copy is set here just as
    // Label_to_Values_Extra sets it from the controls.
    w.OPParameters.Sample_Copy = w.OPParameters.Sample_Index;
}
