// The Linear Sweep Stripping Voltammetry parameter dialog: a deposition at a held potential
// for a time, then a linear sweep.
#pragma once

#include "techniques/TPara_Dialog.h"

class TLSSV_ParaF : public TPara_Dialog {
    Q_OBJECT
public:
    explicit TLSSV_ParaF(QWidget* parent = nullptr);

    // ---- controls ----
    QLineEdit *EdLSSVE0 = nullptr, *EdLSSVE1 = nullptr, *EdLSSVE2 = nullptr;
    QLineEdit *EdLSSVSR = nullptr, *Ed_dp_time = nullptr;
    QLabel *Label_EdLSSVE0 = nullptr, *Label_EdLSSVE1 = nullptr, *Label_EdLSSVE2 = nullptr,
           *Label_EdLSSVSR = nullptr, *Label_Ed_dp_time = nullptr;

public slots:
    void FormCreate();
    void from_LSSV_Values_to_Label() { Values_to_Label(); }
    // Throws para_check::Conversion_Error as Label_to_Values does.
    void from_LSSV_Label_to_Values() { Label_to_Values(); }
    Run_Data_Result Set_All_LSSV_Para_to_Run_the_Exp() { return Set_All_on_Active(); }

protected:
    std::optional<Refusal> Consistency_Error(const Exp_Data& w) override;
    void Values_to_Label_Extra(Exp_Data& w) override;
    void Record_Derivations(Exp_Data& w) override;
    void Record_Shown_Values(Exp_Data& w) override;
};
