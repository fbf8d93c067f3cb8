// The instrument's decoding and encoding as byte buffers.
#include "hand_records.h"
#include "protocol.h"
#include "waveform.h"

#include <gtest/gtest.h>

using namespace sim;

namespace {

// One catalog entry: the message as posted, the record kind decode_message must report, and in
// trailing how many bytes are left past what the layout fills. Only two entries expect a nonzero
// value.
struct Catalog {
    const char* name;
    Message message;
    RecordKind kind;
    size_t trailing = 0;
};

// gtest calls this to print a parameter in failure output, so a failing case shows its catalog
// name instead of a byte dump.
void PrintTo(const Catalog& c, std::ostream* out) {
    *out << c.name;
}

// Builds a whole message from the listed bytes by hand::record. The first listed byte is the one
// the malformed cases report as the class, as 50 gives "unknown class 50".
Message m48(std::initializer_list<uint8_t> bytes) {
    return hand::record(hand::Bytes(bytes));
}

// The multi-channel set-up: 60 samples a minute, 100 uA full scale, channel 1 at 100 mV,
// channel 2 at -50 mV, 62 s.
Message bp_c2() {
    // FieldsOfWaveAcquisitionTimeLineAndMultiSetup checks this set-up field by field, and its
    // first four bytes alone form the short multi-channel case that must be refused.
    return Message{11, 69,  3,   128, 60,  0, 2,   0,   0,   1,   100, 250, 1, 255, 232,
                   3,  0,   2,   100, 250, 1, 255, 12,  254, 0,   62,  0,   1, 100, 250,
                   1,  255, 232, 3,   0,   2, 100, 250, 1,   255, 232, 3,   0};
}

} // namespace

// Every fixed record of the command catalog, byte for byte as the program posts it, parses
// by its class and length rules; the operation table has to know every operation in them.
class ProtocolCatalog : public testing::TestWithParam<Catalog> {};

TEST_P(ProtocolCatalog, Decodes) {
    const Catalog& c = GetParam();
    Record r;
    std::string error;
    // On failure decode_message leaves its reason in error, which is printed with the assertion;
    // ASSERT stops the test before r is read.
    ASSERT_TRUE(decode_message(c.message, r, error)) << error;
    // kind_name turns a mismatched kind into its name in the failure text.
    EXPECT_EQ(r.kind, c.kind) << kind_name(r.kind);
    // trailing counts bytes past what the layout fills: CV_Wave expects 4, and the time line
    // posted at 19 bytes expects 2.
    EXPECT_EQ(r.trailing, c.trailing);
}

