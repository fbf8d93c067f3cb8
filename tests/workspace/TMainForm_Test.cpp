/*
 * Checks the main form through the Main_Fixture helpers: its menu and tool bar, data-window slots
 * and titles, and settings kept across a restart. The settings cover recent files, port, working
 * folder and browser, including paths that are not ASCII or not UTF-8. Shutdown is driven through
 * FormCloseQuery, which asks about unsaved windows from the highest slot down. Other cases are
 * commands blocked during a run, timer ticks, the hardware updater and the help commands. The last
 * three cases call the hook tables with no forms built, and each hook must return a plain "no"
 * answer. The ui helper records shown messages and hands out scripted answers, while main's calls,
 * started and opened lists record process starts, URL opens and shutdown steps without running
 * them.
 */
#include "Main_Test_Support.h"

#include "instrument/link_notices.h"
#include "records/exp_records.h"
#include "techniques/TGet_Exp_TypeF.h"
#include "workspace/Help_Viewer.h"
#include "workspace/Main_Widgets.h"
#include "workspace/main_hooks.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <fstream>
#include <sys/stat.h>

namespace {

// The refusal text shown when a seventh ordinary data window is asked for.
const QString Six_Windows = QStringLiteral("Only 6 data windows can be open at one time.");

// Returns the File menu entries after PrintSetup1 in order, with separators as "-", which covers
// the recent-file block and Exit. The flag is set after the append, so PrintSetup1 itself is left
// out.
QStringList file_menu_tail(const TMainForm& main) {
    QStringList tail;
    bool after = false;
    for (QAction* a : main.File1->actions()) {
        if (after) tail << (a->isSeparator() ? QStringLiteral("-") : a->text());
        if (a == main.PrintSetup1) after = true;
    }
    return tail;
}

} // namespace

using MainForm = Main_Fixture;

TEST_F(MainForm, MenuItemsCaptionsAndShortcuts) {
    auto* main = make_main();
    struct Item {
        const char* name;
        const char* text;
        QKeySequence key;
    };
    // Each entry gives an action's object name, its caption with the & mnemonic, and its shortcut;
    // empty braces mean no shortcut.
    const Item items[] = {
        {"New1", "&New", Qt::Key_F2},
        {"Open1", "&Open", Qt::Key_F3},
        {"Save1", "&Save", Qt::Key_F4},
        {"asIUPAC1", "as &IUPAC data file ", {}},
        {"asPOLAROGRAPHIC1", "as &POLAROGRAPHIC data file", {}},
        {"TextOut1", "&Convert to Text File", {}},
        {"All1", "&Both (Graph and Notes) ", {}},
        {"Graph1", "&Graph Only", {}},
        {"Notes2", "Save to P&DF ", {}},
        {"PrintSetup1", "P&rint Setup...", {}},
        {"Exit1", "&Exit", {}},
        {"Run1", "&Run", Qt::Key_F5},
        {"CellOff", "Cell &Off", Qt::Key_F9},
        {"SelectNEWExperiment1", "&Select NEW Experiment", {}},
        {"ChangeParameters1", "C&hange Parameters", Qt::Key_F6},
        {"FileSubtraction1", "&File Subtraction", {}},
        {"Notes1", "&Notes", {}},
        {"ManualSettings1", "S&etup / Manual Settings (I/O)", {}},
        {"MeasureEquilibriumPotential1", "Me&asure Equilibrium Potential", {}},
        {"DLECEC1", "&Update Hardware", {}},
        {"ReconnectQuorvel1", "Reconnect &Quorvel", {}},
        {"ShowSendFiles1", "ShowSendFiles", {}},
        {"AutoZoom1", "&Auto Zoom", {}},
        {"ZoomOut1", "&Zoom Out", {}},
        {"ManualZoom1", "&Manual Zoom", {}},
        {"FileOverlay1", "&File Overlay", {}},
        {"N5ptsMPA1", "&5 pts. MPA", {}},
        {"N9ptsMPA1", "&9 pts. MPA", Qt::Key_F7},
        {"IUPAC1", "&IUPAC", {}},
        {"POLAROGRAPHIC1", "POLAROGRAPHIC", {}},
        {"ZeroLine1", "&Zero Line", {}},
        {"FullGrid1", "&Full Grid", {}},
        {"NoGrid1", "&No Grid", {}},
        {"ShowDataPoints1", "&Show Data Points", {}},
        {"CopytoClipBoard1", "C&opy to Clip-Board", {}},
        {"TextInfoRightColoum1", "&Text Info (Right Column)", {}},
        {"SelectColorsandFonts1", "&Select Colors and Fonts", {}},
        {"TileHorizontal1", "Tile &Horizontal", {}},
        {"TileVertical1", "Tile &Vertical", {}},
        {"Cascade1", "&Cascade", {}},
        {"About1", "&About", {}},
        {"HelpOnFiles1", "Help on &Files", {}},
        {"HelpOnLine1", "Help on &Line", {}},
    };
    for (const Item& item : items) {
        // The action is looked up by object name anywhere under the menu bar, so actions inside
        // submenus are found too.
        auto* action = main->menuBar()->findChild<QAction*>(QString::fromLatin1(item.name));
        ASSERT_NE(action, nullptr) << item.name;
        EXPECT_EQ(action->text(), QString::fromLatin1(item.text)) << item.name;
        EXPECT_EQ(action->shortcut(), item.key) << item.name;
    }
    struct Button {
        QToolButton* button;
        const char* hint;
    };
    for (const Button& b : {Button{main->SBtn_New, "New"},
                            {main->SBtn_Open, "Open"},
                            {main->SBtn_Save, "Save"},
                            {main->SB_Print, "Print"},
                            {main->SBGrid, "Grid"},
                            {main->SB_Tile_H, "Tile"},
                            {main->SB_Tile_V, "Tile"},
                            {main->SB_Cascade, "Cascade"},
                            {main->SBPara, "Parameters"}}) {
        EXPECT_EQ(b.button->toolTip(), QString::fromLatin1(b.hint));
        // findChild returns the first match, so equality shows this button is the first child of
        // main with that name.
        EXPECT_EQ(main->findChild<QToolButton*>(b.button->objectName()), b.button);
    }
    EXPECT_EQ(main->RunStopBtn->text(), QStringLiteral("RUN"));
    EXPECT_TRUE(main->COL_LED->isHidden());
    EXPECT_EQ(main->COL_LED->toolTip(), QStringLiteral("Current Overload LED"));
    EXPECT_EQ(main->AButton1->size(), QSize(1, 3));
    // The timer ticks once a second and is already running once the form is built.
    EXPECT_EQ(main->Main_Timer->interval(), 1000);
    EXPECT_TRUE(main->Main_Timer->isActive());
}

