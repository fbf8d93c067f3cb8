// Experiment windows as the Window menu arranges them in a shown main window: every one
// inside the area, the plot readable after a cascade, and small tiles keeping their axes the
// right way up with the log column giving way first.
#include "Main_Test_Support.h"

#include "workspace/Ui_Services.h"
#include "workspace/window_layout.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>

namespace {

class Small_Windows : public Program_Fixture {
protected:
    void SetUp() override {
        Program_Fixture::SetUp();
        main->resize(1024, 720);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    }
    void TearDown() override {
        main->hide();
        Program_Fixture::TearDown();
    }
    void make_windows(int count) {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(main->Create_New(golb::Tech_CV, false, {}));
        QApplication::processEvents();
    }
    QRect area() const { return main->mdi_area()->viewport()->rect(); }
    static void settle() { QApplication::processEvents(); }
};

} // namespace

TEST_F(Small_Windows, NewWindowsOpenInsideTheArea) {
    make_windows(6);
    QList<QPoint> corners;
    for (int slot = 0; slot < 6; ++slot) {
        const QRect g = window(slot)->geometry();
        EXPECT_TRUE(area().contains(g))
            << slot << ": " << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
        EXPECT_FALSE(corners.contains(g.topLeft())) << slot; // not one on top of another
        corners << g.topLeft();
    }
}

TEST_F(Small_Windows, CascadeKeepsEveryPlotReadable) {
    make_windows(6);
    main->SB_CascadeClick();
    settle();
    for (int slot = 0; slot < 6; ++slot) {
        TChild_ExpF* w = window(slot);
        const QRect g = w->geometry();
        EXPECT_TRUE(area().contains(g)) << slot;
        EXPECT_GE(g.width() * 5, area().width() * 3) << slot;
        EXPECT_GE(g.height() * 5, area().height() * 3) << slot;
        // The plot beside the log, with room for its tick texts.
        EXPECT_FALSE(w->Memo1->isHidden()) << slot;
        EXPECT_GE(w->Plot_Right - w->Plot_Left, 300) << slot;
        EXPECT_GE(w->Plot_Bottom - w->Plot_Top, 150) << slot;
    }
}

TEST_F(Small_Windows, SmallTilesKeepTheirAxesAndGiveUpTheLogFirst) {
    make_windows(6);
    for (bool side_by_side : {false, true}) {
        SCOPED_TRACE(side_by_side ? "side by side" : "one above the other");
        side_by_side ? main->SB_Tile_VClick() : main->SB_Tile_HClick();
        settle();
        for (int slot = 0; slot < 6; ++slot) {
            TChild_ExpF* w = window(slot);
            EXPECT_GT(w->Plot_Right, w->Plot_Left) << slot;
            EXPECT_GT(w->Plot_Bottom, w->Plot_Top) << slot;
            EXPECT_GT(w->X_Scale * (w->X_Max - w->X_Min), 0) << slot;
            EXPECT_GT(w->Y_Scale, 0) << slot;
            if (side_by_side) {
                // 1/6 of the width: the log has given way to the plot.
                EXPECT_TRUE(w->Memo1->isHidden()) << slot;
                EXPECT_EQ(w->IMGFrame->width(), w->widget()->width()) << slot;
            } else {
                EXPECT_FALSE(w->Memo1->isHidden()) << slot;
            }
        }
    }
    // Back to a large window: the log comes back at its full width.
    main->SB_CascadeClick();
    settle();
    EXPECT_FALSE(window(0)->Memo1->isHidden());
    EXPECT_EQ(window(0)->Memo1->width(), window_layout::Log_Width);
}

TEST(File_Dialogs, OpenWideEnoughForTheDetailColumns) {
    EXPECT_EQ(File_Dialog_First_Size(QSize(1280, 1024)), QSize(800, 520));
    // Never beyond the screen: 9/10 of a small one.
    EXPECT_EQ(File_Dialog_First_Size(QSize(640, 480)), QSize(576, 432));
    EXPECT_EQ(File_Dialog_First_Size(QSize()), QSize(800, 520));

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    Size_File_Dialog(dialog);
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_EQ(dialog.size(), File_Dialog_First_Size(available));
}

// The main window opens inside the screen's room, status bar (the connection, "Run in
// progress") included, at its own 1024 × 720 where the screen has the room (the offscreen
// test screen is 800 × 600).
TEST_F(Main_Fixture, MainWindowOpensInsideTheScreensRoom) {
    Test_Main* main = make_main();
    const QScreen* screen = main->screen();
    ASSERT_NE(screen, nullptr);
    const QRect room = screen->availableGeometry();
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    EXPECT_LE(main->frameGeometry().width(), room.width());
    EXPECT_LE(main->frameGeometry().height(), room.height());
    EXPECT_EQ(main->width(), std::min(1024, room.width() - window_layout::Frame_Allowance.width));
    EXPECT_EQ(main->height(), std::min(720, room.height() - window_layout::Frame_Allowance.height));
    main->hide();
}

namespace {

// Dark pixels (text) in a column of the window's image.
int dark_in(const QImage& image, int from_x, int to_x) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = std::max(0, from_x); x <= std::min(to_x, image.width() - 1); ++x)
            n += qGray(image.pixel(x, y)) < 100;
    return n;
}

} // namespace

// Six windows tiled one above the other in an 800 x 600 main window leave each plot too low
// for its y label: the label is left out whole, never drawn cut ("rrent (u"), as the tick
// texts are; a window with the room draws it.
TEST_F(Small_Windows, LowTilesLeaveOutTheYLabelRatherThanCutIt) {
    main->resize(800, 600);
    settle();
    make_windows(6);
    main->SB_Tile_HClick();
    settle();
    for (int slot = 0; slot < 6; ++slot) {
        TChild_ExpF* w = window(slot);
        w->FormShow();
        ASSERT_LT(w->Plot_Bitmap.height(), 100) << slot;
        // The label reads upwards with its top edge 80 pixels left of the plot, left of where
        // the y tick texts end.
        EXPECT_EQ(dark_in(w->Plot_Bitmap, w->Plot_Left - 80, w->Plot_Left - 64), 0) << slot;
    }
    main->SB_CascadeClick();
    settle();
    TChild_ExpF* w = window(0);
    w->FormShow();
    EXPECT_GT(dark_in(w->Plot_Bitmap, w->Plot_Left - 80, w->Plot_Left - 64), 20);
}
