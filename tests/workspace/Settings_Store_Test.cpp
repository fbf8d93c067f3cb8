/*
 * Tests that Settings_Store keeps one INI file in the folder given to Set_Folder, with one group
 * per user and the login name as the default group. They also check that path values come back
 * exactly: valid UTF-8 as text, any other bytes as bytes. A last test checks that
 * Scripted_Ui_Services records each text shown and answers questions from its scripted list.
 */
#include "records/platform_paths.h"
#include "support/Scripted_Ui_Services.h"
#include "workspace/Settings_Store.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SettingsStore, OneGroupPerUserInOneIniFile) {
    QTemporaryDir dir;
    // Set_Folder comes before any store is made, so both users' stores write into this folder's
    // single file.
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
    // A new store made after the writers are gone has only the flushed file to read from.
    Settings_Store alice(QStringLiteral("alice"));
    EXPECT_EQ(alice.read(QStringLiteral("PortNumber")), QStringLiteral("3"));
    // A name never written reads as a null QString, and contains agrees it is not there.
    EXPECT_TRUE(alice.read(QStringLiteral("HCB9")).isNull());
    EXPECT_FALSE(alice.contains(QStringLiteral("HCB9")));
    EXPECT_EQ(Settings_Store(QStringLiteral("bob")).read(QStringLiteral("PortNumber")),
              QStringLiteral("2"));

    QFile file(alice.file_path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Each user is a section of the same file, not a file of its own.
    EXPECT_TRUE(text.contains("[alice]"));
    EXPECT_TRUE(text.contains("[bob]"));
}

TEST(SettingsStore, DefaultGroupIsTheLoginName) {
    QTemporaryDir dir;
    Settings_Store::Set_Folder(dir.path());
    Settings_Store store;
    const std::string user = platform::User_Name();
    // An empty login name falls back to the group NoUserName.
    EXPECT_EQ(store.group(),
              user.empty() ? QStringLiteral("NoUserName") : QString::fromLocal8Bit(user.c_str()));
}

// A path value reads back as the very bytes written, and a name that is valid UTF-8 stays
// text (the INI file shows it as typed); any other bytes are kept as bytes.
TEST(SettingsStore, PathValuesKeepTheirBytesExactly) {
    QTemporaryDir dir;
    Settings_Store::Set_Folder(dir.path());
    const struct {
        const char* what;
        std::string bytes;
        bool text;
    } cases[] = {
        {"ASCII", "/home/ann/data", true},
        {"UTF-8 letters", "/home/ann/L\xc3\xb6sung/\xe6\x95\xb0\xe6\x8d\xae", true},
        {"begins with @, as Qt's own forms do", "@ByteArray(/x)", true},
        {"a line break and a backslash", "/a\nb\\c", true},
        {"a Latin-1 byte", "/home/ann/caf\xe9", false},
        {"a lone 0xff", "/tmp/\xff", false},
        {"UTF-8 letters and a stray byte", "/tmp/\xd0\x9f\xff", false},
        {"an encoded surrogate", "/tmp/\xed\xa0\x80", false},
        {"an overlong slash", "/tmp/\xc0\xaf", false},
    };
    {
        Settings_Store store(QStringLiteral("ann"));
        int n = 0;
        // Names are P0, P1 and so on in case order, so the read loop below rebuilds the same
        // names.
        for (const auto& c : cases)
            store.write_path(QStringLiteral("P%1").arg(n++), c.bytes);
        ASSERT_TRUE(store.flush());
    }
    const Settings_Store store(QStringLiteral("ann"));
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("P%1").arg(n++);
        const auto bytes = store.read_path_bytes(name);
        // Text cases keep no byte form, so read gives their UTF-8 decoding; every other case comes
        // back from read_path_bytes byte for byte.
        if (c.text) {
            EXPECT_FALSE(bytes.has_value());
            EXPECT_EQ(store.read(name), QString::fromUtf8(c.bytes.c_str()));
        } else {
            ASSERT_TRUE(bytes.has_value());
            EXPECT_EQ(*bytes, c.bytes);
        }
    }
    EXPECT_FALSE(store.read_path_bytes(QStringLiteral("absent")).has_value());
}

TEST(ScriptedUi, RecordsTextsAndAnswersInOrder) {
    Scripted_Ui_Services ui;
    // Two answers are scripted for three questions; q3, asked after both were given, gets No.
    ui.answers = {Answer::Yes, Answer::Cancel};
    Ui().message(Msg_Kind::Error, QStringLiteral("Error: x"));
    EXPECT_EQ(Ui().question(QStringLiteral("q1"), true), Answer::Yes);
    // Cancel is not offered: a box without it answers No.
    EXPECT_EQ(Ui().question(QStringLiteral("q2"), false), Answer::No);
    EXPECT_EQ(Ui().question(QStringLiteral("q3"), true), Answer::No);
    // Messages and questions are recorded together in call order, while count("question") counts
    // only the three questions.
    EXPECT_EQ(ui.texts(), (QStringList{"Error: x", "q1", "q2", "q3"}));
    EXPECT_EQ(ui.count(QStringLiteral("question")), 3);
}
