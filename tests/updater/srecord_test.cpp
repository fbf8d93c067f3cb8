#include "srecord.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace firmlift;

namespace {

bool read_text(const std::string& text, Firmware_Image& image, std::string& error) {
    std::istringstream in(text);
    return read_srecord_stream(in, image, error);
}

const std::string s1 = "S1070000AABBCCDDEA";
const std::string s9 = "S9030000FC";

} // namespace

TEST(Srecord, ALineBecomesTheInstrumentsDataPacket) {
    std::vector<uint8_t> packet;
    std::string error;
    ASSERT_TRUE(parse_srecord_line(s1, packet, error)) << error;
    EXPECT_EQ(packet, (std::vector<uint8_t>{0x44, 0x00, 0x01, 0x07, 0x00, 0x00, 0xAA, 0xBB, 0xCC,
                                            0xDD, 0xEA}));
    // Lower-case digits, a 32-bit address record and a header are records too.
    EXPECT_TRUE(parse_srecord_line("S1070000aabbccddea", packet, error)) << error;
    EXPECT_TRUE(parse_srecord_line("S30900000000AABBCCDDE8", packet, error)) << error;
    EXPECT_EQ(packet[2], 3);
    EXPECT_TRUE(parse_srecord_line("S00600004844521B", packet, error)) << error;
}

TEST(Srecord, BadLinesAreRefusedWithTheirReason) {
    struct Case {
        std::string line;
        const char* reason;
    };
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
        std::vector<uint8_t> packet{1, 2, 3};
        std::string error;
        EXPECT_FALSE(parse_srecord_line(c.line, packet, error)) << c.line;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.line << ": " << error;
        EXPECT_TRUE(packet.empty()) << c.line;
    }
}

TEST(Srecord, AFileCountsEveryLineAndKeepsOnePacketPerRecord) {
    // Carriage returns and trailing blanks are line ends; empty lines count as lines read.
    std::string text = "S00600004844521B\r\n\r\n";
    for (int i = 0; i < 96; ++i)
        text += s1 + "\n";
    text += s9 + "  \n\n";
    Firmware_Image image;
    std::string error;
    ASSERT_TRUE(read_text(text, image, error)) << error;
    EXPECT_EQ(image.lines_read, 100);
    EXPECT_EQ(image.packets.size(), 98u);
    EXPECT_EQ(image.packets.back(), (std::vector<uint8_t>{0x44, 0, 9, 0x03, 0, 0, 0xFC}));
}

TEST(Srecord, AWholeFileIsRefusedForAnyBadPart) {
    auto many = [](int n) {
        std::string text;
        for (int i = 0; i < n - 1; ++i)
            text += s1 + "\n";
        return text + s9 + "\n";
    };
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
        image.lines_read = 9;
        std::string error;
        const bool ok = read_text(c.text, image, error);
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
    EXPECT_FALSE(read_srecord_file("/no/such/folder/kv.sre", image, error));
    EXPECT_EQ(error, "the file cannot be opened");
}
