// Firmware files: Motorola S-record text, one record a line, each turned into one firmware
// data packet for the instrument.
//
// A packet is "D" (0x44), 0, the record type (the digit after "S"), then the record's bytes
// from its byte count on (count, address, data, checksum) unchanged.
//
// The whole file is checked before anything is sent: a bad record could leave the
// instrument with firmware it cannot start. A line is a record when it is "S", a type digit
// of 0-3 or 5-9, then pairs of hexadecimal digits: a byte count that matches the pairs that
// follow, an address of the type's width, and a checksum that makes the bytes from the count
// on add up to 0xFF (modulo 256). Data records (S1-S3) carry at least one data byte beyond
// their address; count records (S5, S6) and termination records (S7-S9) none. The file must
// hold at least one data record and end with exactly one termination record. Beyond each
// record, the file as a whole must make sense: a header (S0) only before the first data
// record; data records of one address width, each within its address space, no two giving
// the same address; at most one count record, after the data records, holding their
// number; a termination record of the data records' width (S9 for S1, S8 for S2, S7 for
// S3). Lines end with LF, CR LF or a lone CR; a leading UTF-8 byte-order mark and a final
// ^Z (end-of-file mark) are skipped. Empty lines (and trailing blanks) are allowed and
// counted as lines read; at most 2000 records are allowed, and the file is refused
// without being read whole when it is larger than Max_File_Size; no line longer than a
// record can be is ever held in memory.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace firmlift {

constexpr int Max_Packets = 2000;
constexpr int Packet_Size = 1024;       // the room of one packet; a record needs at most 3 + 256
constexpr size_t Max_Line_Length = 514; // "S" + type + 256 byte pairs
// The largest file read: 2000 records of the longest kind with their line ends fit well.
constexpr uint64_t Max_File_Size = 2 * 1024 * 1024;

// The firmware file as it will be sent.
struct Firmware_Image {
    std::vector<std::vector<uint8_t>> packets; // one per record, in file order
    int lines_read = 0;                        // every line, empty ones included
};

// One line (without its line end) as a packet. False, with the reason in error, when it is
// not a valid record.
bool parse_srecord_line(const std::string& line, std::vector<uint8_t>& packet, std::string& error);

// Reads and checks a whole file. False, with a message naming the line in error, when a
// line is not a valid record, the file holds no data record, does not end with its
// termination record or holds too many records; image is then empty.
bool read_srecord_stream(std::istream& in, Firmware_Image& image, std::string& error);
// The same from a file; also false when the file cannot be opened or read.
bool read_srecord_file(const std::string& path, Firmware_Image& image, std::string& error);

} // namespace firmlift
