// The rule for the files the program names and writes on its own, and the writer under it:
// what is there decides (nothing, a file, a read-only file, a folder), the user's word is
// asked once, a file without write permission is never replaced, and any name the file
// system takes can be written.
#include "records/file_io.h"
#include "records/save_rule.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/wait.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using save_rule::Name_State;
using save_rule::Verdict;

namespace {

void put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string repeat(const std::string& s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

// The id of a process that has ended: no process has it now. 0 when none could be made.
pid_t gone_pid() {
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    if (gone < 0) return 0;
    ::waitpid(gone, nullptr, 0);
    return ::kill(gone, 0) != 0 ? gone : 0;
}

} // namespace

// What is there under a name, as the rule sees it; the file's own write bits count whoever
// runs the program (the tests may run as root, who may write anything).
TEST(SaveRule, WhatIsThereUnderAName) {
    Temp_Folder dir;
    put(dir.at("file"), "x");
    put(dir.at("locked"), "x");
    ::chmod(dir.at("locked").c_str(), 0444);
    ::mkdir(dir.at("folder").c_str(), 0755);
    ASSERT_EQ(::symlink(dir.at("file").c_str(), dir.at("link").c_str()), 0);
    ASSERT_EQ(::symlink(dir.at("none").c_str(), dir.at("dangling").c_str()), 0);
    ASSERT_EQ(::symlink("loop", dir.at("loop").c_str()), 0);
    const struct {
        const char* name;
        Name_State state;
    } cases[] = {
        {"none", Name_State::Free},        {"file", Name_State::Exists},
        {"locked", Name_State::Read_Only}, {"folder", Name_State::Not_A_File},
        {"link", Name_State::Exists},      {"dangling", Name_State::Free},
        {"loop", Name_State::Not_A_File},
    };
    for (const auto& c : cases)
        EXPECT_EQ(save_rule::State_Of(dir.at(c.name)), c.state) << c.name;
}

// One check over all the names a run of saves will write: nothing there, write; a file there,
// ask once naming the first that exists (and the "yes" covers those); a read-only file or a
// folder anywhere, refuse, naming it, whatever else exists.
TEST(SaveRule, TheNamesOfARunOfSavesAreCheckedTogether) {
    Temp_Folder dir;
    put(dir.at("b"), "x");
    put(dir.at("d"), "x");
    put(dir.at("ro"), "x");
    ::chmod(dir.at("ro").c_str(), 0444);
    ::mkdir(dir.at("sub").c_str(), 0755);

    auto names = [&](std::vector<std::string> n) {
        for (auto& s : n)
            s = dir.at(s);
        return n;
    };
    const auto none = save_rule::Check_Names(names({"a", "c"}));
    EXPECT_EQ(none.verdict, Verdict::Write);
    EXPECT_TRUE(none.existing.empty());

    const auto one = save_rule::Check_Names(names({"a", "b", "c"}));
    EXPECT_EQ(one.verdict, Verdict::Ask);
    EXPECT_EQ(one.first, dir.at("b"));
    EXPECT_EQ(one.existing, names({"b"}));
    EXPECT_EQ(one.text, "File " + dir.at("b") + "\nalready exists.\nReplace it?");

    const auto two = save_rule::Check_Names(names({"a", "d", "c", "b"}));
    EXPECT_EQ(two.verdict, Verdict::Ask);
    EXPECT_EQ(two.first, dir.at("d"));
    EXPECT_EQ(two.existing, names({"d", "b"}));
    EXPECT_NE(two.text.find("1 more"), std::string::npos) << two.text;

    const auto locked = save_rule::Check_Names(names({"b", "ro", "c"}));
    EXPECT_EQ(locked.verdict, Verdict::Refuse);
    EXPECT_EQ(locked.first, dir.at("ro"));
    EXPECT_TRUE(locked.existing.empty());
    EXPECT_EQ(locked.text, "Cannot write the file " + dir.at("ro") + ": it is read-only");

    const auto folder = save_rule::Check_Names(names({"sub"}));
    EXPECT_EQ(folder.verdict, Verdict::Refuse);
    EXPECT_EQ(folder.text, "Cannot write the file " + dir.at("sub") + ": it is not a file");
}

// A save that was not asked about by name goes ahead only over nothing, or over a file the
// user agreed to replace that may still be written.
TEST(SaveRule, ASaveNotAskedAboutStopsBeforeAFileThatIsThere) {
    Temp_Folder dir;
    put(dir.at("agreed"), "x");
    put(dir.at("new"), "x");
    const std::vector<std::string> agreed = {dir.at("agreed")};
    EXPECT_FALSE(save_rule::Stop_Before(dir.at("free"), agreed));
    EXPECT_FALSE(save_rule::Stop_Before(dir.at("agreed"), agreed));
    const auto stop = save_rule::Stop_Before(dir.at("new"), agreed);
    ASSERT_TRUE(stop);
    EXPECT_NE(stop->find(dir.at("new")), std::string::npos);
    EXPECT_NE(stop->find("already exists"), std::string::npos);
    ::chmod(dir.at("agreed").c_str(), 0444);
    const auto locked = save_rule::Stop_Before(dir.at("agreed"), agreed);
    ASSERT_TRUE(locked);
    EXPECT_NE(locked->find("read-only"), std::string::npos);
}

// Names are counted in bytes against the file system's limit, 255 on Linux file systems.
TEST(SaveRule, ANameFitsUpToTheFileSystemsLimit) {
    Temp_Folder dir;
    EXPECT_EQ(save_rule::Name_Max(dir.path), 255u);
    EXPECT_TRUE(save_rule::Name_Fits(dir.at(std::string(255, 'a'))));
    EXPECT_FALSE(save_rule::Name_Fits(dir.at(std::string(256, 'a'))));
    EXPECT_TRUE(save_rule::Name_Fits(dir.at(repeat("\xe4\xba\x9c", 85))));  // 255 bytes
    EXPECT_FALSE(save_rule::Name_Fits(dir.at(repeat("\xe4\xba\x9c", 86)))); // 258 bytes
    // A folder that is not there yet: its nearest existing folder is asked.
    EXPECT_TRUE(save_rule::Name_Fits(dir.at("new/sub/") + std::string(200, 'a')));
    EXPECT_FALSE(save_rule::Name_Fits(dir.at("new/")));
}

// The writer takes every name the file system takes: its temporary file has a short name of
// its own, so a name of 250 or 255 bytes is written and nothing else stays in the folder.
TEST(SaveRule, TheWriterWritesAnyNameTheFileSystemTakes) {
    Temp_Folder dir;
    const std::string names[] = {
        std::string(250, 'a'), std::string(255, 'b'),
        repeat("\xe4\xba\x9c", 83) + "x", // 250 bytes of CJK letters in UTF-8
        repeat("\xe4\xba\x9c", 85),       // 255
    };
    for (const std::string& name : names) {
        std::string why;
        EXPECT_TRUE(file_io::replace_file(dir.at(name), "data", 4, why))
            << name.size() << " bytes: " << why;
        EXPECT_EQ(read(dir.at(name)), "data");
        // Written again over itself.
        EXPECT_TRUE(file_io::replace_file(dir.at(name), "more", 4, why)) << why;
        EXPECT_EQ(read(dir.at(name)), "more");
    }
    EXPECT_EQ(dir.Names().size(), 4u);
}

// A file without write permission is refused, never replaced (the rename would replace it
// all the same); nothing else is left in the folder.
TEST(SaveRule, TheWriterNeverReplacesAReadOnlyFile) {
    Temp_Folder dir;
    const std::string path = dir.at("kept.CV0");
    put(path, "old");
    ::chmod(path.c_str(), 0444);
    std::string why;
    EXPECT_FALSE(file_io::replace_file(path, "new", 3, why));
    EXPECT_EQ(why, "the file is read-only");
    EXPECT_EQ(read(path), "old");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"kept.CV0"});
}

