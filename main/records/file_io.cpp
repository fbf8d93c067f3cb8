#include "records/file_io.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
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

} // namespace

bool replace_file(const std::string& path, const void* data, size_t size, std::string& why) {
    auto fail = [&](const std::string& reason) {
        why = reason;
        return false;
    };
    if (path.empty()) return fail("no file name");

    // A symbolic link keeps pointing at the file: write the file it names.
    std::string target = path;
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    const auto slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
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

    // The temporary file sits in the same folder so that the rename cannot cross devices.
    // Its name is short and its own, not the target's with more added: any name the file
    // system takes (up to its NAME_MAX) can be saved.
    TempGuard temp;
    FdGuard fd;
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100 && fd.fd < 0; ++attempt) {
        const std::string candidate = (slash == std::string::npos ? std::string() : folder) +
                                      ".qv" + std::to_string(::getpid()) + "-" +
                                      std::to_string(++counter) + ".tmp";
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
    FdGuard dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0) ::fsync(dir.fd);
    return true;
}

} // namespace file_io
