/*
 * Turns times, potentials, gains and filter or full-scale indices into the instrument's byte
 * encodings and writes them little-endian into a Link_Buf. The Put_ functions write at a
 * caller-given position after checking that the whole field fits in the 1024 bytes. Segment_Writer
 * places 13-byte segments after the 10-byte waveform head, taking its position from how many
 * segments it has written. Record_Writer appends fields from byte 0, moves on only when a write
 * succeeds, and remembers the first failure so that finish() sets Link_Len to 0. Construct the
 * Record_Writer first (it sets the code and clears the length), then chain the fields, then call
 * finish.
 */
#include "instrument/record_encoding.h"

#include "records/golb_var.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace instrument {

namespace {

// Entry i is m × 10^e Hz, so {1, -1} is 0.1 Hz and {10, 3} is 10 kHz, rising with the index.
constexpr std::array<Byte_Pair, Filter_Count> k_filter_pairs = {
    {{1, -1}, {1, 0}, {10, 0}, {100, 0}, {1, 3}, {10, 3}}};

// Entry i is m × 10^e A, falling with the index from {100, -3} (100 mA) to {1, -9} (1 nA).
constexpr std::array<Byte_Pair, Full_Scale_Count> k_full_scale_pairs = {
    {{100, -3}, {10, -3}, {1, -3}, {100, -6}, {10, -6}, {1, -6}, {100, -9}, {10, -9}, {1, -9}}};

// Rounds half to even and keeps the result inside 32 bits (a NaN gives 0), so a time far
// beyond what the instrument can time still converts without undefined behaviour.
int32_t round_to_i32(double value) {
    if (std::isnan(value)) return 0;
    const double r = std::nearbyint(value);
    if (r >= 2147483647.0) return 2147483647;
    if (r <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(r);
}

bool fits(int pos, int size) {
    // The test is written as pos ≤ size − length rather than pos + length ≤ size, so a huge pos
    // cannot overflow. For example, pos 1019 with 5 bytes ends at 1023 and fits, but pos 1020 does
    // not.
    return pos >= 0 && size >= 0 && pos <= Link_Buf_Size - size;
}

// Adapts golb's out-parameter rules to a Time_Pair; the exponent is narrowed to 8 bits.
Time_Pair from_mant(double seconds, void (*rule)(double, int32_t&, int16_t&)) {
    int32_t m = 0;
    int16_t e = 0;
    rule(seconds, m, e);
    return {m, static_cast<int8_t>(e)};
}

} // namespace

uint16_t Twos16(int32_t magnitude) {
    // Masking the magnitude first and the result again makes magnitude 0 give 0 rather than 65536.
    // Magnitude 5 gives 65531 (0xFFFB).
    return static_cast<uint16_t>((65536u - (static_cast<uint32_t>(magnitude) & 0xFFFFu)) & 0xFFFFu);
}

uint8_t Twos8(int32_t magnitude) {
    return static_cast<uint8_t>((256u - (static_cast<uint32_t>(magnitude) & 0xFFu)) & 0xFFu);
}

uint16_t E_Word(int32_t e_mv) {
    // For a negative potential the magnitude of E × 10 negated in 16 bits, which is the
    // low 16 bits of E × 10.
    const int64_t tenths = static_cast<int64_t>(e_mv) * 10;
    // Example: −250 mV gives −2500, whose low 16 bits are 63036 (0xF63C).
    return static_cast<uint16_t>(static_cast<uint64_t>(tenths) & 0xFFFFu);
}

Time_Pair T16(double seconds) {
    // NaN is replaced by 0 before the golb rule sees it.
    if (std::isnan(seconds)) seconds = 0;
    return from_mant(seconds, golb::Val_to_Mant_16Bit);
}

Time_Pair T20(double seconds) {
    if (std::isnan(seconds)) seconds = 0;
    return from_mant(seconds, golb::Val_to_Mant_20Bit);
}

// Trace for TB (floor −3) at 0.5 s: the factor is 10^−exponent, m is 0 down to exponent 0 and
// reaches 500 at −3, where the floor stops it, giving (500, −3). At 100 s, exponent −2 gives m =
// 10000 > 3200, giving (10000, −2). TA at 0.5 s continues to (5000, −4).
void Encode_Mantissa_Exponent(int kind, int32_t& mantissa, int16_t& exponent, double seconds) {
    int floor = 0;
    if (kind == 1)
        floor = -6;
    else if (kind == 2)
        floor = -3;
    else {
        mantissa = 0;
        exponent = 0;
        return;
    }
    exponent = 8;
    double factor = 1e-8;
    for (;;) {
        mantissa = round_to_i32(factor * seconds);
        // The test follows the rounding, so the result is the first mantissa above 3200, or the
        // floor value. Zero or negative times always run down to the floor.
        if (mantissa > 3200 || exponent == floor) return;
        factor *= 10;
        --exponent;
    }
}

Time_Pair TA(double seconds) {
    int32_t m = 0;
    int16_t e = 0;
    Encode_Mantissa_Exponent(1, m, e, seconds);
    return {m, static_cast<int8_t>(e)};
}

Time_Pair TB(double seconds) {
    int32_t m = 0;
    int16_t e = 0;
    Encode_Mantissa_Exponent(2, m, e, seconds);
    return {m, static_cast<int8_t>(e)};
}

Time_Pair Integer_Time_Pair(int32_t seconds) {
    return {seconds, 0};
}

Time_Pair Wide_Time_Pair(int64_t mantissa, int exponent) {
    constexpr int64_t top = 2147483647;
    constexpr int64_t bottom = -top - 1;
    // Example: 5,000,000,005 at −6 becomes 500,000,000 at −5, because the tie with an even
    // quotient stays.
    while ((mantissa > top || mantissa < bottom) && exponent < 127) {
        int64_t q = mantissa / 10;
        const int64_t r = std::llabs(mantissa % 10);
        // Division truncates toward zero, so rounding away from zero adds −1 or +1 by the sign of
        // the mantissa.
        if (r > 5 || (r == 5 && q % 2 != 0)) q += mantissa < 0 ? -1 : 1;
        mantissa = q;
        ++exponent;
    }
    // The clamp changes the mantissa only when the loop stopped at exponent 127.
    mantissa = std::clamp(mantissa, bottom, top);
    exponent = std::clamp(exponent, -128, 127);
    return {static_cast<int32_t>(mantissa), static_cast<int8_t>(exponent)};
}

Byte_Pair Filter_Pair(int index) {
    // An index outside the table falls back to entry 0 instead of failing.
    if (index < 0 || index >= Filter_Count) index = 0;
    return k_filter_pairs[static_cast<size_t>(index)];
}

Byte_Pair Full_Scale_Pair(int index) {
    if (index < 0 || index >= Full_Scale_Count) index = 0;
    return k_full_scale_pairs[static_cast<size_t>(index)];
}

// ---- writers at a position -------------------------------------------------------------

bool Put_Byte(Link_Buf& buf, int pos, int32_t value) {
    if (!fits(pos, 1)) return false;
    buf.Bytes[static_cast<size_t>(pos)] =
        static_cast<uint8_t>(static_cast<uint32_t>(value) & 0xFFu);
    return true;
}

bool Put_Signed_Byte(Link_Buf& buf, int pos, int32_t value) {
    if (!fits(pos, 1)) return false;
    // Twos8 of the magnitude of a negative value is its low byte.
    buf.Bytes[static_cast<size_t>(pos)] =
        static_cast<uint8_t>(static_cast<uint32_t>(value) & 0xFFu);
    return true;
}

bool Put_Word(Link_Buf& buf, int pos, int32_t value) {
    // The low byte goes first: 400 is written as 0x90, 0x01.
    if (!fits(pos, 2)) return false;
    const auto v = static_cast<uint32_t>(value);
    buf.Bytes[static_cast<size_t>(pos)] = static_cast<uint8_t>(v & 0xFFu);
    buf.Bytes[static_cast<size_t>(pos + 1)] = static_cast<uint8_t>((v >> 8) & 0xFFu);
    return true;
}

bool Put_E_Word(Link_Buf& buf, int pos, int32_t e_mv) {
    return Put_Word(buf, pos, E_Word(e_mv));
}

bool Put_LE32(Link_Buf& buf, int pos, int64_t value) {
    if (!fits(pos, 4)) return false;
    // Taking int64 lets both negative mantissas and values up to 2^32 − 1 give their low 32 bits;
    // −1 is written as FF FF FF FF.
    const auto v = static_cast<uint64_t>(value);
    for (int i = 0; i < 4; ++i)
        buf.Bytes[static_cast<size_t>(pos + i)] = static_cast<uint8_t>((v >> (8 * i)) & 0xFFu);
    return true;
}

bool Put_Scaled16(Link_Buf& buf, int pos, int64_t count) {
    if (!fits(pos, 3)) return false;
    int decade = 0;
    // Example: 1,000,000 becomes 100,001 with decade 1, then 10,001 with decade 2. The count
    // 65,536 becomes 6,554 with decade 1.
    if (count > 65535) {
        count = count / 10 + 1;
        decade = 1;
    }
    if (count > 65535) {
        count = count / 10 + 1;
        decade = 2;
    }
    // The inner results are ignored because the 3-byte check above already covers both writes.
    Put_Word(buf, pos, static_cast<int32_t>(count & 0xFFFF));
    Put_Byte(buf, pos + 2, decade);
    return true;
}

bool Put_Time_Pair(Link_Buf& buf, int pos, Time_Pair pair) {
    if (!fits(pos, 5)) return false;
    // The mantissa takes bytes pos to pos + 3 and the exponent byte takes pos + 4.
    Put_LE32(buf, pos, pair.M);
    Put_Signed_Byte(buf, pos + 4, pair.E);
    return true;
}

bool Put_Byte_Pair(Link_Buf& buf, int pos, Byte_Pair pair) {
    if (!fits(pos, 2)) return false;
    Put_Byte(buf, pos, pair.M);
    Put_Signed_Byte(buf, pos + 1, pair.E);
    return true;
}

bool Put_Gain_Bytes(Link_Buf& buf, int pos, const Gain_Filter_Cap& gain, bool with_gain3) {
    if (!fits(pos, with_gain3 ? 3 : 2)) return false;
    Put_Byte(buf, pos, gain.Gain1);
    // Gain2 is always sent negative: 3 and −3 both give −3, the byte 0xFD.
    Put_Signed_Byte(buf, pos + 1, -std::abs(static_cast<int32_t>(gain.Gain2)));
    if (with_gain3) Put_Byte(buf, pos + 2, gain.Gain3);
    return true;
}

// ---- waveform segments -------------------------------------------------------------------

bool Segment_Writer::Put_Segment(uint16_t level, Time_Pair duration, Time_Pair step, uint8_t flag) {
    // The position comes from count_, so a refused segment does not advance it. Once ok_ is false,
    // later segments are refused even if they would fit. The third segment (count 2) takes bytes
    // 36 to 48.
    const int p = Wave_Head_Size + Position();
    if (!ok_ || !fits(p, Segment_Size)) {
        ok_ = false;
        return false;
    }
    Put_Word(buf_, p, level);
    Put_Time_Pair(buf_, p + 2, duration);
    Put_Time_Pair(buf_, p + 7, step);
    Put_Byte(buf_, p + 12, flag);
    ++count_;
    return true;
}

bool Segment_Writer::Put_Sweep_Segment(int32_t a_mv, int32_t b_mv, int32_t dt_mant,
                                       int16_t dt_exp) {
    // The span is counted in 0.1 mV steps. From −200 to 600 mV it is 8000, so dt_mant 100 gives a
    // duration mantissa of 800,000 at dt_exp.
    const int64_t span = std::llabs(static_cast<int64_t>(a_mv) - b_mv) * 10;
    const int64_t duration = static_cast<int64_t>(dt_mant) * span;
    const auto e = static_cast<int8_t>(dt_exp);
    return Put_Segment(E_Word(a_mv), Wide_Time_Pair(duration, dt_exp), {dt_mant, e}, 0);
}

bool Segment_Writer::Put_Step_Segment(int32_t e_mv, double seconds) {
    // The same TB pair serves as the duration and the step time.
    const Time_Pair t = TB(seconds);
    return Put_Segment(E_Word(e_mv), t, t, 0);
}

int Segment_Writer::Max_Segments(int extra) {
    // With extra 0: (1024 − 10) / 13 = 78 segments, which end exactly at byte 1023.
    return (Link_Buf_Size - Wave_Head_Size - extra) / Segment_Size;
}

// ---- appending writer ----------------------------------------------------------------------

Record_Writer::Record_Writer(Link_Buf& buf, int32_t link_code) : buf_(buf) {
    // The length is cleared so that a record abandoned before finish() is posted with length 0.
    buf_.Link_Code = link_code;
    buf_.Link_Len = 0;
}

template <typename Put> Record_Writer& Record_Writer::put(int size, Put put_field) {
    // The short-circuit keeps a failed writer from writing again, and pos_ moves only after a
    // write that succeeded.
    if (ok_ && put_field()) {
        pos_ += size;
    } else {
        ok_ = false;
    }
    return *this;
}

Record_Writer& Record_Writer::byte(int32_t value) {
    return put(1, [&] { return Put_Byte(buf_, pos_, value); });
}

Record_Writer& Record_Writer::bytes(std::initializer_list<int> values) {
    // A cut-off partway through leaves the earlier bytes written; the writer then reports false.
    for (int v : values)
        byte(v);
    return *this;
}

Record_Writer& Record_Writer::signed_byte(int32_t value) {
    return put(1, [&] { return Put_Signed_Byte(buf_, pos_, value); });
}

Record_Writer& Record_Writer::word(int32_t value) {
    return put(2, [&] { return Put_Word(buf_, pos_, value); });
}

Record_Writer& Record_Writer::e_word(int32_t e_mv) {
    return put(2, [&] { return Put_E_Word(buf_, pos_, e_mv); });
}

Record_Writer& Record_Writer::le32(int64_t value) {
    return put(4, [&] { return Put_LE32(buf_, pos_, value); });
}

Record_Writer& Record_Writer::scaled16(int64_t count) {
    return put(3, [&] { return Put_Scaled16(buf_, pos_, count); });
}

Record_Writer& Record_Writer::time_pair(Time_Pair pair) {
    return put(5, [&] { return Put_Time_Pair(buf_, pos_, pair); });
}

Record_Writer& Record_Writer::byte_pair(Byte_Pair pair) {
    return put(2, [&] { return Put_Byte_Pair(buf_, pos_, pair); });
}

Record_Writer& Record_Writer::gain_bytes(const Gain_Filter_Cap& gain, bool with_gain3) {
    return put(with_gain3 ? 3 : 2, [&] { return Put_Gain_Bytes(buf_, pos_, gain, with_gain3); });
}

Record_Writer& Record_Writer::seek(int pos) {
    // pos 1024 is accepted as the end, but any field written there fails its bound check.
    if (pos < 0 || pos > Link_Buf_Size)
        ok_ = false;
    else
        pos_ = pos;
    return *this;
}

bool Record_Writer::finish() {
    // After a backward seek this is the seek position, not the furthest byte written.
    buf_.Link_Len = ok_ ? pos_ : 0;
    return ok_;
}

bool Record_Writer::finish(int length) {
    // The length is not compared with the position; bytes between them keep whatever the buffer
    // already held.
    if (length < 0 || length > Link_Buf_Size) ok_ = false;
    buf_.Link_Len = ok_ ? length : 0;
    return ok_;
}

} // namespace instrument
