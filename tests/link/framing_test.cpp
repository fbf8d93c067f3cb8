/*
 * Tests the link's framing. encode_report splits a command byte plus data into reports whose byte
 * 1 gives the payload length, where 63 means the message continues in the next report.
 * MessageAssembler turns batches of such reports back into entries in a MessageList. The cases
 * cover boundary lengths, messages spread across batches, malformed length bytes, truncation at
 * k_message_max, and the overflow marker that replaces a message damaged by lost reports. Reports
 * are also built by hand, so the assembler is checked against inputs that encode_report never
 * produces.
 */
#include "framing.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace tunvex;

namespace {

// n bytes counting up from first and wrapping at 256.
std::vector<uint8_t> counting(int n, int first = 0) {
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    std::iota(bytes.begin(), bytes.end(), static_cast<uint8_t>(first));
    return bytes;
}

// A report with the given length byte and payload bytes (padding left zero).
Link_Report report_of(int length_byte, const std::vector<uint8_t>& payload) {
    // Byte 0 stays zero as the report id. At most 63 payload bytes are copied whatever length_byte
    // says, so tests can give a length byte that does not match the payload.
    Link_Report r{};
    r[1] = static_cast<uint8_t>(length_byte);
    for (size_t i = 0; i < payload.size() && i < 63; ++i)
        r[2 + i] = payload[i];
    return r;
}

// Lays the reports end to end, k_report_size bytes each, as the contiguous batch that feed
// expects.
std::vector<uint8_t> flatten(const std::vector<Link_Report>& reports) {
    std::vector<uint8_t> bytes;
    for (const auto& r : reports)
        bytes.insert(bytes.end(), r.begin(), r.end());
    return bytes;
}

// Copies only the stored length, which can be shorter than the entry's wire_length.
std::vector<uint8_t> message_at(const MessageList& list, size_t i) {
    return std::vector<uint8_t>(list.bytes(i), list.bytes(i) + list.entry(i).length);
}

} // namespace

struct FramingCase {
    int wire_bytes; // command byte and data
    // The expected length byte of each report, in order.
    std::vector<int> length_bytes;
};

void PrintTo(const FramingCase& c, std::ostream* out) {
    *out << c.wire_bytes << " bytes";
}

class LinkFraming : public testing::TestWithParam<FramingCase> {};

TEST_P(LinkFraming, ReportsCarryTheMessageAndReassembleToIt) {
    const FramingCase& c = GetParam();
    // wire_bytes includes the command byte, so the data is one byte shorter.
    const int data_length = c.wire_bytes - 1;
    const std::vector<uint8_t> data = counting(data_length, 1);
    const uint8_t command = 0xA5;

    ASSERT_EQ(report_count(data_length), static_cast<int>(c.length_bytes.size()));
    std::vector<Link_Report> reports(c.length_bytes.size());
    std::vector<uint8_t> payloads;
    for (size_t i = 0; i < reports.size(); ++i) {
        // Pre-filling with 0xEE makes the padding check prove that encode_report writes zeros
        // itself.
        reports[i].fill(0xEE);
        encode_report(command, data.data(), data_length, static_cast<int>(i), reports[i].data());
        EXPECT_EQ(reports[i][0], 0) << "report " << i;
        EXPECT_EQ(reports[i][1], c.length_bytes[i]) << "report " << i;
        for (int b = 2 + reports[i][1]; b < k_report_size; ++b)
            ASSERT_EQ(reports[i][b], 0) << "padding of report " << i;
        payloads.insert(payloads.end(), reports[i].begin() + 2,
                        reports[i].begin() + 2 + reports[i][1]);
    }
    std::vector<uint8_t> expected{command};
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(payloads, expected);

    MessageAssembler assembler;
    MessageList list;
    const std::vector<uint8_t> batch = flatten(reports);
    assembler.feed(batch.data(), static_cast<int>(reports.size()), false, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.entry(0).wire_length, c.wire_bytes);
    // For 1025 wire bytes the kept message is cut to k_message_max, while wire_length still
    // reports 1025.
    const int kept = std::min(c.wire_bytes, k_message_max);
    expected.resize(static_cast<size_t>(kept));
    EXPECT_EQ(message_at(list, 0), expected);
}

// For example, full_then(16, 16) gives sixteen 63s and then 16, which is 16 * 63 + 16 = 1024
// payload bytes.
std::vector<int> full_then(int full_reports, int last) {
    std::vector<int> lengths(static_cast<size_t>(full_reports), 63);
    lengths.push_back(last);
    return lengths;
}

