/*
 * Tests the peak parameter dialog against a window record that holds a two-peak sweep, calling its
 * click handlers directly and checking the widgets, the record's peak fields and the host
 * callbacks. Peak_Fixture fills the record, finds its peaks and builds a main window with six
 * menus and a tool bar. It then opens the dialog through a Peak_Host whose lambdas count image
 * redraws, collect log lines and record the manual tools armed. Each test reads those counters and
 * lists afterwards, so what they hold comes from Open_For and the handlers the test calls.
 */
#include "records/exp_data.h"
#include "records/golb_var.h"
#include "support/Scripted_Ui_Services.h"
#include "two_peak_window.h"
#include "workspace/TPeakF.h"
#include "workspace/graph_geometry.h"
#include "workspace/peak_search.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace golb;

namespace {

// An LSV window holding two reduction peaks on a falling background, found, with its image,
// its log and a main window of six menus and a tool bar.
struct Peak_Fixture {
    // Counts the beeps and messages the dialog raises and keeps their texts, read back through
    // count and texts.
    Scripted_Ui_Services ui;
    std::unique_ptr<Exp_Data> w = std::make_unique<Exp_Data>();
    QImage image{1200, 800, QImage::Format_RGB32};
    QStringList log;
    QMainWindow main;
    QToolBar* bar = nullptr;
    int images_shown = 0;
    // The manual tools the dialog arms, in the order armed.
    std::vector<Manual_Peak_Tool> tools;
    // Resetting it makes the dialog detach from the host, as the last test shows.
    std::unique_ptr<QObject> owner = std::make_unique<QObject>(); // stands in for the window
    // Declared last, so it is constructed after every member the host points at and destroyed
    // before them.
    TPeakF dialog;

    // With the defaults the sweep has 450 points one unit apart; step 4 stretches X_Max to 1800.
    explicit Peak_Fixture(int16_t tech = Tech_LSV, int step = 1) {
        // Clears the shared globals so that no earlier test's slots, plot state or dialog settings
        // reach this one.
        Reset_Globals();
        Reset_Plot_Globals();
        Init_New_Window(*w, G(), tech);
        const int n = 450;
        w->EXParameters.Sign = 1;
        Fill_Two_Peak_Sweep(*w, n, step);
        w->X_Min = 0;
        w->X_Max = n * step;
        // Peaks are found before the dialog opens, so it opens on a record with Peak_Count 2.
        Find_Peaks(*w, G(), n);

        // The tests expect the first five of these menus to be disabled while the dialog is open
        // and the sixth to stay enabled.
        for (const char* m : {"&File", "&Experiment", "&Graph-Display", "&Window", "&Help", "x"})
            main.menuBar()->addMenu(m);
        bar = main.addToolBar("SpeedBar");

        Peak_Host host;
        host.window = w.get();
        host.owner = owner.get();
        host.image = &image;
        // Counts the image redraws; the display test only needs the count to be above zero.
        host.image_changed = [this] { ++images_shown; };
        host.log = [this](const QString& line) { log << line; };
        host.arm_tool = [this](Manual_Peak_Tool t) { tools.push_back(t); };
        host.main_window = &main;
        // Shows the dialog, fills it from the record and disables the main window's menus and tool
        // bar.
        dialog.Open_For(host);
    }
};

} // namespace

