// Firmlift's forms against the simulated instrument on its manual clock: the test runs the
// main window's timer ticks itself and moves the instrument's clock, so a whole upgrade,
// with its 27 seconds of waiting, is deterministic and takes no real time.
#include "Firmlift_Forms.h"
#include "TAboutF.h"
#include "TCommPortF.h"
#include "TREF.h"
#include "TUpload_KVSreF.h"
#include "api.h"
#include "link/data_home.h"
#include "records/platform_paths.h"
#include "sim_instrument.h"
#include "support/Scripted_Ui_Services.h"
#include "tunvex.h"
#include "workspace/Main_Widgets.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

using sim::k_second;

namespace {

const char* const Records = "S00600004844521B\n"
                            "S1070000AABBCCDDEA\n"
                            "S1070004AABBCCDDE6\n"
                            "S9030000FC\n";

class Firmlift : public testing::Test {
protected:
    void SetUp() override {
        tunvex::reset_library();
        sim::install(instrument);
        forms = Create_Firmlift_Forms();
        main = forms.Upload_KVSreF.get();
        // The test runs the ticks.
        main->Timer_Driven = false;
        main->Timer1->stop();
        main->Timer2->stop();
    }
    void TearDown() override {
        forms = Firmlift_Forms{};
        sim::uninstall();
        tunvex::reset_library();
    }

    firmlift::Upload_Machine& machine() { return main->machine(); }
    void tick() { main->Timer1Timer(); }
    // Ticks whenever the instrument's answers wait at the link, until done() holds.
    void tick_until(const std::function<bool()>& done) {
        ASSERT_TRUE(eventually([&] {
            if (!done() && LX_inQuery(1) > 0) tick();
            return done();
        }));
    }
    // Ticks of one second each, the instrument's clock moving with them.
    void seconds(int n) {
        for (int i = 0; i < n; ++i) {
            tick();
            instrument->advance(k_second);
        }
    }
    void connect() {
        tick(); // register
        tick(); // open
        tick(); // ask for the version
        tick_until([&] { return machine().Upd_State == 200; });
    }
    QString write(const QString& name, const char* text) {
        const QString path = folder.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    QString log() const { return main->Memo1->toPlainText(); }
    bool logged(const QString& line) const { return log().split('\n').contains(line); }
    bool usable() const {
        return main->menuBar()->isEnabled() && main->SBt_Upgrade_SRE->isEnabled() &&
               main->SBt_Help_File->isEnabled();
    }
    int reprogram_requests() const {
        int n = 0;
        for (const sim::Record& r : instrument->received())
            n += r.kind == sim::RecordKind::Reprogram;
        return n;
    }

    DataHome home{false};
    Scripted_Ui_Services ui;
    QTemporaryDir folder;
    std::shared_ptr<sim::Instrument> instrument =
        std::make_shared<sim::Instrument>(sim::ClockMode::Manual);
    Firmlift_Forms forms;
    TUpload_KVSreF* main = nullptr;
};

} // namespace

TEST_F(Firmlift, AWholeUpgradeOnTheSimulatedInstrument) {
    instrument->set_version_after_reprogram("2.16s");
    instrument->set_reprogram_time(15 * k_second);
    ASSERT_NO_FATAL_FAILURE(connect());
    EXPECT_TRUE(logged(QStringLiteral("* Current Firmware Version #: 2.15s")));
    EXPECT_FALSE(main->ChangeCommPort1->isEnabled());

    ui.files = {write(QStringLiteral("kv.sre"), Records)};
    main->SBt_Upgrade_SREClick();
    ASSERT_EQ(ui.file_requests.size(), 1u);
    EXPECT_EQ(ui.file_requests[0].title, QStringLiteral("Please select *.SRE file"));
    EXPECT_EQ(ui.file_requests[0].file_name, QStringLiteral("*.sre"));
    EXPECT_EQ(ui.file_requests[0].default_suffix, QStringLiteral("sre"));
    EXPECT_EQ(instrument->firmware_lines().size(), 4u);
    EXPECT_FALSE(log().contains(QStringLiteral("Retries")));
    EXPECT_EQ(main->StatusBar1->text(1), QStringLiteral("End of State 4 and went to 5 "));
    EXPECT_FALSE(usable());

    seconds(6); // then the reprogram request: the instrument leaves the bus
    EXPECT_EQ(reprogram_requests(), 1);
    EXPECT_FALSE(instrument->link_present());
    seconds(21); // the link is closed; the instrument is back meanwhile
    EXPECT_EQ(machine().Upd_State, 7);
    EXPECT_TRUE(instrument->link_present());
    tick(); // open again
    tick(); // ask for the new version
    tick_until([&] { return machine().Upd_Version_Check == -1; });
    EXPECT_TRUE(logged(QStringLiteral("* Current Firmware Version #: 2.16s")));
    EXPECT_TRUE(logged(QStringLiteral("Firmware - Upgraded")));
    EXPECT_EQ(main->StatusBar1->text(1), QStringLiteral("END"));
    EXPECT_TRUE(usable());
    EXPECT_EQ(instrument->state().reprograms, 1);
    EXPECT_TRUE(instrument->protocol_errors().empty());
}

// The firmware lines of Records as the instrument keeps them: type and bytes.
std::vector<sim::FirmwareLine> records_lines() {
    return {{0, {0x06, 0x00, 0x00, 0x48, 0x44, 0x52, 0x1B}},
            {1, {0x07, 0x00, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEA}},
            {1, {0x07, 0x00, 0x04, 0xAA, 0xBB, 0xCC, 0xDD, 0xE6}},
            {9, {0x03, 0x00, 0x00, 0xFC}}};
}

bool same_lines(const std::vector<sim::FirmwareLine>& a, const std::vector<sim::FirmwareLine>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].type != b[i].type || a[i].bytes != b[i].bytes) return false;
    return true;
}

