// The mouse tools and zoom commands on a window holding a real run from the simulated
// instrument: the live plot's readout, a rectangle zoom, zoom out and auto zoom.
#include "sim_run_fixture.h"

#include "records/golb_var.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/graph_geometry.h"
#include "workspace/mouse_tools.h"

#include <QMouseEvent>

#include <array>

using sim::k_second;

namespace {

class Mouse_Run : public e2e::Sim_Run_Fixture {
public:
    void SetUp() override { Start_Program(nullptr); }

    static void send(TChild_ExpF* w, QEvent::Type type, QPoint at, Qt::MouseButton button,
                     Qt::MouseButtons held) {
        QMouseEvent e(type, at, w->IMGFrame->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(w->IMGFrame, &e);
    }
    static void drag(TChild_ExpF* w, QPoint from, QPoint to) {
        send(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    static std::array<int32_t, 4> ranges(const TChild_ExpF* w) {
        return {w->X_Min, w->X_Max, w->Y_Min, w->Y_Max};
    }
};

} // namespace

TEST_F(Mouse_Run, ZoomsOnARunAndComesBack) {
    connect_instrument();
    ASSERT_TRUE(Forms().MainForm->Create_New(golb::Tech_CV, false, ""));
    TChild_ExpF* w = Exp_Window(G().Active_Slot);
    ASSERT_NE(w, nullptr);
    Forms().MainForm->RunStopBtnClick();
    sequencer();
    ASSERT_TRUE(run_until([&] { return w->Point_Index >= 200; }, 20 * k_second));
    // While the run goes on, the readout shows the last point drawn.
    const QString during = w->Panel(0);
    EXPECT_TRUE(during.contains(" : ")) << during.toStdString();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 40 * k_second));
    ASSERT_TRUE(w->Has_Data);
    const int32_t points = w->EXParameters.Points_Expected;
    const auto end_of_run = ranges(w);

    // A rectangle in the middle of the plot zooms in.
    const int cx = (w->Plot_Left + w->Plot_Right) / 2, cy = (w->Plot_Top + w->Plot_Bottom) / 2;
    drag(w, {cx - 100, cy - 80}, {cx + 100, cy + 80});
    const auto zoomed = ranges(w);
    EXPECT_NE(zoomed, end_of_run);
    EXPECT_LT(std::abs(w->X_Max - w->X_Min), 800);
    // A click is no rectangle: nothing changes.
    drag(w, {cx, cy}, {cx + 2, cy + 2});
    EXPECT_EQ(ranges(w), zoomed);

    // Zoom out: the run's potential range and the whole count range, the data kept.
    Forms().MainForm->ZoomOut1Click();
    EXPECT_EQ(std::min(w->X_Min, w->X_Max), 0);
    EXPECT_EQ(std::max(w->X_Min, w->X_Max), 800);
    EXPECT_EQ(w->Y_Min, -32767);
    EXPECT_EQ(w->Y_Max, 32767);
    EXPECT_EQ(w->EXParameters.Points_Expected, points);

    // Auto zoom: back to the ranges the end of the run fitted.
    drag(w, {cx - 100, cy - 80}, {cx + 100, cy + 80});
    Forms().MainForm->AutoZoom1Click();
    EXPECT_EQ(ranges(w), end_of_run);
}
