// The link dialog against the link library with a simulated device beneath it: the link
// library's small scriptable unit, or the simulated instrument.
#include "instrument/TLX_LinkF.h"

#include "api.h"
#include "instrument/instrument_settings.h"
#include "records/app_globals.h"
#include "records/golb_var.h"
#include "records/platform_paths.h"
#include "sim_device.h"
#include "sim_instrument.h"
#include "support/Scripted_Ui_Services.h"
#include "transport.h"
#include "tunvex.h"
#include "workspace/App_Forms.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TMainForm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <thread>
#include <unistd.h>

using instrument::Instr;
using tunvex::Message;

namespace {

// The link dialog with the other forms it touches replaced by records of what it did.
class Recording_Link : public TLX_LinkF {
public:
    // Keyed by panel index; a later call for the same index overwrites the earlier text, so tests
    // see only the last text each panel was given.
    std::map<int, QString> panels;
    QString caption;
    QString firmware;
    // Counts calls rather than storing a flag, so a test can tell one opening of the engineering
    // window from two.
    int eng_windows = 0;
    int q5_selected = 0;
    bool animating = false;

protected:
    // Each override records its argument instead of reaching another form, so the dialog can run
    // without a main window.
    void Set_Main_Panel(int index, const QString& text) override { panels[index] = text; }
    void Set_Main_Caption(const QString& text) override { caption = text; }
    void Animate(bool on) override { animating = on; }
    void Set_About_Firmware(const QString& text) override { firmware = text; }
    void Select_Q5_Stand() override { ++q5_selected; }
    void Show_Eng_Window() override { ++eng_windows; }
};

class Link_Dialog : public testing::Test {
protected:
    // The simulated transport is installed before the dialog is built, so every transport the
    // library asks for during the test is this one simulation. The lambda returns the same shared
    // pointer on every call.
    void SetUp() override {
        Reset_Globals();
        instrument::Reset_Instrument_Settings();
        tunvex::reset_library();
        sim = std::make_shared<tunvex::SimTransport>();
        tunvex::set_transport_factory([s = sim] { return s; });
        link = std::make_unique<Recording_Link>();
    }

    // The dialog is destroyed first, while the library and the simulated transport still exist.
    // Only then are the library and factory cleared, in the reverse of SetUp's order.
    void TearDown() override {
        link.reset();
        tunvex::reset_library();
        tunvex::set_transport_factory(nullptr);
        instrument::Reset_Instrument_Settings();
        Reset_Globals();
    }

    // The instrument: it answers the firmware-version request with version 2.15.
    std::shared_ptr<tunvex::SimUnit> add_instrument() {
        auto unit = sim->add_instrument();
        // The 1 matches the {1} message the connection sequence sends before its two relay
        // records.
        unit->set_reply(1, {{1, '5', '1', '2', 0, 0}});
        return unit;
    }

    // Splits the log box on newlines. value(0) yields an empty string when there are no lines.
    // Because the log keeps its newest line first, top() is the last line written.
    QStringList log() const { return link->Memo1->toPlainText().split('\n'); }
    QString top() const { return log().value(0); }

    // Runs sequencer ticks until the timer stops (or a bound is reached).
    void run_sequencer() {
        // Ticks are driven synchronously rather than through the event loop. The bound of 50 ends
        // the loop even if a broken sequencer never stops its timer, leaving the assertions that
        // follow to report the state it reached.
        for (int i = 0; i < 50 && link->Timer1->isActive(); ++i)
            link->Timer1Timer();
    }

    // The messages the instrument received, without the open handshake.
    static std::vector<Message> commands(const tunvex::SimUnit& unit) {
        std::vector<Message> out;
        for (const auto& m : unit.received_messages())
            if (m != Message{12}) out.push_back(m);
        return out;
    }

    // Opens the instrument directly (register and open) without running the sequence.
    std::shared_ptr<tunvex::SimUnit> open_instrument() {
        // The unit must exist before Open_Device so the open finds it.
        auto unit = add_instrument();
        link->Register_Client();
        link->Open_Device();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(link->Instrument_Open());
        return unit;
    }

