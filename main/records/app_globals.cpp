/*
 * Holds the one program-wide App_Globals and its per-slot second-channel arrays; each slot
 * argument is checked against Slot_Count before any index is taken.
 */
#include "records/app_globals.h"

#include "records/golb_var.h"

namespace {

bool valid_slot(int slot) {
    return slot >= 0 && slot < App_Globals::Slot_Count;
}

} // namespace

App_Globals::App_Globals() {
    // Every slot starts free (−1).
    Slot_State.fill(-1);
}

void App_Globals::Take_Aux_Data(int slot) {
    if (!valid_slot(slot)) return;
    auto& a1 = Aux_Data_1[static_cast<size_t>(slot)];
    auto& a2 = Aux_Data_2[static_cast<size_t>(slot)];
    // Only an empty array is filled, so data already in a taken slot survives a second call.
    if (a1.empty()) a1.assign(golb::Array_Size, 0);
    if (a2.empty()) a2.assign(golb::Array_Size, 0);
}

void App_Globals::Release_Aux_Data(int slot) {
    if (!valid_slot(slot)) return;
    // Swap with empty vectors so the memory really goes back.
    std::vector<int32_t>().swap(Aux_Data_1[static_cast<size_t>(slot)]);
    std::vector<int32_t>().swap(Aux_Data_2[static_cast<size_t>(slot)]);
}

bool App_Globals::Has_Aux_Data(int slot) const {
    return valid_slot(slot) && !Aux_Data_1[static_cast<size_t>(slot)].empty() &&
           !Aux_Data_2[static_cast<size_t>(slot)].empty();
}

App_Globals& G() {
    static App_Globals globals;
    return globals;
}

void Reset_Globals() {
    // A fresh instance is assigned, so the constructor marks all slots free again and every array
    // and held window goes.
    G() = App_Globals();
}

StandParameters New_Window_Stand_Params() {
    StandParameters s;
    s.RPM = 1000;
    s.Drops = 3;
    s.Rotate_QT_Exp = false;
    s.Knock = true;
    return s;
}
