// The experiment window's popup: enabling at the moment it opens, the channel views of the
// two-channel techniques, the CV segment dialog, the semi-integral export, and the colours,
// fonts and labels dialog.
#include "Main_Test_Support.h"
#include "records/real_text.h"
#include "techniques/run_data.h"
#include "workspace/TCFLF.h"
#include "workspace/TDisCVSegF.h"
#include "workspace/TPeakF.h"
#include "workspace/graph_geometry.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <cmath>
#include <string>
#include <vector>

using namespace golb;

namespace {

class Views : public Program_Fixture {
protected:
    // A new window of the technique holding a run derived from its records: y a sine of the
    // point number, channel 2 its negative.
    TChild_ExpF* run_window(int16_t tech) {
        EXPECT_TRUE(main->Create_New(tech, false, {}));
        TChild_ExpF* w = Exp_Window(G().Active_Slot);
        if (!w) return nullptr;
        EXPECT_FALSE(Set_All_Para_to_Run_the_Exp(*w).Error);
        G().Take_Aux_Data(w->Slot);
        w->Has_Data = true;
        const int32_t n = w->EXParameters.Points_Expected;
        w->EXParameters.Points_Received = n;
        auto& ch2 = G().Aux_Data_1[static_cast<size_t>(w->Slot)];
        for (int32_t i = 0; i <= n; ++i) {
            const auto k = static_cast<size_t>(i);
            w->Recv_Data[k] = w->Raw_Data[k] =
                static_cast<int32_t>(std::lround(5000 * std::sin(i / 40.0)));
            w->Y_Data[k] = w->EXParameters.Sign * w->Raw_Data[k];
            ch2[k] = G().Aux_Data_2[static_cast<size_t>(w->Slot)][k] = -w->Raw_Data[k] / 2;
        }
        w->Set_Graph_Menu();
        return w;
    }

