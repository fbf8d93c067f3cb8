// The Multi-Channel Amperometry parameter dialog: two working electrodes each held at an
// applied potential for a time limit while both currents are sampled; channel 2 may take
// channel 1's potential.
#pragma once

#include "techniques/TPara_Dialog.h"

class TMCA_ParaF : public TPara_Dialog {
    Q_OBJECT
public:
    explicit TMCA_ParaF(QWidget* parent = nullptr);

    // ---- controls ----
    QLineEdit *EdBEE1 = nullptr, *EdBEE2 = nullptr, *EdTL = nullptr;
    QLabel *Label_EdBEE1 = nullptr, *Label_EdBEE2 = nullptr, *Label_EdTL = nullptr;
    QLabel *Label_Channel1 = nullptr, *Label_Channel2 = nullptr;
    QComboBox *CbDR = nullptr, *CB_Fi = nullptr;
    QCheckBox* CheckBox1 = nullptr; // "E Same as Channel 1"

public slots:
    void from_MCA_Values_to_Label() { Values_to_Label(); }
    // Throws para_check::Conversion_Error as Label_to_Values does.
    void from_MCA_Label_to_Values() { Label_to_Values(); }
    Run_Data_Result Set_All_MCA_Para_to_Run_the_Exp() { return Set_All_on_Active(); }
    // Ticked: channel 2's potential edit takes channel 1's text and is disabled.
    void CheckBox1Click();
    // While CheckBox1 is ticked, channel 1's potential is copied to channel 2's edit.
    void EdBEE1Change();

protected:
    void Values_to_Label_Extra(Exp_Data& w) override;
    void Label_to_Values_Extra(Exp_Data& w) override;
    void Record_Derivations(Exp_Data& w) override;
};