// 63 wire bytes need a second, empty report because a length byte of 63 means the message
// continues; 126 = 63 + 63 plus an empty report; 1025 = 16 * 63 + 17.
INSTANTIATE_TEST_SUITE_P(WireLengths, LinkFraming,
                         testing::Values(FramingCase{1, {1}}, FramingCase{62, {62}},
                                         FramingCase{63, {63, 0}}, FramingCase{126, {63, 63, 0}},
                                         FramingCase{1024, full_then(16, 16)},
                                         FramingCase{1025, full_then(16, 17)}),
                         [](const testing::TestParamInfo<FramingCase>& info) {
                             return "Bytes" + std::to_string(info.param.wire_bytes);
                         });

TEST(LinkReassembly, ThreeReportsMakeOneMessage) {
    // 131 bytes split into reports as 63 + 63 + 5.
    const std::vector<uint8_t> bytes = counting(131, 7);
    const std::vector<Link_Report> reports = {
        report_of(63, {bytes.begin(), bytes.begin() + 63}),
        report_of(63, {bytes.begin() + 63, bytes.begin() + 126}),
        report_of(5, {bytes.begin() + 126, bytes.end()})};
    MessageAssembler assembler;
    MessageList list;
    // Split over two batches: a message carries on from one batch to the next.
    const std::vector<uint8_t> batch = flatten(reports);
    // The first report alone leaves the message unfinished, so nothing is listed and the assembler
    // carries the part it has into the next feed.
    assembler.feed(batch.data(), 1, false, list);
    EXPECT_EQ(list.size(), 0u);
    assembler.feed(batch.data() + k_report_size, 2, false, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(message_at(list, 0), bytes);
}

TEST(LinkReassembly, MalformedReportsStayInsideTheBuffers) {
    MessageAssembler assembler;
    MessageList list;

    // An empty report that ends no message is no message (and no length of -1).
    std::vector<Link_Report> reports = {report_of(0, {}), report_of(2, {9, 8}), report_of(0, {})};
    std::vector<uint8_t> batch = flatten(reports);
    // The first empty report ends nothing, the second report ends {9, 8}, and the last empty
    // report again adds no entry.
    assembler.feed(batch.data(), 3, false, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(message_at(list, 0), (std::vector<uint8_t>{9, 8}));

    // A length byte above 63 ends the message after the 63 bytes a report can hold.
    list.clear();
    Link_Report wild = report_of(200, counting(63));
    assembler.feed(wild.data(), 1, false, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(message_at(list, 0), counting(63));

    // A message longer than the buffer keeps its first 1024 bytes and says how long it was.
    list.clear();
    // 20 * 63 + 3 = 1263 wire bytes, of which only the first k_message_max are stored.
    reports.assign(20, report_of(63, counting(63)));
    reports.push_back(report_of(3, {1, 2, 3}));
    batch = flatten(reports);
    assembler.feed(batch.data(), static_cast<int>(reports.size()), false, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.entry(0).length, k_message_max);
    EXPECT_EQ(list.entry(0).wire_length, 20 * 63 + 3);
}

TEST(LinkOverflow, MarkerTakesTheDamagedMessagesPlace) {
    MessageAssembler assembler;
    MessageList list;
    const std::vector<uint8_t> marker{k_overflow_command, k_overflow_data};

    // A message in progress from the last batch, then a full batch: the message that ends
    // first in it is replaced, the rest come through.
    Link_Report start = report_of(63, counting(63));
    // Leaves 63 bytes of an unfinished message in the assembler.
    assembler.feed(start.data(), 1, false, list);
    std::vector<Link_Report> reports = {report_of(63, counting(63)), report_of(4, {1, 2, 3, 4})};
    for (int i = 0; i < 198; ++i)
        reports.push_back(report_of(2, {5, static_cast<uint8_t>(i)}));
    std::vector<uint8_t> batch = flatten(reports);
    // The carried message ends at the 4-byte report and is replaced by the marker, followed by the
    // 198 single messages: 1 + 198 = 199 entries.
    assembler.feed(batch.data(), 200, true, list);
    ASSERT_EQ(list.size(), 199u);
    EXPECT_EQ(message_at(list, 0), marker);
    EXPECT_EQ(message_at(list, 1), (std::vector<uint8_t>{5, 0}));

    // A full batch with no message end goes on skipping into the next batch.
    list.clear();
    reports.assign(200, report_of(63, counting(63)));
    batch = flatten(reports);
    // No report ends the damaged message, so the assembler lists nothing and keeps skipping.
    assembler.feed(batch.data(), 200, true, list);
    EXPECT_EQ(list.size(), 0u);
    reports = {report_of(1, {3}), report_of(2, {6, 7})};
    batch = flatten(reports);
    // The report {3} ends the skipped message and the marker is listed in its place; {6, 7} is the
    // next whole message.
    assembler.feed(batch.data(), 2, false, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(message_at(list, 0), marker);
    EXPECT_EQ(message_at(list, 1), (std::vector<uint8_t>{6, 7}));
}