// Each Values entry becomes one test, suffixed by its index and printed with its catalog name
// through PrintTo.
INSTANTIATE_TEST_SUITE_P(
    Records, ProtocolCatalog,
    testing::Values(
        Catalog{"FW_Ver_N", {1}, RecordKind::FirmwareRequest},
        Catalog{"handshake", {12}, RecordKind::Handshake},
        Catalog{"BP_Run", {3}, RecordKind::MultiRun},
        Catalog{"Read_HCB9", m48({49, 97, 4}), RecordKind::Operations},
        Catalog{"RDE_RPM", m48({49, 96, 6, 144, 1}), RecordKind::Operations},
        Catalog{"Set_Purge_and_Stir", m48({49, 33, 0, 32, 1}), RecordKind::Operations},
        Catalog{"Set_Ext_E_In", m48({49, 75}), RecordKind::Operations},
        Catalog{"Set_Ext_I_Out", m48({49, 45}), RecordKind::Operations},
        Catalog{"Set_Bk_Pan_Relays", m48({49, 72, 5}), RecordKind::Operations},
        Catalog{"Tline_go", m48({49, 70}), RecordKind::Operations},
        Catalog{"Tline_PTKSCA_go", m48({49, 90}), RecordKind::Operations},
        Catalog{"COL_LED_ON", m48({49, 49}), RecordKind::Operations},
        Catalog{"Select_W_Elec", m48({49, 20, 0, 7}), RecordKind::Operations},
        Catalog{"Abort_EC", m48({49, 34}), RecordKind::Operations},
        Catalog{"Cell_1off", m48({49, 68, 0}), RecordKind::Operations},
        Catalog{"Cell_Off_New HCB9", m48({49, 68, 0, 93, 0, 1, 93, 1, 1, 96, 4, 0, 0}),
                RecordKind::Operations},
        Catalog{"Cell_on_Static HCB9",
                m48({49, 9, 0, 0, 0, 7, 0, 48, 248, 68, 1, 96, 4, 171, 0, 96, 5, 0, 0}),
                RecordKind::Operations},
        Catalog{"Cell_On_New external", hand::cell_on(0), RecordKind::Operations},
        Catalog{"Cell_On_New 10k MCCV", hand::cell_on(2, true), RecordKind::Operations},
        Catalog{"Init_Cond_New", hand::init_cond(-200, 10, 249, 1, 10, 3), RecordKind::Operations},
        Catalog{"Init_MCCV_C2", m48({49, 9,  1, 0, 0,  25, 1,  10, 249, 14, 1, 1,  81, 1,
                                     0,  23, 1, 0, 12, 1,  10, 3,  20,  1,  7, 83, 95, 3}),
                RecordKind::Operations},
        Catalog{"Init_Cond_New_C2", m48({49, 22, 9, 1, 0,  0, 25, 1,   0,  0, 14, 1,  0,  81, 1,
                                         0,  23, 1, 0, 12, 1, 1,  255, 20, 1, 7,  84, 95, 3}),
                RecordKind::Operations},
        Catalog{"Gain_Filt_irc",
                m48({49, 25, 0, 10, 249, 14, 0, 1, 12, 0, 10, 3, 23, 0, 0, 51, 0, 1, 0, 0, 0, 0}),
                RecordKind::Operations},
        Catalog{"TFunc_Stop", hand::stop_list(150), RecordKind::StoredList},
        Catalog{
            "TFunc_CPE_Stop HCB9",
            hand::stored(15, 16, {80, 7, 0, 0, 0, 68, 1, 58, 38, 78, 0, 22, 88, 104, 96, 4, 0, 0}),
            RecordKind::StoredList},
        Catalog{"TFunc_CPE_Stop1",
                hand::stored(15, 16, {31, 0,  19, 0, 19, 1, 17, 0, 82, 0,  0,  82, 1,
                                      0,  80, 7,  0, 0,  0, 68, 1, 58, 38, 78, 0,  22}),
                RecordKind::StoredList},
        Catalog{"DA_TFunc_Stop", hand::stored(15, 16, {82, 0, 0, 58, 38, 88, 104}),
                RecordKind::StoredList},
        Catalog{"Gal_Stop",
                hand::stored(17, 18, {31, 0, 19, 0, 17, 0, 82, 0, 0, 80, 68, 0, 58, 38, 78, 0}),
                RecordKind::StoredList},
        Catalog{"OpenC_Stop", hand::stored(19, 20, {17, 0, 82, 0, 0, 58, 38, 68, 0}),
                RecordKind::StoredList},
        Catalog{"Cell_end", hand::stored(15, 16, {7, 0, 0, 0, 68, 1, 89, 0}),
                RecordKind::StoredList},
        Catalog{"CPE_Exit_on_Condition", m48({49, 80, 7, 0, 0, 0, 68, 0, 34, 38, 78, 0, 22}),
                RecordKind::Operations},
        Catalog{"EC_Abort_New",
                m48({49, 68, 0, 34, 38, 32, 1, 33, 1, 86, 0, 0, 0, 86, 0, 0, 0, 89, 0, 95, 1, 22}),
                RecordKind::Operations},
        Catalog{"CPE_Abort_New", m48({49, 31, 0, 19, 0,  19, 1,  17, 0,  82, 0, 0,
                                      82, 1,  0, 80, 68, 0,  34, 38, 78, 0,  22}),
                RecordKind::Operations},
        Catalog{"Gal_Abort", m48({49, 31, 0,  19, 0,  19, 1, 17, 0, 82, 0, 0,  82, 1, 0,
                                  34, 38, 68, 0,  80, 78, 0, 32, 1, 33, 1, 86, 0,  0, 0}),
                RecordKind::Operations},
        Catalog{"OpenC_Abort", m48({49, 17, 0, 82, 0, 0, 34, 38, 68, 0}), RecordKind::Operations},
        Catalog{"DA_Abort", m48({49, 34, 82, 0, 0, 82, 1, 0, 38}), RecordKind::Operations},
        Catalog{"TFunc_MS_Start MCCA fast",
                hand::stored(13, 14, {37, 56, 21, 16, 0, 30, 0, 18, 0, 18, 1, 82, 0, 1, 82, 1, 1}),
                RecordKind::StoredList},
        Catalog{"Gal_MS_Start", hand::stored(13, 14, {56, 37}), RecordKind::StoredList},
        Catalog{"Set_Alarm_DPT", hand::stored(27, 28, {88, 102, 33, 1, 32, 1}),
                RecordKind::StoredList},
        Catalog{"TFunc_Knock", hand::stored(39, 40, {87}), RecordKind::StoredList},
        Catalog{"CPE_W1_On HCB9",
                hand::stored(41, 42, {18, 0, 82, 0, 1, 96, 4, 171, 0, 96, 5, 0, 0}),
                RecordKind::StoredList},
        Catalog{"MCCA_W1_On", hand::stored(41, 42, {17, 0, 31, 0, 19, 0, 82, 0, 0}),
                RecordKind::StoredList},
        Catalog{"Gal_i_Step", hand::stored(21, 22, {37, 7, 0, 16, 39, 9, 0, 0, 0, 81, 0, 1}),
                RecordKind::StoredList},
        Catalog{"RestE_Init",
                m48({49, 22, 9,  0, 0,  0,  42, 7,  0,  0,  0, 76, 51,  0,  0,  0, 0,  0,
                     0,  81, 0,  0, 23, 0,  0,  85, 0,  25, 0, 10, 249, 80, 78, 1, 12, 0,
                     10, 0,  14, 0, 1,  20, 0,  7,  83, 32, 1, 33, 1,   45, 95, 1}),
                RecordKind::Operations},
        Catalog{"OpenC_Init",
                m48({49,  22, 9,  0, 0,  0,  42, 7,  0,  0,  0, 76, 51,  0,  0,  0, 0,  0,
                     0,   81, 0,  0, 23, 0,  0,  85, 0,  25, 0, 10, 252, 80, 78, 1, 12, 0,
                     100, 0,  14, 0, 1,  20, 0,  7,  83, 32, 1, 33, 1,   45, 68, 0}),
                RecordKind::Operations},
        Catalog{"DA_Init", m48({49, 22, 9,   0, 0,  0,  43, 7,  0,  0, 0,  76, 51, 0,   0,  0,  0,
                                0,  0,  81,  0, 0,  23, 0,  0,  85, 0, 25, 0,  10, 249, 80, 78, 2,
                                12, 0,  100, 0, 14, 0,  10, 20, 0,  7, 83, 32, 0,  33,  0,  45}),
                RecordKind::Operations},
        Catalog{"OpenC_Cell_ON",
                m48({49, 1, 2, 0, 0, 0, 31, 0, 19, 0, 16, 0, 82, 0, 1, 1, 2, 0, 0, 0}),
                RecordKind::Operations},
        Catalog{"Gal_Cell_ON DSCP",
                m48({49, 1,  2, 0, 0, 0, 31, 0, 16, 0,  1, 2, 0,   0,  0, 79, 18,
                     0,  82, 0, 1, 1, 2, 0,  0, 0,  25, 0, 1, 247, 81, 0, 2}),
                RecordKind::Operations},
        Catalog{"DA_Cell_ON", m48({49, 1, 2, 0, 0, 0, 82, 0, 1, 82, 1, 1}), RecordKind::Operations},
        Catalog{"CV_Wave (4 bytes more than it fills)", hand::cv_wave(0, 800, 0, 1000, -6),
                RecordKind::Waveform, 4},
        Catalog{"CV_Data", hand::acquisition(1601, 0, 16, {{1, 10000, -6, 1}}),
                RecordKind::Acquisition},
        Catalog{
            "DP_Data",
            hand::acquisition(
                201, 0, 16,
                {{10, 149000, -6, 0}, {10, 1000, -6, 1}, {10, 49000, -6, 0}, {10, 1000, -6, 1}}),
            RecordKind::Acquisition},
        Catalog{"RestE_TLine_Load (posted 19 bytes)",
                hand::time_line({{11, 12, 0, 0}, {13, 14, 0, 0}}, 2), RecordKind::TimeLineLoad, 2},
        Catalog{"ir_comp", m48({52, 232, 3, 100, 0, 10, 0, 10, 0,  5,  0,  0,
                                0,  50,  0, 1,   0, 0,  0, 4,  80, 10, 10, 249}),
                RecordKind::IrTest},
        Catalog{"BP_C2", bp_c2(), RecordKind::MultiSetup},
        Catalog{"BP_C1", Message{11,  48, 1, 0,  88, 2, 2, 0,   0, 1, 1,   250, 1, 0,
                                 156, 99, 0, 10, 0,  1, 1, 250, 1, 0, 156, 99,  0},
                RecordKind::MultiSetupRaw},
        Catalog{"firmware line S1070000AABBCCDDEA",
                m48({0x44, 0, 1, 0x07, 0x00, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEA}),
                RecordKind::FirmwareLine},
        Catalog{"fla_prog", m48({0x45}), RecordKind::Reprogram}));

