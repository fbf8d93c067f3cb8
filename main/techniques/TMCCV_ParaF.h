// The Multi-Channel Cyclic Voltammetry parameter dialog: channel 1 scans as CV does, channel
// 2 follows the scan or holds a potential of its own; each channel has its full scale.
#pragma once

#include "techniques/TPara_Dialog.h"

class TMCCV_ParaF : public TPara_Dialog {
    Q_OBJECT
public:
    explicit TMCCV_ParaF(QWidget* parent = nullptr);

    // The segment counts the dialog accepts.
    static constexpr int Max_Segments = 900;

    // ---- controls ----
    QLineEdit *EdMCCVE1 = nullptr, *EdMCCVE2 = nullptr, *EdMCCVE3 = nullptr, *EdMCCVE4 = nullptr;
    QLineEdit *EDNS = nullptr, *EdMCCVSR = nullptr, *EDMCCV_C2E = nullptr;
    QLabel *Label_EdMCCVE1 = nullptr, *Label_EdMCCVE2 = nullptr, *Label_EdMCCVE3 = nullptr,
           *Label_EdMCCVE4 = nullptr, *Label_EDNS = nullptr, *Label_EdMCCVSR = nullptr,
           *Label_EDMCCV_C2E = nullptr;
    QLabel* Label_Channel2 = nullptr; // "Channel 2:"
    QCheckBox* CB_C2SameE1 = nullptr;

public slots:
    void FormCreate();
    void from_MCCV_Values_to_Label() { Values_to_Label(); }
    // Throws para_check::Conversion_Error as Label_to_Values does.
    void from_MCCV_Label_to_Values() { Label_to_Values(); }
    Run_Data_Result Set_All_MCCV_Para_to_Run_the_Exp() { return Set_All_on_Active(); }
    // Y_Label, FS_Value and the two channels' scales of the active window by its view.
    void Set_Ylabels_and_FSR();
    // The segment count while it is typed, as CV's.
    void EDNSChange();
    // Channel 2 follows channel 1's scan: its own potential edit disabled and set to "0".
    void CB_C2SameE1Click();

protected:
    std::optional<Refusal> Consistency_Error(const Exp_Data& w) override;
    void Values_to_Label_Extra(Exp_Data& w) override;
    void Label_to_Values_Extra(Exp_Data& w) override;
    void Record_Derivations(Exp_Data& w) override;
    // Sets the both-channels view before the derivation.
    Run_Data_Result Set_All(Exp_Data& w) override;
};
