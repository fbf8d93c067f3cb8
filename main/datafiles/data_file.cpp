#include "datafiles/data_file.h"

#include "records/file_io.h"
#include "records/golb_var.h"
#include "records/outside_file.h"
#include "records/real_text.h"
#include "records/record_rules.h"
#include "records/technique_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

using namespace golb;

namespace ecfiles {

namespace {

using technique::has;

// Makes the array hold at least `count` entries, the new ones zero.
void grow(std::vector<int32_t>& a, size_t count) {
    if (a.size() < count) a.resize(count, 0);
}

// A read's array (the entries the file held) placed in the window's array of `size`
// entries, zero past them, as a new window's array is: written into the window's own array
// where it has that size, so that no array of the full size is made or zeroed for nothing.
void place(std::vector<int32_t>& mine, std::vector<int32_t>& read, size_t size) {
    size = std::max(size, read.size());
    if (mine.size() != size) {
        read.resize(size, 0);
        mine.swap(read);
        return;
    }
    // (memcpy and memset: a loop the fuzz build's coverage counts per entry would be slow.)
    if (!read.empty()) std::memcpy(mine.data(), read.data(), read.size() * sizeof(int32_t));
    std::memset(mine.data() + read.size(), 0, (size - read.size()) * sizeof(int32_t));
}

// The last index of the received samples stored after N: 2N + 2 for the two-sample
// techniques, else N, computed in signed 16 bits from the low 16 bits of N. A negative
// result means the file holds no received samples: a run whose last index is 32768 or more
// (16383 or more for the two-sample techniques) is stored without them. Stored files rely
// on this layout, so it is kept; the reader rebuilds what it can.
int16_t recv_last(int tech, int32_t n) {
    const auto n16 = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(n)));
    if (!has(tech, technique::Two_Samples_Per_Point)) return n16;
    return static_cast<int16_t>(static_cast<uint16_t>(2 * static_cast<int32_t>(n16) + 2));
}

// Peak table limits: entries 1..n of channel 1; for MCCV channel 1 holds at most 127 so that
// channel 2 fits at 128..255.
constexpr int peak_last = Exp_Data::Peak_Table_Size - 1; // 255
constexpr int mccv_ch2_offset = 127;
constexpr int mccv_ch1_max = mccv_ch2_offset;
constexpr int mccv_ch2_max = peak_last - mccv_ch2_offset; // 128

int peak_ch1_max(int tech) {
    return tech == Tech_MCCV ? mccv_ch1_max : peak_last;
}

template <typename T> using Elem = std::decay_t<decltype(std::declval<T&>()[0])>;

uint16_t low_word(int64_t v) {
    return static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xFFFFu);
}

// ---- the items ----------------------------------------------------------------------------
//
// Every part of the file that holds fields of the window is a list of items {tag, kind,
// fields}: the writer walks it in order, the reader looks each tag it meets up in it, so a
// field cannot be written one way and read another.

enum class Kind {
    Short,    // one word: an i16 field
    Word,     // one word: a u16 field
    Flag,     // one word, 1 or 0: a bool field (read: 1 exactly when the word is 1)
    Long,     // two words: an i32 field
    Text,     // a string: a text field
    Real,     // a string of the standard text of an f64 field
    Result,   // a CPE run result: Real, and reading adds its line to the log
    Words,    // value 0, then one trailing word per i16 field
    Sample,   // Short; reading adds the legacy offset (sample-interval choices of old files)
    Limit,    // Short: the time limit; reading first sets the time unit (second field) to 1
    Segments, // Short: the segment count; reading also sets the window's CV_Segments
    Notes,    // count 15, then the 15 entries of a notes array as raw strings
};

// An item of a window W (const for the writer): the fields are W's.
template <bool Const> struct ItemOf {
    template <typename T> using Ptr = std::conditional_t<Const, const T*, T*>;
    using Field = std::variant<Ptr<int16_t>, Ptr<uint16_t>, Ptr<bool>, Ptr<int32_t>, Ptr<double>,
                               Ptr<std::string>, Ptr<NotesArray>>;
    static constexpr size_t max_fields = 5; // the most trailing words an item has

    uint16_t tag;
    Kind kind;
    std::array<Field, max_fields> fields; // the first ones; the rest null

    template <typename T> auto& field(size_t k = 0) const { return *std::get<Ptr<T>>(fields[k]); }
    size_t field_count() const {
        size_t n = 0;
        while (n < max_fields && std::visit([](auto* p) { return p != nullptr; }, fields[n]))
            ++n;
        return n;
    }
};
template <typename W> using Item = ItemOf<std::is_const_v<W>>;
template <typename W> using Items = std::vector<Item<W>>;

// The gain and filter items: tag, the record's block (0 first, 1 second) and its field.
struct GainTag {
    uint16_t tag;
    size_t block;
    int16_t Gain_Filter_Cap::*number; // or
    bool Gain_Filter_Cap::*flag;
};
// clang-format off
constexpr std::array<GainTag, 8> gain_tags = {{
    {3, 0, &Gain_Filter_Cap::FS_Index, nullptr},
    {7, 0, &Gain_Filter_Cap::Filter_Index, nullptr},
    {28, 0, nullptr, &Gain_Filter_Cap::Auto_FS},
    {27, 0, nullptr, &Gain_Filter_Cap::Auto_Filter},
    {3001, 1, &Gain_Filter_Cap::FS_Index, nullptr},
    {7001, 1, &Gain_Filter_Cap::Filter_Index, nullptr},
    {2801, 1, nullptr, &Gain_Filter_Cap::Auto_FS},
    {2701, 1, nullptr, &Gain_Filter_Cap::Auto_Filter},
}};
// clang-format on

const GainTag* gain_tag(uint16_t tag) {
    for (const GainTag& t : gain_tags)
        if (t.tag == tag) return &t;
    return nullptr;
}

// The groups of the common part, in the file's order; the IR-compensation groups are
// written only for the techniques that hold them, and each only when the flag before it is
// set.
enum Common { Head, Irc, Irc_Applied, Irc_Calculated, Rest, Common_Groups };

template <typename W, typename S> std::array<Items<W>, Common_Groups> common_items(W& w, S& stand) {
    auto& ex = w.EXParameters;
    auto& irc = ex.IRC;
    using K = Kind;
    return {{
        {{1991, K::Short, {&ex.HCB9_Flag}},
         {8001, K::Short, {&ex.Sign}},
         {2005, K::Short, {&ex.Cell}}},
        {{16, K::Flag, {&irc.Apply}}},
        {{26, K::Long, {&irc.User_R}},
         {21, K::Short, {&irc.Cap_Index}},
         {17, K::Flag, {&irc.System_Calc}}},
        {{18, K::Short, {&irc.Test_E}},
         {19, K::Short, {&irc.Comp_Percent}},
         {20, K::Short, {&irc.Overshoot_Percent}},
         {22, K::Long, {&irc.R}},
         {23, K::Long, {&irc.RC}},
         {24, K::Long, {&irc.To_Compensate}},
         {25, K::Long, {&irc.UCR}}},
        {{9, K::Text, {&ex.Title}},
         {10, K::Text, {&ex.Extra_Text}},
         {11, K::Text, {&ex.Run_Stamp}},
         {15, K::Short, {&ex.Use_OCP}},
         {13, K::Notes, {&w.Notes_Info}},
         {14, K::Notes, {&w.Notes_Lines}},
         {29, K::Short, {&ex.Dep_Time}},
         {12, K::Short, {&ex.Quiet_Time}},
         {30, K::Flag, {&ex.Stir_Dep}},
         {31, K::Flag, {&ex.Purge_Dep}},
         {3110, K::Flag, {&ex.Ext_Trigger}},
         {3010, K::Flag, {&ex.Ei_As_Dep_E}},
         {2001, K::Short, {&stand.RPM}},
         {2002, K::Short, {&stand.Drops}},
         {2003, K::Flag, {&stand.Rotate_QT_Exp}},
         {2004, K::Flag, {&stand.Knock}}},
    }};
}

// The items of the data section that hold single fields: the received count (before the
// arrays), the peak shape (before the peak records) and the peak settings (after them).
enum Data { Received, Shape, Peak_Settings, Data_Groups };

template <typename W> std::array<Items<W>, Data_Groups> data_items(W& w) {
    auto& ex = w.EXParameters;
    using K = Kind;
    return {{
        {{4, K::Long, {&ex.Points_Received}}},
        {{32, K::Short, {&ex.Peak_Shape}}},
        {{33, K::Short, {&w.Peak_Min_Width}},
         {34, K::Short, {&w.Peak_Min_Height}},
         {35, K::Flag, {&ex.Paint_Peaks}}},
    }};
}