// The fields of the layouts land where they belong.
TEST(ProtocolDecode, FieldsOfWaveAcquisitionTimeLineAndMultiSetup) {
    Record r;
    std::string error;
    // The levels below show the sweep limit is given in mV while levels count 0.1 mV, so -800
    // becomes -8000. The first segment lasts 400000 × 10^-6 s = 0.4 s, which is 8000 steps of 0.1
    // mV at 50 µs each.
    ASSERT_TRUE(decode_message(hand::cv_wave(0, -800, 0, 50, -6), r, error)) << error;
    const auto& w = std::get<Waveform>(r.body);
    EXPECT_EQ(w.pair, (SlotPair{1, 2}));
    EXPECT_EQ(w.repeat, 1);
    ASSERT_EQ(w.segments.size(), 2u);
    EXPECT_EQ(w.segments[0].level, 0);
    EXPECT_EQ(w.segments[0].duration.mantissa, 400000u);
    EXPECT_EQ(w.segments[0].duration.exponent, -6);
    EXPECT_EQ(w.segments[1].level, -8000);

    ASSERT_TRUE(decode_message(hand::acquisition(7001, 1, 24, {{250, 100, -2, 1}}), r, error));
    const auto& a = std::get<Acquisition>(r.body);
    EXPECT_EQ(a.points(), 70010u);
    EXPECT_EQ(a.width, 24);
    EXPECT_EQ(a.phases[0].samples, 250);
    // The phase time, 100 × 10^-2 s, is exactly one second.
    EXPECT_EQ(a.phases[0].time.nanos(), sim::k_second);

    ASSERT_TRUE(decode_message(hand::time_line({{15, 16, 160150, -4}}), r, error));
    const auto& t = std::get<TimeLine>(r.body);
    ASSERT_EQ(t.entries.size(), 1u);
    EXPECT_EQ(t.entries[0].pair, (SlotPair{15, 16}));
    // 160150 × 10^-4 s is 16.015 s, hence 16015 ms.
    EXPECT_EQ(t.entries[0].start.nanos(), 16015 * sim::k_millisecond);

    // r is reused. std::get throws std::bad_variant_access if the body holds a different layout,
    // which fails the test.
    ASSERT_TRUE(decode_message(bp_c2(), r, error)) << error;
    const auto& s = std::get<MultiSetup>(r.body);
    EXPECT_TRUE(s.line_50hz);
    EXPECT_EQ(s.samples_per_minute, 60);
    // Full scale is in amperes, so 1e-4 A is the set-up's 100 uA. e_ch1 and e_ch2 count 0.1 mV, so
    // 1000 and -500 are 100 mV and -50 mV.
    EXPECT_DOUBLE_EQ(s.full_scale_a, 1e-4);
    EXPECT_EQ(s.e_ch1, 1000);
    EXPECT_EQ(s.e_ch2, -500);
    EXPECT_EQ(s.time_limit_s, 62);
}

