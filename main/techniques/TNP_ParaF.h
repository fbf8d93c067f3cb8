// The Normal Pulse Voltammetry/Polarography parameter dialog: pulses of growing height from
// the initial potential, one sample at the end of each.
#pragma once

#include "techniques/TStaircase_Dialog.h"

class TNP_ParaF : public TStaircase_Dialog {
    Q_OBJECT
public:
    explicit TNP_ParaF(QWidget* parent = nullptr);

    // ---- controls ----
    QLineEdit *EdNPEi = nullptr, *EdNPEf = nullptr, *EdNPEs = nullptr, *EDNPPW = nullptr,
              *EDNPPP = nullptr;
    QLabel *Label_EdNPEi = nullptr, *Label_EdNPEf = nullptr, *Label_EdNPEs = nullptr,
           *Label_EDNPPW = nullptr, *Label_EDNPPP = nullptr;
    QComboBox* CB_NPType = nullptr;
    QLabel* LBNPSr = nullptr;

public slots:
    void FormCreate();
    void from_NP_Values_to_Label() { Values_to_Label(); }
    // Throws para_check::Conversion_Error as Label_to_Values does.
    void from_NP_Label_to_Values() { Label_to_Values(); }
    Run_Data_Result Set_All_NP_Para_to_Run_the_Exp() { return Set_All_on_Active(); }
};