TEST(PeakDialog, ControlsTextsAndKeyboardAccess) {
    Peak_Fixture f;
    TPeakF& d = f.dialog;
    EXPECT_EQ(d.windowTitle(), "CW1 - Peak Parameters"); // it names the window it works on
    EXPECT_TRUE(d.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(d.isModal());
    EXPECT_EQ(PeakF(), &d);
    struct Named {
        QWidget* w;
        const char* name;
        const char* text;
    };
    for (const Named& n : std::vector<Named>{
             {d.CB_AutoPeak, "CB_AutoPeak", "Auto Peak"},
             {d.CB_ManualPeak, "CB_ManualPeak", "Manual Peak"},
             {d.RB_Tailing, "RB_Tailing", "Tailing"},
             {d.RB_Symmetrical, "RB_Symmetrical", "Symmetrical"},
             {d.RB_Sigmoidal, "RB_Sigmoidal", "Sigmoidal"},
             {d.BT_Apply, "BT_Apply", "Apply"},
             {d.BT_ApplyDefault, "BT_ApplyDefault", "Apply Default"},
             {d.BT_Update, "BT_Update", "Update"},
             {d.BT_Delete, "BT_Delete", "Delete"},
             {d.BT_Insert, "BT_Insert", "Insert"},
             {d.CB_ShowPeaks, "CB_ShowPeaks", "Show_Peaks"},
             {d.CB_PaintPeaks, "CB_PaintPeaks", "Paint Peaks"},
             {d.BT_Redraw, "BT_Redraw", "Redraw"},
             {d.BT_Close, "BT_Close", "Close"},
         }) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(n.w->objectName(), n.name);
        // Buttons and check boxes carry their caption in text, group boxes in title, so the title
        // is read when text is empty.
        EXPECT_EQ(n.w->property("text").toString().isEmpty() ? n.w->property("title").toString()
                                                             : n.w->property("text").toString(),
                  n.text);
        // Each control must be reachable with the Tab key.
        EXPECT_NE(n.w->focusPolicy() & Qt::TabFocus, 0);
    }
    EXPECT_EQ(d.RG_PeakShape->objectName(), "RG_PeakShape");
    EXPECT_EQ(d.RG_PeakShape->title(), "Peak Shape");
    EXPECT_EQ(d.PVList->objectName(), "PVList");
    EXPECT_EQ(d.ED_PNum->objectName(), "ED_PNum");
    EXPECT_EQ(d.ED_SGNum->objectName(), "ED_SGNum");
    EXPECT_EQ(d.LB_MinWidth->text(), "Min Width");
    // The buddy lets the label's shortcut move focus to its edit field.
    EXPECT_EQ(d.LB_MinWidth->buddy(), d.ED_MinWidth);
    EXPECT_EQ(d.LB_MinHeight->text(), "Min Height");
    EXPECT_EQ(d.LB_MinHeight->buddy(), d.ED_MinHeight);
    EXPECT_EQ(d.LB_PNum->text(), "Peak #");
    EXPECT_EQ(d.LB_PNum->buddy(), d.ED_PNum);
    EXPECT_EQ(d.LB_SGNum->text(), "Segment");
    EXPECT_EQ(d.LB_SGNum->buddy(), d.ED_SGNum);
    EXPECT_NE(d.UD_PNum->Down->focusPolicy() & Qt::TabFocus, 0);
}

TEST(PeakDialog, ShowFillsFromTheWindowInManualMode) {
    Peak_Fixture f;
    TPeakF& d = f.dialog;
    ASSERT_EQ(f.w->EXParameters.Peak_Count, 2);
    EXPECT_TRUE(d.CB_ManualPeak->isChecked());
    EXPECT_FALSE(d.CB_AutoPeak->isChecked());
    EXPECT_FALSE(d.GB_Auto->isEnabled());
    EXPECT_TRUE(d.GB_Manual->isEnabled());
    EXPECT_EQ(d.LB_ListHeader->text(), "peak#   [mV]    Height       Area");
    EXPECT_EQ(d.LB_Total->text(), "Total # of Peak(s) : 2");
    ASSERT_EQ(d.PVList->count(), 2);
    EXPECT_TRUE(d.PVList->item(0)->text().startsWith("   [1], 15"));
    EXPECT_EQ(d.ED_MinWidth->text(), "50");
    EXPECT_EQ(d.ED_MinHeight->text(), "300");
    EXPECT_TRUE(d.RB_Tailing->isChecked());
    EXPECT_TRUE(d.CB_ShowPeaks->isChecked());
    EXPECT_TRUE(d.BT_Insert->isEnabled());
    // The first peak is selected and its segment view drawn.
    EXPECT_EQ(d.Peak_Current, 1);
    EXPECT_EQ(d.ED_PNum->text(), "1");
    EXPECT_EQ(d.ED_SGNum->text(), "1");
    EXPECT_EQ(Plot_G().Current_Segment, 1);
    EXPECT_GT(f.images_shown, 0);
    // A pixel of the drawn segment view must be opaque blue in ARGB32.
    EXPECT_EQ(f.image.pixel(70, 40), 0xFF0000FFu);
    // The main window's first five menus and its tool bar are off while the dialog is open.
    const auto menus = f.main.menuBar()->actions();
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(menus[i]->isEnabled()) << i;
    EXPECT_TRUE(menus[5]->isEnabled());
    EXPECT_FALSE(f.bar->isEnabled());
}

TEST(PeakDialog, SpinButtonsStepThroughThePeaks) {
    Peak_Fixture f;
    TPeakF& d = f.dialog;
    // Peak_Current goes from 1 to 2 and the list row follows it, 0-based, to row 1.
    d.UD_PNumDownClick(); // the lower arrow goes on
    EXPECT_EQ(d.Peak_Current, 2);
    EXPECT_EQ(d.ED_PNum->text(), "2");
    EXPECT_EQ(d.PVList->currentRow(), 1);
    d.UD_PNumDownClick(); // not beyond the count
    EXPECT_EQ(d.Peak_Current, 2);
    d.UD_PNumUpClick();
    d.UD_PNumUpClick(); // not below 1
    EXPECT_EQ(d.Peak_Current, 1);
    // Typing does not change the number.
    d.ED_PNum->setText("2");
    // The change handler puts the current number back, so the field always shows Peak_Current.
    d.ED_PNumChange();
    EXPECT_EQ(d.ED_PNum->text(), "1");
    // One segment only: the segment spin stays at 1.
    d.UD_SGNumDownClick();
    EXPECT_EQ(d.ED_SGNum->text(), "1");
}

