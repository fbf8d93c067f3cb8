// The application-wide forms: each is created once at start-up, in a fixed order (the main
// window first), and lives until the program ends. Experiment windows are made on demand by
// TMainForm::Create_New and kept in Exp_Windows by slot.
#pragma once

#include <array>
#include <functional>

#include "workspace/golb_var.h"

class QDialog;
class TMainForm;
class TLX_LinkF;
class TGet_Exp_TypeF;
class TCV_ParaF;
class TFiFsF;
// The technique dialogs (each made once, in the program's creation order).
class TLSV_ParaF;
class TLSSV_ParaF;
class TMCCV_ParaF;
class TSW_ParaF;
class TSWSV_ParaF;
class TNP_ParaF;
class TDP_ParaF;
class TDPSV_ParaF;
class TSCP_ParaF;
class TCA_ParaF;
class TMCCA_ParaF;
class TCPE_ParaF;
class TDCPA_ParaF;
class TCP_ParaF;
class TDSCP_ParaF;
class TOP_ParaF;
class TMCA_ParaF;
class TDA_ParaF;
class TAbort_QT_DPTF;
class TAboutBox;
class TCommentF;
class TSavePDFF;
class TRest_EF;
class TCell_CondF;
class TIRC_NewF;
class TCPE_RDF;
class TMulRunF;
class TManual_IOF;
class TEng_TestF;
class TSqn_RunF;
class TMR_WaitF;
class TChild_ExpF;
class TCA_RegF;
class TECConvertF;
class TCFLF;
class TKBDZF;
class TOverlayF;
class TOSetopF;
class TDisCVSegF;

// One technique's parameter dialog, as the main window and the experiment windows use it:
// Change Parameters shows Form modally; a new window with its dialog, and every activation
// of a window, fill the dialog from the active window (Values_to_Label, the technique's
// from_..._Values_to_Label); a new window then applies it (SBApplyClick). An entry whose
// Form is null is a technique whose dialog does not exist yet: nothing is shown or called.
struct Technique_Dialog {
    QDialog* Form = nullptr;
    std::function<void()> Values_to_Label;
    std::function<void()> SBApplyClick;
};

struct App_Forms {
    static constexpr int Slot_Count = 7; // 0..5 experiment windows, 6 the spare window

    // In the order of creation. Forms not built yet get their place in this order.
    TMainForm* MainForm = nullptr;
    TLX_LinkF* LX_LinkF = nullptr;
    TCV_ParaF* CV_ParaF = nullptr;
    TGet_Exp_TypeF* Get_Exp_TypeF = nullptr;
    TAboutBox* AboutBox = nullptr;
    TRest_EF* Rest_EF = nullptr;
    TFiFsF* FiFsF = nullptr;
    TCA_RegF* CA_RegF = nullptr;
    TECConvertF* ECConvertF = nullptr;
    TCFLF* CFLF = nullptr;
    // TPeakF comes here (it keeps its own instance, PeakF()).
    TCP_ParaF* CP_ParaF = nullptr;
    TCell_CondF* Cell_CondF = nullptr;
    TManual_IOF* Manual_IOF = nullptr;
    TOP_ParaF* OP_ParaF = nullptr;
    TLSSV_ParaF* LSSV_ParaF = nullptr;
    TLSV_ParaF* LSV_ParaF = nullptr;
    TDCPA_ParaF* DCPA_ParaF = nullptr;
    TEng_TestF* Eng_TestF = nullptr;
    TCommentF* CommentF = nullptr;
    TCA_ParaF* CA_ParaF = nullptr;
    TIRC_NewF* IRC_NewF = nullptr;
    TKBDZF* KBDZF = nullptr;
    TSW_ParaF* SW_ParaF = nullptr;
    TCPE_ParaF* CPE_ParaF = nullptr;
    TCPE_RDF* CPE_RDF = nullptr;
    TNP_ParaF* NP_ParaF = nullptr;
    TDSCP_ParaF* DSCP_ParaF = nullptr;
    TDP_ParaF* DP_ParaF = nullptr;
    TSWSV_ParaF* SWSV_ParaF = nullptr;
    TDPSV_ParaF* DPSV_ParaF = nullptr;
    TMulRunF* MulRunF = nullptr;
    TMR_WaitF* MR_WaitF = nullptr;
    TAbort_QT_DPTF* Abort_QT_DPTF = nullptr;
    TMCA_ParaF* MCA_ParaF = nullptr;
    TSCP_ParaF* SCP_ParaF = nullptr;
    TMCCV_ParaF* MCCV_ParaF = nullptr;
    TOverlayF* OverlayF = nullptr;
    TOSetopF* OSetopF = nullptr;
    TSqn_RunF* Sqn_RunF = nullptr;
    TMCCA_ParaF* MCCA_ParaF = nullptr;
    TDA_ParaF* DA_ParaF = nullptr;
    TDisCVSegF* DisCVSegF = nullptr;

    // The PDF-report form: made on first need (Save_PDF_Form), not at start.
    TSavePDFF* SavePDFF = nullptr;

    // The experiment windows by slot; null for a free slot.
    std::array<TChild_ExpF*, Slot_Count> Exp_Windows{};

    // The parameter dialog of each technique code (17 never has one). Each technique
    // dialog registers itself here when it is created (TPara_Dialog::Register).
    std::array<Technique_Dialog, golb::Tech_Count> Technique_Dialogs{};
};

App_Forms& Forms();

// Creates the application-wide forms in their order. main_form: a main window made by the
// caller (tests use a subclass); null makes a TMainForm. The registry owns what it holds.
void Create_App_Forms(TMainForm* main_form = nullptr);
// Destroys every form in the reverse order (experiment windows first) and empties the
// registry.
void Destroy_App_Forms();

// The PDF-report form, made the first time it is needed (the link's open-device step, Save
// to PDF, printing); PDF_Form_Pending is cleared once it exists.
TSavePDFF* Save_PDF_Form();

// The window of the slot, or null for a slot outside 0..6 or a free one.
TChild_ExpF* Exp_Window(int slot);
// The technique's dialog entry, or null when the code has no dialog registered.
const Technique_Dialog* Technique_Dialog_Of(int tech);
// Registers a technique's dialog (codes 0..19 but 17).
void Register_Technique_Dialog(int tech, Technique_Dialog dialog);
