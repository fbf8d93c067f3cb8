// Fuzzes the data-file reader with files that speak its grammar: the input does not hold the
// file's bytes but the choices from which a file is built item by item (FuzzedDataProvider):
// the version, technique items in any number and order (switched, switched back, code 17 and
// codes no table knows), data items whose counts are larger or smaller than those of earlier
// items and laid out for the technique named or another, channel 2 as received, peaks, areas,
// the sign and the potentials of the records. Random bytes seldom make such a sequence; this
// makes little else. Most choices go to the items that change the reader's state (a switch
// away and back with data between, channel 2 as received) and most counts are small, so that
// the fuzzer tries many such files a second.
//
// A quarter of the files the reader accepts (a choice of the input) are followed through what
// the program does with them: the run data rebuilt from the records, the y scale, every view
// of its technique, smoothing, the peak search and its listing, the CA transforms and their
// fits, the semi-integral views, the subtraction of the file from itself, the conversion to
// text, the Raw Data view, and a second save, which must read back. None of it may crash,
// overrun an array, overflow or hang.
#include "fuzz_windows.h"

#include "datafiles/data_file.h"
#include "datafiles/ec_convert.h"
#include "datafiles/file_subtraction.h"
#include "records/app_globals.h"
#include "records/exp_data.h"
#include "records/golb_var.h"
#include "records/technique_table.h"
#include "techniques/ca_transform.h"
#include "techniques/run_data.h"
#include "techniques/semi_transform.h"
#include "workspace/data_views.h"
#include "workspace/peak_search.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Slot = 0;  // the window the file is opened into
constexpr int Spare = 6; // the window a file to subtract is read into
constexpr size_t Max_Items = 48;
// The texts (conversion, exports) are made for runs up to this many points: a line per point
// through the real-number text, they would take seconds for the longest runs and find
// nothing the shorter ones do not.
constexpr int32_t Text_Points = 4000;

// The codes a technique item may name: every window technique, code 17 and codes beyond
// the table, those the reader must refuse taking a fair share.
int16_t Pick_Code(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
    case 1:
        return golb::Tech_SEQ;
    case 2:
        return in.ConsumeBool() ? in.ConsumeIntegralInRange<int16_t>(golb::Tech_Count, 40)
                                : in.ConsumeIntegral<int16_t>();
    default:
        return in.ConsumeIntegralInRange<int16_t>(0, golb::Tech_Count - 1);
    }
}

// A word stream of items, with the state a writer would have had: the technique it names
// last, the version's peak-value width, the counts of earlier data items.
class File_Builder {
public:
    // The file is written into `bytes`, emptied first (one buffer serves every input, so that
    // the longest files are not allocated anew each time).
    File_Builder(FuzzedDataProvider& in, std::vector<uint8_t>& bytes) : in_(in), bytes_(bytes) {
        bytes_.clear();
    }

    void word(uint16_t w) {
        bytes_.push_back(static_cast<uint8_t>(w & 0xFF));
        bytes_.push_back(static_cast<uint8_t>(w >> 8));
    }
    void long_words(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        word(static_cast<uint16_t>(u & 0xFFFFu));
        word(static_cast<uint16_t>(u >> 16));
    }
    void str(const std::string& t) {
        word(static_cast<uint16_t>(t.size()));
        for (unsigned char c : t)
            word(c);
    }
    void mark(uint16_t tag) {
        word(ecfiles::item_mark);
        word(tag);
    }
    void short_item(uint16_t tag, int v) {
        mark(tag);
        word(static_cast<uint16_t>(v));
    }