// A name that is a symbolic link: the writer writes the file the link names, also when that
// file is not there yet (a link that names nothing), and the link stays a link; links that
// name one another in a loop name no file and are refused with the system's reason. The rule
// sees each name the way the writer writes it.
TEST(SaveRule, ALinkNameWritesTheFileItNamesOrIsRefusedWithTheReason) {
    Temp_Folder dir;
    ::mkdir(dir.at("data").c_str(), 0755);
    put(dir.at("data/there.CV0"), "old");
    ASSERT_EQ(::symlink(dir.at("data/there.CV0").c_str(), dir.at("to_file").c_str()), 0);
    ASSERT_EQ(::symlink(dir.at("data/absent.CV0").c_str(), dir.at("dangling").c_str()), 0);
    // Relative links name their file from their own folder, through a second link.
    ASSERT_EQ(::symlink("data/relative.CV0", dir.at("relative").c_str()), 0);
    ASSERT_EQ(::symlink("relative", dir.at("chain").c_str()), 0);
    ASSERT_EQ(::symlink("no_folder/x.CV0", dir.at("no_folder_link").c_str()), 0);
    ASSERT_EQ(::symlink("loop_b", dir.at("loop_a").c_str()), 0);
    ASSERT_EQ(::symlink("loop_a", dir.at("loop_b").c_str()), 0);

    const struct {
        const char* name;
        Name_State state;
        const char* written; // the file that holds the data afterwards; null: refused
        const char* why;     // the refusal's reason
    } cases[] = {
        {"to_file", Name_State::Exists, "data/there.CV0", nullptr},
        {"dangling", Name_State::Free, "data/absent.CV0", nullptr},
        {"chain", Name_State::Free, "data/relative.CV0", nullptr},
        {"no_folder_link", Name_State::Free, nullptr, "No such file or directory"},
        {"loop_a", Name_State::Not_A_File, nullptr, "Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.at(c.name);
        EXPECT_EQ(save_rule::State_Of(path), c.state);
        EXPECT_EQ(save_rule::Check_Names({path}).verdict,
                  c.state == Name_State::Free     ? Verdict::Write
                  : c.state == Name_State::Exists ? Verdict::Ask
                                                  : Verdict::Refuse);
        std::string why;
        const bool ok = file_io::replace_file(path, "new", 3, why);
        EXPECT_EQ(ok, c.written != nullptr) << why;
        if (c.written) {
            EXPECT_EQ(read(dir.at(c.written)), "new");
        }
        if (c.why) {
            EXPECT_EQ(why, c.why);
        }
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a plain file";
    }
    // Nothing but the files named and the links is left.
    auto names = dir.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"chain", "dangling", "data", "loop_a", "loop_b",
                                               "no_folder_link", "relative", "to_file"}));
}

