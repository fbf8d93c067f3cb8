/*
 * Checks the Run Options dialog's edits and stores them into a BetweenExp record, and builds the
 * numbered file names of a series of runs. Apply_Run_Options validates delay, runs and start
 * number with para_check::Check_Int. It then builds the last run's file name with Series_File_Name
 * and passes it to File_Name_Refusal, and writes b only when every check passes. Apply_For_Run
 * reruns the same checks on the record's own values through Run_Options_of, so a run start obeys
 * the dialog's rules.
 */
#include "techniques/run_options.h"

#include "records/golb_var.h"
#include "records/save_rule.h"
#include "records/technique_table.h"
#include "techniques/para_check.h"

#include <algorithm>
#include <cstdio>

namespace run_options {

const char* const Text_Delay_Range = "Error: Delay Time, range: 2 to 3600 Sec";
const char* const Text_Runs_Range = "Error: ,Number of Runs, range: 0 to 9999";
const char* const Text_Start_Range = "Error: ,Start Run Number, range: 0 to 30000";
const char* const Text_Base_Name =
    "Error: FileName must not contain a folder separator (\"/\" or \"\\\")";
const char* const Text_Name_Long =
    "Error: FileName is too long: the saved file names would be longer than the file system "
    "takes (255 bytes)";

namespace {

// Text refers into the caller's Run_Options_Text, so an array of these lives only within one call.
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
    // values[i] receives edits[i]'s number. The first failing edit returns, so b stays untouched.
    long values[3] = {};
    for (size_t i = 0; i < 3; ++i) {
        if (auto message = para_check::Check_Int(edits[i].Text, edits[i].Kind, values[i])) {
            out.Failed = edits[i].Which;
            out.Message = *message;
            return out;
        }
    }
    long runs = values[1];
    // Zero runs become one only with Auto_Save set; without it, 0 runs is stored as 0.
    const bool runs_set_to_one = in.Auto_Save && runs == 0;
    if (runs_set_to_one) runs = 1;
    // The name of the last run's file, the longest: its number has the most digits.
    const std::string made = Series_File_Name(
        in.Folder, in.Base_Name, static_cast<int>(values[2] + std::max(runs, 1L) - 1), in.Tech);
    if (auto refusal = File_Name_Refusal(in.Base_Name, {made})) {
        out.Failed = Field::Base_Name;
        out.Message = *refusal;
        return out;
    }
    out.Runs_Set_To_One = runs_set_to_one;
    b.Auto_Save = in.Auto_Save;
    b.Stir = in.Stir ? 1 : 0;
    b.Purge = in.Purge ? 1 : 0;
    b.Delay = static_cast<int16_t>(values[0]);
    b.Runs = static_cast<int16_t>(runs);
    b.Start_Run_Number = static_cast<int16_t>(values[2]);
    b.Base_Name = in.Base_Name;
    // Every successful Apply clears the spare flag.
    b.Spare_Flag = false;
    b.Series_Armed = in.Auto_Save;
    return out;
}

Apply_Outcome Apply_For_Run(BetweenExp& b, const std::string& folder, int tech) {
    // Folder and Tech are not kept in BetweenExp, so the caller supplies them before the checks
    // run.
    Run_Options_Text t = Run_Options_of(b);
    t.Folder = folder;
    t.Tech = tech;
    return Apply_Run_Options(t, b);
}

Run_Options_Text Run_Options_of(const BetweenExp& b) {
    Run_Options_Text t;
    t.Delay = std::to_string(b.Delay);
    t.Runs = std::to_string(b.Runs);
    t.Start_Run_Number = std::to_string(b.Start_Run_Number);
    t.Base_Name = b.Base_Name;
    // Any stored Stir or Purge value other than 1 shows as unchecked.
    t.Stir = b.Stir == 1;
    t.Purge = b.Purge == 1;
    t.Auto_Save = b.Auto_Save;
    return t;
}

bool Base_Name_Is_Safe(const std::string& name) {
    return name.find_first_of("/\\") == std::string::npos;
}

std::string Series_File_Name(const std::string& folder, const std::string& base, int number,
                             int tech) {
    char digits[16];
    // Pads to at least four digits, so 7 gives "0007" and 12345 gives "12345"; 16 bytes hold any
    // int.
    std::snprintf(digits, sizeof digits, "%04d", number);
    std::string path = folder;
    // A slash is added only when the folder is non-empty and lacks one. An empty folder yields a
    // bare relative name.
    if (!path.empty() && path.back() != '/') path += '/';
    // The file stays in the folder whatever the name holds.
    path += Safe_Base_Name(base) + digits;
    // A technique code that fails Valid_Tech gives a name with no extension.
    if (golb::Valid_Tech(tech)) path += std::string(".") + technique::row(tech).extension;
    return path;
}

std::optional<std::string> File_Name_Refusal(const std::string& name,
                                             const std::vector<std::string>& made) {
    // The separator check comes first, so a name holding "/" reports Text_Base_Name even when it
    // is also too long.
    if (!Base_Name_Is_Safe(name)) return std::string(Text_Base_Name);
    for (const std::string& path : made)
        if (!save_rule::Name_Fits(path)) return std::string(Text_Name_Long);
    return std::nullopt;
}

std::string Safe_Base_Name(const std::string& name) {
    std::string safe = name;
    // Example: "a/b\c" becomes "a_b_c".
    std::replace_if(
        safe.begin(), safe.end(), [](char c) { return c == '/' || c == '\\'; }, '_');
    return safe;
}

} // namespace run_options
