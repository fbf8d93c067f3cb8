// The Square Wave Voltammetry parameter dialog: a staircase with a square wave on each step,
// sampled at the end of each half period.
#pragma once

#include "techniques/TStaircase_Dialog.h"

class TSW_ParaF : public TStaircase_Dialog {
    Q_OBJECT
public:
    explicit TSW_ParaF(QWidget* parent = nullptr);

    // ---- controls ----
    QLineEdit *EdSWEi = nullptr, *EdSWEf = nullptr, *EdSWEs = nullptr, *EdSWa = nullptr,
              *EdSWf = nullptr;
    QLabel *Label_EdSWEi = nullptr, *Label_EdSWEf = nullptr, *Label_EdSWEs = nullptr,
           *Label_EdSWa = nullptr, *Label_EdSWf = nullptr;

public slots:
    void FormCreate();
    void from_SW_Values_to_Label() { Values_to_Label(); }
    // Throws para_check::Conversion_Error as Label_to_Values does.
    void from_SW_Label_to_Values() { Label_to_Values(); }
    Run_Data_Result Set_All_SW_Para_to_Run_the_Exp() { return Set_All_on_Active(); }
};
