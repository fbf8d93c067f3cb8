// The Open Circuit Potential Vs Time parameter dialog: the open-circuit potential sampled for
// a time.
#pragma once

#include "techniques/TPara_Dialog.h"

class TOP_ParaF : public TPara_Dialog {
    Q_OBJECT
public:
    explicit TOP_ParaF(QWidget* parent = nullptr);

    // ---- controls ----
    QLineEdit* ED_Time = nullptr;
    QLabel* Label_ED_Time = nullptr;
    QComboBox *CB_TU = nullptr, *CB_SI = nullptr, *CB_ADR = nullptr, *CB_Fi = nullptr;

public slots:
    void from_OP_Values_to_Label() { Values_to_Label(); }
    // Throws para_check::Conversion_Error as Label_to_Values does.
    void from_OP_Label_to_Values() { Label_to_Values(); }
    Run_Data_Result Set_All_OP_Para_to_Run_the_Exp() { return Set_All_on_Active(); }

protected:
    void Values_to_Label_Extra(Exp_Data& w) override;
    void Label_to_Values_Extra(Exp_Data& w) override;
    void Record_Derivations(Exp_Data& w) override;
};
