// What the receiver does to the windows that accompany a run: the open-circuit window's
// value, the CPE runtime-data window, the run-options dialog's numbers, the between-runs
// wait and the IR settings dialog's test result.
#include "instrument/TLX_LinkF.h"

#include "instrument/link_notices.h"
#include "instrument/receiver.h"
#include "records/exp_records.h"

#include <algorithm>
#include <limits>

void TLX_LinkF::Show_OCP_Value(int16_t mv) {
    link_notices().ocp_value(mv);
}

void TLX_LinkF::CPE_Add_Line(int kind, double x) {
    link_notices().cpe_add_line(kind, x);
}

void TLX_LinkF::CPE_Close() {
    link_notices().cpe_close();
}

void TLX_LinkF::Show_Run_Count(int16_t runs) {
    link_notices().run_count(runs);
}

void TLX_LinkF::Refresh_Run_Options() {
    link_notices().refresh_run_options();
}

void TLX_LinkF::Show_Between_Runs(int next_number) {
    link_notices().show_between_runs(next_number);
}

void TLX_LinkF::End_Between_Runs() {
    link_notices().end_between_runs();
}

void TLX_LinkF::Show_IR_Result(const instrument::IrResult& result) {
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
    link_notices().ir_result(values);
}
