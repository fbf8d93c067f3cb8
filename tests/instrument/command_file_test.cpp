/*
 * Tests reading a command file into a Link_Buf. The file has seven header lines that are skipped,
 * a line holding the command code, then data lines of byte tokens, each closed by #. read_text
 * runs Read_Command_Stream on text held in memory with a default slot table. Read_Send_File adds
 * the checks of opening a file on disk. Parse_Command_Integer is tested on its own for each
 * integer form a token may take. Every failure must leave the buffer empty and give a reason.
 */
#include "instrument/command_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace instrument;

namespace {

const std::string k_header = "Orvo command file\nline 2\nline 3\nline 4\nline 5\nline 6\nline 7\n";

struct Read_Result {
    bool ok;
    Link_Buf buf;
    std::string error;
};

// A fresh Instrument_Settings gives the default Slot_Table, under which K9 and K10 read as 9 and
// 10 in the example.
Read_Result read_text(const std::string& text) {
    Instrument_Settings settings;
    std::istringstream in(text);
    Read_Result r;
    r.ok = Read_Command_Stream(in, "test.cmd", settings.Slot_Table, r.buf, r.error);
    return r;
}

std::vector<int> record_bytes(const Link_Buf& buf) {
    std::vector<int> out;
    for (int i = 0; i < buf.Link_Len; ++i)
        out.push_back(buf[i]);
    return out;
}

} // namespace

TEST(Command_File, TheExampleGivesCode48AndItsFiveBytes) {
    // The code line accepts a trailing word after 48. The two data lines run on into one five-byte
    // record.
    const Read_Result r = read_text(k_header + "48 code\n49 K9 K10 #\n1 2 #\n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.buf.Link_Code, 48);
    EXPECT_EQ(record_bytes(r.buf), (std::vector<int>{49, 9, 10, 1, 2}));
}

TEST(Command_File, TokenRules) {
    // Hexadecimal, negative values as their low byte, separators, blank lines (also CRLF),
    // words after # ignored, the code itself is any integer.
    const Read_Result r =
        read_text(k_header + "$30 = 48\r\n\r\n\n49,$FF;-1 -$10 300 K200 # note 7\r\n"
                             "   \n0 # #\n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.buf.Link_Code, 48);
    // Traced: $FF gives 255, -1 gives its low byte 255, -$10 is -16 and gives 240, 300 keeps 300 -
    // 256 = 44, K200 reads as 200, and the lone 0 ends at the first of its two #.
    EXPECT_EQ(record_bytes(r.buf), (std::vector<int>{49, 255, 255, 240, 44, 200, 0}));

    // A code line with no data lines after it is a valid file with an empty record.
    const Read_Result header_only = read_text(k_header + "11\n");
    ASSERT_TRUE(header_only.ok);
    EXPECT_EQ(header_only.buf.Link_Code, 11);
    EXPECT_EQ(header_only.buf.Link_Len, 0);
}

struct Error_Case {
    const char* name;
    std::string text;
    const char* message_part;
};

void PrintTo(const Error_Case& c, std::ostream* os) {
    *os << c.name;
}

class Command_File_Errors : public testing::TestWithParam<Error_Case> {};

TEST_P(Command_File_Errors, AreRefusedWithAReasonAndNothingKept) {
    const Error_Case& c = GetParam();
    // A length of 0 and a first byte of 0 show that nothing read before the error stays in the
    // buffer.
    const Read_Result r = read_text(c.text);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(c.message_part), std::string::npos) << r.error;
    EXPECT_EQ(r.buf.Link_Len, 0);
    EXPECT_EQ(r.buf[0], 0);
}

// message_part only has to appear somewhere in the error text. HashNextToDigit shows that # must
// stand as a token of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, Command_File_Errors,
    testing::Values(
        Error_Case{"ShortFile", "1\n2\n3\n", "fewer than 8 lines"},
        // A header line is refused too once it passes the reach of the tokeniser.
        Error_Case{"LongHeaderLine", "1\n" + std::string(40000, 'x') + "\n3\n4\n5\n6\n7\n48\n",
                   "line 2: too long"},
        Error_Case{"LongDataLine", k_header + "48\n" + std::string(32768, '1') + " #\n",
                   "line 9: too long"},
        Error_Case{"NoCode", k_header + "code 48\n49 #\n", "not a command code"},
        Error_Case{"EmptyCodeLine", k_header + "\n49 #\n", "not a command code"},
        Error_Case{"MissingHash", k_header + "48\n49 50\n", "closing # is missing"},
        Error_Case{"HashNextToDigit", k_header + "48\n49 50#\n", "\"50#\" is not an integer"},
        Error_Case{"NotAnInteger", k_header + "48\n49 x1 #\n", "\"x1\" is not an integer"},
        Error_Case{"SlotZero", k_header + "48\nK0 #\n", "slot 0 is outside 1..200"},
        Error_Case{"SlotTooHigh", k_header + "48\nK201 #\n", "slot 201 is outside 1..200"},
        Error_Case{"SlotNotANumber", k_header + "48\nKx #\n", "not a slot reference"},
        Error_Case{"TooLarge", k_header + "48\n4294967296 #\n", "not an integer"},
        Error_Case{"TooManyBytes",
                   k_header + "48\n" +
                       [] {
                           std::string line;
                           // 1025 tokens, one past the 1024-byte limit.
                           for (int i = 0; i < 1025; ++i)
                               line += "1 ";
                           return line + "#\n";
                       }(),
                   "more than 1024 bytes"}),
    [](const testing::TestParamInfo<Error_Case>& info) { return info.param.name; });

