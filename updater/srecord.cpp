/*
 * Turns S-record text into instrument packets and checks the whole file before any of it is used.
 * parse_srecord_line checks one line on its own (type, hex pairs, byte count, length for its type,
 * checksum) and builds its packet. Line_Reader takes bounded lines straight from a stream buffer,
 * handling line ends, a byte-order mark, a closing ^Z and the file size budget.
 * read_srecord_stream drives the reader and parses each line, keeping state across records for
 * order, width, count and termination rules, then sorts the data ranges to find overlaps.
 * read_srecord_file checks the size before opening and passes the stream on, and the image is
 * filled only when every check passes.
 */
#include "srecord.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace firmlift {

namespace {

// Value 0-15 of one hexadecimal digit in either case, or -1 for any other character, which the
// caller treats as an error; for example 'b' gives 11.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Address width in bytes by record type; 0 for a type that does not exist (S4).
int address_bytes(int type) {
    // S0, S1, S5 and S9 have 16-bit fields, S2, S6 and S8 24-bit, S3 and S7 32-bit; for S5 and S6
    // the field holds the record count, which read_srecord_stream reads through record_address.
    switch (type) {
    case 0:
    case 1:
    case 5:
    case 9:
        return 2;
    case 2:
    case 6:
    case 8:
        return 3;
    case 3:
    case 7:
        return 4;
    default:
        return 0;
    }
}

// Only S1-S3 carry a payload, so parse_srecord_line asks these for a data byte beyond the address.
bool is_data(int type) {
    return type >= 1 && type <= 3;
}
// S7-S9 end the file; read_srecord_stream pairs each with data type 10 - type.
bool is_termination(int type) {
    return type >= 7 && type <= 9;
}

// Drops trailing CR, spaces and tabs so blanks after the checksum do not spoil the even digit
// count; leading blanks are kept and fail the check for S.
std::string trimmed_end(const std::string& line) {
    size_t end = line.size();
    while (end > 0 && (line[end - 1] == '\r' || line[end - 1] == ' ' || line[end - 1] == '\t'))
        --end;
    return line.substr(0, end);
}

} // namespace

