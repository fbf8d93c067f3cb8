// The Square Wave Stripping Voltammetry parameter dialog: a deposition at a held potential
// for a time, then the square-wave staircase of SW.
#pragma once

#include "techniques/TStaircase_Dialog.h"

class TSWSV_ParaF : public TStaircase_Dialog {
    Q_OBJECT
public:
    explicit TSWSV_ParaF(QWidget* parent = nullptr);

    // ---- controls ----
    QLineEdit *EdSWEi = nullptr, *EdSWEf = nullptr, *EdSWSVde = nullptr, *Ed_dp_time = nullptr,
              *EdSWEs = nullptr, *EdSWa = nullptr, *EdSWf = nullptr;
    QLabel *Label_EdSWEi = nullptr, *Label_EdSWEf = nullptr, *Label_EdSWSVde = nullptr,
           *Label_Ed_dp_time = nullptr, *Label_EdSWEs = nullptr, *Label_EdSWa = nullptr,
           *Label_EdSWf = nullptr;

public slots:
    void FormCreate();
    void from_SWSV_Values_to_Label() { Values_to_Label(); }
    // Throws para_check::Conversion_Error as Label_to_Values does.
    void from_SWSV_Label_to_Values() { Label_to_Values(); }
    Run_Data_Result Set_All_SWSV_Para_to_Run_the_Exp() { return Set_All_on_Active(); }
};
