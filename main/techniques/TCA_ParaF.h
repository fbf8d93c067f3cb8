// The Chronoamperometry / Chronocoulometry parameter dialog: the cell held at an initial
// potential, then stepped to two potentials for two step times; the sample interval follows
// from the longer step and "Max # of Points in a Step".
#pragma once

#include "techniques/TStep_Para_Dialog.h"

class TCA_ParaF : public TStep_Para_Dialog {
    Q_OBJECT
public:
    explicit TCA_ParaF(QWidget* parent = nullptr);

    // ---- controls ----
    QLineEdit *EdCAE0 = nullptr, *EdCAE1 = nullptr, *EdCAE2 = nullptr, *EdCAT1 = nullptr,
              *EdCAT2 = nullptr;
    QLabel *Label_EdCAE0 = nullptr, *Label_EdCAE1 = nullptr, *Label_EdCAE2 = nullptr,
           *Label_EdCAT1 = nullptr, *Label_EdCAT2 = nullptr;
    QComboBox* CBCATunit = nullptr;

public slots:
    void FormCreate();
    void from_CA_Values_to_Label() { Values_to_Label(); }
    // Throws para_check::Conversion_Error as Label_to_Values does.
    void from_CA_Label_to_Values() { Label_to_Values(); }
    Run_Data_Result Set_All_CA_Para_to_Run_the_Exp() { return Set_All_on_Active(); }
    // Y_Label of the active window by its full-scale index and high-current flag.
    void Set_CA_Ylabel();

protected:
    Step_Time_Fields Step_Times_Of(Exp_Data& w) override;
    void Values_to_Label_Extra(Exp_Data& w) override;
    void Label_to_Values_Extra(Exp_Data& w) override;
    void Record_Derivations(Exp_Data& w) override;
};