// Checks run cheapest first: length, prefix, type, parity, digits, count, length for the type,
// checksum. packet is cleared first and filled only at the end, so it is empty after any failure.
bool parse_srecord_line(const std::string& line, std::vector<uint8_t>& packet, std::string& error) {
    packet.clear();
    // No record can be longer than Max_Line_Length, and refusing such a line here also bounds the
    // byte vector below.
    if (line.size() > Max_Line_Length) {
        error = "the line is longer than a record can be";
        return false;
    }
    // line[1] must be a decimal digit; S4 passes this test and is refused by the width check.
    if (line.size() < 2 || line[0] != 'S' || line[1] < '0' || line[1] > '9') {
        error = "the line does not begin with S and a record type";
        return false;
    }
    const int type = line[1] - '0';
    const int width = address_bytes(type);
    if (width == 0) {
        error = "record type S" + std::string(1, line[1]) + " does not exist";
        return false;
    }
    // After S and the type digit the rest must split into pairs; an even total length gives an
    // even digit count, and line[i + 1] is then always in range below.
    if (line.size() % 2 != 0) {
        error = "the line has an odd number of hexadecimal digits";
        return false;
    }
    std::vector<uint8_t> bytes;
    for (size_t i = 2; i < line.size(); i += 2) {
        const int high = hex_digit(line[i]);
        const int low = hex_digit(line[i + 1]);
        if (high < 0 || low < 0) {
            error = "the line holds characters that are not hexadecimal digits";
            return false;
        }
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    // The first byte counts the bytes after it: a count of 0x13 needs 19 more bytes, 20 in all.
    // bytes is empty for a bare "S1", which is refused here.
    if (bytes.empty() || bytes[0] != bytes.size() - 1) {
        error = "the byte count does not match the record's length";
        return false;
    }
    const size_t count = bytes[0];
    // minimum is address plus checksum, plus one data byte for S1-S3: for S2, 3 + 1 + 1 = 5. Count
    // and termination records must be exactly address plus checksum; S0 may carry any header bytes
    // beyond its minimum of 3.
    const size_t minimum = static_cast<size_t>(width) + 1 + (is_data(type) ? 1 : 0);
    if (count < minimum || (!is_data(type) && type != 0 && count != minimum)) {
        error = "the record's length does not suit its type";
        return false;
    }
    // The checksum byte makes the low byte of the whole sum 0xFF: count 0x03, address 0x00 0x00
    // and checksum 0xFC add up to 0xFF.
    unsigned sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    if ((sum & 0xFF) != 0xFF) {
        error = "the checksum is wrong";
        return false;
    }
    // The count is one byte, so a packet is at most 3 + 256 bytes.
    packet.reserve(3 + bytes.size());
    packet.push_back(0x44);
    packet.push_back(0);
    packet.push_back(static_cast<uint8_t>(type));
    packet.insert(packet.end(), bytes.begin(), bytes.end());
    return true;
}

namespace {

// The address of a record (bytes 1 .. width of its count-address-data-checksum bytes).
uint64_t record_address(const std::vector<uint8_t>& packet) {
    // Read big-endian from index 4, since packet[0..2] are the leading bytes and packet[3] is the
    // count; an S2 address of 01 23 45 yields 0x012345.
    const int width = address_bytes(packet[2]);
    uint64_t address = 0;
    for (int i = 0; i < width; ++i)
        address = address << 8 | packet[4 + static_cast<size_t>(i)];
    return address;
}

// Data bytes of a data record: the count less the address and the checksum.
uint64_t data_length(const std::vector<uint8_t>& packet) {
    // Used only on parsed data records, where the count is at least width + 2, so the result is at
    // least one; an S1 count of 0x13 gives 19 - 2 - 1 = 16 data bytes.
    return packet[3] - static_cast<uint64_t>(address_bytes(packet[2])) - 1;
}

// Two zero-padded hex digits per address byte: hex(0x1F0, 3) gives 0x0001F0; 24 characters hold
// "0x", up to 16 digits and the terminator.
std::string hex(uint64_t value, int width) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llX", 2 * width, static_cast<unsigned long long>(value));
    return text;
}

std::string line_name(int line) {
    return "line " + std::to_string(line);
}

// Reads one line of at most Max_Line_Length characters (line end not included) without
// ever holding more: a longer line is read to its end and reported as too long. A line
// ends at LF, CR LF or a lone CR. A ^Z (0x1A) ends the file when nothing but further ^Z
// and line ends follows it. Counts every byte taken against `budget`.
enum class Line_Read { Line, End, Too_Long, Too_Large, Early_End_Mark, Failed };

// Reads one character at a time from the stream's buffer, so the length limit and byte budget
// apply before anything is stored; flags track the first call (for the mark), a closing ^Z and a
// spent budget.
class Line_Reader {
public:
    explicit Line_Reader(std::istream& in) : buffer_(in.rdbuf()), in_(in) {}

    // line is cleared first, so a status other than Line never carries text left from an earlier
    // line.
    Line_Read next(std::string& line) {
        line.clear();
        // rdbuf() is null for a stream without a buffer.
        if (!buffer_) return Line_Read::Failed;
        if (first_) {
            first_ = false;
            // A UTF-8 byte-order mark, as some editors write, is not part of the text.
            static const char bom[] = "\xEF\xBB\xBF";
            int matched = 0;
            // Matching stops at the first byte that differs and leaves it unread, so only a prefix
            // of the mark is taken.
            while (matched < 3 && peek() == static_cast<unsigned char>(bom[matched])) {
                take();
                ++matched;
            }
            // A partial mark is text: the record check refuses it.
            if (matched > 0 && matched < 3) line.assign(bom, static_cast<size_t>(matched));
        }
        // At end of input after only a partial mark, that text comes back as a Line for the caller
        // to refuse; with nothing taken the result is End.
        if (peek() == std::char_traits<char>::eof()) {
            if (failed()) return Line_Read::Failed;
            return line.empty() ? Line_Read::End : Line_Read::Line;
        }
        bool too_long = false;
        for (;;) {
            const int c = peek();
            if (c == std::char_traits<char>::eof()) break;
            // The budget is checked before each byte is taken, so at most one byte past
            // Max_File_Size is taken before Too_Large.
            if (over_budget_) return Line_Read::Too_Large;
            take();
            if (c == '\n') break;
            // CR LF counts as one line end; a lone CR ends the line too, and the byte after it
            // starts the next line.
            if (c == '\r') {
                if (peek() == '\n') take();
                break;
            }
            // When only ^Z, CR or LF follow, ended_ makes peek report end of input on every later
            // call.
            if (c == 0x1A) {
                if (!only_end_marks_follow()) return Line_Read::Early_End_Mark;
                if (over_budget_) return Line_Read::Too_Large;
                ended_ = true;
                break;
            }
            // Past the limit characters are dropped, not stored, but the line is still read to its
            // end so the next call starts on a line boundary.
            if (line.size() < Max_Line_Length)
                line.push_back(static_cast<char>(c));
            else if (c != ' ' && c != '\t')
                too_long = true; // blanks past the limit are trailing blanks, trimmed anyway
        }
        // A spent budget is reported before a stream failure; stopping at end of input without
        // badbit is a normal line end.
        if (over_budget_) return Line_Read::Too_Large;
        if (failed()) return Line_Read::Failed;
        return too_long ? Line_Read::Too_Long : Line_Read::Line;
    }

    // After a ^Z that ended the file nothing more is read.
    bool ended() const { return ended_; }

private:
    // Once ended_ is set the buffer is not looked at again, so bytes after a closing ^Z are never
    // read.
    int peek() {
        if (ended_) return std::char_traits<char>::eof();
        return buffer_->sgetc();
    }
    // Every byte taken, line ends and mark bytes included, counts against Max_File_Size.
    void take() {
        buffer_->sbumpc();
        if (++bytes_ > Max_File_Size) over_budget_ = true;
    }
    bool failed() const { return in_.bad(); }
    // Takes the run of ^Z, CR and LF after a ^Z; any other byte means the mark came early.
    // Returning true on a spent budget leaves Too_Large to the caller.
    bool only_end_marks_follow() {
        for (;;) {
            const int c = peek();
            if (c == std::char_traits<char>::eof()) return true;
            if (c != 0x1A && c != '\r' && c != '\n') return false;
            take();
            if (over_budget_) return true;
        }
    }

    std::streambuf* buffer_;
    std::istream& in_;
    bool first_ = true;
    bool ended_ = false;
    bool over_budget_ = false;
    uint64_t bytes_ = 0;
};

const char* const Too_Large_Text = "the file is larger than a firmware file can be";

} // namespace

