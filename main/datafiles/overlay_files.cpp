/*
 * Reads and writes the two text files of an overlay: the ".dao" data file of x y pairs named after
 * a data file, and the ".ovl" list of graph settings and data file paths. Each format has a
 * Format_ writer and a Parse_ reader over a whole text. The Read_ functions load a whole file
 * under a size limit, parse it and put the path before any error. Lines are written ending in CR
 * LF and split at LF when read, a CR before the LF being dropped, and every refusal names the
 * 1-based line at fault.
 */
#include "datafiles/overlay_files.h"

#include "records/file_io.h"
#include "records/golb_var.h"
#include "records/outside_file.h"
#include "records/real_text.h"
#include "records/technique_table.h"

#include <array>

namespace overlay {

namespace {

// A ".ovl" of ten paths is small; anything far beyond is not one.
constexpr size_t Ovl_Size_Limit = 1 << 20;
// A ".dao" of 64001 lines of 49 characters is about 3 MB.
constexpr size_t Dao_Size_Limit = 8u << 20;

// The text split into lines at LF, a CR before it dropped; a last line without LF counts,
// an empty text after the last LF does not.
std::vector<std::string> Split_Lines(const std::string& text) {
    // "" gives no lines and "a\r\n\r\n" gives "a" and ""; a lone CR inside a line stays a
    // character. The callers' line numbers are index + 1 here, so blank lines count.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string Line_Error(size_t line, const std::string& why) {
    return "Line " + std::to_string(line) + ": " + why;
}

// A refusal keeps nothing of what was read before it.
Dao_Read Dao_Refused(size_t line, const std::string& why) {
    Dao_Read r;
    r.error = Line_Error(line, why);
    return r;
}

Ovl_Read Ovl_Refused(size_t line, const std::string& why) {
    Ovl_Read r;
    r.error = Line_Error(line, why);
    return r;
}

// Text parse_int rejects and a number outside low to high both fail, so a caller gives one message
// for either.
bool Whole_Number(const std::string& text, long low, long high, long& value) {
    return golb::parse_int(text, value) && value >= low && value <= high;
}

} // namespace

std::string Dao_Suffix(int tech) {
    // MCCA and DA data files are not overlaid; the sequence code has no files.
    if (tech == golb::Tech_MCCA || tech == golb::Tech_DA) return {};
    // A technique with no short name gets no suffix either, and so no .dao path.
    const std::string name = technique::short_name(tech);
    return name.empty() ? std::string() : "_" + name + ".dao";
}

std::string Dao_Path(const std::string& data_path, int tech) {
    const std::string suffix = Dao_Suffix(tech);
    if (suffix.empty()) return {};
    // Strip_Ext removes the data path's extension, so d.ext with short name N gives d_N.dao.
    return golb::Strip_Ext(data_path) + suffix;
}

std::string Format_Dao(const std::vector<Dao_Point>& points) {
    std::string text;
    // Reserves the 49 characters per line on which Dao_Size_Limit's estimate rests; longer lines
    // just grow the string.
    text.reserve(points.size() * 49);
    for (const Dao_Point& p : points) {
        text += golb::format_real(p.x);
        text += ' ';
        text += golb::format_real(p.y);
        text += "\r\n";
    }
    return text;
}

Dao_Read Parse_Dao(const std::string& text) {
    Dao_Read r;
    const std::vector<std::string> lines = Split_Lines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::vector<std::string> fields;
        size_t pos = 0;
        // Fields are runs of characters other than space and tab, so repeated or leading
        // separators make no empty fields.
        while (pos < line.size()) {
            const size_t start = line.find_first_not_of(" \t", pos);
            if (start == std::string::npos) break;
            size_t end = line.find_first_of(" \t", start);
            if (end == std::string::npos) end = line.size();
            fields.push_back(line.substr(start, end - start));
            pos = end;
        }
        // Lines of only spaces and tabs are passed over but still counted in the line numbers.
        if (fields.empty()) continue;
        Dao_Point p;
        // The format test comes before the limit, so a malformed line past the limit reports its
        // format.
        if (fields.size() != 2 || !golb::parse_real(fields[0], p.x) ||
            !golb::parse_real(fields[1], p.y)) {
            return Dao_Refused(i + 1, "two numbers (x and y) expected");
        }
        // Testing before adding accepts exactly Dao_Point_Limit points and refuses the line of one
        // more.
        if (r.points.size() == Dao_Point_Limit) {
            return Dao_Refused(i + 1, "more than " + std::to_string(Dao_Point_Limit) + " points");
        }
        r.points.push_back(p);
    }
    r.ok = true;
    return r;
}

