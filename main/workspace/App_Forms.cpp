#include "workspace/App_Forms.h"

#include "instrument/TAbort_QT_DPTF.h"
#include "instrument/TLX_LinkF.h"
#include "techniques/TCV_ParaF.h"
#include "techniques/TFiFsF.h"
#include "techniques/TGet_Exp_TypeF.h"
#include "techniques/TLSSV_ParaF.h"
#include "techniques/TLSV_ParaF.h"
#include "techniques/TMCCV_ParaF.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TMainForm.h"

App_Forms& Forms() {
    static App_Forms forms;
    return forms;
}

void Create_App_Forms(TMainForm* main_form) {
    App_Forms& f = Forms();
    f.MainForm = main_form ? main_form : new TMainForm();
    f.LX_LinkF = new TLX_LinkF(f.MainForm);
    Connect_Para_Dialogs_to_Program();
    // Each technique dialog enters itself in Technique_Dialogs as it is made.
    f.CV_ParaF = new TCV_ParaF(f.MainForm);
    f.Get_Exp_TypeF = new TGet_Exp_TypeF(f.MainForm);
    f.FiFsF = new TFiFsF(f.MainForm);
    f.LSSV_ParaF = new TLSSV_ParaF(f.MainForm);
    f.LSV_ParaF = new TLSV_ParaF(f.MainForm);
    f.Abort_QT_DPTF = new TAbort_QT_DPTF(f.MainForm);
    f.MCCV_ParaF = new TMCCV_ParaF(f.MainForm);
}

void Destroy_App_Forms() {
    App_Forms& f = Forms();
    for (auto& window : f.Exp_Windows) {
        delete window; // clears its own entry
        window = nullptr;
    }
    delete f.MCCV_ParaF;
    f.MCCV_ParaF = nullptr;
    delete f.Abort_QT_DPTF;
    f.Abort_QT_DPTF = nullptr;
    delete f.LSV_ParaF;
    f.LSV_ParaF = nullptr;
    delete f.LSSV_ParaF;
    f.LSSV_ParaF = nullptr;
    delete f.FiFsF;
    f.FiFsF = nullptr;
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