// An instrument busy writing its flash does not take the first line's report three times
// (each write fails at once, nothing of it arrives): the line is posted again each time,
// every line arrives once and in order, and the upgrade ends as usual.
TEST_F(Firmlift, AnInstrumentBusyThreeTimesIsUpgradedWithEveryLineOnce) {
    instrument->set_version_after_reprogram("2.16s");
    ASSERT_NO_FATAL_FAILURE(connect());
    instrument->set_upload_fault(sim::UploadFault::Busy, 0, 3);
    ui.files = {write(QStringLiteral("kv.sre"), Records)};
    main->SBt_Upgrade_SREClick();
    EXPECT_TRUE(same_lines(instrument->firmware_lines(), records_lines()));
    EXPECT_TRUE(logged(QStringLiteral("Retries = 3")));
    EXPECT_EQ(machine().Upd_State, 5);
    seconds(6 + 21);
    EXPECT_EQ(reprogram_requests(), 1);
    tick(); // open again
    tick(); // ask for the new version
    tick_until([&] { return machine().Upd_Version_Check == -1; });
    EXPECT_TRUE(logged(QStringLiteral("Firmware - Upgraded")));
    EXPECT_EQ(instrument->state().reprograms, 1);
    EXPECT_TRUE(instrument->protocol_errors().empty());
    EXPECT_TRUE(usable());
}