// The temporary files of a save killed before its rename (".qv<pid>-<n>.tmp", a process that
// no longer runs) go at the next save in that folder; those of a process that runs, this
// process's own and files merely named alike stay.
TEST(SaveRule, AKilledSavesTemporaryFileGoesAtTheNextSaveInItsFolder) {
    Temp_Folder dir;
    const pid_t gone = gone_pid();
    ASSERT_GT(gone, 0);
    const std::string stale = ".qv" + std::to_string(gone) + "-3.tmp";
    const std::string running = ".qv" + std::to_string(::getppid()) + "-1.tmp";
    const std::string own = ".qv" + std::to_string(::getpid()) + "-999999.tmp";
    const std::vector<std::string> kept = {
        running, own, ".qv" + std::to_string(gone) + ".tmp", ".qvx-1.tmp", "run.tmp", "keep.CV0"};
    put(dir.at(stale), std::string(1000, 'd'));
    for (const std::string& name : kept)
        put(dir.at(name), "x");
    // A save in another folder leaves this one alone.
    Temp_Folder other;
    std::string why;
    ASSERT_TRUE(file_io::replace_file(other.at("x.CV0"), "new", 3, why)) << why;
    EXPECT_EQ(read(dir.at(stale)).size(), 1000u);

    ASSERT_TRUE(file_io::replace_file(dir.at("run.CV0"), "new", 3, why)) << why;
    auto names = dir.Names();
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = kept;
    expected.push_back("run.CV0");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

// An ordinary save over a regular file replaces it whole, in one step: whoever had the old
// file open still reads the old bytes, the name holds the new ones, its permission bits stay
// as they were, and nothing else is left in the folder. A save to a new name makes the file
// as any new file is made (the user's umask).
TEST(SaveRule, AnOrdinarySaveReplacesTheFileWholeAndKeepsItsPermissions) {
    Temp_Folder dir;
    for (const mode_t mode : {0600, 0640, 0644, 0664, 0604, 0660, 0700}) {
        SCOPED_TRACE(mode);
        const std::string path = dir.at("run.CV0");
        put(path, "old bytes");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        std::ifstream held(path, std::ios::binary); // opened before the save
        ASSERT_TRUE(held.good());
        std::string why;
        ASSERT_TRUE(file_io::replace_file(path, "new", 3, why)) << why;
        EXPECT_EQ(read(path), "new");
        std::ostringstream old;
        old << held.rdbuf();
        EXPECT_EQ(old.str(), "old bytes") << "the old file was written over in place";
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_NE(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode & 07777, mode);
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"run.CV0"});
        ::unlink(path.c_str());
    }
    // Save As to a new name.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    std::string why;
    ASSERT_TRUE(file_io::replace_file(dir.at("new.CV0"), "made", 4, why)) << why;
    EXPECT_EQ(read(dir.at("new.CV0")), "made");
    struct stat made {};
    ASSERT_EQ(::stat(dir.at("new.CV0").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0666 & ~mask);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"new.CV0"});
}

