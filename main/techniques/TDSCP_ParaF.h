// The Double Step Chronopotentiometry parameter dialog: two current steps of given times,
// sampled at an interval chosen from the longer step as the potential steps of CA are.
#pragma once

#include "techniques/TPara_Dialog.h"

class TDSCP_ParaF : public TPara_Dialog {
    Q_OBJECT
public:
    explicit TDSCP_ParaF(QWidget* parent = nullptr);

    // ---- controls ----
    QLineEdit *ED_Current1 = nullptr, *ED_Current2 = nullptr, *ED_Time1 = nullptr,
              *ED_Time2 = nullptr;
    QLabel *Label_ED_Current1 = nullptr, *Label_ED_Current2 = nullptr, *Label_ED_Time1 = nullptr,
           *Label_ED_Time2 = nullptr;
    QComboBox *CB_IU = nullptr, *CB_TU = nullptr, *CB_ADR = nullptr, *CB_Fi = nullptr,
              *CB_MdataPoints = nullptr, *CB_IUPAC = nullptr;
    QCheckBox* CB_Auto_Filter = nullptr;

public slots:
    void from_DSCP_Values_to_Label() { Values_to_Label(); }
    // Throws para_check::Conversion_Error as Label_to_Values does.
    void from_DSCP_Label_to_Values() { Label_to_Values(); }
    Run_Data_Result Set_All_DSCP_Para_to_Run_the_Exp() { return Set_All_on_Active(); }
    // The filter list is enabled only while "(Auto Filter)" is unticked.
    void CB_Auto_FilterClick();

protected:
    // With milliseconds and the longer step 1000 or more both times are rounded to
    // multiples of 10 (written back to the edits); then a run needs a first step.
    std::optional<Refusal> Consistency_Error(const Exp_Data& w) override;
    Run_Data_Result Set_All(Exp_Data& w) override;
    void Values_to_Label_Extra(Exp_Data& w) override;
    void Label_to_Values_Extra(Exp_Data& w) override;
    void Record_Derivations(Exp_Data& w) override;
};
