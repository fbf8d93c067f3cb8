// The Multi-Channel Chronoamperometry parameter dialog: CA's steps on channel 1, channel 2
// following them or holding its own potential, each channel with its full scale; a run may
// start at once on the fast external start after an incubation time.
#pragma once

#include "techniques/TStep_Para_Dialog.h"

class QButtonGroup;
class QGroupBox;
class QRadioButton;

class TMCCA_ParaF : public TStep_Para_Dialog {
    Q_OBJECT
public:
    explicit TMCCA_ParaF(QWidget* parent = nullptr);

    // ---- controls ----
    QLineEdit *EdMCCAE0 = nullptr, *EdMCCAE1 = nullptr, *EdMCCAE2 = nullptr, *EdMCCAT1 = nullptr,
              *EdMCCAT2 = nullptr, *EDMCCA_C2E = nullptr, *Ed_Incu_Time = nullptr;
    QLabel *Label_EdMCCAE0 = nullptr, *Label_EdMCCAE1 = nullptr, *Label_EdMCCAE2 = nullptr,
           *Label_EdMCCAT1 = nullptr, *Label_EdMCCAT2 = nullptr, *Label_EDMCCA_C2E = nullptr,
           *Label_Ed_Incu_Time = nullptr;
    QLabel* Label_Channel2 = nullptr; // "Channel 2:"
    QComboBox* CBMCCATunit = nullptr;
    QCheckBox* CB_C2SameE1 = nullptr;
    // "Select One": "Normal", "Fast External Start", "Apply Open Circuit  Potential for IE",
    // "Run - External Trigger ".
    QGroupBox* RG1 = nullptr;
    QButtonGroup* RG1_Items = nullptr;

public slots:
    void FormCreate();
    void from_MCCA_Values_to_Label() { Values_to_Label(); }
    // Throws para_check::Conversion_Error as Label_to_Values does.
    void from_MCCA_Label_to_Values() { Label_to_Values(); }
    Run_Data_Result Set_All_MCCA_Para_to_Run_the_Exp() { return Set_All_on_Active(); }
    // Y_Label, FS_Value and the two channels' scales of the active window by its view.
    void Set_Ylabels_and_FSR1();
    // Channel 2 follows channel 1: its own potential edit disabled and set to "0".
    void CB_C2SameE1Click();
    // "Fast External Start": no quiet time, the incubation time shown instead.
    void RG1Click();
    // The chosen item of RG1 (0..3).
    int RG1_Index() const;
    void Set_RG1_Index(int index);

protected:
    Step_Time_Fields Step_Times_Of(Exp_Data& w) override;
    void Values_to_Label_Extra(Exp_Data& w) override;
    void Label_to_Values_Extra(Exp_Data& w) override;
    void Record_Derivations(Exp_Data& w) override;
};
