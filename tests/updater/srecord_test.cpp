/*
 * Tests the S-record reader. parse_srecord_line turns one text line into a packet.
 * read_srecord_stream and read_srecord_file turn a whole input into a Firmware_Image, which holds
 * its packets and a count of lines read. The helpers build the inputs: read_text feeds a string
 * through a stream, record makes a well-formed line of any type with its count and checksum
 * computed, and data_lines strings S1 records together. On any refusal the tests expect the output
 * packet or image left empty and lines_read zero.
 */
#include "srecord.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace firmlift;

namespace {

// Wraps the text in an istringstream so stream-level cases need no file on disk.
bool read_text(const std::string& text, Firmware_Image& image, std::string& error) {
    std::istringstream in(text);
    return read_srecord_stream(in, image, error);
}

// Four data bytes at address 0. Its checksum is worked as 07+00+00+AA+BB+CC+DD = 0x315, whose low
// byte 0x15 complements to 0xEA. s9 is the 16-bit termination record, where 03+00+00 = 3
// complements to 0xFC.
const std::string s1 = "S1070000AABBCCDDEA";
const std::string s9 = "S9030000FC";

// A record of the type with the address (of the type's width) and data, its count and
// checksum worked out here.
std::string record(int type, uint64_t address, const std::vector<uint8_t>& data) {
    // Address width in bytes. S0, S1, S5 and S9 take two, S2, S6 and S8 take three, and every
    // other type takes four.
    const int width = type == 0 || type == 1 || type == 5 || type == 9 ? 2
                      : type == 2 || type == 6 || type == 8            ? 3
                                                                       : 4;
    // The count byte covers the address, the data and the checksum. For an S1 line with four data
    // bytes that is 2+4+1 = 7, the 07 in s1.
    std::vector<uint8_t> bytes{static_cast<uint8_t>(width + data.size() + 1)};
    // Writes the address most significant byte first; any bits above the chosen width are dropped
    // by the cast.
    for (int i = width - 1; i >= 0; --i)
        bytes.push_back(static_cast<uint8_t>(address >> (8 * i)));
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    // The checksum is the ones' complement of the low byte of the sum of the count, address and
    // data bytes.
    bytes.push_back(static_cast<uint8_t>(~sum));
    std::string line = "S" + std::to_string(type);
    char pair[3];
    for (uint8_t b : bytes) {
        // Gives two upper-case hex digits per byte; pair holds the two digits plus the terminating
        // NUL.
        std::snprintf(pair, sizeof pair, "%02X", b);
        line += pair;
    }
    return line;
}

// n four-byte S1 records one after the other from address 0.
std::string data_lines(int n) {
    std::string text;
    for (int i = 0; i < n; ++i)
        text += record(1, 4 * static_cast<uint64_t>(i), {0xAA, 0xBB, 0xCC, 0xDD}) + "\n";
    return text;
}

} // namespace

TEST(Srecord, ALineBecomesTheInstrumentsDataPacket) {
    std::vector<uint8_t> packet;
    std::string error;
    ASSERT_TRUE(parse_srecord_line(s1, packet, error)) << error;
    // A packet is 0x44, a zero byte, the record type, then the record's own bytes from the count
    // through the checksum.
    EXPECT_EQ(packet, (std::vector<uint8_t>{0x44, 0x00, 0x01, 0x07, 0x00, 0x00, 0xAA, 0xBB, 0xCC,
                                            0xDD, 0xEA}));
    // Lower-case digits, a 32-bit address record and a header are records too.
    EXPECT_TRUE(parse_srecord_line("S1070000aabbccddea", packet, error)) << error;
    EXPECT_TRUE(parse_srecord_line("S30900000000AABBCCDDE8", packet, error)) << error;
    // Index 2 carries the record type, here 3 for the S3 line.
    EXPECT_EQ(packet[2], 3);
    EXPECT_TRUE(parse_srecord_line("S00600004844521B", packet, error)) << error;
}

