#include "datafiles/data_file.h"

#include "workspace/golb_var.h"
#include "workspace/real_text.h"
#include "workspace/record_rules.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace golb;

namespace ecfiles {

namespace {

// ---- technique groups of the file ---------------------------------------------------------

// SW, DP, SWSV and DPSV receive two samples per point.
bool Two_Samples(int tech) {
    return tech == Tech_SW || tech == Tech_DP || tech == Tech_SWSV || tech == Tech_DPSV;
}

// The techniques whose data section holds the slot's Aux_Data_1 array ...
bool Has_Aux1(int tech) {
    return tech == Tech_SW || tech == Tech_SWSV || tech == Tech_MCA || tech == Tech_MCCV ||
           tech == Tech_MCCA;
}

// ... and its Aux_Data_2 array.
bool Has_Aux2(int tech) {
    return Has_Aux1(tech) && tech != Tech_MCA;
}

// The techniques that write the IR-compensation items.
bool Writes_IRC(int tech) {
    return tech == Tech_CV || tech == Tech_LSV || tech == Tech_LSSV || tech == Tech_MCCV;
}

// The last index of the received samples stored after N: 2N + 2 for the two-sample
// techniques, else N, computed in signed 16 bits from the low 16 bits of N. A negative
// result means the file holds no received samples: a run whose last index is 32768 or more
// (16383 or more for the two-sample techniques) is stored without them. Stored files rely
// on this layout, so it is kept; the reader rebuilds what it can.
// Makes the array hold at least `count` entries, the new ones zero.
void Grow(std::vector<int32_t>& a, size_t count) {
    if (a.size() < count) a.resize(count, 0);
}

// A read's array (the entries the file held) placed in the window's array of `size`
// entries, zero past them, as a new window's array is: written into the window's own array
// where it has that size, so that no array of the full size is made or zeroed for nothing.
void Place(std::vector<int32_t>& mine, std::vector<int32_t>& read, size_t size) {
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

int16_t Recv_Last(int tech, int32_t n) {
    const auto n16 = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(n)));
    if (!Two_Samples(tech)) return n16;
    return static_cast<int16_t>(static_cast<uint16_t>(2 * static_cast<int32_t>(n16) + 2));
}

// The gain/filter blocks of a technique's record: the first, and the second for MCCV, MCCA
// and DA; none for CP, OP, DSCP and MCA.
template <typename W> auto Gain_Filters(W& w, int tech) {
    using GFC = std::conditional_t<std::is_const_v<W>, const Gain_Filter_Cap, Gain_Filter_Cap>;
    std::pair<GFC*, GFC*> r{nullptr, nullptr};
    // clang-format off
    switch (tech) {
    case Tech_CV: r.first = &w.CVParameters.Gain_Filter; break;
    case Tech_LSV: r.first = &w.LSVParameters.Gain_Filter; break;
    case Tech_CA: r.first = &w.CAParameters.Gain_Filter; break;
    case Tech_CPE: r.first = &w.CPEParameters.Gain_Filter; break;
    case Tech_DCPA: r.first = &w.DCPAParameters.Gain_Filter; break;
    case Tech_SW: r.first = &w.SWParameters.Gain_Filter; break;
    case Tech_NP: r.first = &w.NPParameters.Gain_Filter; break;
    case Tech_LSSV: r.first = &w.LSSVParameters.Gain_Filter; break;
    case Tech_DP: r.first = &w.DPParameters.Gain_Filter; break;
    case Tech_SWSV: r.first = &w.SWSVParameters.Gain_Filter; break;
    case Tech_DPSV: r.first = &w.DPSVParameters.Gain_Filter; break;
    case Tech_SCP: r.first = &w.SCPParameters.Gain_Filter; break;
    case Tech_MCCV: r = {&w.MCCVParameters.Gain_Filter, &w.MCCVParameters.Gain_Filter2}; break;
    case Tech_MCCA: r = {&w.MCCAParameters.Gain_Filter, &w.MCCAParameters.Gain_Filter2}; break;
    case Tech_DA: r = {&w.DAParameters.Gain_Filter, &w.DAParameters.Gain_Filter2}; break;
    default: break;
    }
    // clang-format on
    return r;
}

// Peak table limits: entries 1..n of channel 1; for MCCV channel 1 holds at most 127 so that
// channel 2 fits at 128..255.
constexpr int Peak_Last = Exp_Data::Peak_Table_Size - 1; // 255
constexpr int MCCV_Ch2_Offset = 127;
constexpr int MCCV_Ch1_Max = MCCV_Ch2_Offset;
constexpr int MCCV_Ch2_Max = Peak_Last - MCCV_Ch2_Offset; // 128

int Peak_Ch1_Max(int tech) {
    return tech == Tech_MCCV ? MCCV_Ch1_Max : Peak_Last;
}

template <typename T> using Elem = std::decay_t<decltype(std::declval<T&>()[0])>;

uint16_t Low_Word(int64_t v) {
    return static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xFFFFu);
}

// ---- writing ------------------------------------------------------------------------------

enum class Kind { String, Long, Short };

class Word_Writer {
public:
    explicit Word_Writer(std::vector<uint8_t>& out) : out_(out) {}

    void Word(uint16_t w) {
        out_.push_back(static_cast<uint8_t>(w & 0xFF));
        out_.push_back(static_cast<uint8_t>(w >> 8));
    }
    void Write_Long_Words(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        Word(static_cast<uint16_t>(u & 0xFFFFu));
        Word(static_cast<uint16_t>(u >> 16));
    }
    // A length word (the low 16 bits of the length), then that many characters.
    void Write_Str_Words(const std::string& text) {
        const uint16_t length = Low_Word(static_cast<int64_t>(text.size()));
        Word(length);
        for (uint16_t i = 0; i < length; ++i)
            Word(static_cast<unsigned char>(text[i]));
    }
    // A long or short item.
    void Write_Item(Kind kind, uint16_t tag, int64_t value) {
        Word(Item_Mark);
        Word(tag);
        if (kind == Kind::Long)
            Write_Long_Words(static_cast<int32_t>(value));
        else
            Word(Low_Word(value));
    }
    // A string item.
    void Write_Item(uint16_t tag, const std::string& text) {
        Word(Item_Mark);
        Word(tag);
        Write_Str_Words(text);
    }
    void Short(uint16_t tag, int64_t value) { Write_Item(Kind::Short, tag, value); }
    void Flag(uint16_t tag, bool value) { Write_Item(Kind::Short, tag, value ? 1 : 0); }
    void Long(uint16_t tag, int32_t value) { Write_Item(Kind::Long, tag, value); }
    void Text(uint16_t tag, const std::string& text) { Write_Item(tag, text); }
    void Real(uint16_t tag, double value) { Write_Item(tag, format_real(value)); }
    // An item of value 0 followed by trailing words.
    void Words(uint16_t tag, std::initializer_list<int16_t> words) {
        Write_Item(Kind::Short, tag, 0);
        for (int16_t w : words)
            Word(static_cast<uint16_t>(w));
    }

private:
    std::vector<uint8_t>& out_;
};

void Write_GFC(Word_Writer& f, const Gain_Filter_Cap& g) {
    f.Short(3, g.FS_Index);
    f.Short(7, g.Filter_Index);
    f.Flag(28, g.Auto_FS);
    f.Flag(27, g.Auto_Filter);
}

// The two-channel gain and filter items of MCCV and MCCA, with the quiet time among them.
void Write_Two_GFC(Word_Writer& f, const Gain_Filter_Cap& g1, const Gain_Filter_Cap& g2,
                   const EXParameters& ex) {
    f.Short(3, g1.FS_Index);
    f.Short(3001, g2.FS_Index);
    f.Short(12, ex.Quiet_Time);
    f.Short(7, g1.Filter_Index);
    f.Short(7001, g2.Filter_Index);
    f.Flag(28, g1.Auto_FS);
    f.Flag(2801, g2.Auto_FS);
    f.Flag(27, g1.Auto_Filter);
    f.Flag(2701, g2.Auto_Filter);
}