TEST(PeakDialog, MinHeightIsCheckedOnEveryChange) {
    Peak_Fixture f;
    TPeakF& d = f.dialog;
    d.ED_MinHeight->setText("250");
    EXPECT_EQ(f.w->Peak_Min_Height, 250);
    EXPECT_EQ(f.ui.count("beep"), 0);
    // A sign alone or an empty field counts as input still being typed: no beep, and the stored
    // 250 stays.
    for (const char* passing : {"+", "-", ""}) {
        d.ED_MinHeight->setText(passing);
        EXPECT_EQ(f.ui.count("beep"), 0);
        EXPECT_EQ(f.w->Peak_Min_Height, 250);
    }
    // Values are clamped to 1..5000 with a beep: 0 becomes 1, and 6000 becomes 5000.
    d.ED_MinHeight->setText("0");
    EXPECT_EQ(d.ED_MinHeight->text(), "1");
    EXPECT_EQ(f.w->Peak_Min_Height, 1);
    d.ED_MinHeight->setText("6000");
    EXPECT_EQ(d.ED_MinHeight->text(), "5000");
    EXPECT_EQ(f.w->Peak_Min_Height, 5000);
    EXPECT_EQ(f.ui.count("beep"), 2);
    // Text that is not an integer resets the field to 1 and adds a third beep and one message
    // naming the text.
    d.ED_MinHeight->setText("12a");
    EXPECT_EQ(d.ED_MinHeight->text(), "1");
    EXPECT_EQ(f.ui.count("beep"), 3);
    ASSERT_EQ(f.ui.count("message"), 1);
    EXPECT_TRUE(f.ui.texts().last().contains("'12a' is not a valid integer value"));
}

TEST(PeakDialog, ApplySearchesAgainAndListsIntoTheLog) {
    Peak_Fixture f;
    TPeakF& d = f.dialog;
    d.CB_AutoPeakClick();
    EXPECT_TRUE(d.GB_Auto->isEnabled());
    EXPECT_FALSE(d.GB_Manual->isEnabled());
    // With both peaks below the minimum height the search finds none, and no log lines are
    // written.
    d.ED_MinHeight->setText("2500"); // higher than either peak
    d.BT_ApplyClick();
    EXPECT_EQ(f.w->EXParameters.Peak_Count, 0);
    EXPECT_EQ(d.PVList->count(), 0);
    EXPECT_EQ(d.LB_Total->text(), "Total # of Peak(s) : 0");
    EXPECT_TRUE(f.log.isEmpty()); // no header without peaks
    // Three log lines for two peaks: the header followed by one line per peak.
    d.ED_MinHeight->setText("300");
    d.BT_ApplyClick();
    EXPECT_EQ(f.w->EXParameters.Peak_Count, 2);
    EXPECT_EQ(d.PVList->count(), 2);
    EXPECT_EQ(d.LB_Total->text(), "Total # of Peak(s) : 2");
    ASSERT_EQ(f.log.size(), 3);
    EXPECT_EQ(f.log[0], "peak data (#, [mV], Height, Area)");
    EXPECT_TRUE(f.log[2].startsWith("   [2], 30"));

    // Sigmoidal: no Insert, the other header.
    d.RB_Sigmoidal->setChecked(true);
    // Sigmoidal is shape 2; its list has no Area column and Insert is disabled.
    d.RG_PeakShapeClick();
    EXPECT_FALSE(d.BT_Insert->isEnabled());
    d.BT_ApplyClick();
    EXPECT_EQ(f.w->EXParameters.Peak_Shape, 2);
    EXPECT_EQ(d.LB_ListHeader->text(), "peak#   [mV]    Height");
}

TEST(PeakDialog, ApplyDefaultUsesTheTechniqueAndItsStep) {
    // The minimum width is stored in points and shown in mV: 50 points at a 4 mV step show as 200.
    Peak_Fixture f(Tech_SW, 4);
    f.w->SWParameters.Step_E = 4;
    TPeakF& d = f.dialog;
    d.FormShow();
    EXPECT_EQ(d.ED_MinWidth->text(), "200"); // 50 points of 4 mV
    d.RB_Tailing->setChecked(true);
    // Apply Default restores width 50 and height 300 and, for square wave, selects Symmetrical
    // (shape 1) even though Tailing was checked.
    d.BT_ApplyDefaultClick();
    EXPECT_EQ(f.w->Peak_Min_Width, 50);
    EXPECT_EQ(f.w->Peak_Min_Height, 300);
    EXPECT_EQ(d.ED_MinWidth->text(), "200");
    EXPECT_EQ(d.ED_MinHeight->text(), "300");
    EXPECT_TRUE(d.RB_Symmetrical->isChecked());
    EXPECT_EQ(f.w->EXParameters.Peak_Shape, 1);
}

