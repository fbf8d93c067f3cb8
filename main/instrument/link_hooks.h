// What the other forms ask of the link dialog, so that they reach it without including its
// header: the main window's connection, reconnection and shutdown steps, and the sends, log
// lines and sequencer starts of the windows around a run. Each hook reaches the link dialog
// of the form registry and does nothing (or answers "closed", "not sent") while there is
// none; tests may replace a hook and put the program's back with reset_link_hooks().
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct LinkHooks {
    // The start-up connection: state 0, the sequencer on, the dialog shown modally without
    // blocking; on_closed runs once when it has closed (at once when there is no link).
    std::function<void(std::function<void()> on_closed)> start_connection;
    // The instrument is open (the link's Dev_ID > 0).
    std::function<bool()> instrument_open;
    // The link dialog shown non-modally.
    std::function<void()> show_dialog;
    // Reconnect: deregister, forget the client and device, and connect again.
    std::function<void()> reconnect;
    // TLX_LinkF::Send_File: builds and posts the named record; true when it went out.
    std::function<bool(const std::string& name, bool need_reply)> send_file;
    // LX_State := state, the sequencer's timer at 5 ms and on.
    std::function<void(int16_t state)> start_sequencer;
    // The sequencer's timer interval (a state that waits longer than a tick).
    std::function<void(int ms)> sequencer_interval;
    // A line on top of the link log, and a line below its last line.
    std::function<void(const std::string& text)> add_log_line;
    std::function<void(const std::string& text)> append_log_line;
    // Main status panel 2: kind 1 "USB"; kind 2 "USB" with the cell stand and the HCB9 state.
    std::function<void(int kind)> show_link_status;
    // The link library's and the instrument's version texts for the About box (empty while
    // not known).
    std::function<std::string()> about_comm_version;
    std::function<std::string()> about_firmware;
    // Shutdown: the receiver's and send-check timers off; purge and stir off, the external
    // I/O sent again, the device closed and the client deregistered; the sequencer stopped.
    std::function<void()> stop_timers;
    std::function<void()> close_instrument;
    std::function<void()> stop_sequencer;

    // What the run start and stop ask of the link.
    // LX_State := state, the sequencer's timer left as it is.
    std::function<void(int16_t state)> set_state;
    // LX_State := Get_LX_State(kind): a phase's first state and its accessory commands, the
    // sequencer's timer on (instrument::State_Kind).
    std::function<void(int kind)> choose_state;
    // A stop's abort that the sequencer has not sent yet (its state waits for the next tick)
    // is sent now, so that a new run's set-up never overwrites it.
    std::function<void()> finish_pending_abort;
    // Every message waiting in the link library taken and handled now.
    std::function<void()> drain_input;
    // The run stops: packets kept pending for it since the end of an earlier acquisition are
    // settled first (taken as its data unless it had not begun them).
    std::function<void()> settle_pending;
    // The receiver's timer interval; set only when it differs, since setting it restarts
    // the timer.
    std::function<void(int ms)> receiver_interval;
};

LinkHooks& link_hooks();
// Puts every hook back to the program's (the registry's link dialog).
void reset_link_hooks();
