// Fuzzes the ".seq" set-up reader: any text must be refused with a line and a reason, or read
// into at most six steps of the techniques a sequence can run, every value within the rules
// of records from outside, which then write and read back to the same set-up, without a
// crash, an overrun or a hang. What it accepts is then loaded as the sequence window loads
// it: each step's values put into a new window of its technique and its slot's stand record,
// its gains and filter set again from their stored choices, and its run derived from the
// records as the step's run start derives it.
#include "fuzz_windows.h"

#include "instrument/sequence_file.h"
#include "records/record_rules.h"
#include "techniques/run_data.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const sequence::Read_Result r = sequence::Read_Setup(text);
    if (!r.Ok) {
        if (r.Error.rfind("Line ", 0) != 0) std::abort(); // a refusal says where and why
        return 0;
    }
    if (r.Value.Steps.size() > static_cast<size_t>(sequence::Max_Steps)) std::abort();
    for (const auto& s : r.Value.Steps) {
        if (s.Tech < 0 || s.Tech > sequence::Max_Tech) std::abort();
        if (!record_rules::Records_Error(s.Records, s.Tech, &s.Records.Stand).empty()) std::abort();
    }
    const std::string written = sequence::Write_Setup(r.Value);
    const sequence::Read_Result again = sequence::Read_Setup(written);
    if (!again.Ok || sequence::Write_Setup(again.Value) != written) std::abort();

    static Exp_Data w; // one window with arrays serves every step in turn
    int slot = 0;
    for (const auto& step : r.Value.Steps) {
        fuzz_windows::Reset_Fields(w, fuzz_windows::New_Window_Fields(step.Tech, slot));
        StandParameters stand;
        sequence::Put_Records(step.Records, step.Tech, w, stand);
        sequence::Apply_Stored_Gains(w);
        if (w.EXParameters.Tech != step.Tech) std::abort(); // the step keeps its technique
        const Run_Data_Result run = Set_All_Para_to_Run_the_Exp(w);
        if (!run.Error && !run.Too_Long && w.EXParameters.Points_Expected > golb::Max_Points)
            std::abort();
        ++slot;
    }
    return 0;
}
