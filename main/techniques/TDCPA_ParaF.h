// The DC Potential Amperometry parameter dialog: a potential applied for a time while the
// current is sampled at the chosen interval.
#pragma once

#include "techniques/TTime_Para_Dialog.h"

class TDCPA_ParaF : public TTime_Para_Dialog {
    Q_OBJECT
public:
    explicit TDCPA_ParaF(QWidget* parent = nullptr);

public slots:
    void FormCreate();
    void from_DCPA_Values_to_Label() { Values_to_Label(); }
    // Throws para_check::Conversion_Error as Label_to_Values does.
    void from_DCPA_Label_to_Values() { Label_to_Values(); }
    Run_Data_Result Set_All_DCPA_Para_to_Run_the_Exp() { return Set_All_on_Active(); }

protected:
    void Values_to_Label_Extra(Exp_Data& w) override;
    void Label_to_Values_Extra(Exp_Data& w) override;
    void Record_Derivations(Exp_Data& w) override;
};
