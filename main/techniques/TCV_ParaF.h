// The Cyclic Voltammetry parameter dialog, and the semi-integral and semi-derivative views the
// experiment window asks of it.
#pragma once

#include "techniques/TPara_Dialog.h"

class TCV_ParaF : public TPara_Dialog {
    Q_OBJECT
public:
    explicit TCV_ParaF(QWidget* parent = nullptr);

    // ---- controls ----
    QLineEdit *EdCVE1 = nullptr, *EdCVE2 = nullptr, *EdCVE3 = nullptr, *EdCVE4 = nullptr;
    QLineEdit *EDNS = nullptr, *EdCVSR = nullptr;
    QLabel *Label_EdCVE1 = nullptr, *Label_EdCVE2 = nullptr, *Label_EdCVE3 = nullptr,
           *Label_EdCVE4 = nullptr, *Label_EDNS = nullptr, *Label_EdCVSR = nullptr;

public slots:
    void FormCreate();
    void from_CV_Values_to_Label() { Values_to_Label(); }
    // Throws para_check::Conversion_Error as Label_to_Values does.
    void from_CV_Label_to_Values() { Label_to_Values(); }
    Run_Data_Result Set_All_CV_Para_to_Run_the_Exp() { return Set_All_on_Active(); }
    // Y_Label of the active window from its full-scale index.
    void Set_Current_Label();
    // The semi-integral (1) or semi-derivative (2) view of the active window.
    void Cal_XY(int view);
    // The segment count while it is typed: a non-number becomes "1", the text is rewritten
    // as the number, the range is checked and the switching edits follow the count.
    void EDNSChange();

protected:
    std::optional<Refusal> Consistency_Error(const Exp_Data& w) override;
    void Values_to_Label_Extra(Exp_Data& w) override;
    void Record_Derivations(Exp_Data& w) override;
};
