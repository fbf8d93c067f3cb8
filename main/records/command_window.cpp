/*
 * Resolves a command's window from the stack of holds in App_Globals, which Window_Hold pushes and
 * pops around each command.
 */
#include "records/command_window.h"

Exp_Data* Command_Window(const App_Globals& g,
                         const std::array<Exp_Data*, App_Globals::Slot_Count>& windows) {
    const auto in_slot = [&windows](int slot) -> Exp_Data* {
        return slot >= 0 && slot < App_Globals::Slot_Count ? windows[static_cast<size_t>(slot)]
                                                           : nullptr;
    };
    if (g.Held_Windows.empty()) return in_slot(g.Active_Slot);
    const App_Globals::Held_Window& held = g.Held_Windows.back();
    // A window that has closed is no window, even when another has come into its slot.
    Exp_Data* now = in_slot(held.Slot);
    return now && now == held.Window ? now : nullptr;
}

Window_Hold::Window_Hold(App_Globals& g, Exp_Data* window) : g_(g) {
    // A null window is held as slot −1, so Command_Window then yields null rather than the active
    // window.
    g_.Held_Windows.push_back({window ? window->Slot : int16_t{-1}, window});
}

Window_Hold::~Window_Hold() {
    if (!g_.Held_Windows.empty()) g_.Held_Windows.pop_back();
}