    // The parameters-only file of a new window of `tech`: every record item with values the
    // reader takes, so that most files get as far as their data.
    void prefix(int16_t tech) {
        static std::array<std::vector<uint8_t>, golb::Tech_Count> made;
        auto& bytes = made[static_cast<size_t>(tech)];
        if (bytes.empty()) {
            App_Globals g;
            auto w = std::make_unique<Exp_Data>();
            Init_New_Window(*w, g, tech);
            std::string error;
            ecfiles::encode_data_file(*w, g, Slot, false, bytes, error);
        }
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end() - (bytes.size() % 2));
        tech_ = tech;
        named_.push_back(tech);
        short_peaks_ = false;
    }

    // Most choices go to the items that change what the reader holds: a technique, a switch
    // away and back, data items, channel 2 as received.
    void item() {
        const int k = in_.ConsumeIntegralInRange(0, 31);
        if (k < 4) {
            technique();
        } else if (k < 10) {
            switched_and_back();
        } else if (k < 16) {
            data();
        } else if (k < 20) {
            received_channel2();
        } else {
            other_item(k);
        }
    }

    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    void other_item(int k) {
        switch (k) {
        case 20:
            version();
            break;
        case 21:
        case 22:
            peaks();
            break;
        case 23:
            areas();
            break;
        case 24:
        case 25:
            potentials();
            break;
        case 26:
            long_item(4, count());
            break;
        case 27:
            short_item(8001, in_.ConsumeBool() ? -1 : 1);
            break;
        case 28:
            short_item(32, in_.ConsumeIntegralInRange(-1, 3));
            break;
        case 29:
            short_word_item();
            break;
        case 30: // a stray mark or word
            word(in_.ConsumeBool() ? ecfiles::item_mark : in_.ConsumeIntegral<uint16_t>());
            break;
        default:
            regression();
            break;
        }
    }

    void long_item(uint16_t tag, int32_t v) {
        mark(tag);
        long_words(v);
    }

    void version() {
        static const char* const versions[] = {"Orvo Quorvel-EC - Ver. 2.12.76_USB",
                                               "Orvo Quorvel-EC - Ver. 2.00.01_USB",
                                               "Orvo Quorvel-EC - Ver. 1.30.01_USB", ""};
        const int k = in_.ConsumeIntegralInRange(0, 3);
        mark(0);
        str(versions[k]);
        short_peaks_ = k != 0;
    }

    void technique() {
        // Often a technique named before: a switch back.
        int16_t code;
        if (!named_.empty() && in_.ConsumeBool())
            code = named_[in_.ConsumeIntegralInRange<size_t>(0, named_.size() - 1)];
        else
            code = Pick_Code(in_);
        short_item(1, code);
        named_.push_back(code);
        tech_ = code;
    }

    // Away to another code, a data item laid out as that code's, and back to the technique
    // named before.
    void switched_and_back() {
        const int16_t before = tech_;
        const int16_t away = Pick_Code(in_);
        short_item(1, away);
        named_.push_back(away);
        tech_ = away;
        if (in_.ConsumeIntegralInRange(0, 3) != 0) data();
        short_item(1, before);
        named_.push_back(before);
        tech_ = before;
    }

    // A point count: mostly small or one of an earlier item's give or take (so that items of
    // the same file differ a little), now and then about a thousand, seldom the largest or
    // negative. The largest make every array of the file and what follows it full size.
    int32_t count() {
        const int k = in_.ConsumeIntegralInRange(0, 63);
        if (k == 0) return std::numeric_limits<int32_t>::min();
        if (k == 1) return -1 - in_.ConsumeIntegralInRange(0, 3);
        if (k < 5) return in_.ConsumeIntegralInRange(900, 1100);
        if (k == 5) return in_.ConsumeBool() ? golb::Max_Points : golb::Max_Points + 1;
        if (k < 28 && !counts_.empty()) {
            const int32_t earlier =
                counts_[in_.ConsumeIntegralInRange<size_t>(0, counts_.size() - 1)];
            const int64_t near = int64_t{earlier} + in_.ConsumeIntegralInRange(-2, 2);
            return static_cast<int32_t>(std::clamp<int64_t>(
                near, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
        }
        return in_.ConsumeIntegralInRange(0, 40);
    }

    // Values of an array: a ramp from a base, with the extremes now and then.
    int32_t value(int32_t i) {
        const auto u = static_cast<uint32_t>(base_) + static_cast<uint32_t>(i) * step_;
        return static_cast<int32_t>(u);
    }
    void pick_values() {
        switch (in_.ConsumeIntegralInRange(0, 3)) {
        case 0:
            base_ = std::numeric_limits<int32_t>::min();
            step_ = 0;
            break;
        case 1:
            base_ = std::numeric_limits<int32_t>::max();
            step_ = in_.ConsumeIntegralInRange<uint32_t>(0, 2);
            break;
        default:
            base_ = in_.ConsumeIntegral<int16_t>();
            step_ = static_cast<uint32_t>(in_.ConsumeIntegralInRange(-300, 300));
            break;
        }
    }
    // (Written in place: a word at a time, the longest arrays would take most of the time.)
    void array(int32_t last, int32_t cap) {
        pick_values();
        const int32_t end = std::min(last, cap);
        if (end < 0) return;
        const size_t at = bytes_.size();
        bytes_.resize(at + 4 * (static_cast<size_t>(end) + 1));
        uint8_t* p = bytes_.data() + at;
        for (int32_t i = 0; i <= end; ++i, p += 4) {
            const auto u = static_cast<uint32_t>(value(i));
            p[0] = static_cast<uint8_t>(u);
            p[1] = static_cast<uint8_t>(u >> 8);
            p[2] = static_cast<uint8_t>(u >> 16);
            p[3] = static_cast<uint8_t>(u >> 24);
        }
    }

    // Item 5 and its arrays, laid out for the technique last named or for another.
    void data() {
        const int32_t n = count();
        counts_.push_back(n);
        long_item(5, n);
        int16_t layout = tech_;
        if (in_.ConsumeIntegralInRange(0, 7) == 0) layout = Pick_Code(in_);
        const bool valid = golb::Valid_Tech(layout) && layout != golb::Tech_SEQ;
        const bool two = valid && technique::has(layout, technique::Two_Samples_Per_Point);
        const bool aux1 = valid && technique::has(layout, technique::Aux1_Array);
        const bool aux2 = valid && technique::has(layout, technique::Aux2_Array);
        // Beyond the arrays only a short run of words follows: the reader must not need more.
        const int32_t cap = golb::Max_Points;
        array(n, cap);
        const auto n16 = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(n)));
        const int32_t m = two ? static_cast<int16_t>(static_cast<uint16_t>(2 * n16 + 2)) : n16;
        array(m, cap);
        if (aux1) array(n, cap);
        if (aux2) array(n, cap);
    }

    void mark_free(uint16_t w) {
        if (w != ecfiles::item_mark && w != 0xFF23) return word(w);
        word(0xFF23);
        word(w == ecfiles::item_mark ? 0 : 1);
    }
    void mark_free_long(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        mark_free(static_cast<uint16_t>(u & 0xFFFFu));
        mark_free(static_cast<uint16_t>(u >> 16));
    }

    // Item 1608: MCA's channel 2 as received.
    void received_channel2() {
        // Mostly as a writer puts it: the last index of the data item before it.
        const int32_t n =
            !counts_.empty() && in_.ConsumeIntegralInRange(0, 3) != 0 ? counts_.back() : count();
        mark(1608);
        mark_free_long(n);
        pick_values();
        const int32_t end = std::min(n, golb::Max_Points);
        if (end < 0) return;
        // Written in place, as the arrays are: room for every word escaped, then cut back.
        const size_t at = bytes_.size();
        bytes_.resize(at + 8 * (static_cast<size_t>(end) + 1));
        uint8_t* p = bytes_.data() + at;
        const auto put = [&p](uint16_t w) {
            p[0] = static_cast<uint8_t>(w & 0xFF);
            p[1] = static_cast<uint8_t>(w >> 8);
            p += 2;
        };
        const auto put_free = [&put](uint16_t w) {
            if (w != ecfiles::item_mark && w != 0xFF23) return put(w);
            put(0xFF23);
            put(w == ecfiles::item_mark ? 0 : 1);
        };
        for (int32_t i = 0; i <= end; ++i) {
            const auto u = static_cast<uint32_t>(value(i));
            put_free(static_cast<uint16_t>(u & 0xFFFFu));
            put_free(static_cast<uint16_t>(u >> 16));
        }
        bytes_.resize(static_cast<size_t>(p - bytes_.data()));
    }

    void peak_value(int32_t v) {
        if (short_peaks_)
            word(static_cast<uint16_t>(v));
        else
            long_words(v);
    }
    void peak_records(int count, int shape) {
        for (int i = 0; i < count; ++i) {
            word(static_cast<uint16_t>(in_.ConsumeIntegral<int16_t>()));
            str(in_.ConsumeBool() ? "1.5" : "-0.25");
            peak_value(in_.ConsumeIntegralInRange(0, 1100));
            word(static_cast<uint16_t>(in_.ConsumeIntegralInRange(-1, 1)));
            peak_value(in_.ConsumeIntegralInRange(0, 1100));
            word(static_cast<uint16_t>(in_.ConsumeIntegralInRange(0, 3)));
            if (shape == 1 || shape == 2) peak_value(in_.ConsumeIntegralInRange(0, 1100));
            if (shape == 2) str("2.5");
        }
    }
    // Item 32, item 6 and the records of the shape named, MCCV's second channel too.
    void peaks() {
        const int shape = in_.ConsumeIntegralInRange(0, 2);
        short_item(32, shape);
        const int n = in_.ConsumeBool() ? in_.ConsumeIntegralInRange(0, 4)
                                        : in_.ConsumeIntegralInRange(-1, 300);
        short_item(6, n);
        peak_records(std::min(n, 8), shape);
        peaks_ = std::max(0, n);
        if (tech_ == golb::Tech_MCCV) {
            const int n2 = in_.ConsumeIntegralInRange(0, 3);
            word(static_cast<uint16_t>(n2));
            peak_records(n2, shape);
            peaks_ += n2;
        }
    }
    void areas() {
        short_item(36, peaks_);
        for (int i = 0; i < std::min(peaks_, 16); ++i)
            str("0.125");
    }
    void regression() {
        const int n = in_.ConsumeIntegralInRange(0, 14);
        short_item(205, n);
        for (int i = 0; i < n; ++i)
            str(in_.ConsumeBool() ? "1.5E-0003" : "-2");
    }

    // A potential of a record: often one of a few, so that initial and final meet.
    int16_t potential() {
        static const int16_t some[] = {0, 100, -100, 500};
        if (in_.ConsumeBool()) return some[in_.ConsumeIntegralInRange(0, 3)];
        return in_.ConsumeIntegralInRange<int16_t>(-3000, 3000);
    }
    // The potentials item of a sweep technique's record.
    void potentials() {
        struct Words {
            uint16_t tag;
            int count;
        };
        static const Words items[] = {{101, 4},  {801, 2},  {901, 4},  {1001, 3}, {601, 3},
                                      {1401, 4}, {1301, 5}, {1501, 5}, {1701, 4}, {1801, 5},
                                      {1901, 5}, {201, 3},  {202, 2},  {1902, 2}};
        const Words& it = items[in_.ConsumeIntegralInRange<size_t>(0, std::size(items) - 1)];
        short_item(it.tag, 0);
        for (int i = 0; i < it.count; ++i)
            word(static_cast<uint16_t>(potential()));
    }

    // A one-word item of the records or the data section with a small value.
    void short_word_item() {
        static const uint16_t tags[] = {3,    7,    27,   28,   3001, 7001, 2801, 2701,
                                        8,    33,   34,   35,   12,   102,  1802, 1991,
                                        2005, 16,   206,  1906, 1109, 1603, 1804, 1907,
                                        1204, 1211, 1605, 304,  1110, 203,  1903, 1005};
        const uint16_t tag = tags[in_.ConsumeIntegralInRange<size_t>(0, std::size(tags) - 1)];
        short_item(tag, in_.ConsumeIntegralInRange(-1, 12));
    }

    FuzzedDataProvider& in_;
    std::vector<uint8_t>& bytes_;
    std::vector<int16_t> named_;
    std::vector<int32_t> counts_;
    int16_t tech_ = -1;
    bool short_peaks_ = true;
    int peaks_ = 0;
    int32_t base_ = 0;
    uint32_t step_ = 0;
};

