/*
 * Derives what an experiment window shows from the data it holds, without drawing. Last_View_Index
 * bounds every loop by the expected points, the window's shortest array and, for two-sample
 * techniques, the received pairs. Shown_Counts picks the source array from the technique flags and
 * Channel_View, and Show_From_Data copies it into Y_Data scaled by the sign convention.
 * Rebuild_Raw_Data and Derive_Processed overwrite Raw_Data and the slot's auxiliary arrays. Counts
 * are combined in 64 bits and saturated back to 32.
 */
#include "workspace/data_views.h"

#include "records/golb_var.h"
#include "records/real_text.h"
#include "records/technique_table.h"
#include "techniques/cv_run_data.h"
#include "workspace/graph_geometry.h"

#include <algorithm>
#include <limits>
#include <utility>

using namespace golb;

namespace {

using Slot_Arrays = std::array<std::vector<int32_t>, App_Globals::Slot_Count>;

// The slot's array, or null when the slot has none (never taken, or a slot outside 0..6).
const std::vector<int32_t>* slot_array(const Slot_Arrays& arrays, int16_t slot) {
    if (slot < 0 || slot >= App_Globals::Slot_Count) return nullptr;
    const auto& a = arrays[static_cast<size_t>(slot)];
    return a.empty() ? nullptr : &a;
}
std::vector<int32_t>* slot_array(Slot_Arrays& arrays, int16_t slot) {
    // Shares the checked lookup with the const overload; the const is removed again because the
    // caller's arrays are non-const.
    return const_cast<std::vector<int32_t>*>(slot_array(std::as_const(arrays), slot));
}

// A product or difference of counts within 32 bits, as the file reader keeps them: a count
// of −2147483648 under the sign convention −1 shows as 2147483647.
int32_t saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Y_Data := factor × source over 0..last.
void show(Exp_Data& w, const std::vector<int32_t>& source, int32_t last, int32_t factor) {
    // Also stops at the end of source; last −1 or an empty source runs no iterations. Y_Data is
    // written unchecked, so last must lie within it, which Last_View_Index keeps.
    const auto n = std::min<int64_t>(last, static_cast<int64_t>(source.size()) - 1);
    for (int64_t i = 0; i <= n; ++i)
        w.Y_Data[static_cast<size_t>(i)] =
            saturate(int64_t{factor} * source[static_cast<size_t>(i)]);
}

} // namespace

int32_t Last_View_Index(const Exp_Data& w) {
    // Example: 100 points expected, arrays of 101 entries and a two-sample technique with 151
    // received samples: received 150 becomes (150−1)/2 = 74, so 74 is returned.
    int64_t last = w.EXParameters.Points_Expected;
    int64_t arrays = static_cast<int64_t>(std::min(
                         {w.Raw_Data.size(), w.Y_Data.size(), w.X_Data.size(), w.Alt_Y.size()})) -
                     1;
    int64_t received = static_cast<int64_t>(w.Recv_Data.size()) - 1;
    if (technique::has(w.EXParameters.Tech, technique::Two_Samples_Per_Point))
        received = (received - 1) / 2; // 2i + 1 within
    // Any empty array gives −1, and a negative Points_Expected is clamped to −1, so loops over
    // 0..last then run zero times.
    return static_cast<int32_t>(std::max<int64_t>(-1, std::min({last, arrays, received})));
}

const std::vector<int32_t>* Shown_Counts(const Exp_Data& w, const App_Globals& g) {
    const int tech = w.EXParameters.Tech;
    const int16_t view = w.EXParameters.Channel_View;
    if (technique::has(tech, technique::Forward_Reverse)) {
        // Forward is the first sample of each pair, reverse the second: the processed curve
        // is forward minus reverse.
        if (view == 1) return slot_array(g.Aux_Data_1, w.Slot);
        if (view == 2) return slot_array(g.Aux_Data_2, w.Slot);
    } else if (technique::has(tech, technique::Channel_Scales) && view == 1) {
        return slot_array(g.Aux_Data_1, w.Slot);
    }
    // Reached in view 0 of forward/reverse windows, outside view 1 of Channel_Scales windows and
    // for all other techniques.
    return &w.Raw_Data;
}

void Show_From_Data(Exp_Data& w, const App_Globals& g) {
    const int32_t last = Last_View_Index(w);
    const std::vector<int32_t>* shown = Shown_Counts(w, g);
    if (!shown) shown = &w.Raw_Data;
    const bool potential_y = technique::has(w.EXParameters.Tech, technique::Potential_Y);
    // Potential_Y techniques keep the measured sign; all others multiply by Sign, so with Sign −1
    // a count of 500 shows as −500.
    show(w, *shown, last, potential_y ? 1 : w.EXParameters.Sign);
}