TEST(Srecord, BadLinesAreRefusedWithTheirReason) {
    struct Case {
        std::string line;
        const char* reason;
    };
    // Each line must fail with a message containing the reason text. For example,
    // S1080000AABBCCDDE9 declares eight bytes but carries seven, and the 514-digit line is refused
    // as too long before anything else is checked.
    const Case cases[] = {
        {"S1070000AABBCCDDEB", "checksum"},
        {"S1070000AABBCCDDE", "odd number"},
        {"S1070000AABBCCDDXA", "not hexadecimal"},
        {"S1070000AABB CCDDE", "not hexadecimal"},
        {"S1080000AABBCCDDE9", "byte count"},
        {"S1050000AABBCCDD", "byte count"},
        {"S4030000FC", "does not exist"},
        {"X1070000AABBCCDDEA", "does not begin"},
        {"SX070000AABBCCDDEA", "does not begin"},
        {"S", "does not begin"},
        {"S1", "byte count"},
        {"S1030000FC", "does not suit"},   // a data record without data
        {"S9040000AA51", "does not suit"}, // a termination record with data
        {"S1" + std::string(514, '0'), "longer"},
    };
    for (const Case& c : cases) {
        // Seeded with bytes so the test can see a failed parse clear the packet.
        std::vector<uint8_t> packet{1, 2, 3};
        std::string error;
        EXPECT_FALSE(parse_srecord_line(c.line, packet, error)) << c.line;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.line << ": " << error;
        EXPECT_TRUE(packet.empty()) << c.line;
    }
}

TEST(Srecord, AFileCountsEveryLineAndKeepsOnePacketPerRecord) {
    // Carriage returns and trailing blanks are line ends; empty lines count as lines read.
    std::string text = "S00600004844521B\r\n\r\n" + data_lines(96) + s9 + "  \n\n";
    Firmware_Image image;
    std::string error;
    ASSERT_TRUE(read_text(text, image, error)) << error;
    // The 100 lines are the header, the blank line, 96 data lines, the S9 line with its trailing
    // blanks, and the final blank line. The 98 packets are the header, the 96 data records and the
    // termination.
    EXPECT_EQ(image.lines_read, 100);
    EXPECT_EQ(image.packets.size(), 98u);
    EXPECT_EQ(image.packets.back(), (std::vector<uint8_t>{0x44, 0, 9, 0x03, 0, 0, 0xFC}));
}

TEST(Srecord, AWholeFileIsRefusedForAnyBadPart) {
    // many(n) yields exactly n records: n-1 data lines and the S9 line. So many(Max_Packets) must
    // be accepted, and one record more is refused on the line that overflows.
    auto many = [](int n) { return data_lines(n - 1) + s9 + "\n"; };
    struct Case {
        std::string text;
        const char* reason; // empty: accepted
    };
    const Case cases[] = {
        {"", "no data records"},
        {"\n\n", "no data records"},
        {"S00600004844521B\n" + s9 + "\n", "no data records"},
        {s1 + "\n" + s1 + "\n", "termination"},
        {s1 + "\n" + s9 + "\n" + s1 + "\n", "line 3: a record after the termination"},
        {s1 + "\n" + s9 + "\n" + s9 + "\n", "line 3: a record after the termination"},
        {s1 + "\n\nS1070000AABBCCDDEB\n" + s9, "line 3: the checksum"},
        {many(Max_Packets), ""},
        {many(Max_Packets + 1), "line 2001: more than 2000 records"},
    };
    for (const Case& c : cases) {
        Firmware_Image image;
        // Preset to a nonzero value so the test can see a refused read reset lines_read to zero.
        image.lines_read = 9;
        std::string error;
        const bool ok = read_text(c.text, image, error);
        // An empty reason marks the one case that must be accepted.
        if (*c.reason == '\0') {
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ(image.packets.size(), static_cast<size_t>(Max_Packets));
            continue;
        }
        EXPECT_FALSE(ok) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.reason << ": " << error;
        EXPECT_TRUE(image.packets.empty());
        EXPECT_EQ(image.lines_read, 0);
    }
}

TEST(Srecord, AMissingFileIsRefused) {
    Firmware_Image image;
    std::string error;
    // The folder does not exist, so opening fails and the message must match exactly.
    EXPECT_FALSE(read_srecord_file("/no/such/folder/kv.sre", image, error));
    EXPECT_EQ(error, "the file cannot be opened");
}

