#include "techniques/run_options.h"

#include "techniques/para_check.h"

#include <algorithm>

namespace run_options {

const char* const Text_Delay_Range = "Error: Delay Time, range: 2 to 3600 Sec";
const char* const Text_Runs_Range = "Error: ,Number of Runs, range: 0 to 9999";
const char* const Text_Start_Range = "Error: ,Start Run Number, range: 0 to 30000";
const char* const Text_Base_Name =
    "Error: FileName must not contain a folder separator (\"/\" or \"\\\")";

namespace {

struct Checked_Edit {
    Field Which;
    const std::string& Text;
    para_check::Range_Kind Kind;
};

} // namespace

Apply_Outcome Apply_Run_Options(const Run_Options_Text& in, BetweenExp& b) {
    Apply_Outcome out;
    const Checked_Edit edits[] = {
        {Field::Delay, in.Delay, {2, 3600, Text_Delay_Range, {}, {}}},
        {Field::Runs, in.Runs, {0, 9999, Text_Runs_Range, {}, {}}},
        {Field::Start_Run_Number,
         in.Start_Run_Number,
         {0, Start_Run_Number_Max, Text_Start_Range, {}, {}}},
    };
    long values[3] = {};
    for (size_t i = 0; i < 3; ++i) {
        if (auto message = para_check::Check_Int(edits[i].Text, edits[i].Kind, values[i])) {
            out.Failed = edits[i].Which;
            out.Message = *message;
            return out;
        }
    }
    if (!Base_Name_Is_Safe(in.Base_Name)) {
        out.Failed = Field::Base_Name;
        out.Message = Text_Base_Name;
        return out;
    }
    long runs = values[1];
    if (in.Auto_Save && runs == 0) {
        runs = 1;
        out.Runs_Set_To_One = true;
    }
    b.Auto_Save = in.Auto_Save;
    b.Stir = in.Stir ? 1 : 0;
    b.Purge = in.Purge ? 1 : 0;
    b.Delay = static_cast<int16_t>(values[0]);
    b.Runs = static_cast<int16_t>(runs);
    b.Start_Run_Number = static_cast<int16_t>(values[2]);
    b.Base_Name = in.Base_Name;
    b.Spare_Flag = false;
    b.Series_Armed = in.Auto_Save;
    return out;
}

Apply_Outcome Apply_For_Run(BetweenExp& b) {
    return Apply_Run_Options(Run_Options_of(b), b);
}

Run_Options_Text Run_Options_of(const BetweenExp& b) {
    Run_Options_Text t;
    t.Delay = std::to_string(b.Delay);
    t.Runs = std::to_string(b.Runs);
    t.Start_Run_Number = std::to_string(b.Start_Run_Number);
    t.Base_Name = b.Base_Name;
    t.Stir = b.Stir == 1;
    t.Purge = b.Purge == 1;
    t.Auto_Save = b.Auto_Save;
    return t;
}

bool Base_Name_Is_Safe(const std::string& name) {
    return name.find_first_of("/\\") == std::string::npos;
}

std::string Safe_Base_Name(const std::string& name) {
    std::string safe = name;
    std::replace_if(
        safe.begin(), safe.end(), [](char c) { return c == '/' || c == '\\'; }, '_');
    return safe;
}

} // namespace run_options
