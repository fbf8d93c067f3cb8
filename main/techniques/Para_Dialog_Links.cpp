// The parameter dialogs' hooks pointed at the program's own forms. Kept apart from the
// dialogs so that they (and their tests) do not depend on the main and experiment windows.
#include "techniques/TPara_Dialog.h"

#include "instrument/link_hooks.h"
#include "instrument/receiver.h"
#include "instrument/run_gate.h"
#include "records/app_globals.h"
#include "workspace/App_Forms.h"
#include "workspace/Qt_Text.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/Ui_Services.h"
#include "workspace/main_hooks.h"

namespace {

// The experiment window whose data this is, or null (a window that has closed meanwhile).
TChild_ExpF* window_of(const Exp_Data& data) {
    for (TChild_ExpF* w : Forms().Exp_Windows)
        if (w && static_cast<const Exp_Data*>(w) == &data) return w;
    return nullptr;
}

} // namespace

void Connect_Para_Dialogs_to_Program() {
    Para_Dialog_Hooks& h = Para_Hooks();
    // The window of the command that showed the dialog (a series run may have moved
    // Active_Slot meanwhile), else the active one.
    h.Active_Window = []() -> Exp_Data* { return Command_Window(); };
    h.Set_Data_Range = [](Exp_Data& data) {
        if (TChild_ExpF* w = window_of(data))
            w->Set_Data_Range();
        else
            Set_Data_Range(data, data.EXParameters.Tech);
    };
    h.Draw_Graph_Frame = [](Exp_Data& data) {
        if (TChild_ExpF* w = window_of(data)) w->Draw_Graph_Frame();
    };
    h.Set_Panel = [](Exp_Data& data, int panel, const std::string& text) {
        if (TChild_ExpF* w = window_of(data)) w->Set_Panel(panel, To_Q(text));
    };
    h.Sequence_Showing = [] { return main_hooks().sequence_showing(); };
    h.Instrument_Open = [] { return link_hooks().instrument_open(); };
    h.Run_Stop = [] { main_hooks().run_stop(); };
    h.Run_In_Hand = [] { return instrument::run_in_hand(G()); };
    h.Save_Data = [](Exp_Data& data) {
        const TChild_ExpF* w = window_of(data);
        return w && main_hooks().save_window(w->Slot);
    };
    h.Has_Ch2_Board = [] { return instrument::receiver_state().Has_Ch2_Board; };
    // "Cell", "MR" and "IR-COMP": their dialogs, modally.
    h.Show_Cell_Dialog = [] {
        if (QDialog* f = Forms().Cell_CondF.dialog()) Ui().show_modal(*f);
    };
    h.Show_Run_Options = [] {
        if (QDialog* f = Forms().MulRunF.dialog()) Ui().show_modal(*f);
    };
    h.Show_IR_Comp = [] {
        if (QDialog* f = Forms().IRC_NewF.dialog()) Ui().show_modal(*f);
    };
}