std::string Format_Ovl(const Ovl_List& list) {
    std::string text;
    auto line = [&text](const std::string& s) {
        text += s;
        text += "\r\n";
    };
    // The settings go in the order Parse_Ovl reads them: graph type, symbols, symbol interval,
    // title, black-and-white, file count, then one path per line.
    line(std::to_string(list.Graph_Type));
    line(list.Symbols ? "1" : "0");
    line(std::to_string(list.Symbol_Interval));
    line(list.Title.substr(0, Title_Length));
    line(list.BW ? "1" : "0");
    line(std::to_string(list.Data_Files.size()));
    for (const std::string& path : list.Data_Files)
        line(path);
    return text;
}

Ovl_Read Parse_Ovl(const std::string& text) {
    Ovl_Read r;
    const std::vector<std::string> lines = Split_Lines(text);
    if (lines.size() < 6) {
        return Ovl_Refused(lines.size() + 1, "the list ends before its six settings lines");
    }
    long v = 0;
    if (!Whole_Number(lines[0], 0, 2, v)) {
        return Ovl_Refused(1, "graph type must be 0, 1 or 2");
    }
    r.list.Graph_Type = static_cast<int16_t>(v);
    // Both switches take any 16-bit whole number, but only 1 turns them on; 0, 2 or -1 all mean
    // off.
    if (!Whole_Number(lines[1], -32768, 32767, v)) {
        return Ovl_Refused(2, "symbol switch must be a whole number");
    }
    r.list.Symbols = v == 1;
    if (!Whole_Number(lines[2], 1, 32767, v)) {
        return Ovl_Refused(3, "symbol interval must be a whole number from 1 to 32767");
    }
    r.list.Symbol_Interval = static_cast<int16_t>(v);
    r.list.Title = lines[3].substr(0, Title_Length);
    if (!Whole_Number(lines[4], -32768, 32767, v)) {
        return Ovl_Refused(5, "black-and-white switch must be a whole number");
    }
    r.list.BW = v == 1;
    if (!Whole_Number(lines[5], 0, File_Limit, v)) {
        return Ovl_Refused(6, "number of files must be 0 to " + std::to_string(File_Limit));
    }
    const size_t count = static_cast<size_t>(v);
    for (size_t n = 0; n < count; ++n) {
        const size_t at = 6 + n;
        if (at >= lines.size()) {
            return Ovl_Refused(at + 1,
                               "the list ends before its " + std::to_string(count) + " files");
        }
        const std::string& path = lines[at];
        if (path.empty() || path.find('\0') != std::string::npos) {
            return Ovl_Refused(at + 1, "not a file path");
        }
        r.list.Data_Files.push_back(path);
    }
    for (size_t at = 6 + count; at < lines.size(); ++at) {
        if (lines[at].find_first_not_of(" \t") != std::string::npos) {
            return Ovl_Refused(at + 1, "text after the " + std::to_string(count) + " files");
        }
    }
    r.ok = true;
    return r;
}

std::string Ovl_Save_Path(const std::string& chosen) {
    // Whatever extension the chosen name had is replaced by .ovl.
    return golb::Strip_Ext(chosen) + ".ovl";
}

bool Read_Text_File(const std::string& path, size_t limit, std::string& text) {
    // Only success is reported; the status and its reason are not passed on.
    return outside::Read_Whole_File(path, limit, text) == outside::Status::Ok;
}

bool Write_Text_File(const std::string& path, const std::string& text, std::string& why) {
    return file_io::replace_file(path, text.data(), text.size(), why);
}

Dao_Read Read_Dao_File(const std::string& path) {
    std::string text, why;
    const outside::Status status = outside::Read_Whole_File(path, Dao_Size_Limit, text, &why);
    if (status != outside::Status::Ok) {
        Dao_Read r;
        r.error = "Cannot read the file " + path + ": " + outside::Status_Text(status, why);
        return r;
    }
    Dao_Read r = Parse_Dao(text);
    // The path goes before the error only here, so Parse_Dao called on text directly gives errors
    // without a path.
    if (!r.ok) r.error = "The file " + path + " is not an overlay data file: " + r.error;
    return r;
}

Ovl_Read Read_Ovl_File(const std::string& path) {
    std::string text, why;
    const outside::Status status = outside::Read_Whole_File(path, Ovl_Size_Limit, text, &why);
    if (status != outside::Status::Ok) {
        Ovl_Read r;
        r.error = "Cannot read the file " + path + ": " + outside::Status_Text(status, why);
        return r;
    }
    Ovl_Read r = Parse_Ovl(text);
    if (!r.ok) r.error = "The file " + path + " is not an overlay list: " + r.error;
    return r;
}

} // namespace overlay
