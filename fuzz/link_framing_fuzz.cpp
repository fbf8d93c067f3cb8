// Fuzzes the link library's reassembly of incoming 65-byte reports into messages: any run
// of reports, in any batches, with or without a loss before them, must give messages that
// stay inside their buffers; and any message framed by the library reads back whole.
#include "framing.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace tunvex;

namespace {

void Check(const MessageList& list) {
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& e = list.entry(i);
        if (e.length < 0 || e.length > k_message_max || e.length > e.wire_length) std::abort();
        if (e.wire_length == 0) std::abort(); // an empty report that ends nothing is no message
        volatile uint8_t touch = 0;
        for (int k = 0; k < e.length; ++k)
            touch = static_cast<uint8_t>(touch ^ list.bytes(i)[k]);
        (void)touch;
    }
}

// The input read as one message (its first byte the command), framed and reassembled.
void Round_Trip(const uint8_t* data, size_t size) {
    if (size == 0) return;
    const int data_length = static_cast<int>(std::min<size_t>(size - 1, k_message_max - 1));
    const int count = report_count(data_length);
    std::vector<uint8_t> reports(static_cast<size_t>(count) * k_report_size);
    for (int i = 0; i < count; ++i)
        encode_report(data[0], data + 1, data_length, i,
                      reports.data() + static_cast<size_t>(i) * k_report_size);
    MessageAssembler a;
    MessageList out;
    a.feed(reports.data(), count, false, out);
    if (out.size() != 1) std::abort();
    if (out.entry(0).length != data_length + 1) std::abort();
    if (std::memcmp(out.bytes(0), data, static_cast<size_t>(data_length) + 1) != 0) std::abort();
}

} // namespace

// Input: batches, each a byte (its low six bits the report count, its top bit a loss
// before the batch, the next bit whether that loss left a damaged tail) followed by that
// many reports; a short last batch is zero-padded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MessageAssembler a;
    MessageList out;
    std::vector<uint8_t> batch;
    size_t pos = 0;
    while (pos < size) {
        const uint8_t head = data[pos++];
        ReportLoss loss;
        loss.lost = (head & 0x80) != 0;
        loss.tail_follows = (head & 0x40) != 0;
        const int count = head & 0x3F;
        batch.assign(static_cast<size_t>(count) * k_report_size, 0);
        const size_t take = std::min(batch.size(), size - pos);
        if (take > 0) std::memcpy(batch.data(), data + pos, take);
        pos += take;
        out.clear();
        a.feed(batch.data(), count, loss, out);
        Check(out);
    }
    Round_Trip(data, size);
    return 0;
}
