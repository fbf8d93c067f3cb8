// A window made as the main window makes it for a technique, one technique dialog working on
// it, and the window operations the dialog calls recorded.
#pragma once

#include "support/Scripted_Ui_Services.h"
#include "techniques/TPara_Dialog.h"
#include "workspace/app_globals.h"
#include "workspace/exp_data.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <memory>
#include <string>

template <class Dialog, int Tech> class Para_Dialog_Fixture : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_Globals();
        Para_Hooks() = Para_Dialog_Hooks{};
        G().Active_Slot = 0;
        Init_New_Window(w, G(), static_cast<int16_t>(Tech));
        Para_Hooks().Active_Window = [this] { return &w; };
        Para_Hooks().Draw_Graph_Frame = [this](Exp_Data&) { ++frames; };
        Para_Hooks().Set_Panel = [this](Exp_Data&, int panel, const std::string& text) {
            if (panel == 2) sign_panel = text;
        };
        Para_Hooks().Sequence_Showing = [this] { return sequence_showing; };
        dialog = std::make_unique<Dialog>();
        dialog->FormShow();
        ui.clear();
    }
    void TearDown() override {
        dialog.reset();
        Para_Hooks() = Para_Dialog_Hooks{};
    }

    static void type(QLineEdit* edit, const char* text) { edit->setText(text); }

    // Shows the dialog (its showing steps run) as the active window, so that the keyboard
    // focus is real.
    void show_active() {
        dialog->show();
        dialog->activateWindow();
        QCoreApplication::processEvents();
        ASSERT_TRUE(dialog->isActiveWindow());
        ui.clear();
    }

    Scripted_Ui_Services ui;
    Exp_Data w;
    std::unique_ptr<Dialog> dialog;
    int frames = 0;
    std::string sign_panel;
    bool sequence_showing = false;
};
