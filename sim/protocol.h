// The instrument's side of the protocol as byte buffers: decoding every record the
// instrument receives, and encoding every message it sends. No I/O and no state, so each
// rule can be checked against exact bytes.
//
// A message is its command byte followed by its data bytes (the link's framing into
// 65-byte reports is tunvex's, link/framing.h). Multi-byte fields are little-endian.
#ifndef QUORVEL_SIM_PROTOCOL_H
#define QUORVEL_SIM_PROTOCOL_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace sim {

using Message = std::vector<uint8_t>; // command byte, then data
using Nanos = int64_t;                // virtual time and durations, in nanoseconds

constexpr Nanos k_microsecond = 1000;
constexpr Nanos k_millisecond = 1000 * k_microsecond;
constexpr Nanos k_second = 1000 * k_millisecond;
// Durations saturate here (about 31 years), so no arithmetic on them overflows.
constexpr Nanos k_forever = Nanos(1) << 60;

// ---------------------------------------------------------------- codes

// Commands the instrument receives.
constexpr uint8_t k_code_firmware_request = 1; // no data: answered with message 1
constexpr uint8_t k_code_multi_run = 3;        // no data: starts the multi-channel run
constexpr uint8_t k_code_multi_setup = 11;     // multi-channel set-up
constexpr uint8_t k_code_handshake = 12;       // no data: answered with 12 and the unit number
constexpr uint8_t k_code_record = 48;          // every other record; its class is byte 0

// Record classes of command 48 (byte 0).
constexpr uint8_t k_class_operations = 49;    // immediate operation list, or a time line
constexpr uint8_t k_class_waveform = 51;      // waveform stored under a slot pair
constexpr uint8_t k_class_ir_test = 52;       // IR-compensation test request
constexpr uint8_t k_class_acquisition = 55;   // acquisition set-up stored under a slot pair
constexpr uint8_t k_class_stored_list = 57;   // operation list stored under a slot pair
constexpr uint8_t k_class_firmware_line = 68; // 'D': one S-record of new firmware
constexpr uint8_t k_class_reprogram = 69;     // 'E': reprogram from the loaded S-records
// Byte 1 of a class-49 record that makes it a time-line load.
constexpr uint8_t k_time_line_marker = 69;

// Messages the instrument sends.
constexpr uint8_t k_msg_firmware_version = 1;
constexpr uint8_t k_msg_start_in = 3;
constexpr uint8_t k_msg_stop_in = 4;
constexpr uint8_t k_msg_error = 10;
constexpr uint8_t k_error_firmware = 40; // the error number of a refused upload or reprogramming
constexpr uint8_t k_msg_answer = 55;     // event, accessory answer or IR result by byte 0
constexpr uint8_t k_msg_data = 255;
constexpr uint8_t k_answer_event = 88;     // 'X'
constexpr uint8_t k_answer_accessory = 97; // 'a'
constexpr uint8_t k_answer_ir = 238;

// Accessories that answer a presence query.
constexpr uint8_t k_accessory_hcb9 = 4;
constexpr uint8_t k_accessory_rde = 6;

// ---------------------------------------------------------------- records

// A time as a 32-bit mantissa and a signed decimal exponent: m × 10^e seconds.
struct TimePair {
    uint32_t mantissa = 0;
    int8_t exponent = 0;

    // Rounded to whole nanoseconds (halves to even), saturating at k_forever.
    Nanos nanos() const;
    double seconds() const;
};

struct SlotPair {
    uint8_t first = 0;
    uint8_t second = 0;
    bool operator==(const SlotPair& o) const { return first == o.first && second == o.second; }
    bool operator<(const SlotPair& o) const {
        return first != o.first ? first < o.first : second < o.second;
    }
};

// One instrument operation: its code and the argument bytes that code takes.
struct Operation {
    uint8_t code = 0;
    uint8_t arg_count = 0;
    std::array<uint8_t, 6> args{};

    // The 16-bit two's-complement word at argument `at` (low byte first).
    int16_t word(int at) const { return static_cast<int16_t>(args[at] | args[at + 1] << 8); }
};

struct OperationList {
    std::vector<Operation> operations;
};

struct Segment {
    int16_t level = 0; // 0.1 mV (a galvanostat's current setting for current waves)
    TimePair duration;
    TimePair step;
    uint8_t flag = 0;
};

struct Waveform {
    SlotPair pair;
    uint16_t repeat = 0;
    int16_t end_level = 0;
    std::vector<Segment> segments;
};

struct Phase {
    uint16_t samples = 0;
    TimePair time;
    TimePair time_again;
    uint8_t flag = 0; // 1: a sampling phase, which yields one value
};

struct Acquisition {
    SlotPair pair;
    uint16_t count_word = 0;
    uint8_t decade = 0;
    uint8_t width = 16; // bits per sample: 16 or 24
    std::vector<Phase> phases;

    // The number of points: the count word times ten to the decade byte.
    uint64_t points() const;
    int sampling_phases() const;
};

struct TimeLineEntry {
    SlotPair pair;
    TimePair start;
};

