// What the six staircase dialogs (SW, SWSV, NP, DP, DPSV, SCP) share on top of the scheme:
// the potentials of the staircase, the sample-period choice with its timing rule (square
// wave by the frequency, pulses by the width), the type list that sets the lower limit of
// the period, the scan-rate label, the y label by the full scale and, for the square waves,
// the minimum peak width kept in millivolts when the step changes.
#pragma once

#include "techniques/TPara_Dialog.h"

#include <functional>
#include <string>

class QComboBox;
class QLabel;

class TStaircase_Dialog : public TPara_Dialog {
    Q_OBJECT
public:
    // The type list (NP, DP, SCP: "Voltammetry", "Polarography") and the scan-rate value
    // label (NP, DP, DPSV, SCP); null where the dialog has none.
    QComboBox* Type_List = nullptr;
    QLabel* Scan_Rate_Label = nullptr;

protected:
    explicit TStaircase_Dialog(QWidget* parent = nullptr);

    // A 16-bit field of one record of the window.
    using Ref = std::function<int16_t&(Exp_Data&)>;
    template <class Rec> static Ref Of(Rec Exp_Data::*record, int16_t Rec::*field) {
        return [record, field](Exp_Data& w) -> int16_t& { return (w.*record).*field; };
    }

    enum class Family { Square_Wave, Pulse };
    struct Staircase {
        Family Timing_Family = Family::Pulse;
        Ref E_Initial, E_Final, Step_E, Sample_Period;
        // The frequency (square wave) or the width (pulses) the sample-period rule reads.
        Ref Timing;
        // The scan-rate label's divisor (pulse period, step width); empty: no label.
        Ref Period;
        // The type list's field; empty: no list.
        Ref Type;
        // SW, SWSV: Peak_Min_Width follows a new Step_E so that it keeps its millivolts.
        bool Keep_Peak_Width = false;
        // NP: the pulse period must be at least twice the pulse width.
        Ref Width_for_Period_Rule;
        // The edits a refusal of the rules sends the user to.
        QLineEdit* E_Final_Edit = nullptr;
        QLineEdit* Step_Edit = nullptr;
        QLineEdit* Period_Edit = nullptr;
    };

    // "Error: Step Potential range: 1 to 40 mV" (every staircase's step edit).
    static para_check::Range_Kind Step_Range();

    // ---- building ----
    // The type list with its caption ("Voltammetry", "Polarography").
    QComboBox* Add_Type_List(QGridLayout* grid, int row, const char* name, const QString& caption);
    // The caption "Scan Rate (mV/s)" and the value label `name`.
    QLabel* Add_Scan_Rate_Label(QGridLayout* grid, int row, const char* name);
    // The field of the step edit: with Keep_Peak_Width the window's Peak_Min_Width follows
    // the new step as it is stored.
    Int_Field Step_Field();
    // The period (or width) kind: low..6550 with low from the type list at the time of the
    // check (voltammetry, polarography 100) or fixed without a list; below it
    // "Error: " + what + " range: " + low + " to 6550 mSec", above it `above`.
    Current_Kind Period_Kind(int32_t voltammetry_low, const std::string& what,
                             const std::string& above);

    // Type list, sample-period box, y label and scan-rate label.
    void Values_to_Label_Extra(Exp_Data& w) override;
    // Type, then the sample period: the choice stored, the boxes set by the family's rule
    // for the new timing and the corrected choice stored as well, so a run never sends a
    // period the dialog has just refused; then the scan-rate label.
    void Label_to_Values_Extra(Exp_Data& w) override;
    // The y label and the sample period corrected by the family's rule, on the record.
    void Record_Derivations(Exp_Data& w) override;
    // "Error: in Potential(s)" for equal potentials (or a zero step where the family checks
    // it); NP: the period rule.
    std::optional<Refusal> Consistency_Error(const Exp_Data& w) override;

    Staircase staircase_;

private:
    void show_scan_rate(Exp_Data& w);
};
