// The application-wide forms: each is created once, in a fixed order (the main window first),
// and lives until the program ends. The main window and the link form are made at start; the
// others follow one at a time while the program is idle once the main window shows, and the
// first use of any of them before then makes all the rest at once, in the same order.
// Experiment windows are made on demand by TMainForm::Create_New and kept in Exp_Windows by
// slot.
#pragma once

#include <array>
#include <functional>

#include "records/golb_var.h"

class QDialog;
struct Exp_Data;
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
    // The run start's Apply: the same checks and derivation from the window's record alone,
    // never reading or writing the dialog's controls.
    std::function<void(Exp_Data&)> Apply_Record;
};

// Finishes the creation of the application-wide forms (App_Forms.cpp); nothing while none
// is pending or while a form is being made.
void Finish_App_Forms();

// One application-wide form made after the start: reading it finishes the forms still to be
// made, so every user sees the form (and every form before it in the creation order) made.
template <class Form> class Form_Slot {
public:
    Form* get() const {
        if (!form_) Finish_App_Forms();
        return form_;
    }
    operator Form*() const { return get(); }
    Form* operator->() const { return get(); }
    Form& operator*() const { return *get(); }
    // The same form as a plain dialog, for those that only show or hide it and so need not
    // know its class. It is kept beside the form, set when the form is made, because where
    // the class is only declared a Form* cannot be converted to its QDialog base.
    QDialog* dialog() const {
        if (!form_) Finish_App_Forms();
        return dialog_;
    }
    // The form as it is now, made or not (the registry's own bookkeeping).
    Form*& made() { return form_; }
    QDialog*& made_dialog() { return dialog_; }

private:
    Form* form_ = nullptr;
    QDialog* dialog_ = nullptr;
};

struct App_Forms {
    static constexpr int Slot_Count = 7; // 0..5 experiment windows, 6 the spare window

    // In the order of creation. The main window is made at start, the others through their
    // Form_Slot, the link form first.
    TMainForm* MainForm = nullptr;
    Form_Slot<TLX_LinkF> LX_LinkF;
    Form_Slot<TCV_ParaF> CV_ParaF;
    Form_Slot<TGet_Exp_TypeF> Get_Exp_TypeF;
    Form_Slot<TAboutBox> AboutBox;
    Form_Slot<TRest_EF> Rest_EF;
    Form_Slot<TFiFsF> FiFsF;
    Form_Slot<TCA_RegF> CA_RegF;
    Form_Slot<TECConvertF> ECConvertF;
    Form_Slot<TCFLF> CFLF;
    // TPeakF comes here (it keeps its own instance, PeakF()).
    Form_Slot<TCP_ParaF> CP_ParaF;
    Form_Slot<TCell_CondF> Cell_CondF;
    Form_Slot<TManual_IOF> Manual_IOF;
    Form_Slot<TOP_ParaF> OP_ParaF;
    Form_Slot<TLSSV_ParaF> LSSV_ParaF;
    Form_Slot<TLSV_ParaF> LSV_ParaF;
    Form_Slot<TDCPA_ParaF> DCPA_ParaF;
    Form_Slot<TEng_TestF> Eng_TestF;
    Form_Slot<TCommentF> CommentF;
    Form_Slot<TCA_ParaF> CA_ParaF;
    Form_Slot<TIRC_NewF> IRC_NewF;
    Form_Slot<TKBDZF> KBDZF;
    Form_Slot<TSW_ParaF> SW_ParaF;
    Form_Slot<TCPE_ParaF> CPE_ParaF;
    Form_Slot<TCPE_RDF> CPE_RDF;
    Form_Slot<TNP_ParaF> NP_ParaF;
    Form_Slot<TDSCP_ParaF> DSCP_ParaF;
    Form_Slot<TDP_ParaF> DP_ParaF;
    Form_Slot<TSWSV_ParaF> SWSV_ParaF;
    Form_Slot<TDPSV_ParaF> DPSV_ParaF;
    Form_Slot<TMulRunF> MulRunF;
    Form_Slot<TMR_WaitF> MR_WaitF;
    Form_Slot<TAbort_QT_DPTF> Abort_QT_DPTF;
    Form_Slot<TMCA_ParaF> MCA_ParaF;
    Form_Slot<TSCP_ParaF> SCP_ParaF;
    Form_Slot<TMCCV_ParaF> MCCV_ParaF;
    Form_Slot<TOverlayF> OverlayF;
    Form_Slot<TOSetopF> OSetopF;
    Form_Slot<TSqn_RunF> Sqn_RunF;
    Form_Slot<TMCCA_ParaF> MCCA_ParaF;
    Form_Slot<TDA_ParaF> DA_ParaF;
    Form_Slot<TDisCVSegF> DisCVSegF;

    // The PDF-report form: made on first need (Save_PDF_Form), not at start.
    TSavePDFF* SavePDFF = nullptr;

    // The experiment windows by slot; null for a free slot.
    std::array<TChild_ExpF*, Slot_Count> Exp_Windows{};

    // The parameter dialog of each technique code (17 never has one). Each technique
    // dialog registers itself here when it is created (TPara_Dialog::Register).
    std::array<Technique_Dialog, golb::Tech_Count> Technique_Dialogs{};
};

App_Forms& Forms();

// Creates the main window and the link form, and puts the other application-wide forms in
// their order to be made while idle (or at their first use). main_form: a main window made by
// the caller (tests use a subclass); null makes a TMainForm. The registry owns what it holds.
void Create_App_Forms(TMainForm* main_form = nullptr);
// Destroys every form in the reverse order (experiment windows first) and empties the
// registry.
void Destroy_App_Forms();

// The PDF-report form, made the first time it is needed (the link's open-device step, Save
// to PDF, printing); PDF_Form_Pending is cleared once it exists.
TSavePDFF* Save_PDF_Form();

// The window of the slot, or null for a slot outside 0..6 or a free one.
TChild_ExpF* Exp_Window(int slot);
// The window the command in hand acts on (records/command_window.h): the window it holds
// (null once that has closed), else the active one. A dialog opened by a command asks this,
// never Active_Slot, so that a series run that moves Active_Slot meanwhile cannot turn the
// command onto its window.
TChild_ExpF* Command_Window();
// The technique's dialog entry, or null when the code has no dialog registered. Finishes the
// forms' creation first.
const Technique_Dialog* Technique_Dialog_Of(int tech);
// Registers a technique's dialog (codes 0..19 but 17).
void Register_Technique_Dialog(int tech, Technique_Dialog dialog);