// The technique block of code `tech`: its record's items in the file's order (nothing for
// code 17). The gain items reach the record's gain blocks through the technique table.
template <typename W> Items<W> technique_items(W& w, int tech) {
    using K = Kind;
    auto& ex = w.EXParameters;
    const auto blocks = technique::gain_blocks(w, tech);
    auto gain = [&](size_t k) -> Item<W> {
        const GainTag& t = gain_tags[k];
        auto& b = *blocks[t.block];
        if (t.number) return {t.tag, K::Short, {&(b.*t.number)}};
        return {t.tag, K::Flag, {&(b.*t.flag)}};
    };
    const Item<W> quiet{12, K::Short, {&ex.Quiet_Time}};
    Items<W> out;
    auto add = [&](std::initializer_list<Item<W>> items) { out.insert(out.end(), items); };
    // The first block's four items, before the record's own.
    auto one_block = [&] {
        for (size_t k : {0, 1, 2, 3})
            out.push_back(gain(k));
    };
    // Both blocks' items, channel by channel, with the quiet time among them.
    auto two_blocks = [&] {
        add({gain(0), gain(4), quiet});
        for (size_t k : {1, 5, 2, 6, 3, 7})
            out.push_back(gain(k));
    };
    switch (tech) {
    case Tech_CV: {
        auto& r = w.CVParameters;
        add({gain(0),
             quiet,
             gain(1),
             gain(2),
             gain(3),
             {101, K::Words, {&r.E_Initial, &r.E_Switch1, &r.E_Switch2, &r.E_Final}},
             {102, K::Segments, {&r.Segments}},
             {103, K::Short, {&r.Scan_Rate}}});
        break;
    }
    case Tech_LSV: {
        auto& r = w.LSVParameters;
        one_block();
        add({{801, K::Words, {&r.E_Initial, &r.E_Final}}, {802, K::Short, {&r.Scan_Rate}}});
        break;
    }
    case Tech_CA: {
        auto& r = w.CAParameters;
        one_block();
        add({{206, K::Short, {&r.Points_Choice}},
             {201, K::Words, {&r.E_Step1, &r.E_Step2, &r.E_Start}},
             {202, K::Words, {&r.T1, &r.T2}},
             {203, K::Short, {&r.Time_Unit}},
             {204, K::Real, {&r.Run_Interval}}});
        break;
    }
    case Tech_CPE: {
        auto& r = w.CPEParameters;
        one_block();
        add({{301, K::Short, {&r.E_Applied}},
             {302, K::Limit, {&r.Time_Limit, &r.Time_Unit}},
             {318, K::Short, {&r.Time_Unit}},
             {303, K::Short, {&r.End_Ratio}},
             {304, K::Sample, {&r.Sample_Index}},
             {305, K::Short, {&r.Min_Current}},
             {310, K::Short, {&r.Min_Current_Unit}},
             {307, K::Short, {&r.Charge_Limit}},
             {309, K::Short, {&r.Charge_Unit}},
             {308, K::Short, {&r.End_Flags}}});
        for (size_t i = 0; i < r.Run_Results.size(); ++i)
            out.push_back({static_cast<uint16_t>(311 + i), K::Result, {&r.Run_Results[i]}});
        add({{316, K::Short, {&r.Stab_Cap}}, {317, K::Short, {&r.Cap_Auto}}});
        break;
    }
    case Tech_DCPA: {
        auto& r = w.DCPAParameters;
        one_block();
        add({{701, K::Short, {&r.E_Applied}},
             {702, K::Limit, {&r.Time_Limit, &r.Time_Unit}},
             {704, K::Short, {&r.Time_Unit}},
             {703, K::Sample, {&r.Sample_Index}}});
        break;
    }
    case Tech_CP: {
        auto& r = w.CPParameters;
        add({{401, K::Short, {&r.I_Applied}},
             {402, K::Short, {&r.I_Unit}},
             {403, K::Short, {&r.Time}},
             {404, K::Short, {&r.Time_Unit}},
             {405, K::Short, {&r.E_Range}},
             {406, K::Short, {&r.Sample_Index}},
             {412, K::Short, {&r.Filter_Index}},
             {407, K::Sample, {&r.Sample_Copy}},
             {408, K::Short, {&r.Upper_On}},
             {409, K::Short, {&r.Lower_On}},
             {410, K::Short, {&r.E_Upper}},
             {411, K::Short, {&r.E_Lower}}});
        break;
    }
    case Tech_OP: {
        auto& r = w.OPParameters;
        add({{501, K::Short, {&r.Time}},
             {502, K::Short, {&r.Time_Unit}},
             {503, K::Short, {&r.E_Range}},
             {504, K::Short, {&r.Sample_Index}},
             {505, K::Sample, {&r.Sample_Copy}},
             {506, K::Short, {&r.Filter_Index}}});
        break;
    }
    case Tech_SW: {
        auto& r = w.SWParameters;
        one_block();
        add({{901, K::Words, {&r.E_Initial, &r.E_Final, &r.Step_E, &r.SW_Amplitude}},
             {903, K::Short, {&r.Sample_Period}},
             {902, K::Short, {&r.SW_Frequency}}});
        break;
    }
    case Tech_NP: {
        auto& r = w.NPParameters;
        one_block();
        add({{1001, K::Words, {&r.E_Initial, &r.E_Final, &r.Step_E}},
             {1002, K::Short, {&r.Sample_Period}},
             {1003, K::Short, {&r.Pulse_Period}},
             {1004, K::Short, {&r.Pulse_Width}},
             {1005, K::Short, {&r.NP_Type}}});
        break;
    }
    case Tech_DSCP: {
        auto& r = w.DSCPParameters;
        add({{1101, K::Short, {&r.I_Step1}},
             {1102, K::Short, {&r.I_Step2}},
             {1103, K::Short, {&r.I_Unit}},
             {1104, K::Short, {&r.T1}},
             {1105, K::Short, {&r.T2}},
             {1106, K::Short, {&r.Time_Unit}},
             {1107, K::Short, {&r.E_Range}},
             {1108, K::Short, {&r.Filter_Index}},
             {1109, K::Short, {&r.Points_Choice}},
             {1110, K::Short, {&r.Interval_Index}},
             {1111, K::Flag, {&r.Auto_Filter}}});
        break;
    }
    case Tech_LSSV: {
        auto& r = w.LSSVParameters;
        one_block();
        add({{601, K::Words, {&r.E_Dep, &r.E_Initial, &r.E_Final}},
             {602, K::Short, {&r.Scan_Rate}}});
        break;
    }
    case Tech_DP: {
        auto& r = w.DPParameters;
        one_block();
        add({{1401, K::Words, {&r.E_Initial, &r.E_Final, &r.Step_E, &r.Pulse_Amplitude}},
             {1402, K::Short, {&r.Pulse_Period}},
             {1403, K::Short, {&r.Pulse_Width}},
             {1404, K::Short, {&r.Sample_Period}},
             {1405, K::Short, {&r.DP_Type}}});
        break;
    }
    case Tech_SWSV: {
        auto& r = w.SWSVParameters;
        one_block();
        add({{1301, K::Words, {&r.E_Initial, &r.E_Final, &r.Step_E, &r.SW_Amplitude, &r.E_Dep}},
             {1303, K::Short, {&r.Sample_Period}},
             {1302, K::Short, {&r.SW_Frequency}}});
        break;
    }
    case Tech_DPSV: {
        auto& r = w.DPSVParameters;
        one_block();
        add({{1501, K::Words, {&r.E_Initial, &r.E_Final, &r.Step_E, &r.Pulse_Amplitude, &r.E_Dep}},
             {1502, K::Short, {&r.Pulse_Period}},
             {1503, K::Short, {&r.Pulse_Width}},
             {1504, K::Short, {&r.Sample_Period}},
             {1505, K::Short, {&r.DP_Type}}});
        break;
    }
    case Tech_MCA: {
        auto& r = w.MCAParameters;
        add({{1601, K::Short, {&r.E_Ch1}},
             {1602, K::Short, {&r.E_Ch2}},
             {1603, K::Short, {&r.Ch2_Same}},
             {1604, K::Short, {&r.Time_Limit}},
             {1605, K::Sample, {&r.Sample_Index}},
             {1606, K::Short, {&r.Filter_Index}},
             {1607, K::Short, {&r.FS_Index}}});
        break;
    }
    case Tech_SCP: {
        auto& r = w.SCPParameters;
        one_block();
        // The fourth word has no use of its own; it is kept as the file has it.
        add({{1701, K::Words, {&r.E_Initial, &r.E_Final, &r.Step_E, &r.E_Fourth}},
             {1702, K::Short, {&r.Step_Width}},
             {1704, K::Short, {&r.Sample_Period}},
             {1705, K::Short, {&r.SCP_Type}}});
        break;
    }
    case Tech_MCCV: {
        auto& r = w.MCCVParameters;
        two_blocks();
        add({{1801, K::Words, {&r.E_Initial, &r.E_Switch1, &r.E_Switch2, &r.E_Final, &r.E_Ch2}},
             {1802, K::Segments, {&r.Segments}},
             {1803, K::Short, {&r.Scan_Rate}},
             {1804, K::Short, {&r.Ch2_Same}}});
        break;
    }
    case Tech_MCCA: {
        auto& r = w.MCCAParameters;
        two_blocks();
        add({{1906, K::Short, {&r.Points_Choice}},
             {1901, K::Words, {&r.Ext_Trigger_Mode, &r.E_Step1, &r.E_Step2, &r.E_Start, &r.E_Ch2}},
             {1902, K::Words, {&r.T1, &r.T2}},
             {1903, K::Short, {&r.Time_Unit}},
             {1904, K::Real, {&r.Run_Interval}},
             {1907, K::Short, {&r.Ch2_Same}},
             {1908, K::Word, {&ex.Incubation_Time}}});
        break;
    }
    case Tech_DA: {
        // The record's gain blocks are its dialog's only: the file holds none of them.
        auto& r = w.DAParameters;
        add({{1201, K::Short, {&r.Sample_Period}},
             {1202, K::Short, {&r.Time}},
             {1203, K::Short, {&r.Time_Unit}},
             {1204, K::Short, {&r.Ch2_Same}},
             {1205, K::Short, {&r.E_Range}},
             {1206, K::Short, {&r.Sample_Index}},
             {1207, K::Short, {&r.Filter_Index}},
             {1208, K::Short, {&r.E_Range2}},
             {1209, K::Short, {&r.Filter_Index2}},
             {1211, K::Flag, {&r.Ch2_On}}});
        break;
    }
    default: // code 17 has no record
        break;
    }
    return out;
}