    // Lives for the whole test; the main-window tests read the boxes shown through ui.texts() and
    // empty it with ui.clear().
    Scripted_Ui_Services ui;
    std::shared_ptr<tunvex::SimTransport> sim;
    std::unique_ptr<Recording_Link> link;
};

// Polls up to 400 times at 5 ms, about 2 s. It returns as soon as any message is queued for the
// client, so a reply that arrives later than the send is waited for, not assumed.
bool wait_for_messages(int16_t client) {
    for (int i = 0; i < 400; ++i) {
        if (LX_inQuery(client) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace

// ---- creation and controls -------------------------------------------------------------

TEST_F(Link_Dialog, StartsIdleWithTheReceiverOnAndTheControlsHidden) {
    EXPECT_EQ(link->windowTitle(), "LX Link Dialog");
    EXPECT_EQ(link->LX_State, -1);
    EXPECT_EQ(link->Dev_ID, -1);
    EXPECT_EQ(Instr().Client_ID, -1);
    EXPECT_EQ(link->Reg_Arg, 64);
    EXPECT_FALSE(link->Timer1->isActive());
    EXPECT_EQ(link->Timer1->interval(), 5);
    EXPECT_TRUE(link->Timer2->isActive());
    EXPECT_EQ(link->Timer2->interval(), 1000);
    EXPECT_FALSE(link->Timer3->isActive());
    EXPECT_TRUE(link->RT_BBtn->isHidden());
    EXPECT_TRUE(link->Label1->isHidden());
    EXPECT_TRUE(link->CB_CommPort->isHidden());
}

TEST_F(Link_Dialog, PortBoxAndSendLogToggle) {
    Instr().PortNumber = 3;
    link->FormShow();
    // The box index is the port number less one: port 3 shows index 2, and choosing index 0 stores
    // port 1.
    EXPECT_EQ(link->CB_CommPort->currentIndex(), 2);
    link->CB_CommPortChange(0);
    EXPECT_EQ(Instr().PortNumber, 1);

    // Each click flips Log_Sends, so two clicks restore it.
    link->Button1->click();
    EXPECT_TRUE(Instr().Log_Sends);
    link->Button1->click();
    EXPECT_FALSE(Instr().Log_Sends);
}

TEST_F(Link_Dialog, OnlyCtrlAltShiftInTheLogOpensTheEngineeringWindow) {
    auto press = [&](Qt::KeyboardModifiers mods) {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_E, mods);
        QApplication::sendEvent(link->Memo1, &event);
    };
    // Only the exact Ctrl+Alt+Shift set opens the window. Two-modifier sets fail, and adding Meta
    // fails too. Adding the keypad flag does not prevent it, so the count reaches 2.
    press(Qt::ControlModifier | Qt::ShiftModifier);
    press(Qt::ControlModifier | Qt::AltModifier);
    press(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    EXPECT_EQ(link->eng_windows, 0);
    press(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(link->eng_windows, 1);
    press(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::KeypadModifier);
    EXPECT_EQ(link->eng_windows, 2);
}

TEST_F(Link_Dialog, LogKeepsNewestFirstCutBackTo25BeforeEachNewLine) {
    // 25 lines fill the log without trimming.
    for (int i = 1; i <= 25; ++i)
        link->Add_Log_Line(QString::number(i));
    EXPECT_EQ(log().size(), 25);
    // The log is cut back to 25 before each insert. The 26th line therefore leaves 26 lines, with
    // "1" still last.
    link->Add_Log_Line(QStringLiteral("26"));
    ASSERT_EQ(log().size(), 26);
    EXPECT_EQ(log().front(), "26");
    EXPECT_EQ(log().back(), "1");
    // Inserting 27 first trims to 25, dropping "1", then adds "27". The size stays 26 and "2"
    // becomes the oldest line.
    link->Add_Log_Line(QStringLiteral("27"));
    ASSERT_EQ(log().size(), 26);
    EXPECT_EQ(log().front(), "27");
    EXPECT_EQ(log()[1], "26");
    EXPECT_EQ(log().back(), "2");
}

TEST_F(Link_Dialog, LinkStatusTexts) {
    struct Case {
        int16_t stand;
        int16_t hcb9;
        const char* text;
    };
    // Stand 0, 1 and 2 add their stand name; stand 7 adds none. HCB9 0 reads Off and 1 reads ON.
    for (const Case& c : {Case{0, 0, "USB, Q5, HCB9-Off"}, Case{1, 1, "USB, QDME_SMDE, HCB9-ON"},
                          Case{2, 0, "USB, RDE9, HCB9-Off"}, Case{7, 1, "USB, HCB9-ON"}}) {
        Instr().Cell_Stand_Type = c.stand;
        G().HCB9_Setting = c.hcb9;
        link->Show_Link_Status(2);
        EXPECT_EQ(link->panels[2], c.text);
    }
    // Status 1 and status 3 both write the bare "USB", replacing the longer text written for
    // status 2.
    link->Show_Link_Status(1);
    EXPECT_EQ(link->panels[2], "USB");
    link->Show_Link_Status(3);
    EXPECT_EQ(link->panels[2], "USB");
}

// ---- the connection sequence -----------------------------------------------------------

TEST_F(Link_Dialog, WithoutAnInstrumentTheSequenceEndsInDemoWithRetry) {
    bool closed = false;
    // The callback runs when the dialog hands control back: on its reject here, or after a
    // successful sequence in the retry test.
    link->Start_Connection([&] { closed = true; });
    EXPECT_TRUE(link->isVisible());
    EXPECT_TRUE(link->isModal());
    run_sequencer();

    EXPECT_EQ(link->LX_State, -1);
    // LX_State -1 with the sequencer stopped is the failed end; only the Retry button restarts it.
    EXPECT_FALSE(link->Timer1->isActive()); // waits for Retry without ticking
    EXPECT_FALSE(link->RT_BBtn->isHidden());
    EXPECT_EQ(top(), ">> Cannot initialize Quorvel");
    // Read top down, the log goes back in time: banner first, then the client line, then the
    // failure.
    EXPECT_EQ(log().value(1), "* Client ID 1 - Travhub Ver. 1.03");
    EXPECT_EQ(log().value(2), "Orvo Quorvel-EC - Ver. 2.12.76_USB, Please wait");
    EXPECT_EQ(link->panels[1], ">> Cannot initialize Quorvel");
    EXPECT_EQ(link->panels[2], "DEMO");
    EXPECT_EQ(link->About_CommVer, "Orvo Travhub Ver. 1.03");
    EXPECT_FALSE(link->Instrument_Open());
    EXPECT_TRUE(link->isVisible());
    EXPECT_FALSE(closed);

    // Closing the dialog hands control back to the main window.
    link->reject();
    EXPECT_TRUE(closed);
}

TEST_F(Link_Dialog, RetryOpensTheInstrumentOnceItIsThereAndTheSequenceCompletes) {
    bool closed = false;
    link->Start_Connection([&] { closed = true; });
    run_sequencer();
    ASSERT_EQ(link->LX_State, -1);

    auto unit = add_instrument();
    link->RT_BBtn->click();
    EXPECT_TRUE(link->RT_BBtn->isHidden());
    // Client 1 is still registered from the first attempt, so Retry skips registration (state 1)
    // and starts at the opening (state 2).
    EXPECT_EQ(link->LX_State, 2); // registered already: straight to the opening
    EXPECT_TRUE(link->Timer1->isActive());
    run_sequencer();

    EXPECT_EQ(link->LX_State, TLX_LinkF::State_Idle);
    EXPECT_TRUE(link->Instrument_Open());
    EXPECT_TRUE(closed);
    EXPECT_FALSE(link->isVisible());
    EXPECT_FALSE(link->animating);
    EXPECT_EQ(link->q5_selected, 1);
    EXPECT_EQ(link->caption, "Orvo Quorvel-EC - Ver. 2.12.76_USB");
    EXPECT_EQ(link->panels[1], "Orvo Quorvel - EC - OK");
    EXPECT_EQ(link->panels[2], "USB");
    EXPECT_EQ(top(), "Orvo Quorvel - EC - OK");
    EXPECT_EQ(log().value(1), "* Cell is OFF");
    EXPECT_EQ(log().value(2), "* Quorvel - connected and initialized");
    // The firmware request comes first, then the two relay records, each ending in 0.
    EXPECT_EQ(commands(*unit), (std::vector<Message>{{1}, {48, 49, 68, 0}, {48, 49, 72, 0}}));
    EXPECT_EQ(LX_outQuery(1), 1); // the firmware request asked for a reply

    // The firmware version comes back through the receiver.
    ASSERT_TRUE(wait_for_messages(Instr().Client_ID));
    // Drains the receiver by calling its tick directly instead of waiting for the 1000 ms timer.
    link->Timer2Timer();
    EXPECT_EQ(top(), "Firmware Ver. 2.15");
    EXPECT_EQ(link->firmware, "Firmware Ver. 2.15");
    EXPECT_EQ(link->panels[1], "Firmware Ver. 2.15");
    EXPECT_EQ(LX_inQuery(Instr().Client_ID), 0);
}

TEST_F(Link_Dialog, ConnectsToTheSimulatedInstrument) {
    // The manual clock means the simulated instrument only advances when the test drives it. After
    // install, the link talks to it instead of the scriptable unit.
    auto instrument = std::make_shared<sim::Instrument>(sim::ClockMode::Manual);
    sim::install(instrument);
    bool closed = false;
    link->Start_Connection([&] { closed = true; });
    run_sequencer();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(link->Instrument_Open());
    EXPECT_EQ(link->panels[1], "Orvo Quorvel - EC - OK");

    ASSERT_TRUE(instrument->wait_until_delivered(std::chrono::seconds(2)));
    ASSERT_TRUE(wait_for_messages(Instr().Client_ID));
    link->Timer2Timer();
    EXPECT_EQ(top(), "Firmware Ver. 2.15");

    // The instrument understood every record: the cell is off, the relays set.
    EXPECT_TRUE(instrument->protocol_errors().empty());
    std::vector<sim::Record> received;
    for (const auto& r : instrument->received())
        if (r.code != 12) received.push_back(r); // the open handshake
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].code, 1);
    EXPECT_EQ(received[1].bytes, (std::vector<uint8_t>{49, 68, 0}));
    EXPECT_EQ(received[2].bytes, (std::vector<uint8_t>{49, 72, 0}));
    EXPECT_EQ(instrument->state().relays, 0);
    // Closed while the instrument is still installed, so the close reaches it before uninstall
    // removes it.
    link->Close_Instrument();
    sim::uninstall();
}

TEST_F(Link_Dialog, RetryAfterAFailedRegistrationRegistersAgain) {
    int other_window = 0;
    // Taking client 1 first makes the dialog's own registration fail.
    ASSERT_EQ(LX_register(&other_window, 64), 1); // someone else holds the registration
    link->Start_Connection({});
    run_sequencer();
    EXPECT_EQ(top(), "Error: LX_register");
    EXPECT_EQ(link->panels[1], "Error: LX_register");
    EXPECT_EQ(link->About_CommVer, "Error: LX_register");
    EXPECT_EQ(Instr().Client_ID, -1);
    EXPECT_EQ(link->LX_State, -1);
    EXPECT_FALSE(link->RT_BBtn->isHidden());
    EXPECT_FALSE(link->Timer1->isActive());

    // Freeing client 1 lets the retry register again; since no client is held, Retry restarts at
    // state 1 rather than 2.
    LX_deregister(1, 0);
    add_instrument();
    link->RT_BBtnClick();
    EXPECT_EQ(link->LX_State, 1);
    run_sequencer();
    EXPECT_EQ(Instr().Client_ID, 1);
    EXPECT_TRUE(link->Instrument_Open());
    EXPECT_EQ(link->LX_State, TLX_LinkF::State_Idle);
}

TEST_F(Link_Dialog, AFailedFirmwareRequestStopsWithoutRetry) {
    auto unit = add_instrument();
    link->Start_Connection({});
    // Three ticks leave the sequence at state 3, the firmware request, before the unit starts
    // refusing writes.
    for (int i = 0; i < 3; ++i)
        link->Timer1Timer(); // banner, registration, opening
    ASSERT_EQ(link->LX_State, 3);
    unit->set_write_fault(tunvex::SimUnit::WriteFault::Refuse);
    run_sequencer();
    // A failed firmware request ends in the idle state with Retry hidden and the dialog left open
    // for the user to read.
    EXPECT_EQ(link->LX_State, TLX_LinkF::State_Idle);
    EXPECT_EQ(top(), "ERROR : Send_File : FW_Ver_N");
    EXPECT_EQ(log().value(1), "LX_Error: Can't send file FW_Ver_N");
    EXPECT_EQ(link->panels[1], "ERROR : Send_File : FW_Ver_N - Call Orvo");
    EXPECT_TRUE(link->RT_BBtn->isHidden());
    EXPECT_TRUE(link->isVisible());
}

TEST_F(Link_Dialog, ReconnectRegistersAndOpensAgainNonModally) {
    open_instrument();
    // Reconnect drops both the client and the device, then restarts from state 0 with the dialog
    // shown non-modally.
    link->Reconnect();
    EXPECT_EQ(Instr().Client_ID, -1);
    EXPECT_EQ(link->Dev_ID, -1);
    EXPECT_TRUE(link->isVisible());
    EXPECT_FALSE(link->isModal());
    EXPECT_EQ(link->LX_State, 0);
    run_sequencer();
    EXPECT_TRUE(link->Instrument_Open());
    EXPECT_FALSE(link->isVisible());
}

// ---- sending -----------------------------------------------------------------------------

TEST_F(Link_Dialog, AFailedPostSaysSoKeepsTheCellStateAndTurnsTheSequencerBackOn) {
    // No device is open, so the send must fail. The panel text set here checks that a failure does
    // not overwrite the cell state.
    link->panels[1] = "Cell is ON @ 100 mV";
    Instr().Log_Sends = true;
    EXPECT_FALSE(link->Send_File("Cell_Off_New", false));
    EXPECT_EQ(top(), "LX_Error: Can't send file Cell_Off_New");
    // With Log_Sends on, the ">>Send file" line is written before the error, so it sits second.
    EXPECT_EQ(log().value(1), ">>Send file = Cell_Off_New");
    EXPECT_FALSE(log().contains("* Cell is OFF"));
    EXPECT_EQ(link->panels[1], "Cell is ON @ 100 mV");
    EXPECT_TRUE(link->Timer1->isActive());
}

TEST_F(Link_Dialog, APostedCellRecordTellsTheUser) {
    auto unit = open_instrument();
    // The CellOff test below leaves HCB9_Setting as reset. Compared with it, this record ends in
    // four more bytes: 96, 4, 0, 0.
    G().HCB9_Setting = 1;
    EXPECT_TRUE(link->Send_File("Cell_Off_New", false));
    EXPECT_EQ(top(), "* Cell is OFF");
    EXPECT_EQ(link->panels[1], "Cell is OFF");
    EXPECT_EQ(commands(*unit),
              (std::vector<Message>{{48, 49, 68, 0, 93, 0, 1, 93, 1, 1, 96, 4, 0, 0}}));
    EXPECT_TRUE(link->Timer1->isActive());
    // false asks for no reply, so client 1 has no outstanding replies.
    EXPECT_EQ(LX_outQuery(1), 0); // no reply wanted: the reply table is untouched
}

TEST_F(Link_Dialog, ARecordReadingAMissingWindowIsNotSent) {
    auto unit = open_instrument();
    // Cell_1on is built from the active experiment window; slot -1 means none.
    G().Active_Slot = -1;
    EXPECT_FALSE(link->Send_File("Cell_1on", false));
    EXPECT_EQ(top(), "Error: Cell_1on not sent: no experiment window is active");
    G().Active_Slot = 3; // a free slot: no window either
    EXPECT_FALSE(link->Send_File("Cell_1on", false));
    EXPECT_TRUE(commands(*unit).empty());
    EXPECT_TRUE(link->Timer1->isActive());
}

TEST_F(Link_Dialog, NamesThatAreNotBuiltInAreReadFromTheirCommandFile) {
    auto unit = open_instrument();
    char dir_template[] = "/tmp/quorvel_link_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template;
    // The lower-case spelling is not taken as the built-in Cell_Off_New; it is read as a path. The
    // file's "49 K9 K10 #" and "1 2 #" lines yield the bytes after 48: 49, 9, 10, 1, 2.
    const std::string path = dir + "/cell_off_new"; // a built-in name in other letter case
    {
        std::ofstream out(path);
        out << "1\n2\n3\n4\n5\n6\n7\n48\n49 K9 K10 #\n1 2 #\n";
    }
    EXPECT_TRUE(link->Send_File(path, false));
    EXPECT_EQ(top(), QString::fromStdString(">>" + path));
    EXPECT_EQ(commands(*unit), (std::vector<Message>{{48, 49, 9, 10, 1, 2}}));

    // A file that cannot be read: nothing posted, the reason logged, the sequencer back on.
    {
        std::ofstream out(path);
        out << "1\n2\n3\n4\n5\n6\n7\n48\n49 K201 #\n";
    }
    // The sequencer is stopped before each failing send, so isActive afterwards proves Send_File
    // restarted it.
    link->Timer1->stop();
    EXPECT_FALSE(link->Send_File(path, false));
    EXPECT_NE(top().indexOf("slot 201 is outside 1..200"), -1) << top().toStdString();
    EXPECT_TRUE(link->Timer1->isActive());
    link->Timer1->stop();
    EXPECT_FALSE(link->Send_File(dir + "/Missing", false));
    EXPECT_NE(top().indexOf("cannot be opened"), -1) << top().toStdString();
    EXPECT_TRUE(link->Timer1->isActive());
    // Neither failure posted anything; only the first file's message reached the unit.
    EXPECT_EQ(commands(*unit).size(), 1u);

    std::remove(path.c_str());
    rmdir(dir.c_str());
}

// ---- with the main window ----------------------------------------------------------------------

class Link_With_Main_Window : public Link_Dialog {
protected:
    void SetUp() override {
        Link_Dialog::SetUp();
        // TearDown changes back to this folder, so a folder the forms switch to does not carry
        // into later tests.
        start_folder = platform::Current_Folder();
        Create_App_Forms();
        main = Forms().MainForm;
        ASSERT_NE(Forms().LX_LinkF, nullptr);
    }
    void TearDown() override {
        Destroy_App_Forms();
        // Runs pending deleteLater calls so the forms are gone before the library is reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (::chdir(start_folder.c_str()) != 0) ADD_FAILURE() << "cannot go back";
        Link_Dialog::TearDown();
    }
    // The dialog the application forms created, not the fixture's Recording_Link, so its panel and
    // caption calls reach the real main window.
    TLX_LinkF& form_link() { return *Forms().LX_LinkF; }

    std::string start_folder;
    TMainForm* main = nullptr;
};

TEST_F(Link_With_Main_Window, FirstTickConnectsAndTheToolBarFollowsTheDialog) {
    auto unit = add_instrument();
    // The first main-timer tick opens the dialog modally and disables the toolbar until the
    // sequence ends.
    main->Main_TimerTimer();
    TLX_LinkF& link = form_link();
    EXPECT_TRUE(link.isVisible());
    EXPECT_TRUE(link.isModal());
    EXPECT_FALSE(main->SpeedBar->isEnabled());
    for (int i = 0; i < 50 && link.Timer1->isActive(); ++i)
        link.Timer1Timer();

    EXPECT_FALSE(link.isVisible());
    EXPECT_TRUE(main->SpeedBar->isEnabled());
    EXPECT_TRUE(main->Instrument_Open());
    EXPECT_EQ(main->windowTitle(), "Orvo Quorvel-EC - Ver. 2.12.76_USB");
    EXPECT_EQ(main->Panel(1), "Orvo Quorvel - EC - OK");
    // The last step selects the Q5 stand in the manual I/O dialog, which shows the stand.
    EXPECT_EQ(main->Panel(2), "USB, Q5, HCB9-Off");
}

TEST_F(Link_With_Main_Window, CellOffSendsCellOffNew) {
    auto unit = add_instrument();
    TLX_LinkF& link = form_link();
    link.Register_Client();
    link.Open_Device();
    ASSERT_TRUE(main->Instrument_Open());

    main->CellOff->trigger();
    EXPECT_EQ(commands(*unit), (std::vector<Message>{{48, 49, 68, 0, 93, 0, 1, 93, 1, 1}}));
    EXPECT_EQ(main->Panel(1), "Cell is OFF");
    EXPECT_EQ(main->CellOff->shortcut(), QKeySequence(Qt::Key_F9));
}

// Names the file system knows (a command file named in Cyrillic here) show as typed in the
// link's log, and in what the receiver says when a run's set-up could not send one: the link
// log, the running window's log and panel, and the message box.
TEST_F(Link_With_Main_Window, NamesShowAsTypedInTheLogsPanelsAndBoxes) {
    char dir_template[] = "/tmp/quorvel_link_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const QString name = QString::fromUtf8(dir_template) +
                         QStringLiteral("/\u041a\u043e\u043c\u0430\u043d\u0434\u0430"); // "Команда"
    // encodeName gives the bytes the file system uses for the name, which are what Send_File
    // receives.
    const std::string path = QFile::encodeName(name).toStdString();
    std::ofstream(path) << "1\n2\n3\n4\n5\n6\n7\n48\n49 K9 K10 #\n1 2 #\n";
    auto unit = add_instrument();
    TLX_LinkF& link = form_link();
    link.Register_Client();
    link.Open_Device();
    ASSERT_TRUE(link.Send_File(path, false));
    // (Shown text compared in UTF-8, which the name's bytes are.)
    EXPECT_EQ(link.Memo1->toPlainText().split('\n').value(0).toStdString(), ">>" + path);

    ASSERT_TRUE(main->Create_New(golb::Tech_CV, false, ""));
    TChild_ExpF* w = Exp_Window(G().Active_Slot);
    ASSERT_NE(w, nullptr);
    // Marks the new window as the running one, so End_Failed_Run has a run to end.
    G().Run_Slot = G().Active_Slot;
    G().Run_Active = true;
    // Emptied so texts() holds only the box End_Failed_Run shows.
    ui.clear();
    link.End_Failed_Run(path);
    const std::string said = "Error: Can NOT send \"" + path + "\" to Quorvel - the run is ended";
    EXPECT_EQ(link.Memo1->toPlainText().split('\n').value(0).toStdString(), said);
    // The window's log carries the same text with a "* " prefix.
    EXPECT_TRUE(w->Memo1->toPlainText().split('\n').contains(QString::fromStdString("* " + said)))
        << w->Memo1->toPlainText().toStdString();
    EXPECT_EQ(w->Panel(1).toStdString(), said);
    EXPECT_EQ(ui.texts().join(" | ").toStdString(), said);
    EXPECT_FALSE(G().Run_Active);

    std::remove(path.c_str());
    rmdir(dir_template);
}

// The main window's "ShowSendFiles" item: while it is checked every send is logged.
TEST_F(Link_With_Main_Window, ShowSendFilesLogsEverySendWhileChecked) {
    auto unit = add_instrument();
    TLX_LinkF& link = form_link();
    link.Register_Client();
    link.Open_Device();
    // Found by object name, which differs from its shown text by the trailing 1.
    auto* item = main->menuBar()->findChild<QAction*>(QStringLiteral("ShowSendFiles1"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("ShowSendFiles"));
    EXPECT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());
    auto logged = [&] {
        return link.Memo1->toPlainText().contains(QStringLiteral(">>Send file = Cell_1off"));
    };

    ASSERT_TRUE(link.Send_File("Cell_1off", false));
    EXPECT_FALSE(logged());
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    ASSERT_TRUE(link.Send_File("Cell_1off", false));
    EXPECT_TRUE(logged());
    item->trigger();
    EXPECT_FALSE(item->isChecked());
    // Cleared so a line left by the checked send cannot satisfy the last check.
    link.Memo1->clear();
    ASSERT_TRUE(link.Send_File("Cell_1off", false));
    EXPECT_FALSE(logged());
}

TEST_F(Link_With_Main_Window, ShutdownClosesTheDeviceAndDeregisters) {
    auto unit = add_instrument();
    TLX_LinkF& link = form_link();
    link.Register_Client();
    link.Open_Device();
    Instr().Purge_On = true;
    // Stopping the receiver timer first keeps it from polling while the device is closed.
    main->Stop_Other_Timers();
    EXPECT_FALSE(link.Timer2->isActive());
    main->Close_Instrument();
    // Closing with Purge_On set sends this one record before the device is closed; Purge_On is
    // then cleared.
    EXPECT_EQ(commands(*unit), (std::vector<Message>{{48, 49, 33, 0}}));
    EXPECT_FALSE(Instr().Purge_On);
    EXPECT_FALSE(unit->is_open());
    EXPECT_EQ(link.Dev_ID, -1);
    EXPECT_EQ(Instr().Client_ID, -1);
}
