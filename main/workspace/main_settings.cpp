/*
 * Reads and writes the main window's settings as name/value text pairs. Load pulls each value
 * through the caller's reader and keeps a field as it was when its value is absent, empty or not a
 * 16-bit integer. It also rebuilds the recent-file list from stored entries that still exist and
 * name a technique with data files. Save corrects the port number and returns every pair in a
 * fixed order. The helpers test path-valued names, change the current folder and trim trailing
 * slashes.
 */
#include "workspace/main_settings.h"

#include "records/golb_var.h"
#include "records/real_text.h"
#include "records/technique_table.h"

#include <limits>
#include <unistd.h>

namespace main_settings {

// A path already listed changes nothing and gives false; otherwise every entry moves one place
// down, the last one drops off, and the new path goes first.
bool Recent_Files::Add(const std::string& path, int16_t tech) {
    for (const auto& entry : Work_Files)
        if (entry == path) return false;
    for (int i = Work_File_Count - 1; i > 0; --i) {
        Work_Files[static_cast<size_t>(i)] = Work_Files[static_cast<size_t>(i - 1)];
        Work_File_Types[static_cast<size_t>(i)] = Work_File_Types[static_cast<size_t>(i - 1)];
    }
    Work_Files[0] = path;
    Work_File_Types[0] = tech;
    return true;
}

// Empty slots are skipped, so the list may be shorter than Work_File_Count.
std::vector<std::string> Recent_Files::Entries() const {
    std::vector<std::string> list;
    for (const auto& entry : Work_Files)
        if (!entry.empty()) list.push_back(entry);
    return list;
}

// Values outside −32768..32767 give nothing rather than wrapping; for example "40000" fails.
std::optional<int16_t> Parse_I16(const std::string& text) {
    long value = 0;
    if (!golb::parse_int(text, value)) return std::nullopt;
    if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
        return std::nullopt;
    return static_cast<int16_t>(value);
}

// Matches "Web_Path", "WorkingDir" and "W_Files" followed by exactly one digit, such as
// "W_Files7", but not "W_Files12" or "W_Files_Type7".
bool Is_Path_Value(const std::string& name) {
    if (name == "Web_Path" || name == "WorkingDir") return true;
    const std::string recent = "W_Files";
    return name.size() == recent.size() + 1 && name.compare(0, recent.size(), recent) == 0 &&
           name.back() >= '0' && name.back() <= '9';
}

// An empty folder is refused without calling chdir.
bool Set_Current_Folder(const std::string& folder) {
    return !folder.empty() && ::chdir(folder.c_str()) == 0;
}

// A lone "/" is kept, while "/data//" becomes "/data".
std::string Without_Slash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

namespace {

// The stored text, or nothing when absent or empty.
std::optional<std::string> text_of(const Value_Reader& read, const std::string& name) {
    auto value = read(name);
    if (!value || value->empty()) return std::nullopt;
    return value;
}

// The target is left untouched when the value is missing, empty or unparseable.
void read_number(const Value_Reader& read, const std::string& name, int16_t& target) {
    if (auto text = text_of(read, name))
        if (auto n = Parse_I16(*text)) target = *n;
}

// A recent file's technique must be one whose windows have data files.
bool has_data_files(int16_t tech) {
    return technique::row(tech).is_technique();
}

} // namespace

void Load(Main_Settings& s, const Value_Reader& read, const File_Test& file_exists,
          const std::string& start_folder) {
    read_number(read, "Glob_Grid_Val", s.Glob_Grid_Val);
    read_number(read, "PortNumber", s.PortNumber);
    // Eng_Mode changes only when the value is present: any text other than Eng_Test_Code turns it
    // off.
    if (auto eng = text_of(read, "Eng_Test")) s.Eng_Mode = *eng == Eng_Test_Code;
    if (auto web = text_of(read, "Web_Path")) s.Web_Path = *web;
    // A missing or empty folder falls back to start_folder.
    if (auto dir = text_of(read, "WorkingDir"))
        s.WorkingDir = *dir;
    else
        s.WorkingDir = start_folder;
    read_number(read, "Exp_Cycle", s.Exp_Cycle);
    // An absent value resets the field to 0, but a present, unparseable one keeps the field's
    // earlier value.
    if (!text_of(read, "Cell_Stand_Type")) s.Cell_Stand_Type = 0;
    read_number(read, "Cell_Stand_Type", s.Cell_Stand_Type);
    if (!text_of(read, "HCB9")) s.HCB9 = 0;
    read_number(read, "HCB9", s.HCB9);
    read_number(read, "Default_Display_Type", s.Default_Display_Type);

    // An entry is skipped when its path is missing, is the No_Data_File placeholder or no longer
    // exists, or when its type is unparseable or has no data files.
    for (int n = 0; n < Work_File_Count; ++n) {
        const std::string digit = std::to_string(n);
        auto path = text_of(read, "W_Files" + digit);
        if (!path || *path == No_Data_File || !file_exists(*path)) continue;
        auto type_text = text_of(read, "W_Files_Type" + digit);
        auto type = type_text ? Parse_I16(*type_text) : std::nullopt;
        if (!type || !has_data_files(*type)) continue;
        s.Recent.Add(*path, *type);
    }
}

std::vector<std::pair<std::string, std::string>> Save(Main_Settings& s) {
    // An out-of-range port is corrected in the settings object itself, not only in the saved text.
    if (s.PortNumber < 1 || s.PortNumber > 4) s.PortNumber = 1;
    std::vector<std::pair<std::string, std::string>> values;
    auto put = [&values](const std::string& name, std::string value) {
        values.emplace_back(name, std::move(value));
    };
    put("PortNumber", std::to_string(s.PortNumber));
    put("Eng_Test", s.Eng_Mode ? Eng_Test_Code : Eng_Test_Off);
    put("Web_Path", s.Web_Path);
    put("WorkingDir", s.WorkingDir);
    put("Exp_Cycle", std::to_string(s.Exp_Cycle));
    put("Cell_Stand_Type", std::to_string(s.Cell_Stand_Type));
    put("HCB9", std::to_string(s.HCB9));
    put("Default_Display_Type", std::to_string(s.Default_Display_Type));
    for (int n = 0; n < Work_File_Count; ++n) {
        const auto i = static_cast<size_t>(n);
        const std::string& path = s.Recent.Work_Files[i];
        // An empty slot is written as No_Data_File, which Load skips.
        put("W_Files" + std::to_string(n), path.empty() ? std::string(No_Data_File) : path);
        put("W_Files_Type" + std::to_string(n), std::to_string(s.Recent.Work_File_Types[i]));
    }
    put("Glob_Grid_Val", std::to_string(s.Glob_Grid_Val));
    return values;
}

} // namespace main_settings
