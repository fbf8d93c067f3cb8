/*
 * Tests the firmware upload state machine against a scripted fake of the link and the window. The
 * fake returns a scripted result from each link call and records every post, log line, status and
 * progress value. It answers each accepted version request by queuing a reply for client 1, which
 * the machine takes on a later tick. The fixture writes S-record files into a per-process
 * temporary directory. upload sends every record before it returns, while connecting,
 * reprogramming and the version comparison advance one tick at a time: four ticks connect, and
 * after a transfer the sixth tick posts the reprogram request, the twenty-first after that closes
 * the device and two more read and compare the new version.
 */
#include "upload_machine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

using namespace firmlift;

namespace {

using Bytes = std::vector<uint8_t>;

// One recorded LX_post call; data holds its own copy of the posted bytes, so they can be checked
// after the caller's buffer is gone.
struct Post {
    int32_t device;
    int16_t command;
    Bytes data;
};

// The link library and the window as the machine sees them: results are scripted, calls
// recorded. By default the instrument answers a version request with "2.15s".
class Fake_Port : public Upload_Port {
public:
    // ---- scripting ----
    int16_t register_result = 1;
    // Logged as the hub version: 103 appears as "Travhub Ver. 1.03" in the connect test.
    int16_t version_result = 103;
    // Each open pops the next scripted result; once the queue is empty every open succeeds with
    // the fixed handle, so a test queues only the failures it wants.
    std::deque<int32_t> open_results;             // default 0x01001A01
    // The default id cycles from 1 to 64 by post count, so it is always positive: the first post
    // gets 2 and the 64th gets 1.
    std::function<int16_t(const Post&)> on_post;  // returns the post's result; default ids
    // Verdict for a posted id: the tests use 0 for a packet still held, 1 for delivered and
    // negative codes for failures.
    std::function<int16_t(int32_t)> on_out_query; // default 1
    // Messages waiting for client 1, as (message code, bytes); the tests use code 1 for a version
    // reply and code 10 for an instrument error.
    std::deque<std::pair<int16_t, Bytes>> inbox;
    // Sent back for each accepted version request; the bytes '5','1','2','s' are logged as version
    // "2.15s", and '3','1','2','b' as "2.13b".
    Bytes version_reply{'5', '1', '2', 's', 2};
    // When false, version requests are accepted but never answered, which lets a test run out the
    // machine's wait for the reply.
    bool answer_version = true;

    // ---- record ----
    std::vector<Post> posts;
    // Every log line in order, compared whole or searched with logged.
    std::vector<std::string> lines;
    std::string status_text;
    int progress_value = 0;
    // Every progress value in order, since progress_value keeps only the last one.
    std::vector<int> progress_seen;
    bool controls = true;
    bool timer_on = false;
    int interval = 0;
    // How often the device was closed, the client deregistered and the device opened.
    int closed = 0, deregistered = 0, opened = 0;
    long events = 0;

    int16_t LX_register() override { return register_result; }
    int16_t LX_Version(int16_t) override { return version_result; }
    int32_t LX_openDev(int16_t, int16_t) override {
        ++opened;
        // An empty script means success with the fixed handle.
        if (open_results.empty()) return 0x01001A01;
        const int32_t r = open_results.front();
        open_results.pop_front();
        return r;
    }
    void LX_closeDev(int32_t) override { ++closed; }
    // The post copies exactly length bytes from data.
    int16_t LX_post(int32_t device, int16_t command, int16_t length, const uint8_t* data) override {
        Post p{device, command, Bytes(data, data + length)};
        posts.push_back(p);
        const int16_t r = on_post ? on_post(p) : static_cast<int16_t>(posts.size() % 64 + 1);
        // Only a successful post of command 1, the version request, queues a reply, so a busy or
        // failed request produces none.
        if (r > 0 && command == 1 && answer_version) inbox.push_back({1, version_reply});
        return r;
    }
    int16_t LX_outQuery(int32_t packet) override { return on_out_query ? on_out_query(packet) : 1; }
    int16_t LX_inQuery(int16_t client) override {
        // Only client 1 has an inbox; any other client reads -24.
        return client == 1 ? static_cast<int16_t>(inbox.size()) : -24;
    }
    // Returns how many messages were waiting, this one included, or 0 when there are none. It
    // copies at most length bytes but reports the full message size back in length, so the caller
    // can tell when its buffer was too small.
    int16_t LX_pull(int16_t, int16_t& command, int16_t& length, uint8_t* buffer) override {
        if (inbox.empty()) return 0;
        const int16_t waiting = static_cast<int16_t>(inbox.size());
        auto [code, data] = inbox.front();
        inbox.pop_front();
        command = code;
        const size_t n = std::min<size_t>(data.size(), static_cast<size_t>(length));
        std::copy(data.begin(), data.begin() + static_cast<long>(n), buffer);
        length = static_cast<int16_t>(data.size());
        return waiting;
    }
    std::string LX_Error(int16_t code) override {
        // Only these two codes have texts; every other code, -17 included, reads "undefined
        // error", and the failure tests rebuild their expected log lines from this function.
        static const std::map<int16_t, std::string> texts{{-29, "output queue overflow"},
                                                          {-27, "device is invalid"}};
        auto it = texts.find(code);
        return it == texts.end() ? "undefined error" : it->second;
    }
    void LX_deregister(int16_t) override { ++deregistered; }
    void log(const std::string& line) override { lines.push_back(line); }
    void status(const std::string& text) override { status_text = text; }
    void progress(int percent) override {
        progress_value = percent;
        progress_seen.push_back(percent);
    }
    void controls_enabled(bool enabled) override { controls = enabled; }
    void timer(bool on) override { timer_on = on; }
    void timer_interval(int ms) override { interval = ms; }
    void process_events() override { ++events; }
    std::string time_of_day() override { return "12:00:00"; }

