// What the other forms ask of the main window, so that they reach it without including its
// header: the one run/stop entry, window activation, the status bar, the lamp, the RUN
// caption, the running animation, the sequence window's state as the main window sees it,
// and the save routine. Each hook reaches the registry's main window and does nothing (or
// answers "no", "not saved") while there is none; tests may replace a hook and put the
// program's back with reset_main_hooks().
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QString;

struct MainHooks {
    // TMainForm::RunStopBtnClick.
    std::function<void()> run_stop;
    // TMainForm::Activate_Window: the slot's window made active, FormActivate run once.
    std::function<void(int slot)> activate_window;
    // Main status panels 0 (time), 1 (cell state), 2 (connection).
    std::function<void(int index, const QString& text)> set_panel;
    // The main window's caption.
    std::function<void(const QString& text)> set_caption;
    // The overload lamp COL_LED: shown lit, and painted red (lit) or grey.
    std::function<void()> show_lamp;
    std::function<void(bool red)> paint_lamp;
    // The RUN button's caption.
    std::function<void(const QString& text)> set_run_caption;
    // The running animation on or off.
    std::function<void(bool on)> animate;
    // The sequence window is showing; and its reset after an aborted run.
    std::function<bool()> sequence_showing;
    std::function<void()> reset_sequence_after_abort;
    // Saves the active window to path with the main window's save routine, its error shown
    // without blocking; true when written.
    std::function<bool(const std::string& path)> save_without_blocking;
    // The run-options dialog's "start number / runs" shown again (TMainForm's
    // Show_Run_Option_Numbers).
    std::function<void(int16_t start, int16_t runs)> show_run_option_numbers;
    // The main window as the opaque window handle given to the link library; null when none.
    std::function<void*()> window_handle;

    // What the data-file commands, the overlay, the converter and the sequence window ask.
    // TMainForm::Create_New: a window of the technique in the first free slot, made active;
    // false when none was made.
    std::function<bool(int16_t tech, bool show_parameters, const std::string& name)> create_new;
    // TMainForm::Can_we_have_a_New_Window: a slot is free (else its message is shown).
    std::function<bool()> can_have_new_window;
    // The file put at the top of the File menu's recent files.
    std::function<void(const std::string& path, int16_t tech)> add_work_file;
    // The Window menu's window items made anew, each with its window's Data_Path.
    std::function<void()> rebuild_window_menu;
    // The active-window commands refuse: no window is active, or the active one is running.
    std::function<bool()> refuses_active_window_command;
    // File › Save (TMainForm::Save1Click) for the active window; G().Save_OK tells.
    std::function<void()> save_dialog;
    // Change Parameters: the active window's technique dialog shown modally.
    std::function<void()> change_parameters;
    // The RUN button enabled or disabled.
    std::function<void(bool on)> enable_run_button;
};

MainHooks& main_hooks();
// Puts every hook back to the program's (the registry's main window).
void reset_main_hooks();
