#include "srecord.h"

#include <fstream>

namespace firmlift {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Address width in bytes by record type; 0 for a type that does not exist (S4).
int address_bytes(int type) {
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

bool is_data(int type) {
    return type >= 1 && type <= 3;
}
bool is_termination(int type) {
    return type >= 7 && type <= 9;
}

std::string trimmed_end(const std::string& line) {
    size_t end = line.size();
    while (end > 0 && (line[end - 1] == '\r' || line[end - 1] == ' ' || line[end - 1] == '\t'))
        --end;
    return line.substr(0, end);
}

} // namespace

bool parse_srecord_line(const std::string& line, std::vector<uint8_t>& packet, std::string& error) {
    packet.clear();
    if (line.size() > Max_Line_Length) {
        error = "the line is longer than a record can be";
        return false;
    }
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
    if (bytes.empty() || bytes[0] != bytes.size() - 1) {
        error = "the byte count does not match the record's length";
        return false;
    }
    const size_t count = bytes[0];
    const size_t minimum = static_cast<size_t>(width) + 1 + (is_data(type) ? 1 : 0);
    if (count < minimum || (!is_data(type) && type != 0 && count != minimum)) {
        error = "the record's length does not suit its type";
        return false;
    }
    unsigned sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    if ((sum & 0xFF) != 0xFF) {
        error = "the checksum is wrong";
        return false;
    }
    packet.reserve(3 + bytes.size());
    packet.push_back(0x44);
    packet.push_back(0);
    packet.push_back(static_cast<uint8_t>(type));
    packet.insert(packet.end(), bytes.begin(), bytes.end());
    return true;
}

bool read_srecord_stream(std::istream& in, Firmware_Image& image, std::string& error) {
    image = Firmware_Image{};
    Firmware_Image read;
    bool data_seen = false;
    int termination_line = 0;
    auto fail = [&](const std::string& why) {
        error = why;
        image = Firmware_Image{};
        return false;
    };
    std::string raw;
    while (std::getline(in, raw)) {
        ++read.lines_read;
        const std::string line = trimmed_end(raw);
        if (line.empty()) continue;
        const std::string where = "line " + std::to_string(read.lines_read) + ": ";
        if (termination_line > 0)
            return fail(where + "a record after the termination record of line " +
                        std::to_string(termination_line));
        if (static_cast<int>(read.packets.size()) >= Max_Packets)
            return fail(where + "more than " + std::to_string(Max_Packets) + " records");
        std::vector<uint8_t> packet;
        std::string why;
        if (!parse_srecord_line(line, packet, why)) return fail(where + why);
        data_seen = data_seen || is_data(packet[2]);
        if (is_termination(packet[2])) termination_line = read.lines_read;
        read.packets.push_back(std::move(packet));
    }
    if (in.bad()) return fail("the file could not be read");
    if (!data_seen) return fail("the file holds no data records");
    if (termination_line == 0) return fail("the file does not end with a termination record");
    image = std::move(read);
    return true;
}

bool read_srecord_file(const std::string& path, Firmware_Image& image, std::string& error) {
    image = Firmware_Image{};
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "the file cannot be opened";
        return false;
    }
    return read_srecord_stream(in, image, error);
}

} // namespace firmlift