// ---- writing ------------------------------------------------------------------------------

enum class ValueKind { String, Long, Short };

class WordWriter {
public:
    explicit WordWriter(std::vector<uint8_t>& out) : out_(out) {}

    void word(uint16_t w) {
        out_.push_back(static_cast<uint8_t>(w & 0xFF));
        out_.push_back(static_cast<uint8_t>(w >> 8));
    }
    void Write_Long_Words(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        word(static_cast<uint16_t>(u & 0xFFFFu));
        word(static_cast<uint16_t>(u >> 16));
    }
    // `count` raw longs at once (the data arrays): the bytes are placed, not pushed one by
    // one.
    void long_words(const int32_t* values, size_t count) {
        const size_t at = out_.size();
        out_.resize(at + 4 * count);
        uint8_t* p = out_.data() + at;
        for (size_t i = 0; i < count; ++i, p += 4) {
            const auto u = static_cast<uint32_t>(values[i]);
            p[0] = static_cast<uint8_t>(u);
            p[1] = static_cast<uint8_t>(u >> 8);
            p[2] = static_cast<uint8_t>(u >> 16);
            p[3] = static_cast<uint8_t>(u >> 24);
        }
    }
    // A length word (the low 16 bits of the length), then that many characters.
    void Write_Str_Words(const std::string& text) {
        const uint16_t length = low_word(static_cast<int64_t>(text.size()));
        word(length);
        for (uint16_t i = 0; i < length; ++i)
            word(static_cast<unsigned char>(text[i]));
    }
    // A long or short item.
    void Write_Item(ValueKind kind, uint16_t tag, int64_t value) {
        word(item_mark);
        word(tag);
        if (kind == ValueKind::Long)
            Write_Long_Words(static_cast<int32_t>(value));
        else
            word(low_word(value));
    }
    // A string item.
    void Write_Item(uint16_t tag, const std::string& text) {
        word(item_mark);
        word(tag);
        Write_Str_Words(text);
    }
    void short_item(uint16_t tag, int64_t value) { Write_Item(ValueKind::Short, tag, value); }
    void flag_item(uint16_t tag, bool value) { Write_Item(ValueKind::Short, tag, value ? 1 : 0); }
    void long_item(uint16_t tag, int32_t value) { Write_Item(ValueKind::Long, tag, value); }

    // Every item of the list, in its order.
    void items(const Items<const Exp_Data>& list) {
        for (const auto& item : list)
            this->item(item);
    }

    void item(const Item<const Exp_Data>& it) {
        switch (it.kind) {
        case Kind::Short:
        case Kind::Sample:
        case Kind::Limit:
        case Kind::Segments:
            short_item(it.tag, it.field<int16_t>());
            break;
        case Kind::Word:
            short_item(it.tag, it.field<uint16_t>());
            break;
        case Kind::Flag:
            flag_item(it.tag, it.field<bool>());
            break;
        case Kind::Long:
            long_item(it.tag, it.field<int32_t>());
            break;
        case Kind::Text:
            Write_Item(it.tag, it.field<std::string>());
            break;
        case Kind::Real:
        case Kind::Result:
            Write_Item(it.tag, format_real(it.field<double>()));
            break;
        case Kind::Words:
            short_item(it.tag, 0);
            for (size_t k = 0; k < it.field_count(); ++k)
                word(static_cast<uint16_t>(it.field<int16_t>(k)));
            break;
        case Kind::Notes: {
            const NotesArray& notes = it.field<NotesArray>();
            short_item(it.tag, NotesArray::Count);
            for (int i = 1; i <= NotesArray::Count; ++i)
                Write_Str_Words(notes[i]);
            break;
        }
        }
    }

private:
    std::vector<uint8_t>& out_;
};

// Entry i of a second-channel array; an array that was never taken reads as zeros.
int32_t aux_entry(const std::vector<int32_t>& a, int32_t i) {
    return (i >= 0 && static_cast<size_t>(i) < a.size()) ? a[static_cast<size_t>(i)] : 0;
}

// Entries 0..n of a second-channel array as raw longs.
void write_aux(WordWriter& f, const std::vector<int32_t>& a, int32_t n) {
    const size_t held = std::min(a.size(), static_cast<size_t>(n) + 1);
    f.long_words(a.data(), held);
    for (auto i = static_cast<int32_t>(held); i <= n; ++i)
        f.Write_Long_Words(aux_entry(a, i));
}

void write_peak_record(WordWriter& f, const Exp_Data& w, int e, int16_t shape) {
    const auto i = static_cast<size_t>(e);
    // The file keeps the height in one word whatever width the table has.
    const auto height = static_cast<int64_t>(w.Peak_Height[i]);
    f.word(low_word(std::clamp<int64_t>(height, std::numeric_limits<int16_t>::min(),
                                        std::numeric_limits<int16_t>::max())));
    f.Write_Str_Words(fixed_text(w.Peak_Slope[i]));
    f.Write_Long_Words(w.Peak_Point[i]);
    f.word(static_cast<uint16_t>(w.Peak_Dir[i]));
    f.Write_Long_Words(w.Peak_Start[i]);
    f.word(static_cast<uint16_t>(w.Peak_Segment[i]));
    if (shape == 1 || shape == 2) f.Write_Long_Words(w.Peak_End[i]);
    if (shape == 2) f.Write_Str_Words(fixed_text(w.Peak_End_Slope[i]));
}

// The item of MCA's channel 2 as received: its last index, then the values 0..N, as longs
// whose words are escaped (mark_free_word).
constexpr uint16_t Tag_MCA_Received_Ch2 = 1608;

// Readers that do not know an item pass over its words by searching them for the next mark,
// so an item with many values added to the format must hold no word equal to the mark: there
// such a word is written as the escape word followed by 0, and the escape word itself as the
// escape word followed by 1.
constexpr uint16_t Mark_Escape = 0xFF23;

void mark_free_word(WordWriter& f, uint16_t w) {
    if (w != item_mark && w != Mark_Escape) return f.word(w);
    f.word(Mark_Escape);
    f.word(w == item_mark ? 0 : 1);
}

void mark_free_long(WordWriter& f, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    mark_free_word(f, static_cast<uint16_t>(u & 0xFFFFu));
    mark_free_word(f, static_cast<uint16_t>(u >> 16));
}

bool received_channel2_differs(const std::vector<int32_t>& shown,
                               const std::vector<int32_t>& received, int32_t n) {
    const auto count = static_cast<size_t>(n) + 1;
    if (received.size() < count) return false;
    return shown.size() < count ||
           !std::equal(received.begin(), received.begin() + n + 1, shown.begin());
}