// The system holds the second line's report 600 ms before the instrument takes it: the
// transfer waits for it (the link says "not yet sent") and goes on; every line arrives
// once, then the reprogram request, then the version comparison.
TEST_F(Firmlift, ALineTheSystemHoldsIsWaitedForAndTheUpgradeGoesOn) {
    instrument->set_version_after_reprogram("2.16s");
    ASSERT_NO_FATAL_FAILURE(connect());
    instrument->set_upload_fault(sim::UploadFault::Stall, 1, 1, std::chrono::milliseconds(600));
    ui.files = {write(QStringLiteral("kv.sre"), Records)};
    main->SBt_Upgrade_SREClick();
    EXPECT_TRUE(logged(QStringLiteral("* Step 1 is completed : (Host/LX)")));
    EXPECT_TRUE(same_lines(instrument->firmware_lines(), records_lines()));
    EXPECT_FALSE(log().contains(QStringLiteral("Retries")));
    seconds(6);
    EXPECT_EQ(reprogram_requests(), 1);
    seconds(21);
    tick(); // open again
    tick(); // ask for the new version
    tick_until([&] { return machine().Upd_Version_Check == -1; });
    EXPECT_TRUE(logged(QStringLiteral("Firmware - Upgraded")));
    EXPECT_TRUE(instrument->protocol_errors().empty());
    EXPECT_TRUE(usable());
}

// The reprogram request stays with the system past the 21 s wait: it is posted once and
// waited for as if it arrived; while the system still holds it the instrument is busy, and
// the updater says so instead of "Can NOT find". Once taken, the instrument reprograms and a
// Reconnect compares the versions.
TEST_F(Firmlift, AReprogramRequestTheSystemStillHoldsMakesTheInstrumentBusyNotMissing) {
    instrument->set_version_after_reprogram("2.16s");
    ASSERT_NO_FATAL_FAILURE(connect());
    ui.files = {write(QStringLiteral("kv.sre"), Records)};
    main->SBt_Upgrade_SREClick();
    ASSERT_EQ(machine().Upd_State, 5);
    instrument->set_write_fault(sim::WriteFault::Stall, 1);
    seconds(6);
    EXPECT_FALSE(log().contains(QStringLiteral("could not be sent")));
    EXPECT_FALSE(usable());
    seconds(21);
    EXPECT_EQ(machine().Upd_State, 7);
    tick(); // open again: the system still holds the request
    EXPECT_TRUE(logged(QStringLiteral(
        ">> The instrument is still taking the last report; try again in a few seconds")));
    EXPECT_FALSE(logged(QStringLiteral(">> Can NOT find Orvo - Quorvel (USB)")));
    instrument->clear_faults(); // the instrument takes it and reprograms itself
    EXPECT_EQ(reprogram_requests(), 1);
    main->Reconnect1Click();
    tick(); // open
    tick(); // ask for the new version
    tick_until([&] { return machine().Upd_Version_Check == -1; });
    EXPECT_TRUE(logged(QStringLiteral("Firmware - Upgraded")));
    EXPECT_EQ(reprogram_requests(), 1);
    EXPECT_EQ(instrument->state().reprograms, 1);
    EXPECT_TRUE(usable());
}

// S1 records of 55 data bytes from `address` on, 55 bytes apart, and an S9 record: each
// line's packet is 62 bytes, its message 63, so it goes out as a full report and a closing
// empty report.
std::string s1_lines(int lines, unsigned address) {
    std::string text;
    char hex[4];
    for (int l = 0; l < lines; ++l, address += 55) {
        std::vector<uint8_t> bytes{58, static_cast<uint8_t>(address >> 8),
                                   static_cast<uint8_t>(address & 0xFF)};
        for (int i = 0; i < 55; ++i)
            bytes.push_back(static_cast<uint8_t>(l * 55 + i));
        unsigned sum = 0;
        std::string line = "S1";
        for (uint8_t b : bytes) {
            std::snprintf(hex, sizeof hex, "%02X", b);
            line += hex;
            sum += b;
        }
        std::snprintf(hex, sizeof hex, "%02X", ~sum & 0xFFu);
        text += line + hex + "\n";
    }
    return text + "S9030000FC\n";
}

