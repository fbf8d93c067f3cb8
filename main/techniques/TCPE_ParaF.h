// The Controlled Potential Electrolysis parameter dialog: a potential applied for a time
// limit while the current is sampled; the run may end earlier on one end condition
// (minimum current, ratio of end to initial current, or charge), and a stabilisation
// capacitor is chosen.
#pragma once

#include "techniques/TTime_Para_Dialog.h"

class QGroupBox;

class TCPE_ParaF : public TTime_Para_Dialog {
    Q_OBJECT
public:
    explicit TCPE_ParaF(QWidget* parent = nullptr);

    // ---- controls ----
    QGroupBox* GB_End = nullptr; // "End Condition:"
    QCheckBox *CBCLim = nullptr, *CBMCL = nullptr, *CBRio = nullptr;
    QLineEdit *EdClim = nullptr, *EdMCL = nullptr, *EdRio = nullptr;
    QComboBox *CB_ChLU = nullptr, *CB_CLU = nullptr, *CB_Cap = nullptr;
    QLabel *Label_CB_ChLU = nullptr, *Label_CB_CLU = nullptr, *Label_CB_Cap = nullptr;
    QCheckBox* CB_CAPAuto = nullptr;

public slots:
    void FormCreate();
    void from_CPE_Values_to_Label() { Values_to_Label(); }
    // Throws para_check::Conversion_Error as Label_to_Values does.
    void from_CPE_Label_to_Values() { Label_to_Values(); }
    Run_Data_Result Set_All_CPE_Para_to_Run_the_Exp() { return Set_All_on_Active(); }
    // End_Flags of the active window from the three boxes (and the minimum current in
    // counts while it is the condition); returns the flags.
    int16_t Get_CPE_EndFlg();
    // The same into the record being stored.
    int16_t Get_CPE_EndFlg(Exp_Data& w);
    // The three boxes from the active window's End_Flags.
    void Set_CPE_EndFlg();
    // Each condition's edit and unit list enabled while its box is ticked.
    void Set_Enab();
    void CBCLimClick();
    void CBMCLClick();
    void CBRioClick();
    // The capacitor list follows "Auto": disabled while it is ticked, which selects "Small".
    void CB_CAPAutoClick();

public:
    // Only the ticked condition's edit is checked: an unticked one cannot be corrected.
    void Check_Range(QLineEdit* edit, int kind) override;

protected:
    void Values_to_Label_Extra(Exp_Data& w) override;
    void Label_to_Values_Extra(Exp_Data& w) override;
    bool Record_Checks(const Edit_Entry& e, const Exp_Data& w) const override;
    void Record_Derivations(Exp_Data& w) override;

private:
    // The ticked box excludes the other two.
    void condition_clicked(QCheckBox* box);
    // The full-scale index the store gives the record.
    int full_scale_index(const Exp_Data& w) const;
    bool guard_ = false;
};
