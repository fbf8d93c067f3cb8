/*
 * Builds the DC Potential Amperometry dialog on TTime_Para_Dialog, which supplies the potential
 * and time-limit edits and the unit and interval lists. table_ maps those two edits into
 * DCPAParameters. The Extra overrides move the unit and sample index.
 */
#include "techniques/TDCPA_ParaF.h"

#include "records/golb_var.h"
#include "techniques/cv_run_data.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

enum Kind { Time = 2 };

} // namespace

TDCPA_ParaF::TDCPA_ParaF(QWidget* parent) : TTime_Para_Dialog(parent) {
    setObjectName("TDCPA_ParaF");
    setWindowTitle("DC Potential Amperometry Parameters");

    auto* grid = new QGridLayout;
    // The time controls take rows 0 to 3, so the full-scale list follows at row 4.
    Add_Time_Controls(grid, 0, "Time Limit (Sec)");
    Add_Full_Scale_List(grid, 4);
    Add_Common_Boxes(grid, 5, false, true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(Add_Buttons(true, true, true, true));

    table_.Tech = golb::Tech_DCPA;
    table_.Edits = {
        {EdBEE1, Label_EdBEE1, Field(&Exp_Data::DCPAParameters, &DCPAParameters::E_Applied),
         Potential},
        {EdTL, Label_EdTL, Field(&Exp_Data::DCPAParameters, &DCPAParameters::Time_Limit), Time},
    };
    table_.Check_Order = {EdBEE1, EdTL};
    Set_Time_Kinds(Time);
    table_.Focus_Edit = EdBEE1;
    table_.HCB9_List = true;
    table_.HCB9_Gains = true;
    table_.IRC_With_Sequence = true;
    // Full scale is stored first, then the edits, the extra fields and the common boxes.
    table_.Store_Order = {Step::Full_Scale, Step::Edits, Step::Extra, Step::Common};

    FormCreate();
    Register();
}

void TDCPA_ParaF::FormCreate() {
    HelpBitBtn4->hide();
    HCB9_Listed = 0;
}

void TDCPA_ParaF::Values_to_Label_Extra(Exp_Data& w) {
    Load_Time_Lists(w.DCPAParameters.Time_Unit, w.DCPAParameters.Sample_Index);
}

void TDCPA_ParaF::Label_to_Values_Extra(Exp_Data& w) {
    w.DCPAParameters.Time_Unit = Unit_Choice();
    w.DCPAParameters.Sample_Index = Interval_Choice();
    // Use_OCP is forced to 0 both here and in Record_Derivations, so neither the controls nor a
    // loaded record can turn it on.
    w.EXParameters.Use_OCP = 0;
}

void TDCPA_ParaF::Record_Derivations(Exp_Data& w) {
    w.EXParameters.Use_OCP = 0;
}
