// Framing of link messages into 65-byte HID reports and back. Byte buffers in, byte
// buffers out, no I/O.
#ifndef TUNVEX_FRAMING_H
#define TUNVEX_FRAMING_H

#include "transport.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tunvex {

// A report's payload length byte: 63 means the message continues in the next report,
// any smaller value ends it.
constexpr int k_payload_max = 63;
// A message (command byte and data) is at most this long.
constexpr int k_message_max = 1024;
// Reports read at once by the reader, and input buffers asked of the device.
constexpr int k_batch_reports = 200;

// What the reader delivers in place of a message that may have lost reports.
constexpr uint8_t k_overflow_command = 10;
constexpr uint8_t k_overflow_data = 0xFD;

using Link_Report = std::array<uint8_t, k_report_size>;

// The number of reports a message of data_length data bytes (after its command byte)
// takes: the last one always has a length below 63, so a message of exactly 63 or 126
// bytes ends with an empty report.
int report_count(int data_length);

// Fills report `index` (0-based) of the message made of `command` and data_length bytes
// of `data`; the padding after the payload is zero.
void encode_report(uint8_t command, const uint8_t* data, int data_length, int index,
                   uint8_t* report);

// The messages completed by one batch of reports, in order.
class MessageList {
public:
    struct Entry {
        uint32_t offset = 0;
        int length = 0;      // bytes kept, command byte included (at most k_message_max)
        int wire_length = 0; // bytes that arrived for it, beyond the buffer too
    };

    void clear() {
        bytes_.clear();
        entries_.clear();
    }
    size_t size() const { return entries_.size(); }
    const Entry& entry(size_t i) const { return entries_[i]; }
    const uint8_t* bytes(size_t i) const { return bytes_.data() + entries_[i].offset; }
    void add(const uint8_t* bytes, int length, int wire_length);

private:
    std::vector<uint8_t> bytes_;
    std::vector<Entry> entries_;
};

// Reassembles incoming reports into messages across batches.
class MessageAssembler {
public:
    // Feeds one batch of `count` reports of k_report_size bytes and appends every message
    // it completes to `out`. overflow: the batch filled every input buffer, so reports
    // before it may be lost; the reports up to and including the first that ends a
    // message are skipped (the next batches too while none does) and the overflow marker
    // takes the damaged message's place.
    //
    // A length byte above 63 counts as 63 payload bytes that end the message; bytes beyond
    // k_message_max are dropped (the entry's wire_length tells how many arrived); an empty
    // report that ends no message is no message.
    void feed(const uint8_t* reports, int count, bool overflow, MessageList& out);

    // The same with what the transport knows of the loss: the message in progress is
    // dropped; when the gap left a damaged tail it is skipped as above and the marker
    // follows it, otherwise the marker stands at the gap at once and what follows is
    // kept. One marker per loss, however many messages the gap swallowed.
    void feed(const uint8_t* reports, int count, const ReportLoss& loss, MessageList& out);

    // Forgets a message in progress.
    void reset();

private:
    static void add_marker(MessageList& out);

    std::array<uint8_t, k_message_max> message_{};
    int length_ = 0;
    int wire_length_ = 0;
    bool skipping_ = false;
};

} // namespace tunvex

#endif