    static std::vector<QAction*> top_items(TChild_ExpF& w) {
        return {w.Run1,      w.SelectGraph1->menuAction(), w.ChangeParameters1,
                w.AutoZoom1, w.TextInfoRightColumn1,       w.Data1->menuAction()};
    }
    static std::vector<bool> enabled(TChild_ExpF& w) {
        std::vector<bool> out;
        for (QAction* a : top_items(w))
            out.push_back(a->isEnabled());
        return out;
    }
    static std::vector<int32_t> shown(const TChild_ExpF& w) {
        const auto n = static_cast<std::ptrdiff_t>(w.EXParameters.Points_Expected) + 1;
        return {w.Y_Data.begin(), w.Y_Data.begin() + n};
    }
    static std::vector<int32_t> times(const std::vector<int32_t>& a, size_t n, int32_t sign) {
        std::vector<int32_t> out;
        for (size_t i = 0; i < n; ++i)
            out.push_back(sign * a[i]);
        return out;
    }
};

const std::vector<bool> All_Off(6, false);
const std::vector<bool> All_On(6, true);

// ---- popup enabling --------------------------------------------------------------------------

TEST_F(Views, EveryItemIsDisabledWhileThePeakDialogShows) {
    TChild_ExpF* w = run_window(Tech_CV);
    ASSERT_NE(w, nullptr);
    w->Ch_PopMenuPopup();
    EXPECT_EQ(enabled(*w), All_On);
    w->Open_Peak_Dialog();
    ASSERT_TRUE(PeakF() && PeakF()->isVisible());
    w->Ch_PopMenuPopup();
    EXPECT_EQ(enabled(*w), All_Off);
    PeakF()->close();
    emit w->Ch_PopMenu->aboutToShow();
    EXPECT_EQ(enabled(*w), All_On);
}

// During a run "&Run" is disabled everywhere and everything in the running window; opening
// the popup of another window activates that window first.
TEST_F(Views, ItemsOfTheRunningWindowAreDisabled) {
    TChild_ExpF* running = run_window(Tech_CV);
    TChild_ExpF* other = run_window(Tech_LSV);
    ASSERT_TRUE(running && other);
    G().Run_Active = true;
    G().Run_Slot = running->Slot;
    G().Active_Slot = running->Slot;
    other->Ch_PopMenuPopup();
    EXPECT_EQ(G().Active_Slot, other->Slot);
    EXPECT_EQ(enabled(*other), (std::vector<bool>{false, true, true, true, true, true}));
    running->Ch_PopMenuPopup();
    EXPECT_EQ(enabled(*running), All_Off);
    G().Run_Active = false;
    running->Ch_PopMenuPopup();
    EXPECT_EQ(enabled(*running), All_On);
}

// ---- channel views -------------------------------------------------------------------------

TEST_F(Views, MCCVChannelViews) {
    TChild_ExpF* w = run_window(Tech_MCCV);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->EXParameters.Channel_View, 2);
    const auto n = static_cast<size_t>(w->EXParameters.Points_Expected) + 1;
    const int32_t sign = w->EXParameters.Sign;
    const auto& ch2 = G().Aux_Data_1[static_cast<size_t>(w->Slot)];
    EXPECT_EQ(w->QvssqrtT1->text(), "Channel 2");
    w->QvssqrtT1->trigger();
    EXPECT_EQ(w->EXParameters.Channel_View, 1);
    EXPECT_EQ(shown(*w), times(ch2, n, sign));
    EXPECT_EQ(w->QvsT1->text(), "SemiInt");
    w->Ivs1sqrtT1->trigger(); // "Both Channels"
    EXPECT_EQ(w->EXParameters.Channel_View, 2);
    EXPECT_EQ(shown(*w), times(w->Raw_Data, n, sign));
    EXPECT_EQ(w->QvsT1->text(), "Channel 1");
    w->QvsT1->trigger();
    EXPECT_EQ(w->EXParameters.Channel_View, 0);
    EXPECT_EQ(shown(*w), times(w->Raw_Data, n, sign));
    // Channel 1 shown: the same item is now the semi-integral.
    w->QvsT1->trigger();
    EXPECT_EQ(w->MCCVParameters.View, 1);
    EXPECT_EQ(w->Y_Label.rfind("Semi-Integral (", 0), 0u) << w->Y_Label;
    EXPECT_FALSE(w->Original1->isEnabled());
    w->RawData1->trigger();
    EXPECT_EQ(w->MCCVParameters.View, 0);
}

TEST_F(Views, MCCAChannelViews) {
    TChild_ExpF* w = run_window(Tech_MCCA);
    ASSERT_NE(w, nullptr);
    const auto n = static_cast<size_t>(w->EXParameters.Points_Expected) + 1;
    const int32_t sign = w->EXParameters.Sign;
    w->QvssqrtT1->trigger(); // "Channel 2"
    EXPECT_EQ(w->EXParameters.Channel_View, 1);
    EXPECT_EQ(shown(*w), times(G().Aux_Data_1[static_cast<size_t>(w->Slot)], n, sign));
    EXPECT_EQ(w->Forward1->text(), "Both Channels");
    w->MCCAParameters.Reg_On = 1;
    w->Forward1->trigger();
    EXPECT_EQ(w->EXParameters.Channel_View, 2);
    EXPECT_EQ(w->MCCAParameters.Reg_On, 0);
    EXPECT_EQ(shown(*w), times(w->Raw_Data, n, sign));
    w->QvsT1->trigger(); // "Channel 1"
    EXPECT_EQ(w->EXParameters.Channel_View, 0);
    EXPECT_EQ(w->QvsT1->text(), "Q vs T");
}