// Line 2's closing empty report is refused once: the instrument already has the whole line
// and needs only its end, which the link sends again; the line is not posted a second time.
// Every line arrives once, in order (0x1000, 0x1037, 0x106E, 0x10A5), and the upgrade ends
// as usual.
TEST_F(Firmlift, ALineWhoseEndIsRefusedArrivesOnceAndTheUpgradeGoesOn) {
    instrument->set_version_after_reprogram("2.16s");
    ASSERT_NO_FATAL_FAILURE(connect());
    // Line 1 takes reports 1 and 2, line 2 reports 3 and 4: the fourth is refused once.
    instrument->set_write_fault(sim::WriteFault::Refuse, 1, 3);
    ui.files = {write(QStringLiteral("kv.sre"), s1_lines(4, 0x1000).c_str())};
    main->SBt_Upgrade_SREClick();
    EXPECT_TRUE(logged(QStringLiteral("* Step 1 is completed : (Host/LX)")));
    EXPECT_FALSE(log().contains(QStringLiteral("Retries")));
    const std::vector<sim::FirmwareLine> lines = instrument->firmware_lines();
    ASSERT_EQ(lines.size(), 5u);
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(lines[i].type, 1) << i;
        ASSERT_EQ(lines[i].bytes.size(), 59u) << i;
        EXPECT_EQ(lines[i].bytes[1] * 256 + lines[i].bytes[2], 0x1000 + 55 * static_cast<int>(i))
            << i;
    }
    EXPECT_EQ(lines[4].type, 9);
    seconds(6 + 21);
    EXPECT_EQ(reprogram_requests(), 1);
    tick(); // open again
    tick(); // ask for the new version
    tick_until([&] { return machine().Upd_Version_Check == -1; });
    EXPECT_TRUE(logged(QStringLiteral("Firmware - Upgraded")));
    EXPECT_TRUE(instrument->protocol_errors().empty());
    EXPECT_TRUE(usable());
}

// Another program (Quorvel, say) has the instrument open, then closes it while the system
// still holds its last report: Firmlift's open says the instrument is busy both times, not
// missing, and connects once the report is taken.
TEST_F(Firmlift, AnInstrumentAnotherProgramHoldsIsBusyNotMissing) {
    const QString busy = QStringLiteral(
        ">> The instrument is busy: another program has it open, or it is still taking the last "
        "report written to it; try again in a few seconds");
    auto other = sim::make_transport(instrument);
    std::vector<tunvex::HidDeviceInfo> listed;
    ASSERT_TRUE(other->enumerate(listed));
    ASSERT_EQ(listed.size(), 1u);
    auto theirs = other->open(listed[0].path);
    ASSERT_NE(theirs, nullptr);
    tick(); // register
    tick(); // open
    EXPECT_EQ(log().count(busy), 1);
    // Their last report stays with the system after they close.
    instrument->set_write_fault(sim::WriteFault::Stall, 1);
    std::array<uint8_t, tunvex::k_report_size> version{};
    version[1] = 1;
    version[2] = 1;
    EXPECT_EQ(theirs->write_report(version.data(), 10), tunvex::WriteResult::TimedOut);
    theirs.reset();
    main->Reconnect1Click();
    tick(); // open
    EXPECT_EQ(log().count(busy), 2);
    EXPECT_FALSE(logged(QStringLiteral(">> Can NOT find Orvo - Quorvel (USB)")));
    instrument->clear_faults();
    main->Reconnect1Click();
    tick(); // open
    EXPECT_TRUE(logged(QStringLiteral("* Quorvel - connected and initialized")));
}

// An S3 record of 64 data bytes: its packet takes two reports.
std::string long_record() {
    std::vector<uint8_t> bytes{69, 0x00, 0x01, 0x00, 0x00};
    for (int i = 0; i < 64; ++i)
        bytes.push_back(static_cast<uint8_t>(i));
    unsigned sum = 0;
    std::string line = "S3";
    char hex[4];
    for (uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        line += hex;
        sum += b;
    }
    std::snprintf(hex, sizeof hex, "%02X", ~sum & 0xFFu);
    return line + hex + "\n";
}

