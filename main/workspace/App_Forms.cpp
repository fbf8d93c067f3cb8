#include "workspace/App_Forms.h"
#include "workspace/technique_table.h"

#include "datafiles/TECConvertF.h"
#include "datafiles/TOSetopF.h"
#include "datafiles/TOverlayF.h"
#include "datafiles/TSavePDFF.h"
#include "instrument/TAbort_QT_DPTF.h"
#include "instrument/TCPE_RDF.h"
#include "instrument/TEng_TestF.h"
#include "instrument/TLX_LinkF.h"
#include "instrument/TMR_WaitF.h"
#include "instrument/TManual_IOF.h"
#include "instrument/TRest_EF.h"
#include "instrument/TSqn_RunF.h"
#include "techniques/TCA_ParaF.h"
#include "techniques/TCPE_ParaF.h"
#include "techniques/TCP_ParaF.h"
#include "techniques/TCV_ParaF.h"
#include "techniques/TCell_CondF.h"
#include "techniques/TDA_ParaF.h"
#include "techniques/TDCPA_ParaF.h"
#include "techniques/TDPSV_ParaF.h"
#include "techniques/TDP_ParaF.h"
#include "techniques/TDSCP_ParaF.h"
#include "techniques/TFiFsF.h"
#include "techniques/TGet_Exp_TypeF.h"
#include "techniques/TIRC_NewF.h"
#include "techniques/TLSSV_ParaF.h"
#include "techniques/TLSV_ParaF.h"
#include "techniques/TMCA_ParaF.h"
#include "techniques/TMCCA_ParaF.h"
#include "techniques/TMCCV_ParaF.h"
#include "techniques/TMulRunF.h"
#include "techniques/TNP_ParaF.h"
#include "techniques/TOP_ParaF.h"
#include "techniques/TSCP_ParaF.h"
#include "techniques/TSWSV_ParaF.h"
#include "techniques/TSW_ParaF.h"
#include "workspace/TAboutBox.h"
#include "workspace/TCA_RegF.h"
#include "workspace/TCFLF.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TCommentF.h"
#include "workspace/TDisCVSegF.h"
#include "workspace/TKBDZF.h"
#include "workspace/TMainForm.h"
#include "workspace/app_globals.h"

#include <functional>
#include <vector>

App_Forms& Forms() {
    static App_Forms forms;
    return forms;
}

namespace {

// How to destroy each application-wide form made by Create_App_Forms, in creation order.
std::vector<std::function<void()>>& destroyers() {
    static std::vector<std::function<void()>> list;
    return list;
}

// Makes one application-wide form (its parent is the main window) and remembers how to
// destroy it, so that Destroy_App_Forms undoes the creation order exactly.
template <class Form>
void make(Form*& slot) {
    slot = new Form(Forms().MainForm);
    destroyers().push_back([&slot] {
        delete slot;
        slot = nullptr;
    });
}

} // namespace

void Create_App_Forms(TMainForm* main_form) {
    App_Forms& f = Forms();
    f.MainForm = main_form ? main_form : new TMainForm();
    make(f.LX_LinkF);
    Connect_Para_Dialogs_to_Program();
    // Each technique dialog enters itself in Technique_Dialogs as it is made.
    make(f.CV_ParaF);
    make(f.Get_Exp_TypeF);
    make(f.AboutBox);
    make(f.Rest_EF);
    make(f.FiFsF);
    make(f.CA_RegF);
    make(f.ECConvertF);
    make(f.CFLF);
    make(f.CP_ParaF);
    make(f.Cell_CondF);
    make(f.Manual_IOF);
    make(f.OP_ParaF);
    make(f.LSSV_ParaF);
    make(f.LSV_ParaF);
    make(f.DCPA_ParaF);
    make(f.Eng_TestF);
    make(f.CommentF);
    make(f.CA_ParaF);
    make(f.IRC_NewF);
    make(f.KBDZF);
    make(f.SW_ParaF);
    make(f.CPE_ParaF);
    make(f.CPE_RDF);
    make(f.NP_ParaF);
    make(f.DSCP_ParaF);
    make(f.DP_ParaF);
    make(f.SWSV_ParaF);
    make(f.DPSV_ParaF);
    make(f.MulRunF);
    make(f.MR_WaitF);
    make(f.Abort_QT_DPTF);
    make(f.MCA_ParaF);
    make(f.SCP_ParaF);
    make(f.MCCV_ParaF);
    make(f.OverlayF);
    make(f.OSetopF);
    make(f.Sqn_RunF);
    make(f.MCCA_ParaF);
    make(f.DA_ParaF);
    make(f.DisCVSegF);
}

void Destroy_App_Forms() {
    App_Forms& f = Forms();
    for (auto& window : f.Exp_Windows) {
        delete window; // clears its own entry
        window = nullptr;
    }
    delete f.SavePDFF;
    f.SavePDFF = nullptr;
    auto& list = destroyers();
    while (!list.empty()) {
        list.back()();
        list.pop_back();
    }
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
    if (!golb::Valid_Tech(tech)) return nullptr;
    const Technique_Dialog& d = Forms().Technique_Dialogs[static_cast<size_t>(tech)];
    return d.Form ? &d : nullptr;
}

void Register_Technique_Dialog(int tech, Technique_Dialog dialog) {
    if (!technique::row(tech).is_technique()) return;
    Forms().Technique_Dialogs[static_cast<size_t>(tech)] = std::move(dialog);
}