// The file as a whole must make sense, and the refusal names the line and the fault.
TEST(Srecord, AFileWhoseRecordsContradictEachOtherIsRefused) {
    const std::vector<uint8_t> four{0xAA, 0xBB, 0xCC, 0xDD};
    const std::string a0 = record(1, 0x0000, four);
    const std::string a4 = record(1, 0x0004, four);
    struct Case {
        std::string text;
        const char* error; // empty: accepted
    };
    // The overlap and range cases work like this. a4 covers 0x0004 to 0x0007, so three bytes at
    // 0x0002 end at 0x0004 and collide with it. Four bytes at 0xFFFC end at 0xFFFF and fit, but at
    // 0xFFFD they would need 0x10000. The S5 record with address 2 matches the two data records
    // before it. Blank lines still count toward the line numbers in the messages.
    const Case cases[] = {
        // the count record
        {a0 + "\n" + a4 + "\n" + record(5, 2, {}) + "\n" + s9 + "\n", ""},
        {a0 + "\n" + a4 + "\n" + record(5, 1, {}) + "\n" + s9 + "\n",
         "line 3: the count record says 1 data records, the file holds 2 before it"},
        {record(5, 0, {}) + "\n" + a0 + "\n" + s9 + "\n",
         "line 2: a data record after the count record of line 1"},
        {a0 + "\n" + record(5, 1, {}) + "\n" + record(5, 1, {}) + "\n" + s9 + "\n",
         "line 3: a second count record (the first is on line 2)"},
        {a0 + "\n" + record(6, 1, {}) + "\n" + s9 + "\n", ""},
        // address widths
        {record(2, 0x10000, four) + "\n" + record(8, 0, {}) + "\n", ""},
        {record(3, 0x10000000, four) + "\n" + record(7, 0, {}) + "\n", ""},
        {record(3, 0, four) + "\n" + s9 + "\n",
         "line 2: the termination record S9 (16-bit address) does not suit the S3 data records "
         "(32-bit addresses)"},
        {a0 + "\n" + record(7, 0, {}) + "\n",
         "line 2: the termination record S7 (32-bit address) does not suit the S1 data records "
         "(16-bit addresses)"},
        {a0 + "\n" + record(3, 0x100, four) + "\n" + record(7, 0, {}) + "\n",
         "line 2: an S3 data record among S1 data records (from line 1): their address widths "
         "differ"},
        // overlapping and wrapping addresses
        {a0 + "\n" + a0 + "\n" + s9 + "\n",
         "line 2: its addresses 0x0000 to 0x0003 overlap those of line 1"},
        {a4 + "\n\n" + record(1, 0x0002, {1, 2, 3}) + "\n" + s9 + "\n",
         "line 3: its addresses 0x0002 to 0x0004 overlap those of line 1"},
        {a4 + "\n" + a0 + "\n" + record(1, 0x0007, {1}) + "\n" + s9 + "\n",
         "line 3: its addresses 0x0007 to 0x0007 overlap those of line 1"},
        {record(1, 0xFFFC, four) + "\n" + s9 + "\n", ""},
        {record(1, 0xFFFD, four) + "\n" + s9 + "\n",
         "line 1: the record runs past the end of its 16-bit address space"},
        {record(2, 0xFFFFFF, {1, 2}) + "\n" + record(8, 0, {}) + "\n",
         "line 1: the record runs past the end of its 24-bit address space"},
        {record(3, 0xFFFFFFFF, {1, 2}) + "\n" + record(7, 0, {}) + "\n",
         "line 1: the record runs past the end of its 32-bit address space"},
        // the header
        {"S00600004844521B\n" + a0 + "\n" + s9 + "\n", ""},
        {a0 + "\nS00600004844521B\n" + s9 + "\n",
         "line 2: a header record (S0) after the first data record (line 1)"},
    };
    for (const Case& c : cases) {
        Firmware_Image image;
        std::string error;
        const bool ok = read_text(c.text, image, error);
        if (*c.error == '\0') {
            EXPECT_TRUE(ok) << c.text << error;
            continue;
        }
        EXPECT_FALSE(ok) << c.text;
        // Messages are compared whole, so any change in wording or number format breaks these
        // cases.
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_TRUE(image.packets.empty());
    }
}

