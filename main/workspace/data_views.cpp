#include "workspace/data_views.h"

#include "records/golb_var.h"
#include "records/real_text.h"
#include "records/technique_table.h"
#include "workspace/graph_geometry.h"

#include <algorithm>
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
    return const_cast<std::vector<int32_t>*>(slot_array(std::as_const(arrays), slot));
}

// Y_Data := factor × source over 0..last.
void show(Exp_Data& w, const std::vector<int32_t>& source, int32_t last, int32_t factor) {
    const auto n = std::min<int64_t>(last, static_cast<int64_t>(source.size()) - 1);
    for (int64_t i = 0; i <= n; ++i)
        w.Y_Data[static_cast<size_t>(i)] = factor * source[static_cast<size_t>(i)];
}

} // namespace

int32_t Last_View_Index(const Exp_Data& w) {
    int64_t last = w.EXParameters.Points_Expected;
    int64_t arrays = static_cast<int64_t>(std::min(
                         {w.Raw_Data.size(), w.Y_Data.size(), w.X_Data.size(), w.Alt_Y.size()})) -
                     1;
    int64_t received = static_cast<int64_t>(w.Recv_Data.size()) - 1;
    if (technique::has(w.EXParameters.Tech, technique::Two_Samples_Per_Point))
        received = (received - 1) / 2; // 2i + 1 within
    return static_cast<int32_t>(std::max<int64_t>(-1, std::min({last, arrays, received})));
}

void Set_SW_View(Exp_Data& w, const App_Globals& g, int16_t view) {
    w.EXParameters.Channel_View = view;
    const int32_t last = Last_View_Index(w);
    const int32_t sign = w.EXParameters.Sign;
    // The slot's sample arrays hold the pairs as processed (a subtraction lowers them, the
    // received samples stay as received); a window without them reads the received pairs.
    const auto* firsts = slot_array(g.Aux_Data_1, w.Slot);
    const auto* seconds = slot_array(g.Aux_Data_2, w.Slot);
    const bool processed = firsts && seconds && firsts->size() > static_cast<size_t>(last) &&
                           seconds->size() > static_cast<size_t>(last);
    for (int32_t i = 0; i <= last; ++i) {
        const auto k = static_cast<size_t>(i);
        const int32_t first = processed ? (*firsts)[k] : w.Recv_Data[2 * k];
        const int32_t second = processed ? (*seconds)[k] : w.Recv_Data[2 * k + 1];
        const int32_t value = view == 0 ? first - second : view == 1 ? second : first;
        w.Raw_Data[k] = value;
        w.Y_Data[k] = sign * value;
    }
}

void Set_Channel_View(Exp_Data& w, const App_Globals& g, int16_t view) {
    w.EXParameters.Channel_View = view;
    const int32_t last = Last_View_Index(w);
    if (view == 1) {
        if (const auto* channel2 = slot_array(g.Aux_Data_1, w.Slot))
            show(w, *channel2, last, w.EXParameters.Sign);
        return;
    }
    show(w, w.Raw_Data, last, w.EXParameters.Sign);
}

bool Rebuild_Raw_Data(Exp_Data& w, App_Globals& g) {
    if (!w.Has_Data) return false;
    const int tech = w.EXParameters.Tech;
    const technique::Row& row = technique::row(tech);
    const bool sw = row.has(technique::Forward_Reverse);
    if (tech == Tech_CV) w.CVParameters.View = 0;
    const int32_t last = Last_View_Index(w);
    for (int32_t i = 0; i <= last; ++i) {
        const auto k = static_cast<size_t>(i);
        // A square-wave point is forward minus reverse; a differential-pulse point is the
        // second sample minus the first.
        if (sw)
            w.Raw_Data[k] = w.Recv_Data[2 * k] - w.Recv_Data[2 * k + 1];
        else if (row.has(technique::Two_Samples_Per_Point))
            w.Raw_Data[k] = w.Recv_Data[2 * k + 1] - w.Recv_Data[2 * k];
        else
            w.Raw_Data[k] = w.Recv_Data[k];
    }
    if (sw) {
        // The sample arrays go back to the pairs as received.
        auto* firsts = slot_array(g.Aux_Data_1, w.Slot);
        auto* seconds = slot_array(g.Aux_Data_2, w.Slot);
        for (int32_t i = 0; firsts && seconds && i <= last; ++i) {
            const auto k = static_cast<size_t>(i);
            if (k >= firsts->size() || k >= seconds->size()) break;
            (*firsts)[k] = w.Recv_Data[2 * k];
            (*seconds)[k] = w.Recv_Data[2 * k + 1];
        }
    }
    if (row.has(technique::Second_Channel)) {
        auto* shown = slot_array(g.Aux_Data_1, w.Slot);
        const auto* received = slot_array(g.Aux_Data_2, w.Slot);
        if (shown && received) {
            const auto n = static_cast<size_t>(std::max(0, last + 1));
            std::copy_n(received->begin(), std::min({n, received->size(), shown->size()}),
                        shown->begin());
        }
    }
    const bool potential_y = row.has(technique::Potential_Y);
    // A two-channel window showing channel 2 shows channel 2 again, not channel 1 under its
    // name.
    const bool channel2_shown =
        row.has(technique::Channel_Scales) && w.EXParameters.Channel_View == 1;
    if (channel2_shown)
        Set_Channel_View(w, g, 1);
    else
        show(w, w.Raw_Data, last, potential_y ? 1 : w.EXParameters.Sign);
    return true;
}

// ---- export ----------------------------------------------------------------------------------

int16_t Semi_View(const Exp_Data& w) {
    switch (w.EXParameters.Tech) {
    case Tech_CV:
        return w.CVParameters.View;
    case Tech_MCCV:
        return w.MCCVParameters.View;
    default:
        return 0;
    }
}

std::string Semi_Export_Suffix(const Exp_Data& w) {
    return Semi_View(w) == 1 ? "_Semi_Integral.dat" : "_Semi_Derivative.dat";
}

std::string Semi_Export_Text(const Exp_Data& w, const std::string& full_name) {
    // The header names the columns with their units; the values are those the plot shows.
    std::string text =
        full_name + "\r\n" + std::string(32, '-') + "\r\n" + w.X_Label + ", " + w.Y_Label + "\r\n";
    const int32_t last = Last_View_Index(w);
    text.reserve(text.size() + static_cast<size_t>(std::max(0, last)) * 34);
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
    if (peak_dialog_showing) return {false, false};
    if (!run_active) return {true, true};
    return {false, !is_running_window};
}

int16_t Click_Target_Slot(int16_t clicked_slot, const App_Globals& g, bool running_series) {
    if (g.Run_Active && running_series && g.Run_Slot >= 0 && g.Run_Slot < App_Globals::Slot_Count)
        return g.Run_Slot;
    return clicked_slot;
}
