// The application-wide forms: each is created once at start-up, in a fixed order (the main
// window first), and lives until the program ends. Experiment windows are made on demand by
// TMainForm::Create_New and kept in Exp_Windows by slot.
#pragma once

#include <array>
#include <functional>

class QDialog;
class TMainForm;
class TLX_LinkF;
class TGet_Exp_TypeF;
class TCV_ParaF;
class TFiFsF;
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
    static constexpr int Tech_Count = 20;

    // In the order of creation. Forms not built yet get their place in this order.
    TMainForm* MainForm = nullptr;
    TLX_LinkF* LX_LinkF = nullptr;
    TCV_ParaF* CV_ParaF = nullptr;
    TGet_Exp_TypeF* Get_Exp_TypeF = nullptr;
    TAboutBox* AboutBox = nullptr;
    TRest_EF* Rest_EF = nullptr;
    TFiFsF* FiFsF = nullptr;
    // TCA_RegF, … TCP_ParaF come here.
    TCell_CondF* Cell_CondF = nullptr;
    TManual_IOF* Manual_IOF = nullptr;
    // TOP_ParaF, TLSSV_ParaF, TLSV_ParaF, TDCPA_ParaF come here.
    TEng_TestF* Eng_TestF = nullptr;
    TCommentF* CommentF = nullptr;
    // TCA_ParaF comes here.
    TIRC_NewF* IRC_NewF = nullptr;
    // TKBDZF, … TCPE_ParaF come here.
    TCPE_RDF* CPE_RDF = nullptr;
    // TNP_ParaF, … TDPSV_ParaF come here.
    TMulRunF* MulRunF = nullptr;
    TMR_WaitF* MR_WaitF = nullptr;
    TAbort_QT_DPTF* Abort_QT_DPTF = nullptr;
    // TMCA_ParaF, TSCP_ParaF, TMCCV_ParaF, TOverlayF, TOSetopF come here.
    TSqn_RunF* Sqn_RunF = nullptr;
    // TMCCA_ParaF, TDA_ParaF, TDisCVSegF come here.

    // The PDF-report form: made on first need (Save_PDF_Form), not at start.
    TSavePDFF* SavePDFF = nullptr;

    // The experiment windows by slot; null for a free slot.
    std::array<TChild_ExpF*, Slot_Count> Exp_Windows{};

    // The parameter dialog of each technique code (17 never has one). Each technique
    // dialog registers itself here when it is created.
    std::array<Technique_Dialog, Tech_Count> Technique_Dialogs{};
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
