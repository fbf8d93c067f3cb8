// Reading files that come from outside the program (data files, analyzer texts, overlay
// lists, command files and lists): only regular files are opened, and nothing is allocated
// beyond a cap the caller gives.
//
// A FIFO, a device or a socket named where a file is expected would make a plain open or
// read wait for a writer that may never come, on the interface thread; a file far larger
// than any of its kind, or one line of it, would be held whole before its parser could
// refuse it. Every reader of outside files goes through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <string>

namespace outside {

enum class Status { Ok, Cannot_Open, Not_Regular, Too_Large, Read_Error };

// The reason for a status, to follow "Cannot read the file <path>: "; why is the system's
// text for an open or read error (appended in brackets when not empty).
std::string Status_Text(Status status, const std::string& why = std::string());

// A read-only descriptor on a regular file (a symbolic link to one counts). Opening never
// waits: anything that is not a regular file is refused before it is read.
class Regular_File {
public:
    Regular_File() = default;
    ~Regular_File();
    Regular_File(const Regular_File&) = delete;
    Regular_File& operator=(const Regular_File&) = delete;

    Status open(const std::string& path);
    // Up to size bytes into buffer: their count, 0 at the end, -1 on an error.
    long read(char* buffer, size_t size);
    // The file's size when it was opened.
    uint64_t size() const { return size_; }
    // The system's text of the last open or read error.
    const std::string& why() const { return why_; }

private:
    int fd_ = -1;
    uint64_t size_ = 0;
    std::string why_;
};

// The whole file into text, refused (text empty) when it is longer than limit bytes.
Status Read_Whole_File(const std::string& path, size_t limit, std::string& text,
                       std::string* why = nullptr);

// Lines one at a time from a source of bytes, none held beyond max_line characters.
class Line_Reader {
public:
    // Fills buffer with up to size bytes: their count, 0 at the end, below 0 on an error.
    using Source = std::function<long(char* buffer, size_t size)>;
    enum class Next { Line, End, Too_Long, Read_Error };

    Line_Reader(Source source, size_t max_line);
    // From an open regular file, or from a stream.
    Line_Reader(Regular_File& file, size_t max_line);
    Line_Reader(std::istream& in, size_t max_line);

    // The next line without its LF (a CR before the LF is kept, as std::getline keeps it); a
    // last line without LF counts when it is not empty. Too_Long as soon as a line passes
    // max_line characters; nothing is read after Too_Long or Read_Error.
    Next next(std::string& line);
    // The number of the line last returned (1-based), or of the line that was too long.
    size_t line_number() const { return number_; }

private:
    Source source_;
    size_t max_line_;
    std::string buffer_;
    size_t at_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    size_t number_ = 0;
};

} // namespace outside
