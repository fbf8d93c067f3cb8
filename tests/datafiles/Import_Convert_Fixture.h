// The program's forms over a scripted UI, with a folder for data files written by the
// data-file writer: for the import and conversion tests.
#pragma once

#include "datafiles/data_file.h"
#include "datafiles/experiment_fixture.h"
#include "records/app_globals.h"
#include "workspace/Main_Test_Support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

class Import_Convert_Fixture : public Main_Fixture {
protected:
    QTemporaryDir data_dir;
    Test_Main* main = nullptr;

    void SetUp() override {
        Main_Fixture::SetUp();
        main = make_main();
        ui.clear();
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
