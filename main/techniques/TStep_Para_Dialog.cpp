/*
 * Builds the controls the potential-step dialogs share, registers their range kinds in `table_`,
 * and runs the step-time part of Apply. The step-time kind and its further test read the unit box
 * as it stands at each check. `Technique_Checks` rounds the times in the copied record, then
 * refuses a zero time, and `Show_Applied` writes the rounded times back into the edits. A dialog
 * supplies `Step_Times_Of`, `T1_Edit` and `T2_Edit`. `Add_Step_Lists` must run before the choice
 * and load methods, which use the boxes without a null check.
 */
#include "techniques/TStep_Para_Dialog.h"

#include "records/app_globals.h"
#include "techniques/step_run_data.h"
#include "workspace/Qt_Text.h"
#include "workspace/Ui_Services.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

TStep_Para_Dialog::TStep_Para_Dialog(QWidget* parent) : TPara_Dialog(parent) {}

void TStep_Para_Dialog::Add_Step_Lists(QGridLayout* grid, int row, const char* unit_name) {
    auto* unit_label = new QLabel("Time Units", this);
    unit_label->setObjectName(QString("Label_") + unit_name);
    Time_Unit_Box = new QComboBox(this);
    Time_Unit_Box->setObjectName(unit_name);
    Time_Unit_Box->addItems({"mSec", "Sec"});
    unit_label->setBuddy(Time_Unit_Box);
    grid->addWidget(unit_label, row, 0);
    grid->addWidget(Time_Unit_Box, row, 1);

    Label_MdataPoints = new QLabel("Max # of Points in a Step", this);
    Label_MdataPoints->setObjectName("Label_MdataPoints");
    CB_MdataPoints = new QComboBox(this);
    CB_MdataPoints->setObjectName("CB_MdataPoints");
    CB_MdataPoints->addItems({"1000", "2000", "4000", "8000", "16000"});
    // Index 2 is "4000".
    CB_MdataPoints->setCurrentIndex(2);
    Label_MdataPoints->setBuddy(CB_MdataPoints);
    grid->addWidget(Label_MdataPoints, row + 1, 0);
    grid->addWidget(CB_MdataPoints, row + 1, 1);

    Samp_I_S = new QLabel(this);
    Samp_I_S->setObjectName("Samp_I_S");
    grid->addWidget(Samp_I_S, row + 2, 0, 1, 2);
}

int16_t TStep_Para_Dialog::Unit_Choice() const {
    // Any index but 1, including -1 with nothing selected, counts as mSec.
    return static_cast<int16_t>(Time_Unit_Box->currentIndex() == 1 ? 1 : 0);
}

int16_t TStep_Para_Dialog::Points_Choice() const {
    return static_cast<int16_t>(CB_MdataPoints->currentIndex());
}

void TStep_Para_Dialog::Set_Step_Kinds() {
    table_.Kinds[Potential] = para_check::Potential_Range();
    table_.Kinds[Quiet_Time] = para_check::Quiet_Time_Range();
    table_.Kinds[Incubation] = {0, 65000, "Error: Incubation Time range: 0 to 65000 mSec", "", ""};
    // The step time follows the unit box as it stands, not the stored unit.
    table_.Current_Kinds[Step_Time] = [this]() -> para_check::Range_Kind {
        if (Unit_Choice() == 0)
            return {0, 10000, "Error: Step Time range: 0 to 10000 mSec", "", ""};
        return {0, 65, "Error: Step Time range: 0 to 65 Sec", "", ""};
    };
    // A millisecond time above 1000 is shown as the multiple of 10 it will be run with.
    table_.Further_Tests[Step_Time] = [this](QLineEdit& edit,
                                             long value) -> std::optional<std::string> {
        // For example, 1234 mSec gives 123.4, rounded to 123, shown as 1230; 1000 or less, or any
        // Sec value, is left as typed. The test always returns no message, so it only rewrites the
        // edit and never refuses.
        if (Unit_Choice() == 0 && value > 1000)
            edit.setText(QString::number(std::nearbyint(value / 10.0) * 10.0, 'f', 0));
        return std::nullopt;
    };
}

void TStep_Para_Dialog::Load_Step_Lists(int16_t time_unit, int16_t points_choice,
                                        int16_t interval_index) {
    // Any stored unit other than 1 is shown as mSec.
    Time_Unit_Box->setCurrentIndex(time_unit == 1 ? 1 : 0);
    // A stored choice outside 0..4 picks the first or last item.
    CB_MdataPoints->setCurrentIndex(std::clamp<int>(points_choice, 0, CB_MdataPoints->count() - 1));
    Samp_I_S->setText(To_Q(Step_Interval_Caption(interval_index)));
}

bool TStep_Para_Dialog::Technique_Checks(Exp_Data& c, Source source) {
    // The record holds the times the run uses.
    const Step_Time_Fields t = Step_Times_Of(c);
    // The fields are pointers into `c`, so the rounding is stored in the record that Apply goes on
    // with.
    Round_Step_Times(*t.T1, *t.T2, t.Time_Unit);
    if (Step_Times_OK({*t.T1, *t.T2, t.Time_Unit})) return true;
    // Focus goes to T1 when T1 is below 1, otherwise to T2.
    Refuse({Zero_Step_Time_Message, *t.T1 < 1 ? T1_Edit : T2_Edit}, source, true);
    return false;
}

void TStep_Para_Dialog::Show_Applied(Exp_Data& w) {
    // The edits show the times the run uses.
    const Step_Time_Fields t = Step_Times_Of(w);
    // Edits that already show the number are left alone; only an edit whose text differs from the
    // stored time is reloaded.
    for (auto [edit, value] : {std::pair{T1_Edit, *t.T1}, std::pair{T2_Edit, *t.T2}})
        if (edit->text() != QString::number(value)) Load_Text(edit, QString::number(value));
}