void Derive_Processed(Exp_Data& w, const App_Globals& g) {
    if (!technique::has(w.EXParameters.Tech, technique::Forward_Reverse)) return;
    const auto* forward = slot_array(g.Aux_Data_1, w.Slot);
    const auto* reverse = slot_array(g.Aux_Data_2, w.Slot);
    if (!forward || !reverse) return;
    const int64_t last = std::min<int64_t>(
        Last_View_Index(w), static_cast<int64_t>(std::min(forward->size(), reverse->size())) - 1);
    for (int64_t i = 0; i <= last; ++i) {
        const auto k = static_cast<size_t>(i);
        w.Raw_Data[k] = saturate(int64_t{(*forward)[k]} - (*reverse)[k]);
    }
}

std::string Data_Y_Label(const Exp_Data& w) {
    if (!In_Transformed_View(w)) return w.Y_Label;
    const int tech = w.EXParameters.Tech;
    const auto blocks = technique::gain_blocks(w, tech);
    const bool channel2 = technique::has(tech, technique::Channel_Scales) &&
                          w.EXParameters.Channel_View == 1 && blocks[1];
    const Gain_Filter_Cap* block = channel2 ? blocks[1] : blocks[0];
    if (!block) return w.Y_Label;
    if (technique::has(tech, technique::HCB9))
        return CV_Current_Label(w.EXParameters.HCB9_Flag, block->FS_Index);
    return golb::Current_Label(block->FS_Index);
}

void Set_SW_View(Exp_Data& w, const App_Globals& g, int16_t view) {
    w.EXParameters.Channel_View = view;
    Show_From_Data(w, g);
}

void Set_Channel_View(Exp_Data& w, const App_Globals& g, int16_t view) {
    // Same steps as Set_SW_View; Shown_Counts decides from the technique which array each view
    // reads.
    w.EXParameters.Channel_View = view;
    Show_From_Data(w, g);
}

namespace {

bool all_zero(const std::vector<int32_t>* a, int64_t last) {
    if (!a) return true;
    // A missing array counts as all zero; only indices 0..min(last, size−1) are checked, so last
    // −1 or an empty array yields true.
    const int64_t n = std::min<int64_t>(last, static_cast<int64_t>(a->size()) - 1);
    return std::all_of(a->begin(), a->begin() + std::max<int64_t>(n + 1, 0),
                       [](int32_t v) { return v == 0; });
}

} // namespace

std::optional<std::string> Nothing_Received(const Exp_Data& w, const App_Globals& g) {
    if (!w.Has_Data) return std::nullopt;
    const technique::Row& row = technique::row(w.EXParameters.Tech);
    const int32_t last = Last_View_Index(w);
    const bool pairs = row.has(technique::Two_Samples_Per_Point);
    // Lost when every received sample, up to 2·last+1 for pair techniques, is zero while the
    // window's curve is not: Raw_Data is nonzero, or for forward/reverse techniques a sample array
    // is. All-zero received and processed data are not reported, since a rebuild would change
    // nothing.
    bool lost =
        all_zero(&w.Recv_Data, pairs ? 2 * int64_t{last} + 1 : last) &&
        !(all_zero(&w.Raw_Data, last) && (!row.has(technique::Forward_Reverse) ||
                                          (all_zero(slot_array(g.Aux_Data_1, w.Slot), last) &&
                                           all_zero(slot_array(g.Aux_Data_2, w.Slot), last))));
    // Second-channel techniques also count as lost when the received channel 2 is all zero while
    // the shown one is not.
    if (row.has(technique::Second_Channel))
        lost = lost || (all_zero(slot_array(g.Aux_Data_2, w.Slot), last) &&
                        !all_zero(slot_array(g.Aux_Data_1, w.Slot), last));
    if (!lost) return std::nullopt;
    return "Raw Data: nothing was received for this curve (it was read from a file that holds "
           "no samples as received); the curve is kept as it is";
}

