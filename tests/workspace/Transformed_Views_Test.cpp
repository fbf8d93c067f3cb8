// A window in a transformed view (the CV and MCCV semi views, the CA and MCCA charge and
// Cottrell views): the zoom commands leave it as it is, and every drawing of it (a resize, the
// printed and PDF page, the peak dialog's closing) paints that view, never the current under
// the view's axis.
#include "Main_Test_Support.h"
#include "techniques/run_data.h"
#include "workspace/Graph_Painter.h"
#include "workspace/TPeakF.h"
#include "workspace/graph_geometry.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <string>
#include <vector>

using namespace golb;

namespace {

class Transformed : public Program_Fixture {
protected:
    // A new window of the technique holding a run derived from its records: a sine of the
    // point number on channel 1, its negative half on channel 2.
    TChild_ExpF* run_window(int16_t tech) {
        EXPECT_TRUE(main->Create_New(tech, false, {}));
        TChild_ExpF* w = Exp_Window(G().Active_Slot);
        if (!w) return nullptr;
        EXPECT_FALSE(Set_All_Para_to_Run_the_Exp(*w).Error);
        w->EXParameters.Dt = 0.001; // the sweep's step time, which the semi views need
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
        w->IMGFrame->resize(900, 600);
        w->FormShow();
        return w;
    }

    // The view item of the popup: 1 "Q vs T" / "SemiInt", 2 "Q vs sqrt(T)" / "SemiDiff",
    // 3 "I vs 1/sqrt(T)". A two-channel window first shows channel 1 alone.
    static void choose_view(TChild_ExpF& w, int view) {
        if (w.EXParameters.Channel_View == 2) w.QvsT1Click(); // "Channel 1"
        if (view == 1) w.QvsT1Click();
        if (view == 2) w.QvssqrtT1Click();
        if (view == 3) w.Ivs1sqrtT1Click();
    }

    static int16_t view_field(const TChild_ExpF& w) {
        switch (w.EXParameters.Tech) {
        case Tech_CV:
            return w.CVParameters.View;
        case Tech_MCCV:
            return w.MCCVParameters.View;
        case Tech_CA:
            return w.CAParameters.Reg_On;
        case Tech_MCCA:
            return w.MCCAParameters.Reg_On;
        default:
            return 0;
        }
    }

    // The window's image as its semi view's own drawing (frame and transformed curve) paints
    // it over what the image holds now.
    static QImage semi_view_painted(TChild_ExpF& w) {
        QImage image = w.Plot_Bitmap.copy();
        QPainter p(&image);
        Graph_Painter(p, w, G()).Draw_CV_Graph();
        return image;
    }
};

} // namespace

