/*
 * Tests the record encoders: the time-pair rules that turn seconds into a 32-bit mantissa and a
 * decimal exponent, the field writers that put little-endian and two's-complement bytes into a
 * Link_Buf, the Segment_Writer that lays out 13-byte waveform segments, and the Record_Writer that
 * appends fields and then posts the record's code and length. Each test uses its own Link_Buf and
 * compares the bytes read back through bytes_of.
 */
#include "instrument/record_encoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace instrument;

namespace {

// Copies count bytes starting at from into a vector of ints, so a run of bytes can be compared
// with one expected list.
std::vector<int> bytes_of(const Link_Buf& buf, int from, int count) {
    std::vector<int> out;
    for (int i = from; i < from + count; ++i)
        out.push_back(buf[i]);
    return out;
}

} // namespace

// ---- time pairs -------------------------------------------------------------------------

struct Time_Case {
    // The rule's name for messages and test names, the encoder under test, its input in seconds,
    // and the expected mantissa and exponent.
    const char* rule;
    Time_Pair (*encode)(double);
    double seconds;
    int32_t m;
    int e;
};

// Lets gtest print a case as, for example, TB(2).
void PrintTo(const Time_Case& c, std::ostream* os) {
    *os << c.rule << "(" << c.seconds << ")";
}

class Time_Pairs : public testing::TestWithParam<Time_Case> {};

TEST_P(Time_Pairs, MantissaAndExponent) {
    const Time_Case& c = GetParam();
    const Time_Pair p = c.encode(c.seconds);
    EXPECT_EQ(p.M, c.m) << c.rule << " of " << c.seconds;
    EXPECT_EQ(p.E, c.e) << c.rule << " of " << c.seconds;
}

// Worked T16 case: 2.0 s gives 2000000 at −6 and 200000 at −5, both above 65535, so it stops at −4
// with 20000. Worked TA case: 0.5 s gives 500 at −3, not above 3200, but 5000 at −4, so the
// exponent is −4.
INSTANTIATE_TEST_SUITE_P(
    Rules, Time_Pairs,
    testing::Values(
        // T16: up from −6 while the mantissa would reach 65535; a zero mantissa gets e 0.
        Time_Case{"T16", T16, 0.005, 5000, -6}, Time_Case{"T16", T16, 2.0, 20000, -4},
        Time_Case{"T16", T16, 0.0, 0, 0}, Time_Case{"T16", T16, 1.0 / 30, 33333, -6},
        Time_Case{"T16", T16, 0.15, 15000, -5}, Time_Case{"T16", T16, 0.0655349, 65535, -6},
        Time_Case{"T16", T16, 1e6, 1000000, 0}, // e reached 0: the mantissa may pass the bound
        // T20: the same with 1048575.
        Time_Case{"T20", T20, 16.015, 160150, -4}, Time_Case{"T20", T20, 0.149, 149000, -6},
        Time_Case{"T20", T20, 0.0, 0, 0},
        // TA: down from 8 until the mantissa is above 3200, floor −6.
        Time_Case{"TA", TA, 0.5, 5000, -4}, Time_Case{"TA", TA, 0.0001, 100, -6},
        Time_Case{"TA", TA, 0.0, 0, -6}, Time_Case{"TA", TA, 1e12, 10000, 8},
        // TB: the same with the floor −3; 0 is not special-cased.
        Time_Case{"TB", TB, 2.0, 2000, -3}, Time_Case{"TB", TB, 100.0, 10000, -2},
        Time_Case{"TB", TB, 0.0, 0, -3}, Time_Case{"TB", TB, 40.0, 4000, -2},
        // Halves go to the even neighbour.
        Time_Case{"TB", TB, 0.0025, 2, -3}, Time_Case{"TB", TB, 0.0035, 4, -3},
        Time_Case{"T16", T16, 2.5e-6, 2, -6}, Time_Case{"T16", T16, 3.5e-6, 4, -6}),
    [](const testing::TestParamInfo<Time_Case>& info) {
        // Appends the index because several cases share a rule, and test names must differ.
        return std::string(info.param.rule) + "_" + std::to_string(info.index);
    });

// For 0.0001 s, kind 1 matches TA and kind 2 matches TB (TB's floor of −3 leaves 0.1, which rounds
// to 0). Kind 7 yields (0, 0). The −1 starting values show that each call overwrites both outputs.
TEST(Time_Pair_Rules, EncodeMantissaExponentKinds) {
    int32_t m = -1;
    int16_t e = -1;
    Encode_Mantissa_Exponent(1, m, e, 0.0001);
    EXPECT_EQ(m, 100);
    EXPECT_EQ(e, -6);
    Encode_Mantissa_Exponent(2, m, e, 0.0001);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(e, -3);
    Encode_Mantissa_Exponent(7, m, e, 5.0);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(e, 0);
}

