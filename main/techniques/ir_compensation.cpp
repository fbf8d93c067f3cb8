/*
 * Converts the IR-compensation dialog's edit texts into an IRCParameters block and back, and
 * formats a finished test's results. Apply_IRC checks the three ranged edits through
 * para_check::Check_Int and then converts the resistance. It writes the block only after every
 * check has passed. IRC_Text_of is its reverse for display, Store_Result copies a test's measured
 * fields over a block, and Result_Texts_of formats them as text.
 */
#include "techniques/ir_compensation.h"

#include "techniques/para_check.h"

#include <algorithm>

namespace ir_compensation {

const char* const Text_Potential_Range = "Error: Potential range: -3275 to 3275 mV";
const char* const Text_Overshoot_Range = "Error: Percentage overshoot range: 0 to 100";
const char* const Text_Comp_Range = "Error: Percentage compensation range: 0 to 100";
const char* const Text_Test_Running = "Please Wait: IR  Compensation Test is Running";
const char* const Text_Test_Done = "DONE - IR  Compensation Test";

Apply_Outcome Apply_IRC(const IRC_Text& in, IRCParameters& block) {
    Apply_Outcome out;
    // Pairs each edit's text with the Field reported when it fails and with its range. Text refers
    // into `in`, so the array must not outlive the call.
    struct Checked {
        Field Which;
        const std::string& Text;
        para_check::Range_Kind Kind;
    };
    const Checked checks[] = {
        {Field::Test_E, in.Test_E, {-3275, 3275, Text_Potential_Range, {}, {}}},
        {Field::Overshoot_Percent, in.Overshoot_Percent, {0, 100, Text_Overshoot_Range, {}, {}}},
        {Field::Comp_Percent, in.Comp_Percent, {0, 100, Text_Comp_Range, {}, {}}},
    };
    // values[i] receives the number converted from checks[i]. The first failure returns at once,
    // so the block is left untouched. Example: Test_E "4000" converts but exceeds 3275, so Failed
    // is Test_E with Text_Potential_Range, and the overshoot text is never read.
    long values[3] = {};
    for (size_t i = 0; i < 3; ++i) {
        if (auto message = para_check::Check_Int(checks[i].Text, checks[i].Kind, values[i])) {
            out.Failed = checks[i].Which;
            out.Message = *message;
            return out;
        }
    }
    long user_r = 0;
    // The resistance has no range: any text that converts passes, a negative number included.
    if (!para_check::Text_to_Int(in.User_R, user_r)) {
        out.Failed = Field::User_R;
        out.Message = para_check::Conversion_Message(in.User_R);
        return out;
    }
    block.Test_E = static_cast<int16_t>(values[0]);
    block.Overshoot_Percent = static_cast<int16_t>(values[1]);
    block.Comp_Percent = static_cast<int16_t>(values[2]);
    block.User_R = static_cast<int32_t>(user_r);
    // Only index 0 sets System_Calc; any other index clears it, not just 1.
    block.System_Calc = in.Type_Index == 0;
    // An index outside the list stores the nearest cap: -1 gives 0 and 5 gives 2.
    block.Cap_Index = static_cast<int16_t>(std::clamp(in.Cap_Index, 0, 2));
    block.Apply = in.Apply;
    return out;
}

IRC_Text IRC_Text_of(const IRCParameters& block) {
    IRC_Text t;
    t.Test_E = std::to_string(block.Test_E);
    t.Overshoot_Percent = std::to_string(block.Overshoot_Percent);
    t.Comp_Percent = std::to_string(block.Comp_Percent);
    t.User_R = std::to_string(block.User_R);
    t.Type_Index = block.System_Calc ? 0 : 1;
    // The same clamp on the way back, so a block holding any Cap_Index still selects an existing
    // list entry.
    t.Cap_Index = std::clamp<int>(block.Cap_Index, 0, 2);
    t.Apply = block.Apply;
    return t;
}

Result_Texts Result_Texts_of(const IRCParameters& block, bool over_range_rc) {
    Result_Texts t;
    t.R = std::to_string(block.R);
    // "> 60000" appears only when over_range_rc is set and RC is above 60000. With the flag clear,
    // RC 70000 prints "70000"; RC of exactly 60000 prints the number either way.
    t.RC = over_range_rc && block.RC > 60000 ? std::string("> 60000") : std::to_string(block.RC);
    t.UCR = std::to_string(block.UCR);
    t.To_Compensate = std::to_string(block.To_Compensate);
    t.User_R = std::to_string(block.User_R);
    return t;
}

// Only the measured fields are copied; the block's Test_E, percentages, System_Calc and Apply keep
// their values.
void Store_Result(IRCParameters& block, const IRCParameters& result) {
    block.R = result.R;
    block.RC = result.RC;
    block.To_Compensate = result.To_Compensate;
    block.UCR = result.UCR;
    block.User_R = result.User_R;
    block.Cap_Index = result.Cap_Index;
}

bool Measure_Starts(bool run_active, bool settings_ok) {
    return !run_active && settings_ok;
}

} // namespace ir_compensation
