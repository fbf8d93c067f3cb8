// The link dialog's hooks for the other forms (instrument/link_hooks.h): each reaches the
// registry's link dialog at the time of the call.
#include "instrument/TLX_LinkF.h"
#include "instrument/instrument_settings.h"
#include "instrument/link_hooks.h"
#include "instrument/run_sequencer.h"
#include "tunvex.h"
#include "workspace/App_Forms.h"
#include "workspace/Qt_Text.h"

#include <QTimer>

namespace {

// The dialog is looked up in the form registry on every call, never cached, so each hook sees null
// whenever the dialog does not exist at that moment.
TLX_LinkF* link() {
    return Forms().LX_LinkF;
}

LinkHooks program_hooks() {
    LinkHooks h;
    // Without a dialog, on_closed runs at once, so start-up goes on exactly as if the dialog had
    // closed.
    h.start_connection = [](std::function<void()> on_closed) {
        if (TLX_LinkF* l = link())
            l->Start_Connection(std::move(on_closed));
        else if (on_closed)
            on_closed();
    };
    h.instrument_open = [] {
        const TLX_LinkF* l = link();
        return l && l->Instrument_Open();
    };
    h.show_dialog = [] {
        if (TLX_LinkF* l = link()) l->show();
    };
    h.reconnect = [] {
        if (TLX_LinkF* l = link()) l->Reconnect();
    };
    h.send_file = [](const std::string& name, bool need_reply) {
        TLX_LinkF* l = link();
        // With no dialog, sending reports failure rather than doing nothing.
        return l && l->Send_File(name, need_reply);
    };
    h.start_sequencer = [](int16_t state) {
        if (TLX_LinkF* l = link()) l->Start_Sequencer(state);
    };
    h.sequencer_interval = [](int ms) {
        if (TLX_LinkF* l = link()) l->Timer1->setInterval(ms);
    };
    h.add_log_line = [](const std::string& text) {
        if (TLX_LinkF* l = link()) l->Add_Log_Line(text);
    };
    h.append_log_line = [](const std::string& text) {
        if (TLX_LinkF* l = link()) l->Append_Log_Line(To_Q(text));
    };
    h.show_link_status = [](int kind) {
        if (TLX_LinkF* l = link()) l->Show_Link_Status(kind);
    };
    h.about_comm_version = []() -> std::string {
        const TLX_LinkF* l = link();
        return l ? To_S(l->About_CommVer) : std::string();
    };
    h.about_firmware = []() -> std::string {
        const TLX_LinkF* l = link();
        return l ? To_S(l->About_Firmware) : std::string();
    };
    h.stop_timers = [] {
        if (TLX_LinkF* l = link()) l->Stop_Timers();
    };
    h.close_instrument = [] {
        if (TLX_LinkF* l = link()) l->Close_Instrument();
    };
    h.stop_sequencer = [] {
        if (TLX_LinkF* l = link()) l->Stop_Sequencer();
    };

    h.set_state = [](int16_t state) {
        if (TLX_LinkF* l = link()) l->LX_State = state;
    };
    h.choose_state = [](int kind) {
        // The chosen state is stored here on the caller's behalf, as Get_LX_State expects.
        if (TLX_LinkF* l = link()) l->LX_State = l->Get_LX_State(kind);
    };
    h.finish_pending_abort = [] {
        if (TLX_LinkF* l = link()) l->Finish_Pending_Abort();
    };
    h.drain_input = [] {
        TLX_LinkF* l = link();
        if (!l) return;
        const int16_t client = instrument::Instr().Client_ID;
        // The link library is asked again after every pulled message. Draining stops when none are
        // waiting or when PullMsg finds none.
        l->Pending_In = LX_inQuery(client);
        while (l->Pending_In > 0 && l->PullMsg())
            l->Pending_In = LX_inQuery(client);
    };
    h.settle_pending = [] {
        if (TLX_LinkF* l = link()) l->Settle_Pending();
    };
    h.receiver_interval = [](int ms) {
        TLX_LinkF* l = link();
        // On a running QTimer, setInterval restarts the countdown. Skipping an unchanged interval
        // keeps repeated calls from pushing the next receive back.
        if (l && l->Timer2->interval() != ms) l->Timer2->setInterval(ms);
    };
    return h;
}

} // namespace

LinkHooks& link_hooks() {
    // The hook set is built once, on first use, and every later call returns that same object.
    static LinkHooks hooks = program_hooks();
    return hooks;
}

void reset_link_hooks() {
    // Puts back the program's own hooks after any of them were replaced.
    link_hooks() = program_hooks();
}
