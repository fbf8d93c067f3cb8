// Where the link writes its trace logs.
#ifndef TUNVEX_LOG_FOLDER_H
#define TUNVEX_LOG_FOLDER_H

#include <cstdio>
#include <memory>
#include <string>

namespace tunvex {

// The folder "ORV/log" under the per-user data folder ($XDG_DATA_HOME when it is set to
// an absolute path, else ~/.local/share), or "" when that folder does not exist: logs are
// written only where it already exists, and the library never creates it.
std::string log_folder();

struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file) std::fclose(file);
    }
};
using LogFile = std::unique_ptr<std::FILE, FileCloser>;

// Opens `name` in the log folder for writing, replacing an older file; null without a log
// folder or when the file cannot be made.
LogFile open_log(const std::string& name);

// printf to a log and flush; nothing without a log.
void log_printf(std::FILE* log, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace tunvex

#endif
