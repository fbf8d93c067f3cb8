/*
 * Checks the outside-file helpers on the file system and on in-memory sources. Read_Whole_File and
 * Regular_File::open must refuse anything that is not a regular file without blocking, and
 * Read_Whole_File must keep to its size limit. Line_Reader is driven through All_Lines, which
 * pulls lines until next() reports something other than Line, then records that result and the
 * reader's line count. Each fixture test gets its own temporary directory, made in SetUp and
 * removed in TearDown.
 */
#include "records/outside_file.h"
#include "support/fifo_watch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using outside::Line_Reader;
using outside::Status;

namespace {

class Outside_File_Test : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable array;
        // afterwards it holds the created directory's path.
        char pattern[] = "/tmp/outside_file_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    // Removes the directory and everything the test made in it, including the FIFO and the socket
    // file.
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string Write(const std::string& name, const std::string& text) const {
        const std::string path = dir + "/" + name;
        // Binary mode writes the bytes exactly as given, so a "\r\n" in the text stays two bytes
        // on disk.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

struct Read_Lines {
    std::vector<std::string> lines;
    // The first next() call overwrites last. last_number is read after the loop, so a refused line
    // still counts: "12345\n123456" with a cap of 5 gives 2.
    Line_Reader::Next last = Line_Reader::Next::End;
    size_t last_number = 0;
};

Read_Lines All_Lines(Line_Reader& reader) {
    Read_Lines r;
    std::string line;
    while ((r.last = reader.next(line)) == Line_Reader::Next::Line)
        r.lines.push_back(line);
    r.last_number = reader.line_number();
    return r;
}

} // namespace

TEST_F(Outside_File_Test, OnlyRegularFilesAreOpenedAndNothingWaitsOnAPipe) {
    const std::string fifo = dir + "/pipe.CV0";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socket_path = dir + "/sock";
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zero-filled and at most size − 1 bytes are copied, so sun_path stays
    // NUL-terminated.
    socket_path.copy(address.sun_path, sizeof address.sun_path - 1);
    // bind creates the socket's file at socket_path, which the Not_Regular case then tries to
    // open.
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string link = dir + "/link.txt";
    const std::string plain = Write("plain.txt", "abc");
    // The link points at a regular file, so following it must give Ok.
    ASSERT_EQ(::symlink(plain.c_str(), link.c_str()), 0);

    struct Case {
        std::string path;
        Status expected;
    };
    const std::vector<Case> cases = {
        {fifo, Status::Not_Regular},
        {socket_path, Status::Not_Regular},
        {dir, Status::Not_Regular},
        {"/dev/null", Status::Not_Regular},
        {dir + "/none", Status::Cannot_Open},
        {"", Status::Cannot_Open},
        {plain, Status::Ok},
        {link, Status::Ok},
    };
    // A reader that waits on the FIFO fails the test in seconds instead of hanging it.
    Fifo_Watch watch(fifo);
    for (const Case& c : cases) {
        std::string text = "left over";
        EXPECT_EQ(outside::Read_Whole_File(c.path, 100, text), c.expected) << c.path;
        // Every failure must also empty the output string. It starts with leftover text to show
        // this.
        EXPECT_EQ(text, c.expected == Status::Ok ? "abc" : "") << c.path;
        outside::Regular_File file;
        EXPECT_EQ(file.open(c.path), c.expected) << c.path;
    }
    // finish() is true if anything waited on the FIFO while the cases ran.
    EXPECT_FALSE(watch.finish()) << "a reader waited on the FIFO";
    ::close(s);
    EXPECT_EQ(outside::Status_Text(Status::Not_Regular), "it is not a regular file");
}

TEST_F(Outside_File_Test, WholeFileIsRefusedAboveItsLimit) {
    const std::string path = Write("big.txt", std::string(1000, 'x'));
    std::string text;
    // The limit is inclusive: 1000 bytes fail a limit of 999, which also leaves the text empty,
    // and pass a limit of 1000.
    EXPECT_EQ(outside::Read_Whole_File(path, 999, text), Status::Too_Large);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(outside::Read_Whole_File(path, 1000, text), Status::Ok);
    EXPECT_EQ(text.size(), 1000u);
}

TEST(Outside_Line_Reader, SplitsAsGetlineAndRefusesALongLineBeforeHoldingIt) {
    struct Case {
        std::string text;
        size_t cap;
        std::vector<std::string> lines;
        Line_Reader::Next last;
        size_t last_number;
    };
    const std::string big(70000, 'a'); // longer than one read of the source
    const std::vector<Case> cases = {
        {"", 10, {}, Line_Reader::Next::End, 0},
        {"a\nbb\r\n\nccc", 10, {"a", "bb\r", "", "ccc"}, Line_Reader::Next::End, 4},
        {"a\n\n", 10, {"a", ""}, Line_Reader::Next::End, 2},
        {"12345\n123456\nx\n", 5, {"12345"}, Line_Reader::Next::Too_Long, 2},
        {"12345", 5, {"12345"}, Line_Reader::Next::End, 1},
        {"123456", 5, {}, Line_Reader::Next::Too_Long, 1},
        {big + "\nz", 70000, {big, "z"}, Line_Reader::Next::End, 2},
        {"y\n" + big + "b\nz", 70000, {"y"}, Line_Reader::Next::Too_Long, 2},
    };
    // The cases show that "\r" stays in a line and that a final newline adds no empty line. A line
    // exactly at the cap passes, while one byte more is refused.
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        Line_Reader reader(in, c.cap);
        const Read_Lines r = All_Lines(reader);
        EXPECT_EQ(r.lines, c.lines) << c.text.substr(0, 20);
        EXPECT_EQ(r.last, c.last) << c.text.substr(0, 20);
        EXPECT_EQ(r.last_number, c.last_number) << c.text.substr(0, 20);
        // Nothing more is read after a refusal.
        std::string line;
        if (c.last == Line_Reader::Next::Too_Long) {
            EXPECT_NE(reader.next(line), Line_Reader::Next::Line);
        }
    }
}

TEST(Outside_Line_Reader, ASourceErrorEndsTheLines) {
    int calls = 0;
    Line_Reader reader(
        [&calls](char* buffer, size_t) -> long {
            // The source gives "a\nb", 3 bytes, on its first call and −1 on every later call.
            if (++calls > 1) return -1;
            buffer[0] = 'a';
            buffer[1] = '\n';
            buffer[2] = 'b';
            return 3;
        },
        10);
    std::string line;
    EXPECT_EQ(reader.next(line), Line_Reader::Next::Line);
    EXPECT_EQ(line, "a");
    // The unfinished "b" is dropped when the source fails: next() reports Read_Error and leaves
    // line empty.
    EXPECT_EQ(reader.next(line), Line_Reader::Next::Read_Error);
    EXPECT_TRUE(line.empty());
}