// SW and SWSV: Forward shows the forward samples (the first of each pair) and Reverse the
// reverse ones, each as drawn; the processed curve stays the data. The peak dialog works on
// the processed curve, so it shows that curve first.
TEST_F(Views, SquareWaveForwardReverseAndThePeakDialog) {
    for (int16_t tech : {Tech_SW, Tech_SWSV}) {
        TChild_ExpF* w = run_window(tech);
        ASSERT_NE(w, nullptr);
        const size_t n = static_cast<size_t>(w->EXParameters.Points_Expected) + 1;
        auto& forward = G().Aux_Data_1[static_cast<size_t>(w->Slot)];
        auto& reverse = G().Aux_Data_2[static_cast<size_t>(w->Slot)];
        for (size_t i = 0; i < n; ++i) {
            forward[i] = 1000 + static_cast<int32_t>(i);
            reverse[i] = -2000 + 3 * static_cast<int32_t>(i);
            w->Raw_Data[i] = forward[i] - reverse[i];
        }
        const std::vector<int32_t> processed(w->Raw_Data.begin(),
                                             w->Raw_Data.begin() + static_cast<std::ptrdiff_t>(n));
        const int32_t sign = w->EXParameters.Sign;
        w->Forward1Click();
        EXPECT_EQ(w->EXParameters.Channel_View, 1);
        EXPECT_EQ(shown(*w), times(forward, n, sign));
        w->Reverse1Click();
        EXPECT_EQ(w->EXParameters.Channel_View, 2);
        EXPECT_EQ(shown(*w), times(reverse, n, sign));
        EXPECT_EQ(std::vector<int32_t>(w->Raw_Data.begin(),
                                       w->Raw_Data.begin() + static_cast<std::ptrdiff_t>(n)),
                  processed);
        w->Open_Peak_Dialog();
        EXPECT_EQ(w->EXParameters.Channel_View, 0);
        EXPECT_EQ(shown(*w), times(processed, n, sign));
        if (TPeakF* dialog = PeakF()) dialog->close();
        w->EXParameters.Unsaved = false;
        ASSERT_TRUE(w->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(Views, ViewItemsDoNothingWithoutRunData) {
    TChild_ExpF* w = run_window(Tech_MCCV);
    ASSERT_NE(w, nullptr);
    w->Has_Data = false;
    const std::vector<int32_t> before = shown(*w);
    for (QAction* a : {w->RawData1, w->Original1, w->QvsT1, w->QvssqrtT1, w->Ivs1sqrtT1,
                       w->Forward1, w->Reverse1})
        a->trigger();
    EXPECT_EQ(w->EXParameters.Channel_View, 2);
    EXPECT_EQ(shown(*w), before);
    EXPECT_TRUE(modal.empty());
    EXPECT_EQ(ui.count("message"), 0);
}

// ---- CV segments -----------------------------------------------------------------------------

// A CV of 12 segments lists 01 - Segment … 12 - Segment; moving the lines of segments 3 and 12
// to the display list and pressing "Redraw" shows exactly these two segments.
TEST_F(Views, SegmentDialogShowsTheChosenSegments) {
    TChild_ExpF* w = run_window(Tech_CV);
    ASSERT_NE(w, nullptr);
    w->CVParameters.Segments = 12;
    ASSERT_FALSE(Set_All_Para_to_Run_the_Exp(*w).Error);
    w->CV_Segments.reset();
    w->CV_Segments.set(1);
    w->Show_Peaks = true;
    w->CVParameters.View = 1;
    w->Set_Graph_Menu();
    ASSERT_EQ(w->Forward1->text(), "Selected Segments");
    ASSERT_TRUE(w->Forward1->isEnabled());

    QStringList left, right;
    bool redraw_enabled_before = true;
    ui.on_modal = [&](QDialog& d) {
        modal.push_back(&d);
        auto& dialog = static_cast<TDisCVSegF&>(d);
        dialog.show();
        EXPECT_TRUE(Plot_G().Segment_Dialog_Showing);
        for (int i = 0; i < dialog.LB_Left->count(); ++i)
            left << dialog.LB_Left->item(i)->text();
        for (int i = 0; i < dialog.LB_Right->count(); ++i)
            right << dialog.LB_Right->item(i)->text();
        dialog.BT_AllLeft->click();
        redraw_enabled_before = dialog.BT_Redraw->isEnabled();
        dialog.LB_Left->clearSelection();
        for (int i = 0; i < dialog.LB_Left->count(); ++i) {
            QListWidgetItem* item = dialog.LB_Left->item(i);
            item->setSelected(item->text() == "03 - Segment" || item->text() == "12 - Segment");
        }
        dialog.BT_Right->click();
        EXPECT_TRUE(dialog.BT_Redraw->isEnabled());
        dialog.BT_Redraw->click();
        dialog.BT_Exit->click();
        return 0;
    };
    w->Forward1->trigger();
    ASSERT_EQ(modal.size(), 1u);
    EXPECT_EQ(modal[0], Forms().DisCVSegF);
    EXPECT_EQ(w->CVParameters.View, 0);
    // The auto zoom before the dialog rebuilds the run's segments, so every segment starts in
    // the display list.
    QStringList all;
    for (int s = 1; s <= 12; ++s)
        all << QString::asprintf("%02d - Segment", s);
    EXPECT_EQ(right, all);
    EXPECT_TRUE(left.isEmpty());
    EXPECT_FALSE(redraw_enabled_before);
    std::bitset<256> expected;
    expected.set(3);
    expected.set(12);
    EXPECT_EQ(w->CV_Segments, expected);
    EXPECT_FALSE(Plot_G().Segment_Dialog_Showing);
}

// ---- semi export -----------------------------------------------------------------------------

// The file is named from the data file's folder and stem, whatever the window's history, and
// holds its own full name, 32 dashes and the points 1..N of the shown transform.
TEST_F(Views, SemiIntegralSavedBesideTheDataFile) {
    QTemporaryDir data, cwd;
    ASSERT_TRUE(QDir::setCurrent(cwd.path()));
    struct Case {
        std::string file_name, data_path;
        std::string expected;
        int16_t view;
    };
    const std::string d = data.path().toStdString(), c = cwd.path().toStdString();
    const Case cases[] = {
        {"Test1.CV0", "", c + "/Test1_Semi_Integral.dat", 1},              // new
        {d + "/Run1", d + "/Run1.CV0", d + "/Run1_Semi_Integral.dat", 1},  // loaded
        {"Run2.CV0", d + "/Run2.CV0", d + "/Run2_Semi_Derivative.dat", 2}, // saved
    };
    TChild_ExpF* w = run_window(Tech_CV);
    ASSERT_NE(w, nullptr);
    for (const Case& k : cases) {
        w->EXParameters.File_Name = k.file_name;
        w->Data_Path = k.data_path;
        (k.view == 1 ? w->QvsT1 : w->QvssqrtT1)->trigger();
        ASSERT_EQ(w->CVParameters.View, k.view);
        ASSERT_EQ(w->Reverse1->text(), "Save to a file");
        w->Memo1->clear();
        w->Reverse1->trigger();
        // The log says where the file went, as the CA export does.
        EXPECT_EQ(w->Memo1->toPlainText(), QString::fromStdString(k.expected));
        QFile file(QString::fromStdString(k.expected));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << k.expected;
        const QList<QByteArray> lines = file.readAll().split('\n');
        const int32_t n = w->EXParameters.Points_Expected;
        ASSERT_EQ(lines.size(), n + 4); // the last line end leaves an empty part
        EXPECT_EQ(lines[0], QByteArray::fromStdString(k.expected) + "\r");
        EXPECT_EQ(lines[1], QByteArray(32, '-') + "\r");
        // The columns' names and units, as the plot's axes read.
        EXPECT_EQ(lines[2], QByteArray::fromStdString(w->X_Label + ", " + w->Y_Label) + "\r");
        EXPECT_NE(w->Y_Label.find("A"), std::string::npos) << w->Y_Label;
        for (int32_t i : {1, n / 2, n}) {
            const double shown = w->Alt_Y[static_cast<size_t>(i)] * 2 * w->FS_Value / w->Count_Span;
            const QByteArray expected = QByteArray::number(w->X_Data[static_cast<size_t>(i)]) +
                                        ", " + QByteArray::fromStdString(format_real(shown)) + "\r";
            EXPECT_EQ(lines[i + 2], expected) << i;
        }
    }
    EXPECT_EQ(ui.count("message"), 0) << ui.texts().join(" | ").toStdString();
}

// A file that cannot be written: the system's error text, and nothing left behind.
TEST_F(Views, SemiExportThatCannotBeWrittenSaysWhyAndLeavesNothing) {
    QTemporaryDir data;
    TChild_ExpF* w = run_window(Tech_CV);
    ASSERT_NE(w, nullptr);
    w->QvsT1->trigger();
    const QString blocked = data.path() + "/Run1_Semi_Integral.dat";
    ASSERT_TRUE(QDir().mkdir(blocked)); // a folder where the file would go
    w->Data_Path = data.path().toStdString() + "/Run1.CV0";
    EXPECT_FALSE(w->Save_Semi_Data());
    ASSERT_EQ(ui.count("message"), 1);
    EXPECT_TRUE(ui.texts().last().startsWith("Cannot write the file " + blocked + ": "))
        << ui.texts().last().toStdString();
    EXPECT_GT(ui.texts().last().size(), QString("Cannot write the file " + blocked + ": ").size());
    EXPECT_EQ(QDir(data.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"Run1_Semi_Integral.dat"});

    ui.clear();
    w->Data_Path = data.path().toStdString() + "/missing/Run1.CV0";
    w->Reverse1->trigger();
    ASSERT_EQ(ui.count("message"), 1);
    EXPECT_TRUE(ui.texts().last().contains("missing")) << ui.texts().last().toStdString();
}

// ---- colours, fonts and labels ---------------------------------------------------------------

TEST_F(Views, ColoursFontsAndLabelsDialog) {
    TChild_ExpF* w = run_window(Tech_CV);
    ASSERT_NE(w, nullptr);
    main->SelectColorsandFonts1Click();
    ASSERT_EQ(modal.size(), 1u);
    EXPECT_EQ(modal[0], Forms().CFLF);
    TCFLF& d = *Forms().CFLF;
    EXPECT_EQ(d.windowTitle(), "Orvo Quorvel - EC Colors / Fonts / Labels");
    EXPECT_TRUE(d.BT_Help->isHidden());
    w->EXParameters.Title = "Zn in KCl";
    d.show();
    EXPECT_EQ(d.EDTitle->text(), "Zn in KCl");
    EXPECT_EQ(d.EdXlab->text(), QString::fromStdString(w->X_Label));
    EXPECT_EQ(d.EdYLab->text(), QString::fromStdString(w->Y_Label));
    EXPECT_EQ(d.Work_Color, w->Axes_Color);

    // "All Black" turns the frame, the curve, the grid and all three fonts black in one Apply.
    w->Graph_Color = Color_Red;
    w->Grid_Color = Color_Green;
    w->Title_Font.Color = w->Label_Font.Color = w->Tick_Font.Color = Color_Blue;
    d.RB_AllBlack->click();
    d.RB_Labels->click();
    EXPECT_EQ(d.Work_Color, Color_Black);
    d.EdXlab->setText("E (V)");
    d.BT_Apply->click();
    for (Color_Value c : {w->Axes_Color, w->Graph_Color, w->Grid_Color, w->Title_Font.Color,
                          w->Label_Font.Color, w->Tick_Font.Color})
        EXPECT_EQ(c, Color_Black);
    EXPECT_EQ(w->X_Label, "E (V)");

    // Each colour on its own; a font chosen in the font dialog keeps its colour.
    d.RB_Grid->click();
    EXPECT_EQ(d.Work_Color, w->Grid_Color);
    ui.accept_dialogs = true;
    d.BT_Font->click();
    EXPECT_EQ(d.Work_Font.Color, w->Label_Font.Color);
    EXPECT_FALSE(d.Work_Font.Name.empty());
    d.close();
}

} // namespace
