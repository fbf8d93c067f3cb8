// The Data Acquisition parameter dialog: one or two external voltage inputs recorded for a
// time at a chosen interval; channel 2 needs the instrument's second analog board.
#pragma once

#include "techniques/TPara_Dialog.h"

class TDA_ParaF : public TPara_Dialog {
    Q_OBJECT
public:
    explicit TDA_ParaF(QWidget* parent = nullptr);

    // ---- controls ----
    QLineEdit* ED_Time = nullptr;
    QLabel* Label_ED_Time = nullptr;
    QComboBox *CB_TU = nullptr, *CB_SI = nullptr, *CB_ADR = nullptr, *CB_Fi = nullptr,
              *CB_ADR2 = nullptr, *CB_Fi2 = nullptr;
    QLabel *Label_CB_ADR2 = nullptr, *Label_CB_Fi2 = nullptr, *Label_Sample_Period = nullptr;
    QCheckBox *CB_Ch2 = nullptr, *CB_C2Same = nullptr;

public slots:
    void FormShow() override;

public:
    void from_DA_Values_to_Label() { Values_to_Label(); }
    // Throws para_check::Conversion_Error as Label_to_Values does.
    void from_DA_Label_to_Values() { Label_to_Values(); }
    Run_Data_Result Set_All_DA_Para_to_Run_the_Exp() { return Set_All_on_Active(); }
    // "Potential Range and Filters Same as Channel 1 " is offered only while "Channel 2:" is
    // ticked and the second board is there.
    void CB_Ch2Click();
    // Channel 2's own range and filter are offered only while channel 2 is on, not the same
    // as channel 1, and the board is there; then they follow channel 1 where they must.
    void CB_C2SameClick();
    void CB_ADRChange();
    void CB_FiChange();
    // The sample-period boxes the chosen interval allows (DA_Sample_Period_Allowed); a
    // ticked box it does not allow gives way to the longest averaging it does.
    void CB_SIChange();

protected:
    void Values_to_Label_Extra(Exp_Data& w) override;
    void Label_to_Values_Extra(Exp_Data& w) override;
    void Record_Derivations(Exp_Data& w) override;
    // The point count: ten points at least (focus on the time).
    bool Technique_Checks(Exp_Data& c, Source source) override;

private:
    bool has_ch2_board() const;
};
