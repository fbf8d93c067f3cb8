/*
 * Decodes incoming byte messages into typed Record values and builds the instrument's outgoing
 * messages. decode_message takes the first byte as the command, checks how many data bytes it
 * carries, and passes record commands to decode_record_48. decode_record_48 dispatches on a class
 * byte and uses parse_operations, driven by a 256-entry argument-count table, to split operation
 * lists. Multi-byte fields are read and written little-endian by the small helpers, and TimePair
 * converts mantissa/exponent pairs to nanoseconds or seconds. Encoders build event, accessory,
 * error, trigger, IR-result and 16/24-bit data messages, and the two parse_data_packet functions
 * read data packets back when told the channel count.
 */
#include "protocol.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace sim {

namespace {

// Little-endian: bytes 0x34, 0x12 give 0x1234; p[1] is promoted to int before the shift, so the
// shift cannot overflow.
uint16_t u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
// The same two bytes read as two's complement, so 0xFF, 0xFF gives -1.
int16_t s16(const uint8_t* p) {
    return static_cast<int16_t>(u16(p));
}
// Each byte is widened to uint32_t before shifting, so p[3] << 24 stays in unsigned arithmetic.
uint32_t u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
// A time pair occupies five bytes, a 32-bit mantissa and a signed exponent byte (0xFD reads as
// -3); this is why records step over it with offsets of +2 and +7.
TimePair time_pair(const uint8_t* p) {
    return TimePair{u32(p), static_cast<int8_t>(p[4])};
}
SlotPair slot_pair(const uint8_t* p) {
    return SlotPair{p[0], p[1]};
}

// Low byte first, keeping only the low 16 bits, so -2 goes out as 0xFE, 0xFF.
void put16(Message& m, int value) {
    m.push_back(static_cast<uint8_t>(value & 0xFF));
    m.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}
// Writes the low three bytes of the two's-complement value: -1 becomes FF FF FF, and values
// outside the signed 24-bit range lose their top bits.
void put24(Message& m, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    m.push_back(static_cast<uint8_t>(v & 0xFF));
    m.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    m.push_back(static_cast<uint8_t>((v >> 16) & 0xFF));
}
void put32(Message& m, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        m.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

std::string text(const char* format, ...) __attribute__((format(printf, 1, 2)));
// vsnprintf cuts longer output to fit the 256-byte buffer and terminates it, so every message is
// at most 255 characters.
std::string text(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// The operations the instrument knows and the argument bytes each takes. -1: unknown.
constexpr std::array<int8_t, 256> make_arg_table() {
    // Zero is a real count (operations with no arguments), so every entry is first set to -1; any
    // code not listed below is then rejected by parse_operations.
    std::array<int8_t, 256> t{};
    for (auto& v : t)
        v = -1;
    t[1] = 4;  // pause (32-bit count)
    t[7] = 3;  // channel, 16-bit setting of the main DAC
    t[9] = 3;  // channel, 16-bit setting of the offset DAC
    t[12] = 3; // channel, filter pair
    t[14] = 2; // channel, third gain (potential range while measuring potential)
    t[16] = 1; // reference-electrode switch
    t[17] = 1; // counter-electrode switch
    t[18] = 1; // working-electrode switch
    t[19] = 1; // electrode relay
    t[20] = 2; // channel, electrode selection
    t[21] = 0; // controlled-potential electrolysis / galvanostatic front end
    t[22] = 0; // standard front end
    t[23] = 2; // channel, IR-compensation stage
    t[25] = 3; // channel, first gain, second gain (signed decade)
    t[30] = 1; // auxiliary switch
    t[31] = 1; // auxiliary switch
    t[32] = 1; // stir line
    t[33] = 1; // purge line
    t[34] = 0; // abort: time line, waveforms and acquisition stop
    t[37] = 0; // synchronise waveform and converter
    t[38] = 0; // waveforms stop, the potential holds
    t[42] = 0; // converter set-up, standard
    t[43] = 0; // converter set-up, data acquisition
    t[44] = 0; // external current output on
    t[45] = 0; // external current output off
    t[49] = 0; // overload lamp on
    t[51] = 6; // channel, IR-compensation capacitor, 32-bit resistance
    t[56] = 0; // measurement start
    t[58] = 0; // measurement stop
    t[68] = 1; // cell switch: bit 0 channel 1, bit 1 channel 2
    t[70] = 0; // run the loaded time line
    t[72] = 1; // back-panel relays
    t[75] = 0; // external potential input on
    t[76] = 0; // external potential input off
    t[78] = 1; // converter input: 0 current, 1 potential, 2 external input
    t[79] = 0; // galvanostat
    t[80] = 0; // potentiostat
    t[81] = 2; // channel, current range of the galvanostat
    t[82] = 2; // channel, working-electrode connection
    t[83] = 0; // second channel follows the first
    t[84] = 0; // second channel on its own
    t[85] = 1; // stability capacitor
    t[86] = 3; // channel, internal dummy cell (0/1), which (0 10 MOhm, 1 10 kOhm)
    t[87] = 0; // knock the mercury drop
    t[88] = 1; // report event k
    t[89] = 1; // drop knocker enable
    t[90] = 0; // run the loaded time line on the fast external trigger
    t[93] = 2; // channel, auxiliary line
    t[95] = 1; // channels in use: 1 one, 3 two
    t[96] = 3; // accessory, 16-bit setting
    t[97] = 1; // accessory presence query
    return t;
}
// Built at compile time; any uint8_t indexes one of the 256 entries, so lookups need no bounds
// check.
constexpr std::array<int8_t, 256> k_arg_table = make_arg_table();

// On a short record it writes, for example, "waveform: 7 bytes, needs 10" and returns false.
bool need(size_t length, size_t wanted, const char* what, std::string& error) {
    if (length >= wanted) return true;
    error = text("%s: %zu bytes, needs %zu", what, length, wanted);
    return false;
}

// d starts at the class byte. Each branch checks the length before reading fixed fields and again
// once a count is known. Success sets kind and body, and trailing counts the bytes beyond the
// layout, so extra bytes are accepted but recorded. The operation-list and firmware-line branches
// leave trailing as decode_message reset it.
bool decode_record_48(const uint8_t* d, size_t n, Record& r, std::string& error) {
    if (n == 0) {
        error = "empty record";
        return false;
    }
    switch (d[0]) {
    case k_class_operations: {
        // The n >= 2 test keeps the read of d[1] in range; without the marker, all bytes after the
        // class are treated as an operation list.
        if (n >= 2 && d[1] == k_time_line_marker) {
            if (!need(n, 3, "time line", error)) return false;
            const size_t count = d[2];
            // Each entry is 7 bytes, a slot pair and a time pair, so a count of 2 needs 17 bytes.
            const size_t wanted = 3 + 7 * count;
            if (!need(n, wanted, "time line", error)) return false;
            TimeLine line;
            for (size_t k = 0; k < count; ++k) {
                const uint8_t* e = d + 3 + 7 * k;
                line.entries.push_back(TimeLineEntry{slot_pair(e), time_pair(e + 2)});
            }
            r.kind = RecordKind::TimeLineLoad;
            r.trailing = n - wanted;
            r.body = std::move(line);
            return true;
        }
        OperationList list;
        // The operations must use up exactly the remaining bytes; an unknown code or a truncated
        // argument fails the whole record.
        if (!parse_operations(d + 1, n - 1, list, error)) return false;
        r.kind = RecordKind::Operations;
        r.body = std::move(list);
        return true;
    }
    case k_class_waveform: {
        // Header: class, slot pair at 1-2, repeat at 3-4, a zero byte at 5, end level at 6-7 and
        // segment count at 8-9.
        if (!need(n, 10, "waveform", error)) return false;
        Waveform w;
        w.pair = slot_pair(d + 1);
        w.repeat = u16(d + 3);
        if (d[5] != 0) {
            error = text("waveform: byte 5 is %u, not 0", d[5]);
            return false;
        }
        w.end_level = s16(d + 6);
        const size_t count = u16(d + 8);
        // Segments are 13 bytes each (signed level, two time pairs, flag byte), so 3 segments need
        // 49 bytes.
        const size_t wanted = 10 + 13 * count;
        if (!need(n, wanted, "waveform", error)) return false;
        for (size_t k = 0; k < count; ++k) {
            const uint8_t* s = d + 10 + 13 * k;
            w.segments.push_back(Segment{s16(s), time_pair(s + 2), time_pair(s + 7), s[12]});
        }
        r.kind = RecordKind::Waveform;
        r.trailing = n - wanted;
        r.body = std::move(w);
        return true;
    }
    case k_class_ir_test: {
        // Fixed 24-byte layout with no count; only gain2 and the two potentials are read as
        // signed.
        if (!need(n, 24, "IR test", error)) return false;
        IrTest t;
        t.connection_delay_ms = u16(d + 1);
        t.measurement_delay_ms = u16(d + 3);
        t.pulse_ms = u16(d + 5);
        t.sampling_us = u16(d + 7);
        t.sample_delay_us = u16(d + 9);
        t.test_e_mv = s16(d + 11);
        t.pulse_mv = s16(d + 13);
        t.minimum_range = u32(d + 15);
        t.average = d[19];
        t.comp_percent = d[20];
        t.overshoot_percent = d[21];
        t.gain1 = d[22];
        t.gain2 = static_cast<int8_t>(d[23]);
        r.kind = RecordKind::IrTest;
        r.trailing = n - 24;
        r.body = t;
        return true;
    }
    case k_class_acquisition: {
        // Header: class, slot pair at 1-2, count word at 3-4, decade at 5, sample width at 6,
        // phase count at 7 and a zero byte at 8.
        if (!need(n, 9, "acquisition", error)) return false;
        Acquisition a;
        a.pair = slot_pair(d + 1);
        a.count_word = u16(d + 3);
        a.decade = d[5];
        a.width = d[6];
        if (a.width != 16 && a.width != 24) {
            error = text("acquisition: sample width %u, not 16 or 24", a.width);
            return false;
        }
        if (d[8] != 0) {
            error = text("acquisition: byte 8 is %u, not 0", d[8]);
            return false;
        }
        // Limiting the decade to 9 keeps points(), at most 65535 × 10^9, well inside uint64_t.
        if (a.decade > 9) {
            error = text("acquisition: decade byte %u", a.decade);
            return false;
        }
        const size_t count = d[7];
        // The phase count is one byte, so at most 255 phases of 13 bytes follow the header.
        const size_t wanted = 9 + 13 * count;
        if (!need(n, wanted, "acquisition", error)) return false;
        for (size_t k = 0; k < count; ++k) {
            const uint8_t* p = d + 9 + 13 * k;
            a.phases.push_back(Phase{u16(p), time_pair(p + 2), time_pair(p + 7), p[12]});
        }
        // At least one phase must have a nonzero flag, since only flagged phases count as
        // sampling.
        if (a.sampling_phases() == 0) {
            error = "acquisition: no sampling phase";
            return false;
        }
        r.kind = RecordKind::Acquisition;
        r.trailing = n - wanted;
        r.body = std::move(a);
        return true;
    }
    case k_class_stored_list: {
        if (!need(n, 5, "stored list", error)) return false;
        StoredList s;
        s.pair = slot_pair(d + 1);
        // A 16-bit length of operation bytes follows the header; any bytes after them are
        // trailing.
        const size_t length = u16(d + 3);
        if (!need(n, 5 + length, "stored list", error)) return false;
        if (!parse_operations(d + 5, length, s.list, error)) {
            error = "stored list: " + error;
            return false;
        }
        r.kind = RecordKind::StoredList;
        r.trailing = n - 5 - length;
        r.body = std::move(s);
        return true;
    }
    case k_class_firmware_line: {
        if (!need(n, 4, "firmware line", error)) return false;
        // The value of byte 2, at most 9, is stored as the first field of FirmwareLine.
        if (d[1] != 0 || d[2] > 9) {
            error = text("firmware line: bytes 1-2 are %u, %u", d[1], d[2]);
            return false;
        }
        const size_t count = d[3];
        // The byte at 3 counts the bytes after it, so the record must be exactly 4 + count long,
        // with no trailing bytes.
        if (n != 4 + count) {
            error = text("firmware line: %zu bytes for an S-record count of %zu", n, count);
            return false;
        }
        // The sum runs from the count byte to the last byte, and its low 8 bits must be 0xFF:
        // count 2 with bytes 0x02, 0x10, 0xED sums to 0xFF.
        unsigned sum = 0;
        for (size_t i = 3; i < n; ++i)
            sum += d[i];
        if ((sum & 0xFF) != 0xFF) {
            error = "firmware line: bad checksum";
            return false;
        }
        r.kind = RecordKind::FirmwareLine;
        r.body = FirmwareLine{d[2], std::vector<uint8_t>(d + 3, d + n)};
        return true;
    }
    case k_class_reprogram:
        // Reprogram has no fields; every byte after the class byte counts as trailing.
        r.kind = RecordKind::Reprogram;
        r.trailing = n - 1;
        return true;
    default:
        error = text("record of unknown class %u", d[0]);
        return false;
    }
}

} // namespace

// ---------------------------------------------------------------- records

Nanos TimePair::nanos() const {
    // A zero mantissa gives 0 whatever the exponent.
    if (mantissa == 0) return 0;
    // Seconds are mantissa × 10^exponent, so nanoseconds are mantissa × 10^(exponent + 9):
    // mantissa 5 with exponent -3 gives e9 = 6 and 5,000,000 ns.
    const int e9 = exponent + 9;
    long double v = mantissa;
    if (e9 >= 0) {
        for (int i = 0; i < e9; ++i) {
            v *= 10;
            // Stops at k_forever as soon as the running value reaches it, before further
            // multiplying could exceed what Nanos holds.
            if (v >= static_cast<long double>(k_forever)) return k_forever;
        }
        return static_cast<Nanos>(v);
    }
    // Negative e9 divides and then rounds with nearbyint: mantissa 15 with exponent -10 gives 1.5,
    // which rounds to 2 ns under the default rounding mode.
    for (int i = 0; i < -e9; ++i)
        v /= 10;
    return static_cast<Nanos>(std::nearbyint(static_cast<double>(v)));
}

// Computed in double with no saturation, unlike nanos().
double TimePair::seconds() const {
    return mantissa * std::pow(10.0, exponent);
}

// count_word × 10^decade: count 250 with decade 3 gives 250,000 points.
uint64_t Acquisition::points() const {
    uint64_t points = count_word;
    for (int i = 0; i < decade; ++i)
        points *= 10;
    return points;
}

int Acquisition::sampling_phases() const {
    int n = 0;
    for (const Phase& p : phases)
        n += p.flag != 0;
    return n;
}

// "?" covers values that match none of the enumerators.
const char* kind_name(RecordKind kind) {
    switch (kind) {
    case RecordKind::Handshake:
        return "handshake";
    case RecordKind::FirmwareRequest:
        return "firmware version request";
    case RecordKind::Operations:
        return "operation list";
    case RecordKind::TimeLineLoad:
        return "time line";
    case RecordKind::Waveform:
        return "waveform";
    case RecordKind::IrTest:
        return "IR test";
    case RecordKind::Acquisition:
        return "acquisition";
    case RecordKind::StoredList:
        return "stored list";
    case RecordKind::MultiSetup:
        return "multi-channel set-up";
    case RecordKind::MultiSetupRaw:
        return "multi-channel set-up (raw)";
    case RecordKind::MultiRun:
        return "multi-channel run";
    case RecordKind::FirmwareLine:
        return "firmware line";
    case RecordKind::Reprogram:
        return "reprogram";
    }
    return "?";
}

// The argument byte count for the code, or -1 when the code is unknown.
int operation_arg_count(uint8_t code) {
    return k_arg_table[code];
}

bool parse_operations(const uint8_t* bytes, size_t length, OperationList& list,
                      std::string& error) {
    // The list is cleared first, so after a failure it holds the operations parsed before the bad
    // byte.
    list.operations.clear();
    size_t i = 0;
    // Each operation is a code byte followed by its fixed number of argument bytes: 7, 1, 0x10,
    // 0x27, 34 gives operation 7 with three arguments, then operation 34 with none.
    while (i < length) {
        const uint8_t code = bytes[i];
        const int args = operation_arg_count(code);
        if (args < 0) {
            error = text("unknown operation %u at byte %zu", code, i);
            return false;
        }
        // Checked before copying: code 1 at byte 0 with length 3 reports that it lacks 2 of its 4
        // argument bytes.
        if (i + 1 + static_cast<size_t>(args) > length) {
            error = text("operation %u at byte %zu lacks %zu of its %d argument bytes", code, i,
                         i + 1 + args - length, args);
            return false;
        }
        Operation op;
        op.code = code;
        op.arg_count = static_cast<uint8_t>(args);
        for (int a = 0; a < args; ++a)
            op.args[a] = bytes[i + 1 + a];
        list.operations.push_back(op);
        i += 1 + args;
    }
    return true;
}

bool decode_message(const Message& message, Record& record, std::string& error) {
    // Reset so that nothing from a previous decode, such as trailing or body, survives.
    record = Record{};
    if (message.empty()) {
        error = "empty message";
        return false;
    }
    record.code = message[0];
    // bytes keeps everything after the command byte; d and n point into it, so record offsets
    // count from the class byte.
    record.bytes.assign(message.begin() + 1, message.end());
    const uint8_t* d = record.bytes.data();
    const size_t n = record.bytes.size();
    switch (record.code) {
    case k_code_handshake:
    case k_code_firmware_request:
    case k_code_multi_run:
        // These three commands must carry no data bytes at all.
        if (n != 0) {
            error = text("command %u carries %zu data bytes, none expected", record.code, n);
            return false;
        }
        record.kind = record.code == k_code_handshake          ? RecordKind::Handshake
                      : record.code == k_code_firmware_request ? RecordKind::FirmwareRequest
                                                               : RecordKind::MultiRun;
        return true;
    case k_code_multi_setup:
        // A first data byte of 69 selects the decoded form, which needs 42 bytes and byte 1 equal
        // to 3; 48 selects the raw form, which keeps only bytes and needs 26.
        if (n >= 1 && d[0] == 69) {
            if (!need(n, 42, "multi-channel set-up", error)) return false;
            if (d[1] != 3) {
                error = text("multi-channel set-up: byte 1 is %u, not 3", d[1]);
                return false;
            }
            MultiSetup s;
            // Only the value 128 means 50 Hz; any other value reads as false.
            s.line_50hz = d[2] == 128;
            s.samples_per_minute = u16(d + 3);
            // Mantissa byte × 10^(signed exponent byte): 5 and 0xFA (-6) give 5e-6.
            s.full_scale_a = d[9] * std::pow(10.0, static_cast<int8_t>(d[10]));
            s.e_ch1 = s16(d + 13);
            s.e_ch2 = s16(d + 21);
            s.time_limit_s = u16(d + 24);
            record.kind = RecordKind::MultiSetup;
            record.trailing = n - 42;
            record.body = s;
            return true;
        }
        if (n >= 1 && d[0] == 48) {
            if (!need(n, 26, "multi-channel set-up", error)) return false;
            record.kind = RecordKind::MultiSetupRaw;
            record.trailing = n - 26;
            return true;
        }
        error = "multi-channel set-up of unknown kind";
        return false;
    case k_code_record:
        return decode_record_48(d, n, record, error);
    default:
        error = text("unknown command %u", record.code);
        return false;
    }
}

// ---------------------------------------------------------------- messages sent

Message firmware_version_message(const std::string& version, bool second_board) {
    // Positions past the end of the string read as '0'.
    auto at = [&](size_t i) { return static_cast<uint8_t>(i < version.size() ? version[i] : '0'); };
    // "2.15s": major '2', point, then '1', '5' and an optional fourth character.
    const uint8_t fourth = version.size() > 4 ? static_cast<uint8_t>(version[4]) : ' ';
    // The characters go out in reverse order: "2.15s" sends '5', '1', '2', 's', then 2 or 0 for
    // the board flag.
    return Message{k_msg_firmware_version,
                   at(3),
                   at(2),
                   at(0),
                   fourth,
                   static_cast<uint8_t>(second_board ? 2 : 0)};
}

Message event_message(uint8_t event) {
    return Message{k_msg_answer, k_answer_event, event};
}

Message accessory_answer(uint8_t accessory, bool present) {
    // The accessory number is echoed back when present and replaced by 0 when absent.
    return Message{k_msg_answer, k_answer_accessory, accessory,
                   static_cast<uint8_t>(present ? accessory : 0)};
}

Message error_message(uint8_t number, const std::string& text) {
    // At most 1024 bytes in all: the text is cut to what fits after the two header bytes.
    const size_t kept = std::min<size_t>(text.size(), 1022);
    // Sized up front and filled by index, with no terminating zero; the message length alone marks
    // where the text ends.
    Message m(2 + kept);
    m[0] = k_msg_error;
    m[1] = number;
    std::copy_n(text.begin(), kept, m.begin() + 2);
    return m;
}

Message trigger_message(bool start) {
    return Message{start ? k_msg_start_in : k_msg_stop_in};
}

Message ir_result_message(const IrResult& r) {
    // The offsets in the comments below count from the byte after k_msg_answer, so d[i] is m[i +
    // 1]. The resize to 20 bytes relies on exactly 10 bytes having been written before it.
    Message m{k_msg_answer, k_answer_ir};
    put32(m, r.r_ohm);            // d[1..4]
    put32(m, r.rc_us);            // d[5..8]
    m.resize(1 + 19, 0);          // d[9..18] carry nothing
    m.push_back(r.to_compensate); // d[19]
    put32(m, r.ucr_ohm);          // d[20..23]
    m.push_back(r.cap_index);     // d[24]
    return m;
}

Message data_packet_16(uint16_t first_index, const std::vector<int32_t>& ch1,
                       const std::vector<int32_t>* ch2) {
    // d[0] the width, d[1] the channels: for reading by eye only, the program reads neither.
    Message m{k_msg_data, 16, static_cast<uint8_t>(ch2 ? 2 : 1), 0, 0};
    put16(m, first_index);
    put16(m, static_cast<int>(ch1.size()));
    for (int32_t v : ch1)
        put16(m, v);
    if (ch2) {
        // Six zero bytes separate the channels. The second channel reuses the first channel's
        // count: missing samples are sent as 0 and extra samples are dropped.
        m.insert(m.end(), 6, 0);
        for (size_t i = 0; i < ch1.size(); ++i)
            put16(m, i < ch2->size() ? (*ch2)[i] : 0);
    }
    return m;
}

Message data_packet_24(uint16_t sequence, const std::vector<int32_t>& ch1,
                       const std::vector<int32_t>* ch2) {
    // After the kind byte come width, channel count, one zero byte, the sequence at d[3..4], the
    // count at d[5..6], and 3-byte samples from d[7].
    Message m{k_msg_data, 24, static_cast<uint8_t>(ch2 ? 2 : 1), 0};
    put16(m, sequence);
    put16(m, static_cast<int>(ch1.size()));
    for (int32_t v : ch1)
        put24(m, v);
    if (ch2) {
        // Four zero bytes, then the second channel's own count, so the two channels may differ in
        // length, unlike the 16-bit packet.
        m.insert(m.end(), 4, 0);
        put16(m, static_cast<int>(ch2->size()));
        for (int32_t v : *ch2)
            put24(m, v);
    }
    return m;
}

// The width and channel bytes are not read, so the caller must say whether a second channel
// follows. The second channel is assumed to have the first channel's count c and to start at d[14
// + 2c]. On a later length failure, p may be left partly filled.
bool parse_data_packet_16(const Message& m, bool two_channels, DataPacket& p) {
    if (m.empty() || m[0] != k_msg_data) return false;
    const uint8_t* d = m.data() + 1;
    const size_t n = m.size() - 1;
    if (n < 8) return false;
    p = DataPacket{};
    p.index = u16(d + 4);
    const size_t c = u16(d + 6);
    if (n < 8 + 2 * c) return false;
    for (size_t i = 0; i < c; ++i)
        p.ch1.push_back(s16(d + 8 + 2 * i));
    if (!two_channels) return true;
    if (n < 14 + 4 * c) return false;
    for (size_t i = 0; i < c; ++i)
        p.ch2.push_back(s16(d + 14 + 2 * c + 2 * i));
    return true;
}

bool parse_data_packet_24(const Message& m, bool two_channels, DataPacket& p) {
    auto s24 = [](const uint8_t* q) {
        int32_t v = q[0] | q[1] << 8 | q[2] << 16;
        // Sign-extends from bit 23: FF FF FF gives 0xFFFFFF - 0x1000000 = -1.
        return (v & 0x800000) ? v - 0x1000000 : v;
    };
    if (m.empty() || m[0] != k_msg_data) return false;
    const uint8_t* d = m.data() + 1;
    const size_t n = m.size() - 1;
    if (n < 7) return false;
    p = DataPacket{};
    p.index = u16(d + 3);
    const size_t c = u16(d + 5);
    if (n < 7 + 3 * c) return false;
    for (size_t i = 0; i < c; ++i)
        p.ch1.push_back(s24(d + 7 + 3 * i));
    if (!two_channels) return true;
    // 13 + 3c covers the four zero bytes and the second count at d[11 + 3c], before its c2 samples
    // are checked.
    if (n < 13 + 3 * c) return false;
    const size_t c2 = u16(d + 11 + 3 * c);
    if (n < 13 + 3 * c + 3 * c2) return false;
    for (size_t i = 0; i < c2; ++i)
        p.ch2.push_back(s24(d + 13 + 3 * c + 3 * i));
    return true;
}

} // namespace sim
