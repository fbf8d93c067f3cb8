#include "instrument/command_file.h"

#include "records/golb_var.h"
#include "records/outside_file.h"

#include <cstdint>
#include <limits>

namespace instrument {

namespace {

constexpr int k_header_lines = 7;
// Get_Word_Token counts positions in 16 bits.
constexpr size_t k_max_line = 32767;

// Accepts both letter cases; the caller rejects any digit at or above the base, so decimal text
// refuses A–F.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool is_blank(const std::string& line) {
    return line.find_first_not_of(" \t\r\f\v") == std::string::npos;
}

// Holds references to the caller's outputs; `return fail(...)` sets the prefixed message, clears
// buf and ends the parse with false in one step.
struct Failure {
    std::string& error;
    Link_Buf& buf;
    const std::string& name;

    bool operator()(const std::string& what) {
        error = "Error: command file " + name + ": " + what;
        buf = Link_Buf{};
        return false;
    }
};

} // namespace

// A "-" comes before any "$", so "-$10" gives −16; "-" or "$" alone leaves no digits and is
// refused.
bool Parse_Command_Integer(const std::string& token, int32_t& value) {
    size_t i = 0;
    const bool negative = !token.empty() && token[0] == '-';
    if (negative) ++i;
    int base = 10;
    if (i < token.size() && token[i] == '$') {
        base = 16;
        ++i;
    }
    if (i >= token.size()) return false;
    int64_t v = 0;
    for (; i < token.size(); ++i) {
        const int d = hex_digit(token[i]);
        if (d < 0 || d >= base) return false;
        v = v * base + d;
        // Capping v at 2^32 − 1 on each digit keeps the int64_t from overflowing; decimal
        // "4294967295" passes here but fails the range test below.
        if (v > 4294967295LL) return false;
    }
    if (negative) v = -v;
    // Hexadecimal text may name the whole 32-bit pattern ($FFFFFFFF is −1).
    if (base == 16 && v > std::numeric_limits<int32_t>::max() && !negative) v -= 4294967296LL;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

namespace {

bool Read_Command_Lines(outside::Line_Reader& lines, const std::string& name,
                        const Slot_Table_Type& slots, Link_Buf& buf, std::string& error) {
    Failure fail{error, buf, name};
    buf = Link_Buf{};
    std::string line;
    // Every line is refused once it passes the tokeniser's reach, header lines too, before
    // more of it is held.
    auto read_line = [&](std::string& why) {
        // `why` is empty only at a normal end, so the callers can tell end of file from a too-long
        // line or a read error.
        switch (lines.next(line)) {
        case outside::Line_Reader::Next::Line:
            return true;
        case outside::Line_Reader::Next::End:
            why.clear();
            return false;
        case outside::Line_Reader::Next::Too_Long:
            why = "line " + std::to_string(lines.line_number()) + ": too long";
            return false;
        case outside::Line_Reader::Next::Read_Error:
            why = "read error";
            return false;
        }
        return false;
    };
    std::string why;
    for (int i = 0; i <= k_header_lines; ++i)
        if (!read_line(why)) return fail(why.empty() ? "fewer than 8 lines" : why);

    std::string token;
    int16_t pos = 1;
    golb::Get_Word_Token(line, static_cast<int16_t>(line.size()), token, pos);
    int32_t code = 0;
    if (!Parse_Command_Integer(token, code))
        return fail("line 8: \"" + token + "\" is not a command code");
    buf.Link_Code = code;
    // Set explicitly although buf is zero-filled, so the byte count starts at 0 for the loop
    // below.
    buf.Link_Len = 0;

    while (read_line(why)) {
        const size_t line_number = lines.line_number();
        // Blank lines are skipped before any token is taken, so they need no closing "#".
        if (is_blank(line)) continue;
        const std::string where = "line " + std::to_string(line_number) + ": ";
        pos = 1;
        for (;;) {
            golb::Get_Word_Token(line, static_cast<int16_t>(line.size()), token, pos);
            if (token == "#") break;
            int32_t value = 0;
            // A slot reference takes the same integer syntax after the "K": "K$0A" is slot 10,
            // read from slots[9].
            if (!token.empty() && token[0] == 'K') {
                if (!Parse_Command_Integer(token.substr(1), value))
                    return fail(where + "\"" + token + "\" is not a slot reference");
                if (value < 1 || value > Slot_Table_Size)
                    return fail(where + "slot " + std::to_string(value) + " is outside 1..200");
                value = slots[static_cast<size_t>(value - 1)];
            } else if (!Parse_Command_Integer(token, value)) {
                return fail(where + (token.empty() ? std::string("the closing # is missing")
                                                   : "\"" + token + "\" is not an integer"));
            }
            // The test comes before the write, so exactly Link_Buf_Size bytes fit and the next one
            // fails.
            if (buf.Link_Len >= Link_Buf_Size) return fail("more than 1024 bytes");
            buf.Bytes[static_cast<size_t>(buf.Link_Len)] =
                static_cast<uint8_t>(static_cast<uint32_t>(value) & 0xFFu);
            ++buf.Link_Len;
        }
    }
    // The loop also stops on a too-long line or a read error; a non-empty `why` reports it instead
    // of success.
    if (!why.empty()) return fail(why);
    return true;
}

} // namespace

bool Read_Command_Stream(std::istream& in, const std::string& name, const Slot_Table_Type& slots,
                         Link_Buf& buf, std::string& error) {
    outside::Line_Reader lines(in, k_max_line);
    return Read_Command_Lines(lines, name, slots, buf, error);
}

bool Read_Send_File(const std::string& path, const Slot_Table_Type& slots, Link_Buf& buf,
                    std::string& error) {
    outside::Regular_File file;
    const outside::Status status = file.open(path);
    // An open failure happens before the parser, so buf is zero-filled here; only a non-regular
    // file gets its own status text.
    if (status != outside::Status::Ok) {
        buf = Link_Buf{};
        error = "Error: command file " + path + ": " +
                (status == outside::Status::Not_Regular ? outside::Status_Text(status)
                                                        : std::string("cannot be opened"));
        return false;
    }
    outside::Line_Reader lines(file, k_max_line);
    // The path doubles as the name shown in messages.
    return Read_Command_Lines(lines, path, slots, buf, error);
}

} // namespace instrument
