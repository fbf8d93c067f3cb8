/*
 * Builds the Data Acquisition dialog. table_ holds only the time edit, so Values_to_Label_Extra
 * and Label_to_Values_Extra copy the lists and boxes to and from DAParameters. The channel-2
 * controls are updated by a chain: CB_Ch2Click sets the "same" box, CB_C2SameClick sets channel
 * 2's own lists, and CB_ADRChange and CB_FiChange copy channel 1's choices into them. CB_SIChange
 * limits the sample-period boxes to what the chosen interval allows. Technique_Checks refuses a
 * run of fewer than ten points.
 */
#include "techniques/TDA_ParaF.h"

#include "records/app_globals.h"
#include "records/golb_var.h"
#include "techniques/Para_Lists.h"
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

// The only kind here. Its range is built at check time through Current_Kinds rather than held in
// Kinds.
enum Kind { Time = 2 };

const char* const Too_Few_Points = "Error: Number of data points must be more than 10";

} // namespace

TDA_ParaF::TDA_ParaF(QWidget* parent) : TPara_Dialog(parent) {
    setObjectName("TDA_ParaF");
    setWindowTitle("Data Acquisition Parameters");

    auto* grid = new QGridLayout;
    ED_Time = Add_Edit(grid, 0, "ED_Time", "Time", &Label_ED_Time);
    CB_TU = Add_List(this, grid, 1, "CB_TU", "T-Units", {"Min", "Sec", "mSes"});
    CB_SI = Add_List(this, grid, 2, "CB_SI", "Sample Interval", DA_Sample_Intervals());
    CB_ADR = Add_List(this, grid, 3, "CB_ADR", "Potential Range", Potential_Ranges());
    CB_Fi = Add_List(this, grid, 4, "CB_Fi", "Noise Filter Value", Filters());
    Label_Sample_Period = new QLabel("Sample Period", this);
    Label_Sample_Period->setObjectName("Label_Sample_Period");
    grid->addWidget(Label_Sample_Period, 5, 0, 1, 3);
    Add_Sample_Period_Boxes(grid, 6, 1, 50);
    Samp_I_S = new QLabel("600 points / Run", this);
    Samp_I_S->setObjectName("Samp_I_S");
    grid->addWidget(Samp_I_S, 7, 0, 1, 3);
    CB_Ch2 = new QCheckBox("Channel 2:", this);
    CB_Ch2->setObjectName("CB_Ch2");
    grid->addWidget(CB_Ch2, 8, 0, 1, 3);
    CB_C2Same = new QCheckBox("Potential Range and Filters Same as Channel 1 ", this);
    CB_C2Same->setObjectName("CB_C2Same");
    grid->addWidget(CB_C2Same, 9, 0, 1, 3);
    CB_ADR2 =
        Add_List(this, grid, 10, "CB_ADR2", "Potential Range", Potential_Ranges(), &Label_CB_ADR2);
    CB_Fi2 = Add_List(this, grid, 11, "CB_Fi2", "Noise Filter Value", Filters(), &Label_CB_Fi2);
    Add_Common_Boxes(grid, 12, false, true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(Add_Buttons(false, false, false, false));

    // The defaults are 10 at unit index 1 ("Sec") and sample interval index 5.
    ED_Time->setText("10");
    CB_TU->setCurrentIndex(1);
    CB_SI->setCurrentIndex(5);

    table_.Tech = golb::Tech_DA;
    table_.Edits = {
        {ED_Time, Label_ED_Time, Field(&Exp_Data::DAParameters, &DAParameters::Time), Time},
    };
    table_.Check_Order = {ED_Time};
    // Rebuilt on each check so the message names the unit chosen now. The % 3 keeps the index
    // within the three names.
    table_.Current_Kinds[Time] = [this]() -> para_check::Range_Kind {
        static const char* const Units[] = {"Min", "Sec", "mSec"};
        return {1, 32000,
                std::string("Error: Time range: 1 to 32000 ") + Units[Index_Of(CB_TU) % 3]};
    };
    table_.Focus_Edit = ED_Time;

    // Connected to toggled, which also fires on setChecked from code. Loading a record with
    // different boxes therefore re-runs the enable chain.
    connect(CB_Ch2, &QCheckBox::toggled, this, &TDA_ParaF::CB_Ch2Click);
    connect(CB_C2Same, &QCheckBox::toggled, this, &TDA_ParaF::CB_C2SameClick);
    // currentIndexChanged fires for changes made from code too, so Select in Values_to_Label_Extra
    // also drives the channel-2 copy.
    connect(CB_ADR, &QComboBox::currentIndexChanged, this, &TDA_ParaF::CB_ADRChange);
    connect(CB_Fi, &QComboBox::currentIndexChanged, this, &TDA_ParaF::CB_FiChange);
    connect(CB_SI, &QComboBox::currentIndexChanged, this, &TDA_ParaF::CB_SIChange);
    // Sets the starting state in order: the base one-point boxes, the sample boxes for the default
    // interval, then the channel-2 enables.
    CB_1pointClick();
    CB_SIChange();
    CB_Ch2Click();
    Register();
}

bool TDA_ParaF::has_ch2_board() const {
    const auto& board = Para_Hooks().Has_Ch2_Board;
    // A hook that is not set counts as no board.
    return board && board();
}

void TDA_ParaF::CB_Ch2Click() {
    CB_C2Same->setEnabled(CB_Ch2->isChecked() && has_ch2_board());
    CB_C2SameClick();
}

void TDA_ParaF::CB_C2SameClick() {
    const bool own = CB_Ch2->isChecked() && !CB_C2Same->isChecked() && has_ch2_board();
    for (QWidget* control :
         std::initializer_list<QWidget*>{CB_ADR2, CB_Fi2, Label_CB_ADR2, Label_CB_Fi2})
        control->setEnabled(own);
    // Once the enables are set, channel 2 is given channel 1's range and filter if "same" is
    // ticked.
    CB_ADRChange();
    CB_FiChange();
}

void TDA_ParaF::CB_ADRChange() {
    if (CB_C2Same->isChecked()) CB_ADR2->setCurrentIndex(CB_ADR->currentIndex());
}

void TDA_ParaF::CB_FiChange() {
    if (CB_C2Same->isChecked()) CB_Fi2->setCurrentIndex(CB_Fi->currentIndex());
}

void TDA_ParaF::CB_SIChange() {
    const int16_t index = Index_Of(CB_SI);
    // Each box is enabled by what DA_Sample_Period_Allowed reports for the current interval.
    CB_1msec->setEnabled(DA_Sample_Period_Allowed(index, 50));
    CB_1Line->setEnabled(DA_Sample_Period_Allowed(index, -1));
    const int16_t allowed = DA_Allowed_Sample_Period(index, Sample_Choice);
    // The period is reloaded only when the current choice is not allowed, so an allowed choice is
    // left as it is.
    if (allowed != Sample_Choice) Load_Sample_Period(allowed);
}

// RUN follows the run alone (a DA run is never part of a sequence); "Channel 2:" and the
// boxes it governs are set for the window's board before the controls are filled.
void TDA_ParaF::FormShow() {
    ED_Time->setFocus();
    CB_Ch2Click();
    TPara_Dialog::FormShow();
    // RUN stays disabled while any run is active.
    RunStopBtn->setEnabled(!G().Run_Active);
}

void TDA_ParaF::Values_to_Label_Extra(Exp_Data& w) {
    const DAParameters& r = w.DAParameters;
    Select(CB_TU, r.Time_Unit);
    Select(CB_ADR, r.E_Range);
    Select(CB_ADR2, r.E_Range2);
    Select(CB_Fi, r.Filter_Index);
    Select(CB_Fi2, r.Filter_Index2);
    Select(CB_SI, r.Sample_Index);
    // Both channel-2 boxes show the record's choices, so a file's settings are never
    // overwritten by what the form last held.
    CB_C2Same->setChecked(r.Ch2_Same == 1);
    // "Same" is set before "Channel 2:", so the explicit CB_Ch2Click below sees both record
    // values. The call is needed because toggled fires only on a change.
    CB_Ch2->setChecked(r.Ch2_On);
    CB_Ch2Click();
    Load_Sample_Period(r.Sample_Period);
    // The stored period is loaded first, then replaced if the stored interval does not allow it.
    CB_SIChange();
}

void TDA_ParaF::Label_to_Values_Extra(Exp_Data& w) {
    DAParameters& r = w.DAParameters;
    r.Time_Unit = Index_Of(CB_TU);
    r.E_Range = Index_Of(CB_ADR);
    r.E_Range2 = Index_Of(CB_ADR2);
    r.Filter_Index = Index_Of(CB_Fi);
    r.Filter_Index2 = Index_Of(CB_Fi2);
    r.Sample_Index = Index_Of(CB_SI);
    r.Ch2_Same = CB_C2Same->isChecked() ? 1 : 0;
    r.Ch2_On = CB_Ch2->isChecked();
    // The run interval is always derived from the interval index, never typed.
    r.Run_Interval = DA_Interval_Of(r.Sample_Index);
    // The boxes as the interval allows them, stored as shown.
    CB_SIChange();
    r.Sample_Period = Sample_Choice;
}

bool TDA_ParaF::Technique_Checks(Exp_Data& c, Source source) {
    // The count computed wide: a long time at a short interval is beyond 32 bits, and must
    // be refused as too long, never wrap into a small count.
    const int64_t n = DA_Point_Count(c.DAParameters);
    // The count is shown only when checking the controls, not a stored record.
    if (source == Source::Controls) Samp_I_S->setText(To_Q(std::to_string(n) + " points / Run"));
    // A count of 10 passes; 9 or fewer is refused with focus on the time edit.
    if (n > 9) return true;
    Refuse({Too_Few_Points, ED_Time}, source);
    return false;
}

void TDA_ParaF::Record_Derivations(Exp_Data& w) {
    DAParameters& r = w.DAParameters;
    r.Run_Interval = DA_Interval_Of(r.Sample_Index);
    // A stored record is brought into line the same way CB_SIChange brings the boxes into line.
    r.Sample_Period = DA_Allowed_Sample_Period(r.Sample_Index, r.Sample_Period);
}