// A message decode_message must refuse, together with a piece of the error text it must give.
struct Malformed {
    const char* name;
    Message message;
    const char* reason; // a part of the error text
};

// Names failing cases the same way the catalog does.
void PrintTo(const Malformed& c, std::ostream* out) {
    *out << c.name;
}

class ProtocolMalformed : public testing::TestWithParam<Malformed> {};

TEST_P(ProtocolMalformed, RefusedWithItsReason) {
    const Malformed& c = GetParam();
    Record r;
    std::string error;
    // Only the return value and error are checked; r is not inspected after a refusal.
    EXPECT_FALSE(decode_message(c.message, r, error));
    // The reason only has to appear somewhere in error, so the wording around it can change
    // without breaking the test.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
}

// Each case breaks one rule the catalog keeps: an unknown command, class or operation, data where
// none is expected, a count that disagrees with the bytes, a field out of range, or a bad
// checksum.
INSTANTIATE_TEST_SUITE_P(
    Records, ProtocolMalformed,
    testing::Values(
        Malformed{"unknown command", {2, 1}, "unknown command 2"},
        Malformed{"firmware request with data", {1, 0}, "none expected"},
        Malformed{"empty record", {48}, "empty record"},
        Malformed{"unknown class", m48({50, 1, 2}), "unknown class 50"},
        Malformed{"unknown operation", m48({49, 68, 0, 99}), "unknown operation 99 at byte 2"},
        Malformed{"operation short of its arguments", m48({49, 7, 0, 100}), "lacks 1 of its 3"},
        Malformed{"time line shorter than its count", m48({49, 69, 1, 1, 2, 0, 0}), "time line"},
        Malformed{"waveform shorter than its segments", m48({51, 1, 2, 1, 0, 0, 0, 0, 1, 0, 1, 2}),
                  "waveform"},
        Malformed{"waveform byte 5", m48({51, 1, 2, 1, 0, 7, 0, 0, 0, 0}), "byte 5"},
        Malformed{"acquisition width", m48({55, 11, 12, 1, 0, 0, 20, 0, 0}), "width 20"},
        Malformed{"acquisition without sampling", hand::acquisition(10, 0, 16, {{1, 1, 0, 0}}),
                  "no sampling phase"},
        Malformed{"stored list longer than its record", m48({57, 13, 14, 3, 0, 37, 56}),
                  "stored list"},
        Malformed{"stored list with a bad operation", hand::stored(13, 14, {37, 200}),
                  "unknown operation 200"},
        Malformed{"IR test short", m48({52, 1, 2, 3}), "IR test"},
        Malformed{"multi-channel set-up short", Message{11, 69, 3, 128}, "multi-channel"},
        Malformed{"firmware line with a bad checksum",
                  m48({0x44, 0, 1, 0x07, 0x00, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEB}), "checksum"},
        Malformed{"firmware line longer than its count",
                  m48({0x44, 0, 1, 0x03, 0x00, 0x00, 0xFC, 0x00}), "S-record count"}));

