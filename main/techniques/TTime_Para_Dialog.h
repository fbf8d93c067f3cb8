// What the CPE and DCPA dialogs share: the applied potential, the "Sample Interval" list,
// the time limit with its unit box and their checks (1 .. 32000 in the unit; in seconds a
// whole multiple of the longer intervals).
#pragma once

#include "techniques/TPara_Dialog.h"

class QComboBox;

class TTime_Para_Dialog : public TPara_Dialog {
    Q_OBJECT
public:
    explicit TTime_Para_Dialog(QWidget* parent = nullptr);

    // The kinds the two share (CPE's time is kind 3, DCPA's kind 2).
    enum Time_Kind { Potential = 1 };

    QLineEdit *EdBEE1 = nullptr, *EdTL = nullptr;
    QLabel *Label_EdBEE1 = nullptr, *Label_EdTL = nullptr, *Label_CbDR = nullptr,
           *Label_CB_TU = nullptr;
    QComboBox* CbDR = nullptr;
    QComboBox* CB_TU = nullptr;

protected:
    // EdBEE1, CbDR, EdTL (caption `time_caption`) and CB_TU in rows row..row+3.
    void Add_Time_Controls(QGridLayout* grid, int row, const char* time_caption);
    // The potential kind and the time kind `time_kind` with its unit and interval rules.
    void Set_Time_Kinds(int time_kind);
    int16_t Unit_Choice() const;
    int16_t Interval_Choice() const;
    void Load_Time_Lists(int16_t time_unit, int16_t sample_index);
    // The run start's checks of the time the lists decide, on the record's time, unit and
    // interval as the lists would show them: a record the dialog refuses (a set-up file holds
    // no time unit) is refused at the run start too.
    std::optional<Refusal> Record_Current_Checks(const Exp_Data& w) override;
};
