// "Which window?": a command holds the window it was started on until it ends.
//
// A series run makes its own window the active one (Active_Slot) at each of its runs, also
// while a command's dialog is open on another window; so nothing a command does after a
// dialog or a wait may look Active_Slot up again. A command that opens a dialog holds its
// window for as long as it runs (Window_Hold); the dialog, and any dialog opened from it,
// acts on the held window (Command_Window). Code that runs from timers (the receiver, the
// sequencer, a run start) never asks this: it names its window itself.
//
// The holds nest: a hold made inside another (a run start's Apply while a dialog is open on
// another window) is the one asked until it ends.
#pragma once

#include "records/app_globals.h"
#include "records/exp_data.h"

#include <array>

// The window a command acts on, given the windows now in the slots (null for a free slot):
// the window of the innermost hold while it is still in its slot, null once it has closed;
// without a hold, the window at Active_Slot (null when there is none).
Exp_Data* Command_Window(const App_Globals& g,
                         const std::array<Exp_Data*, App_Globals::Slot_Count>& windows);

// While it lives, `window` (or no window, for null) is the command's window. Made and ended
// in a nested order, as scopes are.
class Window_Hold {
public:
    Window_Hold(App_Globals& g, Exp_Data* window);
    ~Window_Hold();
    Window_Hold(const Window_Hold&) = delete;
    Window_Hold& operator=(const Window_Hold&) = delete;

private:
    App_Globals& g_;
};
