/*
 * Builds the controls the staircase dialogs share and moves their values between the dialog and a
 * window record through the `staircase_` table of field accessors. `E_Initial`, `E_Final`,
 * `Step_E`, `Sample_Period` and `Timing` are called unchecked, so a dialog must set them before
 * any of these methods run; an empty `Type`, `Period` or `Width_for_Period_Rule` skips its step.
 * `Values_to_Label_Extra` fills the dialog from the record and `Label_to_Values_Extra` stores it
 * back, each through the family's sample-box rule. `Consistency_Error` refuses bad records, and
 * `Record_Derivations` applies the same y label and sample correction to a record without touching
 * the dialog.
 */
#include "techniques/TStaircase_Dialog.h"

#include "instrument/instrument_settings.h"
#include "records/golb_var.h"
#include "techniques/cv_run_data.h"
#include "techniques/pulse_run_data.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include <algorithm>

namespace {

const char* const Pulse_Period_Rule_Message = "Error: Pulse Period must be >= 2 * Pulse Width";

} // namespace

TStaircase_Dialog::TStaircase_Dialog(QWidget* parent) : TPara_Dialog(parent) {}

para_check::Range_Kind TStaircase_Dialog::Step_Range() {
    return {1, 40, "Error: Step Potential range: 1 to 40 mV", "", ""};
}

// Keeps the list in `Type_List`, so `Period_Kind`'s check and the two Extra methods read it later;
// the item order makes index 1 polarography, the index they test and store.
QComboBox* TStaircase_Dialog::Add_Type_List(QGridLayout* grid, int row, const char* name,
                                            const QString& caption) {
    auto* label = new QLabel(caption, this);
    label->setObjectName(QString("Label_") + name);
    Type_List = new QComboBox(this);
    Type_List->setObjectName(name);
    Type_List->addItems({"Voltammetry", "Polarography"});
    label->setBuddy(Type_List);
    grid->addWidget(label, row, 0);
    grid->addWidget(Type_List, row, 1);
    return Type_List;
}

QLabel* TStaircase_Dialog::Add_Scan_Rate_Label(QGridLayout* grid, int row, const char* name) {
    auto* caption = new QLabel("Scan Rate (mV/s)", this);
    caption->setObjectName(QString("Label_") + name);
    Scan_Rate_Label = new QLabel(this);
    Scan_Rate_Label->setObjectName(name);
    grid->addWidget(caption, row, 0);
    grid->addWidget(Scan_Rate_Label, row, 1);
    return Scan_Rate_Label;
}

// The getter casts away const only because `Ref` takes a non-const record; it reads the field and
// writes nothing.
Int_Field TStaircase_Dialog::Step_Field() {
    return {
        [this](const Exp_Data& w) -> long { return staircase_.Step_E(const_cast<Exp_Data&>(w)); },
        [this](Exp_Data& w, long v) {
            int16_t& step = staircase_.Step_E(w);
            const auto new_step = static_cast<int16_t>(v);
            // `step` still holds the old value here, and `Rescaled_Peak_Width` needs it; storing
            // `new_step` first would rescale the width by the new step against itself.
            if (staircase_.Keep_Peak_Width)
                w.Peak_Min_Width = Rescaled_Peak_Width(w.Peak_Min_Width, step, new_step);
            step = new_step;
        }};
}

TPara_Dialog::Current_Kind TStaircase_Dialog::Period_Kind(int32_t voltammetry_low,
                                                          const std::string& what,
                                                          const std::string& above) {
    // The kind is built anew at each check, so switching the list changes the limit at once; e.g.
    // `voltammetry_low` 10 with Polarography chosen gives the range 100..6550 and the message "...
    // range: 100 to 6550 mSec".
    return [this, voltammetry_low, what, above] {
        const bool polarography = Type_List && Type_List->currentIndex() == 1;
        const int32_t low = polarography ? 100 : voltammetry_low;
        return para_check::Range_Kind{
            low, 6550, above, "Error: " + what + " range: " + std::to_string(low) + " to 6550 mSec",
            ""};
    };
}

