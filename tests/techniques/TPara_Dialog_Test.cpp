// The scheme's set-all step: a dialog that only declares its table gets its technique's run
// data from the core dispatch, with what the dispatch returns (interval caption, refusals,
// the point limit) handled by the scheme.
#include "techniques/TPara_Dialog.h"

#include "records/app_globals.h"
#include "records/golb_var.h"
#include "support/Scripted_Ui_Services.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A data-acquisition dialog reduced to its time edit: no Set_All of its own.
class Time_Only_Dialog : public TPara_Dialog {
public:
    QLineEdit* ED_Time = nullptr;

    Time_Only_Dialog() {
        auto* grid = new QGridLayout;
        ED_Time = Add_Edit(grid, 0, "ED_Time", "Time");
        Samp_I_S = new QLabel(this);
        grid->addWidget(Samp_I_S, 1, 0);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(grid);
        layout->addLayout(Add_Buttons(false, false, false, false));
        table_.Tech = golb::Tech_DA;
        table_.Edits = {{ED_Time, nullptr, Field(&Exp_Data::DAParameters, &DAParameters::Time), 2}};
        table_.Check_Order = {ED_Time};
        table_.Kinds = {{2, {1, 32000, "Error: Time range: 1 to 32000 Sec", "", ""}}};
        Register();
    }
};

class ParaDialogSetAll : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_Globals();
        Para_Hooks() = Para_Dialog_Hooks{};
        Init_New_Window(w, G(), golb::Tech_DA);
        w.DAParameters.Time_Unit = 1;
        Para_Hooks().Active_Window = [this] { return &w; };
        Para_Hooks().Draw_Graph_Frame = [this](Exp_Data&) { ++frames; };
        Para_Hooks().Has_Ch2_Board = [this] { return board; };
        dialog = std::make_unique<Time_Only_Dialog>();
        dialog->Values_to_Label();
        ui.clear();
    }
    void TearDown() override {
        dialog.reset();
        Para_Hooks() = Para_Dialog_Hooks{};
    }
    void Apply(const char* time) {
        dialog->ED_Time->setText(time);
        dialog->SBApplyClick();
    }

    Scripted_Ui_Services ui;
    Exp_Data w;
    std::unique_ptr<Time_Only_Dialog> dialog;
    int frames = 0;
    bool board = false;
};

} // namespace

TEST_F(ParaDialogSetAll, TheDispatchSuppliesTheTechniquesRunData) {
    w.DAParameters.Sample_Index = 5; // "1 sec"
    w.DAParameters.Ch2_Same = 0;
    w.DAParameters.E_Range = 1;
    w.DAParameters.E_Range2 = 0;
    w.DAParameters.Ch2_On = true;
    board = true; // the second board with a range of its own: the wider range labels
    Apply("600");
    EXPECT_TRUE(G().Para_OK);
    EXPECT_EQ(w.EXParameters.Points_Expected, 600);
    EXPECT_EQ(w.X_Data[600], 600);
    EXPECT_EQ(w.X_Label, "Time (Sec)");
    EXPECT_EQ(w.Y_Label, "Potential +/- 10 V");
    EXPECT_EQ(dialog->Samp_I_S->text(), "600 points / Run");
    EXPECT_EQ(frames, 1);
    EXPECT_TRUE(ui.texts().isEmpty());

    board = false;
    Apply("600");
    EXPECT_EQ(w.Y_Label, "Potential +/- 1 V");
}

// The time techniques cap their points at the limit: the run is still refused, and nothing
// of it is stored.
TEST_F(ParaDialogSetAll, ACappedRunIsRefused) {
    w.DAParameters.Sample_Index = 19; // "20 us"
    const int32_t before = w.EXParameters.Points_Expected;
    Apply("32000");
    EXPECT_FALSE(G().Para_OK);
    EXPECT_EQ(w.EXParameters.Points_Expected, before);
    EXPECT_TRUE(ui.texts().contains("Error: File length can not exceed 64000 points"));
    EXPECT_EQ(frames, 0);
}

TEST_F(ParaDialogSetAll, ARefusedRecordShowsItsMessageAndMakesNoRun) {
    w.DAParameters.Sample_Index = 25; // no such interval
    w.EXParameters.Points_Expected = 17;
    Apply("10");
    EXPECT_FALSE(G().Para_OK);
    EXPECT_EQ(w.EXParameters.Points_Expected, 17);
    EXPECT_TRUE(ui.texts().contains("Error: Sample Interval is not one of the list"));
    EXPECT_EQ(frames, 0);
}