bool Rebuild_Raw_Data(Exp_Data& w, App_Globals& g) {
    // A message from Nothing_Received blocks the rebuild, so a curve with data is never replaced
    // by zeros.
    if (!w.Has_Data || Nothing_Received(w, g)) return false;
    const int tech = w.EXParameters.Tech;
    const technique::Row& row = technique::row(tech);
    const bool sw = row.has(technique::Forward_Reverse);
    if (tech == Tech_CV) w.CVParameters.View = 0;
    const int32_t last = Last_View_Index(w);
    // Example: samples 10 and 4 at 2k and 2k+1 give 6 for a forward/reverse point and −6 for a
    // differential point.
    for (int32_t i = 0; i <= last; ++i) {
        const auto k = static_cast<size_t>(i);
        // A square-wave point is forward minus reverse; a differential-pulse point is the
        // second sample minus the first.
        if (sw)
            w.Raw_Data[k] = saturate(int64_t{w.Recv_Data[2 * k]} - w.Recv_Data[2 * k + 1]);
        else if (row.has(technique::Two_Samples_Per_Point))
            w.Raw_Data[k] = saturate(int64_t{w.Recv_Data[2 * k + 1]} - w.Recv_Data[2 * k]);
        else
            w.Raw_Data[k] = w.Recv_Data[k];
    }
    if (sw) {
        // The sample arrays go back to the pairs as received.
        auto* firsts = slot_array(g.Aux_Data_1, w.Slot);
        auto* seconds = slot_array(g.Aux_Data_2, w.Slot);
        for (int32_t i = 0; firsts && seconds && i <= last; ++i) {
            const auto k = static_cast<size_t>(i);
            // Stops at the shorter sample array, which may hold fewer points than the window.
            if (k >= firsts->size() || k >= seconds->size()) break;
            (*firsts)[k] = w.Recv_Data[2 * k];
            (*seconds)[k] = w.Recv_Data[2 * k + 1];
        }
    }
    if (row.has(technique::Second_Channel)) {
        auto* shown = slot_array(g.Aux_Data_1, w.Slot);
        const auto* received = slot_array(g.Aux_Data_2, w.Slot);
        if (shown && received) {
            // Copies at most last+1 values, limited by both arrays, so neither is overrun when
            // their sizes differ.
            const auto n = static_cast<size_t>(std::max(0, last + 1));
            std::copy_n(received->begin(), std::min({n, received->size(), shown->size()}),
                        shown->begin());
        }
    }
    // A two-channel window showing channel 2 shows channel 2 again, not channel 1 under its
    // name; a square-wave window its samples as received in a sample view.
    Show_From_Data(w, g);
    // True even when the slot's auxiliary arrays were missing and only Raw_Data was rebuilt.
    return true;
}

// ---- export ----------------------------------------------------------------------------------

std::string Semi_Export_Suffix(const Exp_Data& w) {
    // Any value other than 1 takes the derivative suffix.
    return Semi_View_Shown(w) == 1 ? "_Semi_Integral.dat" : "_Semi_Derivative.dat";
}

std::string Semi_Export_Text(const Exp_Data& w, const std::string& full_name) {
    // The header names the columns with their units; the values are those the plot shows.
    std::string text =
        full_name + "\r\n" + std::string(32, '-') + "\r\n" + w.X_Label + ", " + w.Y_Label + "\r\n";
    const int32_t last = Last_View_Index(w);
    text.reserve(text.size() + static_cast<size_t>(std::max(0, last)) * 34);
    // Starts at index 1, so point 0 is never exported; with last 0 or −1 only the three header
    // lines are produced.
    for (int32_t i = 1; i <= last; ++i) {
        const auto k = static_cast<size_t>(i);
        text += std::to_string(w.X_Data[k]);
        text += ", ";
        text += format_real(Count_To_Axis(w, w.Alt_Y[k]));
        text += "\r\n";
    }
    return text;
}

// ---- popup ---------------------------------------------------------------------------------

Popup_Enabling Popup_Enabling_Of(bool peak_dialog_showing, bool run_active,
                                 bool is_running_window) {
    // The peak dialog disables everything, even when no run is active.
    if (peak_dialog_showing) return {false, false};
    if (!run_active) return {true, true};
    // Example: a run active and the click in another window gives Run off and the other items on.
    return {false, !is_running_window};
}

int16_t Click_Target_Slot(int16_t clicked_slot, const App_Globals& g, bool running_series) {
    // The running slot wins only during a run, for a running-series click and with Run_Slot in
    // range; otherwise the clicked slot is returned unchecked.
    if (g.Run_Active && running_series && g.Run_Slot >= 0 && g.Run_Slot < App_Globals::Slot_Count)
        return g.Run_Slot;
    return clicked_slot;
}