// A mantissa past the int32 range saturates at 2147483647, and NaN encodes as 0.
TEST(Time_Pair_Rules, ValuesBeyondThirtyTwoBitsStayDefined) {
    EXPECT_EQ(T16(1e12).M, 2147483647);
    EXPECT_EQ(TA(1e30).M, 2147483647);
    EXPECT_EQ(TB(std::numeric_limits<double>::quiet_NaN()).M, 0);
}

// ---- fields -----------------------------------------------------------------------------

TEST(Fields, PotentialWordIsTenthsOfMillivoltsInTwosComplement) {
    struct Case {
        int32_t mv;
        int lo, hi;
    };
    // Each case gives millivolts and the expected low and high bytes: −800 mV is −8000 tenths,
    // which is 0xE0C0, so 192 then 224.
    for (const Case& c : {Case{-800, 192, 224}, Case{-200, 48, 248}, Case{150, 220, 5},
                          Case{0, 0, 0}, Case{3275, 238, 127}, Case{-3275, 18, 128}}) {
        Link_Buf buf;
        ASSERT_TRUE(Put_E_Word(buf, 3, c.mv));
        EXPECT_EQ(bytes_of(buf, 3, 2), (std::vector<int>{c.lo, c.hi})) << c.mv << " mV";
    }
    // Twos16 and Twos8 take a magnitude and give the bit pattern of its negative: 7 gives 256 − 7
    // = 249.
    EXPECT_EQ(Twos16(8000), 0xE0C0);
    EXPECT_EQ(Twos16(0), 0);
    EXPECT_EQ(Twos8(7), 249);
}

TEST(Fields, SignedWordAndThirtyTwoBitBytes) {
    Link_Buf buf;
    Put_Signed_Byte(buf, 0, -7);
    Put_Signed_Byte(buf, 1, 100);
    Put_Word(buf, 2, -250);
    Put_LE32(buf, 4, 400000);
    Put_LE32(buf, 8, -1);
    // −250 is 0xFF06, low byte first; 400000 is 0x00061A80.
    EXPECT_EQ(bytes_of(buf, 0, 12),
              (std::vector<int>{249, 100, 6, 255, 128, 26, 6, 0, 255, 255, 255, 255}));
}

TEST(Fields, ScaledCount) {
    struct Case {
        int64_t n;
        std::vector<int> bytes;
    };
    // Counts up to 65535 go out as a word with scale byte 0. Above that, the word is divided by
    // ten per scale step, cut down, and then has one added: 65536 gives 6554 at 1, and 70000 gives
    // 7001 at 1.
    for (const Case& c :
         {Case{801, {33, 3, 0}}, Case{65535, {255, 255, 0}}, Case{65536, {154, 25, 1}},
          Case{70000, {89, 27, 1}}, Case{700000, {89, 27, 2}}}) {
        Link_Buf buf;
        ASSERT_TRUE(Put_Scaled16(buf, 0, c.n));
        EXPECT_EQ(bytes_of(buf, 0, 3), c.bytes) << c.n;
    }
}

TEST(Fields, GainFilterAndFullScalePairs) {
    Gain_Filter_Cap g;
    g.Gain1 = 10;
    g.Gain2 = -7;
    g.Gain3 = 1;
    Link_Buf buf;
    ASSERT_TRUE(Put_Gain_Bytes(buf, 0, g, true));
    g.Gain2 = 4; // the sign of Gain2 is not trusted: the byte is always −|Gain2|
    ASSERT_TRUE(Put_Gain_Bytes(buf, 3, g, false));
    EXPECT_EQ(bytes_of(buf, 0, 5), (std::vector<int>{10, 249, 1, 10, 252}));

    const std::vector<Byte_Pair> filters = {{1, -1}, {1, 0}, {10, 0}, {100, 0}, {1, 3}, {10, 3}};
    for (int i = 0; i < Filter_Count; ++i)
        EXPECT_EQ(Filter_Pair(i), filters[static_cast<size_t>(i)]);
    const std::vector<Byte_Pair> scales = {{100, -3}, {10, -3},  {1, -3},  {100, -6}, {10, -6},
                                           {1, -6},   {100, -9}, {10, -9}, {1, -9}};
    for (int i = 0; i < Full_Scale_Count; ++i)
        EXPECT_EQ(Full_Scale_Pair(i), scales[static_cast<size_t>(i)]);
    // An index outside either table falls back to entry 0.
    EXPECT_EQ(Filter_Pair(6), filters[0]);
    EXPECT_EQ(Full_Scale_Pair(-1), scales[0]);

    Put_Byte_Pair(buf, 0, Filter_Pair(5));
    Put_Byte_Pair(buf, 2, Full_Scale_Pair(8));
    // The second value is written as a signed byte, so −9 becomes 247.
    EXPECT_EQ(bytes_of(buf, 0, 4), (std::vector<int>{10, 3, 1, 247}));
}