// The instrument takes the first report of a two-report line and no more: the line is cut
// there, and the transfer ends. A Reconnect's handshake must not be joined to the cut line
// the instrument still holds: it is ended first, and the instrument answers the handshake.
TEST_F(Firmlift, ACutLineIsNeverJoinedToTheHandshakeOfAReconnect) {
    ASSERT_NO_FATAL_FAILURE(connect());
    const std::string records = long_record() + "S70500000000FA\n";
    instrument->set_write_fault(sim::WriteFault::Refuse, -1, 1);
    ui.files = {write(QStringLiteral("kv.sre"), records.c_str())};
    main->SBt_Upgrade_SREClick();
    EXPECT_TRUE(log().contains(QStringLiteral("ERROR: Can not send SRE file")));
    EXPECT_TRUE(instrument->firmware_lines().empty());
    instrument->clear_faults();
    main->Reconnect1Click();
    tick(); // open
    EXPECT_EQ(log().count(QStringLiteral("* Quorvel - connected and initialized")), 2);
    EXPECT_FALSE(logged(QStringLiteral(">> Can NOT find Orvo - Quorvel (USB)")));
    // The instrument saw the line cut after its first report, and the handshake alone.
    int handshakes = 0;
    for (const sim::Record& r : instrument->received())
        handshakes += r.kind == sim::RecordKind::Handshake;
    EXPECT_EQ(handshakes, 2);
    const auto errors = instrument->protocol_errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message.size(), 63u);
    EXPECT_EQ(errors[0].message[0], 48);
}

TEST_F(Firmlift, ARefusedUploadIsNeverReprogrammed) {
    ASSERT_NO_FATAL_FAILURE(connect());
    instrument->set_upload_fault(sim::UploadFault::Refuse, 1);
    ui.files = {write(QStringLiteral("kv.sre"), Records)};
    main->SBt_Upgrade_SREClick();
    // The refusals come back while the program waits before the reprogram request.
    tick_until([&] { return log().contains(QStringLiteral(">Error # 40")); });
    seconds(30);
    EXPECT_TRUE(logged(QStringLiteral(">Error # 40Firmware line refused")));
    EXPECT_TRUE(log().contains(QStringLiteral("ERROR: The instrument refused the firmware")));
    EXPECT_EQ(reprogram_requests(), 0);
    EXPECT_EQ(machine().Upd_State, 200);
    EXPECT_TRUE(usable());
}

TEST_F(Firmlift, AnUploadBeforeTheLinkIsOpenWaitsForTheConnectionAndALateVersion) {
    instrument->delay_version_reply(3 * k_second);
    ui.files = {write(QStringLiteral("kv.sre"), Records)};
    main->SBt_Upgrade_SREClick();
    EXPECT_FALSE(usable());
    tick(); // register
    tick(); // open
    tick(); // ask for the version, which is late
    tick();
    tick();
    EXPECT_EQ(machine().Upd_State, 8001);
    EXPECT_TRUE(main->Timer1_On);
    instrument->advance(3 * k_second);
    tick_until([&] { return machine().Upd_State == 4; });
    tick(); // the transfer
    EXPECT_EQ(instrument->firmware_lines().size(), 4u);
    EXPECT_EQ(machine().Upd_State, 5);
}

TEST_F(Firmlift, FailedUploadsLeaveTheProgramUsable) {
    ASSERT_NO_FATAL_FAILURE(connect());
    // A missing file, then a damaged one: nothing is sent.
    ui.files = {folder.filePath(QStringLiteral("none.sre")),
                write(QStringLiteral("bad.sre"), "S1070000AABBCCDDEA\nS1070000AABB\n")};
    main->SBt_Upgrade_SREClick();
    EXPECT_TRUE(logged(QStringLiteral("ERROR: Quorvel Firmware file(s) is(are) NOT available")));
    EXPECT_TRUE(usable());
    main->SBt_Upgrade_SREClick();
    EXPECT_TRUE(log().contains(QStringLiteral("ERROR: The firmware file is not valid: line 2")));
    EXPECT_TRUE(usable());
    EXPECT_TRUE(instrument->firmware_lines().empty());

    // With the instrument gone the upload is dropped once the connection fails.
    instrument->vanish();
    main->Reconnect1Click();
    ui.files = {write(QStringLiteral("kv.sre"), Records)};
    main->SBt_Upgrade_SREClick();
    EXPECT_FALSE(usable());
    tick();
    EXPECT_TRUE(logged(QStringLiteral(">> Can NOT find Orvo - Quorvel (USB)")));
    EXPECT_TRUE(logged(
        QStringLiteral("ERROR: No connection to the instrument; the firmware was not sent")));
    EXPECT_TRUE(usable());
    EXPECT_TRUE(instrument->firmware_lines().empty());
}

