// The instrument command record and the encodings of its fields.
//
// A record is a link command code, a length and up to 1024 bytes. Multi-byte fields are
// little-endian. Potentials travel as 16-bit words in units of 0.1 mV; times as a 32-bit
// mantissa with a signed decimal-exponent byte (a "time pair"); gains, filters and full
// scales as small byte pairs.
//
// Every writer checks the buffer's bound: a field that would end past byte 1023 is not
// written and the writer reports false, so a record that does not fit is refused instead of
// running past the buffer.
#pragma once

#include "records/exp_records.h"

#include <array>
#include <cstdint>
#include <initializer_list>

namespace instrument {

constexpr int Link_Buf_Size = 1024;

// One instrument command record, or one message pulled from the link library.
struct Link_Buf {
    int32_t Link_Code = 0; // the link command code; posted as 16 bits
    int32_t Link_Len = 0;  // the number of record bytes; posted as 16 bits
    std::array<uint8_t, Link_Buf_Size> Bytes{};

    uint8_t& operator[](int i) { return Bytes.at(static_cast<size_t>(i)); }
    uint8_t operator[](int i) const { return Bytes.at(static_cast<size_t>(i)); }
};

// ---- plain values ----------------------------------------------------------------------

// The 16-bit two's complement of −magnitude (magnitude ≥ 0): (65536 − magnitude) mod 65536.
uint16_t Twos16(int32_t magnitude);
// The 8-bit two's complement of −magnitude.
uint8_t Twos8(int32_t magnitude);
// The potential word of e_mv: e_mv × 10 (units of 0.1 mV) as a 16-bit two's-complement value.
uint16_t E_Word(int32_t e_mv);

// t ≈ M × 10^E seconds.
struct Time_Pair {
    int32_t M = 0;
    int8_t E = 0;
    bool operator==(const Time_Pair& o) const { return M == o.M && E == o.E; }
};

// T16 and T20: the exponent starts at −6 and goes up while the mantissa would reach the
// bound (65535, 1048575) and the exponent is below 0; a mantissa of 0 gets the exponent 0.
Time_Pair T16(double seconds);
Time_Pair T20(double seconds);
// TA and TB: the exponent starts at 8 and goes down until the mantissa is above 3200 or
// the floor is reached (−6 for TA, −3 for TB).
Time_Pair TA(double seconds);
Time_Pair TB(double seconds);
// A whole number of seconds with the exponent 0.
Time_Pair Integer_Time_Pair(int32_t seconds);
// mantissa × 10^exponent for a mantissa computed wider than the field: while it is outside
// the 32-bit range it is divided by 10 (rounded, halves to even) and the exponent goes up by
// 1, so the time stays right and only loses digits.
Time_Pair Wide_Time_Pair(int64_t mantissa, int exponent);
// The TA (kind 1) and TB (kind 2) rules with the mantissa rounded at every step. Any other
// kind gives (0, 0).
void Encode_Mantissa_Exponent(int kind, int32_t& mantissa, int16_t& exponent, double seconds);

// A byte and a signed exponent byte: m × 10^e.
struct Byte_Pair {
    uint8_t M = 0;
    int8_t E = 0;
    bool operator==(const Byte_Pair& o) const { return M == o.M && E == o.E; }
};

constexpr int Filter_Count = 6;     // 0.1 Hz … 10 kHz
constexpr int Full_Scale_Count = 9; // 100 mA … 1 nA
// The filter pair of index 0..5 (m × 10^e Hz). An index outside the table gives entry 0.
Byte_Pair Filter_Pair(int index);
// The full-scale pair of index 0..8 (m × 10^e A). An index outside the table gives entry 0.
Byte_Pair Full_Scale_Pair(int index);

// ---- writers at a given byte position --------------------------------------------------
// Each writes its bytes at pos … and returns false (writing nothing) when they would not
// all fit in 0..1023.

bool Put_Byte(Link_Buf& buf, int pos, int32_t value);        // the low byte
bool Put_Signed_Byte(Link_Buf& buf, int pos, int32_t value); // 8-bit two's complement
bool Put_Word(Link_Buf& buf, int pos, int32_t value);        // the low 16 bits
bool Put_E_Word(Link_Buf& buf, int pos, int32_t e_mv);       // the potential word
bool Put_LE32(Link_Buf& buf, int pos, int64_t value);        // the low 32 bits
// A 16-bit count and a decade byte: above 65535 the count becomes trunc(N / 10) + 1 with
// decade 1, and once more with decade 2 if it is still above 65535.
bool Put_Scaled16(Link_Buf& buf, int pos, int64_t count);
bool Put_Time_Pair(Link_Buf& buf, int pos, Time_Pair pair); // 5 bytes
bool Put_Byte_Pair(Link_Buf& buf, int pos, Byte_Pair pair); // 2 bytes
// Gain1 as a byte, −|Gain2| as a signed byte, and with with_gain3 Gain3 as a byte.
bool Put_Gain_Bytes(Link_Buf& buf, int pos, const Gain_Filter_Cap& gain, bool with_gain3);

// ---- waveform segments -------------------------------------------------------------------

constexpr int Wave_Head_Size = 10; // a waveform record's bytes before its first segment
constexpr int Segment_Size = 13;

// Writes waveform segments one after the other from byte 10 on. A segment that would end
// past the buffer is refused: the writer reports false and remembers it, so a waveform with
// more segments than fit is never written past the buffer.
class Segment_Writer {
public:
    explicit Segment_Writer(Link_Buf& buf) : buf_(buf) {}

