/*
 * Builds the chronopotentiometry dialog directly on the base dialog, with units, potential range,
 * sample interval, filter and convention as para_lists drop-downs. table_ binds four edits to
 * CPParameters. The time and limit ranges and the extra current and time tests read the lists'
 * selections at check time, so a unit changed just before Apply is honoured. On store, the Extra
 * hook writes the list indices, box states and sign, and derives the limits in converter counts.
 * Record_Derivations repeats that derivation from the record alone.
 */
#include "techniques/TCP_ParaF.h"

#include "records/golb_var.h"
#include "techniques/Para_Lists.h"
#include "techniques/time_run_data.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace para_lists;

namespace {

// These are the keys into table_.Kinds, Current_Kinds and Further_Tests.
enum Kind { Current = 1, Time = 2, Upper = 3, Lower = 4 };

// A limit's box and edit in one row; the box names the edit for the keyboard and readers.
QLineEdit* Limit_Row(TCP_ParaF* form, QGridLayout* grid, int row, QCheckBox*& box,
                     const char* box_name, const char* edit_name, const char* caption) {
    box = new QCheckBox(caption, form);
    box->setObjectName(box_name);
    auto* edit = new QLineEdit(form);
    edit->setObjectName(edit_name);
    edit->setAccessibleName(caption);
    grid->addWidget(box, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

} // namespace

TCP_ParaF::TCP_ParaF(QWidget* parent) : TPara_Dialog(parent) {
    setObjectName("TCP_ParaF");
    setWindowTitle("Chronopotentiometry Parameters");

    auto* grid = new QGridLayout;
    ED_AC = Add_Edit(grid, 0, "ED_AC", "Applied Current", &Label_ED_AC);
    CB_acU = Add_List(this, grid, 1, "CB_acU", "I - Units", Current_Units());
    ED_Time = Add_Edit(grid, 2, "ED_Time", "Time", &Label_ED_Time);
    CB_TU = Add_List(this, grid, 3, "CB_TU", "T-Units", {"Min", "Sec"});
    CB_ADR = Add_List(this, grid, 4, "CB_ADR", "Potential Range", Potential_Ranges());
    CB_SI = Add_List(this, grid, 5, "CB_SI", "Sample Interval", Sample_Intervals());
    CB_Fi = Add_List(this, grid, 6, "CB_Fi", "Noise Filter Value", Filters());
    CB_IUPAC = Add_List(this, grid, 7, "CB_IUPAC", "Applied Current Convention", Conventions());
    // This caption spans both columns above the two limit rows.
    Label_End = new QLabel("End Condition E Limit:", this);
    Label_End->setObjectName("Label_End");
    grid->addWidget(Label_End, 8, 0, 1, 2);
    ED_UE = Limit_Row(this, grid, 9, CB_UPL, "CB_UPL", "ED_UE", "Upper Limit (mV):");
    ED_LE = Limit_Row(this, grid, 10, CB_LOL, "CB_LOL", "ED_LE", "Lower Limit (mV):");
    Add_Common_Boxes(grid, 11, false, true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(Add_Buttons(false, false, false, false));

    // Defaults at creation.
    ED_AC->setText("100");
    // The creation defaults are 100 "uA" for 100 "Sec", "+/- 1 V", a "30 sec" interval and limits
    // of 1000 and -1000 mV. They hold until a record is loaded.
    CB_acU->setCurrentIndex(1);
    ED_Time->setText("100");
    CB_TU->setCurrentIndex(1);
    CB_ADR->setCurrentIndex(1);
    CB_SI->setCurrentIndex(1);
    ED_UE->setText("1000");
    ED_LE->setText("-1000");

    table_.Tech = golb::Tech_CP;
    table_.Edits = {
        {ED_AC, Label_ED_AC, Field(&Exp_Data::CPParameters, &CPParameters::I_Applied), Current},
        {ED_Time, Label_ED_Time, Field(&Exp_Data::CPParameters, &CPParameters::Time), Time},
        {ED_UE, nullptr, Field(&Exp_Data::CPParameters, &CPParameters::E_Upper), Upper},
        {ED_LE, nullptr, Field(&Exp_Data::CPParameters, &CPParameters::E_Lower), Lower},
    };
    // Both limits are tested whether or not their boxes are ticked.
    table_.Check_Order = {ED_AC, ED_Time, ED_UE, ED_LE};
    // Every test reads the boxes as they are now; nothing is stored before the tests pass
    // (a failed Apply leaves the record as it was, the potential range included).
    table_.Further_Tests[Current] = [this](QLineEdit&, long value) {
        // The applied current is checked against the current unit selected at that moment.
        return Applied_Current_Message(value, Index_Of(CB_acU), 50);
    };
    // The allowed time range depends on whether minutes or seconds are selected now.
    table_.Current_Kinds[Time] = [this] { return CP_Time_Range(Index_Of(CB_TU)); };
    table_.Further_Tests[Time] = [this](QLineEdit&, long value) {
        // The time is tested against the sample interval, using the time unit and interval
        // selected now.
        return Whole_Multiple_Message(value, Index_Of(CB_TU), Index_Of(CB_SI));
    };
    // Both limits take the range of the potential range selected now. The lower limit shares a
    // copy of the same function.
    table_.Current_Kinds[Upper] = [this] { return CP_Limit_Range(Index_Of(CB_ADR)); };
    table_.Current_Kinds[Lower] = table_.Current_Kinds[Upper];
    table_.Focus_Edit = ED_AC;

    // toggled: loading the stored state runs the handlers as a click does.
    connect(CB_UPL, &QCheckBox::toggled, this, &TCP_ParaF::CB_UPLClick);
    connect(CB_LOL, &QCheckBox::toggled, this, &TCP_ParaF::CB_LOLClick);
    // The boxes start unticked, so these calls disable both limit edits.
    CB_UPLClick();
    CB_LOLClick();
    Register();
}

void TCP_ParaF::CB_UPLClick() {
    ED_UE->setEnabled(CB_UPL->isChecked());
}

void TCP_ParaF::CB_LOLClick() {
    ED_LE->setEnabled(CB_LOL->isChecked());
}

void TCP_ParaF::Values_to_Label_Extra(Exp_Data& w) {
    const CPParameters& r = w.CPParameters;
    Select(CB_acU, r.I_Unit);
    Select(CB_TU, r.Time_Unit);
    Select(CB_ADR, r.E_Range);
    Select(CB_SI, r.Sample_Index);
    Select(CB_Fi, r.Filter_Index);
    // A stored sign of -1 shows "IUPAC" (index 0), and any other sign shows "POLAROGRAPHIC".
    Select(CB_IUPAC, w.EXParameters.Sign == -1 ? 0 : 1);
    CB_UPL->setChecked(r.Upper_On != 0);
    CB_LOL->setChecked(r.Lower_On != 0);
    // These are called explicitly because toggled does not fire when a box keeps its state, and
    // the edits' enabled state must still match.
    CB_UPLClick();
    CB_LOLClick();
}

void TCP_ParaF::Label_to_Values_Extra(Exp_Data& w) {
    CPParameters& r = w.CPParameters;
    r.I_Unit = Index_Of(CB_acU);
    r.Time_Unit = Index_Of(CB_TU);
    r.E_Range = Index_Of(CB_ADR);
    r.Sample_Index = Index_Of(CB_SI);
    // Sample_Copy always mirrors Sample_Index, both here and in Record_Derivations.
    r.Sample_Copy = r.Sample_Index;
    r.Filter_Index = Index_Of(CB_Fi);
    r.Upper_On = CB_UPL->isChecked() ? 1 : 0;
    r.Lower_On = CB_LOL->isChecked() ? 1 : 0;
    // The limits in counts of the window's converter, as the receiver compares them.
    r.E_Upper_Counts = CP_Limit_Counts(r.E_Upper, r.E_Range, w.Count_Span);
    r.E_Lower_Counts = CP_Limit_Counts(r.E_Lower, r.E_Range, w.Count_Span);
    // "IUPAC" (index 0) stores -1, and "POLAROGRAPHIC" stores 1.
    w.EXParameters.Sign = Index_Of(CB_IUPAC) == 0 ? -1 : 1;
}

void TCP_ParaF::Record_Derivations(Exp_Data& w) {
    CPParameters& r = w.CPParameters;
    r.Sample_Copy = r.Sample_Index;
    // The counts come from the record's own range and limits and the window's Count_Span.
    r.E_Upper_Counts = CP_Limit_Counts(r.E_Upper, r.E_Range, w.Count_Span);
    r.E_Lower_Counts = CP_Limit_Counts(r.E_Lower, r.E_Range, w.Count_Span);
}