    bool logged(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // A nonzero first also requires the first data byte to match: posts_of(48, 0x44) counts record
    // posts and posts_of(48, 0x45) counts reprogram requests.
    int posts_of(int16_t command, uint8_t first = 0) const {
        int n = 0;
        for (const Post& p : posts)
            if (p.command == command && (first == 0 || (!p.data.empty() && p.data[0] == first)))
                ++n;
        return n;
    }
};

// A valid S1 record at address 0: 07+00+00+AA+BB+CC+DD is 0x315, and the ones' complement of its
// low byte 0x15 is the checksum EA.
const std::string s1 = "S1070000AABBCCDDEA";
// An S9 end record: its checksum FC is the complement of the count 03.
const std::string s9 = "S9030000FC";

// An S1 record of four bytes at the address, its checksum worked out here.
std::string s1_at(unsigned address) {
    // Count 7 covers two address bytes, four data bytes and the checksum; only the low 16 bits of
    // the address are kept.
    const uint8_t bytes[] = {7,
                             static_cast<uint8_t>(address >> 8),
                             static_cast<uint8_t>(address & 0xFF),
                             0xAA,
                             0xBB,
                             0xCC,
                             0xDD};
    unsigned sum = 0;
    char text[32];
    std::string line = "S1";
    for (uint8_t b : bytes) {
        std::snprintf(text, sizeof text, "%02X", b);
        line += text;
        sum += b;
    }
    // Worked for address 4: the sum is 0x319, so the record ends in E6; for address 0 this
    // reproduces s1.
    std::snprintf(text, sizeof text, "%02X", ~sum & 0xFF);
    return line + text;
}

class Upload : public testing::Test {
protected:
    Upload() {
        // Named by process id so that separate test processes don't share files; SetUp creates the
        // directory and TearDown removes it for each test.
        dir_ = std::filesystem::temp_directory_path() / ("firmlift_" + std::to_string(::getpid()));
    }
    void SetUp() override { std::filesystem::create_directories(dir_); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string file(const std::string& name, const std::string& text) {
        const std::string path = (dir_ / name).string();
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // records counts the S9 too: the default 3 gives S1 lines at addresses 0 and 4 plus the end
    // record, which are the three record posts the tests expect.
    std::string good_file(int records = 3) {
        std::string text;
        for (int i = 0; i < records - 1; ++i)
            text += s1_at(4 * static_cast<unsigned>(i)) + "\n";
        return file("kv.sre", text + s9 + "\n");
    }
    // Start, register, open, ask for the version and take the reply.
    void connect() {
        machine.start();
        // Four ticks: register, open, post the version request, take its reply.
        for (int i = 0; i < 4; ++i)
            machine.tick();
        // 200 is the resting state the tests expect after every finished or failed step.
        ASSERT_EQ(machine.Upd_State, 200);
        ASSERT_GT(machine.Upd_Device, 0);
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            machine.tick();
    }

    Fake_Port port;
    Upload_Machine machine{port};
    std::filesystem::path dir_;
};

} // namespace

TEST_F(Upload, ConnectsAndShowsTheVersionWithTheWarning) {
    // These bytes make the logged version "2.13b" instead of the default.
    port.version_reply = {'3', '1', '2', 'b'};
    connect();
    EXPECT_EQ(port.lines,
              (std::vector<std::string>{
                  "Update Quorvel: Ver 1.61.70_USB - Please Wait .........",
                  "* Client ID 1 - Travhub Ver. 1.03", "Checking for Orvo - Quorvel (USB)",
                  "* Quorvel - connected and initialized", "* Current Firmware Version #: 2.13b",
                  ">>> OK <<<", std::string(42, '='), "| WARNING : Do NOT turn off power to     |",
                  "| instrument until upgrade is completed  |", std::string(42, '=')}));
    EXPECT_EQ(port.posts_of(1), 1);
    EXPECT_TRUE(port.timer_on);
    // A version reply when no upgrade is checked shows the box again.
    port.inbox.push_back({1, {'3', '1', '2', 'b'}});
    machine.tick();
    // The box was logged once on connect and once more for the unasked reply.
    EXPECT_EQ(std::count(port.lines.begin(), port.lines.end(), ">>> OK <<<"), 2);
}

TEST_F(Upload, ShortMessagesNeverReadOldBytes) {
    connect();
    port.lines.clear();
    // The bytes past each given length are chosen so that reading them would change the log: '9'
    // is byte 57, so a length of 2 may show only the code.
    const uint8_t stale[] = {'9', '9', '9', '9', 0, 'B', 'a', 'd', 'x', 'y'};
    // Three bytes are too short for a version reply, and the version from connect stays as it was.
    machine.process_message(1, stale, 3);
    // With no bytes, not even the code byte is read.
    machine.process_message(10, stale, 0);
    // With two bytes the code is printed as a number, but the text from the third byte on is not
    // read.
    machine.process_message(10, stale, 2);
    // In message 10, byte 0 is the error code, printed as a number, and the text starts at byte 2,
    // giving "5Bad".
    const uint8_t error[] = {5, 0, 'B', 'a', 'd'};
    machine.process_message(10, error, 5);
    EXPECT_EQ(port.lines, (std::vector<std::string>{
                              ">Error: a firmware version reply of 3 bytes, too short to read",
                              ">Error # ", ">Error # 57", ">Error # 5Bad"}));
    EXPECT_EQ(machine.Upd_Version, "2.15s");
}

TEST_F(Upload, RegistrationAndOpeningFailuresRestWithTheControlsUsable) {
    // A failed registration is logged and the machine rests at 200 instead of opening.
    port.register_result = -21;
    machine.start();
    machine.tick();
    EXPECT_TRUE(port.logged("Error: LX_register -21"));
    EXPECT_EQ(machine.Upd_State, 200);
    // Reconnect registers again when there is no client.
    port.register_result = 1;
    port.open_results = {-27};
    // There is no client, so this registers again; the open then fails with -27.
    machine.reconnect();
    ticks(2);
    EXPECT_TRUE(port.logged(">> Can NOT find Orvo - Quorvel (USB)"));
    EXPECT_EQ(machine.Upd_State, 200);
    EXPECT_TRUE(port.controls);
    // The open script is now empty, so three ticks open, ask for the version and read it.
    machine.reconnect();
    ticks(3);
    EXPECT_EQ(machine.Upd_Version, "2.15s");
}

TEST_F(Upload, AVersionRequestBusyFiveHundredTimesIsDropped) {
    machine.start();
    // Register and open; the next tick posts the version request.
    ticks(2);
    port.on_post = [](const Post&) -> int16_t { return Busy; };
    machine.tick();
    // The busy request is posted 500 times within one tick before it is given up.
    EXPECT_EQ(port.posts.size(), 500u);
    EXPECT_TRUE(port.logged(">Error: Post (Retry) :output queue overflow"));
    EXPECT_EQ(port.status_text, "Waiting to send files .. ");
    EXPECT_EQ(port.interval, 1000);
    EXPECT_EQ(machine.Upd_State, 200);
    EXPECT_TRUE(port.controls);
    EXPECT_TRUE(port.timer_on);
}

TEST_F(Upload, AWholeUpgradeSendsEveryRecordThenReprogramsAndComparesTheVersion) {
    connect();
    port.lines.clear();
    // 100 lines, the last one empty: 99 records.
    std::string text;
    // 98 S1 lines plus the S9 and a trailing empty line make 100 lines but 99 records, since the
    // empty line is not posted.
    for (int i = 0; i < 98; ++i)
        text += s1_at(4 * static_cast<unsigned>(i)) + "\n";
    // upload sends every record before it returns, so the posts can be checked right away.
    machine.upload(file("kv.sre", text + s9 + "\n\n"));
    EXPECT_EQ(port.posts_of(48, 0x44), 99);
    // The last post is the S9 record: 0x44, 0, record type 9, count 3, address 0 0 and checksum
    // FC.
    EXPECT_EQ(port.posts.back().data, (Bytes{0x44, 0, 9, 3, 0, 0, 0xFC}));
    EXPECT_EQ(port.status_text, "End of State 4 and went to 5 ");
    // The progress value just before the last one reached 99.
    EXPECT_EQ(port.progress_seen[port.progress_seen.size() - 2], 99);
    EXPECT_FALSE(port.controls);
    EXPECT_EQ(machine.Upd_State, 5);
    EXPECT_EQ(machine.Upd_Retries, 0);
    EXPECT_TRUE(port.logged("Start time = 12:00:00"));
    EXPECT_TRUE(port.logged("End time   = 12:00:00"));
    // No retries happened, and a zero count isn't logged.
    EXPECT_FALSE(port.logged("Retries = 0"));

    // No reprogram request for five ticks; the sixth posts it.
    ticks(5);
    EXPECT_EQ(port.posts_of(48, 0x45), 0);
    machine.tick();
    EXPECT_EQ(port.posts_of(48, 0x45), 1);
    EXPECT_TRUE(port.logged("* Please wait! Start - REPROGRAMMING"));
    EXPECT_EQ(machine.Upd_State, 6);
    // The device stays open for twenty ticks after the request and is closed on the twenty-first.
    ticks(20);
    EXPECT_EQ(port.closed, 0);
    machine.tick();
    EXPECT_EQ(port.closed, 1);
    EXPECT_EQ(machine.Upd_State, 7);
    // The new reply is logged as "2.16s", which differs from "2.15s", so the upgrade is reported
    // as done.
    port.version_reply = {'6', '1', '2', 's'};
    ticks(2);
    EXPECT_TRUE(port.logged("* Trying to get the NEW Firmware Version Number"));
    EXPECT_TRUE(port.logged("Firmware - Upgraded"));
    EXPECT_TRUE(port.logged("End : Upgrade procedure completed, you may exit now"));
    EXPECT_EQ(port.status_text, "END");
    EXPECT_TRUE(port.controls);

    // The same version after an upgrade.
    machine.upload(good_file());
    ticks(6 + 21 + 2);
    EXPECT_TRUE(port.logged("Firmware - NOT Upgraded"));
    EXPECT_TRUE(port.controls);
}

TEST_F(Upload, BadOrMissingFilesSendNothing) {
    connect();
    const size_t posted = port.posts.size();
    // A missing file is reported and nothing is posted.
    machine.upload((dir_ / "none.sre").string());
    EXPECT_TRUE(port.logged("ERROR: Quorvel Firmware file(s) is(are) NOT available"));
    EXPECT_TRUE(port.controls);
    // The second line ends in EB where EA is correct, so the whole file is rejected.
    machine.upload(file("bad.sre", s1 + "\nS1070000AABBCCDDEB\n" + s9 + "\n"));
    EXPECT_TRUE(
        port.logged("ERROR: The firmware file is not valid: line 2: the checksum is wrong"));
    // An empty file also ends with the controls usable and, as the count below shows, without a
    // post.
    machine.upload(file("empty.sre", ""));
    EXPECT_TRUE(port.controls);
    // Forty ticks show that no late transfer or reprogram request starts from any of the three
    // files.
    ticks(40);
    EXPECT_EQ(port.posts.size(), posted);
    EXPECT_EQ(machine.Upd_State, 200);
}

TEST_F(Upload, TransferLimitsEndTheTransferWithoutReprogramming) {
    struct Case {
        const char* name;
        std::function<int16_t(int32_t)> out_query;
        const char* error;
        size_t posts;
    };
    // A verdict of -30 for every line has the first line posted 101 times before the transfer
    // gives up. A verdict of 0 forever is waited on after a single post and ends with the hub
    // error.
    const Case cases[] = {
        {"never accepted", [](int32_t) -> int16_t { return -30; }, "ERROR: Can not send SRE file",
         101},
        {"never sent", [](int32_t) -> int16_t { return 0; }, "ERROR: TRAV_Hub_Error", 1},
    };
    for (const Case& c : cases) {
        // Each case gets its own port and machine, so its counts start from zero.
        Fake_Port p;
        Upload_Machine m{p};
        m.start();
        for (int i = 0; i < 4; ++i)
            m.tick();
        const size_t before = p.posts.size();
        p.on_out_query = c.out_query;
        m.upload(good_file());
        EXPECT_EQ(p.posts.size() - before, c.posts) << c.name;
        EXPECT_TRUE(p.logged(c.error)) << c.name;
        EXPECT_TRUE(p.logged("========= END ==========")) << c.name;
        EXPECT_TRUE(p.controls) << c.name;
        // The link works again, yet no reprogram request follows.
        p.on_out_query = nullptr;
        for (int i = 0; i < 30; ++i)
            m.tick();
        EXPECT_EQ(p.posts_of(48, 0x45), 0) << c.name;
        EXPECT_EQ(m.Upd_State, 200) << c.name;
    }
}

TEST_F(Upload, RetriedPacketsAreCountedAndAnInstrumentErrorStopsTheUpgrade) {
    connect();
    int queries = 0;
    // Only every third query succeeds, so each of the two records fails twice before it is
    // delivered: 2 + 2 = 4 retries.
    port.on_out_query = [&](int32_t) -> int16_t { return ++queries % 3 == 0 ? 1 : -1; };
    machine.upload(good_file(2));
    EXPECT_TRUE(port.logged("Retries = 4"));
    port.on_out_query = nullptr;
    // The instrument refuses a line: nothing more is sent and it is not reprogrammed.
    port.lines.clear();
    const size_t before = port.posts.size();
    // Every record post draws an error message 10 with code 40 and the text "No".
    port.on_post = [&](const Post& p) -> int16_t {
        if (p.command == 48 && p.data[0] == 0x44) port.inbox.push_back({10, {40, 0, 'N', 'o'}});
        return 1;
    };
    machine.upload(good_file(5));
    // Only the first record went out before the error stopped the transfer.
    EXPECT_EQ(port.posts.size() - before, 1u);
    EXPECT_TRUE(port.logged(">Error # 40No"));
    EXPECT_TRUE(port.logged("ERROR: The instrument refused the firmware"));
    EXPECT_TRUE(port.controls);
    ticks(30);
    EXPECT_EQ(port.posts_of(48, 0x45), 0);
}

TEST_F(Upload, AnUploadBeforeTheLinkIsOpenFollowsTheConnectionOrIsDropped) {
    machine.start();
    machine.upload(good_file());
    // The upload waits for the connection, with the controls disabled meanwhile.
    EXPECT_FALSE(port.controls);
    ticks(4); // register, open, version, then the transfer
    EXPECT_EQ(port.posts_of(48, 0x44), 3);
    EXPECT_EQ(machine.Upd_State, 5);
    // The version read on the way in is not kept as the old version for this upload.
    EXPECT_EQ(machine.Upd_Old_Version, "");
    EXPECT_EQ(machine.Upd_Version, "2.15s");

    Fake_Port p;
    Upload_Machine m{p};
    // Here the open fails, so the queued upload is dropped before even a version request is
    // posted.
    p.open_results = {-27};
    m.start();
    m.upload(good_file());
    for (int i = 0; i < 3; ++i)
        m.tick();
    EXPECT_TRUE(p.logged("ERROR: No connection to the instrument; the firmware was not sent"));
    EXPECT_TRUE(p.controls);
    EXPECT_EQ(p.posts.size(), 0u);
}

TEST_F(Upload, ALateVersionReplyIsWaitedForAndStillHandledAfterTheWait) {
    // The request is accepted but never answered.
    port.answer_version = false;
    machine.start();
    ticks(3);
    // After register, open and the request, the machine waits for the reply in state 8001.
    EXPECT_EQ(machine.Upd_State, 8001);
    ticks(5);
    EXPECT_TRUE(port.timer_on);
    // A reply five ticks later is still taken and handled as on connect.
    port.inbox.push_back({1, {'5', '1', '2', 's'}});
    machine.tick();
    EXPECT_EQ(machine.Upd_State, 200);
    EXPECT_TRUE(port.logged(">>> OK <<<"));

    // After an upgrade: no reply within the wait ends it usable; the reply that comes
    // later completes the comparison.
    port.answer_version = true;
    // upload runs the transfer at once; only the version request after reprogramming goes
    // unanswered.
    machine.upload(good_file());
    port.answer_version = false;
    ticks(6 + 21 + 2);
    EXPECT_EQ(machine.Upd_State, 8001);
    EXPECT_FALSE(port.controls);
    // Version_Wait_Ticks more ticks end the wait.
    ticks(Version_Wait_Ticks);
    EXPECT_EQ(machine.Upd_State, 200);
    EXPECT_TRUE(port.controls);
    EXPECT_TRUE(port.logged("ERROR: The instrument did not answer the firmware version request"));
    // The late reply is still compared with the version from before the upgrade.
    port.inbox.push_back({1, {'6', '1', '2', 's'}});
    machine.tick();
    EXPECT_TRUE(port.logged("Firmware - Upgraded"));
}

TEST_F(Upload, AnAbortedTransferEndsAtItsNextPoll) {
    connect();
    // The abort is requested from inside the machine's poll after the second record, and no third
    // record is posted.
    port.on_out_query = [&](int32_t) -> int16_t {
        if (port.posts_of(48, 0x44) == 2) machine.abort_transfer();
        return 1;
    };
    machine.upload(good_file(5));
    EXPECT_EQ(port.posts_of(48, 0x44), 2);
    EXPECT_TRUE(port.logged("ERROR: The firmware transfer was aborted"));
    EXPECT_TRUE(port.controls);
    EXPECT_FALSE(machine.transferring());
    // shut_down closes the device and deregisters the client, once each.
    machine.shut_down();
    EXPECT_EQ(port.closed, 1);
    EXPECT_EQ(port.deregistered, 1);
}

// A post that failed delivered nothing of the line (the link's verdict), so the line is
// posted again, up to the limit, and every repetition is counted.
TEST_F(Upload, AFailedPostOfALineIsPostedAgainAndCounted) {
    struct Case {
        int16_t code;
        int failures;
        const char* error; // the transfer's end, or none
    };
    // Three failures of one line are posted again and counted; Packet_Posts + 1 failures of one
    // line end the transfer.
    const Case cases[] = {{Busy, 3, nullptr},
                          {-17, 3, nullptr},
                          {-17, Packet_Posts + 1, "ERROR: Can not send SRE file"},
                          {-27, Packet_Posts + 1, "ERROR: Can not send SRE file"}};
    for (const Case& c : cases) {
        Fake_Port p;
        Upload_Machine m{p};
        m.start();
        for (int i = 0; i < 4; ++i)
            m.tick();
        int line2 = 0;
        // Going by the layout the S9 post shows (0x44, 0, type, count, address bytes, ...),
        // data[5] is the low address byte, so only the line at address 4 fails, up to c.failures
        // times.
        p.on_post = [&](const Post& post) -> int16_t {
            if (post.command == 48 && post.data[0] == 0x44 && post.data[5] == 4 &&
                line2++ < c.failures)
                return c.code;
            return static_cast<int16_t>(p.posts.size() % 64 + 1);
        };
        m.upload(good_file(3));
        const std::string name = std::to_string(c.code) + " x" + std::to_string(c.failures);
        if (c.error) {
            // line2 counts every post of the second line, and each of them failed.
            EXPECT_EQ(line2, Packet_Posts + 1) << name;
            EXPECT_TRUE(
                p.logged(">Error: " + std::to_string(c.code) + " Post :" + p.LX_Error(c.code)))
                << name;
            EXPECT_TRUE(p.logged(c.error)) << name;
            EXPECT_TRUE(p.controls) << name;
            for (int i = 0; i < 40; ++i)
                m.tick();
            EXPECT_EQ(p.posts_of(48, 0x45), 0) << name;
            continue;
        }
        // Three records plus one extra post per failure, e.g. 3 + 3 = 6.
        EXPECT_EQ(p.posts_of(48, 0x44), 3 + c.failures) << name;
        EXPECT_TRUE(p.logged("Retries = " + std::to_string(c.failures))) << name;
        EXPECT_EQ(m.Upd_State, 5) << name;
    }
}

// A line the system still holds reads 0 ("not yet sent"): the transfer waits for its
// verdict and goes on without posting it again.
TEST_F(Upload, ALineNotYetSentIsWaitedForNotPostedAgain) {
    connect();
    int polls = 0;
    // Only every 50th poll reads delivered; the 49 before it read 0, still held.
    port.on_out_query = [&](int32_t) -> int16_t { return ++polls % 50 == 0 ? 1 : 0; };
    machine.upload(good_file(3));
    EXPECT_EQ(port.posts_of(48, 0x44), 3);
    // Three records at 50 polls each, and no post repeated.
    EXPECT_EQ(polls, 150);
    EXPECT_EQ(machine.Upd_State, 5);
    EXPECT_FALSE(port.logged("Retries = 0"));
}

// The reprogram request is posted once. A failed post delivered nothing of it: the upgrade
// ends there. A posted one is waited for as if it arrived, unless its verdict turns negative.
TEST_F(Upload, TheReprogramRequestFollowsItsVerdict) {
    struct Case {
        const char* name;
        int16_t post;    // the request's post result
        int16_t verdict; // LX_outQuery of its id
        bool compared;   // the upgrade goes on to the version comparison
        const char* error;
    };
    const char* const not_sent =
        "ERROR: The reprogram request could not be sent; the instrument is not reprogrammed";
    const Case cases[] = {
        {"busy", Busy, 0, false, not_sent},
        {"refused", -17, 0, false, not_sent},
        {"unknown device", -27, 0, false, not_sent},
        {"sent", 9, 1, true, nullptr},
        {"still held", 9, 0, true, nullptr},
        {"dropped later", 9, -17, false,
         "ERROR: The reprogram request did not reach the instrument; it is not reprogrammed"},
    };
    for (const Case& c : cases) {
        Fake_Port p;
        Upload_Machine m{p};
        m.start();
        for (int i = 0; i < 4; ++i)
            m.tick();
        m.upload(good_file());
        // Set after the transfer, so among posts of command 48 only the reprogram request sees
        // c.post.
        p.on_post = [&](const Post& post) -> int16_t {
            return post.command == 48 ? c.post : static_cast<int16_t>(p.posts.size() % 64 + 1);
        };
        // Id 9 is the reprogram request in the cases that post it; every other id, the version
        // request included, reads delivered.
        p.on_out_query = [&](int32_t id) -> int16_t { return id == 9 ? c.verdict : 1; };
        p.version_reply = {'6', '1', '2', 's'};
        for (int i = 0; i < 6 + 21 + 2; ++i)
            m.tick();
        EXPECT_EQ(p.posts_of(48, 0x45), 1) << c.name;
        EXPECT_EQ(p.logged("Firmware - Upgraded"), c.compared) << c.name;
        // The device is closed only on the way to the version comparison.
        EXPECT_EQ(p.closed, c.compared ? 1 : 0) << c.name;
        if (c.error) {
            EXPECT_TRUE(p.logged(c.error)) << c.name;
        }
        if (c.post < 0) {
            EXPECT_TRUE(
                p.logged(">Error: " + std::to_string(c.post) + " Post :" + p.LX_Error(c.post)))
                << c.name;
        }
        EXPECT_TRUE(p.controls) << c.name;
        EXPECT_EQ(m.Upd_State, 200) << c.name;
    }
}

// An open that fails while the system still holds a report of the last post: the
// instrument is busy taking it, not missing.
TEST_F(Upload, AnOpenThatFailsWhileALastReportIsHeldSaysTheInstrumentIsBusy) {
    // The verdict for the last post, the version request: 0 means the system still holds it.
    for (const int16_t verdict : {int16_t{0}, int16_t{1}, int16_t{-17}}) {
        Fake_Port p;
        Upload_Machine m{p};
        m.start();
        for (int i = 0; i < 4; ++i)
            m.tick();
        ASSERT_GT(m.Last_Post, 0);
        p.on_out_query = [&](int32_t id) -> int16_t { return id == m.Last_Post ? verdict : 1; };
        p.open_results = {-27};
        // Already registered, so the next tick opens, and that open fails.
        m.reconnect();
        m.tick();
        const bool busy = verdict == 0;
        EXPECT_EQ(p.logged(">> The instrument is still taking the last report; try again in a "
                           "few seconds"),
                  busy)
            << verdict;
        EXPECT_EQ(p.logged(">> Can NOT find Orvo - Quorvel (USB)"), !busy) << verdict;
        EXPECT_EQ(m.Upd_State, 200) << verdict;
        EXPECT_TRUE(p.controls) << verdict;
    }
}

// The link's open says the instrument is busy (another program has it open, or the system
// still holds a report some program wrote to it): the updater says busy, not missing, also
// when its own last post was sent or it has posted nothing yet.
TEST_F(Upload, AnOpenTheLinkCallsBusySaysTheInstrumentIsBusy) {
    const std::string busy = ">> The instrument is busy: another program has it open, or it is "
                             "still taking the last report written to it; try again in a few "
                             "seconds";
    for (const bool posted_before : {false, true}) {
        Fake_Port p;
        Upload_Machine m{p};
        m.start();
        if (posted_before) {
            for (int i = 0; i < 4; ++i)
                m.tick();
            ASSERT_GT(m.Last_Post, 0);
            m.reconnect();
        }
        p.open_results = {Device_Busy};
        m.tick(); // register, when not yet
        // Without an earlier connection the open comes on the second tick; after a reconnect the
        // first tick opens.
        if (!posted_before) m.tick();
        EXPECT_TRUE(p.logged(busy)) << posted_before;
        EXPECT_FALSE(p.logged(">> Can NOT find Orvo - Quorvel (USB)")) << posted_before;
        EXPECT_EQ(m.Upd_State, 200) << posted_before;
        EXPECT_TRUE(p.controls) << posted_before;
        // The open script is empty again, so one tick reopens successfully.
        m.reconnect();
        m.tick();
        EXPECT_GT(m.Upd_Device, 0) << posted_before;
    }
}

// An error the instrument sends in the last second before the reprogram request stops it.
TEST_F(Upload, AnErrorJustBeforeTheReprogramRequestStopsIt) {
    connect();
    machine.upload(good_file());
    // Five ticks after the transfer leave the reprogram request for the next tick.
    ticks(5);
    // The error arrives just before that tick and is handled first.
    port.inbox.push_back({10, {41, 0, 'B', 'a', 'd'}});
    machine.tick();
    EXPECT_TRUE(port.logged(">Error # 41Bad"));
    EXPECT_EQ(port.posts_of(48, 0x45), 0);
    EXPECT_TRUE(port.logged("ERROR: The instrument refused the firmware; it is not reprogrammed"));
    EXPECT_TRUE(port.controls);
    ticks(30);
    EXPECT_EQ(port.posts_of(48, 0x45), 0);
}

// Once compared, an upgrade is over: a later Reconnect only reads the version.
TEST_F(Upload, AReconnectAfterAnUpgradeOnlyReadsTheVersion) {
    connect();
    machine.upload(good_file());
    port.version_reply = {'6', '1', '2', 's'};
    // "2.16s" differs from "2.15s", so this upgrade is compared and finished.
    ticks(6 + 21 + 2);
    ASSERT_TRUE(port.logged("Firmware - Upgraded"));
    port.lines.clear();
    // Already registered: three ticks reopen, ask for the version and read it.
    machine.reconnect();
    ticks(3);
    EXPECT_TRUE(port.logged("* Current Firmware Version #: 2.16s"));
    EXPECT_TRUE(port.logged(">>> OK <<<"));
    EXPECT_FALSE(port.logged("End : Upgrade procedure completed, you may exit now"));
    EXPECT_FALSE(port.logged("Firmware - NOT Upgraded"));
}

// Without a version read before the upgrade there is nothing to compare the new one with.
TEST_F(Upload, WithoutAnEarlierVersionTheComparisonSaysSo) {
    // An unanswered request, or a two-byte reply too short to read, leaves no version.
    for (const Bytes& first : {Bytes{}, Bytes{'5', '1'}}) {
        Fake_Port p;
        Upload_Machine m{p};
        p.version_reply = first;
        // With no bytes to send, the request is left unanswered rather than answered with an empty
        // reply.
        p.answer_version = !first.empty();
        m.start();
        for (int i = 0; i < 3; ++i)
            m.tick();
        for (int i = 0; i < Version_Wait_Ticks; ++i)
            m.tick();
        ASSERT_EQ(m.Upd_State, 200);
        ASSERT_EQ(m.Upd_Version, "");
        p.answer_version = true;
        p.version_reply = {'5', '1', '2', 's'}; // the same as the unread one
        m.upload(good_file());
        for (int i = 0; i < 6 + 21 + 2; ++i)
            m.tick();
        EXPECT_TRUE(p.logged("* Current Firmware Version #: 2.15s"));
        EXPECT_TRUE(p.logged("Firmware - the version before the upgrade is not known, so the "
                             "versions could not be compared"));
        EXPECT_FALSE(p.logged("Firmware - Upgraded"));
        EXPECT_FALSE(p.logged("Firmware - NOT Upgraded"));
        EXPECT_TRUE(p.controls);
    }
}

TEST_F(Upload, AReconnectAskedForDuringAPostIsDoneAfterTheTick) {
    machine.start();
    ticks(2);
    bool asked = false;
    // reconnect is called from inside LX_post while the machine repeats the busy request; as the
    // close count shows, it acts only after tick returns.
    port.on_post = [&](const Post&) -> int16_t {
        if (!asked) machine.reconnect(); // the user, while the busy post is repeated
        asked = true;
        return Busy;
    };
    machine.tick();
    EXPECT_EQ(port.closed, 1);
    // State -1 is where the deferred reconnect leaves the machine before its next tick.
    EXPECT_EQ(machine.Upd_State, -1);
    port.on_post = nullptr;
    // Three ticks open, ask for the version and read it.
    ticks(3);
    EXPECT_EQ(machine.Upd_Version, "2.15s");
}
