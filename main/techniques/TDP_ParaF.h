// The Differential Pulse Voltammetry/Polarography parameter dialog: a staircase with a pulse
// on each step, sampled before and at the end of the pulse.
#pragma once

#include "techniques/TStaircase_Dialog.h"

class TDP_ParaF : public TStaircase_Dialog {
    Q_OBJECT
public:
    explicit TDP_ParaF(QWidget* parent = nullptr);

    // ---- controls ----
    QLineEdit *EdDPEi = nullptr, *EdDPEf = nullptr, *EdDPEs = nullptr, *EdDPa = nullptr,
              *EdDPPW = nullptr, *EdDPPP = nullptr;
    QLabel *Label_EdDPEi = nullptr, *Label_EdDPEf = nullptr, *Label_EdDPEs = nullptr,
           *Label_EdDPa = nullptr, *Label_EdDPPW = nullptr, *Label_EdDPPP = nullptr;
    QComboBox* CB_DPType = nullptr;
    QLabel* LBDPSr = nullptr;

public slots:
    void FormCreate();
    void from_DP_Values_to_Label() { Values_to_Label(); }
    // Throws para_check::Conversion_Error as Label_to_Values does.
    void from_DP_Label_to_Values() { Label_to_Values(); }
    Run_Data_Result Set_All_DP_Para_to_Run_the_Exp() { return Set_All_on_Active(); }
};
