// The Chronopotentiometry parameter dialog: a constant current for a time while the potential
// is sampled; the run may end when the potential crosses an upper or a lower limit.
#pragma once

#include "techniques/TPara_Dialog.h"

class TCP_ParaF : public TPara_Dialog {
    Q_OBJECT
public:
    explicit TCP_ParaF(QWidget* parent = nullptr);

    // ---- controls ----
    QLineEdit *ED_AC = nullptr, *ED_Time = nullptr, *ED_UE = nullptr, *ED_LE = nullptr;
    QLabel *Label_ED_AC = nullptr, *Label_ED_Time = nullptr, *Label_End = nullptr;
    QComboBox *CB_acU = nullptr, *CB_TU = nullptr, *CB_ADR = nullptr, *CB_SI = nullptr,
              *CB_Fi = nullptr, *CB_IUPAC = nullptr;
    QCheckBox *CB_UPL = nullptr, *CB_LOL = nullptr;

public slots:
    void from_CP_Values_to_Label() { Values_to_Label(); }
    // Throws para_check::Conversion_Error as Label_to_Values does.
    void from_CP_Label_to_Values() { Label_to_Values(); }
    Run_Data_Result Set_All_CP_Para_to_Run_the_Exp() { return Set_All_on_Active(); }
    // Each limit's edit is enabled only while its box is ticked.
    void CB_UPLClick();
    void CB_LOLClick();

protected:
    void Values_to_Label_Extra(Exp_Data& w) override;
    void Label_to_Values_Extra(Exp_Data& w) override;
    void Record_Derivations(Exp_Data& w) override;
};
