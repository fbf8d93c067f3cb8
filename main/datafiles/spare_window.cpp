#include "datafiles/spare_window.h"

#include "records/golb_var.h"

#include <algorithm>

namespace spare_window {

void Reset_For_Load(Exp_Data& w, App_Globals& g, int slot) {
    // The new window's defaults are made against a copy of the settings they read, so that a
    // run starting elsewhere keeps its own flags.
    App_Globals scratch;
    scratch.Glob_Grid_Val = g.Glob_Grid_Val;
    scratch.HCB9_Setting = g.HCB9_Setting;
    scratch.Default_Display_Type = g.Default_Display_Type;
    scratch.Active_Slot = App_Globals::Spare_Slot;

    Exp_Data fresh;
    Init_New_Window(fresh, scratch, golb::Tech_CV);
    fresh.Slot = w.Slot;
    w = std::move(fresh);

    if (slot < 0 || slot >= App_Globals::Slot_Count) return;
    const auto k = static_cast<size_t>(slot);
    g.Stand_Params[k] = New_Window_Stand_Params();
    std::fill(g.Aux_Data_1[k].begin(), g.Aux_Data_1[k].end(), 0);
    std::fill(g.Aux_Data_2[k].begin(), g.Aux_Data_2[k].end(), 0);
}

} // namespace spare_window
