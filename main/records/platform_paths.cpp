/*
 * Answers the program's questions about its folders from the environment, the password database
 * and /proc. Program_Folder uses an override set by Set_Program_Folder, else the folder of
 * /proc/self/exe, else the working folder. Program_File looks in that folder first and then in the
 * installed data folder. Program_Data_Folder creates its folder under User_Data_Folder when it is
 * missing. The folders returned end with "/", except User_Data_Folder.
 */
#include "records/platform_paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

std::string with_slash(std::string path) {
    if (path.empty() || path.back() != '/') path.push_back('/');
    return path;
}

// HOME when it is set and not empty, else the password entry of the effective user, else /tmp.
std::string home_folder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

// Creates, in order, each prefix that ends before a "/" and then the whole path, all with
// owner-only permission. "/a/b" makes "/a" and then "/a/b"; the leading "/" gives an empty prefix,
// which is skipped. EEXIST counts as success, so a folder made in between does not fail the call.
// The result depends only on the final Folder_Exists.
bool make_folders(const std::string& path) {
    std::string partial;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (!partial.empty() && !Folder_Exists(partial)) {
                if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
            }
        }
        if (i < path.size()) partial.push_back(path[i]);
    }
    return Folder_Exists(path);
}

} // namespace

std::string User_Name() {
    // Holds the strings that getpwuid_r fills in. A non-zero return, a missing entry or an empty
    // name gives an empty result.
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* result = nullptr;
    if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_name && *result->pw_name)
        return result->pw_name;
    return {};
}

namespace {
std::string& program_folder_override() {
    static std::string folder;
    return folder;
}
} // namespace

void Set_Program_Folder(const std::string& folder) {
    program_folder_override() = folder.empty() ? folder : with_slash(folder);
}

std::string Program_Folder() {
    if (!program_folder_override().empty()) return program_folder_override();
    char path[PATH_MAX + 1];
    // readlink does not end the text with a NUL, so exactly n bytes are used. The folder is
    // everything up to and including the last "/".
    const ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
    if (n <= 0) return Current_Folder();
    std::string exe(path, static_cast<size_t>(n));
    return exe.substr(0, exe.find_last_of('/') + 1);
}

std::string Program_File(const std::string& name) {
    const std::string folder = Program_Folder();
    const std::string beside = folder + name;
    if (File_Exists(beside)) return beside;
    // QUORVEL_DATA_FROM_BIN: the install's data folder relative to its program folder.
    const std::string installed = folder + QUORVEL_DATA_FROM_BIN + "/" + name;
    return File_Exists(installed) ? installed : beside;
}

std::string User_Data_Folder() {
    // Used only when the value is absolute. Trailing slashes are removed, but a lone "/" is kept.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        std::string folder = xdg;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder;
    }
    return home_folder() + "/.local/share";
}

std::string Program_Data_Folder() {
    const std::string folder = User_Data_Folder() + "/Orvo/Quorvel";
    return make_folders(folder) ? folder + "/" : std::string();
}

std::string Current_Folder() {
    char path[PATH_MAX + 1];
    if (getcwd(path, sizeof path)) return with_slash(path);
    return with_slash(home_folder());
}

bool File_Exists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Folder_Exists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace platform
