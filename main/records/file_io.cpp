#include "records/file_io.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace file_io {

namespace {

std::string errno_text(int err) {
    return std::strerror(err);
}

struct FdGuard {
    int fd = -1;
    ~FdGuard() {
        if (fd >= 0) ::close(fd);
    }
    int release() { return std::exchange(fd, -1); }
};

// Removes the temporary file unless it was renamed into place.
struct TempGuard {
    std::string path;
    bool kept = false;
    ~TempGuard() {
        if (!path.empty() && !kept) ::unlink(path.c_str());
    }
};

bool write_all(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The folder part of a path, with its final "/" ("" for a bare name).
std::string folder_part(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The process id of one of this writer's temporary names (".qv<pid>-<n>.tmp"), or 0.
pid_t temp_name_pid(const char* name) {
    const std::string_view n(name);
    constexpr std::string_view head = ".qv", tail = ".tmp";
    if (n.size() <= head.size() + tail.size() || n.substr(0, head.size()) != head ||
        n.substr(n.size() - tail.size()) != tail)
        return 0;
    const std::string_view middle = n.substr(head.size(), n.size() - head.size() - tail.size());
    const auto dash = middle.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == middle.size()) return 0;
    auto digits = [](std::string_view d) {
        return d.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!digits(middle.substr(0, dash)) || !digits(middle.substr(dash + 1)) || dash > 9) return 0;
    return static_cast<pid_t>(std::stol(std::string(middle.substr(0, dash))));
}

} // namespace

std::string resolve_link(const std::string& path, std::string& why) {
    std::string target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
        std::string named(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(target.c_str(), named.data(), named.size());
        if (n < 0) {
            why = errno_text(errno);
            return {};
        }
        named.resize(static_cast<size_t>(n));
        if (named.empty()) {
            why = errno_text(ENOENT);
            return {};
        }
        // A relative link names its file from the link's own folder.
        target = named.front() == '/' ? named : folder_part(target) + named;
    }
    why = errno_text(ELOOP);
    return {};
}

void remove_stale_temporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    const pid_t own = ::getpid();
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t pid = temp_name_pid(entry->d_name);
        if (pid <= 0 || pid == own) continue;
        // Only a process that is gone for certain: one that runs, or that this user may not
        // signal (another user's), keeps its files.
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
        const std::string path = folder + entry->d_name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == user)
            ::unlink(path.c_str());
    }
    ::closedir(dir);
}

bool replace_file(const std::string& path, const void* data, size_t size, std::string& why) {
    auto fail = [&](const std::string& reason) {
        why = reason;
        return false;
    };
    if (path.empty()) return fail("no file name");

    // A symbolic link keeps pointing at the file: the file it names is written, made when it
    // does not exist yet (a link that names nothing), so the link still names it afterwards.
    std::string link_why;
    const std::string target = resolve_link(path, link_why);
    if (target.empty()) return fail(link_why);
    const auto slash = target.find_last_of('/');
    const std::string folder = folder_part(target);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty()) return fail("no file name");

    // An existing file the save may not write (its "read-only" property, whoever runs the
    // program) is never replaced: the rename would replace it all the same.
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return fail(errno_text(EISDIR));
    if (exists && S_ISREG(old.st_mode) &&
        ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(target.c_str(), W_OK) != 0))
        return fail("the file is read-only");

    // What a save killed in this folder left (its process is gone) goes now.
    remove_stale_temporaries(folder);

    // The temporary file sits in the same folder so that the rename cannot cross devices.
    // Its name is short and its own, not the target's with more added: any name the file
    // system takes (up to its NAME_MAX) can be saved.
    TempGuard temp;
    FdGuard fd;
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100 && fd.fd < 0; ++attempt) {
        const std::string candidate =
            folder + ".qv" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".tmp";
        fd.fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd.fd >= 0)
            temp.path = candidate;
        else if (errno != EEXIST)
            return fail(errno_text(errno));
    }
    if (fd.fd < 0) return fail("no temporary file could be made beside it");

    // An existing file keeps its permissions.
    if (exists && S_ISREG(old.st_mode)) ::fchmod(fd.fd, old.st_mode & 07777);

    if (!write_all(fd.fd, static_cast<const uint8_t*>(data), size)) return fail(errno_text(errno));
    if (::fsync(fd.fd) != 0) return fail(errno_text(errno));
    if (::close(fd.release()) != 0) return fail(errno_text(errno));
    if (::rename(temp.path.c_str(), target.c_str()) != 0) return fail(errno_text(errno));
    temp.kept = true;

    // Make the rename itself durable.
    FdGuard dir{::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0) ::fsync(dir.fd);
    return true;
}

} // namespace file_io