// What the program does with an accepted file, in the window it was read into.
void Follow(Exp_Data& w, App_Globals& g, Exp_Data& file, int view_choice) {
    auto& ex = w.EXParameters;
    const int16_t tech = ex.Tech;
    if (!golb::Valid_Tech(tech) || tech == golb::Tech_SEQ) std::abort();
    if (ex.Points_Expected > golb::Max_Points) std::abort();

    // The load: the run data from the records (the data never cut or padded), then the plot.
    Set_Data_Range(w, tech);
    Rebuild_Run_Data(w, {});
    w.Has_Data = true;
    Auto_Scale_Y(w, g);
    const int32_t n = ex.Points_Expected;

    // The views of the technique.
    if (technique::has(tech, technique::Forward_Reverse))
        Set_SW_View(w, g, static_cast<int16_t>(view_choice % 3));
    if (technique::has(tech, technique::Channel_Scales))
        Set_Channel_View(w, g, static_cast<int16_t>(view_choice % 3));
    Show_From_Data(w, g);

    // Smoothing (it searches the peaks again) and a search of its own, with the listings.
    Smooth_MPA(w, g, 1 + view_choice % 5);
    const Peak_Listing found = Find_Peaks(w, g, n);
    (void)found;
    Peak_List(w, 0, ex.Peak_Count);
    if (tech == golb::Tech_MCCV) Peak_List(w, 127, ex.Peak_Count2);

    // The CA transforms and their fits.
    if (ca_transform::Is_CA_Window(w)) {
        static ca_transform::Reg_Arrays arrays;
        for (int16_t v = ca_transform::View_Q_vs_T; v <= ca_transform::View_I_vs_Inv_Sqrt_T; ++v) {
            const ca_transform::Factors f = ca_transform::Convert_CA_Data(w, v);
            ca_transform::Calc_Reg(w, f, {}, arrays);
            ca_transform::Result_Lines(w, f);
            if (n <= Text_Points) ca_transform::Export_Lines(w, v);
        }
        ca_transform::Convert_CA_Data(w, ca_transform::View_Data);
    }

    // The semi-integral and semi-derivative views.
    if (tech == golb::Tech_CV || tech == golb::Tech_MCCV) {
        for (int v : {1, 2}) {
            Cal_XY(w, v);
            if (n <= Text_Points) Semi_Export_Text(w, "file");
        }
    }

    // The file subtracted from itself, read into the spare window.
    if (subtraction::Check_File_Compatibility(w, file) == 0) {
        Set_Data_Range(file, file.EXParameters.Tech);
        Rebuild_Run_Data(file, {});
        subtraction::Subtract_File(w, file, g);
    }

    // The conversion to text, in columns and for the simulator.
    ec_convert::Sources sources;
    sources.g = &g;
    sources.slot = Slot;
    sources.lists = [](const std::string&, const std::string&, int) { return std::string("x"); };
    ec_convert::Options options;
    options.Delimiter = view_choice % 3;
    options.Single_Column = (view_choice & 8) != 0;
    if (n <= Text_Points) ec_convert::Convert_Text(w, sources, options, nullptr);
    const ec_convert::Kinetra_Result kinetra = ec_convert::Kinetra_Parameters(w);
    if (kinetra.ok && n <= Text_Points) {
        options.Kinetra = true;
        ec_convert::Convert_Text(w, sources, options, &kinetra.params);
    }

    // The Raw Data view, then a second save that reads back.
    Rebuild_Raw_Data(w, g);
    std::vector<uint8_t> again;
    std::string error;
    if (!ecfiles::encode_data_file(w, g, Slot, true, again, error)) {
        // Only a run the arrays cannot hold is not written.
        if (ex.Points_Expected <= golb::Max_Points) std::abort();
        return;
    }
    static Exp_Data reread;
    static App_Globals g2;
    fuzz_windows::Reset_Fields(reread, fuzz_windows::New_Window_Fields(tech, Slot));
    g2 = App_Globals{};
    const auto r = ecfiles::decode_data_file(again.data(), again.size(), reread, g2, Slot);
    if (!r.ok) std::abort();
}

