// The main window's hooks for the other forms (workspace/main_hooks.h): each reaches the
// registry's main window at the time of the call.
#include "datafiles/File_Commands.h"
#include "records/app_globals.h"
#include "records/command_window.h"
#include "workspace/App_Forms.h"
#include "workspace/Main_Widgets.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TMainForm.h"
#include "workspace/main_hooks.h"

#include <QAction>
#include <QToolButton>

namespace {

// Looked up on every call rather than cached, so each hook reaches whichever main window the
// registry holds at that moment; when it holds none, hooks that act do nothing and hooks that
// answer return false.
TMainForm* main_window() {
    return Forms().MainForm;
}

// Each call builds a fresh set of hooks; no lambda captures anything, so a set stays valid however
// often the main window is replaced.
MainHooks program_hooks() {
    MainHooks h;
    h.run_stop = [] {
        if (TMainForm* m = main_window()) m->RunStopBtnClick();
    };
    h.abort_run_start = [] {
        if (TMainForm* m = main_window()) m->run_start_abort();
    };
    h.run_window = [](int slot) {
        if (TMainForm* m = main_window()) m->Run_Stop_Window(slot);
    };
    // The button is checked as well as the window, because the hook may be called before the
    // window's widgets exist.
    h.set_run_caption = [](const QString& text) {
        TMainForm* m = main_window();
        if (m && m->RunStopBtn) m->RunStopBtn->setText(text);
    };
    h.enable_run_button = [](bool on) {
        TMainForm* m = main_window();
        if (m && m->RunStopBtn) m->RunStopBtn->setEnabled(on);
    };
    h.animate = [](bool on) {
        TMainForm* m = main_window();
        if (!m || !m->ORV_Animate_E) return;
        if (on)
            m->ORV_Animate_E->Play();
        else
            m->ORV_Animate_E->Stop();
    };
    // Showing the lamp also lights it, while paint_lamp below only changes its colour and leaves a
    // hidden lamp hidden.
    h.show_lamp = [] {
        TMainForm* m = main_window();
        if (!m || !m->COL_LED) return;
        m->COL_LED->set_lit(true);
        m->COL_LED->setVisible(true);
    };
    h.paint_lamp = [](bool red) {
        TMainForm* m = main_window();
        if (m && m->COL_LED) m->COL_LED->set_lit(red);
    };
    // With no main window this answers false, as if no sequence were showing.
    h.sequence_showing = [] {
        const TMainForm* m = main_window();
        return m && m->Sequence_Showing();
    };
    h.reset_sequence_after_abort = [] {
        if (TMainForm* m = main_window()) m->Reset_Sequence_After_Abort();
    };
    h.show_run_option_numbers = [](int16_t start, int16_t runs) {
        if (TMainForm* m = main_window()) m->Show_Run_Option_Numbers(start, runs);
    };
    h.can_have_new_window = [] {
        TMainForm* m = main_window();
        return m && m->Can_we_have_a_New_Window();
    };
    // Returns false both when there is no main window and when Create_New refuses.
    h.create_new = [](int16_t tech, bool show_parameters, const std::string& name) {
        TMainForm* m = main_window();
        return m && m->Create_New(tech, show_parameters, name);
    };
    h.new_sequence = [] {
        if (TMainForm* m = main_window()) m->Sq_Run_New_Method();
    };
    h.activate_window = [](int slot) {
        if (TMainForm* m = main_window()) m->Activate_Window(slot);
    };
    h.show_window = [](int slot) {
        if (TMainForm* m = main_window()) m->Show_Window(slot);
    };
    h.rebuild_window_menu = [] {
        if (TMainForm* m = main_window()) m->Rebuild_Window_Menu();
    };
    h.remove_window_item = [](int slot) {
        TMainForm* m = main_window();
        return m && m->Remove_Window_Item(slot);
    };
    h.uncheck_window_items = [] {
        if (TMainForm* m = main_window())
            for (QAction* item : m->Window_Items)
                if (item) item->setChecked(false);
    };
    h.save_dialog = [] {
        if (TMainForm* m = main_window()) m->Save1Click();
    };
    // Saving goes through the same Save1Click as the menu command, so the window to save is first
    // made the active one and brought forward.
    h.save_window = [](int slot) {
        TMainForm* m = main_window();
        if (!m) return false;
        App_Globals& g = G();
        // The window saved becomes the active one, and so the one in front.
        g.Active_Slot = static_cast<int16_t>(slot);
        m->Show_Window(slot);
        // Cleared before the save, so that a cancelled or failed save reports false rather than an
        // earlier save's result.
        g.Save_OK = false;
        // The save holds this window, whatever window a dialog open meanwhile holds.
        const Window_Hold hold(g, Exp_Window(slot));
        m->Save1Click();
        // Save_OK is read here, while the hold is still in force.
        return g.Save_OK;
    };
    // Unlike save_window, this neither activates nor shows the window, and it reports a failure
    // without blocking; it returns false when there is no main window, no window in the slot, or a
    // failed save.
    h.save_without_blocking = [](int slot, const std::string& path) {
        // Only while the program's main window stands.
        TChild_ExpF* w = Exp_Window(slot);
        return main_window() && w &&
               file_commands::SaveFile_and_Add_FN_to_the_Menu(
                   *w, path, file_commands::Error_Shown::Without_Blocking);
    };
    h.add_work_file = [](const std::string& path, int16_t tech) {
        if (TMainForm* m = main_window()) m->Add_Work_Files(path, tech);
    };
    // Both checks are static members, so this answer does not depend on a main window being
    // registered.
    h.refuses_active_window_command = [] {
        return TMainForm::Needs_A_Window() || TMainForm::Refused_While_Running();
    };
    h.change_parameters = [] {
        if (TMainForm* m = main_window()) m->ChangeParameters1Click();
    };
    h.zoom_out = [] {
        if (TMainForm* m = main_window()) m->ZoomOut1Click();
    };
    h.print_graph = [] {
        if (TMainForm* m = main_window()) m->Graph1Click();
    };
    h.save_pdf = [] {
        if (TMainForm* m = main_window()) m->Notes2Click();
    };
    h.get_help = [](int16_t kind) {
        if (TMainForm* m = main_window()) m->Get_Help(kind);
    };
    h.peak_dialog_visible = [] {
        const TMainForm* m = main_window();
        return m && m->Peak_Dialog_Visible();
    };
    h.set_panel = [](int index, const QString& text) {
        if (TMainForm* m = main_window()) m->Set_Panel(index, text);
    };
    h.set_caption = [](const QString& text) {
        if (TMainForm* m = main_window()) m->setWindowTitle(text);
    };
    // Both pointers are null when no main window is registered.
    h.main_window = []() -> QMainWindow* { return main_window(); };
    h.window_handle = []() -> void* { return main_window(); };
    return h;
}

} // namespace

// Built on first use and kept for the program's life; callers may replace single members of the
// returned set.
MainHooks& main_hooks() {
    static MainHooks hooks = program_hooks();
    return hooks;
}

// Assigns into the same static object, so references already taken from main_hooks() remain valid
// and see the restored hooks.
void reset_main_hooks() {
    main_hooks() = program_hooks();
}
