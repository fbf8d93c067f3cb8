// The run's hooks on the windows that accompany a run: the open-circuit measurement before a
// run that starts from it, the run options applied again at a run start and their numbers
// after a stop, and the CPE runtime-data window.
#include "workspace/TMainForm.h"

#include "instrument/TCPE_RDF.h"
#include "instrument/TRest_EF.h"
#include "instrument/link_hooks.h"
#include "instrument/run_sequencer.h"
#include "records/app_globals.h"
#include "records/golb_var.h"
#include "techniques/TMulRunF.h"
#include "techniques/run_options.h"
#include "workspace/App_Forms.h"
#include "workspace/Qt_Text.h"
#include "workspace/Ui_Services.h"
#include "workspace/main_settings.h"

bool TMainForm::Measure_Open_Circuit() {
    return Start_Open_Circuit();
}

bool TMainForm::Start_Open_Circuit() {
    TRest_EF* window = Rest_EF();
    if (!window || !Forms().LX_LinkF) return false;
    link_hooks().start_sequencer(instrument::lx::OCP_Measure);
    window->Show_Measuring();
    return window->isVisible();
}

void TMainForm::Apply_Run_Options(Exp_Data& w) {
    // After a failed technique Apply nothing is stored, as in the dialog's Apply.
    if (!G().Para_OK) return;
    const run_options::Apply_Outcome out =
        run_options::Apply_For_Run(w.BetweenExp, golb::Folders().WorkingDir, w.EXParameters.Tech);
    if (out.Failed != run_options::Field::None) {
        // A series' next run starts from a timer: the message never blocks.
        Ui().message_nonblocking(Msg_Kind::Information, To_Q(out.Message));
        G().Para_OK = false;
        return;
    }
    // The Apply makes the working folder the program's current folder.
    main_settings::Set_Current_Folder(golb::Folders().WorkingDir);
}

void TMainForm::Show_Run_Option_Numbers(int16_t start_run_number, int16_t runs) {
    if (TMulRunF* f = MulRunF()) f->Show_Numbers(start_run_number, runs);
}

void TMainForm::Show_CPE_Runtime() {
    if (TCPE_RDF* f = CPE_RDF()) f->Show_Runtime();
}

void TMainForm::Close_CPE_Runtime() {
    if (TCPE_RDF* f = CPE_RDF()) f->Close_Runtime();
}
