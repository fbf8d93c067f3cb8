// The experiment window's mouse tools and zoom commands, driven by mouse events sent to
// its plot, and the "Manual Zoom" dialog.
#include "Main_Test_Support.h"
#include "two_peak_window.h"

#include "techniques/run_data.h"
#include "workspace/TKBDZF.h"
#include "workspace/TPeakF.h"
#include "workspace/graph_geometry.h"
#include "workspace/mouse_tools.h"
#include "workspace/peak_search.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include <cmath>

using namespace golb;

namespace {

class Mouse_Tools : public Program_Fixture {
protected:
    void SetUp() override {
        Program_Fixture::SetUp();
        Reset_Mouse_Globals();
        Reset_Plot_Globals();
    }

    // A window of the technique in slot 0, its plot 900 × 600 pixels (plot rectangle
    // 80..860 × 40..530), drawn.
    TChild_ExpF* make_window(int16_t tech) {
        EXPECT_TRUE(main->Create_New(tech, false, {}));
        TChild_ExpF* w = window(G().Active_Slot);
        w->IMGFrame->resize(900, 600);
        w->FormShow();
        return w;
    }

    // An IUPAC LSV window from 0 to 450 mV holding a run with two reduction peaks on a falling
    // background, its peaks searched and the y range fitted to the data.
    TChild_ExpF* lsv_with_data() {
        TChild_ExpF* w = make_window(Tech_LSV);
        w->LSVParameters.E_Initial = 0;
        w->LSVParameters.E_Final = 450;
        w->EXParameters.Sign = -1; // IUPAC: 0 mV on the left
        Set_All_Para_to_Run_the_Exp(*w);
        const int32_t n = w->EXParameters.Points_Expected;
        EXPECT_EQ(n, 450);
        for (int i = 0; i <= n; ++i) {
            const size_t k = static_cast<size_t>(i);
            w->Raw_Data[k] = Two_Peak_Raw(i);
            w->Y_Data[k] = w->EXParameters.Sign * w->Raw_Data[k];
        }
        w->EXParameters.Points_Received = n;
        w->Has_Data = true;
        w->EXParameters.Peak_Shape = 0;
        w->Peak_Min_Width = 50;
        w->Find_Peaks(n);
        w->Auto_Scale_Y();
        w->FormShow();
        return w;
    }

