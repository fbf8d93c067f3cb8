// What the other forms ask of the main window, so that they reach it without including its
// header: the one run/stop entry, window activation, the status bar, the lamp, the RUN
// caption, the running animation, the sequence window's state as the main window sees it,
// the save routines, new windows and the Window menu, and the menu commands other windows
// repeat. Each hook reaches the registry's main window and does nothing (or
// answers "no", "not saved") while there is none; tests may replace a hook and put the
// program's back with reset_main_hooks().
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QMainWindow;
class QString;

struct MainHooks {
    // ---- the run
    // TMainForm::RunStopBtnClick: for the command's window (a dialog's RUN: the dialog's).
    std::function<void()> run_stop;
    // A run start that waits (its trigger, its open-circuit value) given up as Abort Run
    // gives it up; nothing when no start waits.
    std::function<void()> abort_run_start;
    // TMainForm::Run_Stop_Window: for the window of the slot (a series' next run, a
    // sequence step).
    std::function<void(int slot)> run_window;
    // The RUN button's caption; the button enabled or disabled.
    std::function<void(const QString& text)> set_run_caption;
    std::function<void(bool on)> enable_run_button;
    // The running animation on or off.
    std::function<void(bool on)> animate;
    // The overload lamp COL_LED: shown lit, and painted red (lit) or grey.
    std::function<void()> show_lamp;
    std::function<void(bool red)> paint_lamp;
    // The sequence window is showing; and its reset after an aborted run.
    std::function<bool()> sequence_showing;
    std::function<void()> reset_sequence_after_abort;
    // The run-options dialog's "start number / runs" shown again (TMainForm's
    // Show_Run_Option_Numbers).
    std::function<void(int16_t start, int16_t runs)> show_run_option_numbers;

    // ---- the experiment windows and the Window menu
    // TMainForm::Can_we_have_a_New_Window: a slot is free (else its message is shown).
    std::function<bool()> can_have_new_window;
    // TMainForm::Create_New: a window of the technique in the first free slot, made active;
    // false when none was made.
    std::function<bool(int16_t tech, bool show_parameters, const std::string& name)> create_new;
    // TMainForm::Sq_Run_New_Method: a new sequence set-up.
    std::function<void()> new_sequence;
    // TMainForm::Activate_Window: the slot's window made active, FormActivate run once.
    std::function<void(int slot)> activate_window;
    // TMainForm::Show_Window: the slot's window brought forward without FormActivate.
    std::function<void(int slot)> show_window;
    // The Window menu's window items made anew, each with its window's Data_Path; the
    // slot's item deleted (false when none); all items unchecked.
    std::function<void()> rebuild_window_menu;
    std::function<bool(int slot)> remove_window_item;
    std::function<void()> uncheck_window_items;

    // ---- saving and the recent files
    // File › Save (TMainForm::Save1Click) for the active window; G().Save_OK tells.
    std::function<void()> save_dialog;
    // The slot's window saved with the main window's save routine (TMainForm::Save1Click,
    // which works on the active window: the slot is made active and only this save's verdict
    // counts); true when saved. False, and nothing changed, while there is no main window.
    std::function<bool(int slot)> save_window;
    // Saves the slot's window to path with the main window's save routine, its error shown
    // without blocking; true when written.
    std::function<bool(int slot, const std::string& path)> save_without_blocking;
    // The file put at the top of the File menu's recent files.
    std::function<void(const std::string& path, int16_t tech)> add_work_file;

    // ---- the menu commands other windows repeat
    // The active-window commands refuse: no window is active, or the active one is running.
    std::function<bool()> refuses_active_window_command;
    // Change Parameters, Zoom Out, Print Graph Only, Save to PDF, and help
    // (TMainForm::Get_Help: 0 the web page, 1 the local pages).
    std::function<void()> change_parameters;
    std::function<void()> zoom_out;
    std::function<void()> print_graph;
    std::function<void()> save_pdf;
    std::function<void(int16_t kind)> get_help;
    // TMainForm::Peak_Dialog_Visible.
    std::function<bool()> peak_dialog_visible;

    // ---- the main window itself
    // Main status panels 0 (time), 1 (cell state), 2 (connection).
    std::function<void(int index, const QString& text)> set_panel;
    // The main window's caption.
    std::function<void(const QString& text)> set_caption;
    // The main window as a Qt main window (the peak dialog's parent, whose menus and tool bar
    // it disables while it shows); null when none.
    std::function<QMainWindow*()> main_window;
    // The main window as the opaque window handle given to the link library; null when none.
    std::function<void*()> window_handle;
};

MainHooks& main_hooks();
// Puts every hook back to the program's (the registry's main window).
void reset_main_hooks();
