// Fuzzes the reading of the per-user settings: whatever values a settings file (the user's
// own, edited by hand, or another version's) gives the store, the settings read over the
// defaults must keep their rules (a port the link library can open once saved, recent files
// that exist, are not doubled and name a technique with data files), must write back into
// values that read again into the same settings, and must serve what the program does with
// them (the new windows' sign and grid, the sample-period boxes under the line frequency).
//
// Input: lines of "name=value" (the store's answers; a name given twice keeps its first
// value, a line without "=" is a name that is absent); the first byte also says which
// recent files exist (bit n for "W_Files"n, matched by the value).
#include "instrument/acquisition_records.h"
#include "records/golb_var.h"
#include "techniques/sample_period.h"
#include "workspace/main_settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>

using namespace main_settings;

namespace {

using Values = std::map<std::string, std::string>;

Values Parse(const uint8_t* data, size_t size) {
    Values values;
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        values.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    return values;
}

Value_Reader Reader_Of(const Values& values) {
    return [&values](const std::string& name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

bool Same(const Main_Settings& a, const Main_Settings& b) {
    return a.PortNumber == b.PortNumber && a.Eng_Mode == b.Eng_Mode && a.Web_Path == b.Web_Path &&
           a.WorkingDir == b.WorkingDir && a.Exp_Cycle == b.Exp_Cycle &&
           a.Cell_Stand_Type == b.Cell_Stand_Type && a.HCB9 == b.HCB9 &&
           a.Default_Display_Type == b.Default_Display_Type && a.Glob_Grid_Val == b.Glob_Grid_Val &&
           a.Recent.Work_Files == b.Recent.Work_Files &&
           a.Recent.Work_File_Types == b.Recent.Work_File_Types;
}

const std::string Start_Folder = "/start";

// The settings a store of these values gives, read over the defaults.
Main_Settings Load_From(const Values& values, const File_Test& exists) {
    Main_Settings s;
    Load(s, Reader_Of(values), exists, Start_Folder);
    return s;
}

Values Saved(Main_Settings s) {
    Values out;
    for (const auto& [name, value] : Save(s))
        if (!out.emplace(name, value).second) std::abort(); // every name written once
    if (s.PortNumber < 1 || s.PortNumber > 4) std::abort();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t existing = data[0];
    const Values values = Parse(data + 1, size - 1);
    // The files that exist: those the input marks, by the value they were given.
    std::set<std::string> files;
    for (int n = 0; n < Work_File_Count; ++n) {
        auto it = values.find("W_Files" + std::to_string(n));
        if (it != values.end() && (existing >> n & 1)) files.insert(it->second);
    }
    const File_Test exists = [&files](const std::string& path) { return files.count(path) > 0; };

    const Main_Settings s = Load_From(values, exists);

    // The recent files: existing, named once, not the empty entry, with a data-file technique.
    std::set<std::string> seen;
    for (size_t i = 0; i < s.Recent.Work_Files.size(); ++i) {
        const std::string& path = s.Recent.Work_Files[i];
        if (path.empty()) continue;
        if (path == No_Data_File || !exists(path) || !seen.insert(path).second) std::abort();
        const int16_t tech = s.Recent.Work_File_Types[i];
        if (!golb::Valid_Tech(tech) || tech == golb::Tech_SEQ) std::abort();
    }
    if (s.WorkingDir.empty() || s.Web_Path.empty()) std::abort();
    if (s.Eng_Mode && values.at("Eng_Test") != Eng_Test_Code) std::abort();

    // Written and read back twice (each read turns the recent list around), the settings
    // are those read, the port put right.
    Main_Settings expected = s;
    if (expected.PortNumber < 1 || expected.PortNumber > 4) expected.PortNumber = 1;
    const Main_Settings once = Load_From(Saved(s), exists);
    const Main_Settings twice = Load_From(Saved(once), exists);
    if (!Same(twice, expected)) std::abort();

    // What the program does with them: the sample-period boxes under the line frequency read,
    // and the sampling window once the line frequency is one the instrument can run at.
    for (int16_t width : {int16_t{1}, int16_t{2}, int16_t{17}, int16_t{21}, int16_t{2000}})
        for (int16_t choice : {int16_t{1}, int16_t{50}, Line_Period_Code}) {
            const Sample_Boxes b = Pulse_Sample_Boxes(width, s.Exp_Cycle, choice, {});
            if (b.Choice == Line_Period_Code && !b.Line) std::abort();
        }
    if (s.Exp_Cycle > 0)
        for (auto tech :
             {instrument::Pulse_Tech::SW, instrument::Pulse_Tech::DP, instrument::Pulse_Tech::NP})
            if (!(instrument::Sampling_Window_Of(tech, 0, s.Exp_Cycle).W > 0.0)) std::abort();
    return 0;
}