TEST_F(MainForm, SixWindowsThenTheRefusalAndTheSpareDoesNotCount) {
    auto* main = make_main();
    // -2 is not a value Make_Spare_Window leaves, so the -1 after the call shows it was written.
    int16_t kept = -2;
    G().New_Tech = golb::Tech_SW;
    // The spare takes slot 6, past the ordinary slots 0–5. It is CV even though New_Tech asks for
    // SW.
    ASSERT_TRUE(main->Make_Spare_Window(QStringLiteral("Overlay .."), kept));
    EXPECT_EQ(kept, -1);
    EXPECT_EQ(window(6)->EXParameters.Tech, golb::Tech_CV); // the spare is always CV
    EXPECT_TRUE(G().Has_Aux_Data(6));
    EXPECT_TRUE(G().Spare_In_Use);
    G().Active_Slot = -1; // as if the overlay had given the slot back

    // Six ordinary windows fill slots 0–5 without any message, because the spare in slot 6 is not
    // counted against the limit.
    for (int n = 0; n < 6; ++n)
        ASSERT_TRUE(main->Create_New(golb::Tech_CV, false, {}));
    EXPECT_EQ(used_slots(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(ui.count(QStringLiteral("message")), 0);

    // The seventh is refused with an Information message. Active_Slot stays on the last window
    // made (5), and no existing window changes technique.
    EXPECT_FALSE(main->Create_New(golb::Tech_CA, false, {}));
    EXPECT_EQ(ui.texts(), QStringList{Six_Windows});
    EXPECT_EQ(ui.shown.back().kind, Msg_Kind::Information);
    EXPECT_EQ(G().Active_Slot, 5);
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ(window(s)->EXParameters.Tech, golb::Tech_CV);
}

TEST_F(MainForm, NewWindowTakesTheFirstFreeSlot) {
    auto* main = make_main();
    for (int n = 0; n < 3; ++n)
        ASSERT_TRUE(main->Create_New(golb::Tech_CA, false, {}));
    // Closing slot 1 leaves a gap between slots 0 and 2.
    close_slot(1);
    EXPECT_EQ(used_slots(), (std::vector<int>{0, 2}));
    // A stray RPM of 77 shows that the new window resets its slot's stand settings.
    G().Stand_Params[1].RPM = 77;

    // The lowest free slot wins (1, not 3). Slot 1 gives file "Test2.CV0" and title "CW2", since
    // the number is the slot plus one.
    ASSERT_TRUE(main->Create_New(golb::Tech_CV, false, {}));
    TChild_ExpF* w = window(1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Slot, 1);
    EXPECT_EQ(G().Active_Slot, 1);
    EXPECT_EQ(w->EXParameters.File_Name, "Test2.CV0");
    EXPECT_EQ(w->windowTitle(), QStringLiteral("CW2 - Test2.CV0"));
    ASSERT_NE(main->Window_Items[1], nullptr);
    // The Window menu item puts & before the number, so the number is the item's mnemonic.
    EXPECT_EQ(main->Window_Items[1]->text(), QStringLiteral("CW&2 - Test2.CV0"));
    // The stand settings reset to their defaults: 1000 RPM, 3 drops, knock on, rotate off.
    EXPECT_EQ(G().Stand_Params[1].RPM, 1000);
    EXPECT_EQ(G().Stand_Params[1].Drops, 3);
    EXPECT_TRUE(G().Stand_Params[1].Knock);
    EXPECT_FALSE(G().Stand_Params[1].Rotate_QT_Exp);

    // A given file name goes into the title as it stands. Slot 3 is the next free slot, so the
    // title starts with "CW4".
    ASSERT_TRUE(main->Create_New(golb::Tech_MCCA, false, "/data/run.1.MCCA0"));
    EXPECT_EQ(window(3)->windowTitle(), QStringLiteral("CW4 - /data/run.1.MCCA0"));
}

TEST_F(MainForm, RecentFilesComeBackNewestWrittenLastWithoutMissingFiles) {
    QTemporaryDir data;
    std::vector<std::string> paths;
    // Six empty files A to F are made, so each path exists when it is read back.
    for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
        const QString path = data.filePath(QString::fromLatin1(name) + QStringLiteral(".CV0"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        paths.push_back(path.toStdString());
    }
    {
        auto* main = make_main();
        // They are added from F to A; each addition goes to the front, so A ends up newest.
        for (auto it = paths.rbegin(); it != paths.rend(); ++it)
            main->Add_Work_Files(*it, 0);
        main->Add_Work_Files(paths[3], 2);        // already listed: neither added nor moved
        ASSERT_EQ(main->Recent.Entries(), paths); // A newest … F
        // The list is saved and the forms destroyed, so the next make_main must read everything
        // back from the settings.
        main->Save_Settings_to_Registry();
        Destroy_App_Forms();
    }
    ASSERT_TRUE(QFile::remove(QString::fromStdString(paths[2]))); // C is gone

    auto* main = make_main();
    // After the restart the order is reversed: F comes first and A last. The missing C is dropped
    // rather than leaving a gap.
    const std::vector<std::string> expected = {paths[5], paths[4], paths[3], paths[1], paths[0]};
    EXPECT_EQ(main->Recent.Entries(), expected);
    QStringList tail = {QStringLiteral("-")};
    for (const auto& p : expected)
        tail << QString::fromStdString(p);
    tail << QStringLiteral("-") << QStringLiteral("&Exit");
    // In the File menu the block sits between separators as full paths, before Exit.
    EXPECT_EQ(file_menu_tail(*main), tail);
}

TEST_F(MainForm, PortNumberOutOfRangeIsUsedUntilShutdownWritesOne) {
    {
        // The settings are written before any form exists: port 7 and a working folder that does
        // not exist.
        Settings_Store s;
        s.write(QStringLiteral("PortNumber"), QStringLiteral("7"));
        s.write(QStringLiteral("WorkingDir"), settings_dir.path() + QStringLiteral("/no/such"));
        ASSERT_TRUE(s.flush());
    }
    auto* main = make_main();
    // The out-of-range port 7 is taken as read at start-up.
    EXPECT_EQ(instrument::Instr().PortNumber, 7);
    // An unusable working folder falls back to the start folder.
    EXPECT_EQ(golb::Folders().WorkingDir, golb::Folders().Start_Folder);
    EXPECT_EQ(platform::Current_Folder(), start_folder);
    // Nothing is written before the shutdown.
    EXPECT_TRUE(Settings_Store().read(QStringLiteral("Glob_Grid_Val")).isNull());

    // can_close starts false, so the true after the call shows FormCloseQuery set it.
    bool can_close = false;
    main->FormCloseQuery(can_close);
    EXPECT_TRUE(can_close);
    // Shutdown puts the port back to 1, both in memory and in the settings.
    EXPECT_EQ(instrument::Instr().PortNumber, 1);
    const Settings_Store s;
    EXPECT_EQ(s.read(QStringLiteral("PortNumber")), QStringLiteral("1"));
    // With no recent files, W_Files0 is written as the placeholder "No_Data_File". The start
    // folder is written as the working folder.
    EXPECT_EQ(s.read(QStringLiteral("Eng_Test")), QStringLiteral("No"));
    EXPECT_EQ(s.read(QStringLiteral("W_Files0")), QStringLiteral("No_Data_File"));
    EXPECT_EQ(s.read(QStringLiteral("WorkingDir")),
              QString::fromStdString(golb::Folders().Start_Folder));
}

TEST_F(MainForm, WorkingFolderFromTheSettingsBecomesCurrent) {
    QTemporaryDir work;
    {
        Settings_Store s;
        s.write(QStringLiteral("WorkingDir"), work.path());
        ASSERT_TRUE(s.flush());
    }
    make_main();
    EXPECT_EQ(golb::Folders().WorkingDir, work.path().toStdString());
    // The current folder is given with a trailing slash; WorkingDir is held without one.
    EXPECT_EQ(platform::Current_Folder(), work.path().toStdString() + "/");
}

// A path in the settings is kept as the name it is, so the file holds "Lösung" as typed; a
// value an earlier build wrote as the bytes' Latin-1 reading still names its folder and file.
TEST_F(MainForm, PathSettingsHoldNamesAsTypedAndEarlierValuesStillRead) {
    QTemporaryDir data;
    // The folder and file names hold characters outside ASCII, ö and ß.
    const QString folder = data.filePath(QStringLiteral("L\u00f6sung"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/Zn-\u00df.CV0");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const auto earlier = [](const QString& name) {
        return QString::fromLatin1(QFile::encodeName(name)); // the bytes read as Latin-1
    };
    // Both passes write fresh settings and start a new main form, then run the same checks.
    for (const bool as_earlier : {false, true}) {
        SCOPED_TRACE(as_earlier ? "written by an earlier build" : "written as typed");
        {
            Settings_Store s;
            s.write(QStringLiteral("WorkingDir"), as_earlier ? earlier(folder) : folder);
            s.write(QStringLiteral("W_Files0"), as_earlier ? earlier(file) : file);
            s.write(QStringLiteral("W_Files_Type0"), QStringLiteral("0"));
            ASSERT_TRUE(s.flush());
        }
        auto* main = make_main();
        // Inside the program the folder and recent entries are held as file-system bytes
        // (encodeName), while the menu shows the decoded name.
        EXPECT_EQ(golb::Folders().WorkingDir, QFile::encodeName(folder).toStdString());
        EXPECT_EQ(main->Recent.Entries(),
                  std::vector<std::string>{QFile::encodeName(file).toStdString()});
        EXPECT_EQ(
            file_menu_tail(*main),
            (QStringList{QStringLiteral("-"), file, QStringLiteral("-"), QStringLiteral("&Exit")}));
        // Saving writes both back as typed, so a value in the earlier form is converted by its
        // first save.
        main->Save_Settings_to_Registry();
        const Settings_Store s;
        EXPECT_EQ(s.read(QStringLiteral("WorkingDir")), folder);
        EXPECT_EQ(s.read(QStringLiteral("W_Files0")), file);
        // Destroying the forms makes the next pass read the settings anew.
        Destroy_App_Forms();
    }
}

// A folder whose name is not valid UTF-8 (here Latin-1 "café" and a lone 0xff byte), the
// program started inside it: the working folder, a recent file in it and the help browser
// keep their bytes across a restart, so the next auto-save still goes there.
TEST_F(MainForm, PathSettingsKeepBytesThatAreNotUtf8AcrossARestart) {
    QTemporaryDir data;
    // The name is built as raw bytes in a std::string, so no QString decoding touches it.
    const std::string folder = QFile::encodeName(data.path()).toStdString() + "/caf\xe9-\xff";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string file = folder + "/run\xff.CV0";
    const std::string browser = folder + "/browser\xfe";
    ASSERT_TRUE(std::ofstream(file).good());
    ASSERT_EQ(::chdir(folder.c_str()), 0);

    auto* main = make_main(); // no settings yet: the working folder is the start folder
    ASSERT_EQ(golb::Folders().WorkingDir, folder);
    main->Add_Work_Files(file, 0);
    golb::Folders().Web_Path = browser;
    main->Save_Settings_to_Registry();
    Destroy_App_Forms();
    // Deferred deletes are run so the destroyed forms are really gone before the restart.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Started again from elsewhere.
    ASSERT_EQ(::chdir(start_folder.c_str()), 0);
    // Reset_Globals clears the folders held in memory, so the checks below can only pass if the
    // values came from the settings.
    Reset_Globals();
    main = make_main();
    EXPECT_EQ(golb::Folders().WorkingDir, folder);
    EXPECT_EQ(platform::Current_Folder(), folder + "/");
    EXPECT_EQ(main->Recent.Entries(), std::vector<std::string>{file});
    EXPECT_EQ(golb::Folders().Web_Path, browser);

    // The INI file holds them in a form a user can read and edit: the valid parts as they
    // are, the other bytes escaped.
    QFile ini(store().file_path());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    EXPECT_TRUE(text.contains("\\xe9-\\xff")) << text.toStdString();
    // No raw byte of that kind may reach the INI text.
    EXPECT_FALSE(text.contains('\xff'));
}

TEST_F(MainForm, ShutdownAsksFromSlotFiveDownAndCancelKeepsTheProgramOpen) {
    auto* main = make_main();
    // Five windows fill slots 0 to 4.
    for (int n = 0; n < 5; ++n)
        ASSERT_TRUE(main->Create_New(golb::Tech_CV, false, {}));
    give_unsaved_data(1);
    give_unsaved_data(4);
    // Answers are used in order: No to the first question, Cancel to the second.
    ui.answers = {Answer::No, Answer::Cancel};

    bool can_close = true;
    // CW5 (slot 4) is asked first and No closes it unsaved. Cancel at CW2 (slot 1) stops the
    // shutdown and leaves can_close false.
    main->FormCloseQuery(can_close);
    EXPECT_FALSE(can_close);
    EXPECT_EQ(ui.texts(),
              (QStringList{QStringLiteral("CW5 - Do you wish to save this data file?"),
                           QStringLiteral("CW2 - Do you wish to save this data file?")}));
    EXPECT_EQ(used_slots(), (std::vector<int>{0, 1, 2, 3})); // the first one asked is closed
    EXPECT_TRUE(G().Close_Refused);
    EXPECT_TRUE(main->Main_Timer->isActive()); // stopped only once every unsaved window closed
    EXPECT_TRUE(main->calls.empty());
    // A refused shutdown writes no settings.
    EXPECT_TRUE(Settings_Store().read(QStringLiteral("PortNumber")).isNull());

    // Asked again, a successful save lets everything close in order.
    ui.clear();
    // save_succeeds makes the save succeed, so Yes saves slot 1 and every window then closes.
    main->save_succeeds = true;
    ui.answers = {Answer::Yes};
    main->FormCloseQuery(can_close);
    EXPECT_TRUE(can_close);
    EXPECT_EQ(main->saved_slots, std::vector<int>{1});
    EXPECT_TRUE(used_slots().empty());
    EXPECT_EQ(G().Active_Slot, -1);
    EXPECT_FALSE(main->Main_Timer->isActive());
    // Shutdown steps are recorded in order, and the port is written only after they run.
    EXPECT_EQ(main->calls, (std::vector<std::string>{"Stop_Other_Timers", "Close_Instrument",
                                                     "Stop_Sequencer"}));
    EXPECT_EQ(Settings_Store().read(QStringLiteral("PortNumber")), QStringLiteral("1"));
}

TEST_F(MainForm, ShutdownWithARunningWindowStillWritesTheSettings) {
    auto* main = make_main();
    ASSERT_TRUE(main->Create_New(golb::Tech_CV, false, {}));
    ASSERT_TRUE(main->Create_New(golb::Tech_CA, false, {}));
    G().Run_Active = true;
    G().Run_Slot = 0; // running, already saved by an auto-save: closed in the second pass

    bool can_close = false;
    // Slot 1 has no unsaved data and closes without a question. Running slot 0 shows the running
    // message and stays open, yet the program may still close.
    main->FormCloseQuery(can_close);
    EXPECT_TRUE(can_close);
    EXPECT_EQ(used_slots(), std::vector<int>{0});
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral(
                              "Expriment is running, Please wait or \"Stop Run\" first")});
    // The device stays as it is, but the settings are not lost.
    EXPECT_EQ(main->calls, (std::vector<std::string>{"Stop_Other_Timers", "Stop_Sequencer"}));
    EXPECT_EQ(Settings_Store().read(QStringLiteral("PortNumber")), QStringLiteral("1"));
}

TEST_F(MainForm, GuardsComeBeforeAnyOtherEffect) {
    auto* main = make_main();
    QDialog cv_dialog;
    cv_dialog.setObjectName(QStringLiteral("CV_ParaF"));
    int filled = 0, applied = 0;
    Finish_App_Forms(); // the program's own CV dialog first, then this one in its place
    // The counters record each call of the dialog's fill and apply actions.
    Register_Technique_Dialog(golb::Tech_CV,
                              {&cv_dialog, [&] { ++filled; }, [&] { ++applied; }, {}});
    auto* tree = Forms().Get_Exp_TypeF.get();

    tree->show();
    // With no window, ChangeParameters does nothing: the tree stays up and no modal dialog opens.
    main->ChangeParameters1Click(); // no window
    EXPECT_TRUE(tree->isVisible());
    EXPECT_EQ(ui.count(QStringLiteral("modal")), 0);

    // With true, Create_New opens the CV dialog at once: the tree is hidden, fill and apply each
    // run once, and one modal is shown.
    ASSERT_TRUE(main->Create_New(golb::Tech_CV, true, {}));
    EXPECT_FALSE(tree->isVisible());
    EXPECT_EQ(filled, 1);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(ui.count(QStringLiteral("modal")), 1);

    tree->show();
    // While slot 0 is running, none of these four commands acts. No dialog opens, the log stays on
    // and Sign stays 1.
    G().Run_Active = true;
    G().Run_Slot = 0;
    main->ChangeParameters1Click();
    main->TextInfoRightColoum1Click();
    main->NoGrid1Click();
    main->IUPAC1Click();
    EXPECT_TRUE(tree->isVisible());
    EXPECT_EQ(ui.count(QStringLiteral("modal")), 1);
    EXPECT_TRUE(window(0)->Show_Log);
    EXPECT_EQ(window(0)->EXParameters.Sign, 1);

    G().Run_Active = false;
    // An auto-save series armed by Run Options' Apply, with no run in hand, blocks nothing.
    window(0)->BetweenExp.Series_Armed = true;
    main->ChangeParameters1Click();
    EXPECT_FALSE(tree->isVisible());
    window(0)->BetweenExp.Series_Armed = false;
    EXPECT_EQ(ui.count(QStringLiteral("modal")), 2);
    // The modal is recorded under the dialog's object name, which shows the registered dialog was
    // the one opened.
    EXPECT_EQ(ui.shown.back().text, QStringLiteral("CV_ParaF"));
}

TEST_F(MainForm, DisplayTypeGridAndLogCommandsActOnTheActiveWindow) {
    auto* main = make_main();
    ASSERT_TRUE(main->Create_New(golb::Tech_CV, false, {}));
    TChild_ExpF* w = window(0);
    ASSERT_EQ(w->EXParameters.Sign, 1);
    // A new CV window starts with Sign 1 and X_Min 800.
    ASSERT_EQ(w->X_Min, 800);
    // IUPAC flips Sign to -1, turns the axis to run from 0 to 800, and names the mode in panel 2.
    main->IUPAC1Click();
    EXPECT_EQ(w->EXParameters.Sign, -1);
    EXPECT_EQ(w->X_Min, 0);
    EXPECT_EQ(w->X_Max, 800);
    EXPECT_EQ(w->Panel(2), QStringLiteral("IUPAC"));
    main->IUPAC1Click(); // already IUPAC: the axis is not turned again
    EXPECT_EQ(w->X_Min, 0);

    // Zero Line sets grid mode 2 both in the window and in the global default.
    main->ZeroLine1Click();
    EXPECT_EQ(w->Grid_Mode, 2);
    EXPECT_EQ(G().Glob_Grid_Val, 2);
    // From mode 2 the grid button goes back to 0.
    main->SBGridClick();
    EXPECT_EQ(w->Grid_Mode, 0);

    // The log toggle on the main form hides Memo1. The window's own menu command turns it back on.
    main->TextInfoRightColoum1Click();
    EXPECT_FALSE(w->Show_Log);
    EXPECT_TRUE(w->Memo1->isHidden());
    w->TextInfoRightColumn1Click();
    EXPECT_TRUE(w->Show_Log);
    EXPECT_FALSE(w->Memo1->isHidden());
}

TEST_F(MainForm, FirstTickStartsTheLinkOnceAndTheAnimationFollowsTheRun) {
    auto* main = make_main();
    // The speed bar stays disabled until the first tick.
    EXPECT_FALSE(main->SpeedBar->isEnabled());
    // The first tick starts the link once, enables the speed bar and fills panel 0; a second tick
    // does not start the link again.
    main->Main_TimerTimer();
    EXPECT_EQ(main->link_starts, 1);
    EXPECT_TRUE(main->SpeedBar->isEnabled());
    EXPECT_FALSE(main->Panel(0).isEmpty());
    EXPECT_FALSE(main->ORV_Animate_E->playing());
    EXPECT_EQ(main->RunStopBtn->toolTip(), QStringLiteral("Start Run"));

    G().Run_Active = true;
    // A tooltip set by hand shows the tick leaves RunStopBtn's tooltip alone during a run.
    main->RunStopBtn->setToolTip(QStringLiteral("Stop Run CW1"));
    main->Main_TimerTimer();
    EXPECT_EQ(main->link_starts, 1);
    // The animation plays only while Run_Active is set, and the next tick after it clears stops
    // it.
    EXPECT_TRUE(main->ORV_Animate_E->playing());
    EXPECT_EQ(main->RunStopBtn->toolTip(), QStringLiteral("Stop Run CW1"));
    G().Run_Active = false;
    main->Main_TimerTimer();
    EXPECT_FALSE(main->ORV_Animate_E->playing());
}

TEST_F(MainForm, UpdateHardwareNeedsAnOpenInstrumentAndTheUpdater) {
    auto* main = make_main();
    // With no open instrument the command shows nothing at all.
    main->DLECEC1Click();
    EXPECT_TRUE(ui.shown.empty());

    main->instrument_open = true;
    // The updater is looked for beside the program: a folder of the test's own.
    QTemporaryDir program_folder;
    const QString old_current = QDir::currentPath();
    platform::Set_Program_Folder(program_folder.path().toStdString());
    // The updater is looked for under this name in the program folder.
    const std::string updater = platform::Program_Folder() + "Firmlift";
    ASSERT_FALSE(platform::File_Exists(updater));
    main->DLECEC1Click();
    EXPECT_EQ(ui.texts(),
              QStringList{
                  QStringLiteral("Can not find \"%1\" file").arg(QString::fromStdString(updater))});
    // The command moves the current folder to the program folder even when the updater is missing.
    EXPECT_EQ(platform::Current_Folder(), platform::Program_Folder());
    EXPECT_TRUE(main->started.empty());

    // A file that cannot be run is not the updater.
    {
        QFile f(QString::fromStdString(updater));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ui.clear();
    main->DLECEC1Click();
    EXPECT_EQ(ui.count(QStringLiteral("message")), 1);
    EXPECT_TRUE(main->started.empty());

    // With the updater present, a window that refuses to close keeps the program running.
    ASSERT_TRUE(QFile::setPermissions(QString::fromStdString(updater),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // An unsaved window whose question gets Cancel stops the update before anything starts.
    ASSERT_TRUE(main->Create_New(golb::Tech_CV, false, {}));
    give_unsaved_data(0);
    ui.clear();
    ui.answers = {Answer::Cancel};
    main->DLECEC1Click();
    EXPECT_TRUE(main->started.empty());
    EXPECT_EQ(used_slots(), std::vector<int>{0});

    // An updater that does not start is reported; the shut-down program ends all the same.
    ui.answers = {Answer::No};
    ui.clear();
    main->start_result = false;
    main->DLECEC1Click();
    QFile::remove(QString::fromStdString(updater));
    ASSERT_EQ(main->started.size(), 1u);
    EXPECT_EQ(main->started[0].first, QString::fromStdString(updater));
    // The updater is started with no arguments.
    EXPECT_TRUE(main->started[0].second.isEmpty());
    EXPECT_TRUE(ui.texts().contains(
        QStringLiteral("Can not start \"%1\"").arg(QString::fromStdString(updater))));
    // Program and current folders are put back so later cases see the usual folders.
    platform::Set_Program_Folder({});
    QDir::setCurrent(old_current);
}

TEST_F(MainForm, HelpOnLineOpensTheWebPageWithoutAskingForABrowser) {
    auto* main = make_main();
    main->HelpOnLine1Click();
    ASSERT_EQ(main->opened.size(), 1u);
    // The product page goes to the desktop's URL handler, with no question, no file dialog and no
    // process start.
    EXPECT_EQ(main->opened[0], QUrl(QString::fromLatin1(TMainForm::Product_Web_Page)));
    EXPECT_TRUE(ui.texts().isEmpty());
    EXPECT_TRUE(ui.file_requests.empty());
    EXPECT_TRUE(main->started.empty());
}

TEST_F(MainForm, HelpAsksForABrowserOnlyWhenNothingOpensThePage) {
    auto* main = make_main();
    main->open_result = false; // no desktop handler for web pages
    // The stored browser path does not exist.
    golb::Folders().Web_Path = "/no/such/browser";
    // With neither handler nor browser, the message is shown twice and a file dialog opens in
    // /usr/bin. That dialog is cancelled, since ui.files is empty, so Web_Path is cleared.
    main->HelpOnLine1Click();
    EXPECT_EQ(ui.texts(), (QStringList{QStringLiteral("Please select your Web Browser"),
                                       QStringLiteral("Please select your Web Browser")}));
    ASSERT_EQ(ui.file_requests.size(), 1u);
    EXPECT_EQ(ui.file_requests[0].folder, QStringLiteral("/usr/bin"));
    EXPECT_TRUE(golb::Folders().Web_Path.empty());
    EXPECT_TRUE(main->started.empty());

    QTemporaryDir dir;
    const QString browser = dir.filePath(QStringLiteral("my browser"));
    {
        QFile f(browser);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // ui.files supplies the file dialog's answer, and the chosen path is kept in Web_Path.
    ui.files = {browser};
    main->HelpOnLine1Click();
    EXPECT_EQ(golb::Folders().Web_Path, browser.toStdString());
    // A browser the user chose is used from then on, without asking again.
    main->open_result = true;
    main->opened.clear();
    main->HelpOnLine1Click();
    // Still two dialog requests: the third click asks nothing. Both started entries run the
    // browser with the page URL as the only argument, even with open_result true.
    EXPECT_EQ(ui.file_requests.size(), 2u);
    EXPECT_TRUE(main->opened.empty());
    ASSERT_EQ(main->started.size(), 2u);
    for (const auto& start : main->started) {
        EXPECT_EQ(start.first, browser);
        EXPECT_EQ(start.second, QStringList{QString::fromLatin1(TMainForm::Product_Web_Page)});
    }
}

TEST_F(MainForm, HelpOnFilesShowsTheProgramsOwnPage) {
    auto* main = make_main();
    QTemporaryDir folder;
    // The program folder is given with its trailing slash. The page is looked for at
    // html/index.html under it.
    platform::Set_Program_Folder(folder.path().toStdString() + "/");
    main->HelpOnFiles1Click();
    EXPECT_EQ(ui.texts(),
              QStringList{QStringLiteral("Can not find the help page \"%1\"")
                              .arg(folder.filePath(QStringLiteral("html/index.html")))});
    // If the page is missing, no help window is made.
    EXPECT_EQ(main->Help_Window(), nullptr);

    ui.clear();
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("html")));
    {
        QFile page(folder.filePath(QStringLiteral("html/index.html")));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html><body><h2>Files</h2><p><a href=\"https://example.org/x\">web</a></p>"
                   "</body></html>");
    }
    // Once the page exists, it is shown in the program's own help window: no message, no file
    // dialog, no process started.
    main->HelpOnFiles1Click();
    platform::Set_Program_Folder({});
    EXPECT_TRUE(ui.texts().isEmpty());
    EXPECT_TRUE(ui.file_requests.empty());
    EXPECT_TRUE(main->started.empty());
    ASSERT_NE(main->Help_Window(), nullptr);
    EXPECT_TRUE(main->Help_Window()->isVisible());
    EXPECT_TRUE(main->Help_Window()->Browser->toPlainText().startsWith(QStringLiteral("Files")));
    // A web link on the page goes to the desktop.
    emit main->Help_Window()->Browser->anchorClicked(QUrl(QStringLiteral("https://example.org/x")));
    ASSERT_EQ(main->opened.size(), 1u);
    EXPECT_EQ(main->opened[0], QUrl(QStringLiteral("https://example.org/x")));
    // Hidden so the window is not left visible after this case.
    main->Help_Window()->hide();
}

TEST_F(MainForm, TheBuildShipsTheHelpPageBesideTheProgram) {
    // The program's folder here is the test's: the page is looked for in the build's program
    // folder, where the build copies it.
    const QString page = QStringLiteral(QUORVEL_PROGRAM_DIR "/html/index.html");
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page.toStdString();
    QTextDocument document;
    document.setHtml(QString::fromUtf8(file.readAll()));
    // The shipped page must mention the .CV0 file extension, which shows it is the files help
    // page.
    EXPECT_TRUE(document.toPlainText().contains(QStringLiteral(".CV0")));
}

TEST_F(MainForm, WindowMenuItemActivatesItsWindow) {
    auto* main = make_main();
    ASSERT_TRUE(main->Create_New(golb::Tech_CV, false, {}));
    ASSERT_TRUE(main->Create_New(golb::Tech_LSV, false, {}));
    int refills = 0;
    QDialog cv_dialog;
    Finish_App_Forms(); // the program's own CV dialog first, then this one in its place
    // The counter records each refill of the registered CV dialog.
    Register_Technique_Dialog(golb::Tech_CV, {&cv_dialog, [&] { ++refills; }, {}, {}});
    // The LSV window, made last, is active.
    ASSERT_EQ(G().Active_Slot, 1);
    // Triggering item 0 activates slot 0 and refills the CV dialog once, and the item is left
    // unchecked.
    main->Window_Items[0]->trigger();
    EXPECT_EQ(G().Active_Slot, 0);
    EXPECT_EQ(refills, 1);
    EXPECT_FALSE(main->Window_Items[0]->isChecked());
}

// Without a main window, saving a window through it changes nothing (the window that
// asked keeps its data unsaved and stays where it is), and the Window menu, new windows and
// the peak dialog's state answer "no".
TEST(Form_Hooks, WithoutTheMainWindowASaveTouchesNeitherTheActiveSlotNorTheVerdict) {
    // No fixture is used here; the hooks are reset so none reaches a main form.
    reset_main_hooks();
    ASSERT_EQ(Forms().MainForm, nullptr);
    Reset_Globals();
    // Known values for Active_Slot and Save_OK let the checks below show the failed save left them
    // alone.
    G().Active_Slot = 2;
    G().Save_OK = true;
    EXPECT_FALSE(main_hooks().save_window(0));
    EXPECT_EQ(G().Active_Slot, 2);
    EXPECT_TRUE(G().Save_OK);
    EXPECT_FALSE(main_hooks().create_new(golb::Tech_CV, false, {}));
    EXPECT_FALSE(main_hooks().remove_window_item(0));
    EXPECT_FALSE(main_hooks().peak_dialog_visible());
    EXPECT_EQ(main_hooks().main_window(), nullptr);
    // These two hooks have no result; they only need to return.
    main_hooks().uncheck_window_items();
    main_hooks().show_window(0);
    // Globals are reset again so the values set here do not reach other cases.
    Reset_Globals();
}

// Without the forms they reach, the link and main-window hooks do nothing and say so: a
// send is not made, the instrument is closed, a save writes nothing, and a connection start
// still ends (the tool bar would otherwise never be enabled).
TEST(Form_Hooks, WithoutTheirFormsDoNothingAndTheConnectionStillEnds) {
    reset_link_hooks();
    reset_main_hooks();
    ASSERT_EQ(Forms().LX_LinkF, nullptr);
    ASSERT_EQ(Forms().MainForm, nullptr);
    EXPECT_FALSE(link_hooks().send_file("Cell_Off_New", false));
    EXPECT_FALSE(link_hooks().instrument_open());
    EXPECT_EQ(link_hooks().about_firmware(), "");
    int closed = 0;
    // Without a link form, start_connection still calls its completion exactly once.
    link_hooks().start_connection([&closed] { ++closed; });
    EXPECT_EQ(closed, 1);
    link_hooks().stop_sequencer();
    link_hooks().close_instrument();
    EXPECT_FALSE(main_hooks().sequence_showing());
    EXPECT_FALSE(main_hooks().save_without_blocking(0, "/nonexistent/file.cv"));
    EXPECT_EQ(main_hooks().window_handle(), nullptr);
    main_hooks().run_stop();
    main_hooks().show_lamp();
}

// The hooks of the data-file commands, the run start and stop, and the link's notices to the
// windows around the instrument: without their forms no window is made, nothing is sent and
// no notice fails.
TEST(Form_Hooks, WindowCommandsAndNoticesWithoutTheirFormsDoNothing) {
    reset_link_hooks();
    reset_main_hooks();
    reset_link_notices();
    ASSERT_EQ(Forms().LX_LinkF, nullptr);
    ASSERT_EQ(Forms().MainForm, nullptr);
    // Kept so the check below shows a refused create_new leaves the active slot alone.
    const int16_t active = G().Active_Slot;
    EXPECT_FALSE(main_hooks().create_new(golb::Tech_CV, false, ""));
    EXPECT_FALSE(main_hooks().can_have_new_window());
    EXPECT_EQ(G().Active_Slot, active);
    main_hooks().add_work_file("/nonexistent/file.CV0", golb::Tech_CV);
    main_hooks().rebuild_window_menu();
    main_hooks().save_dialog();
    main_hooks().change_parameters();
    main_hooks().enable_run_button(false);
    link_hooks().set_state(0);
    link_hooks().choose_state(0);
    link_hooks().drain_input();
    link_hooks().receiver_interval(250);
    // Each notice must return without a form to show it in. please_wait_showing answers false.
    LinkNotices& n = link_notices();
    EXPECT_FALSE(n.please_wait_showing());
    n.show_please_wait(true);
    n.please_wait_text(QStringLiteral("10"));
    n.close_please_wait();
    n.show_eng_window();
    n.eng_list_line(1, 2);
    n.select_q5_stand();
    n.stir_captions(true);
    n.hcb9_unchecked();
    n.sequence_run_ended();
    n.ocp_value(100);
    n.cpe_add_line(1, 2.0);
    n.cpe_close();
    n.run_count(3);
    n.refresh_run_options();
    n.show_between_runs(2);
    n.end_between_runs();
    n.ir_result(IRCParameters{});
}