void TStaircase_Dialog::show_scan_rate(Exp_Data& w) {
    // With no label, or no divisor field, the scan rate is simply not shown.
    if (!Scan_Rate_Label || !staircase_.Period) return;
    Scan_Rate_Label->setText(
        QString::number(Pulse_Scan_Rate(staircase_.Step_E(w), staircase_.Period(w))));
}

void TStaircase_Dialog::Values_to_Label_Extra(Exp_Data& w) {
    if (Type_List && staircase_.Type)
        Type_List->setCurrentIndex(std::clamp<int>(staircase_.Type(w), 0, 1));
    Load_Sample_Period(staircase_.Sample_Period(w));
    // No gain record for channel 0 leaves the y label as it is; a full-scale index above 8 is
    // labelled as 8.
    if (const Gain_Filter_Cap* gains = Gain_Filter_of_Channel(w, 0))
        w.Y_Label = golb::Current_Label(std::min<int16_t>(gains->FS_Index, 8));
    show_scan_rate(w);
}

void TStaircase_Dialog::Label_to_Values_Extra(Exp_Data& w) {
    // `currentIndex` is -1 with nothing selected; that is stored as 0, voltammetry.
    if (Type_List && staircase_.Type)
        staircase_.Type(w) = static_cast<int16_t>(std::max(Type_List->currentIndex(), 0));
    int16_t& period = staircase_.Sample_Period(w);
    // The choice is stored before the boxes are rebuilt and again after, so the record ends with
    // whatever choice `Set_Sample_Boxes` leaves once the new timing is applied.
    period = Sample_Choice;
    const int16_t timing = staircase_.Timing(w);
    // Square waves take their rule from the timing alone, while pulses also use the instrument's
    // `Exp_Cycle`.
    Set_Sample_Boxes(staircase_.Timing_Family == Family::Square_Wave
                         ? Square_Wave_Sample_Boxes(timing, Sample_Choice, Sample_Codes())
                         : Pulse_Sample_Boxes(timing, instrument::Instr().Exp_Cycle, Sample_Choice,
                                              Sample_Codes()));
    period = Sample_Choice;
    show_scan_rate(w);
}

std::optional<TPara_Dialog::Refusal> TStaircase_Dialog::Consistency_Error(const Exp_Data& cw) {
    // The cast only serves the non-const `Ref` accessors; nothing is written.
    auto& w = const_cast<Exp_Data&>(cw);
    // The square waves check the potentials only; the pulses also refuse a zero step.
    const bool zero_step = staircase_.Timing_Family == Family::Pulse && staircase_.Step_E(w) == 0;
    // The checks run in this order and the first one that fails decides the refusal and the edit
    // that gets focus. For example, an NP record with period 50 and width 30 passes the potentials
    // but fails 50 < 2 × 30.
    if (staircase_.E_Initial(w) == staircase_.E_Final(w))
        return Refusal{Potentials_Message, staircase_.E_Final_Edit};
    if (zero_step) return Refusal{Potentials_Message, staircase_.Step_Edit};
    if (staircase_.Width_for_Period_Rule && staircase_.Period &&
        staircase_.Period(w) < 2 * staircase_.Width_for_Period_Rule(w))
        return Refusal{Pulse_Period_Rule_Message, staircase_.Period_Edit};
    return std::nullopt;
}

void TStaircase_Dialog::Record_Derivations(Exp_Data& w) {
    // Unlike `Label_to_Values_Extra`, the period here comes from the record, not from the dialog's
    // choice, and the corrected `boxes.Choice` is written only to the record; the dialog's boxes
    // are left alone.
    if (const Gain_Filter_Cap* gains = Gain_Filter_of_Channel(w, 0))
        w.Y_Label = golb::Current_Label(std::min<int16_t>(gains->FS_Index, 8));
    int16_t& period = staircase_.Sample_Period(w);
    const int16_t timing = staircase_.Timing(w);
    const Sample_Boxes boxes =
        staircase_.Timing_Family == Family::Square_Wave
            ? Square_Wave_Sample_Boxes(timing, period, Sample_Codes())
            : Pulse_Sample_Boxes(timing, instrument::Instr().Exp_Cycle, period, Sample_Codes());
    period = boxes.Choice;
}
