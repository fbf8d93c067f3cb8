// A window made as the main window makes it for a technique, one technique dialog working on
// it, and the window operations the dialog calls recorded.
#pragma once

#include "records/app_globals.h"
#include "records/exp_data.h"
#include "support/Scripted_Ui_Services.h"
#include "techniques/TPara_Dialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <memory>
#include <string>

// A two-channel dialog stores the larger range (the lower index) last: the window's
// full-scale value (in the range's own unit) is that channel's, whatever order the two lists
// are in.
inline void Expect_Larger_Range_Stored_Last(TPara_Dialog& dialog, Exp_Data& w) {
    Gain_Filter_Cap* c1 = dialog.Gain_Filter_of_Channel(w, 0);
    Gain_Filter_Cap* c2 = dialog.Gain_Filter_of_Channel(w, 1);
    ASSERT_TRUE(c1 && c2 && dialog.CB_CR && dialog.CB_C2CR);
    c1->Auto_FS = c2->Auto_FS = true;
    dialog.FormShow();
    struct Case {
        int ch1, ch2;
        double fs_value;
    };
    // "1 uA" / "100 nA", "100 nA" / "1 uA", "10 uA" / "100 nA", "10 nA" / "100 uA".
    for (const Case c : {Case{5, 6, 1.0}, Case{6, 5, 1.0}, Case{4, 6, 10.0}, Case{7, 3, 100.0}}) {
        dialog.CB_CR->setCurrentIndex(c.ch1);
        dialog.CB_C2CR->setCurrentIndex(c.ch2);
        w.FS_Value = 0;
        dialog.Label_to_Values();
        EXPECT_EQ(c1->FS_Index, c.ch1);
        EXPECT_EQ(c2->FS_Index, c.ch2);
        EXPECT_DOUBLE_EQ(w.FS_Value, c.fs_value) << c.ch1 << " " << c.ch2;
    }
}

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