// Parses into a local image and moves it out only after every check passes; fail clears the
// caller's image, so a partial result is never seen.
bool read_srecord_stream(std::istream& in, Firmware_Image& image, std::string& error) {
    image = Firmware_Image{};
    Firmware_Image read;
    auto fail = [&](const std::string& why) {
        error = why;
        image = Firmware_Image{};
        return false;
    };
    // What the records seen so far say about the file.
    int termination_line = 0;
    int first_data_line = 0;
    int data_type = 0; // the type of the data records (1, 2 or 3); 0 before the first
    int count_line = 0;
    int data_records = 0;
    // Each data record's address span and line, kept for the overlap check after the last line.
    struct Range {
        uint64_t first, end; // [first, end)
        int line;
    };
    std::vector<Range> ranges;

    Line_Reader lines(in);
    std::string raw;
    for (;;) {
        const Line_Read got = lines.next(raw);
        if (got == Line_Read::End) break;
        if (got == Line_Read::Failed) return fail("the file could not be read");
        if (got == Line_Read::Too_Large)
            return fail(std::string(Too_Large_Text) + " (more than " +
                        std::to_string(Max_File_Size) + " bytes)");
        // A line holding only a closing ^Z is not counted as a line read.
        if (raw.empty() && lines.ended()) break; // a ^Z on a line of its own is no line
        // Counted before the status checks so a too-long line or early ^Z is reported at its own
        // line.
        ++read.lines_read;
        const std::string where = line_name(read.lines_read) + ": ";
        if (got == Line_Read::Early_End_Mark)
            return fail(where + "an end-of-file mark (^Z) before the end of the file");
        if (got == Line_Read::Too_Long)
            return fail(where + "the line is longer than a record can be");
        const std::string line = trimmed_end(raw);
        // Blank lines count toward lines_read but make no packet.
        if (line.empty()) {
            if (lines.ended()) break;
            continue;
        }
        // Anything after the termination record, a second one included, is refused; blank lines
        // after it pass above.
        if (termination_line > 0)
            return fail(where + "a record after the termination record of line " +
                        std::to_string(termination_line));
        // Checked before parsing, so with Max_Packets at 2000 the 2001st record fails at its own
        // line.
        if (static_cast<int>(read.packets.size()) >= Max_Packets)
            return fail(where + "more than " + std::to_string(Max_Packets) + " records");
        std::vector<uint8_t> packet;
        std::string why;
        if (!parse_srecord_line(line, packet, why)) return fail(where + why);
        const int type = packet[2];
        const int width = address_bytes(type);
        if (type == 0 && first_data_line > 0)
            return fail(where + "a header record (S0) after the first data record (" +
                        line_name(first_data_line) + ")");
        if (is_data(type)) {
            if (count_line > 0)
                return fail(where + "a data record after the count record of " +
                            line_name(count_line));
            // The first data record fixes the type, so every data address has the same width.
            if (data_type == 0) {
                data_type = type;
                first_data_line = read.lines_read;
            } else if (type != data_type) {
                return fail(where + "an S" + std::to_string(type) + " data record among S" +
                            std::to_string(data_type) + " data records (from " +
                            line_name(first_data_line) + "): their address widths differ");
            }
            const uint64_t first = record_address(packet);
            const uint64_t end = first + data_length(packet);
            // end is exclusive, so a record may end right at the top of its space: an S1 record at
            // 0xFFF0 with 16 data bytes gives end 0x10000 = 1 << 16 and passes; one byte more
            // fails.
            if (end > uint64_t{1} << (8 * width))
                return fail(where + "the record runs past the end of its " +
                            std::to_string(8 * width) + "-bit address space");
            ranges.push_back(Range{first, end, read.lines_read});
            ++data_records;
        } else if (type == 5 || type == 6) {
            if (count_line > 0)
                return fail(where + "a second count record (the first is on " +
                            line_name(count_line) + ")");
            count_line = read.lines_read;
            // Data records after the count are refused, so matching the records before it also
            // matches the total.
            const uint64_t count = record_address(packet);
            if (count != static_cast<uint64_t>(data_records))
                return fail(where + "the count record says " + std::to_string(count) +
                            " data records, the file holds " + std::to_string(data_records) +
                            " before it");
        } else if (is_termination(type)) {
            termination_line = read.lines_read;
            // S7 ends S3 data, S8 S2 data, S9 S1 data.
            const int suits = 10 - type;
            // 10 - type maps 7 to 3, 8 to 2 and 9 to 1; with no data yet any termination passes
            // here, and the file then fails for holding no data records.
            if (data_type != 0 && data_type != suits)
                return fail(where + "the termination record S" + std::to_string(type) + " (" +
                            std::to_string(8 * width) + "-bit address) does not suit the S" +
                            std::to_string(data_type) + " data records (" +
                            std::to_string(8 * address_bytes(data_type)) + "-bit addresses)");
        }
        read.packets.push_back(std::move(packet));
        if (lines.ended()) break;
    }
    if (data_records == 0) return fail("the file holds no data records");
    if (termination_line == 0) return fail("the file does not end with a termination record");
    // No byte may be given twice, with the same value or another.
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) {
        return a.first != b.first ? a.first < b.first : a.line < b.line;
    });
    for (size_t i = 1; i < ranges.size(); ++i) {
        const Range& a = ranges[i - 1];
        const Range& b = ranges[i];
        if (b.first < a.end) {
            const Range& later = a.line > b.line ? a : b;
            const Range& earlier = a.line > b.line ? b : a;
            const int width = address_bytes(data_type);
            return fail(line_name(later.line) + ": its addresses " + hex(later.first, width) +
                        " to " + hex(later.end - 1, width) + " overlap those of " +
                        line_name(earlier.line));
        }
    }
    image = std::move(read);
    return true;
}

bool read_srecord_file(const std::string& path, Firmware_Image& image, std::string& error) {
    image = Firmware_Image{};
    std::error_code ec;
    // The size is known before anything is read: a huge file is refused at once.
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "the file cannot be opened";
        return false;
    }
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > Max_File_Size) {
        error = std::string(Too_Large_Text) + " (" + std::to_string(size) + " bytes, at most " +
                std::to_string(Max_File_Size) + ")";
        return false;
    }
    // Binary mode keeps CR bytes as they are, so the line reader sees the real line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "the file cannot be opened";
        return false;
    }
    return read_srecord_stream(in, image, error);
}

} // namespace firmlift
