/*
 * Opens and reads outside files. Regular_File checks the path with stat before opening and the
 * descriptor with fstat after, so only regular files are read, then clears the non-blocking flag
 * for ordinary blocking reads. Read_Whole_File builds on it and refuses a file whose size at open,
 * or whose bytes actually read, pass the caller's limit. Line_Reader pulls Chunk-sized blocks from
 * any byte source (a Regular_File, an istream or a function) into its own buffer and hands out
 * LF-ended lines, keeping its place in that buffer between calls. After Too_Long or a read error
 * it reads nothing more.
 */
#include "records/outside_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace outside {

namespace {

// Block size of every read: the stack buffer of Read_Whole_File, and the size Line_Reader gives
// its buffer before each call to its source.
constexpr size_t Chunk = 65536;

} // namespace

// Only Cannot_Open and Read_Error take why in brackets; the other statuses return fixed text.
// Cannot_Open with "Permission denied" gives "it cannot be opened (Permission denied)".
std::string Status_Text(Status status, const std::string& why) {
    std::string text;
    switch (status) {
    case Status::Ok:
        return "no error";
    case Status::Cannot_Open:
        text = "it cannot be opened";
        break;
    case Status::Not_Regular:
        return "it is not a regular file";
    case Status::Too_Large:
        return "it is larger than any file of its kind";
    case Status::Read_Error:
        text = "it cannot be read";
        break;
    }
    if (!why.empty()) text += " (" + why + ")";
    return text;
}

Regular_File::~Regular_File() {
    if (fd_ >= 0) ::close(fd_);
}

Status Regular_File::open(const std::string& path) {
    // Reopening closes any earlier descriptor and resets the size and reason, so a failed open
    // leaves the object closed with fd_ at -1.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
    why_.clear();
    // c_str() would end such a path at the first NUL and pass on a different path, so an empty
    // path or one holding a NUL is refused with the ENOENT text.
    if (path.empty() || path.find('\0') != std::string::npos) {
        why_ = std::strerror(ENOENT);
        return Status::Cannot_Open;
    }
    // Looked at before the open, so that a device is not even opened; looked at again on
    // the descriptor, which is what is read.
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file passes.
    if (::stat(path.c_str(), &st) != 0) {
        why_ = std::strerror(errno);
        return Status::Cannot_Open;
    }
    if (!S_ISREG(st.st_mode)) return Status::Not_Regular;
    // Non-blocking, so that a FIFO put in the file's place meanwhile cannot hold the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        why_ = std::strerror(errno);
        return Status::Cannot_Open;
    }
    // Checking the descriptor catches a path replaced between stat and open; this st also supplies
    // the size recorded below.
    if (::fstat(fd, &st) != 0) {
        why_ = std::strerror(errno);
        ::close(fd);
        return Status::Cannot_Open;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Status::Not_Regular;
    }
    // Blocking is restored for the reads; when F_GETFL fails, the flags are left as they are.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = fd;
    size_ = static_cast<uint64_t>(st.st_size);
    return Status::Ok;
}

// Retries on EINTR. Any other failure stores the system text in why_ and returns -1; with no file
// open it returns -1 and leaves why_ as it is.
long Regular_File::read(char* buffer, size_t size) {
    if (fd_ < 0) return -1;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        why_ = std::strerror(errno);
        return -1;
    }
}

Status Read_Whole_File(const std::string& path, size_t limit, std::string& text, std::string* why) {
    text.clear();
    Regular_File file;
    const Status opened = file.open(path);
    // Copied even on success, when it is empty, so the caller's why never keeps older text.
    if (why) *why = file.why();
    if (opened != Status::Ok) return opened;
    // The size at open gives the first refusal and lets reserve take the whole file in one
    // allocation.
    if (file.size() > limit) return Status::Too_Large;
    text.reserve(static_cast<size_t>(file.size()));
    char buffer[Chunk];
    for (;;) {
        const long n = file.read(buffer, sizeof buffer);
        if (n < 0) {
            text.clear();
            if (why) *why = file.why();
            return Status::Read_Error;
        }
        // A read of 0 is the only successful exit. The check below counts the bytes actually read:
        // with limit 100 and 60 bytes held, a further 50 is refused.
        if (n == 0) return Status::Ok;
        // The file may have grown since it was opened.
        if (text.size() + static_cast<size_t>(n) > limit) {
            text.clear();
            // Also releases the reserved capacity, which may be large.
            text.shrink_to_fit();
            return Status::Too_Large;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
}

Line_Reader::Line_Reader(Source source, size_t max_line)
    : source_(std::move(source)), max_line_(max_line) {}

// The lambda keeps a reference to file, so the file must outlive the reader.
Line_Reader::Line_Reader(Regular_File& file, size_t max_line)
    : Line_Reader([&file](char* buffer, size_t size) { return file.read(buffer, size); },
                  max_line) {}

Line_Reader::Line_Reader(std::istream& in, size_t max_line)
    : Line_Reader(
          [&in](char* buffer, size_t size) -> long {
              // A stream already at end or failed gives 0 (end) unless badbit is set. A short last
              // read that sets eof still returns its gcount, so those bytes are kept and the next
              // call returns 0.
              if (!in) return in.bad() ? -1 : 0;
              in.read(buffer, static_cast<std::streamsize>(size));
              if (in.bad()) return -1;
              return static_cast<long>(in.gcount());
          },
          max_line) {}

// Numbers the line first, then appends pieces chunk by chunk until an LF. The limit is tested
// before each append, so line never holds more than max_line characters: with max_line 10 and a
// 12-character piece without LF, the result is Too_Long.
Line_Reader::Next Line_Reader::next(std::string& line) {
    line.clear();
    if (failed_) return Next::Read_Error;
    ++number_;
    for (;;) {
        const size_t end = buffer_.find('\n', at_);
        const size_t stop = end == std::string::npos ? buffer_.size() : end;
        const size_t take = stop - at_;
        if (line.size() + take > max_line_) {
            failed_ = true;
            line.clear();
            return Next::Too_Long;
        }
        line.append(buffer_, at_, take);
        if (end != std::string::npos) {
            at_ = end + 1;
            return Next::Line;
        }
        buffer_.clear();
        at_ = 0;
        // ended_ means the source returned 0. An unterminated piece still pending comes back as a
        // line, and the following call finds nothing and returns End.
        if (ended_) {
            if (!line.empty()) return Next::Line;
            // Undoes the count made for a line that did not exist, so line_number() still names
            // the last line returned.
            --number_;
            return Next::End;
        }
        buffer_.resize(Chunk);
        const long n = source_(buffer_.data(), buffer_.size());
        if (n < 0) {
            failed_ = true;
            buffer_.clear();
            line.clear();
            return Next::Read_Error;
        }
        // The min bounds the size to Chunk even when a source reports more bytes than it was asked
        // for.
        buffer_.resize(static_cast<size_t>(std::min<long>(n, static_cast<long>(Chunk))));
        if (n == 0) ended_ = true;
    }
}

} // namespace outside