struct TimeLine {
    std::vector<TimeLineEntry> entries;
};

struct StoredList {
    SlotPair pair;
    OperationList list;
};

struct IrTest {
    uint16_t connection_delay_ms = 0;
    uint16_t measurement_delay_ms = 0;
    uint16_t pulse_ms = 0;
    uint16_t sampling_us = 0;
    uint16_t sample_delay_us = 0;
    int16_t test_e_mv = 0;
    int16_t pulse_mv = 0;
    uint32_t minimum_range = 0;
    uint8_t average = 0;
    uint8_t comp_percent = 0;
    uint8_t overshoot_percent = 0;
    uint8_t gain1 = 0;
    int8_t gain2 = 0;
};

// The multi-channel set-up of code 11 whose byte 0 is 69.
struct MultiSetup {
    bool line_50hz = false;
    uint16_t samples_per_minute = 0;
    double full_scale_a = 0;
    int16_t e_ch1 = 0; // 0.1 mV
    int16_t e_ch2 = 0; // 0.1 mV
    uint16_t time_limit_s = 0;
};

// One line of new firmware: the record type and the S-record's bytes (count, address,
// data, checksum), unchanged.
struct FirmwareLine {
    uint8_t type = 0;
    std::vector<uint8_t> bytes;
};

enum class RecordKind {
    Handshake,
    FirmwareRequest,
    Operations,    // immediate list (class 49)
    TimeLineLoad,  // class 49 with byte 1 = 69
    Waveform,      // class 51
    IrTest,        // class 52
    Acquisition,   // class 55
    StoredList,    // class 57
    MultiSetup,    // code 11, byte 0 = 69
    MultiSetupRaw, // code 11, byte 0 = 48: kept as bytes
    MultiRun,      // code 3
    FirmwareLine,  // class 'D'
    Reprogram,     // class 'E'
};

const char* kind_name(RecordKind kind);

// A received message that parsed.
struct Record {
    uint8_t code = 0;
    std::vector<uint8_t> bytes; // the data after the command byte
    RecordKind kind = RecordKind::Operations;
    // Bytes after the record's last field, which carry nothing (some records are posted
    // a few bytes longer than they fill).
    size_t trailing = 0;
    std::variant<std::monostate, OperationList, TimeLine, Waveform, IrTest, Acquisition, StoredList,
                 MultiSetup, FirmwareLine>
        body;
};

// The number of argument bytes that operation `code` takes, or -1 for an unknown code.
int operation_arg_count(uint8_t code);

// Parses a run of operations. False, with the reason in `error`, on an unknown code or
// when the last operation lacks arguments.
bool parse_operations(const uint8_t* bytes, size_t length, OperationList& list, std::string& error);

// Decodes one received message by its command, class and length rules. False, with the
// reason in `error`, when it does not parse.
bool decode_message(const Message& message, Record& record, std::string& error);

// ---------------------------------------------------------------- messages sent

// The firmware version reply. `version` is the text as shown, "2.15" or with a fourth
// character "2.15s": its characters go out as d[2], d[1], d[0] and d[3].
Message firmware_version_message(const std::string& version, bool second_board);
Message event_message(uint8_t event);
Message accessory_answer(uint8_t accessory, bool present);
Message error_message(uint8_t number, const std::string& text);
Message trigger_message(bool start);

struct IrResult {
    uint32_t r_ohm = 0;
    uint32_t rc_us = 0;
    uint8_t to_compensate = 0;
    uint32_t ucr_ohm = 0;
    uint8_t cap_index = 0;
};
Message ir_result_message(const IrResult& result);

// Samples a packet of each layout can carry (the message is at most 1024 bytes).
constexpr size_t k_max_samples_16 = (1023 - 8) / 2;
constexpr size_t k_max_samples_16_dual = (1023 - 14) / 4;
constexpr size_t k_max_samples_24 = (1023 - 7) / 3;
constexpr size_t k_max_samples_24_dual = (1023 - 13) / 6;

// A data packet of the 16-bit layout: the running index of its first sample, the count,
// the samples, and for two-channel techniques six bytes and the second channel's samples.
Message data_packet_16(uint16_t first_index, const std::vector<int32_t>& ch1,
                       const std::vector<int32_t>* ch2);
// A data packet of the 24-bit layout: the packet's sequence number, the count, the
// samples, and for the multi-channel technique four bytes, the second count and the second
// channel's samples.
Message data_packet_24(uint16_t sequence, const std::vector<int32_t>& ch1,
                       const std::vector<int32_t>* ch2);

// Reads a data packet back (for tests and tools): false when the message is not a data
// packet of that layout or is too short for the counts it states.
struct DataPacket {
    uint16_t index = 0; // 16-bit layout: first sample's index; 24-bit: sequence number
    std::vector<int32_t> ch1;
    std::vector<int32_t> ch2;
};
bool parse_data_packet_16(const Message& message, bool two_channels, DataPacket& packet);
bool parse_data_packet_24(const Message& message, bool two_channels, DataPacket& packet);

} // namespace sim

#endif
