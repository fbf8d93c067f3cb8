// The run start (the start path of TMainForm::RunStopBtnClick) as a state machine: it checks
// and applies the window's parameters, prepares the window and the receiver, measures the
// open-circuit potential when the run starts from it, waits for the external trigger, and
// hands the run to the sequencer.
//
// Nothing here waits in a nested event loop. The two waits (the open-circuit measurement and
// the external trigger) are states: the machine asks the port for its wait timer and goes
// on from a tick once the measurement has ended, "Please Wait" has closed, the window has
// closed or the main window has closed. Only "Start IN" starts a run that waits for its
// trigger: Abort Run ends the start, and so does anything else that ends the wait, with a
// message. Whatever the form does
// (the dialogs, the link, the drawing) goes through the port; the machine itself writes only
// the records, the globals and the receiver's state.
//
// However the start ends before the run is handed to the sequencer, nothing of it lingers:
// Run_Busy and Run_Starting are cleared, the receiver goes back to its idle rate and the
// countdowns are off.
#pragma once

#include "instrument/receiver.h"
#include "instrument/run_start.h"
#include "records/app_globals.h"
#include "records/exp_data.h"
#include "records/save_rule.h"

#include <cstdint>
#include <string>

namespace instrument {

// The trigger wait ended without "Start IN" or Abort Run (a refused send closed "Please Wait",
// or it could not be shown): the run is not started.
extern const char* const text_trigger_wait_ended;
// A parameter check failed while the start waited (the technique dialog's Apply): the run is
// not started with parameters that did not pass.
extern const char* const text_para_failed_in_wait;

// The world of the run start. Any call may process events (a message box of the Apply, the
// input drained): the machine asks for the window again after each of them.
class RunStartPort {
public:
    virtual ~RunStartPort() = default;
    // The experiment window of the slot, or null once it has closed.
    virtual Exp_Data* window(int slot) = 0;
    // The main window is still showing; its closing ends a start that waits.
    virtual bool main_window_open() = 0;
    virtual bool sequence_showing() = 0;
    // Data that were never saved: the question whether to save them; false for Cancel.
    virtual bool confirm_data_loss(int slot) = 0;
    // The technique's Apply on the start's window, computed from its record alone (no
    // dialog's controls are read or changed).
    virtual void apply() = 0;
    // The window's run options checked and taken again from its record (a run with Auto
    // Save), as Run Options' Apply would take them.
    virtual void apply_run_options() = 0;
    // The files a series will save, checked before its first run (records/save_rule.h):
    // the refusal said, or the question whether to replace the existing ones asked. True to
    // go on (nothing in the way, or the user's "yes").
    virtual bool confirm_saves(const save_rule::Check& check) = 0;
    // The overload lamp hidden.
    virtual void hide_overload_lamp() = 0;
    // The open-circuit measurement started and its window shown; false when there is none.
    virtual bool measure_open_circuit() = 0;
    // The open-circuit window's Exit, when it is showing (the start is aborted meanwhile).
    virtual void close_open_circuit() = 0;
    virtual void send(const std::string& name) = 0;
    // A line in the window's log, in the sequence window's log.
    virtual void log(int slot, const std::string& line) = 0;
    virtual void sequence_log(const std::string& line) = 0;
    // The sequence window after an aborted run.
    virtual void reset_sequence_after_abort() = 0;
    // A warning that does not block.
    virtual void warn(const std::string& text) = 0;
    // The abort of a run stopped just before this start, when the sequencer has not sent it
    // yet, is sent now: the old run is stopped before anything of the new one goes out.
    virtual void finish_pending_stop() = 0;
    // What the instrument sent before this run is pulled and handled by the receiver.
    virtual void drain_input() = 0;
    // The window's data range for its technique, and its empty graph frame.
    virtual void set_data_range(int slot) = 0;
    virtual void draw_graph_frame(int slot) = 0;
    // The receiver's timer interval (receiver_run_ms, receiver_idle_ms).
    virtual void receiver_interval(int ms) = 0;
    // "Please Wait" for the trigger: shown without a modal loop (false when it does not
    // exist), whether it is still showing, closed.
    virtual bool show_please_wait() = 0;
    virtual bool please_wait_showing() = 0;
    virtual void close_please_wait() = 0;
    // The wait's timer on or off; each of its ticks calls RunStarter::tick.
    virtual void wait_timer(bool on) = 0;
    // The main window shows the run: animation, RUN button's hint and caption.
    virtual void show_running(int slot) = 0;
    // The sequencer set to the first state of a run and started (Get_LX_State kind 0).
    virtual void start_sequencer() = 0;
    // The date and time of the run in the system's formats.
    virtual std::string run_stamp() = 0;
    // Set_Test_FN_and_Caption for the window, and its Window menu item.
    virtual void set_test_names(int slot) = 0;
    virtual void show_cpe_runtime() = 0;
    virtual void set_caption(int slot, const std::string& caption) = 0;
};

class RunStarter {
public:
    enum class Phase {
        Idle,            // no start under way
        Working,         // a step is running (a port call may process events)
        MeasuringOcp,    // waiting for the open-circuit measurement to end
        AwaitingTrigger, // waiting for "Please Wait" to close
    };
    enum class Outcome {
        None,      // no start has ended yet
        Started,   // the run was handed to the sequencer
        Cancelled, // the start ended without a run
    };

    RunStarter(App_Globals& globals, ReceiverState& receiver, RunControlState& control,
               RunStartPort& port);

    // RUN pressed with no run active (the caller has made its checks): the start of the
    // window of `slot`. It goes as far as it can and may stop in one of the waits.
    void start(int slot);
    // The wait timer's tick, or an event that may end a wait: the start goes on when what
    // it waits for has happened. Does nothing outside a wait.
    void tick();
    // The start is given up as Abort Run gives it up (the sequence window's Stop or Exit while
    // its step's start waits): "Please Wait" or the open-circuit measurement ends, "Abort Run"
    // is logged, the sequence is reset and nothing of the run is sent. Does nothing outside a
    // wait.
    void abort();

    Phase phase() const { return phase_; }
    bool waiting() const {
        return phase_ == Phase::MeasuringOcp || phase_ == Phase::AwaitingTrigger;
    }
    Outcome outcome() const { return outcome_; }

private:
    Exp_Data* window() { return port_.window(slot_); }
    void prepare();
    void measured();
    void after_open_circuit();
    void triggered();
    void refuse(const char* text);
    void hand_over();
    void end(Outcome outcome);
    void enter_wait(Phase phase);

    App_Globals& g_;
    ReceiverState& rx_;
    RunControlState& control_;
    RunStartPort& port_;
    Phase phase_ = Phase::Idle;
    Outcome outcome_ = Outcome::None;
    int slot_ = -1;
    bool starting_ = false; // Run_Starting was set by this start
};

} // namespace instrument
