#include "records/platform_paths.h"
#include "support/Scripted_Ui_Services.h"
#include "workspace/Settings_Store.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SettingsStore, OneGroupPerUserInOneIniFile) {
    QTemporaryDir dir;
    Settings_Store::Set_Folder(dir.path());
    {
        Settings_Store alice(QStringLiteral("alice"));
        alice.write(QStringLiteral("PortNumber"), QStringLiteral("3"));
        Settings_Store bob(QStringLiteral("bob"));
        bob.write(QStringLiteral("PortNumber"), QStringLiteral("2"));
        EXPECT_TRUE(alice.flush());
        EXPECT_TRUE(bob.flush());
        EXPECT_TRUE(alice.file_path().endsWith(QStringLiteral("Orvo/Quorvel_21276.ini")));
    }
    Settings_Store alice(QStringLiteral("alice"));
    EXPECT_EQ(alice.read(QStringLiteral("PortNumber")), QStringLiteral("3"));
    EXPECT_TRUE(alice.read(QStringLiteral("HCB9")).isNull());
    EXPECT_FALSE(alice.contains(QStringLiteral("HCB9")));
    EXPECT_EQ(Settings_Store(QStringLiteral("bob")).read(QStringLiteral("PortNumber")),
              QStringLiteral("2"));

    QFile file(alice.file_path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("[alice]"));
    EXPECT_TRUE(text.contains("[bob]"));
}

TEST(SettingsStore, DefaultGroupIsTheLoginName) {
    QTemporaryDir dir;
    Settings_Store::Set_Folder(dir.path());
    Settings_Store store;
    const std::string user = platform::User_Name();
    EXPECT_EQ(store.group(),
              user.empty() ? QStringLiteral("NoUserName") : QString::fromLocal8Bit(user.c_str()));
}

TEST(ScriptedUi, RecordsTextsAndAnswersInOrder) {
    Scripted_Ui_Services ui;
    ui.answers = {Answer::Yes, Answer::Cancel};
    Ui().message(Msg_Kind::Error, QStringLiteral("Error: x"));
    EXPECT_EQ(Ui().question(QStringLiteral("q1"), true), Answer::Yes);
    // Cancel is not offered: a box without it answers No.
    EXPECT_EQ(Ui().question(QStringLiteral("q2"), false), Answer::No);
    EXPECT_EQ(Ui().question(QStringLiteral("q3"), true), Answer::No);
    EXPECT_EQ(ui.texts(), (QStringList{"Error: x", "q1", "q2", "q3"}));
    EXPECT_EQ(ui.count(QStringLiteral("question")), 3);
}
