#include "instrument/run_starter.h"

#include "records/golb_var.h"
#include "records/technique_table.h"

namespace instrument {

const char* const text_trigger_wait_ended =
    "Error: The wait for the External Trigger ended without \"Start IN\" - the run is not "
    "started";
const char* const text_para_failed_in_wait =
    "Error: A parameter was changed to a value that is not valid while the run waited - the "
    "run is not started";

RunStarter::RunStarter(App_Globals& globals, ReceiverState& receiver, RunControlState& control,
                       RunStartPort& port)
    : g_(globals), rx_(receiver), control_(control), port_(port) {}

void RunStarter::start(int slot) {
    if (phase_ != Phase::Idle) return;
    slot_ = slot;
    starting_ = false;
    outcome_ = Outcome::None;
    phase_ = Phase::Working;
    control_.Run_Busy = true;
    port_.finish_pending_stop();

    Exp_Data* w = window();
    if (!w) return end(Outcome::Cancelled);
    // Every question about files comes before the window, its data or the disk change: the
    // Apply hides the window's data at once, so a "No" or a refusal after it would leave
    // the data lost. Only when every answer lets the run go on is anything changed.
    //
    // Data that were never saved are asked about whenever a start would hide them, a
    // series that saves its runs included; a series' own later runs, and a sequence's,
    // replace each other by design and are not asked about.
    const bool series_goes_on = w->BetweenExp.Series_Armed && w->BetweenExp.Run_Counter > 0;
    if (!series_goes_on && !port_.sequence_showing() && !port_.confirm_data_loss(slot_))
        return end(Outcome::Cancelled);
    if (!(w = window())) return end(Outcome::Cancelled);

    g_.Para_OK = true;
    if (!w->BetweenExp.Series_Armed) w->BetweenExp.Run_Counter = 0;
    if (w->BetweenExp.Auto_Save) port_.apply_run_options();
    if (!g_.Para_OK || !(w = window())) return end(Outcome::Cancelled);
    const BetweenExp& b = w->BetweenExp;
    if (b.Run_Counter == 0) {
        // Run Options' Apply sets the working folder: the series' folder is taken after it.
        control_.series_dir = golb::Folders().WorkingDir;
        control_.series_checked_slot = -1;
    }
    // A series that saves its runs replaces no file without the user's word. Its names are
    // checked before its first run, or before the next run of a series under way that has
    // not been checked since Auto Save was turned on: the names its runs left will take.
    // An agreement covers only those names, for this series; a run without Auto Save
    // carries none.
    if (b.Auto_Save && (b.Run_Counter == 0 || control_.series_checked_slot != slot_)) {
        BetweenExp left = b;
        left.Start_Run_Number = static_cast<int16_t>(b.Start_Run_Number + b.Run_Counter);
        const save_rule::Check check = save_rule::Check_Names(
            series_file_names(control_.series_dir, left, w->EXParameters.Tech));
        if (!port_.confirm_saves(check) || !(w = window())) return end(Outcome::Cancelled);
        rx_.series_replace = check.existing;
        control_.series_checked_slot = slot_;
    } else if (!b.Auto_Save) {
        rx_.series_replace.clear();
        control_.series_checked_slot = -1;
    }

    // Validation of the window's own record (what was last applied to it, or what its
    // dialog's RUN typed): never text typed into a dialog and not applied, nor another
    // window's values. A refusal changes nothing.
    g_.Para_OK = true;
    port_.apply();
    if (!g_.Para_OK || !(w = window())) return end(Outcome::Cancelled);

    if (rx_.Overload_On) {
        port_.hide_overload_lamp();
        rx_.Overload_On = false;
    }
    g_.Run_Starting = true;
    starting_ = true;

    g_.Run_Slot = static_cast<int16_t>(slot_);
    begin_run_receiver(rx_, *w);
    g_.Para_OK = true;

    if (w->EXParameters.Use_OCP != 1) return after_open_circuit();

    // The open-circuit potential as the starting potential. A measurement that gave no value
    // must not start the run at whatever potential an earlier one left.
    rx_.OCP_Valid = false;
    rx_.OCP_Measuring = true;
    if (!port_.measure_open_circuit()) {
        rx_.OCP_Measuring = false;
        if (!(w = window())) return end(Outcome::Cancelled);
        port_.log(slot_, text_ocp_failed);
        port_.warn(text_ocp_failed);
        return end(Outcome::Cancelled);
    }
    enter_wait(Phase::MeasuringOcp);
    tick();
}

void RunStarter::tick() {
    switch (phase_) {
    case Phase::MeasuringOcp:
        if (rx_.OCP_Measuring && window() && port_.main_window_open()) return;
        return measured();
    case Phase::AwaitingTrigger:
        if (rx_.Trigger_State == 0 && port_.please_wait_showing() && window() &&
            port_.main_window_open())
            return;
        return triggered();
    case Phase::Idle:
    case Phase::Working:
        return;
    }
}

void RunStarter::enter_wait(Phase phase) {
    phase_ = phase;
    port_.wait_timer(true);
}

void RunStarter::measured() {
    phase_ = Phase::Working;
    port_.wait_timer(false);
    port_.send("OpenC_Abort");
    rx_.OCP_Measuring = false;
    Exp_Data* w = window();
    // A window or main window that closed meanwhile ends the start without a word.
    if (!w || !port_.main_window_open()) return end(Outcome::Cancelled);
    if (!rx_.OCP_Valid) {
        port_.log(slot_, text_ocp_failed);
        port_.warn(text_ocp_failed);
        return end(Outcome::Cancelled);
    }
    set_start_potential(*w, rx_.OCP_Value);
    after_open_circuit();
}

void RunStarter::after_open_circuit() {
    Exp_Data* w = window();
    if (!w) return end(Outcome::Cancelled);
    w->EXParameters.Unsaved = true;
    // What the instrument sent before this run is handled (and ignored) now.
    port_.drain_input();
    if (!(w = window())) return end(Outcome::Cancelled);

    reset_run_counters(*w);
    port_.set_data_range(slot_);
    port_.receiver_interval(receiver_run_ms);

    w->Apply_Pending = false;
    // Builds the run's axis array and Points_Expected.
    port_.apply();
    if (!(w = window())) return end(Outcome::Cancelled);

    reset_run_view(*w);
    port_.draw_graph_frame(slot_);

    if (!w->EXParameters.Ext_Trigger) return hand_over();

    // The external trigger: nothing is sent until the instrument reports "Start IN" (the
    // receiver closes "Please Wait") or the user gives up (Abort Run).
    port_.log(slot_, text_ext_trigger);
    if (port_.sequence_showing()) port_.sequence_log(text_ext_trigger);
    rx_.Trigger_State = 0;
    if (!port_.show_please_wait()) return refuse(text_trigger_wait_ended);
    enter_wait(Phase::AwaitingTrigger);
    tick();
}

void RunStarter::abort() {
    switch (phase_) {
    case Phase::AwaitingTrigger:
        rx_.Trigger_State = 2;
        port_.close_please_wait();
        return tick();
    case Phase::MeasuringOcp:
        phase_ = Phase::Working;
        port_.wait_timer(false);
        port_.close_open_circuit();
        port_.send("OpenC_Abort");
        rx_.OCP_Measuring = false;
        if (window()) port_.log(slot_, "Abort Run");
        if (port_.sequence_showing()) port_.reset_sequence_after_abort();
        return end(Outcome::Cancelled);
    case Phase::Idle:
    case Phase::Working:
        return;
    }
}

void RunStarter::triggered() {
    phase_ = Phase::Working;
    port_.wait_timer(false);
    if (!window() || !port_.main_window_open()) {
        port_.close_please_wait();
        return end(Outcome::Cancelled);
    }
    if (rx_.Trigger_State == 2) {
        port_.log(slot_, "Abort Run");
        if (port_.sequence_showing()) port_.reset_sequence_after_abort();
        return end(Outcome::Cancelled);
    }
    // Only "Start IN" starts the run: a wait that ended otherwise (a refused send of the
    // sequencer closes "Please Wait") never runs the experiment without its trigger.
    if (rx_.Trigger_State != 1) return refuse(text_trigger_wait_ended);
    // A check that failed while the start waited (the technique dialog's Apply) is said, not
    // passed over in silence.
    if (!g_.Para_OK) return refuse(text_para_failed_in_wait);
    if (port_.please_wait_showing()) port_.close_please_wait();
    hand_over();
}

void RunStarter::refuse(const char* text) {
    if (port_.please_wait_showing()) port_.close_please_wait();
    if (window()) port_.log(slot_, text);
    port_.warn(text);
    if (port_.sequence_showing()) port_.reset_sequence_after_abort();
    end(Outcome::Cancelled);
}

void RunStarter::hand_over() {
    Exp_Data* w = window();
    if (!g_.Para_OK || !w) return end(Outcome::Cancelled);

    // The countdowns start only for a run that does start: a cancelled start must not leave
    // the receiver counting down a wait that will never come.
    const CountdownSetup countdowns = countdowns_for(*w);
    if (countdowns.sets_quiet) {
        rx_.Quiet_Count = countdowns.Quiet_Count;
        rx_.Quiet_Counting = countdowns.Quiet_Counting;
    }
    if (countdowns.sets_dep) {
        g_.Dep_Count = countdowns.Dep_Count;
        g_.Dep_Counting = countdowns.Dep_Counting;
    }

    // Starting until the sequencer posts the run's time line (the open-circuit measurement's
    // own time line cleared it): what comes before is no data of this run.
    g_.Run_Starting = true;
    g_.Run_Active = true;
    port_.show_running(slot_);

    rx_.Multi_Run_Gate = w->BetweenExp.Runs > 1;
    port_.start_sequencer();
    // The sequencer's first state may have processed events.
    if (!(w = window())) return end(Outcome::Started);

    w->EXParameters.Run_Stamp = port_.run_stamp();
    port_.log(slot_, "Start Run [ " + w->EXParameters.Run_Stamp + " ]");

    if (!w->BetweenExp.Series_Armed) port_.set_test_names(slot_);
    const int16_t tech = w->EXParameters.Tech;
    if (tech == golb::Tech_CPE) port_.show_cpe_runtime();
    port_.set_caption(slot_, run_caption(*w, slot_));

    if (technique::has(tech, technique::Aux1_Array)) g_.Take_Aux_Data(slot_);
    end(Outcome::Started);
}

void RunStarter::end(Outcome outcome) {
    phase_ = Phase::Idle;
    outcome_ = outcome;
    control_.Run_Busy = false;
    if (outcome == Outcome::Started || !starting_) return;
    g_.Run_Starting = false;
    rx_.Quiet_Counting = false;
    g_.Dep_Counting = false;
    port_.receiver_interval(receiver_idle_ms);
}

} // namespace instrument