TEST(PeakDialog, DeletingTheLastPeakLeavesNumberZero) {
    Peak_Fixture f;
    TPeakF& d = f.dialog;
    // Selects peak 2, the last, so the first delete removes it and leaves peak 1 current.
    d.UD_PNumDownClick();
    d.BT_DeleteClick();
    EXPECT_EQ(f.w->EXParameters.Peak_Count, 1);
    EXPECT_EQ(d.PVList->count(), 1);
    EXPECT_EQ(d.Peak_Current, 1);
    EXPECT_EQ(d.LB_Total->text(), "Total # of Peak(s) : 1");
    d.BT_DeleteClick();
    EXPECT_EQ(f.w->EXParameters.Peak_Count, 0);
    EXPECT_EQ(d.PVList->count(), 0);
    // With no peaks left the number shows 0 and its field is disabled, while the segment stays at
    // 1.
    EXPECT_EQ(d.ED_PNum->text(), "0");
    EXPECT_FALSE(d.ED_PNum->isEnabled());
    EXPECT_EQ(d.ED_SGNum->text(), "1");
    d.BT_DeleteClick(); // nothing left to delete
    EXPECT_EQ(f.w->EXParameters.Peak_Count, 0);
}

TEST(PeakDialog, ShowAndPaintBoxes) {
    Peak_Fixture f;
    TPeakF& d = f.dialog;
    d.CB_PaintPeaks->setChecked(true);
    d.CB_PaintPeaksClick();
    EXPECT_TRUE(f.w->EXParameters.Paint_Peaks);
    // Turning Show Peaks off also clears Paint Peaks and disables its box, because painting needs
    // the peaks shown.
    d.CB_ShowPeaks->setChecked(false);
    d.CB_ShowPeaksClick();
    EXPECT_FALSE(f.w->Show_Peaks);
    EXPECT_FALSE(f.w->EXParameters.Paint_Peaks);
    EXPECT_FALSE(d.CB_PaintPeaks->isEnabled());
    EXPECT_FALSE(d.CB_PaintPeaks->isChecked());
}

TEST(PeakDialog, ToolsAndClose) {
    Peak_Fixture f;
    TPeakF& d = f.dialog;
    d.BT_UpdateClick();
    d.BT_InsertClick();
    // Only the log lines written by Close are counted.
    f.log.clear();
    // Cleared so the test can see Close set Unsaved again.
    f.w->EXParameters.Unsaved = false;
    d.BT_CloseClick();
    EXPECT_FALSE(d.isVisible());
    ASSERT_EQ(f.tools.size(), 3u);
    EXPECT_EQ(f.tools[0], Manual_Peak_Tool::Update);
    EXPECT_EQ(f.tools[1], Manual_Peak_Tool::Insert);
    // Close disarms the manual tool last, after the Update and Insert arms.
    EXPECT_EQ(f.tools[2], Manual_Peak_Tool::None);
    EXPECT_TRUE(f.w->EXParameters.Unsaved);
    ASSERT_EQ(f.log.size(), 3);
    // Close logs a dashed separator and then one line per peak.
    EXPECT_EQ(f.log[0], "------------------");
    EXPECT_TRUE(f.log[2].startsWith("   [2], 30"));
    for (QAction* a : f.main.menuBar()->actions())
        EXPECT_TRUE(a->isEnabled());
    EXPECT_TRUE(f.bar->isEnabled());
}

TEST(PeakDialog, AWindowGoingAwayDetachesTheDialog) {
    Peak_Fixture f;
    TPeakF& d = f.dialog;
    // A pointer that is not the dialog's own window leaves it open.
    d.Detach(nullptr); // not its window: nothing happens
    EXPECT_TRUE(d.isVisible());
    // Destroying the owner hides the dialog, clears the host's window and re-enables the main
    // window's menus.
    f.owner.reset(); // the window object goes away
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.host().window, nullptr);
    for (QAction* a : f.main.menuBar()->actions())
        EXPECT_TRUE(a->isEnabled());
    f.log.clear();
    // With no window attached both handlers return without writing to the log.
    d.BT_ApplyClick(); // without a window the buttons do nothing
    d.BT_DeleteClick();
    EXPECT_TRUE(f.log.isEmpty());
}