void write_data_section(WordWriter& f, const Exp_Data& w, const App_Globals& g, int slot) {
    const auto& ex = w.EXParameters;
    const int tech = ex.Tech;
    const int32_t n = ex.Points_Expected;

    const auto items = data_items(w);
    f.items(items[Received]);
    f.long_item(5, n);
    if (n >= 0) f.long_words(w.Raw_Data.data(), static_cast<size_t>(n) + 1);
    const int16_t m = recv_last(tech, n);
    if (m >= 0) f.long_words(w.Recv_Data.data(), static_cast<size_t>(m) + 1);

    const bool slot_ok = slot >= 0 && slot < App_Globals::Slot_Count;
    static const std::vector<int32_t> none;
    const auto& aux1 = slot_ok ? g.Aux_Data_1[static_cast<size_t>(slot)] : none;
    const auto& aux2 = slot_ok ? g.Aux_Data_2[static_cast<size_t>(slot)] : none;
    if (n >= 0 && has(tech, technique::Aux1_Array)) write_aux(f, aux1, n);
    if (n >= 0 && has(tech, technique::Aux2_Array)) write_aux(f, aux2, n);
    // MCA keeps only its shown channel 2 in the data arrays. Once a subtraction or smoothing
    // has changed it, channel 2 as received follows in an item of its own, so that the raw
    // view of the reopened file brings it back; an unchanged run's file stays as it was.
    if (n >= 0 && tech == Tech_MCA && received_channel2_differs(aux1, aux2, n)) {
        f.word(item_mark);
        f.word(Tag_MCA_Received_Ch2);
        mark_free_long(f, n);
        for (int32_t i = 0; i <= n; ++i)
            mark_free_long(f, aux_entry(aux2, i));
    }

    const int16_t shape = ex.Peak_Shape;
    if (shape >= 0) {
        const bool mccv = tech == Tech_MCCV;
        // Counts beyond the tables cannot be stored; the tables hold no more.
        const int count = std::clamp<int>(ex.Peak_Count, 0, peak_ch1_max(tech));
        const int count2 = mccv ? std::clamp<int>(ex.Peak_Count2, 0, mccv_ch2_max) : 0;
        f.items(items[Shape]);
        f.short_item(6, count);
        for (int i = 1; i <= count; ++i)
            write_peak_record(f, w, i, shape);
        if (mccv) {
            f.word(static_cast<uint16_t>(count2));
            for (int i = 1; i <= count2; ++i)
                write_peak_record(f, w, mccv_ch2_offset + i, shape);
        }
        f.items(items[Peak_Settings]);
        f.short_item(36, count);
        for (int i = 1; i <= count; ++i)
            f.Write_Str_Words(format_real(w.Peak_Area[static_cast<size_t>(i)]));
        for (int i = 1; i <= count2; ++i)
            f.Write_Str_Words(format_real(w.Peak_Area[static_cast<size_t>(mccv_ch2_offset + i)]));
    }

    if (tech == Tech_CA) {
        f.short_item(205, 12);
        for (double v : w.CAParameters.Reg_Results)
            f.Write_Str_Words(format_real(v));
    }
}

// ---- reading ------------------------------------------------------------------------------

// Where the reader finds a technique item: the technique whose block holds the tag and the
// item's place in that block. Made once from the block lists themselves; the gain items are
// not among them (they go to the blocks of the technique read so far).
struct TagPlace {
    uint16_t tag;
    int16_t tech;
    size_t index;
};

const std::vector<TagPlace>& technique_tag_places() {
    static const std::vector<TagPlace> places = [] {
        const auto w = std::make_unique<const Exp_Data>();
        std::vector<TagPlace> out;
        for (int16_t tech : technique::window_techniques()) {
            const auto items = technique_items(*w, tech);
            for (size_t k = 0; k < items.size(); ++k)
                if (!gain_tag(items[k].tag)) out.push_back({items[k].tag, tech, k});
        }
        // By tag; of two places of one tag the first stays first.
        std::stable_sort(out.begin(), out.end(),
                         [](const TagPlace& a, const TagPlace& b) { return a.tag < b.tag; });
        return out;
    }();
    return places;
}

// The first entry of a list sorted by tag that has `tag`, or null.
template <typename List> auto* find_tag(List& list, uint16_t tag) {
    const auto it = std::lower_bound(list.begin(), list.end(), tag,
                                     [](const auto& entry, uint16_t t) { return entry.tag < t; });
    return (it != list.end() && it->tag == tag) ? &*it : nullptr;
}

struct BadFile {
    std::string why;
};

[[noreturn]] void refuse(std::string why) {
    throw BadFile{std::move(why)};
}

class WordReader {
public:
    WordReader(const uint8_t* data, size_t size) : data_(data), words_(size / 2) {}

    bool eof() const { return pos_ >= words_; }
    size_t words_left() const { return words_ - pos_; }

    uint16_t word() {
        if (eof()) refuse("the file ends inside an item");
        const size_t at = 2 * pos_++;
        return static_cast<uint16_t>(data_[at] | (data_[at + 1] << 8));
    }
    int16_t short_value() { return static_cast<int16_t>(word()); }
    int32_t long_value() {
        const uint16_t low = word();
        return Make_Long(low, word());
    }
    bool flag() { return word() == 1; }

    // A length word and that many characters; an empty text when the file is already at
    // its end.
    std::string Read_Str_Words() {
        if (eof()) return {};
        const uint16_t length = word();
        if (length > words_ - pos_) refuse("a text runs past the end of the file");
        std::string text(length, '\0');
        for (uint16_t i = 0; i < length; ++i)
            text[i] = static_cast<char>(data_[2 * pos_++]);
        return text;
    }

private:
    const uint8_t* data_;
    size_t words_;
    size_t pos_ = 0;
};

// A real value from its decimal text. A text that is no number, or a number that is not
// finite, reads as 0: nothing that is not finite reaches the window.
double real_of(const std::string& text) {
    double v = 0.0;
    if (!parse_real(text, v)) return 0.0;
    return v;
}

int32_t saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

std::string str(long long v) {
    return std::to_string(v);
}

// The log line of a CPE run result: the label, characters 1 to 10 of the text, then its last
// 6 characters.
std::string result_line(const char* label, const std::string& text) {
    const size_t tail = text.size() > 6 ? text.size() - 6 : 0;
    return label + text.substr(0, 10) + text.substr(tail);
}

// The integer text of a real rounded to the nearest integer, halves to even.
std::string rounded_text(double v) {
    const double r = std::nearbyint(v);
    if (std::fabs(r) < 9.0e18) return str(static_cast<long long>(r));
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", r);
    return buf;
}

// The fields of a new window of `tech` under the program's HCB9 and display settings. A new
// window is costly to make (its data arrays), so each one is made once and kept without its
// arrays. Used on the user-interface thread only.
const Exp_Data& new_window_template(int16_t tech, const App_Globals& g) {
    struct Key {
        int16_t tech, hcb9, display;
        bool operator<(const Key& o) const {
            return std::tie(tech, hcb9, display) < std::tie(o.tech, o.hcb9, o.display);
        }
    };
    static std::map<Key, std::unique_ptr<Exp_Data>> cache;
    const Key key{tech, g.HCB9_Setting, g.Default_Display_Type};
    auto& entry = cache[key];
    if (!entry) {
        App_Globals scratch; // the defaults must not touch the program's own globals
        scratch.HCB9_Setting = g.HCB9_Setting;
        scratch.Default_Display_Type = g.Default_Display_Type;
        entry = std::make_unique<Exp_Data>();
        Init_New_Window(*entry, scratch, tech);
        for (auto* a : {&entry->Work_Data2, &entry->Work_Data1, &entry->X_Data, &entry->Y_Data,
                        &entry->Recv_Data, &entry->Raw_Data})
            std::vector<int32_t>().swap(*a);
        std::vector<double>().swap(entry->Alt_X);
        std::vector<double>().swap(entry->Alt_Y);
    }
    return *entry;
}

class FileReader {
public:
    FileReader(const uint8_t* data, size_t size, Exp_Data& s, StandParameters& stand,
               std::vector<int32_t>& aux1, std::vector<int32_t>& aux2, const App_Globals& g)
        : in_(data, size), s_(s), stand_(stand), aux1_(aux1), aux2_(aux2), g_(g) {
        for (const auto& group : common_items(s_, stand_))
            items_.insert(items_.end(), group.begin(), group.end());
        for (const auto& group : data_items(s_))
            items_.insert(items_.end(), group.begin(), group.end());
        std::sort(items_.begin(), items_.end(),
                  [](const auto& a, const auto& b) { return a.tag < b.tag; });
    }

    void read(ReadResult& result) {
        int16_t start_tech = s_.EXParameters.Tech;
        if (!Valid_Tech(start_tech) || start_tech == Tech_SEQ) start_tech = Tech_CV;
        reset_to_new_window(start_tech);

        while (!in_.eof()) {
            bool marked = false;
            while (!in_.eof())
                if (in_.word() == item_mark) {
                    marked = true;
                    break;
                }
            const uint16_t tag = (marked && !in_.eof()) ? in_.word() : 0;
            dispatch(tag);
        }

        check_tables();
        check_peaks();
        check_sweep();
        rebuild_received();
        processed_from_samples();

        result.log = std::move(log_);
        result.cell_read = cell_read_;
        result.Short_Peak_Values = short_peak_values_;
        result.Legacy_Offset = legacy_offset_;
    }