// What a save leaves of the folder's other entries: only a regular file of this user named
// ".qv<pid>-<n>.tmp" whose process is gone goes. Entries named nearly so, another user's such
// file, and a folder or link of that name stay.
TEST(SaveRule, ASaveKeepsEveryEntryThatIsNotAGoneSavesOwnTemporaryFile) {
    Temp_Folder dir;
    const pid_t gone = gone_pid();
    ASSERT_GT(gone, 0);
    const std::string g = std::to_string(gone);
    const std::vector<std::string> files = {
        ".qvabc.tmp",         ".qv123.tmp",          ".qv" + g + ".tmp",       ".qv" + g + "-.tmp",
        ".qv-" + g + ".tmp",  ".qv" + g + "-1x.tmp", ".qv" + g + "-1.tmp.bak", "qv" + g + "-1.tmp",
        ".qv" + g + "-1.TMP", ".QV" + g + "-1.tmp",  ".qv" + g + "-a-1.tmp"};
    for (const std::string& name : files)
        put(dir.at(name), "x");
    std::vector<std::string> kept = files;
    // A folder and a link of the very name.
    const std::string folder = ".qv" + g + "-7.tmp";
    ASSERT_EQ(::mkdir(dir.at(folder).c_str(), 0755), 0);
    const std::string link = ".qv" + g + "-8.tmp";
    ASSERT_EQ(::symlink(dir.at("run.CV0").c_str(), dir.at(link).c_str()), 0);
    kept.push_back(folder);
    kept.push_back(link);
    // Another user's file of the very name (only where this user may give a file away).
    const std::string other_user = ".qv" + g + "-9.tmp";
    put(dir.at(other_user), "theirs");
    if (::chown(dir.at(other_user).c_str(), 65534, 65534) == 0)
        kept.push_back(other_user);
    else
        ::unlink(dir.at(other_user).c_str());
    // The one that goes.
    put(dir.at(".qv" + g + "-5.tmp"), std::string(100, 'd'));

    std::string why;
    ASSERT_TRUE(file_io::replace_file(dir.at("run.CV0"), "new", 3, why)) << why;
    auto names = dir.Names();
    std::sort(names.begin(), names.end());
    kept.push_back("run.CV0");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(names, kept);
}
