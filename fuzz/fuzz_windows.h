// Windows for the fuzz targets that carry what a reader accepted on through the program:
// a real window has its data arrays, which are costly to make, so a target keeps one window
// with arrays from one input to the next and assigns it only the fields of a new window.
#pragma once

#include "records/app_globals.h"
#include "records/exp_data.h"
#include "records/golb_var.h"

#include <array>
#include <memory>
#include <vector>

namespace fuzz_windows {

inline void Drop_Arrays(Exp_Data& w) {
    for (auto* a : {&w.Work_Data2, &w.Work_Data1, &w.X_Data, &w.Y_Data, &w.Recv_Data, &w.Raw_Data})
        std::vector<int32_t>().swap(*a);
    std::vector<double>().swap(w.Alt_X);
    std::vector<double>().swap(w.Alt_Y);
}

// Assigns the window the fields of `fields` (a window without arrays) and keeps its own
// arrays, whose values what follows writes over.
inline void Reset_Fields(Exp_Data& w, const Exp_Data& fields) {
    std::array<std::vector<int32_t>*, 6> ints{&w.Work_Data2, &w.Work_Data1, &w.X_Data,
                                              &w.Y_Data,     &w.Recv_Data,  &w.Raw_Data};
    std::array<std::vector<int32_t>, 6> keep;
    std::vector<double> keep_x, keep_y;
    for (size_t i = 0; i < ints.size(); ++i)
        keep[i].swap(*ints[i]);
    keep_x.swap(w.Alt_X);
    keep_y.swap(w.Alt_Y);
    w = fields;
    for (size_t i = 0; i < ints.size(); ++i)
        keep[i].swap(*ints[i]);
    keep_x.swap(w.Alt_X);
    keep_y.swap(w.Alt_Y);
}

// The fields of a new window of the technique in the slot, made once.
inline const Exp_Data& New_Window_Fields(int16_t tech, int slot) {
    static std::array<std::array<std::unique_ptr<Exp_Data>, App_Globals::Slot_Count>,
                      golb::Tech_Count>
        made;
    auto& w = made[static_cast<size_t>(tech)][static_cast<size_t>(slot)];
    if (!w) {
        w = std::make_unique<Exp_Data>();
        App_Globals scratch;
        Init_New_Window(*w, scratch, tech);
        w->Slot = slot;
        Drop_Arrays(*w);
    }
    return *w;
}

} // namespace fuzz_windows