void Write_Technique_Block(Word_Writer& f, const Exp_Data& w) {
    const auto& ex = w.EXParameters;
    switch (ex.Tech) {
    case Tech_CV: {
        const auto& r = w.CVParameters;
        f.Short(3, r.Gain_Filter.FS_Index);
        f.Short(12, ex.Quiet_Time);
        f.Short(7, r.Gain_Filter.Filter_Index);
        f.Flag(28, r.Gain_Filter.Auto_FS);
        f.Flag(27, r.Gain_Filter.Auto_Filter);
        f.Words(101, {r.E_Initial, r.E_Switch1, r.E_Switch2, r.E_Final});
        f.Short(102, r.Segments);
        f.Short(103, r.Scan_Rate);
        break;
    }
    case Tech_LSV: {
        const auto& r = w.LSVParameters;
        Write_GFC(f, r.Gain_Filter);
        f.Words(801, {r.E_Initial, r.E_Final});
        f.Short(802, r.Scan_Rate);
        break;
    }
    case Tech_CA: {
        const auto& r = w.CAParameters;
        Write_GFC(f, r.Gain_Filter);
        f.Short(206, r.Points_Choice);
        f.Words(201, {r.E_Step1, r.E_Step2, r.E_Start});
        f.Words(202, {r.T1, r.T2});
        f.Short(203, r.Time_Unit);
        f.Real(204, r.Run_Interval);
        break;
    }
    case Tech_CPE: {
        const auto& r = w.CPEParameters;
        Write_GFC(f, r.Gain_Filter);
        f.Short(301, r.E_Applied);
        f.Short(302, r.Time_Limit);
        f.Short(318, r.Time_Unit);
        f.Short(303, r.End_Ratio);
        f.Short(304, r.Sample_Index);
        f.Short(305, r.Min_Current);
        f.Short(310, r.Min_Current_Unit);
        f.Short(307, r.Charge_Limit);
        f.Short(309, r.Charge_Unit);
        f.Short(308, r.End_Flags);
        for (int i = 0; i < 5; ++i)
            f.Real(static_cast<uint16_t>(311 + i), r.Run_Results[static_cast<size_t>(i)]);
        f.Short(316, r.Stab_Cap);
        f.Short(317, r.Cap_Auto);
        break;
    }
    case Tech_DCPA: {
        const auto& r = w.DCPAParameters;
        Write_GFC(f, r.Gain_Filter);
        f.Short(701, r.E_Applied);
        f.Short(702, r.Time_Limit);
        f.Short(704, r.Time_Unit);
        f.Short(703, r.Sample_Index);
        break;
    }
    case Tech_CP: {
        const auto& r = w.CPParameters;
        f.Short(401, r.I_Applied);
        f.Short(402, r.I_Unit);
        f.Short(403, r.Time);
        f.Short(404, r.Time_Unit);
        f.Short(405, r.E_Range);
        f.Short(406, r.Sample_Index);
        f.Short(412, r.Filter_Index);
        f.Short(407, r.Sample_Copy);
        f.Short(408, r.Upper_On);
        f.Short(409, r.Lower_On);
        f.Short(410, r.E_Upper);
        f.Short(411, r.E_Lower);
        break;
    }
    case Tech_OP: {
        const auto& r = w.OPParameters;
        f.Short(501, r.Time);
        f.Short(502, r.Time_Unit);
        f.Short(503, r.E_Range);
        f.Short(504, r.Sample_Index);
        f.Short(505, r.Sample_Copy);
        f.Short(506, r.Filter_Index);
        break;
    }
    case Tech_SW: {
        const auto& r = w.SWParameters;
        Write_GFC(f, r.Gain_Filter);
        f.Words(901, {r.E_Initial, r.E_Final, r.Step_E, r.SW_Amplitude});
        f.Short(903, r.Sample_Period);
        f.Short(902, r.SW_Frequency);
        break;
    }
    case Tech_NP: {
        const auto& r = w.NPParameters;
        Write_GFC(f, r.Gain_Filter);
        f.Words(1001, {r.E_Initial, r.E_Final, r.Step_E});
        f.Short(1002, r.Sample_Period);
        f.Short(1003, r.Pulse_Period);
        f.Short(1004, r.Pulse_Width);
        f.Short(1005, r.NP_Type);
        break;
    }
    case Tech_DSCP: {
        const auto& r = w.DSCPParameters;
        f.Short(1101, r.I_Step1);
        f.Short(1102, r.I_Step2);
        f.Short(1103, r.I_Unit);
        f.Short(1104, r.T1);
        f.Short(1105, r.T2);
        f.Short(1106, r.Time_Unit);
        f.Short(1107, r.E_Range);
        f.Short(1108, r.Filter_Index);
        f.Short(1109, r.Points_Choice);
        f.Short(1110, r.Interval_Index);
        f.Flag(1111, r.Auto_Filter);
        break;
    }
    case Tech_LSSV: {
        const auto& r = w.LSSVParameters;
        Write_GFC(f, r.Gain_Filter);
        f.Words(601, {r.E_Dep, r.E_Initial, r.E_Final});
        f.Short(602, r.Scan_Rate);
        break;
    }
    case Tech_DP: {
        const auto& r = w.DPParameters;
        Write_GFC(f, r.Gain_Filter);
        f.Words(1401, {r.E_Initial, r.E_Final, r.Step_E, r.Pulse_Amplitude});
        f.Short(1402, r.Pulse_Period);
        f.Short(1403, r.Pulse_Width);
        f.Short(1404, r.Sample_Period);
        f.Short(1405, r.DP_Type);
        break;
    }
    case Tech_SWSV: {
        const auto& r = w.SWSVParameters;
        Write_GFC(f, r.Gain_Filter);
        f.Words(1301, {r.E_Initial, r.E_Final, r.Step_E, r.SW_Amplitude, r.E_Dep});
        f.Short(1303, r.Sample_Period);
        f.Short(1302, r.SW_Frequency);
        break;
    }
    case Tech_DPSV: {
        const auto& r = w.DPSVParameters;
        Write_GFC(f, r.Gain_Filter);
        f.Words(1501, {r.E_Initial, r.E_Final, r.Step_E, r.Pulse_Amplitude, r.E_Dep});
        f.Short(1502, r.Pulse_Period);
        f.Short(1503, r.Pulse_Width);
        f.Short(1504, r.Sample_Period);
        f.Short(1505, r.DP_Type);
        break;
    }
    case Tech_MCA: {
        const auto& r = w.MCAParameters;
        f.Short(1601, r.E_Ch1);
        f.Short(1602, r.E_Ch2);
        f.Short(1603, r.Ch2_Same);
        f.Short(1604, r.Time_Limit);
        f.Short(1605, r.Sample_Index);
        f.Short(1606, r.Filter_Index);
        f.Short(1607, r.FS_Index);
        break;
    }
    case Tech_SCP: {
        const auto& r = w.SCPParameters;
        Write_GFC(f, r.Gain_Filter);
        f.Words(1701, {r.E_Initial, r.E_Final, r.Step_E, r.E_Fourth});
        f.Short(1702, r.Step_Width);
        f.Short(1704, r.Sample_Period);
        f.Short(1705, r.SCP_Type);
        break;
    }
    case Tech_MCCV: {
        const auto& r = w.MCCVParameters;
        Write_Two_GFC(f, r.Gain_Filter, r.Gain_Filter2, ex);
        f.Words(1801, {r.E_Initial, r.E_Switch1, r.E_Switch2, r.E_Final, r.E_Ch2});
        f.Short(1802, r.Segments);
        f.Short(1803, r.Scan_Rate);
        f.Short(1804, r.Ch2_Same);
        break;
    }
    case Tech_MCCA: {
        const auto& r = w.MCCAParameters;
        Write_Two_GFC(f, r.Gain_Filter, r.Gain_Filter2, ex);
        f.Short(1906, r.Points_Choice);
        f.Words(1901, {r.Ext_Trigger_Mode, r.E_Step1, r.E_Step2, r.E_Start, r.E_Ch2});
        f.Words(1902, {r.T1, r.T2});
        f.Short(1903, r.Time_Unit);
        f.Real(1904, r.Run_Interval);
        f.Short(1907, r.Ch2_Same);
        f.Short(1908, ex.Incubation_Time);
        break;
    }
    case Tech_DA: {
        const auto& r = w.DAParameters;
        f.Short(1201, r.Sample_Period);
        f.Short(1202, r.Time);
        f.Short(1203, r.Time_Unit);
        f.Short(1204, r.Ch2_Same);
        f.Short(1205, r.E_Range);
        f.Short(1206, r.Sample_Index);
        f.Short(1207, r.Filter_Index);
        f.Short(1208, r.E_Range2);
        f.Short(1209, r.Filter_Index2);
        f.Flag(1211, r.Ch2_On);
        break;
    }
    default: // code 17 has no record
        break;
    }
}

