#include "records/save_rule.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <sys/stat.h>
#include <unistd.h>

namespace save_rule {

namespace {

std::string cannot_write(const std::string& path, Name_State state) {
    return "Cannot write the file " + path +
           (state == Name_State::Read_Only ? ": it is read-only" : ": it is not a file");
}

std::string folder_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

Name_State State_Of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Nothing there, or a link that names nothing yet: the save makes the file (the one
        // the link names, as the writer does). Links that name one another in a loop name no
        // file at all.
        return errno == ELOOP ? Name_State::Not_A_File : Name_State::Free;
    }
    if (!S_ISREG(st.st_mode)) return Name_State::Not_A_File;
    // The file's own write bits (its "read-only" property), whoever runs the program, and
    // whether this program may write it.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0)
        return Name_State::Read_Only;
    return Name_State::Exists;
}

Check Check_Names(const std::vector<std::string>& paths) {
    Check c;
    for (const std::string& path : paths) {
        const Name_State state = State_Of(path);
        if (state == Name_State::Free) continue;
        if (state != Name_State::Exists) {
            c.verdict = Verdict::Refuse;
            c.first = path;
            c.existing.clear();
            c.text = cannot_write(path, state);
            return c;
        }
        if (std::find(c.existing.begin(), c.existing.end(), path) == c.existing.end())
            c.existing.push_back(path);
    }
    if (c.existing.empty()) return c;
    c.verdict = Verdict::Ask;
    c.first = c.existing.front();
    const size_t more = c.existing.size() - 1;
    c.text = "File " + c.first + "\nalready exists";
    if (more > 0)
        c.text += ", and " + std::to_string(more) + " more of the files to be written " +
                  (more == 1 ? "exists" : "exist");
    c.text += more > 0 ? ".\nReplace them?" : ".\nReplace it?";
    return c;
}

std::optional<std::string> Stop_Before(const std::string& path,
                                       const std::vector<std::string>& agreed) {
    const Name_State state = State_Of(path);
    if (state == Name_State::Free) return std::nullopt;
    if (state != Name_State::Exists) return cannot_write(path, state);
    if (std::find(agreed.begin(), agreed.end(), path) != agreed.end()) return std::nullopt;
    return "File " + path +
           "\nalready exists and is not replaced: the data stay in the window, unsaved.";
}

size_t Name_Max(const std::string& folder) {
    errno = 0;
    const long max = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (max > 0) return static_cast<size_t>(max);
    return NAME_MAX;
}

bool Name_Fits(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return false;
    std::string folder = folder_of(path);
    // A folder that does not exist yet: ask the nearest one that does.
    struct stat st {};
    while (::stat(folder.c_str(), &st) != 0 && folder != "/" && folder != ".")
        folder = folder_of(folder);
    return name.size() <= Name_Max(folder);
}

} // namespace save_rule
