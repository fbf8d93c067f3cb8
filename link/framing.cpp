/*
 * Splits a message (a command byte, then data) into fixed-size reports and rebuilds messages from
 * reports. Each report holds a length byte at index 1 and its payload from index 2; a length of
 * exactly k_payload_max means the next report continues the message. MessageAssembler keeps the
 * partial message and its skip state across feed calls, so one stream's reports must go through
 * one assembler in order.
 */
#include "framing.h"

#include <algorithm>
#include <cstring>

namespace tunvex {

int report_count(int data_length) {
    if (data_length < 0) data_length = 0;
    // The message is data_length+1 bytes, and dividing by 63 then adding one keeps the last report
    // below 63: 61 data bytes take 1 report, 62 take 2 (63 then 0), 125 take 3.
    return (data_length + 1) / k_payload_max + 1;
}

void encode_report(uint8_t command, const uint8_t* data, int data_length, int index,
                   uint8_t* report) {
    std::memset(report, 0, k_report_size);
    const int total = std::max(data_length, 0) + 1;
    const int start = index * k_payload_max;
    // An index past the end gives an empty payload. For 70 data bytes at index 1: total 71, start
    // 63, payload 8, so data[62..69] is copied.
    const int payload = std::clamp(total - start, 0, k_payload_max);
    report[1] = static_cast<uint8_t>(payload);
    uint8_t* out = report + 2;
    int from = start; // position in the message: 0 is the command byte
    if (from == 0 && payload > 0) {
        *out++ = command;
        ++from;
    }
    const int end = start + payload;
    if (end > from) std::memcpy(out, data + (from - 1), static_cast<size_t>(end - from));
}

void MessageList::add(const uint8_t* bytes, int length, int wire_length) {
    Entry e;
    // Every message shares one buffer, so a pointer from bytes() may move when a later add grows
    // it.
    e.offset = static_cast<uint32_t>(bytes_.size());
    e.length = length;
    e.wire_length = wire_length;
    bytes_.insert(bytes_.end(), bytes, bytes + length);
    entries_.push_back(e);
}

void MessageAssembler::add_marker(MessageList& out) {
    const uint8_t marker[2] = {k_overflow_command, k_overflow_data};
    out.add(marker, 2, 2);
}

void MessageAssembler::reset() {
    length_ = 0;
    wire_length_ = 0;
    skipping_ = false;
}

void MessageAssembler::feed(const uint8_t* reports, int count, bool overflow, MessageList& out) {
    ReportLoss loss;
    loss.lost = overflow;
    feed(reports, count, loss, out);
}

void MessageAssembler::feed(const uint8_t* reports, int count, const ReportLoss& loss,
                            MessageList& out) {
    if (loss.lost) {
        // The message in progress may be the one that lost reports: drop it with the rest.
        length_ = 0;
        wire_length_ = 0;
        skipping_ = loss.tail_follows;
        if (!skipping_) add_marker(out);
    }
    for (int r = 0; r < count; ++r) {
        const uint8_t* report = reports + r * k_report_size;
        const int length_byte = report[1];
        const bool continues = length_byte == k_payload_max;
        if (skipping_) {
            if (!continues) {
                skipping_ = false;
                add_marker(out);
            }
            continue;
        }
        const int n = std::min(length_byte, k_payload_max);
        // length_ stops at k_message_max: after 16 full reports (1008 bytes) the next keeps 16
        // bytes and later ones none, while wire_length_ keeps counting.
        const int kept = std::min(n, k_message_max - length_);
        std::memcpy(message_.data() + length_, report + 2, static_cast<size_t>(kept));
        length_ += kept;
        wire_length_ += n;
        if (continues) continue;
        // A lone empty report that ends a message leaves wire_length_ at 0 and adds nothing.
        if (wire_length_ > 0) out.add(message_.data(), length_, wire_length_);
        length_ = 0;
        wire_length_ = 0;
    }
}

} // namespace tunvex
