// What the two potential-step dialogs (CA, MCCA) share: the step-time kind that follows the
// time-unit box, the rounding of long millisecond steps, the "Max # of Points in a Step"
// list and their Apply, which rounds the stored times and refuses a run without time.
#pragma once

#include "techniques/TPara_Dialog.h"

#include <cstdint>

class QComboBox;

class TStep_Para_Dialog : public TPara_Dialog {
    Q_OBJECT
public:
    explicit TStep_Para_Dialog(QWidget* parent = nullptr);

    // The range kinds the step dialogs share.
    enum Step_Kind { Potential = 1, Step_Time = 2, Quiet_Time = 3, Incubation = 4 };

    // The time-unit box ("mSec", "Sec") and "Max # of Points in a Step".
    QComboBox* Time_Unit_Box = nullptr;
    QComboBox* CB_MdataPoints = nullptr;
    QLabel* Label_MdataPoints = nullptr;

protected:
    // Apply's checks after the copy: the times rounded as the run takes them, then the
    // zero-time refusal (focus on the time that is zero).
    bool Technique_Checks(Exp_Data& c, Source source) override;
    // The edits show the rounded times.
    void Show_Applied(Exp_Data& w) override;

    // The step-time edits and their fields: the rounding writes both.
    struct Step_Time_Fields {
        int16_t* T1 = nullptr;
        int16_t* T2 = nullptr;
        int16_t Time_Unit = 0;
    };
    virtual Step_Time_Fields Step_Times_Of(Exp_Data& w) = 0;
    QLineEdit* T1_Edit = nullptr;
    QLineEdit* T2_Edit = nullptr;

    // Builds the unit box (objectName `unit_name`, caption "Time Units"), the points list and
    // the Samp_I_S label in rows row..row+2 of the grid; the points list starts at "4000".
    void Add_Step_Lists(QGridLayout* grid, int row, const char* unit_name);
    // The kinds 1..3 (and 4, the incubation) and the step-time rules of the unit box.
    void Set_Step_Kinds();
    // The unit box and the points list from the record, and its interval caption.
    void Load_Step_Lists(int16_t time_unit, int16_t points_choice, int16_t interval_index);
    int16_t Unit_Choice() const;
    int16_t Points_Choice() const;
};