// The second-channel arrays of a slot, kept from one input to the next (each is 64001
// entries): handed back to the slot when the input asks for them, else put by.
class Aux_Store {
public:
    explicit Aux_Store(int slot) : slot_(static_cast<size_t>(slot)) {}
    void put_by(App_Globals& g) {
        for (auto* a : {&g.Aux_Data_1[slot_], &g.Aux_Data_2[slot_]}) {
            auto& keep = a == &g.Aux_Data_1[slot_] ? kept_[0] : kept_[1];
            if (!a->empty()) keep.swap(*a);
        }
    }
    void hand_back(App_Globals& g) {
        for (size_t i = 0; i < kept_.size(); ++i) {
            auto& a = i == 0 ? g.Aux_Data_1[slot_] : g.Aux_Data_2[slot_];
            if (kept_[i].empty()) kept_[i].assign(golb::Array_Size, 0);
            a.swap(kept_[i]);
        }
    }

private:
    size_t slot_;
    std::array<std::vector<int32_t>, 2> kept_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    int16_t start = in.ConsumeIntegralInRange<int16_t>(0, golb::Tech_Count - 1);
    if (start == golb::Tech_SEQ) start = golb::Tech_CV;
    const bool slot_has_arrays = in.ConsumeBool();
    const int view_choice = in.ConsumeIntegralInRange(0, 15);
    // What the program does with a file costs far more than reading it: a quarter of the
    // accepted files are followed, so that the reader gets many more files.
    const bool follow = in.ConsumeIntegralInRange(0, 3) == 0;