// nanos() scales the mantissa by 10^exponent seconds into whole nanoseconds: 5000 × 10^-6 s is 5
// ms, and zero stays zero whatever the exponent. Halves round to even, so 1.5 ns and 2.5 ns both
// give 2. A result past the range, such as 4e9 × 10^12 s, gives k_forever instead of wrapping.
TEST(ProtocolTimePair, NanosecondsRoundedAndSaturated) {
    EXPECT_EQ((TimePair{5000, -6}).nanos(), 5 * k_millisecond);
    EXPECT_EQ((TimePair{100, -2}).nanos(), k_second);
    EXPECT_EQ((TimePair{0, 5}).nanos(), 0);
    EXPECT_EQ((TimePair{15, -10}).nanos(), 2); // 1.5 ns, halves to even
    EXPECT_EQ((TimePair{25, -10}).nanos(), 2);
    EXPECT_EQ((TimePair{4000000000u, 12}).nanos(), k_forever);
}

TEST(ProtocolMessages, FirmwareEventAccessoryErrorAndIrLayouts) {
    // The version loses its dot, and its digits come in reverse order. A missing trailing letter
    // becomes a space. In these two cases the last byte is 2 with the flag set and 0 without it.
    EXPECT_EQ(firmware_version_message("2.15s", true), (Message{1, '5', '1', '2', 's', 2}));
    EXPECT_EQ(firmware_version_message("2.02", false), (Message{1, '2', '0', '2', ' ', 0}));
    // Events and accessory answers share command 55 with the IR result. An accessory answer
    // repeats its number when present and sends 0 when absent.
    EXPECT_EQ(event_message(104), (Message{55, 88, 104}));
    EXPECT_EQ(accessory_answer(4, true), (Message{55, 97, 4, 4}));
    EXPECT_EQ(accessory_answer(6, false), (Message{55, 97, 6, 0}));
    // The code follows command 10, and the text follows with no terminator.
    EXPECT_EQ(error_message(5, "Bad"), (Message{10, 5, 'B', 'a', 'd'}));
    EXPECT_EQ(trigger_message(true), (Message{3}));
    EXPECT_EQ(trigger_message(false), (Message{4}));

    IrResult ir;
    ir.r_ohm = 0x01020304;
    ir.rc_us = 140;
    ir.to_compensate = 80;
    ir.ucr_ohm = 20;
    ir.cap_index = 1;
    const Message m = ir_result_message(ir);
    ASSERT_EQ(m.size(), 26u); // command and d[0..24]
    const uint8_t* d = m.data() + 1;
    EXPECT_EQ(m[0], 55);
    EXPECT_EQ(d[0], 238);
    // r_ohm is sent least significant byte first, so 0x01020304 goes out as 4, 3, 2, 1.
    EXPECT_EQ((std::vector<uint8_t>(d + 1, d + 5)), (std::vector<uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(d[5], 140);
    EXPECT_EQ(d[19], 80);
    EXPECT_EQ(d[20], 20);
    EXPECT_EQ(d[24], 1);
}

TEST(ProtocolMessages, DataPacketLayouts) {
    // 16-bit, two channels: s at d[4], c at d[6], samples at d[8], six bytes, then the
    // second channel's samples at d[14 + 2c].
    const std::vector<int32_t> one{1, -2}, two{300, -32767};
    // Index 65535 fills both bytes at d[4] and d[5], the top of the 16-bit range.
    Message m = data_packet_16(65535, one, &two);
    const uint8_t* d = m.data() + 1;
    // One command byte, 14 fixed bytes, then four 2-byte samples, two per channel.
    ASSERT_EQ(m.size(), 1u + 14 + 4 * 2);
    EXPECT_EQ(d[4], 0xFF);
    EXPECT_EQ(d[5], 0xFF);
    EXPECT_EQ(d[6], 2);
    // Samples are little-endian two's complement: 1 is 01 00 and -2 is FE FF.
    EXPECT_EQ((std::vector<uint8_t>(d + 8, d + 12)), (std::vector<uint8_t>{1, 0, 0xFE, 0xFF}));
    // With c = 2, the second channel starts at d[14 + 4] = d[18]; 300 is 2C 01 and -32767 is 01
    // 80.
    EXPECT_EQ((std::vector<uint8_t>(d + 18, d + 22)),
              (std::vector<uint8_t>{0x2C, 0x01, 0x01, 0x80}));
    DataPacket p;
    // Parsing the built packet must give back its index and second channel unchanged.
    ASSERT_TRUE(parse_data_packet_16(m, true, p));
    EXPECT_EQ(p.index, 65535);
    EXPECT_EQ(p.ch2, two);

    // 24-bit with the multi-channel second channel: sequence at d[3], c at d[5], samples
    // at d[7], four bytes, c2 at d[11 + 3c], its samples at d[13 + 3c].
    const std::vector<int32_t> a{-1}, b{8388607, -8388607};
    m = data_packet_24(7, a, &b);
    d = m.data() + 1;
    // One first-channel sample and two second-channel samples at 3 bytes each: 1 + 13 + 3 + 6.
    ASSERT_EQ(m.size(), 1u + 13 + 3 + 6);
    EXPECT_EQ(d[3], 7);
    EXPECT_EQ(d[5], 1);
    EXPECT_EQ((std::vector<uint8_t>(d + 7, d + 10)), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
    // With c = 1, c2 sits at d[11 + 3] = d[14] and its samples start at d[16]. 8388607, the top of
    // the 24-bit range, is FF FF 7F, and -8388607 is 01 00 80.
    EXPECT_EQ(d[14], 2);
    EXPECT_EQ((std::vector<uint8_t>(d + 16, d + 22)),
              (std::vector<uint8_t>{0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x80}));
    // The 24-bit parse must restore both channels exactly, including the sign of -1 from FF FF FF.
    ASSERT_TRUE(parse_data_packet_24(m, true, p));
    EXPECT_EQ(p.ch1, a);
    EXPECT_EQ(p.ch2, b);
}

// The staircase a stored wave gives on the instrument's clock.
TEST(ProtocolWaveform, SweepStepsRepeatsAndEndLevel) {
    Record r;
    std::string error;
    // 0 -> 80 mV -> 0 at 1 ms per 0.1 mV.
    ASSERT_TRUE(decode_message(hand::cv_wave(0, 80, 0, 1000, -6), r, error));
    // The run starts at 5 s, so every time passed to at() is absolute. 80 mV is 800 steps of 0.1
    // mV at 1 ms each, which puts the vertex at 800 ms and the return to 0 at 1600 ms.
    const WaveRun sweep(std::get<Waveform>(r.body), 5 * k_second);
    EXPECT_EQ(sweep.at(5 * k_second).level, 0);
    EXPECT_EQ(sweep.at(5 * k_second + 10 * k_millisecond).level, 10);    // 1 mV on
    EXPECT_EQ(sweep.at(5 * k_second + 10 * k_millisecond - 1).level, 9); // not quite
    EXPECT_EQ(sweep.at(5 * k_second + 800 * k_millisecond).level, 800);  // the vertex
    EXPECT_EQ(sweep.at(5 * k_second + 810 * k_millisecond).level, 790);
    EXPECT_EQ(sweep.end(), 5 * k_second + 1600 * k_millisecond);
    EXPECT_EQ(sweep.at(sweep.end()).level, 0);
    // next is the time the following step begins: 1.5 ms into the run lies in the step that ends
    // at 2 ms.
    EXPECT_EQ(sweep.at(5 * k_second + 3 * k_millisecond / 2).next,
              5 * k_second + 2 * k_millisecond);

    // Two held steps repeated three times, ending at -50 mV: +25, -25, +25, ... like the
    // square-wave pulse record.
    ASSERT_TRUE(decode_message(
        hand::waveform(23, 24, 3, -500, {{250, 5, -3, 5, -3, 1}, {-250, 5, -3, 5, -3, 1}}), r,
        error));
    // By these times each step lasts 5 ms and a pass 10 ms. So 4 ms falls in the +25 mV step, 6 ms
    // in the -25 mV step, and 24 ms in the third pass's first step. At 30 ms all three passes are
    // over and the end level holds.
    const WaveRun pulses(std::get<Waveform>(r.body), 0);
    EXPECT_EQ(pulses.at(4 * k_millisecond).level, 250);
    EXPECT_EQ(pulses.at(4 * k_millisecond).flag, 1);
    EXPECT_EQ(pulses.at(6 * k_millisecond).level, -250);
    EXPECT_EQ(pulses.at(24 * k_millisecond).level, 250); // third pass
    EXPECT_EQ(pulses.at(30 * k_millisecond).level, -500);
    // finished() is already true at the end instant itself, not only after it.
    EXPECT_TRUE(pulses.finished(30 * k_millisecond));
}
