// The Linear Sweep Voltammetry parameter dialog.
#pragma once

#include "techniques/TPara_Dialog.h"

// Builds its edits and table for TPara_Dialog and adds LSV rules through four overrides. The slots
// expose the shared load, store and set-all steps under technique-specific names.
class TLSV_ParaF : public TPara_Dialog {
    Q_OBJECT
public:
    explicit TLSV_ParaF(QWidget* parent = nullptr);

    // ---- controls ----
    QLineEdit *EdLSVE0 = nullptr, *EdLSVE1 = nullptr, *EdLSVSR = nullptr;
    QLabel *Label_EdLSVE0 = nullptr, *Label_EdLSVE1 = nullptr, *Label_EdLSVSR = nullptr;

public slots:
    void FormCreate();
    void from_LSV_Values_to_Label() { Values_to_Label(); }
    // Throws para_check::Conversion_Error as Label_to_Values does.
    void from_LSV_Label_to_Values() { Label_to_Values(); }
    // Passes on Set_All_on_Active's result for the active window unchanged.
    Run_Data_Result Set_All_LSV_Para_to_Run_the_Exp() { return Set_All_on_Active(); }

protected:
    std::optional<Refusal> Consistency_Error(const Exp_Data& w) override;
    void Values_to_Label_Extra(Exp_Data& w) override;
    void Record_Derivations(Exp_Data& w) override;
    void Record_Shown_Values(Exp_Data& w) override;
};