    static std::vector<uint8_t> buffer;
    File_Builder file(in, buffer);
    if (in.ConsumeIntegralInRange(0, 3) != 0) {
        int16_t first = in.ConsumeIntegralInRange<int16_t>(0, golb::Tech_Count - 1);
        if (first == golb::Tech_SEQ) first = golb::Tech_CV;
        file.prefix(first);
    }
    for (size_t i = 0; i < Max_Items && in.remaining_bytes() > 0; ++i)
        file.item();
    const std::vector<uint8_t>& bytes = file.bytes();

    // The windows and the globals keep their arrays from one input to the next.
    static Exp_Data w;
    static Exp_Data spare;
    static App_Globals g;
    static const App_Globals fresh;
    static Aux_Store slot_aux(Slot);
    static Aux_Store spare_aux(Spare);
    fuzz_windows::Reset_Fields(w, fuzz_windows::New_Window_Fields(start, Slot));
    fuzz_windows::Reset_Fields(spare, fuzz_windows::New_Window_Fields(start, Spare));
    slot_aux.put_by(g);
    spare_aux.put_by(g);
    g = fresh;
    if (slot_has_arrays) slot_aux.hand_back(g);

    const auto r = ecfiles::decode_data_file(bytes.data(), bytes.size(), w, g, Slot);
    if (!r.ok) {
        if (r.error.empty()) std::abort(); // a refusal always says why
        return 0;
    }
    if (!follow) return 0;
    // The same file into the spare window, to be subtracted.
    spare_aux.hand_back(g);
    if (!ecfiles::decode_data_file(bytes.data(), bytes.size(), spare, g, Spare).ok) std::abort();
    Follow(w, g, spare, view_choice);
    return 0;
}