    // The events the window system delivers to the plot.
    static void send(TChild_ExpF* w, QEvent::Type type, QPoint at, Qt::MouseButton button,
                     Qt::MouseButtons held) {
        QMouseEvent e(type, at, w->IMGFrame->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(w->IMGFrame, &e);
    }
    static void hover(TChild_ExpF* w, QPoint at) {
        send(w, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    }
    static void press(TChild_ExpF* w, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        send(w, QEvent::MouseButtonPress, at, button, button);
    }
    static void move(TChild_ExpF* w, QPoint at) {
        send(w, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    }
    static void release(TChild_ExpF* w, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        send(w, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }
    static void drag(TChild_ExpF* w, QPoint from, QPoint to) {
        press(w, from);
        move(w, to);
        release(w, to);
    }
    // The pixel of point i on the window's curve.
    static QPoint on_curve(TChild_ExpF* w, int i) {
        const size_t k = static_cast<size_t>(i);
        const Pixel p = Mapping_Of(*w).to_pixel(w->X_Data[k], w->Y_Data[k]);
        return {p.x, p.y};
    }
    static std::array<int32_t, 4> ranges(const TChild_ExpF* w) {
        return {w->X_Min, w->X_Max, w->Y_Min, w->Y_Max};
    }
};

} // namespace

TEST_F(Mouse_Tools, ReadoutFollowsThePointerUpToFivePixelsBeyondThePlot) {
    TChild_ExpF* w = lsv_with_data();
    hover(w, {w->Plot_Left - 5, 300});
    const QString at_edge = w->Panel(0);
    EXPECT_TRUE(at_edge.contains(" : ")) << at_edge.toStdString();
    hover(w, {w->Plot_Left - 6, 200});
    EXPECT_EQ(w->Panel(0), at_edge);
    hover(w, {400, w->Plot_Bottom + 6});
    EXPECT_EQ(w->Panel(0), at_edge);
    hover(w, {400, w->Plot_Bottom + 5});
    EXPECT_NE(w->Panel(0), at_edge);
}

// During a run the live plot shows the value of the last point drawn.
TEST_F(Mouse_Tools, LivePlotShowsTheLastPointInTheReadout) {
    TChild_ExpF* w = lsv_with_data();
    G().Run_Active = true;
    G().Run_Slot = w->Slot;
    G().Active_Slot = -1; // the running window need not be the active one
    w->Last_Plotted = 0;
    w->Point_Index = 200;
    w->Plot_New_Points();
    const QPoint last = on_curve(w, 200);
    const auto expected = Mouse_Readout(*w, G(), last.x(), last.y());
    ASSERT_TRUE(expected);
    EXPECT_EQ(w->Panel(0).toStdString(), *expected);
}

TEST_F(Mouse_Tools, RectangleDragZoomsAndASmallOneDoesNot) {
    TChild_ExpF* w = lsv_with_data();
    const auto before = ranges(w);
    // Under 7 mV across: nothing changes.
    drag(w, {300, 200}, {305, 400});
    EXPECT_EQ(ranges(w), before);
    EXPECT_FALSE(w->Band_Active);

    drag(w, {500, 400}, {300, 200}); // drawn from the lower right
    EXPECT_NE(ranges(w), before);
    EXPECT_EQ(w->X_Min, static_cast<int32_t>(std::nearbyint((300 - 80) * 450.0 / 780)));
    EXPECT_GT(w->X_Max, w->X_Min);
    EXPECT_LT(w->Y_Min, w->Y_Max);
    EXPECT_DOUBLE_EQ(w->X_Scale, 780.0 / (w->X_Max - w->X_Min));
}

// The band inverts what lies under it while it is dragged, and moving on restores it.
TEST_F(Mouse_Tools, TheBandInvertsTheImageAndMovingOnRestoresIt) {
    TChild_ExpF* w = lsv_with_data();
    const QImage plain = w->Plot_Bitmap.copy();
    press(w, {200, 200});
    move(w, {400, 300});
    const QPoint on_band(300, 200); // the top edge
    EXPECT_EQ(w->Plot_Bitmap.pixel(on_band) & 0xffffff, ~plain.pixel(on_band) & 0xffffff);
    move(w, {400, 350});
    EXPECT_EQ(w->Plot_Bitmap.pixel(300, 300), plain.pixel(300, 300)); // the old lower edge
    EXPECT_EQ(w->Plot_Bitmap.pixel(on_band) & 0xffffff, ~plain.pixel(on_band) & 0xffffff);
    EXPECT_EQ(w->Plot_Bitmap.pixel(300, 350) & 0xffffff, ~plain.pixel(300, 350) & 0xffffff);
    release(w, {400, 350});
}

TEST_F(Mouse_Tools, WithoutDataOnlyAnMCAWindowZoomsAndOnlyInY) {
    TChild_ExpF* mca = make_window(Tech_MCA);
    const auto before = ranges(mca);
    drag(mca, {300, 100}, {600, 400});
    EXPECT_EQ(mca->X_Min, before[0]);
    EXPECT_EQ(mca->X_Max, before[1]);
    EXPECT_NE(mca->Y_Max, before[3]);

    TChild_ExpF* cv = make_window(Tech_CV);
    const auto cv_before = ranges(cv);
    drag(cv, {300, 100}, {600, 400});
    EXPECT_EQ(ranges(cv), cv_before);
    EXPECT_FALSE(cv->Band_Active);
}

TEST_F(Mouse_Tools, InsertFromThePeakDialogAddsPeakOne) {
    TChild_ExpF* w = lsv_with_data();
    ASSERT_EQ(w->EXParameters.Peak_Count, 2);
    w->Open_Peak_Dialog();
    TPeakF* dialog = PeakF();
    ASSERT_NE(dialog, nullptr);
    dialog->BT_InsertClick();
    EXPECT_TRUE(Mouse_G().Manual_Armed);
    drag(w, on_curve(w, 40), on_curve(w, 90));
    EXPECT_FALSE(Mouse_G().Manual_Armed); // one drag only
    EXPECT_EQ(Mouse_G().Band_Mode, 2);
    EXPECT_EQ(w->EXParameters.Peak_Count, 3);
    EXPECT_EQ(w->Peak_Start[1], 40);
    EXPECT_EQ(dialog->Peak_Current, 1);
    EXPECT_EQ(dialog->LB_Total->text(), QStringLiteral("Total # of Peak(s) : 3"));
    EXPECT_EQ(dialog->PVList->count(), 3);
    EXPECT_TRUE(dialog->ED_PNum->isEnabled());
    EXPECT_EQ(ui.count("message"), 0);

    // The next drag zooms again.
    const auto before = ranges(w);
    drag(w, {300, 200}, {500, 400});
    EXPECT_NE(ranges(w), before);
    EXPECT_EQ(w->EXParameters.Peak_Count, 3);
}

TEST_F(Mouse_Tools, VerticalBaselineIsRefusedWithAMessage) {
    TChild_ExpF* w = lsv_with_data();
    w->Open_Peak_Dialog();
    TPeakF* dialog = PeakF();
    ASSERT_NE(dialog, nullptr);
    const auto start = w->Peak_Start, end = w->Peak_End;
    const auto slope = w->Peak_Slope;
    dialog->BT_UpdateClick();
    const QPoint press = on_curve(w, 120);
    drag(w, press, press + QPoint(0, 60));
    ASSERT_EQ(ui.count("message"), 1);
    EXPECT_EQ(ui.shown.back().text.toStdString(), Vertical_Baseline_Message);
    EXPECT_EQ(w->Peak_Start, start);
    EXPECT_EQ(w->Peak_End, end);
    EXPECT_EQ(w->Peak_Slope, slope);
    EXPECT_FALSE(Mouse_G().Manual_Armed);

    // Closing the dialog disarms a tool armed but not used.
    dialog->BT_UpdateClick();
    dialog->close();
    EXPECT_FALSE(Mouse_G().Manual_Armed);
}

TEST_F(Mouse_Tools, ZoomOutAndAutoZoomRestoreTheRanges) {
    TChild_ExpF* w = lsv_with_data();
    const auto fitted = ranges(w);
    drag(w, {300, 200}, {500, 400});
    ASSERT_NE(ranges(w), fitted);

    main->ZoomOut1Click();
    EXPECT_EQ(w->X_Min, fitted[0]);
    EXPECT_EQ(w->X_Max, fitted[1]);
    EXPECT_EQ(w->Y_Min, w->Count_Min);
    EXPECT_EQ(w->Y_Max, w->Count_Max);
    EXPECT_EQ(w->X_Data[450], 450); // the axis rebuilt from the records, the data kept
    EXPECT_EQ(w->EXParameters.Points_Expected, 450);

    drag(w, {300, 200}, {500, 400});
    main->AutoZoom1Click();
    EXPECT_EQ(ranges(w), fitted);

    // A transformed view is left alone.
    drag(w, {300, 200}, {500, 400});
    const auto zoomed = ranges(w);
    w->EXParameters.Tech = Tech_CV;
    w->CVParameters.View = 1;
    main->AutoZoom1Click();
    main->ZoomOut1Click();
    EXPECT_EQ(ranges(w), zoomed);
}

// ---- the manual zoom dialog --------------------------------------------------------------

TEST_F(Mouse_Tools, ManualZoomSwapsAReversedPairAndChecksTheLimits) {
    TChild_ExpF* w = make_window(Tech_CV);
    w->EXParameters.Sign = -1;
    w->X_Min = -1000;
    w->X_Max = 1000;
    w->FormShow();
    main->ManualZoom1Click();
    ASSERT_EQ(modal.size(), 1u);
    auto* z = Forms().KBDZF.get();
    ASSERT_EQ(modal[0], z);
    z->FormShow();
    EXPECT_EQ(z->EdXMin->text(), QStringLiteral("-1000"));
    EXPECT_EQ(z->EdXMax->text(), QStringLiteral("1000"));
    EXPECT_TRUE(z->HelpBitBtn->isHidden());

    z->EdXMin->setText("500");
    z->EdXMax->setText("-500");
    z->SBApplyClick();
    EXPECT_EQ(z->EdXMin->text(), QStringLiteral("-500"));
    EXPECT_EQ(z->EdXMax->text(), QStringLiteral("500"));
    EXPECT_EQ(w->X_Min, -500);
    EXPECT_EQ(w->X_Max, 500);
    EXPECT_EQ(ui.count("beep"), 0);
    const auto applied = ranges(w);

    z->EdYMin->setText("low");
    z->SBApplyClick();
    EXPECT_EQ(ui.count("beep"), 1);
    ASSERT_EQ(ui.count("message"), 1);
    EXPECT_EQ(ui.shown.back().text, QStringLiteral("Errors in the Limits"));
    EXPECT_EQ(ranges(w), applied);

    // A span under 6 beeps and changes nothing.
    ui.clear();
    z->FormShow();
    z->EdXMax->setText(QString::number(z->EdXMin->text().toInt() + 5));
    z->SBApplyClick();
    EXPECT_EQ(ui.count("beep"), 1);
    EXPECT_EQ(ui.count("message"), 0);
    EXPECT_EQ(ranges(w), applied);

    // Exit puts back the ranges of the last Apply.
    w->X_Min = 7;
    z->SBExitClick();
    EXPECT_EQ(ranges(w), applied);
}