// Link_Buf holds 1024 bytes. A write that would reach byte 1024, or start below 0, returns false;
// bytes 1019 to 1021 staying 0 show that a refused write leaves the buffer alone.
TEST(Fields, WritersRefuseToPassTheBuffer) {
    Link_Buf buf;
    EXPECT_TRUE(Put_Word(buf, 1022, 0x0102));
    EXPECT_FALSE(Put_Word(buf, 1023, 0x0304));
    EXPECT_FALSE(Put_LE32(buf, 1021, -1));
    EXPECT_FALSE(Put_Time_Pair(buf, 1020, {1, 1}));
    EXPECT_FALSE(Put_Byte(buf, -1, 5));
    EXPECT_FALSE(Put_Byte(buf, 1024, 5));
    EXPECT_EQ(bytes_of(buf, 1019, 5), (std::vector<int>{0, 0, 0, 2, 1}));
}

// ---- waveform segments --------------------------------------------------------------------

TEST(Segments, SweepAndStepLayout) {
    Link_Buf buf;
    Segment_Writer seg(buf);
    ASSERT_TRUE(seg.Put_Sweep_Segment(0, -800, 50, -6));
    ASSERT_TRUE(seg.Put_Step_Segment(-200, 2.0));
    EXPECT_EQ(seg.Segments(), 2);
    // Position counts only segment bytes (2 × 13). The segments start at byte 10, and each one is
    // a level word, two 5-byte time pairs and a flag byte.
    EXPECT_EQ(seg.Position(), 26);
    // Level 0; duration 50 × 8000 = 400000 at −6; step 50 at −6; flag 0.
    EXPECT_EQ(bytes_of(buf, 10, 13),
              (std::vector<int>{0, 0, 128, 26, 6, 0, 250, 50, 0, 0, 0, 250, 0}));
    // Level −2000; both pairs TB of 2 s = (2000, −3).
    EXPECT_EQ(bytes_of(buf, 23, 13),
              (std::vector<int>{48, 248, 208, 7, 0, 0, 253, 208, 7, 0, 0, 253, 0}));
}

TEST(Segments, AWaveTooLongForTheBufferIsRefused) {
    Link_Buf buf;
    Segment_Writer seg(buf);
    const int max = Segment_Writer::Max_Segments();
    // (1024 − 10) / 13 is exactly 78; with 4 spare bytes, 1010 / 13 leaves 77.
    EXPECT_EQ(max, 78);
    for (int i = 0; i < max; ++i)
        ASSERT_TRUE(seg.Put_Sweep_Segment(0, 100, 1, -6)) << i;
    // A refused segment clears Ok() and is not counted.
    EXPECT_FALSE(seg.Put_Sweep_Segment(0, 100, 1, -6));
    EXPECT_FALSE(seg.Ok());
    EXPECT_EQ(seg.Segments(), max);
    // A wave posted with 4 bytes after its segments fits one segment fewer.
    EXPECT_EQ(Segment_Writer::Max_Segments(4), 77);
}

// ---- appending writer ----------------------------------------------------------------------

TEST(Record_Writer, AppendsFieldsAndSetsTheLength) {
    Link_Buf buf;
    Record_Writer w(buf, 48);
    // Each call returns the writer, so the calls chain. The byte count is 3 + 3 + 3 + 2 + 5 + 1 =
    // 17, with the exponent −6 written as 250.
    w.bytes({55, 11, 12}).scaled16(801).bytes({16, 1, 0}).word(1).time_pair({500, -6}).byte(1);
    ASSERT_TRUE(w.finish());
    EXPECT_EQ(buf.Link_Code, 48);
    EXPECT_EQ(buf.Link_Len, 17);
    EXPECT_EQ(bytes_of(buf, 0, 17),
              (std::vector<int>{55, 11, 12, 33, 3, 0, 16, 1, 0, 1, 0, 244, 1, 0, 0, 250, 1}));
}

TEST(Record_Writer, ACutOffRecordIsNotFinished) {
    Link_Buf buf;
    Record_Writer w(buf, 48);
    // The word fills bytes 1022 and 1023 exactly; the next byte would be byte 1024.
    w.seek(1022).word(7);
    EXPECT_TRUE(w.ok());
    w.byte(1);
    EXPECT_FALSE(w.ok());
    // Once a write fails, the writer stays failed, finish refuses, and no length is posted.
    EXPECT_FALSE(w.finish());
    EXPECT_EQ(buf.Link_Len, 0);

    Link_Buf other;
    Record_Writer v(other, 48);
    v.bytes({51, 1, 2});
    EXPECT_TRUE(v.finish(7)); // posted longer than it fills
    EXPECT_EQ(other.Link_Len, 7);
    // A posted length past the buffer's 1024 bytes is refused.
    EXPECT_FALSE(Record_Writer(other, 48).finish(1025));
}
