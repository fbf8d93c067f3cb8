// The program's forms around a main window whose link connects at once, with settings, data
// and user-data folders of the test's own, for the tests that drive the main window's file and
// report commands.
#pragma once

#include "instrument/link_hooks.h"
#include "records/app_globals.h"
#include "support/Scripted_Ui_Services.h"
#include "workspace/App_Forms.h"
#include "workspace/Settings_Store.h"
#include "workspace/TMainForm.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <string>

// The main window; the link's start-up connection ends at once while it lives.
class Quiet_Main : public TMainForm {
public:
    Quiet_Main() {
        link_hooks().start_connection = [](std::function<void()> done) { done(); };
    }
    ~Quiet_Main() override { reset_link_hooks(); }
};

class Main_Window_Test : public ::testing::Test {
protected:
    QTemporaryDir settings_dir, data_dir, user_data;
    Scripted_Ui_Services ui;
    Quiet_Main* main = nullptr;

    void SetUp() override {
        qputenv("XDG_DATA_HOME", user_data.path().toUtf8());
        Settings_Store::Set_Folder(settings_dir.path());
        Reset_Globals();
        main = new Quiet_Main();
        Create_App_Forms(main);
    }
    void TearDown() override {
        Destroy_App_Forms();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A file in the data folder.
    std::string Path(const std::string& name) const {
        return data_dir.path().toStdString() + "/" + name;
    }
};
