// The Differential Pulse Stripping Voltammetry parameter dialog: a deposition at a held
// potential for a time, then the differential-pulse staircase of DP.
#pragma once

#include "techniques/TStaircase_Dialog.h"

class TDPSV_ParaF : public TStaircase_Dialog {
    Q_OBJECT
public:
    explicit TDPSV_ParaF(QWidget* parent = nullptr);

    // ---- controls ----
    QLineEdit *EdDPEi = nullptr, *EdDPEf = nullptr, *EdDPSVde = nullptr, *Ed_dp_time = nullptr,
              *EdDPEs = nullptr, *EdDPa = nullptr, *EdDPPW = nullptr, *EdDPPP = nullptr;
    QLabel *Label_EdDPEi = nullptr, *Label_EdDPEf = nullptr, *Label_EdDPSVde = nullptr,
           *Label_Ed_dp_time = nullptr, *Label_EdDPEs = nullptr, *Label_EdDPa = nullptr,
           *Label_EdDPPW = nullptr, *Label_EdDPPP = nullptr;
    QLabel* LBDPSr = nullptr;

public slots:
    void FormCreate();
    void from_DPSV_Values_to_Label() { Values_to_Label(); }
    // Throws para_check::Conversion_Error as Label_to_Values does.
    void from_DPSV_Label_to_Values() { Label_to_Values(); }
    Run_Data_Result Set_All_DPSV_Para_to_Run_the_Exp() { return Set_All_on_Active(); }
};