// Entry i of a second-channel array; an array that was never taken reads as zeros.
int32_t Aux_Entry(const std::vector<int32_t>& a, int32_t i) {
    return (i >= 0 && static_cast<size_t>(i) < a.size()) ? a[static_cast<size_t>(i)] : 0;
}

void Write_Peak_Record(Word_Writer& f, const Exp_Data& w, int e, int16_t shape) {
    const auto i = static_cast<size_t>(e);
    // The file keeps the height in one word whatever width the table has.
    const auto height = static_cast<int64_t>(w.Peak_Height[i]);
    f.Word(Low_Word(std::clamp<int64_t>(height, std::numeric_limits<int16_t>::min(),
                                        std::numeric_limits<int16_t>::max())));
    f.Write_Str_Words(Fixed_Text(w.Peak_Slope[i]));
    f.Write_Long_Words(w.Peak_Point[i]);
    f.Word(static_cast<uint16_t>(w.Peak_Dir[i]));
    f.Write_Long_Words(w.Peak_Start[i]);
    f.Word(static_cast<uint16_t>(w.Peak_Segment[i]));
    if (shape == 1 || shape == 2) f.Write_Long_Words(w.Peak_End[i]);
    if (shape == 2) f.Write_Str_Words(Fixed_Text(w.Peak_End_Slope[i]));
}

void Write_Data_Section(Word_Writer& f, const Exp_Data& w, const App_Globals& g, int slot) {
    const auto& ex = w.EXParameters;
    const int tech = ex.Tech;
    const int32_t n = ex.Points_Expected;

    f.Long(4, ex.Points_Received);
    f.Long(5, n);
    for (int32_t i = 0; i <= n; ++i)
        f.Write_Long_Words(w.Raw_Data[static_cast<size_t>(i)]);
    const int16_t m = Recv_Last(tech, n);
    for (int32_t i = 0; i <= m; ++i)
        f.Write_Long_Words(w.Recv_Data[static_cast<size_t>(i)]);

    const bool slot_ok = slot >= 0 && slot < App_Globals::Slot_Count;
    static const std::vector<int32_t> none;
    const auto& aux1 = slot_ok ? g.Aux_Data_1[static_cast<size_t>(slot)] : none;
    const auto& aux2 = slot_ok ? g.Aux_Data_2[static_cast<size_t>(slot)] : none;
    if (n >= 0 && Has_Aux1(tech))
        for (int32_t i = 0; i <= n; ++i)
            f.Write_Long_Words(Aux_Entry(aux1, i));
    if (n >= 0 && Has_Aux2(tech))
        for (int32_t i = 0; i <= n; ++i)
            f.Write_Long_Words(Aux_Entry(aux2, i));

    const int16_t shape = ex.Peak_Shape;
    if (shape >= 0) {
        const bool mccv = tech == Tech_MCCV;
        // Counts beyond the tables cannot be stored; the tables hold no more.
        const int count = std::clamp<int>(ex.Peak_Count, 0, Peak_Ch1_Max(tech));
        const int count2 = mccv ? std::clamp<int>(ex.Peak_Count2, 0, MCCV_Ch2_Max) : 0;
        f.Short(32, shape);
        f.Short(6, count);
        for (int i = 1; i <= count; ++i)
            Write_Peak_Record(f, w, i, shape);
        if (mccv) {
            f.Word(static_cast<uint16_t>(count2));
            for (int i = 1; i <= count2; ++i)
                Write_Peak_Record(f, w, MCCV_Ch2_Offset + i, shape);
        }
        f.Short(33, w.Peak_Min_Width);
        f.Short(34, w.Peak_Min_Height);
        f.Flag(35, ex.Paint_Peaks);
        f.Short(36, count);
        for (int i = 1; i <= count; ++i)
            f.Write_Str_Words(format_real(w.Peak_Area[static_cast<size_t>(i)]));
        for (int i = 1; i <= count2; ++i)
            f.Write_Str_Words(format_real(w.Peak_Area[static_cast<size_t>(MCCV_Ch2_Offset + i)]));
    }

    if (tech == Tech_CA) {
        f.Short(205, 12);
        for (double v : w.CAParameters.Reg_Results)
            f.Write_Str_Words(format_real(v));
    }
}

// ---- reading ------------------------------------------------------------------------------

struct Bad_File {
    std::string why;
};

[[noreturn]] void Refuse(std::string why) {
    throw Bad_File{std::move(why)};
}

class Word_Reader {
public:
    Word_Reader(const uint8_t* data, size_t size) : data_(data), words_(size / 2) {}

    bool Eof() const { return pos_ >= words_; }
    size_t Words_Left() const { return words_ - pos_; }

    uint16_t Word() {
        if (Eof()) Refuse("the file ends inside an item");
        const size_t at = 2 * pos_++;
        return static_cast<uint16_t>(data_[at] | (data_[at + 1] << 8));
    }
    int16_t Short() { return static_cast<int16_t>(Word()); }
    int32_t Long() {
        const uint16_t low = Word();
        return Make_Long(low, Word());
    }
    bool Flag() { return Word() == 1; }