    bool aux_taken() const { return aux_taken_; }
    bool arrays_read() const { return arrays_read_; }

private:
    // Every field the file can hold gets the value a new window of technique `tech` has, and
    // the data arrays and peak tables are cleared: a file that lacks an item must not show
    // what an earlier file left in the same window.
    void reset_to_new_window(int16_t tech) {
        const Exp_Data& fresh = new_window_template(tech, g_);

        auto& ex = s_.EXParameters;
        const auto& fx = fresh.EXParameters;
        ex.Tech = tech;
        ex.Use_OCP = fx.Use_OCP;
        ex.End_E = fx.End_E;
        ex.End_State = fx.End_State;
        ex.Sign = fx.Sign;
        ex.Incubation_Time = fx.Incubation_Time;
        ex.Quiet_Time = fx.Quiet_Time;
        ex.Dep_Time = fx.Dep_Time;
        ex.Peak_Shape = fx.Peak_Shape;
        ex.Peak_Count = 0;
        ex.Peak_Count2 = 0;
        ex.Cell = fx.Cell;
        ex.Channel_View = fx.Channel_View;
        ex.Points_Received = fx.Points_Received;
        ex.Points_Expected = fx.Points_Expected;
        ex.Ext_Trigger = fx.Ext_Trigger;
        ex.Paint_Peaks = fx.Paint_Peaks;
        ex.Stir_Dep = fx.Stir_Dep;
        ex.Purge_Dep = fx.Purge_Dep;
        ex.Ei_As_Dep_E = fx.Ei_As_Dep_E;
        ex.Title = fx.Title;
        ex.Extra_Text = fx.Extra_Text;
        ex.Run_Stamp = fx.Run_Stamp;
        ex.IRC = fx.IRC;
        ex.HCB9_Flag = 0; // a file without the HCB9 item was made without the accessory

        s_.BetweenExp = fresh.BetweenExp;
        s_.Peak_Min_Width = fresh.Peak_Min_Width;
        s_.Peak_Min_Height = fresh.Peak_Min_Height;
        s_.Notes_Info = fresh.Notes_Info;
        s_.Notes_Lines = fresh.Notes_Lines;
        s_.CV_Segments = fresh.CV_Segments;
        s_.X_Label = fresh.X_Label;
        s_.Y_Label = fresh.Y_Label;
        s_.FS_Value = fresh.FS_Value;
        s_.X_Min = fresh.X_Min;
        s_.X_Max = fresh.X_Max;
        copy_record(fresh, tech);

        s_.Peak_Segment.fill(0);
        s_.Peak_Height.fill(0);
        s_.Peak_Dir.fill(0);
        s_.Peak_Start.fill(0);
        s_.Peak_End.fill(0);
        s_.Peak_Point.fill(0);
        s_.Peak_Area.fill(0.0);
        s_.Peak_Slope.fill(0.0);
        s_.Peak_End_Slope.fill(0.0);
        // The arrays hold only what this read wrote into them, and the commit pads them
        // with zeros: emptied, they are cleared.
        for (auto* a : {&s_.Raw_Data, &s_.Y_Data, &s_.Recv_Data, &aux1_, &aux2_})
            a->clear();

        stand_ = New_Window_Stand_Params();
        // What this read made of the data so far goes with them.
        data_last_ = -1;
        recv_stored_ = false;
        aux_taken_ = false;
        arrays_read_ = false;
        received_ch2_read_ = false;
        kept_peaks_.clear();
        kept_peaks2_.clear();
        log_.clear();
        cell_read_ = false;
    }

    // The whole record of the technique (the fields the file holds and those it does not).
    void copy_record(const Exp_Data& from, int tech) {
        technique::visit_record(s_, tech, [&](auto& mine) {
            technique::visit_record(from, tech, [&](const auto& theirs) {
                if constexpr (std::is_same_v<std::decay_t<decltype(mine)>,
                                             std::decay_t<decltype(theirs)>>)
                    mine = theirs;
            });
        });
    }

    // One word of a 32-bit peak value: one word sign-extended in files before version 2.01,
    // else a long.
    int32_t Read_Data_Val() {
        if (short_peak_values_) return in_.short_value();
        return in_.long_value();
    }

    // A peak's point, start or end. A one-word value of an older file reads negative from
    // point 32768 on: `beyond` is set and the caller leaves that peak out.
    int32_t data_index(const char* what, bool& beyond) {
        const int32_t v = Read_Data_Val();
        if (short_peak_values_ && v < 0) {
            beyond = true;
            return 0;
        }
        if (v < 0 || v > Max_Points)
            refuse(std::string("a peak's ") + what + " " + str(v) + " lies outside the data");
        return v;
    }

    // Reads the next peak record of the file into entry e; false when the peak is left out
    // (the record is read whole either way, and entry e is then left as it was).
    bool read_peak_record(int e) {
        const auto i = static_cast<size_t>(e);
        if (e < 1 || i >= s_.Peak_Height.size())
            refuse("a peak record " + str(e) + " lies outside the peak tables");
        const int16_t shape = s_.EXParameters.Peak_Shape;
        using Height = Elem<decltype(s_.Peak_Height)>;
        bool beyond = false;
        const auto height = static_cast<Height>(in_.short_value());
        const double slope = real_of(in_.Read_Str_Words());
        const int32_t point = data_index("point", beyond);
        const int16_t dir = in_.short_value();
        const int32_t start = data_index("start", beyond);
        const int16_t segment = in_.short_value();
        if (segment < 0 || segment > 255)
            refuse("a peak's segment " + str(segment) + " is outside 0..255");
        const int32_t end = (shape == 1 || shape == 2) ? data_index("end", beyond) : 0;
        const double end_slope = shape == 2 ? real_of(in_.Read_Str_Words()) : 0.0;
        if (beyond) return false;
        s_.Peak_Height[i] = height;
        s_.Peak_Slope[i] = slope;
        s_.Peak_Point[i] = point;
        s_.Peak_Dir[i] = dir;
        s_.Peak_Start[i] = start;
        s_.Peak_Segment[i] = segment;
        if (shape == 1 || shape == 2) s_.Peak_End[i] = end;
        if (shape == 2) s_.Peak_End_Slope[i] = end_slope;
        return true;
    }

    // The `count` peak records of one channel into the entries from first + 1 on, closing up
    // over the peaks left out; `kept` gets one flag per record, for the areas. The number of
    // peaks kept.
    int16_t read_peak_records(int count, int first, const char* channel, std::vector<bool>& kept) {
        kept.assign(static_cast<size_t>(count), false);
        int16_t n = 0;
        for (int k = 1; k <= count; ++k) {
            if (read_peak_record(first + n + 1)) {
                kept[static_cast<size_t>(k - 1)] = true;
                ++n;
            } else {
                log_.push_back(std::string("Peak ") + str(k) + channel +
                               " left out: it lies beyond point 32767, which a file of a "
                               "version before 2.01 cannot hold");
            }
        }
        return n;
    }

    void read_peaks() {
        need_technique("its peaks come");
        auto& ex = s_.EXParameters;
        const int tech = ex.Tech;
        const int16_t count = in_.short_value();
        if (count < 0 || count > peak_ch1_max(tech))
            refuse("the peak count " + str(count) + " does not fit the peak tables");
        ex.Peak_Count = read_peak_records(count, 0, "", kept_peaks_);
        kept_peaks2_.clear();
        if (tech == Tech_MCCV) {
            const int16_t count2 = in_.short_value();
            if (count2 < 0 || count2 > mccv_ch2_max)
                refuse("the channel-2 peak count " + str(count2) + " does not fit the peak tables");
            ex.Peak_Count2 =
                read_peak_records(count2, mccv_ch2_offset, " of channel 2", kept_peaks2_);
        }
    }

    // The file holds one area text per peak record it holds; those of the peaks left out are
    // read and passed over.
    void read_area_texts(const std::vector<bool>& kept, int first) {
        int n = 0;
        for (const bool keep : kept) {
            const std::string text = in_.Read_Str_Words();
            if (keep) s_.Peak_Area[static_cast<size_t>(first + ++n)] = real_of(text);
        }
    }

    void read_areas() {
        in_.word(); // the item's own count is not used
        read_area_texts(kept_peaks_, 0);
        read_area_texts(kept_peaks2_, mccv_ch2_offset);
    }

    // Entries 0..n of array a, which must hold them: the count an item is about to write is
    // checked against the array it writes into, never against a count remembered from
    // another item.
    void fits(const std::vector<int32_t>& a, int32_t n, const char* what) {
        if (n >= 0 && static_cast<size_t>(n) >= a.size())
            refuse(std::string(what) + " of " + str(int64_t{n} + 1) + " values does not fit the " +
                   str(static_cast<long long>(a.size())) + " made for the data");
    }

    // n + 1 raw longs into a.
    void read_longs(std::vector<int32_t>& a, int32_t n, const char* what) {
        fits(a, n, what);
        for (int32_t i = 0; i <= n; ++i)
            a[static_cast<size_t>(i)] = in_.long_value();
    }

