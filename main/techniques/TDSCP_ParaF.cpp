/*
 * Builds the double step chronopotentiometry dialog directly on TPara_Dialog: two current edits,
 * two time edits, and lists for units, potential range, filter, points and sign convention. table_
 * ties the four edits to DSCPParameters fields. The overrides move the list and check-box state
 * between the record and the form in both directions. Consistency_Error refuses a run when
 * Step_Times_OK fails. Label_to_Values_Extra and Record_Derivations both round the step times, but
 * only the first writes them back to the edits.
 */
#include "techniques/TDSCP_ParaF.h"

#include "records/golb_var.h"
#include "techniques/Para_Lists.h"
#include "techniques/step_run_data.h"
#include "techniques/time_run_data.h"
#include "workspace/Qt_Text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace para_lists;

namespace {

// Both current edits share the Current kind and both time edits share Step_Time, so each pair is
// tested with the same rule.
enum Kind { Current = 1, Step_Time = 2 };

} // namespace

TDSCP_ParaF::TDSCP_ParaF(QWidget* parent) : TPara_Dialog(parent) {
    setObjectName("TDSCP_ParaF");
    setWindowTitle("Double Step Chronopotentiometry  Parameters");

    auto* grid = new QGridLayout;
    ED_Current1 = Add_Edit(grid, 0, "ED_Current1", "First Step Current", &Label_ED_Current1);
    ED_Current2 = Add_Edit(grid, 1, "ED_Current2", "Second Step Current", &Label_ED_Current2);
    CB_IU = Add_List(this, grid, 2, "CB_IU", "Current  Units", Current_Units());
    ED_Time1 = Add_Edit(grid, 3, "ED_Time1", "First StepTime", &Label_ED_Time1);
    ED_Time2 = Add_Edit(grid, 4, "ED_Time2", "Second Step Time", &Label_ED_Time2);
    CB_TU = Add_List(this, grid, 5, "CB_TU", "T-Units", {"mSec", "Sec"});
    CB_ADR = Add_List(this, grid, 6, "CB_ADR", "Potential Range", Potential_Ranges());
    CB_Fi = Add_List(this, grid, 7, "CB_Fi", "Noise Filter Value", Filters());
    CB_Auto_Filter = new QCheckBox("(Auto Filter)", this);
    CB_Auto_Filter->setObjectName("CB_Auto_Filter");
    grid->addWidget(CB_Auto_Filter, 8, 1);
    CB_MdataPoints =
        Add_List(this, grid, 9, "CB_MdataPoints", "Max # of Points in a Step", Step_Points());
    Samp_I_S = new QLabel("Sample Interval = ", this);
    Samp_I_S->setObjectName("Samp_I_S");
    grid->addWidget(Samp_I_S, 10, 0, 1, 2);
    CB_IUPAC = Add_List(this, grid, 11, "CB_IUPAC", "Applied Current Convention", Conventions());
    Add_Quiet_Time(grid, 12, "QuiteTime");
    // The quiet-time controls are created so the base has them, then hidden; none of the table
    // rows reaches them.
    QuiteTime->hide();
    Label_QuiteTime->hide();
    Add_Common_Boxes(grid, 13, false, true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(Add_Buttons(false, false, false, false));

    // Every edit starts at 100. The current, time and potential-range lists start at index 1, so
    // the time unit is the second entry, "Sec".
    for (QLineEdit* edit : {ED_Current1, ED_Current2, ED_Time1, ED_Time2})
        edit->setText("100");
    CB_IU->setCurrentIndex(1);
    CB_TU->setCurrentIndex(1);
    CB_ADR->setCurrentIndex(1);

    table_.Tech = golb::Tech_DSCP;
    table_.Edits = {
        {ED_Current1, Label_ED_Current1, Field(&Exp_Data::DSCPParameters, &DSCPParameters::I_Step1),
         Current},
        {ED_Current2, Label_ED_Current2, Field(&Exp_Data::DSCPParameters, &DSCPParameters::I_Step2),
         Current},
        {ED_Time1, Label_ED_Time1, Field(&Exp_Data::DSCPParameters, &DSCPParameters::T1),
         Step_Time},
        {ED_Time2, Label_ED_Time2, Field(&Exp_Data::DSCPParameters, &DSCPParameters::T2),
         Step_Time},
    };
    // The hidden quiet time is stored but not tested.
    table_.Check_Order = {ED_Current1, ED_Current2, ED_Time1, ED_Time2};
    // Current values get an extra test that depends on the unit list's index at check time; 32 is
    // passed on as it stands.
    table_.Further_Tests[Current] = [this](QLineEdit&, long value) {
        return Applied_Current_Message(value, Index_Of(CB_IU), 32);
    };
    // The step-time range follows CB_TU when the check runs: index 0 (mSec) allows 0 to 16000, and
    // any other index allows 0 to 65. So 200 passes in mSec but fails in Sec.
    table_.Current_Kinds[Step_Time] = [this]() -> para_check::Range_Kind {
        if (Index_Of(CB_TU) == 0) return {0, 16000, "Error: Step Time range: 0 to 16000 mSec"};
        return {0, 65, "Error: Step Time range: 0 to 65 Sec"};
    };
    table_.Focus_Edit = ED_Current1;

    // The box starts unticked; the direct call sets CB_Fi's enabled state before any toggle
    // happens.
    connect(CB_Auto_Filter, &QCheckBox::toggled, this, &TDSCP_ParaF::CB_Auto_FilterClick);
    CB_Auto_FilterClick();
    Register();
}

void TDSCP_ParaF::CB_Auto_FilterClick() {
    CB_Fi->setEnabled(!CB_Auto_Filter->isChecked());
}

// When the times fail Step_Times_OK, the refusal points at ED_Time1 if T1 is below 1 and at
// ED_Time2 otherwise. For example, T1 = 0 and T2 = 100 focuses the first time edit.
std::optional<TPara_Dialog::Refusal> TDSCP_ParaF::Consistency_Error(const Exp_Data& w) {
    const DSCPParameters& r = w.DSCPParameters;
    if (Step_Times_OK({r.T1, r.T2, r.Time_Unit})) return std::nullopt;
    return Refusal{Zero_Step_Time_Message, r.T1 < 1 ? ED_Time1 : ED_Time2};
}

Run_Data_Result TDSCP_ParaF::Set_All(Exp_Data& w) {
    // The filter list's enabled state is brought in line with the tick box before the base applies
    // the record.
    CB_Auto_FilterClick();
    return TPara_Dialog::Set_All(w);
}

void TDSCP_ParaF::Values_to_Label_Extra(Exp_Data& w) {
    const DSCPParameters& r = w.DSCPParameters;
    Select(CB_IU, r.I_Unit);
    Select(CB_TU, r.Time_Unit);
    Select(CB_ADR, r.E_Range);
    Select(CB_Fi, r.Filter_Index);
    CB_Auto_Filter->setChecked(r.Auto_Filter);
    CB_Auto_FilterClick();
    Select(CB_MdataPoints, r.Points_Choice);
    // A Sign of -1 selects the first convention; every other Sign value selects the second.
    Select(CB_IUPAC, w.EXParameters.Sign == -1 ? 0 : 1);
    Samp_I_S->setText(To_Q(Step_Interval_Caption(r.Interval_Index)));
}

void TDSCP_ParaF::Label_to_Values_Extra(Exp_Data& w) {
    DSCPParameters& r = w.DSCPParameters;
    r.I_Unit = Index_Of(CB_IU);
    r.Time_Unit = Index_Of(CB_TU);
    r.E_Range = Index_Of(CB_ADR);
    r.Filter_Index = Index_Of(CB_Fi);
    r.Auto_Filter = CB_Auto_Filter->isChecked();
    r.Points_Choice = Index_Of(CB_MdataPoints);
    // This reverses the mapping above: index 0 stores -1, and any other index stores 1.
    w.EXParameters.Sign = Index_Of(CB_IUPAC) == 0 ? -1 : 1;
    // The times as the run takes them, shown at once.
    if (Round_Step_Times(r.T1, r.T2, r.Time_Unit)) {
        ED_Time1->setText(QString::number(r.T1));
        ED_Time2->setText(QString::number(r.T2));
    }
}

// The same rounding is applied to the record without touching the edits.
void TDSCP_ParaF::Record_Derivations(Exp_Data& w) {
    DSCPParameters& r = w.DSCPParameters;
    Round_Step_Times(r.T1, r.T2, r.Time_Unit);
}
