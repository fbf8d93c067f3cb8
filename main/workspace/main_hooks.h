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
};

MainHooks& main_hooks();
// Puts every hook back to the program's (the registry's main window).
void reset_main_hooks();
