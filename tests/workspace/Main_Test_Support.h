// Shared fixture of the main-window tests: settings in a temporary folder, scripted UI
// services, fresh program globals, and a main window whose hooks to the parts built later
// record what they were asked.
#pragma once

#include "instrument/instrument_settings.h"
#include "instrument/link_hooks.h"
#include "records/app_globals.h"
#include "records/golb_var.h"
#include "records/platform_paths.h"
#include "support/Scripted_Ui_Services.h"
#include "workspace/App_Forms.h"
#include "workspace/Settings_Store.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TMainForm.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

class Test_Main : public TMainForm {
public:
    // Save1Click: marks the active window saved when save_succeeds; with leaves_flag it
    // returns at once without touching Save_OK, as a save that has nothing to do.
    bool save_succeeds = false;
    bool leaves_flag = false;
    std::vector<int> saved_slots;
    bool instrument_open = false;
    int link_starts = 0;
    std::vector<std::string> calls; // hooks of the shutdown, in order
    std::vector<std::pair<QString, QStringList>> started;

    void Save1Click() override {
        saved_slots.push_back(G().Active_Slot);
        if (leaves_flag) return;
        G().Save_OK = false;
        if (!save_succeeds) return;
        if (TChild_ExpF* w = Exp_Window(G().Active_Slot)) w->EXParameters.Unsaved = false;
        G().Save_OK = true;
    }
    // The link dialog's hooks stand in for the link while this window lives.
    Test_Main() {
        LinkHooks& h = link_hooks();
        h.start_connection = [this](std::function<void()> done) {
            ++link_starts;
            done();
        };
        h.instrument_open = [this] { return instrument_open; };
        h.stop_sequencer = [this] { calls.push_back("Stop_Sequencer"); };
    }
    ~Test_Main() override { reset_link_hooks(); }
    void Stop_Other_Timers() override { calls.push_back("Stop_Other_Timers"); }
    void Close_Instrument() override { calls.push_back("Close_Instrument"); }
    bool Start_Program(const QString& program, const QStringList& arguments) override {
        started.emplace_back(program, arguments);
        return start_result;
    }
    bool start_result = true;
    // Open_Url: the addresses asked for; open_result says whether the desktop opened them.
    std::vector<QUrl> opened;
    bool open_result = true;
    bool Open_Url(const QUrl& url) override {
        opened.push_back(url);
        return open_result;
    }
};

class Main_Fixture : public ::testing::Test {
protected:
    QTemporaryDir settings_dir;
    Scripted_Ui_Services ui;
    std::string start_folder = platform::Current_Folder();

    void SetUp() override {
        Settings_Store::Set_Folder(settings_dir.path());
        Reset_Globals();
        instrument::Reset_Instrument_Settings();
    }
    void TearDown() override {
        Destroy_App_Forms();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (::chdir(start_folder.c_str()) != 0)
            ADD_FAILURE() << "cannot go back to " << start_folder;
    }

    Test_Main* make_main() {
        auto* main = new Test_Main();
        Create_App_Forms(main);
        return main;
    }
    static TChild_ExpF* window(int slot) { return Exp_Window(slot); }
    // A window holding the unsaved data of a run.
    static void give_unsaved_data(int slot) {
        TChild_ExpF* w = window(slot);
        w->Has_Data = true;
        w->EXParameters.Unsaved = true;
    }
    static void close_slot(int slot) {
        TChild_ExpF* w = window(slot);
        ASSERT_NE(w, nullptr);
        w->close();
    }
    static std::vector<int> used_slots() {
        std::vector<int> used;
        for (int s = 0; s < 7; ++s)
            if (G().Slot_State[static_cast<size_t>(s)] != -1) used.push_back(s);
        return used;
    }
    Settings_Store store() const { return Settings_Store(); }
};

// The program with its main window made; every modal show is recorded, not run.
class Program_Fixture : public Main_Fixture {
protected:
    void SetUp() override {
        Main_Fixture::SetUp();
        main = make_main();
        ui.on_modal = [this](QDialog& d) {
            modal.push_back(&d);
            return 0;
        };
    }
    Test_Main* main = nullptr;
    std::vector<QDialog*> modal;
};