TEST(Command_File, ExactlyOneKilobyteFits) {
    std::string lines;
    // 1024 sevens split 64 to a line give 16 lines, each closed by #. This shows that the limit
    // counts bytes across lines and that 1024 itself is allowed.
    for (int i = 0; i < 1024; ++i)
        lines += (i % 64 == 63) ? "7 #\n" : "7 ";
    const Read_Result r = read_text(k_header + "48\n" + lines);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.buf.Link_Len, 1024);
    EXPECT_EQ(r.buf[1023], 7);
}

TEST(Command_File, FromDisk) {
    // mkdtemp replaces XXXXXX with a unique name so that runs do not collide. The folder and its
    // files are removed at the end.
    char dir_template[] = "/tmp/quorvel_cmd_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template;
    const std::string path = dir + "/My_Command";
    {
        std::ofstream out(path);
        out << k_header << "48\n49 K9 K10 #\n1 2 #\n";
    }
    Instrument_Settings settings;
    Link_Buf buf;
    std::string error;
    EXPECT_TRUE(Read_Send_File(path, settings.Slot_Table, buf, error)) << error;
    EXPECT_EQ(record_bytes(buf), (std::vector<int>{49, 9, 10, 1, 2}));

    EXPECT_FALSE(Read_Send_File(dir + "/Missing", settings.Slot_Table, buf, error));
    EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
    // The failed reads leave the buffer empty even though the successful read above had filled it.
    EXPECT_FALSE(Read_Send_File(dir, settings.Slot_Table, buf, error)); // a folder
    EXPECT_EQ(buf.Link_Len, 0);
    // A FIFO is refused at once: no writer is waited for.
    const std::string fifo = dir + "/Pipe_Command";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(Read_Send_File(fifo, settings.Slot_Table, buf, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    std::remove(fifo.c_str());

    std::remove(path.c_str());
    rmdir(dir.c_str());
}

TEST(Command_File, IntegerTokens) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    // $FFFFFFFF is accepted as -1, while decimal 2147483648 fails. -2147483647 - 1 is written that
    // way because 2147483648 is not an int literal. 1-2 fails because a minus is allowed only at
    // the start.
    for (const Case& c :
         {Case{"48", true, 48}, Case{"-1", true, -1}, Case{"$ff", true, 255},
          Case{"-$10", true, -16}, Case{"$FFFFFFFF", true, -1},
          Case{"2147483647", true, 2147483647}, Case{"-2147483648", true, -2147483647 - 1},
          Case{"2147483648", false, 0}, Case{"", false, 0}, Case{"-", false, 0},
          Case{"$", false, 0}, Case{"$G", false, 0}, Case{"1-2", false, 0}, Case{"#", false, 0}}) {
        int32_t v = 0;
        EXPECT_EQ(Parse_Command_Integer(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}