    void read_data_arrays() {
        need_technique("its data come");
        // The arrays are made once, for the one run a file holds.
        if (arrays_read_) refuse("it holds two data items");
        auto& ex = s_.EXParameters;
        const int tech = ex.Tech;
        const bool aux1 = has(tech, technique::Aux1_Array);
        const bool aux2 = has(tech, technique::Aux2_Array);
        const int32_t n = in_.long_value();
        if (n > Max_Points) refuse("the point count " + str(n) + " is above 64000");
        // The staging copy's data arrays hold the entries the file holds; the commit gives
        // the window its arrays of the full size.
        const size_t count = n >= 0 ? static_cast<size_t>(n) + 1 : 0;
        const int16_t m = recv_last(tech, n);
        // A count the file cannot hold is refused before arrays are made for it.
        const size_t longs = count * (1 + (aux1 ? 1 : 0) + (aux2 ? 1 : 0)) +
                             (m >= 0 ? static_cast<size_t>(m) + 1 : 0);
        if (2 * longs > in_.words_left()) refuse("the file ends inside an item");
        grow(s_.Raw_Data, count);
        grow(s_.Y_Data, count);
        ex.Points_Expected = n;
        data_last_ = n;
        arrays_read_ = true;
        // A potential as y is kept as measured: the sign convention leaves it alone.
        const bool signed_y = !has(tech, technique::Potential_Y);
        fits(s_.Raw_Data, n, "the data");
        fits(s_.Y_Data, n, "the data");
        for (int32_t i = 0; i <= n; ++i) {
            const auto k = static_cast<size_t>(i);
            s_.Raw_Data[k] = in_.long_value();
            s_.Y_Data[k] = signed_y ? saturate(int64_t{s_.Raw_Data[k]} * ex.Sign) : s_.Raw_Data[k];
        }
        recv_stored_ = m >= 0;
        if (m >= 0) grow(s_.Recv_Data, static_cast<size_t>(m) + 1);
        read_longs(s_.Recv_Data, m, "the received samples");

        if (aux1) {
            grow(aux1_, count);
            grow(aux2_, count);
            aux_taken_ = true;
            read_longs(aux1_, n, "channel 2");
            if (aux2) {
                read_longs(aux2_, n, "channel 2");
            } else if (n >= 0) {
                fits(aux2_, n, "channel 2");
                // An MCA file keeps only the channel-2 values shown; they are also the
                // values as received, which the raw view copies back.
                std::copy(aux1_.begin(), aux1_.begin() + n + 1, aux2_.begin());
            }
        }
    }

    void read_version() {
        const std::string text = in_.Read_Str_Words();
        double v = 0.0;
        if (text.size() > 23 && !parse_real(text.substr(23, 4), v)) v = 0.0;
        legacy_offset_ = v < 1.3999 ? 5 : 0;
        short_peak_values_ = v < 2.01;
    }

    void read_notes(NotesArray& notes) {
        const int16_t count = std::min<int16_t>(in_.short_value(), NotesArray::Count);
        for (int i = 1; i <= count; ++i)
            notes[i] = in_.Read_Str_Words();
    }

    void set_segments(int16_t& field) {
        field = in_.short_value();
        s_.CV_Segments.reset();
        for (int i = 1; i <= field && i <= 255; ++i)
            s_.CV_Segments.set(static_cast<size_t>(i));
    }

    // CPE run result `index` (0..4) into `field`, and its line in the log.
    void read_result_text(int index, double& field) {
        static constexpr const char* labels[] = {"Initial I (A) = ", "End I (A) = ", nullptr,
                                                 "Charge (C) = ", "Net Charge (C) = "};
        const std::string text = in_.Read_Str_Words();
        field = real_of(text);
        if (index == 2)
            log_.push_back("End Ratio (PPT) = " + rounded_text(field));
        else
            log_.push_back(result_line(labels[index], text));
    }

    void read_regression() {
        const int16_t count = in_.short_value();
        for (int i = 0; i < count; ++i) {
            const double v = real_of(in_.Read_Str_Words());
            if (i < 12) s_.CAParameters.Reg_Results[static_cast<size_t>(i)] = v;
        }
    }

    int16_t sample_choice() { return static_cast<int16_t>(in_.short_value() + legacy_offset_); }

    // One item of the tables into its fields.
    void read_item(const Item<Exp_Data>& it) {
        switch (it.kind) {
        case Kind::Short:
            it.field<int16_t>() = in_.short_value();
            break;
        case Kind::Word:
            it.field<uint16_t>() = in_.word();
            break;
        case Kind::Flag:
            it.field<bool>() = in_.flag();
            break;
        case Kind::Long:
            it.field<int32_t>() = in_.long_value();
            break;
        case Kind::Text:
            it.field<std::string>() = in_.Read_Str_Words();
            break;
        case Kind::Real:
            it.field<double>() = real_of(in_.Read_Str_Words());
            break;
        case Kind::Result:
            read_result_text(it.tag - 311, it.field<double>());
            break;
        case Kind::Words: // the item's value word is not used
            in_.word();
            for (size_t k = 0; k < it.field_count(); ++k)
                it.field<int16_t>(k) = in_.short_value();
            break;
        case Kind::Sample:
            it.field<int16_t>() = sample_choice();
            break;
        case Kind::Limit:
            // Older files have no time unit: their limit is in seconds.
            it.field<int16_t>(1) = 1;
            it.field<int16_t>() = in_.short_value();
            break;
        case Kind::Segments:
            set_segments(it.field<int16_t>());
            break;
        case Kind::Notes:
            read_notes(it.field<NotesArray>());
            break;
        }
    }

    // A gain or filter item: into the block of the technique read so far; its word is read
    // and dropped for a technique without one. Only the two-channel records take the
    // second block's items.
    void read_gain(const GainTag& t) {
        const int tech = s_.EXParameters.Tech;
        Gain_Filter_Cap* block = technique::gain_blocks(s_, tech)[t.block];
        if (t.block == 1 && !has(tech, technique::Second_Channel)) block = nullptr;
        if (t.number) {
            const int16_t v = in_.short_value();
            if (block) block->*t.number = v;
        } else {
            const bool v = in_.flag();
            if (block) block->*t.flag = v;
        }
    }

    void dispatch(uint16_t tag) {
        auto& ex = s_.EXParameters;
        switch (tag) {
        case 0:
            read_version();
            return;
        case 1:
            name_technique(in_.short_value());
            return;
        case 8: // older files' sign convention
            ex.Sign = in_.word() == 1 ? -1 : 1;
            return;
        // ---- data section ----
        case 5:
            read_data_arrays();
            return;
        case 6:
            read_peaks();
            return;
        case 36:
            read_areas();
            return;
        case 205:
            read_regression();
            return;
        case Tag_MCA_Received_Ch2:
            read_mca_received_channel2();
            return;
        default:
            break;
        }
        if (const GainTag* t = gain_tag(tag)) {
            read_gain(*t);
            return;
        }
        const Item<Exp_Data>* item = find_tag(items_, tag);
        if (!item) {
            // Every technique's items are read into their fields, whatever the file's
            // technique (their tags do not overlap); a technique's block is made when the
            // file first names one of its tags.
            const TagPlace* place = find_tag(technique_tag_places(), tag);
            // An unknown tag: its value words are passed over by the next search for a mark.
            if (!place) return;
            auto& block = technique_blocks_[static_cast<size_t>(place->tech)];
            if (block.empty()) block = technique_items(s_, place->tech);
            item = &block[place->index];
        }
        read_item(*item);
        if (tag == 1991) log_.push_back(ex.HCB9_Flag == 1 ? "HCB9 = ON" : "HCB9 = OFF");
        if (tag == 2005) cell_read_ = true;
    }

    // ---- the reader's state: the technique, then the arrays made for it ----

    // Item 1 decides the technique the same way whatever came before it: a code no window
    // has is refused, a second technique item is refused, and the one technique a file
    // names gets one reset to a new window of it. The writer puts this item first, so
    // nothing the program wrote is lost by the reset; items a file puts before it are.
    void name_technique(int16_t tech) {
        const int16_t named = s_.EXParameters.Tech;
        if (!Valid_Tech(tech) || tech == Tech_SEQ)
            refuse("the technique code " + str(tech) + " is unknown");
        if (tech_read_ && tech == named) refuse("it names its technique twice");
        if (tech_read_)
            refuse("it names two techniques, " + technique::short_name(named) + " and then " +
                   technique::short_name(tech));
        reset_to_new_window(tech);
        tech_read_ = true;
        if (tech == Tech_MCA) legacy_offset_ = 0;
    }

    // The arrays of an item are laid out for the file's technique: an item that makes or
    // fills them needs the technique first.
    void need_technique(const std::string& what) {
        if (!tech_read_) refuse(what + " before its technique");
    }

    // ---- checks of the whole window before it is committed ----

    static void in_range(long v, long low, long high, const std::string& what) {
        const std::string refused = record_rules::Outside(v, low, high, what);
        if (!refused.empty()) refuse(refused);
    }

    void check_tables() {
        const auto& ex = s_.EXParameters;
        const int tech = ex.Tech;
        // Every file the program writes names its technique first; a file without it is
        // some other file.
        if (!tech_read_) refuse("it names no technique");
        if (!Valid_Tech(tech) || tech == Tech_SEQ)
            refuse("the technique code " + str(tech) + " is unknown");
        const std::string refused = record_rules::Records_Error(s_, tech, &stand_);
        if (!refused.empty()) refuse(refused);

        in_range(ex.Points_Expected, std::numeric_limits<int32_t>::min(), Max_Points,
                 "the point count");
        if (ex.Points_Received > std::max<int32_t>(ex.Points_Expected, 0))
            refuse("the received point count " + str(ex.Points_Received) + " lies beyond the data");
        in_range(ex.Peak_Shape, -1, 2, "the peak shape");
        in_range(ex.Peak_Count, 0, peak_ch1_max(tech), "the peak count");
        in_range(ex.Peak_Count2, 0, tech == Tech_MCCV ? mccv_ch2_max : 0,
                 "the channel-2 peak count");
    }