    // The sweep from a_mv to b_mv: level = potential word of A; duration = dt_mant × |A − B|
    // × 10 at the exponent dt_exp, computed wide (a slow sweep over a wide range passes 32
    // bits) and sent as Wide_Time_Pair gives it; step time = dt_mant with dt_exp; flag 0.
    bool Put_Sweep_Segment(int32_t a_mv, int32_t b_mv, int32_t dt_mant, int16_t dt_exp);
    // The step at e_mv lasting `seconds`: level = potential word of E; duration = step
    // time = TB of seconds; flag 0.
    bool Put_Step_Segment(int32_t e_mv, double seconds);
    // A segment given field by field (level word, the two time pairs, the flag byte).
    bool Put_Segment(uint16_t level, Time_Pair duration, Time_Pair step, uint8_t flag);

    int Segments() const { return count_; }
    // The running position p: the next segment goes to bytes p + 10 … p + 22.
    int Position() const { return count_ * Segment_Size; }
    // Every segment asked for was written.
    bool Ok() const { return ok_; }
    // The largest number of segments that fit a record posted with `extra` bytes after them.
    static int Max_Segments(int extra = 0);

private:
    Link_Buf& buf_;
    int count_ = 0;
    bool ok_ = true;
};

// ---- appending writer ----------------------------------------------------------------------

// Builds a record from byte 0 on, field after field, with the code set at the start:
//   Record_Writer w(buf, 48);
//   w.bytes({49, 96, 6}).word(400);
//   return w.finish();
// A field that does not fit marks the record as cut off; finish() then reports false.
class Record_Writer {
public:
    Record_Writer(Link_Buf& buf, int32_t link_code);

    Record_Writer& byte(int32_t value);
    Record_Writer& bytes(std::initializer_list<int> values);
    Record_Writer& signed_byte(int32_t value);
    Record_Writer& word(int32_t value);
    Record_Writer& e_word(int32_t e_mv);
    Record_Writer& le32(int64_t value);
    Record_Writer& scaled16(int64_t count);
    Record_Writer& time_pair(Time_Pair pair);
    Record_Writer& byte_pair(Byte_Pair pair);
    Record_Writer& gain_bytes(const Gain_Filter_Cap& gain, bool with_gain3);
    Record_Writer& filter_pair(int filter_index) { return byte_pair(Filter_Pair(filter_index)); }
    Record_Writer& full_scale_pair(int fs_index) { return byte_pair(Full_Scale_Pair(fs_index)); }
    // Continues at another position (a record that fills fields out of order).
    Record_Writer& seek(int pos);

    int position() const { return pos_; }
    bool ok() const { return ok_; }
    // Link_Len := the position reached. False when a field was cut off.
    bool finish();
    // Link_Len := length (a record posted longer than the bytes it fills). False when a
    // field was cut off or the length is outside 0..1024.
    bool finish(int length);

private:
    template <typename Put> Record_Writer& put(int size, Put put);

    Link_Buf& buf_;
    int pos_ = 0;
    bool ok_ = true;
};

} // namespace instrument