TEST_F(Firmlift, ClosingDuringTheTransferEndsItFirst) {
    ASSERT_NO_FATAL_FAILURE(connect());
    main->show();
    ui.files = {write(QStringLiteral("kv.sre"), Records)};
    ui.answers = {Answer::Yes};
    // The close request comes while the transfer runs (its polls let the window work).
    QTimer::singleShot(0, main, [this] { main->close(); });
    main->SBt_Upgrade_SREClick();
    EXPECT_TRUE(logged(QStringLiteral("ERROR: The firmware transfer was aborted")));
    EXPECT_LT(instrument->firmware_lines().size(), 4u);
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(machine().Upd_Device, -1);
    EXPECT_EQ(machine().Upd_Client, -1);
    seconds(30);
    EXPECT_EQ(reprogram_requests(), 0);
}

TEST_F(Firmlift, TheCloseQueryAndTheOtherForms) {
    ASSERT_NO_FATAL_FAILURE(connect());
    main->show();
    ui.answers = {Answer::No};
    main->Exit1Click();
    EXPECT_TRUE(main->isVisible());
    EXPECT_GT(machine().Upd_Device, 0);
    EXPECT_EQ(ui.texts().back(), QStringLiteral("Do you wish to exit?"));

    // The port dialog: a port chosen, OK reconnects.
    ui.on_modal = [&](QDialog& dialog) {
        if (auto* port = qobject_cast<TCommPortF*>(&dialog)) {
            EXPECT_EQ(port->windowTitle(), QStringLiteral("Comm - Port"));
            port->ListBox1->setCurrentRow(2);
            port->BitBtn1Click();
        }
        return 1;
    };
    main->ChangeCommPort1Click();
    EXPECT_EQ(machine().Upd_Port, 3);
    EXPECT_EQ(machine().Upd_State, -1);
    tick();
    EXPECT_EQ(machine().Upd_State, 0);

    // The About box shows its banner and opens the help viewer, which shows the page from
    // the program's folder, or keeps what it shows when there is none.
    platform::Set_Program_Folder(folder.path().toStdString());
    write(QStringLiteral("Help_Orvo_Update.html"),
          "<html><body><h2>Firmware help</h2></body></html>");
    QString banner;
    QString help;
    ui.on_modal = [&](QDialog& dialog) {
        if (auto* about = qobject_cast<TAboutF*>(&dialog)) {
            dialog.show();
            banner = about->Panel2->text();
            about->Label1Click();
            dialog.hide();
        } else if (auto* viewer = qobject_cast<TREF*>(&dialog)) {
            dialog.show();
            help = viewer->RichEdit1->toPlainText();
            dialog.hide();
        }
        return 1;
    };
    main->About2Click();
    EXPECT_EQ(banner, QStringLiteral("Update Quorvel: Ver 1.61.70_USB"));
    EXPECT_EQ(help, QStringLiteral("Firmware help"));
    QFile::remove(folder.filePath(QStringLiteral("Help_Orvo_Update.html")));
    help.clear();
    main->SBt_Help_FileClick();
    EXPECT_EQ(help, QStringLiteral("Firmware help"));
    platform::Set_Program_Folder({});

    ui.answers = {Answer::Yes};
    main->Exit1Click();
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(machine().Upd_Device, -1);
    EXPECT_EQ(machine().Upd_Client, -1);
}
