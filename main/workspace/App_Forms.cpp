#include "workspace/App_Forms.h"
#include "records/technique_table.h"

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
#include "records/app_globals.h"
#include "records/command_window.h"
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

#include <QTimer>

#include <deque>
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
template <class Form> void make(Form_Slot<Form>& slot) {
    Form* form = new Form(Forms().MainForm);
    slot.made() = form;
    slot.made_dialog() = form;
    destroyers().push_back([&slot] {
        delete slot.made();
        slot.made() = nullptr;
        slot.made_dialog() = nullptr;
    });
}

// The forms still to be made after the start, in the creation order, and the idle timer
// that makes them one at a time.
struct Pending_Forms {
    std::deque<std::function<void()>> steps;
    QTimer* idle = nullptr;
    bool making = false; // a step is running: reading a later form gives null, as at start
};

Pending_Forms& pending() {
    static Pending_Forms p;
    return p;
}

// Runs the next step; true while steps remain.
bool make_next() {
    Pending_Forms& p = pending();
    if (p.steps.empty()) return false;
    auto step = std::move(p.steps.front());
    p.steps.pop_front();
    p.making = true;
    step();
    p.making = false;
    return !p.steps.empty();
}

// Stops the idle timer; it may be the caller (its own timeout), so it goes later.
void stop_idle() {
    Pending_Forms& p = pending();
    if (!p.idle) return;
    p.idle->stop();
    p.idle->deleteLater();
    p.idle = nullptr;
}

} // namespace

void Create_App_Forms(TMainForm* main_form) {
    App_Forms& f = Forms();
    f.MainForm = main_form ? main_form : new TMainForm();
    Connect_Para_Dialogs_to_Program();
    // The rest wait until the main window shows, the link form first: its connection starts
    // at the main window's first timer tick, a second later. Each technique dialog enters
    // itself in Technique_Dialogs as it is made.
    Pending_Forms& p = pending();
    // clang-format off
    p.steps = {
        [&f] { make(f.LX_LinkF); },
        [&f] { make(f.CV_ParaF); },
        [&f] { make(f.Get_Exp_TypeF); },
        [&f] { make(f.AboutBox); },
        [&f] { make(f.Rest_EF); },
        [&f] { make(f.FiFsF); },
        [&f] { make(f.CA_RegF); },
        [&f] { make(f.ECConvertF); },
        [&f] { make(f.CFLF); },
        [&f] { make(f.CP_ParaF); },
        [&f] { make(f.Cell_CondF); },
        [&f] { make(f.Manual_IOF); },
        [&f] { make(f.OP_ParaF); },
        [&f] { make(f.LSSV_ParaF); },
        [&f] { make(f.LSV_ParaF); },
        [&f] { make(f.DCPA_ParaF); },
        [&f] { make(f.Eng_TestF); },
        [&f] { make(f.CommentF); },
        [&f] { make(f.CA_ParaF); },
        [&f] { make(f.IRC_NewF); },
        [&f] { make(f.KBDZF); },
        [&f] { make(f.SW_ParaF); },
        [&f] { make(f.CPE_ParaF); },
        [&f] { make(f.CPE_RDF); },
        [&f] { make(f.NP_ParaF); },
        [&f] { make(f.DSCP_ParaF); },
        [&f] { make(f.DP_ParaF); },
        [&f] { make(f.SWSV_ParaF); },
        [&f] { make(f.DPSV_ParaF); },
        [&f] { make(f.MulRunF); },
        [&f] { make(f.MR_WaitF); },
        [&f] { make(f.Abort_QT_DPTF); },
        [&f] { make(f.MCA_ParaF); },
        [&f] { make(f.SCP_ParaF); },
        [&f] { make(f.MCCV_ParaF); },
        [&f] { make(f.OverlayF); },
        [&f] { make(f.OSetopF); },
        [&f] { make(f.Sqn_RunF); },
        [&f] { make(f.MCCA_ParaF); },
        [&f] { make(f.DA_ParaF); },
        [&f] { make(f.DisCVSegF); },
    };
    // clang-format on
    p.idle = new QTimer(f.MainForm);
    p.idle->setInterval(0);
    QObject::connect(p.idle, &QTimer::timeout, p.idle, [] {
        if (!make_next()) stop_idle();
    });
    p.idle->start();
}

void Finish_App_Forms() {
    Pending_Forms& p = pending();
    if (p.making || p.steps.empty()) return;
    stop_idle();
    while (make_next()) {
    }
}

void Destroy_App_Forms() {
    App_Forms& f = Forms();
    stop_idle();
    pending().steps.clear();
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

TChild_ExpF* Command_Window() {
    std::array<Exp_Data*, App_Globals::Slot_Count> windows{};
    for (size_t slot = 0; slot < windows.size(); ++slot)
        windows[slot] = Forms().Exp_Windows[slot];
    // Every entry is an experiment window: the one found is one too.
    return static_cast<TChild_ExpF*>(Command_Window(G(), windows));
}

const Technique_Dialog* Technique_Dialog_Of(int tech) {
    if (!golb::Valid_Tech(tech)) return nullptr;
    Finish_App_Forms();
    const Technique_Dialog& d = Forms().Technique_Dialogs[static_cast<size_t>(tech)];
    return d.Form ? &d : nullptr;
}

void Register_Technique_Dialog(int tech, Technique_Dialog dialog) {
    if (!technique::row(tech).is_technique()) return;
    Forms().Technique_Dialogs[static_cast<size_t>(tech)] = std::move(dialog);
}