// Auto Zoom, Zoom Out and Manual Zoom of the main menu work on the current's counts: in a
// transformed view they would put a count axis under the transformed curve. Each leaves every
// transformed view of every technique that has one as it is, and Manual Zoom does not open.
TEST_F(Transformed, ZoomCommandsLeaveEveryTransformedViewAsItIs) {
    struct Case {
        int16_t tech;
        int view;
    };
    const std::vector<Case> cases = {{Tech_CA, 1},   {Tech_CA, 2},   {Tech_CA, 3}, {Tech_MCCA, 1},
                                     {Tech_MCCA, 2}, {Tech_MCCA, 3}, {Tech_CV, 1}, {Tech_CV, 2},
                                     {Tech_MCCV, 1}, {Tech_MCCV, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tech " << c.tech << " view " << c.view);
        TChild_ExpF* w = run_window(c.tech);
        ASSERT_NE(w, nullptr);
        choose_view(*w, c.view);
        ASSERT_EQ(view_field(*w), c.view);
        const std::vector<int32_t> ranges = {w->X_Min, w->X_Max, w->Y_Min, w->Y_Max};
        const std::string x_label = w->X_Label, y_label = w->Y_Label;
        const QImage shown = w->Plot_Bitmap.copy();
        modal.clear();

        main->AutoZoom1Click();
        main->ZoomOut1Click();
        main->ManualZoom1Click();

        EXPECT_EQ((std::vector<int32_t>{w->X_Min, w->X_Max, w->Y_Min, w->Y_Max}), ranges);
        EXPECT_EQ(w->X_Label, x_label);
        EXPECT_EQ(w->Y_Label, y_label);
        EXPECT_EQ(view_field(*w), c.view);
        EXPECT_TRUE(w->Plot_Bitmap == shown);
        EXPECT_TRUE(modal.empty());
        close_slot(w->Slot);
    }
}

// An MCCV window in a semi view: a resize, the popup's Auto Zoom and the page of the PDF
// report and the printout all paint the semi-integral or semi-derivative, as CV's do.
TEST_F(Transformed, MCCVSemiViewIsWhatEveryDrawingPaints) {
    for (int view : {1, 2}) {
        SCOPED_TRACE(view);
        TChild_ExpF* w = run_window(Tech_MCCV);
        ASSERT_NE(w, nullptr);
        choose_view(*w, view);
        ASSERT_EQ(w->MCCVParameters.View, view);
        ASSERT_EQ(w->EXParameters.Channel_View, 0);
        const std::string semi_label = w->Y_Label;
        ASSERT_EQ(semi_label.rfind(view == 1 ? "Semi-Integral" : "Semi-Derivative", 0), 0u);
        const QImage expected = semi_view_painted(*w);

        w->FormShow(); // a resize
        EXPECT_TRUE(w->Plot_Bitmap == expected);
        w->AutoZoom1Click();
        EXPECT_TRUE(w->Plot_Bitmap == expected);
        EXPECT_EQ(w->Y_Label, semi_label);

        // The page of the PDF and of the printer.
        const Page_Geometry page = Page_Geometry_Of(850, 1100, 0.4);
        QImage drawn(850, 1100, QImage::Format_RGB32), own(850, 1100, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        own.fill(Qt::white);
        w->SetPrinterVar(page);
        {
            QPainter p(&drawn);
            w->Draw_On_Page(p, page);
        }
        w->SetPrinterVar(page);
        w->To_Printer = true;
        {
            QPainter p(&own);
            Graph_Painter(p, *w, G(), &page).Draw_CV_Graph();
        }
        EXPECT_TRUE(drawn == own);
        w->SetScreenVar();

        // Choosing both channels and then channel 1 again shows channel 1's current: the
        // channel items end the semi view, so no later drawing brings it back unasked.
        w->Ivs1sqrtT1Click(); // "Both Channels"
        w->QvsT1Click();      // "Channel 1"
        EXPECT_EQ(w->EXParameters.Channel_View, 0);
        EXPECT_EQ(w->MCCVParameters.View, 0);
        EXPECT_EQ(w->Y_Label.rfind("Current", 0), 0u) << w->Y_Label;
        const QImage channel1 = w->Plot_Bitmap.copy();
        w->FormShow();
        EXPECT_TRUE(w->Plot_Bitmap == channel1);
        close_slot(w->Slot);
    }
}

// The peak dialog lists and edits the peaks of the current: opened on a window in a semi view
// it shows that window's current under the current's axis, and when it closes the window shows
// what its own view draws.
TEST_F(Transformed, PeakDialogOpensOnTheCurrentAndClosesOnTheWindowsView) {
    for (int16_t tech : {Tech_CV, Tech_MCCV}) {
        SCOPED_TRACE(tech);
        TChild_ExpF* w = run_window(tech);
        ASSERT_NE(w, nullptr);
        choose_view(*w, 1);
        ASSERT_EQ(view_field(*w), 1);

        w->Open_Peak_Dialog();
        ASSERT_TRUE(PeakF() && PeakF()->isVisible());
        EXPECT_EQ(view_field(*w), 0);
        EXPECT_EQ(w->Y_Label.rfind("Current", 0), 0u) << w->Y_Label;
        PeakF()->close();

        const QImage closed = w->Plot_Bitmap.copy();
        w->FormShow(); // what the window's view draws
        EXPECT_TRUE(w->Plot_Bitmap == closed);
        close_slot(w->Slot);
    }
}