    // Every peak stands on the data the file holds: its point, its start and (symmetrical
    // and sigmoidal) its end lie within 0..N of the data item. A peak beyond would be listed
    // and drawn at another point's potential.
    void check_peaks() {
        const auto& ex = s_.EXParameters;
        const bool with_end = ex.Peak_Shape == 1 || ex.Peak_Shape == 2;
        auto check = [&](int first, int count, const char* channel) {
            for (int n = 1; n <= count; ++n) {
                const auto k = static_cast<size_t>(first + n);
                const std::pair<const char*, int32_t> places[] = {{"point", s_.Peak_Point[k]},
                                                                  {"start", s_.Peak_Start[k]},
                                                                  {"end", s_.Peak_End[k]}};
                for (const auto& [what, at] : places) {
                    if (!with_end && std::string(what) == "end") continue;
                    if (data_last_ < 0) refuse("it holds peaks but no data");
                    if (at > data_last_)
                        refuse("peak " + str(n) + channel + " has its " + what + " at point " +
                               str(at) + ", beyond the data's last point " + str(data_last_));
                }
            }
        };
        check(0, ex.Peak_Count, "");
        if (ex.Tech == Tech_MCCV) check(mccv_ch2_offset, ex.Peak_Count2, " of channel 2");
    }

    // The sweep techniques count their points along the sweep their records describe. Records
    // whose potential never moves (initial and final the same, and for CV every vertex) or
    // whose staircase has no step make no points: the dialogs refuse them, so no run of the
    // program has them, and their data could only be shown by point number under a
    // potential axis.
    void check_sweep() {
        const int tech = s_.EXParameters.Tech;
        struct Sweep {
            std::vector<int16_t> vertices; // the potentials the sweep visits, in order
            int16_t step = 1;              // the staircase's step (1 for a linear sweep)
        };
        auto cyclic = [](int16_t segments, int16_t e_initial, int16_t e_switch1, int16_t e_switch2,
                         int16_t e_final) {
            Sweep sw{{e_initial, e_final}, 1};
            if (segments >= 2) sw.vertices.push_back(e_switch1);
            if (segments >= 3) sw.vertices.push_back(e_switch2);
            return sw;
        };
        auto staircase = [](const auto& r) { return Sweep{{r.E_Initial, r.E_Final}, r.Step_E}; };
        Sweep sweep;
        switch (tech) {
        case Tech_CV: {
            const auto& r = s_.CVParameters;
            sweep = cyclic(r.Segments, r.E_Initial, r.E_Switch1, r.E_Switch2, r.E_Final);
            break;
        }
        case Tech_MCCV: {
            const auto& r = s_.MCCVParameters;
            sweep = cyclic(r.Segments, r.E_Initial, r.E_Switch1, r.E_Switch2, r.E_Final);
            break;
        }
        case Tech_LSV:
            sweep = {{s_.LSVParameters.E_Initial, s_.LSVParameters.E_Final}, 1};
            break;
        case Tech_LSSV:
            sweep = {{s_.LSSVParameters.E_Initial, s_.LSSVParameters.E_Final}, 1};
            break;
        case Tech_SW:
            sweep = staircase(s_.SWParameters);
            break;
        case Tech_NP:
            sweep = staircase(s_.NPParameters);
            break;
        case Tech_DP:
            sweep = staircase(s_.DPParameters);
            break;
        case Tech_SWSV:
            sweep = staircase(s_.SWSVParameters);
            break;
        case Tech_DPSV:
            sweep = staircase(s_.DPSVParameters);
            break;
        case Tech_SCP:
            sweep = staircase(s_.SCPParameters);
            break;
        default:
            return; // no sweep to give
        }
        const auto& v = sweep.vertices;
        if (std::all_of(v.begin(), v.end(), [&](int16_t e) { return e == v.front(); }))
            refuse("its records give no sweep: the potential stays at " + str(v.front()) + " mV");
        if (sweep.step == 0) refuse("its records give no sweep: the potential step is 0 mV");
    }

    // A word of an item written without marks (the writer's mark_free_word).
    uint16_t mark_free_word() {
        const uint16_t w = in_.word();
        if (w != Mark_Escape) return w;
        const uint16_t escaped = in_.word();
        if (escaped > 1) refuse("an escaped word of item " + str(Tag_MCA_Received_Ch2) + " is bad");
        return escaped == 0 ? item_mark : Mark_Escape;
    }
    int32_t mark_free_long() {
        const uint16_t low = mark_free_word();
        return Make_Long(low, mark_free_word());
    }

    // A run too long for its received samples to be stored: rebuild them from what the file
    // holds, so that the raw view and a second save lose nothing.
    // Channel 2 of an MCA run as received, after the arrays of the same run.
    void read_mca_received_channel2() {
        need_technique("channel 2 as received comes");
        if (received_ch2_read_) refuse("it holds channel 2 as received twice");
        received_ch2_read_ = true;
        const int32_t n = mark_free_long();
        const int tech = s_.EXParameters.Tech;
        if (tech != Tech_MCA)
            refuse("it holds channel 2 as received, which only an MCA file has, in a " +
                   technique::short_name(tech) + " file");
        if (!aux_taken_) refuse("channel 2 as received comes before the data it belongs to");
        if (n < 0) refuse("channel 2 as received names no point (" + str(n) + ")");
        if (n != data_last_)
            refuse("channel 2 as received names its last point " + str(n) +
                   ", the data's last point is " + str(data_last_));
        fits(aux2_, n, "channel 2 as received");
        if (2 * (static_cast<size_t>(n) + 1) > in_.words_left())
            refuse("the file ends inside an item");
        for (int32_t i = 0; i <= n; ++i)
            aux2_[static_cast<size_t>(i)] = mark_free_long();
    }

    // A square-wave file's processed curve is the difference of its forward and reverse
    // samples. Files written while a sample view was shown hold that sample instead: their
    // processed curve is made from the samples again, so what a file means never depends on
    // the view it was saved in.
    void processed_from_samples() {
        const auto& ex = s_.EXParameters;
        const int32_t n = data_last_;
        if (!has(ex.Tech, technique::Forward_Reverse) || !aux_taken_ || n < 0) return;
        const auto count = static_cast<size_t>(n) + 1;
        if (aux1_.size() < count || aux2_.size() < count || s_.Raw_Data.size() < count) return;
        const auto raw = s_.Raw_Data.begin();
        if (!std::equal(raw, raw + n + 1, aux1_.begin()) &&
            !std::equal(raw, raw + n + 1, aux2_.begin()))
            return;
        bool is_difference = true;
        for (size_t k = 0; k < count && is_difference; ++k)
            is_difference = int64_t{s_.Raw_Data[k]} == int64_t{aux1_[k]} - aux2_[k];
        if (is_difference) return; // a reverse of 0 throughout: the difference as well
        for (size_t k = 0; k < count; ++k) {
            s_.Raw_Data[k] = saturate(int64_t{aux1_[k]} - aux2_[k]);
            s_.Y_Data[k] = saturate(int64_t{s_.Raw_Data[k]} * ex.Sign);
        }
        log_.push_back("The processed curve is made again from the forward and reverse samples");
    }

    void rebuild_received() {
        const int tech = s_.EXParameters.Tech;
        const int32_t n = data_last_;
        if (n < 0 || recv_stored_) return;
        const auto count = static_cast<size_t>(n) + 1;
        if (!has(tech, technique::Two_Samples_Per_Point)) {
            grow(s_.Recv_Data, count);
            std::copy(s_.Raw_Data.begin(), s_.Raw_Data.begin() + n + 1, s_.Recv_Data.begin());
        } else if (has(tech, technique::Forward_Reverse) && 2 * n + 1 <= Max_Points) {
            // The pairs are kept whole in the forward and reverse arrays.
            grow(s_.Recv_Data, 2 * count);
            grow(aux1_, count);
            grow(aux2_, count);
            for (int32_t i = 0; i <= n; ++i) {
                s_.Recv_Data[static_cast<size_t>(2 * i)] = aux1_[static_cast<size_t>(i)];
                s_.Recv_Data[static_cast<size_t>(2 * i + 1)] = aux2_[static_cast<size_t>(i)];
            }
        } else {
            log_.push_back("The file holds no received samples of this run: "
                           "the Raw Data view has none to show");
        }
    }

    WordReader in_;
    Exp_Data& s_;
    StandParameters& stand_;
    std::vector<int32_t>& aux1_;
    std::vector<int32_t>& aux2_;
    const App_Globals& g_;
    // The items of the common part and the data section, by tag, and the technique blocks
    // made so far (by code), on the staging copy.
    Items<Exp_Data> items_;
    std::array<Items<Exp_Data>, Tech_Count> technique_blocks_;