// Line ends, marks and sizes as the tools that write these files produce them.
TEST(Srecord, LineEndsMarksAndSizes) {
    const std::string a0 = record(1, 0, {0xAA, 0xBB, 0xCC, 0xDD});
    struct Case {
        const char* name;
        std::string text;
        int lines;         // lines read when accepted
        const char* error; // empty: accepted
    };
    // The ^Z end-of-file mark, which is accepted only after the last record.
    const std::string z = "\x1A";
    // A lone CR ends a line just as LF or CR LF does, and an empty line between two CRs still
    // counts. A byte-order mark is skipped only at the very start of the input. Blanks after a
    // record do not count against the line-length limit.
    const Case cases[] = {
        {"lone CR", a0 + "\r" + s9 + "\r", 2, ""},
        {"lone CR with an empty line", a0 + "\r\r" + s9, 3, ""},
        {"CR LF", a0 + "\r\n" + s9 + "\r\n", 2, ""},
        {"byte-order mark", "\xEF\xBB\xBF" + a0 + "\n" + s9 + "\n", 2, ""},
        {"half a byte-order mark", "\xEF\xBB" + a0 + "\n" + s9 + "\n", 0,
         "line 1: the line does not begin with S and a record type"},
        {"byte-order mark later", a0 + "\n\xEF\xBB\xBF" + s9 + "\n", 0,
         "line 2: the line does not begin with S and a record type"},
        {"^Z on a line of its own", a0 + "\r\n" + s9 + "\r\n" + z, 2, ""},
        {"^Z after the last record", a0 + "\n" + s9 + z + z + "\r\n", 2, ""},
        {"^Z before the end", a0 + "\n" + z + "\n" + s9 + "\n", 0,
         "line 2: an end-of-file mark (^Z) before the end of the file"},
        {"a line too long", a0 + "\n" + std::string(100000, 'S') + "\n" + s9, 0,
         "line 2: the line is longer than a record can be"},
        {"trailing blanks past the longest line", a0 + "\n" + s9 + std::string(2000, ' ') + "\n", 2,
         ""},
        {"one huge line", std::string(Max_File_Size + 1, '0'), 0,
         "the file is larger than a firmware file can be (more than 2097152 bytes)"},
        {"more lines than a file can hold", a0 + "\n" + std::string(Max_File_Size, '\n') + s9, 0,
         "the file is larger than a firmware file can be (more than 2097152 bytes)"},
    };
    for (const Case& c : cases) {
        Firmware_Image image;
        std::string error;
        const bool ok = read_text(c.text, image, error);
        if (*c.error == '\0') {
            EXPECT_TRUE(ok) << c.name << ": " << error;
            EXPECT_EQ(image.lines_read, c.lines) << c.name;
            // Every accepted case holds exactly a0 and s9, hence two packets.
            EXPECT_EQ(image.packets.size(), 2u) << c.name;
            continue;
        }
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

// A file larger than any firmware file is refused by its size, before it is read.
TEST(Srecord, AHugeFileIsRefusedUnread) {
    // The process id in the name keeps concurrent test runs from sharing the file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("srecord_huge_" + std::to_string(::getpid()) + ".sre"))
                                 .string();
    std::ofstream(path) << "";
    std::filesystem::resize_file(path, 200ull * 1024 * 1024); // sparse: nothing is written
    Firmware_Image image;
    std::string error;
    // The size is 200 × 1024 × 1024 = 209715200, the figure the message must report alongside the
    // 2097152-byte limit.
    EXPECT_FALSE(read_srecord_file(path, image, error));
    EXPECT_EQ(error, "the file is larger than a firmware file can be (209715200 bytes, at most "
                     "2097152)");
    // Runs even when the expectations above fail, because EXPECT does not leave the test.
    std::filesystem::remove(path);
}
