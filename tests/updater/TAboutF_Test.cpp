// Firmlift's About box as a keyboard user works it: Tab to the "Help File" link, then Enter
// or Space opens the help; neither closes the box.
#include "TAboutF.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(Firmlift_About, TheHelpLinkAnswersEnterAndSpace) {
    TAboutF about;
    int helps = 0;
    about.Show_Help = [&helps] { ++helps; };
    about.show();
    about.activateWindow();
    QApplication::setActiveWindow(&about);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about));

    // The link is in the Tab order.
    about.OKButton->setFocus();
    for (int i = 0; i < 4 && !about.Label1->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(about.Label1->hasFocus());

    QTest::keyClick(about.Label1, Qt::Key_Return);
    EXPECT_EQ(helps, 1);
    EXPECT_TRUE(about.isVisible());
    EXPECT_EQ(about.result(), 0);
    QTest::keyClick(about.Label1, Qt::Key_Space);
    EXPECT_EQ(helps, 2);
    EXPECT_TRUE(about.isVisible());

    // Enter elsewhere still presses OK.
    about.OKButton->setFocus();
    QTest::keyClick(about.OKButton, Qt::Key_Return);
    EXPECT_FALSE(about.isVisible());
}