    // A length word and that many characters; an empty text when the file is already at
    // its end.
    std::string Read_Str_Words() {
        if (Eof()) return {};
        const uint16_t length = Word();
        if (length > words_ - pos_) Refuse("a text runs past the end of the file");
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
double Real_Of(const std::string& text) {
    double v = 0.0;
    if (!parse_real(text, v)) return 0.0;
    return v;
}

int32_t Saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

std::string Str(long long v) {
    return std::to_string(v);
}

// The log line of a CPE run result: the label, characters 1 to 10 of the text, then its last
// 6 characters.
std::string Result_Line(const char* label, const std::string& text) {
    const size_t tail = text.size() > 6 ? text.size() - 6 : 0;
    return label + text.substr(0, 10) + text.substr(tail);
}

// The integer text of a real rounded to the nearest integer, halves to even.
std::string Rounded_Text(double v) {
    const double r = std::nearbyint(v);
    if (std::fabs(r) < 9.0e18) return Str(static_cast<long long>(r));
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", r);
    return buf;
}

// The fields of a new window of `tech` under the program's HCB9 and display settings. A new
// window is costly to make (its data arrays), so each one is made once and kept without its
// arrays. Used on the user-interface thread only.
const Exp_Data& New_Window_Template(int16_t tech, const App_Globals& g) {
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

class File_Reader {
public:
    File_Reader(const uint8_t* data, size_t size, Exp_Data& s, StandParameters& stand,
                std::vector<int32_t>& aux1, std::vector<int32_t>& aux2, const App_Globals& g)
        : in_(data, size), s_(s), stand_(stand), aux1_(aux1), aux2_(aux2), g_(g) {}

    void Read(Read_Result& result) {
        int16_t start_tech = s_.EXParameters.Tech;
        if (!Valid_Tech(start_tech) || start_tech == Tech_SEQ) start_tech = Tech_CV;
        Reset_To_New_Window(start_tech);

        while (!in_.Eof()) {
            bool marked = false;
            while (!in_.Eof())
                if (in_.Word() == Item_Mark) {
                    marked = true;
                    break;
                }
            const uint16_t tag = (marked && !in_.Eof()) ? in_.Word() : 0;
            Dispatch(tag);
        }

        Check_Tables();
        Rebuild_Received();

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
    void Reset_To_New_Window(int16_t tech) {
        reset_tech_ = tech;
        const Exp_Data& fresh = New_Window_Template(tech, g_);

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
        Copy_Record(fresh, tech);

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
        data_last_ = -1;
        recv_stored_ = false;
    }

    void Copy_Record(const Exp_Data& f, int tech) {
        switch (tech) {
        case Tech_CV:
            s_.CVParameters = f.CVParameters;
            break;
        case Tech_LSV:
            s_.LSVParameters = f.LSVParameters;
            break;
        case Tech_CA:
            s_.CAParameters = f.CAParameters;
            break;
        case Tech_CPE:
            s_.CPEParameters = f.CPEParameters;
            break;
        case Tech_DCPA:
            s_.DCPAParameters = f.DCPAParameters;
            break;
        case Tech_CP:
            s_.CPParameters = f.CPParameters;
            break;
        case Tech_OP:
            s_.OPParameters = f.OPParameters;
            break;
        case Tech_SW:
            s_.SWParameters = f.SWParameters;
            break;
        case Tech_NP:
            s_.NPParameters = f.NPParameters;
            break;
        case Tech_DSCP:
            s_.DSCPParameters = f.DSCPParameters;
            break;
        case Tech_LSSV:
            s_.LSSVParameters = f.LSSVParameters;
            break;
        case Tech_DP:
            s_.DPParameters = f.DPParameters;
            break;
        case Tech_SWSV:
            s_.SWSVParameters = f.SWSVParameters;
            break;
        case Tech_DPSV:
            s_.DPSVParameters = f.DPSVParameters;
            break;
        case Tech_MCA:
            s_.MCAParameters = f.MCAParameters;
            break;
        case Tech_SCP:
            s_.SCPParameters = f.SCPParameters;
            break;
        case Tech_MCCV:
            s_.MCCVParameters = f.MCCVParameters;
            break;
        case Tech_MCCA:
            s_.MCCAParameters = f.MCCAParameters;
            break;
        case Tech_DA:
            s_.DAParameters = f.DAParameters;
            break;
        default:
            break;
        }
    }

    // One word of a 32-bit peak value: one word sign-extended in files before version 2.01,
    // else a long.
    int32_t Read_Data_Val() {
        if (short_peak_values_) return in_.Short();
        return in_.Long();
    }

    // A peak's point, start or end. A one-word value of an older file reads negative from
    // point 32768 on: `beyond` is set and the caller leaves that peak out.
    int32_t Data_Index(const char* what, bool& beyond) {
        const int32_t v = Read_Data_Val();
        if (short_peak_values_ && v < 0) {
            beyond = true;
            return 0;
        }
        if (v < 0 || v > Max_Points)
            Refuse(std::string("a peak's ") + what + " " + Str(v) + " lies outside the data");
        return v;
    }

    // Reads the next peak record of the file into entry e; false when the peak is left out
    // (the record is read whole either way, and entry e is then left as it was).
    bool Read_Peak_Record(int e) {
        const auto i = static_cast<size_t>(e);
        const int16_t shape = s_.EXParameters.Peak_Shape;
        using Height = Elem<decltype(s_.Peak_Height)>;
        bool beyond = false;
        const auto height = static_cast<Height>(in_.Short());
        const double slope = Real_Of(in_.Read_Str_Words());
        const int32_t point = Data_Index("point", beyond);
        const int16_t dir = in_.Short();
        const int32_t start = Data_Index("start", beyond);
        const int16_t segment = in_.Short();
        if (segment < 0 || segment > 255)
            Refuse("a peak's segment " + Str(segment) + " is outside 0..255");
        const int32_t end = (shape == 1 || shape == 2) ? Data_Index("end", beyond) : 0;
        const double end_slope = shape == 2 ? Real_Of(in_.Read_Str_Words()) : 0.0;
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
    int16_t Read_Peak_Records(int count, int first, const char* channel, std::vector<bool>& kept) {
        kept.assign(static_cast<size_t>(count), false);
        int16_t n = 0;
        for (int k = 1; k <= count; ++k) {
            if (Read_Peak_Record(first + n + 1)) {
                kept[static_cast<size_t>(k - 1)] = true;
                ++n;
            } else {
                log_.push_back(std::string("Peak ") + Str(k) + channel +
                               " left out: it lies beyond point 32767, which a file of a "
                               "version before 2.01 cannot hold");
            }
        }
        return n;
    }

    void Read_Peaks() {
        auto& ex = s_.EXParameters;
        const int tech = ex.Tech;
        const int16_t count = in_.Short();
        if (count < 0 || count > Peak_Ch1_Max(tech))
            Refuse("the peak count " + Str(count) + " does not fit the peak tables");
        ex.Peak_Count = Read_Peak_Records(count, 0, "", kept_peaks_);
        kept_peaks2_.clear();
        if (tech == Tech_MCCV) {
            const int16_t count2 = in_.Short();
            if (count2 < 0 || count2 > MCCV_Ch2_Max)
                Refuse("the channel-2 peak count " + Str(count2) + " does not fit the peak tables");
            ex.Peak_Count2 =
                Read_Peak_Records(count2, MCCV_Ch2_Offset, " of channel 2", kept_peaks2_);
        }
    }

    // The file holds one area text per peak record it holds; those of the peaks left out are
    // read and passed over.
    void Read_Area_Texts(const std::vector<bool>& kept, int first) {
        int n = 0;
        for (const bool keep : kept) {
            const std::string text = in_.Read_Str_Words();
            if (keep) s_.Peak_Area[static_cast<size_t>(first + ++n)] = Real_Of(text);
        }
    }

    void Read_Areas() {
        in_.Word(); // the item's own count is not used
        Read_Area_Texts(kept_peaks_, 0);
        Read_Area_Texts(kept_peaks2_, MCCV_Ch2_Offset);
    }

    void Read_Data_Arrays() {
        auto& ex = s_.EXParameters;
        const int tech = ex.Tech;
        const int32_t n = in_.Long();
        if (n > Max_Points) Refuse("the point count " + Str(n) + " is above 64000");
        // The staging copy's data arrays hold the entries the file holds; the commit gives
        // the window its arrays of the full size.
        const size_t count = n >= 0 ? static_cast<size_t>(n) + 1 : 0;
        const int16_t m = Recv_Last(tech, n);
        // A count the file cannot hold is refused before arrays are made for it.
        const size_t longs = count * (1 + (Has_Aux1(tech) ? 1 : 0) + (Has_Aux2(tech) ? 1 : 0)) +
                             (m >= 0 ? static_cast<size_t>(m) + 1 : 0);
        if (2 * longs > in_.Words_Left()) Refuse("the file ends inside an item");
        Grow(s_.Raw_Data, count);
        Grow(s_.Y_Data, count);
        ex.Points_Expected = n;
        data_last_ = n;
        arrays_read_ = true;
        // CP, OP and DSCP plot a potential, which the sign convention leaves alone.
        const bool signed_y = !(tech == Tech_CP || tech == Tech_OP || tech == Tech_DSCP);
        for (int32_t i = 0; i <= n; ++i) {
            const auto k = static_cast<size_t>(i);
            s_.Raw_Data[k] = in_.Long();
            s_.Y_Data[k] = signed_y ? Saturate(int64_t{s_.Raw_Data[k]} * ex.Sign) : s_.Raw_Data[k];
        }
        recv_stored_ = m >= 0;
        if (m >= 0) Grow(s_.Recv_Data, static_cast<size_t>(m) + 1);
        for (int32_t i = 0; i <= m; ++i)
            s_.Recv_Data[static_cast<size_t>(i)] = in_.Long();

        if (Has_Aux1(tech)) {
            Grow(aux1_, count);
            Grow(aux2_, count);
            aux_taken_ = true;
            for (int32_t i = 0; i <= n; ++i)
                aux1_[static_cast<size_t>(i)] = in_.Long();
            if (Has_Aux2(tech)) {
                for (int32_t i = 0; i <= n; ++i)
                    aux2_[static_cast<size_t>(i)] = in_.Long();
            } else if (n >= 0) {
                // An MCA file keeps only the channel-2 values shown; they are also the
                // values as received, which the raw view copies back.
                std::copy(aux1_.begin(), aux1_.begin() + n + 1, aux2_.begin());
            }
        }
    }

    void Read_Version() {
        const std::string text = in_.Read_Str_Words();
        double v = 0.0;
        if (text.size() > 23 && !parse_real(text.substr(23, 4), v)) v = 0.0;
        legacy_offset_ = v < 1.3999 ? 5 : 0;
        short_peak_values_ = v < 2.01;
    }

    void Read_Notes(NotesArray& notes) {
        const int16_t count = std::min<int16_t>(in_.Short(), NotesArray::Count);
        for (int i = 1; i <= count; ++i)
            notes[i] = in_.Read_Str_Words();
    }

    void Set_Segments(int16_t& field) {
        field = in_.Short();
        s_.CV_Segments.reset();
        for (int i = 1; i <= field && i <= 255; ++i)
            s_.CV_Segments.set(static_cast<size_t>(i));
    }

    void Read_Result_Text(int index) {
        const std::string text = in_.Read_Str_Words();
        const double v = Real_Of(text);
        s_.CPEParameters.Run_Results[static_cast<size_t>(index)] = v;
        switch (index) {
        case 0:
            log_.push_back(Result_Line("Initial I (A) = ", text));
            break;
        case 1:
            log_.push_back(Result_Line("End I (A) = ", text));
            break;
        case 2:
            log_.push_back("End Ratio (PPT) = " + Rounded_Text(v));
            break;
        case 3:
            log_.push_back(Result_Line("Charge (C) = ", text));
            break;
        case 4:
            log_.push_back(Result_Line("Net Charge (C) = ", text));
            break;
        default:
            break;
        }
    }

    void Read_Regression() {
        const int16_t count = in_.Short();
        for (int i = 0; i < count; ++i) {
            const double v = Real_Of(in_.Read_Str_Words());
            if (i < 12) s_.CAParameters.Reg_Results[static_cast<size_t>(i)] = v;
        }
    }

    int16_t Sample_Choice() { return static_cast<int16_t>(in_.Short() + legacy_offset_); }

    void Dispatch(uint16_t tag) {
        auto& ex = s_.EXParameters;
        auto& irc = ex.IRC;
        const auto gfc = Gain_Filters(s_, ex.Tech);
        const bool two_channels = ex.Tech == Tech_MCCV || ex.Tech == Tech_MCCA;
        Gain_Filter_Cap* ch1 = gfc.first;
        Gain_Filter_Cap* ch2 = two_channels ? gfc.second : nullptr;

        // clang-format off
        switch (tag) {
        // ---- common part ----
        case 0: Read_Version(); break;
        case 1: {
            const int16_t tech = in_.Short();
            // The technique's own new-window values replace those of the window's first
            // technique; the writer puts this item first, so nothing read is lost.
            if (tech != reset_tech_ && Valid_Tech(tech) && tech != Tech_SEQ)
                Reset_To_New_Window(tech);
            ex.Tech = tech;
            tech_read_ = true;
            if (tech == Tech_MCA) legacy_offset_ = 0;
            break;
        }
        case 1991:
            ex.HCB9_Flag = in_.Short();
            log_.push_back(ex.HCB9_Flag == 1 ? "HCB9 = ON" : "HCB9 = OFF");
            break;
        case 8001: ex.Sign = in_.Short(); break;
        case 8: ex.Sign = in_.Word() == 1 ? -1 : 1; break;
        case 2005:
            ex.Cell = in_.Short();
            cell_read_ = true;
            break;
        case 16: irc.Apply = in_.Flag(); break;
        case 17: irc.System_Calc = in_.Flag(); break;
        case 18: irc.Test_E = in_.Short(); break;
        case 19: irc.Comp_Percent = in_.Short(); break;
        case 20: irc.Overshoot_Percent = in_.Short(); break;
        case 21: irc.Cap_Index = in_.Short(); break;
        case 22: irc.R = in_.Long(); break;
        case 23: irc.RC = in_.Long(); break;
        case 24: irc.To_Compensate = in_.Long(); break;
        case 25: irc.UCR = in_.Long(); break;
        case 26: irc.User_R = in_.Long(); break;
        case 9: ex.Title = in_.Read_Str_Words(); break;
        case 10: ex.Extra_Text = in_.Read_Str_Words(); break;
        case 11: ex.Run_Stamp = in_.Read_Str_Words(); break;
        case 15: ex.Use_OCP = in_.Short(); break;
        case 13: Read_Notes(s_.Notes_Info); break;
        case 14: Read_Notes(s_.Notes_Lines); break;
        case 29: ex.Dep_Time = in_.Short(); break;
        case 12: ex.Quiet_Time = in_.Short(); break;
        case 30: ex.Stir_Dep = in_.Flag(); break;
        case 31: ex.Purge_Dep = in_.Flag(); break;
        case 3110: ex.Ext_Trigger = in_.Flag(); break;
        case 3010: ex.Ei_As_Dep_E = in_.Flag(); break;
        case 2001: stand_.RPM = in_.Short(); break;
        case 2002: stand_.Drops = in_.Short(); break;
        case 2003: stand_.Rotate_QT_Exp = in_.Flag(); break;
        case 2004: stand_.Knock = in_.Flag(); break;

        // ---- gain and filter of the technique read so far ----
        case 3: Set_If(ch1, &Gain_Filter_Cap::FS_Index); break;
        case 7: Set_If(ch1, &Gain_Filter_Cap::Filter_Index); break;
        case 28: Flag_If(ch1, &Gain_Filter_Cap::Auto_FS); break;
        case 27: Flag_If(ch1, &Gain_Filter_Cap::Auto_Filter); break;
        case 3001: Set_If(ch2, &Gain_Filter_Cap::FS_Index); break;
        case 7001: Set_If(ch2, &Gain_Filter_Cap::Filter_Index); break;
        case 2801: Flag_If(ch2, &Gain_Filter_Cap::Auto_FS); break;
        case 2701: Flag_If(ch2, &Gain_Filter_Cap::Auto_Filter); break;

        // ---- CV ----
        case 101: {
            auto& r = s_.CVParameters;
            Trailing({&r.E_Initial, &r.E_Switch1, &r.E_Switch2, &r.E_Final});
            break;
        }
        case 102: Set_Segments(s_.CVParameters.Segments); break;
        case 103: s_.CVParameters.Scan_Rate = in_.Short(); break;
        // ---- LSV ----
        case 801: Trailing({&s_.LSVParameters.E_Initial, &s_.LSVParameters.E_Final}); break;
        case 802: s_.LSVParameters.Scan_Rate = in_.Short(); break;
        // ---- CA ----
        case 206: s_.CAParameters.Points_Choice = in_.Short(); break;
        case 201: {
            auto& r = s_.CAParameters;
            Trailing({&r.E_Step1, &r.E_Step2, &r.E_Start});
            break;
        }
        case 202: Trailing({&s_.CAParameters.T1, &s_.CAParameters.T2}); break;
        case 203: s_.CAParameters.Time_Unit = in_.Short(); break;
        case 204: s_.CAParameters.Run_Interval = Real_Of(in_.Read_Str_Words()); break;
        case 205: Read_Regression(); break;
        // ---- CPE ----
        case 301: s_.CPEParameters.E_Applied = in_.Short(); break;
        case 302:
            // Older files have no time unit: their limit is in seconds.
            s_.CPEParameters.Time_Unit = 1;
            s_.CPEParameters.Time_Limit = in_.Short();
            break;
        case 318: s_.CPEParameters.Time_Unit = in_.Short(); break;
        case 303: s_.CPEParameters.End_Ratio = in_.Short(); break;
        case 304: s_.CPEParameters.Sample_Index = Sample_Choice(); break;
        case 305: s_.CPEParameters.Min_Current = in_.Short(); break;
        case 310: s_.CPEParameters.Min_Current_Unit = in_.Short(); break;
        case 307: s_.CPEParameters.Charge_Limit = in_.Short(); break;
        case 309: s_.CPEParameters.Charge_Unit = in_.Short(); break;
        case 308: s_.CPEParameters.End_Flags = in_.Short(); break;
        case 311: case 312: case 313: case 314: case 315: Read_Result_Text(tag - 311); break;
        case 316: s_.CPEParameters.Stab_Cap = in_.Short(); break;
        case 317: s_.CPEParameters.Cap_Auto = in_.Short(); break;
        // ---- DCPA ----
        case 701: s_.DCPAParameters.E_Applied = in_.Short(); break;
        case 702:
            s_.DCPAParameters.Time_Unit = 1;
            s_.DCPAParameters.Time_Limit = in_.Short();
            break;
        case 704: s_.DCPAParameters.Time_Unit = in_.Short(); break;
        case 703: s_.DCPAParameters.Sample_Index = Sample_Choice(); break;
        // ---- CP ----
        case 401: s_.CPParameters.I_Applied = in_.Short(); break;
        case 402: s_.CPParameters.I_Unit = in_.Short(); break;
        case 403: s_.CPParameters.Time = in_.Short(); break;
        case 404: s_.CPParameters.Time_Unit = in_.Short(); break;
        case 405: s_.CPParameters.E_Range = in_.Short(); break;
        case 406: s_.CPParameters.Sample_Index = in_.Short(); break;
        case 412: s_.CPParameters.Filter_Index = in_.Short(); break;
        case 407: s_.CPParameters.Sample_Copy = Sample_Choice(); break;
        case 408: s_.CPParameters.Upper_On = in_.Short(); break;
        case 409: s_.CPParameters.Lower_On = in_.Short(); break;
        case 410: s_.CPParameters.E_Upper = in_.Short(); break;
        case 411: s_.CPParameters.E_Lower = in_.Short(); break;
        // ---- OP ----
        case 501: s_.OPParameters.Time = in_.Short(); break;
        case 502: s_.OPParameters.Time_Unit = in_.Short(); break;
        case 503: s_.OPParameters.E_Range = in_.Short(); break;
        case 504: s_.OPParameters.Sample_Index = in_.Short(); break;
        case 505: s_.OPParameters.Sample_Copy = Sample_Choice(); break;
        case 506: s_.OPParameters.Filter_Index = in_.Short(); break;
        // ---- SW ----
        case 901: {
            auto& r = s_.SWParameters;
            Trailing({&r.E_Initial, &r.E_Final, &r.Step_E, &r.SW_Amplitude});
            break;
        }
        case 903: s_.SWParameters.Sample_Period = in_.Short(); break;
        case 902: s_.SWParameters.SW_Frequency = in_.Short(); break;
        // ---- NP ----
        case 1001: {
            auto& r = s_.NPParameters;
            Trailing({&r.E_Initial, &r.E_Final, &r.Step_E});
            break;
        }
        case 1002: s_.NPParameters.Sample_Period = in_.Short(); break;
        case 1003: s_.NPParameters.Pulse_Period = in_.Short(); break;
        case 1004: s_.NPParameters.Pulse_Width = in_.Short(); break;
        case 1005: s_.NPParameters.NP_Type = in_.Short(); break;
        // ---- DSCP ----
        case 1101: s_.DSCPParameters.I_Step1 = in_.Short(); break;
        case 1102: s_.DSCPParameters.I_Step2 = in_.Short(); break;
        case 1103: s_.DSCPParameters.I_Unit = in_.Short(); break;
        case 1104: s_.DSCPParameters.T1 = in_.Short(); break;
        case 1105: s_.DSCPParameters.T2 = in_.Short(); break;
        case 1106: s_.DSCPParameters.Time_Unit = in_.Short(); break;
        case 1107: s_.DSCPParameters.E_Range = in_.Short(); break;
        case 1108: s_.DSCPParameters.Filter_Index = in_.Short(); break;
        case 1109: s_.DSCPParameters.Points_Choice = in_.Short(); break;
        case 1110: s_.DSCPParameters.Interval_Index = in_.Short(); break;
        case 1111: s_.DSCPParameters.Auto_Filter = in_.Flag(); break;
        // ---- LSSV ----
        case 601: {
            auto& r = s_.LSSVParameters;
            Trailing({&r.E_Dep, &r.E_Initial, &r.E_Final});
            break;
        }
        case 602: s_.LSSVParameters.Scan_Rate = in_.Short(); break;
        // ---- DP ----
        case 1401: {
            auto& r = s_.DPParameters;
            Trailing({&r.E_Initial, &r.E_Final, &r.Step_E, &r.Pulse_Amplitude});
            break;
        }
        case 1402: s_.DPParameters.Pulse_Period = in_.Short(); break;
        case 1403: s_.DPParameters.Pulse_Width = in_.Short(); break;
        case 1404: s_.DPParameters.Sample_Period = in_.Short(); break;
        case 1405: s_.DPParameters.DP_Type = in_.Short(); break;
        // ---- SWSV ----
        case 1301: {
            auto& r = s_.SWSVParameters;
            Trailing({&r.E_Initial, &r.E_Final, &r.Step_E, &r.SW_Amplitude, &r.E_Dep});
            break;
        }
        case 1303: s_.SWSVParameters.Sample_Period = in_.Short(); break;
        case 1302: s_.SWSVParameters.SW_Frequency = in_.Short(); break;
        // ---- DPSV ----
        case 1501: {
            auto& r = s_.DPSVParameters;
            Trailing({&r.E_Initial, &r.E_Final, &r.Step_E, &r.Pulse_Amplitude, &r.E_Dep});
            break;
        }
        case 1502: s_.DPSVParameters.Pulse_Period = in_.Short(); break;
        case 1503: s_.DPSVParameters.Pulse_Width = in_.Short(); break;
        case 1504: s_.DPSVParameters.Sample_Period = in_.Short(); break;
        case 1505: s_.DPSVParameters.DP_Type = in_.Short(); break;
        // ---- MCA ----
        case 1601: s_.MCAParameters.E_Ch1 = in_.Short(); break;
        case 1602: s_.MCAParameters.E_Ch2 = in_.Short(); break;
        case 1603: s_.MCAParameters.Ch2_Same = in_.Short(); break;
        case 1604: s_.MCAParameters.Time_Limit = in_.Short(); break;
        case 1605: s_.MCAParameters.Sample_Index = Sample_Choice(); break;
        case 1606: s_.MCAParameters.Filter_Index = in_.Short(); break;
        case 1607: s_.MCAParameters.FS_Index = in_.Short(); break;
        // ---- SCP ----
        case 1701: {
            auto& r = s_.SCPParameters;
            Trailing({&r.E_Initial, &r.E_Final, &r.Step_E, &r.E_Fourth});
            break;
        }
        case 1702: s_.SCPParameters.Step_Width = in_.Short(); break;
        case 1704: s_.SCPParameters.Sample_Period = in_.Short(); break;
        case 1705: s_.SCPParameters.SCP_Type = in_.Short(); break;
        // ---- MCCV ----
        case 1801: {
            auto& r = s_.MCCVParameters;
            Trailing({&r.E_Initial, &r.E_Switch1, &r.E_Switch2, &r.E_Final, &r.E_Ch2});
            break;
        }
        case 1802: Set_Segments(s_.MCCVParameters.Segments); break;
        case 1803: s_.MCCVParameters.Scan_Rate = in_.Short(); break;
        case 1804: s_.MCCVParameters.Ch2_Same = in_.Short(); break;
        // ---- MCCA ----
        case 1906: s_.MCCAParameters.Points_Choice = in_.Short(); break;
        case 1901: {
            auto& r = s_.MCCAParameters;
            Trailing({&r.Ext_Trigger_Mode, &r.E_Step1, &r.E_Step2, &r.E_Start, &r.E_Ch2});
            break;
        }
        case 1902: Trailing({&s_.MCCAParameters.T1, &s_.MCCAParameters.T2}); break;
        case 1903: s_.MCCAParameters.Time_Unit = in_.Short(); break;
        case 1904: s_.MCCAParameters.Run_Interval = Real_Of(in_.Read_Str_Words()); break;
        case 1907: s_.MCCAParameters.Ch2_Same = in_.Short(); break;
        case 1908: ex.Incubation_Time = in_.Word(); break;
        // ---- DA ----
        case 1201: s_.DAParameters.Sample_Period = in_.Short(); break;
        case 1202: s_.DAParameters.Time = in_.Short(); break;
        case 1203: s_.DAParameters.Time_Unit = in_.Short(); break;
        case 1204: s_.DAParameters.Ch2_Same = in_.Short(); break;
        case 1205: s_.DAParameters.E_Range = in_.Short(); break;
        case 1206: s_.DAParameters.Sample_Index = in_.Short(); break;
        case 1207: s_.DAParameters.Filter_Index = in_.Short(); break;
        case 1208: s_.DAParameters.E_Range2 = in_.Short(); break;
        case 1209: s_.DAParameters.Filter_Index2 = in_.Short(); break;
        case 1211: s_.DAParameters.Ch2_On = in_.Flag(); break;

        // ---- data section ----
        case 4: ex.Points_Received = in_.Long(); break;
        case 5: Read_Data_Arrays(); break;
        case 32: ex.Peak_Shape = in_.Short(); break;
        case 6: Read_Peaks(); break;
        case 33: s_.Peak_Min_Width = in_.Short(); break;
        case 34: s_.Peak_Min_Height = in_.Short(); break;
        case 35: ex.Paint_Peaks = in_.Flag(); break;
        case 36: Read_Areas(); break;

        default: // unknown: its value words are passed over by the next search for a mark
            break;
        }
        // clang-format on
    }

    void Set_If(Gain_Filter_Cap* g, int16_t Gain_Filter_Cap::*field) {
        const int16_t v = in_.Short();
        if (g) g->*field = v;
    }
    void Flag_If(Gain_Filter_Cap* g, bool Gain_Filter_Cap::*field) {
        const bool v = in_.Flag();
        if (g) g->*field = v;
    }
    // The item's value word is not used; its trailing words go to the fields in order.
    void Trailing(std::initializer_list<int16_t*> fields) {
        in_.Word();
        for (int16_t* f : fields)
            *f = in_.Short();
    }

    // ---- checks of the whole window before it is committed ----

    static void In_Range(long v, long low, long high, const std::string& what) {
        const std::string refused = record_rules::Outside(v, low, high, what);
        if (!refused.empty()) Refuse(refused);
    }

    void Check_Tables() {
        const auto& ex = s_.EXParameters;
        const int tech = ex.Tech;
        // Every file the program writes names its technique first; a file without it is
        // some other file.
        if (!tech_read_) Refuse("it names no technique");
        if (!Valid_Tech(tech) || tech == Tech_SEQ)
            Refuse("the technique code " + Str(tech) + " is unknown");
        const std::string refused = record_rules::Records_Error(s_, tech, &stand_);
        if (!refused.empty()) Refuse(refused);

        In_Range(ex.Points_Expected, std::numeric_limits<int32_t>::min(), Max_Points,
                 "the point count");
        if (ex.Points_Received > std::max<int32_t>(ex.Points_Expected, 0))
            Refuse("the received point count " + Str(ex.Points_Received) + " lies beyond the data");
        In_Range(ex.Peak_Shape, -1, 2, "the peak shape");
        In_Range(ex.Peak_Count, 0, Peak_Ch1_Max(tech), "the peak count");
        In_Range(ex.Peak_Count2, 0, tech == Tech_MCCV ? MCCV_Ch2_Max : 0,
                 "the channel-2 peak count");
    }

    // A run too long for its received samples to be stored: rebuild them from what the file
    // holds, so that the raw view and a second save lose nothing.
    void Rebuild_Received() {
        const int tech = s_.EXParameters.Tech;
        const int32_t n = data_last_;
        if (n < 0 || recv_stored_) return;
        const auto count = static_cast<size_t>(n) + 1;
        if (!Two_Samples(tech)) {
            Grow(s_.Recv_Data, count);
            std::copy(s_.Raw_Data.begin(), s_.Raw_Data.begin() + n + 1, s_.Recv_Data.begin());
        } else if ((tech == Tech_SW || tech == Tech_SWSV) && 2 * n + 1 <= Max_Points) {
            // The pairs are kept whole in the second-channel arrays.
            Grow(s_.Recv_Data, 2 * count);
            Grow(aux1_, count);
            Grow(aux2_, count);
            for (int32_t i = 0; i <= n; ++i) {
                s_.Recv_Data[static_cast<size_t>(2 * i)] = aux1_[static_cast<size_t>(i)];
                s_.Recv_Data[static_cast<size_t>(2 * i + 1)] = aux2_[static_cast<size_t>(i)];
            }
        } else {
            log_.push_back("The file holds no received samples of this run: "
                           "the Raw Data view has none to show");
        }
    }

    Word_Reader in_;
    Exp_Data& s_;
    StandParameters& stand_;
    std::vector<int32_t>& aux1_;
    std::vector<int32_t>& aux2_;
    const App_Globals& g_;

    bool short_peak_values_ = true;
    int16_t legacy_offset_ = 0;
    int16_t reset_tech_ = -1;
    int32_t data_last_ = -1;      // N of the data arrays read; −1 none
    bool recv_stored_ = false;    // the file held the received samples
    bool aux_taken_ = false;      // the second-channel arrays were read
    bool arrays_read_ = false;    // the file held a data item
    bool cell_read_ = false;
    bool tech_read_ = false; // the technique item was read
    // One flag per peak record of the last peak item (channel 1, MCCV channel 2): kept or
    // left out. Item 36 reads one area text per record.
    std::vector<bool> kept_peaks_, kept_peaks2_;
    std::vector<std::string> log_;
};

// A copy of the window's fields without its eight data arrays (left empty).
Exp_Data Copy_Without_Arrays(Exp_Data& w) {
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

// ---- file helpers -------------------------------------------------------------------------

std::string Errno_Text(int err) {
    return std::strerror(err);
}

struct Fd_Guard {
    int fd = -1;
    ~Fd_Guard() {
        if (fd >= 0) ::close(fd);
    }
    int release() { return std::exchange(fd, -1); }
};

// Removes the temporary file unless it was renamed into place.
struct Temp_Guard {
    std::string path;
    bool kept = false;
    ~Temp_Guard() {
        if (!path.empty() && !kept) ::unlink(path.c_str());
    }
};

bool Write_All(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

// ---- public ---------------------------------------------------------------------------------

int32_t Make_Long(uint16_t low, uint16_t high) {
    return static_cast<int32_t>((static_cast<uint32_t>(high) << 16) | low);
}

std::string Fixed_Text(double value) {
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

bool Encode_Data_File(const Exp_Data& w, const App_Globals& g, int slot, bool with_data,
                      std::vector<uint8_t>& bytes, std::string& error) {
    const auto& ex = w.EXParameters;
    if (!Valid_Tech(ex.Tech)) {
        error = "the technique code " + Str(ex.Tech) + " is unknown";
        return false;
    }
    if (with_data &&
        (ex.Points_Expected > Max_Points ||
         static_cast<int64_t>(ex.Points_Expected) >= static_cast<int64_t>(w.Raw_Data.size()))) {
        error = "the run has more than 64000 points";
        return false;
    }
    bytes.clear();
    Word_Writer f(bytes);
    const bool slot_ok = slot >= 0 && slot < App_Globals::Slot_Count;
    const StandParameters stand =
        slot_ok ? g.Stand_Params[static_cast<size_t>(slot)] : StandParameters{};

    f.Text(0, Header_Text);
    f.Short(1, ex.Tech);
    f.Short(1991, ex.HCB9_Flag);
    f.Short(8001, ex.Sign);
    f.Short(2005, ex.Cell);
    if (Writes_IRC(ex.Tech)) {
        const auto& irc = ex.IRC;
        f.Flag(16, irc.Apply);
        if (irc.Apply) {
            f.Long(26, irc.User_R);
            f.Short(21, irc.Cap_Index);
            f.Flag(17, irc.System_Calc);
            if (irc.System_Calc) {
                f.Short(18, irc.Test_E);
                f.Short(19, irc.Comp_Percent);
                f.Short(20, irc.Overshoot_Percent);
                f.Long(22, irc.R);
                f.Long(23, irc.RC);
                f.Long(24, irc.To_Compensate);
                f.Long(25, irc.UCR);
            }
        }
    }
    f.Text(9, ex.Title);
    f.Text(10, ex.Extra_Text);
    f.Text(11, ex.Run_Stamp);
    f.Short(15, ex.Use_OCP);
    f.Short(13, NotesArray::Count);
    for (int i = 1; i <= NotesArray::Count; ++i)
        f.Write_Str_Words(w.Notes_Info[i]);
    f.Short(14, NotesArray::Count);
    for (int i = 1; i <= NotesArray::Count; ++i)
        f.Write_Str_Words(w.Notes_Lines[i]);
    f.Short(29, ex.Dep_Time);
    f.Short(12, ex.Quiet_Time);
    f.Flag(30, ex.Stir_Dep);
    f.Flag(31, ex.Purge_Dep);
    f.Flag(3110, ex.Ext_Trigger);
    f.Flag(3010, ex.Ei_As_Dep_E);
    f.Short(2001, stand.RPM);
    f.Short(2002, stand.Drops);
    f.Flag(2003, stand.Rotate_QT_Exp);
    f.Flag(2004, stand.Knock);
    Write_Technique_Block(f, w);
    if (with_data) Write_Data_Section(f, w, g, slot);
    return true;
}

Read_Result Decode_Data_File(const uint8_t* data, size_t size, Exp_Data& w, App_Globals& g,
                             int slot) {
    Read_Result result;
    if (slot < 0 || slot >= App_Globals::Slot_Count) {
        result.error = "there is no window slot " + Str(slot);
        return result;
    }
    const auto k = static_cast<size_t>(slot);

    // The staging copy: the window's fields, arrays of the data the file holds (only as
    // long as it holds them), none of the arrays it does not touch (work, x and
    // transformed-view arrays).
    Exp_Data staging = Copy_Without_Arrays(w);
    StandParameters stand = g.Stand_Params[k];
    std::vector<int32_t> aux1, aux2;

    File_Reader reader(data, size, staging, stand, aux1, aux2, g);
    try {
        reader.Read(result);
    } catch (const Bad_File& bad) {
        result = Read_Result{};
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
            Place(*mine, *read, Array_Size);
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
            Place(*mine, *read,
                  reader.aux_taken() ? std::max(mine->size(), size_t{Array_Size}) : mine->size());
    result.ok = true;
    return result;
}

Read_Result Read_Data_File(const std::string& path, Exp_Data& w, App_Globals& g, int slot) {
    Read_Result result;
    auto fail = [&](const std::string& why) {
        result.error = "Cannot read the data file " + path + ": " + why;
        return result;
    };
    Fd_Guard fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (fd.fd < 0) return fail(Errno_Text(errno));
    struct stat st {};
    if (::fstat(fd.fd, &st) != 0) return fail(Errno_Text(errno));
    if (S_ISDIR(st.st_mode)) return fail(Errno_Text(EISDIR));
    if (static_cast<uint64_t>(st.st_size) > Max_File_Size)
        return fail("it is far larger than any data file");
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(st.st_size));
    uint8_t buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(Errno_Text(errno));
        }
        if (n == 0) break;
        if (bytes.size() + static_cast<size_t>(n) > Max_File_Size)
            return fail("it is far larger than any data file");
        bytes.insert(bytes.end(), buf, buf + n);
    }
    result = Decode_Data_File(bytes.data(), bytes.size(), w, g, slot);
    if (!result.ok)
        result.error = "The file " + path + " is not a valid data file: " + result.error + ".";
    return result;
}

Write_Result Write_Data_File(const std::string& path, const Exp_Data& w, const App_Globals& g,
                             int slot, bool with_data) {
    Write_Result result;
    std::vector<uint8_t> bytes;
    std::string why;
    if (!Encode_Data_File(w, g, slot, with_data, bytes, why) ||
        !Replace_File(path, bytes.data(), bytes.size(), why)) {
        result.error = "Cannot save the data file " + path + ": " + why;
        return result;
    }
    result.ok = true;
    return result;
}

Read_Status Read_Whole_File(const std::string& path, size_t limit, std::string& text) {
    text.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return Read_Status::Cannot_Open;
    char buffer[65536];
    while (in) {
        in.read(buffer, sizeof buffer);
        text.append(buffer, static_cast<size_t>(in.gcount()));
        if (text.size() > limit) {
            text.clear();
            return Read_Status::Too_Large;
        }
    }
    return in.bad() ? Read_Status::Read_Error : Read_Status::Ok;
}

bool Replace_File(const std::string& path, const void* data, size_t size, std::string& why) {
    auto fail = [&](const std::string& reason) {
        why = reason;
        return false;
    };
    if (path.empty()) return fail("no file name");

    // A symbolic link keeps pointing at the file: write the file it names.
    std::string target = path;
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    const auto slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty()) return fail("no file name");

    // The temporary file sits in the same folder so that the rename cannot cross devices.
    Temp_Guard temp;
    Fd_Guard fd;
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100 && fd.fd < 0; ++attempt) {
        const std::string candidate = (slash == std::string::npos ? std::string() : folder) + "." +
                                      name + "." + Str(::getpid()) + "." + Str(++counter) + ".tmp";
        fd.fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd.fd >= 0)
            temp.path = candidate;
        else if (errno != EEXIST)
            return fail(Errno_Text(errno));
    }
    if (fd.fd < 0) return fail("no temporary file could be made beside it");

    // An existing file keeps its permissions.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd.fd, old.st_mode & 07777);

    if (!Write_All(fd.fd, static_cast<const uint8_t*>(data), size)) return fail(Errno_Text(errno));
    if (::fsync(fd.fd) != 0) return fail(Errno_Text(errno));
    if (::close(fd.release()) != 0) return fail(Errno_Text(errno));
    if (::rename(temp.path.c_str(), target.c_str()) != 0) return fail(Errno_Text(errno));
    temp.kept = true;

    // Make the rename itself durable.
    Fd_Guard dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0) ::fsync(dir.fd);
    return true;
}

} // namespace ecfiles
