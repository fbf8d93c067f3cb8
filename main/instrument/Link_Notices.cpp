// The link dialog's notices to the windows around the instrument (instrument/link_notices.h):
// each reaches the registry's window at the time of the call.
#include "instrument/link_notices.h"

#include "instrument/TAbort_QT_DPTF.h"
#include "instrument/TCPE_RDF.h"
#include "instrument/TEng_TestF.h"
#include "instrument/TMR_WaitF.h"
#include "instrument/TManual_IOF.h"
#include "instrument/TRest_EF.h"
#include "instrument/TSqn_RunF.h"
#include "techniques/TIRC_NewF.h"
#include "techniques/TMulRunF.h"

#include <QCheckBox>
#include <QLabel>

namespace {

// Every callback looks its form up through the registry accessor when it is called, not when this
// table is built, so a form made or deleted later is still reached or skipped; with no form each
// callback does nothing, and the query returns false.
LinkNotices program_notices() {
    LinkNotices n;
    // False both when there is no dialog and when it exists but is hidden.
    n.please_wait_showing = [] {
        const TAbort_QT_DPTF* wait = Abort_QT_DPTF();
        return wait && wait->isVisible();
    };
    n.show_please_wait = [](bool modal) {
        if (TAbort_QT_DPTF* wait = Abort_QT_DPTF()) wait->Show_Wait(modal);
    };
    n.please_wait_text = [](const QString& text) {
        TAbort_QT_DPTF* wait = Abort_QT_DPTF();
        // The label is checked too, so a dialog whose controls are not built yet takes no text.
        if (wait && wait->Label1) wait->Label1->setText(text);
    };
    n.close_please_wait = [] {
        if (TAbort_QT_DPTF* wait = Abort_QT_DPTF()) wait->Close_Wait();
    };
    n.show_eng_window = [] {
        if (TEng_TestF* f = Eng_TestF()) f->show();
    };
    n.eng_list_line = [](int32_t index, int32_t value) {
        if (TEng_TestF* f = Eng_TestF()) f->List_Line(index, value);
    };
    n.select_q5_stand = [] {
        if (TManual_IOF* f = Manual_IOF()) f->CB_Q5Click();
    };
    n.stir_captions = [](bool rde) {
        if (TManual_IOF* f = Manual_IOF()) f->Set_Stir_Captions(rde);
    };
    n.hcb9_unchecked = [] {
        if (TManual_IOF* f = Manual_IOF()) f->CB_HCB_9->setChecked(false);
    };
    n.sequence_run_ended = [] {
        if (TSqn_RunF* f = Sqn_RunF()) f->Run_Ended();
    };
    n.ocp_value = [](int16_t mv) {
        if (TRest_EF* f = Rest_EF()) f->Show_Value(mv);
    };
    n.cpe_add_line = [](int kind, double x) {
        if (TCPE_RDF* f = CPE_RDF()) f->Add_Line(kind, x);
    };
    n.cpe_close = [] {
        if (TCPE_RDF* f = CPE_RDF()) f->Close_Runtime();
    };
    n.run_count = [](int16_t runs) {
        if (TMulRunF* f = MulRunF()) f->Show_Run_Count(runs);
    };
    n.refresh_run_options = [] {
        if (TMulRunF* f = MulRunF()) f->Refresh();
    };
    n.show_between_runs = [](int next_number) {
        if (TMR_WaitF* f = MR_WaitF()) f->Show_Wait(next_number);
    };
    n.end_between_runs = [] {
        if (TMR_WaitF* f = MR_WaitF()) f->End_Wait();
    };
    n.ir_result = [](const IRCParameters& result) {
        if (TIRC_NewF* f = IRC_NewF()) f->Show_Result(result);
    };
    return n;
}

} // namespace

// Built on the first call only (a function-local static); callers may replace single entries
// through the returned reference, and such replacements last until reset_link_notices.
LinkNotices& link_notices() {
    static LinkNotices notices = program_notices();
    return notices;
}

// Puts every entry back to the registry-reaching callbacks, dropping any a caller replaced.
void reset_link_notices() {
    link_notices() = program_notices();
}
