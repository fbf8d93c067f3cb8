// What the receiver does to the windows that accompany a run: the open-circuit window's
// value, the CPE runtime-data window, the run-options dialog's numbers, the between-runs
// wait and the IR settings dialog's test result.
#include "instrument/TLX_LinkF.h"

#include "instrument/TCPE_RDF.h"
#include "instrument/TMR_WaitF.h"
#include "instrument/TRest_EF.h"
#include "instrument/receiver.h"
#include "techniques/TIRC_NewF.h"
#include "techniques/TMulRunF.h"
#include "workspace/App_Forms.h"

#include <algorithm>
#include <limits>

void TLX_LinkF::Show_OCP_Value(int16_t mv) {
    if (TRest_EF* f = Rest_EF()) f->Show_Value(mv);
}

void TLX_LinkF::CPE_Add_Line(int kind, double x) {
    if (TCPE_RDF* f = CPE_RDF()) f->Add_Line(kind, x);
}

void TLX_LinkF::CPE_Close() {
    if (TCPE_RDF* f = CPE_RDF()) f->Close_Runtime();
}

void TLX_LinkF::Show_Run_Count(int16_t runs) {
    if (TMulRunF* f = MulRunF()) f->Show_Run_Count(runs);
}

void TLX_LinkF::Refresh_Run_Options() {
    if (TMulRunF* f = MulRunF()) f->Refresh();
}

void TLX_LinkF::Show_Between_Runs(int next_number) {
    if (TMR_WaitF* f = MR_WaitF()) f->Show_Wait(next_number);
}

void TLX_LinkF::End_Between_Runs() {
    if (TMR_WaitF* f = MR_WaitF()) f->End_Wait();
}

void TLX_LinkF::Show_IR_Result(const instrument::IrResult& result) {
    TIRC_NewF* f = IRC_NewF();
    if (!f) return;
    const auto fit = [](uint32_t v) {
        return static_cast<int32_t>(std::min<uint32_t>(v, std::numeric_limits<int32_t>::max()));
    };
    IRCParameters values;
    values.R = fit(result.R);
    values.RC = fit(result.RC);
    values.UCR = fit(result.UCR);
    values.To_Compensate = result.To_Compensate;
    values.User_R = result.User_R;
    values.Cap_Index = result.Cap_Index;
    f->Show_Result(values);
}