    bool short_peak_values_ = true;
    int16_t legacy_offset_ = 0;
    int32_t data_last_ = -1;         // N of the data arrays read; −1 none
    bool recv_stored_ = false;       // the file held the received samples
    bool aux_taken_ = false;         // the second-channel arrays were read
    bool arrays_read_ = false;       // the file held a data item
    bool received_ch2_read_ = false; // the file held MCA's channel 2 as received
    bool cell_read_ = false;
    bool tech_read_ = false; // the technique item was read
    // One flag per peak record of the last peak item (channel 1, MCCV channel 2): kept or
    // left out. Item 36 reads one area text per record.
    std::vector<bool> kept_peaks_, kept_peaks2_;
    std::vector<std::string> log_;
};

// A copy of the window's fields without its eight data arrays (left empty).
Exp_Data copy_without_arrays(Exp_Data& w) {
    std::array<std::vector<int32_t>, 6> ints;
    std::array<std::vector<double>, 2> reals;
    std::array<std::vector<int32_t>*, 6> int_arrays{&w.Work_Data2, &w.Work_Data1, &w.X_Data,
                                                    &w.Y_Data,     &w.Recv_Data,  &w.Raw_Data};
    std::array<std::vector<double>*, 2> real_arrays{&w.Alt_Y, &w.Alt_X};
    for (size_t i = 0; i < ints.size(); ++i)
        ints[i].swap(*int_arrays[i]);
    for (size_t i = 0; i < reals.size(); ++i)
        reals[i].swap(*real_arrays[i]);
    Exp_Data copy = w;
    for (size_t i = 0; i < ints.size(); ++i)
        ints[i].swap(*int_arrays[i]);
    for (size_t i = 0; i < reals.size(); ++i)
        reals[i].swap(*real_arrays[i]);
    return copy;
}

} // namespace

// ---- public ---------------------------------------------------------------------------------

int32_t Make_Long(uint16_t low, uint16_t high) {
    return static_cast<int32_t>((static_cast<uint32_t>(high) << 16) | low);
}

std::string fixed_text(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    constexpr int Decimals = 20;
    constexpr int Significant = 18;
    const double a = std::fabs(value);
    std::string digits; // significant digits, the first at power `exp10`
    int exp10 = 0;
    // `a` in scientific notation with `precision` decimals: its digits and decimal exponent
    // (to_chars, so the process locale never puts a comma in).
    auto scientific = [a](int precision, std::string& out, int& exponent) {
        char buf[64];
        const auto [end, ec] =
            std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, precision);
        out.clear();
        exponent = 0;
        if (ec != std::errc()) return;
        const char* e = std::find(buf, end, 'e');
        for (const char* p = buf; p != e; ++p)
            if (*p != '.') out.push_back(*p);
        if (e != end) {
            const char* from = e + 1;
            if (from != end && *from == '+') ++from;
            std::from_chars(from, end, exponent);
        }
    };
    if (a != 0.0) {
        scientific(Significant - 1, digits, exp10);
        const int keep = std::min(Significant, exp10 + Decimals + 1);
        if (keep >= 1) {
            scientific(keep - 1, digits, exp10); // rounding may carry up
        } else {
            // Below the last decimal: 1e-20 when it rounds up to it, else 0.
            char buf[64];
            const auto [end, ec] =
                std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, Decimals);
            const std::string t = ec == std::errc() ? std::string(buf, end) : std::string("0");
            digits.clear();
            if (t.find_first_not_of("0.") != std::string::npos) {
                digits = "1";
                exp10 = -Decimals;
            }
        }
    }
    auto digit_at = [&](int power) -> char {
        const int k = exp10 - power;
        return (k >= 0 && k < static_cast<int>(digits.size())) ? digits[static_cast<size_t>(k)]
                                                               : '0';
    };
    std::string text;
    for (int p = std::max(exp10, 0); p >= 0; --p)
        text.push_back(digit_at(p));
    text.push_back('.');
    for (int p = -1; p >= -Decimals; --p)
        text.push_back(digit_at(p));
    if (value < 0 && text.find_first_not_of("0.") != std::string::npos) text.insert(0, "-");
    return text;
}

bool encode_data_file(const Exp_Data& w, const App_Globals& g, int slot, bool with_data,
                      std::vector<uint8_t>& bytes, std::string& error) {
    const auto& ex = w.EXParameters;
    if (!Valid_Tech(ex.Tech)) {
        error = "the technique code " + str(ex.Tech) + " is unknown";
        return false;
    }
    if (with_data &&
        (ex.Points_Expected > Max_Points ||
         static_cast<int64_t>(ex.Points_Expected) >= static_cast<int64_t>(w.Raw_Data.size()))) {
        error = "the run has more than 64000 points";
        return false;
    }
    bytes.clear();
    // Room for the items and, with data, the arrays (4 raw longs a point at most), so that
    // the buffer is not grown over and over.
    const size_t points = with_data ? static_cast<size_t>(std::max(ex.Points_Expected, 0) + 1) : 0;
    bytes.reserve(16384 + 16 * points);
    WordWriter f(bytes);
    const bool slot_ok = slot >= 0 && slot < App_Globals::Slot_Count;
    const StandParameters stand =
        slot_ok ? g.Stand_Params[static_cast<size_t>(slot)] : StandParameters{};

    f.Write_Item(0, Header_Text);
    f.short_item(1, ex.Tech);
    const auto common = common_items(w, stand);
    f.items(common[Head]);
    if (has(ex.Tech, technique::IRC_In_File)) {
        f.items(common[Irc]);
        if (ex.IRC.Apply) {
            f.items(common[Irc_Applied]);
            if (ex.IRC.System_Calc) f.items(common[Irc_Calculated]);
        }
    }
    f.items(common[Rest]);
    f.items(technique_items(w, ex.Tech));
    if (with_data) write_data_section(f, w, g, slot);
    return true;
}

ReadResult decode_data_file(const uint8_t* data, size_t size, Exp_Data& w, App_Globals& g,
                            int slot) {
    ReadResult result;
    if (slot < 0 || slot >= App_Globals::Slot_Count) {
        result.error = "there is no window slot " + str(slot);
        return result;
    }
    const auto k = static_cast<size_t>(slot);

    // The staging copy: the window's fields, arrays of the data the file holds (only as
    // long as it holds them), none of the arrays it does not touch (work, x and
    // transformed-view arrays).
    Exp_Data staging = copy_without_arrays(w);
    StandParameters stand = g.Stand_Params[k];
    std::vector<int32_t> aux1, aux2;

    FileReader reader(data, size, staging, stand, aux1, aux2, g);
    try {
        reader.read(result);
    } catch (const BadFile& bad) {
        result = ReadResult{};
        result.error = bad.why;
        return result;
    }
    // Everything read is good: commit, keeping the window's own untouched arrays. The data
    // arrays hold the file's data and zeros to their full size; those of a file without
    // data are the window's own, cleared.
    for (auto [mine, read] :
         {std::pair{&w.Raw_Data, &staging.Raw_Data}, std::pair{&w.Y_Data, &staging.Y_Data},
          std::pair{&w.Recv_Data, &staging.Recv_Data}}) {
        if (reader.arrays_read())
            place(*mine, *read, Array_Size);
        else
            std::fill(mine->begin(), mine->end(), 0);
        read->swap(*mine);
    }
    staging.Work_Data2.swap(w.Work_Data2);
    staging.Work_Data1.swap(w.Work_Data1);
    staging.X_Data.swap(w.X_Data);
    staging.Alt_Y.swap(w.Alt_Y);
    staging.Alt_X.swap(w.Alt_X);
    w = std::move(staging);
    g.Stand_Params[k] = stand;
    // Second-channel arrays already taken are cleared by the read; missing ones are taken
    // only when the file holds them.
    for (auto [mine, read] :
         {std::pair{&g.Aux_Data_1[k], &aux1}, std::pair{&g.Aux_Data_2[k], &aux2}})
        if (!mine->empty() || reader.aux_taken())
            place(*mine, *read,
                  reader.aux_taken() ? std::max(mine->size(), size_t{Array_Size}) : mine->size());
    result.ok = true;
    return result;
}

ReadResult Read_Data_File(const std::string& path, Exp_Data& w, App_Globals& g, int slot) {
    ReadResult result;
    std::string bytes;
    std::string why;
    const outside::Status status = outside::Read_Whole_File(path, max_file_size, bytes, &why);
    if (status != outside::Status::Ok) {
        result.error = "Cannot read the data file " + path + ": " +
                       (status == outside::Status::Too_Large
                            ? std::string("it is far larger than any data file")
                            : outside::Status_Text(status, why));
        return result;
    }
    result =
        decode_data_file(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), w, g, slot);
    if (!result.ok)
        result.error = "The file " + path + " is not a valid data file: " + result.error + ".";
    return result;
}

WriteResult Write_Data_File(const std::string& path, const Exp_Data& w, const App_Globals& g,
                            int slot, bool with_data) {
    WriteResult result;
    std::vector<uint8_t> bytes;
    std::string why;
    if (!encode_data_file(w, g, slot, with_data, bytes, why) ||
        !file_io::replace_file(path, bytes.data(), bytes.size(), why)) {
        result.error = "Cannot save the data file " + path + ": " + why;
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace ecfiles
