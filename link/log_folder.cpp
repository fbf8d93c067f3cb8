/*
 * Finds the per-user trace log folder, opens logs in it and writes to them. Each step gives an
 * empty string or null when something is missing, so logging simply stays off.
 */
#include "log_folder.h"

#include <cstdarg>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tunvex {

namespace {

std::string home_folder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system sets no limit, and 16384 bytes then serve as the buffer for
    // getpwuid_r.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return found->pw_dir;
    return {};
}

std::string data_folder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const std::string home = home_folder();
    if (home.empty()) return {};
    return home + "/.local/share";
}

} // namespace

std::string log_folder() {
    const std::string data = data_folder();
    if (data.empty()) return {};
    std::string folder = data + "/ORV/log";
    struct stat info {};
    // A plain file under that name counts as no folder.
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
    return folder;
}

LogFile open_log(const std::string& name) {
    const std::string folder = log_folder();
    if (folder.empty()) return nullptr;
    return LogFile(std::fopen((folder + "/" + name).c_str(), "w"));
}

void log_printf(std::FILE* log, const char* format, ...) {
    if (!log) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(log, format, args);
    va_end(args);
    // Flushing after each call keeps the log complete up to the last line if the process then
    // ends.
    std::fflush(log);
}

} // namespace tunvex
