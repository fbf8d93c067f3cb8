// The program's forms over a scripted UI, with a folder for data files written by the
// data-file writer: for the import and conversion tests.
#pragma once

#include "datafiles/data_file.h"
#include "datafiles/experiment_fixture.h"
#include "support/Scripted_Ui_Services.h"
#include "workspace/App_Forms.h"
#include "workspace/Settings_Store.h"
#include "workspace/TMainForm.h"
#include "workspace/app_globals.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

class Quiet_Main : public TMainForm {
public:
    void Start_Link(std::function<void()> done) override { done(); }
};

class Program_Fixture : public ::testing::Test {
protected:
    QTemporaryDir settings_dir;
    QTemporaryDir data_dir;
    Scripted_Ui_Services ui;
    Quiet_Main* main = nullptr;

    void SetUp() override {
        Settings_Store::Set_Folder(settings_dir.path());
        Reset_Globals();
        main = new Quiet_Main();
        Create_App_Forms(main);
        ui.clear();
    }
    void TearDown() override {
        Destroy_App_Forms();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::string Path(const std::string& name) const {
        return data_dir.path().toStdString() + "/" + name;
    }
    // A data file of the technique with a run of n + 1 points, made by the writer. adjust:
    // changes to the filled window before it is written.
    std::string Data_File(const std::string& name, int16_t tech, int32_t n = 100,
                          const std::function<void(Exp_Data&)>& adjust = nullptr) const {
        App_Globals g;
        auto w = fixture::New_Window(g, tech, 0);
        fixture::Fill_Common(*w, g, tech, 0);
        fixture::Fill_Data(*w, g, 0, n);
        if (adjust) adjust(*w);
        const std::string path = Path(name);
        EXPECT_TRUE(ecfiles::Write_Data_File(path, *w, g, 0, true).ok);
        return path;
    }
    static std::string Text_Of(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Write_Text(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::vector<int> Used_Slots() {
        std::vector<int> used;
        for (int s = 0; s < 7; ++s)
            if (G().Slot_State[static_cast<size_t>(s)] != -1) used.push_back(s);
        return used;
    }
    static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};
