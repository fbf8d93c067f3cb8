// The IR-compensation settings dialog apart from its controls: the checks of its edits, the
// copy between the edits and the dialog's IR block, the texts of a test's results and
// whether "Measure" starts a test.
#pragma once

#include "records/exp_records.h"

#include <cstdint>
#include <string>

namespace ir_compensation {

extern const char* const Text_Potential_Range; // "Error: Potential range: -3275 to 3275 mV"
extern const char* const Text_Overshoot_Range; // "Error: Percentage overshoot range: 0 to 100"
extern const char* const Text_Comp_Range;      // "Error: Percentage compensation range: 0 to 100"
extern const char* const Text_Test_Running;    // "Please Wait: IR  Compensation Test is Running"
extern const char* const Text_Test_Done;       // "DONE - IR  Compensation Test"

// The dialog's edits and lists as they stand.
struct IRC_Text {
    std::string Test_E, Overshoot_Percent, Comp_Percent, User_R;
    int Type_Index = 0; // 0 "System will calculate", 1 "User assign value"
    int Cap_Index = 0;  // 0 "NO Cap", 1 "Small Cap", 2 "Large Cap"
    bool Apply = false; // "Run Experiment with  IR-COMP"
};

enum class Field { None, Test_E, Overshoot_Percent, Comp_Percent, User_R };

struct Apply_Outcome {
    Field Failed = Field::None;
    std::string Message;
};

// Checks in the order test potential, overshoot, compensation (the resistance has no range
// but must be a whole number); when all pass, stores the edits into the block. Nothing is
// stored when a check fails.
Apply_Outcome Apply_IRC(const IRC_Text& in, IRCParameters& block);

// The block as the dialog shows it.
IRC_Text IRC_Text_of(const IRCParameters& block);

// The result fields: R, RC, UCR, To_Compensate and User_R as decimal text; a test's RC of
// 60001 µs and more reads "> 60000" (over_range_rc).
struct Result_Texts {
    std::string R, RC, UCR, To_Compensate, User_R;
};
Result_Texts Result_Texts_of(const IRCParameters& block, bool over_range_rc);

// The six values of a test's result into an IR block: R, RC, To_Compensate, UCR,
// User_R (R − UCR) and Cap_Index.
void Store_Result(IRCParameters& block, const IRCParameters& result);

// "Measure": nothing while a run is active, and nothing when the settings failed their
// checks (the test would run with settings the user has not got); otherwise the test starts.
bool Measure_Starts(bool run_active, bool settings_ok);

} // namespace ir_compensation
