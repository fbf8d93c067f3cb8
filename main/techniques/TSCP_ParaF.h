// The Sampled Current Polarography parameter dialog: a staircase sampled once at the end of
// each step.
#pragma once

#include "techniques/TStaircase_Dialog.h"

class TSCP_ParaF : public TStaircase_Dialog {
    Q_OBJECT
public:
    explicit TSCP_ParaF(QWidget* parent = nullptr);

    // ---- controls ----
    QLineEdit *EdSCPEi = nullptr, *EdSCPEf = nullptr, *EdSCPEs = nullptr, *EdSCPSw = nullptr;
    QLabel *Label_EdSCPEi = nullptr, *Label_EdSCPEf = nullptr, *Label_EdSCPEs = nullptr,
           *Label_EdSCPSw = nullptr;
    QComboBox* CB_SCPType = nullptr;
    QLabel* LBSCPSr = nullptr;

public slots:
    void FormCreate();
    void from_SCP_Values_to_Label() { Values_to_Label(); }
    // Throws para_check::Conversion_Error as Label_to_Values does.
    void from_SCP_Label_to_Values() { Label_to_Values(); }
    Run_Data_Result Set_All_SCP_Para_to_Run_the_Exp() { return Set_All_on_Active(); }
};
