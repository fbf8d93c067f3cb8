#include "workspace/App_Forms.h"

#include "datafiles/TSavePDFF.h"
#include "instrument/TAbort_QT_DPTF.h"
#include "instrument/TCPE_RDF.h"
#include "instrument/TEng_TestF.h"
#include "instrument/TLX_LinkF.h"
#include "instrument/TMR_WaitF.h"
#include "instrument/TManual_IOF.h"
#include "instrument/TRest_EF.h"
#include "instrument/TSqn_RunF.h"
#include "techniques/TCV_ParaF.h"
#include "techniques/TCell_CondF.h"
#include "techniques/TFiFsF.h"
#include "techniques/TGet_Exp_TypeF.h"
#include "techniques/TIRC_NewF.h"
#include "techniques/TMulRunF.h"
#include "workspace/TAboutBox.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TCommentF.h"
#include "workspace/TMainForm.h"
#include "workspace/app_globals.h"

App_Forms& Forms() {
    static App_Forms forms;
    return forms;
}

void Create_App_Forms(TMainForm* main_form) {
    App_Forms& f = Forms();
    f.MainForm = main_form ? main_form : new TMainForm();
    f.LX_LinkF = new TLX_LinkF(f.MainForm);
    Connect_Para_Dialogs_to_Program();
    TCV_ParaF* cv = f.CV_ParaF = new TCV_ParaF(f.MainForm);
    Register_Technique_Dialog(0, {cv, [cv] { cv->from_CV_Values_to_Label(); },
                                  [cv] { cv->SBApplyClick(); }});
    f.Get_Exp_TypeF = new TGet_Exp_TypeF(f.MainForm);
    f.AboutBox = new TAboutBox(f.MainForm);
    f.Rest_EF = new TRest_EF(f.MainForm);
    f.FiFsF = new TFiFsF(f.MainForm);
    f.Cell_CondF = new TCell_CondF(f.MainForm);
    f.Manual_IOF = new TManual_IOF(f.MainForm);
    f.Eng_TestF = new TEng_TestF(f.MainForm);
    f.CommentF = new TCommentF(f.MainForm);
    f.IRC_NewF = new TIRC_NewF(f.MainForm);
    f.CPE_RDF = new TCPE_RDF(f.MainForm);
    f.MulRunF = new TMulRunF(f.MainForm);
    f.MR_WaitF = new TMR_WaitF(f.MainForm);
    f.Abort_QT_DPTF = new TAbort_QT_DPTF(f.MainForm);
    f.Sqn_RunF = new TSqn_RunF(f.MainForm);
}

void Destroy_App_Forms() {
    App_Forms& f = Forms();
    for (auto& window : f.Exp_Windows) {
        delete window; // clears its own entry
        window = nullptr;
    }
    delete f.SavePDFF;
    f.SavePDFF = nullptr;
    delete f.Sqn_RunF;
    f.Sqn_RunF = nullptr;
    delete f.Abort_QT_DPTF;
    f.Abort_QT_DPTF = nullptr;
    delete f.MR_WaitF;
    f.MR_WaitF = nullptr;
    delete f.MulRunF;
    f.MulRunF = nullptr;
    delete f.CPE_RDF;
    f.CPE_RDF = nullptr;
    delete f.IRC_NewF;
    f.IRC_NewF = nullptr;
    delete f.CommentF;
    f.CommentF = nullptr;
    delete f.Eng_TestF;
    f.Eng_TestF = nullptr;
    delete f.Manual_IOF;
    f.Manual_IOF = nullptr;
    delete f.Cell_CondF;
    f.Cell_CondF = nullptr;
    delete f.FiFsF;
    f.FiFsF = nullptr;
    delete f.Rest_EF;
    f.Rest_EF = nullptr;
    delete f.AboutBox;
    f.AboutBox = nullptr;
    delete f.Get_Exp_TypeF;
    f.Get_Exp_TypeF = nullptr;
    delete f.CV_ParaF;
    f.CV_ParaF = nullptr;
    delete f.LX_LinkF;
    f.LX_LinkF = nullptr;
    delete f.MainForm;
    f.MainForm = nullptr;
    f.Technique_Dialogs = {};
}

TSavePDFF* Save_PDF_Form() {
    App_Forms& f = Forms();
    if (!f.SavePDFF) {
        f.SavePDFF = new TSavePDFF(f.MainForm);
        G().PDF_Form_Pending = false;
    }
    return f.SavePDFF;
}

TChild_ExpF* Exp_Window(int slot) {
    if (slot < 0 || slot >= App_Forms::Slot_Count) return nullptr;
    return Forms().Exp_Windows[static_cast<size_t>(slot)];
}

const Technique_Dialog* Technique_Dialog_Of(int tech) {
    if (tech < 0 || tech >= App_Forms::Tech_Count) return nullptr;
    const Technique_Dialog& d = Forms().Technique_Dialogs[static_cast<size_t>(tech)];
    return d.Form ? &d : nullptr;
}

void Register_Technique_Dialog(int tech, Technique_Dialog dialog) {
    if (tech < 0 || tech >= App_Forms::Tech_Count || tech == 17) return;
    Forms().Technique_Dialogs[static_cast<size_t>(tech)] = std::move(dialog);
}
