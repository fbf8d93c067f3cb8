// The program's forms against the simulated instrument on its manual clock, for the
// end-to-end tests: the test moves the instrument's clock, waits (briefly, in real time)
// until the link's reader has taken everything the instrument sent, then runs the
// receiver's and the sequencer's ticks itself, so a whole run is deterministic and takes no
// real time.
#pragma once

#include "api.h"
#include "datafiles/File_Commands.h"
#include "datafiles/TECConvertF.h"
#include "datafiles/TOSetopF.h"
#include "datafiles/TOverlayF.h"
#include "instrument/TLX_LinkF.h"
#include "instrument/TSqn_RunF.h"
#include "instrument/command_catalog.h"
#include "instrument/instrument_settings.h"
#include "instrument/list_records.h"
#include "instrument/receiver.h"
#include "instrument/run_start.h"
#include "records/app_globals.h"
#include "records/golb_var.h"
#include "sim_instrument.h"
#include "support/Scripted_Ui_Services.h"
#include "techniques/TCV_ParaF.h"
#include "techniques/TMulRunF.h"
#include "transport.h"
#include "tunvex.h"
#include "workspace/App_Forms.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TMainForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace e2e {

// The link's reader thread reads the instrument's reports, assembles messages and hands them
// over one by one; it reads again only once every message of the batch has been taken. The
// device below lets the test see that moment: while the test holds its lock the reader is
// never half-way through a read, so "nothing left at the instrument, and the reader back in
// its read" means everything sent has been taken, and "nothing left at the instrument, and
// messages waiting" means they are all waiting.

class Watched_Device final : public tunvex::HidDevice {
public:
    // slot: where the transport keeps this device; emptied when the link closes it.
    Watched_Device(std::unique_ptr<tunvex::HidDevice> inner, Watched_Device** slot)
        : inner_(std::move(inner)), slot_(slot) {}
    ~Watched_Device() override {
        if (*slot_ == this) *slot_ = nullptr;
    }

    int set_input_buffers(int count) override { return inner_->set_input_buffers(count); }
    int input_buffers() const override { return inner_->input_buffers(); }
    int read_report(uint8_t* report, int timeout_ms) override {
        return inner_->read_report(report, timeout_ms);
    }
    int read_reports(uint8_t* reports, int max_reports, int timeout_ms) override {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            if (reads_held_) {
                // The system has not handed the reports over yet: nothing arrives.
                if (std::chrono::steady_clock::now() >= deadline) return 0;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            {
                std::lock_guard<std::mutex> hold(lock_);
                in_read_ = true;
                const int n = inner_->read_reports(reports, max_reports, 0);
                if (n != 0) {
                    in_read_ = false;
                    if (n < 0) failed_ = true;
                    return n;
                }
            }
            if (std::chrono::steady_clock::now() >= deadline) return 0;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    tunvex::WriteResult write_report(const uint8_t* report, int timeout_ms) override {
        return inner_->write_report(report, timeout_ms);
    }
    void cancel() override { inner_->cancel(); }

    // While held, the link's reader gets nothing of what the instrument sends: the reports
    // wait at the instrument, in order, and arrive once released (a system that hands a
    // report over late).
    void hold_reads(bool held) { reads_held_ = held; }

    enum class State { Settled, Reading, Held };
    // Settled: everything the instrument has sent has been taken or is waiting to be.
    // Held: messages wait while the instrument holds more; the reader reads on only once
    // they are taken (a period's reports can come in more than one batch when the reader
    // read while the instrument was still sending). Reading: neither yet.
    State state(sim::Instrument& instrument, int16_t client) {
        std::lock_guard<std::mutex> hold(lock_);
        if (failed_) return State::Settled;
        const bool waiting = LX_inQuery(client) > 0;
        if (!instrument.wait_until_delivered(std::chrono::milliseconds(0)))
            return waiting ? State::Held : State::Reading;
        return in_read_ || waiting ? State::Settled : State::Reading;
    }

private:
    std::unique_ptr<tunvex::HidDevice> inner_;
    Watched_Device** slot_;
    std::mutex lock_;
    std::atomic<bool> reads_held_{false};
    bool in_read_ = false;
    bool failed_ = false;
};

class Watched_Transport final : public tunvex::Transport {
public:
    explicit Watched_Transport(std::shared_ptr<sim::Instrument> instrument)
        : inner_(sim::make_transport(std::move(instrument))) {}
    bool enumerate(std::vector<tunvex::HidDeviceInfo>& devices) override {
        return inner_->enumerate(devices);
    }
    std::unique_ptr<tunvex::HidDevice> open(const std::string& path) override {
        auto device = inner_->open(path);
        if (!device) return nullptr;
        auto watched = std::make_unique<Watched_Device>(std::move(device), &device_);
        device_ = watched.get();
        return watched;
    }
    Watched_Device* device() const { return device_; }

private:
    std::shared_ptr<tunvex::Transport> inner_;
    Watched_Device* device_ = nullptr;
};

// The program's forms over a Watched_Transport, with the driving steps.
class Sim_Run_Fixture : public testing::Test {
public:
    void TearDown() override {
        Destroy_App_Forms();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tunvex::reset_library();
        tunvex::set_transport_factory(nullptr);
        instrument::reset_run_control();
        instrument::reset_receiver_state();
        instrument::Reset_Instrument_Settings();
        Reset_Globals();
    }

    // ---- driving ----

    // A run start that waits (the open-circuit measurement, the external trigger): what the
    // test queued runs, then the start's wait timer ticks until the start has ended.
    void finish_start() {
        for (int i = 0; i < 1000; ++i) {
            QCoreApplication::processEvents();
            if (!program_->run_start_waiting()) return;
            program_->run_start_tick();
        }
        ADD_FAILURE() << "the run start does not end";
    }

    // Waits (in real time, briefly) until the link has everything the instrument sent. A
    // reader held back by messages not yet taken gets them taken by the receiver's own pull,
    // as its next tick would, so that the whole period is in however the reads fell.
    void settle() {
        Watched_Device* device = transport_->device();
        if (!device) return;
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            const auto state = device->state(*sim_, instrument::Instr().Client_ID);
            if (state == Watched_Device::State::Settled) return;
            if (clock.elapsed() > 10000) {
                ADD_FAILURE() << "the link did not take what the instrument sent";
                return;
            }
            if (state == Watched_Device::State::Held && link_->PullMsg()) continue;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

    // The sequencer's ticks until it is idle (its timer off).
    void sequencer() {
        for (int i = 0; i < 1000 && link_->Timer1->isActive(); ++i)
            link_->Timer1Timer();
        EXPECT_FALSE(link_->Timer1->isActive()) << "the sequencer does not come to rest";
    }

    // One receiver period: the clock moves on, the receiver takes what came, the sequencer
    // carries out what that started.
    void step(sim::Nanos dt = 250 * sim::k_millisecond) {
        sim_->advance(dt);
        settle();
        link_->Timer2Timer();
        sequencer();
        settle();
    }

    // Steps until done() or until `limit` of instrument time has passed; true when done.
    bool run_until(const std::function<bool()>& done, sim::Nanos limit) {
        const sim::Nanos end = sim_->now() + limit;
        while (!done()) {
            if (sim_->now() >= end) return false;
            step();
        }
        return true;
    }

    // File › New of the technique on the program's main window, without quiet time; the new
    // window is the active one.
    TChild_ExpF* new_window(int16_t tech) {
        EXPECT_TRUE(program_->Create_New(tech, false, ""));
        TChild_ExpF* w = Exp_Window(G().Active_Slot);
        EXPECT_NE(w, nullptr);
        if (w) w->EXParameters.Quiet_Time = 0;
        return w;
    }

    // A short CV window: 0 → 100 → 0 mV at 1000 mV/s, no quiet time (201 points), as its
    // dialog shows it.
    TChild_ExpF* short_cv_window() {
        TChild_ExpF* w = new_window(golb::Tech_CV);
        if (!w) return nullptr;
        w->CVParameters.E_Switch1 = 100;
        w->CVParameters.Scan_Rate = 1000;
        Forms().CV_ParaF->from_CV_Values_to_Label();
        return w;
    }

    // Types a series with Auto Save into Run Options: its delay, number of runs, first run
    // number and base name (not applied).
    static void type_series(TMulRunF& options, const char* delay, const char* runs,
                            const char* start, const QString& name) {
        options.Ed_DelayT->setText(delay);
        options.ED_NRuns->setText(runs);
        options.ED_SRNum->setText(start);
        options.ED_FileName->setText(name);
        options.CB_AutoSave->setChecked(true);
    }

    // From the end of one run of a series to the start of its next run (the start comes from
    // the event loop).
    void to_next_series_run() {
        ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 30 * sim::k_second));
        ASSERT_TRUE(run_until(
            [] {
                QCoreApplication::processEvents();
                return G().Run_Active;
            },
            10 * sim::k_second));
    }

    // The sequencer's ticks for a run just started, then receiver periods until it has ended.
    void finish_run() {
        sequencer();
        EXPECT_TRUE(run_until([] { return !G().Run_Active; }, 30 * sim::k_second));
    }

    // A short CV window that has run on the instrument and holds its data, unsaved.
    TChild_ExpF* ran_cv_window() {
        TChild_ExpF* w = short_cv_window();
        if (!w) return nullptr;
        program_->RunStopBtn->click();
        EXPECT_TRUE(G().Run_Active);
        finish_run();
        EXPECT_TRUE(w->Has_Data);
        return w;
    }

    // The step the sequence window has started runs, and the window's Timer2 ends it.
    void run_sequence_step() {
        QCoreApplication::processEvents();
        ASSERT_TRUE(G().Run_Active);
        finish_run();
        Forms().Sqn_RunF->Timer2->stop(); // its ticks are the test's
        for (int i = 0; i < 4; ++i)
            Forms().Sqn_RunF->Timer2Timer();
    }

    // File › Convert to Text File from the main window: the CV files of `folder` named in
    // `names` are selected and converted, then the dialog closes.
    void convert_to_text(const QString& folder, const QStringList& names) {
        ui_.on_modal = [&](QDialog& d) {
            auto& f = static_cast<TECConvertF&>(d);
            f.show();
            const int at = f.FilterComboBox1->findData(QStringLiteral("*.CV0"));
            EXPECT_GE(at, 0);
            f.FilterComboBox1->setCurrentIndex(at);
            f.Set_Folder(folder);
            select_named(f.FileListBox1, names);
            f.BBTOConvertClick();
            f.reject();
            return int(QDialog::Rejected);
        };
        program_->TextOut1Click();
        ui_.on_modal = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Graph-Display › File Overlay from the main window, its set-up dialog in `folder` with
    // the CV files listed: `inside` runs while the overlay shows, then the overlay closes.
    void with_overlay(const QString& folder,
                      const std::function<void(TOverlayF&, TOSetopF&)>& inside) {
        TOverlayF* o = Forms().OverlayF;
        TOSetopF* setup = Forms().OSetopF;
        ui_.on_modal = [&](QDialog& d) {
            if (&d != o) return int(QDialog::Rejected);
            o->show();
            setup->Set_Folder(QFile::encodeName(folder).toStdString());
            for (int i = 0; i < setup->FilterComboBox1->count(); ++i)
                if (setup->FilterComboBox1->itemData(i).toString().contains(".CV0"))
                    setup->FilterComboBox1->setCurrentIndex(i);
            inside(*o, *setup);
            o->Exit1Click();
            return int(QDialog::Rejected);
        };
        program_->FileOverlay1Click();
        ui_.on_modal = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Selects the entries of a list named in `names`, and only them.
    static void select_named(QListWidget* list, const QStringList& names) {
        list->clearSelection();
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSelected(names.contains(list->item(i)->text()));
    }

    // Every experiment window goes, without a question.
    void close_windows() {
        for (int slot = 0; slot < 6; ++slot)
            if (TChild_ExpF* w = Exp_Window(slot)) {
                w->EXParameters.Unsaved = false;
                w->close();
            }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void connect_instrument() {
        program_->Main_TimerTimer(); // the first tick starts the connection
        sequencer();
        ASSERT_TRUE(program_->Instrument_Open());
        settle();
        link_->Timer2Timer(); // the firmware version
    }

    // Saves the active window into `folder` and opens a copy of the file with File › Open (the
    // saved file itself stays open in its window): the window the copy opened in, or null.
    TChild_ExpF* save_and_open_copy(const QTemporaryDir& folder) {
        TChild_ExpF* saved = Exp_Window(G().Active_Slot);
        const std::string path = folder.path().toStdString() + "/run.dat";
        const std::string copy = folder.path().toStdString() + "/again.dat";
        if (!file_commands::SaveFile_and_Add_FN_to_the_Menu(path) ||
            !QFile::copy(QString::fromStdString(path), QString::fromStdString(copy))) {
            ADD_FAILURE() << "the window was not saved to " << path;
            return nullptr;
        }
        ui_.files.push_back(QString::fromStdString(copy));
        ui_.clear();
        file_commands::Open1Click();
        TChild_ExpF* opened = Exp_Window(G().Active_Slot);
        if (!opened || opened == saved) {
            ADD_FAILURE() << "the file did not open in a window of its own";
            return nullptr;
        }
        return opened;
    }

protected:
    // A fresh program over a fresh instrument; main_form: the main window (null: the
    // program's own). The forms' own timers stay quiet: the test runs the ticks.
    void Start_Program(TMainForm* main_form) {
        Reset_Globals();
        instrument::Reset_Instrument_Settings();
        instrument::reset_receiver_state();
        instrument::reset_run_control();
        instrument::Reset_Run_Records();
        tunvex::reset_library();
        sim_ = std::make_shared<sim::Instrument>(sim::ClockMode::Manual);
        transport_ = std::make_shared<Watched_Transport>(sim_);
        tunvex::set_transport_factory([t = transport_] { return t; });
        Create_App_Forms(main_form);
        program_ = Forms().MainForm;
        link_ = Forms().LX_LinkF;
        program_->Main_Timer->stop();
        link_->Timer2->stop();
        program_->resize(1100, 800);
        program_->show();
    }

public:
    Scripted_Ui_Services ui_;
    std::shared_ptr<sim::Instrument> sim_;
    std::shared_ptr<Watched_Transport> transport_;
    TLX_LinkF* link_ = nullptr;

private:
    TMainForm* program_ = nullptr;
};

// The records the instrument received from `from` on, by name: each of `names` is built from
// the window as it stands and matched by code and bytes ("?" and the code when none
// matches). `use` may leave a name out (records of other techniques that share bytes).
inline std::vector<std::string>
Record_Names(sim::Instrument& instrument, Exp_Data& w, size_t from,
             const std::vector<const char*>& names,
             const std::function<bool(const std::string&)>& use = {}) {
    std::map<std::string, std::pair<int, std::vector<uint8_t>>> built;
    for (const char* name : names) {
        if (use && !use(name)) continue;
        Exp_Data copy = w;
        App_Globals globals = G();
        instrument::Instrument_Settings settings = instrument::Instr();
        instrument::Link_Buf buf;
        instrument::Build_Notes notes;
        if (instrument::Build_Command(name, {&copy, &copy, globals, settings}, buf, notes) !=
            instrument::Build_Outcome::Built)
            continue;
        built[name] = {buf.Link_Code,
                       std::vector<uint8_t>(buf.Bytes.begin(), buf.Bytes.begin() + buf.Link_Len)};
    }
    std::vector<std::string> out;
    const auto received = instrument.received();
    for (size_t i = from; i < received.size(); ++i) {
        std::string name = "?" + std::to_string(received[i].code);
        for (const auto& [n, rec] : built)
            if (rec.first == received[i].code && rec.second == received[i].bytes) {
                name = n;
                break;
            }
        out.push_back(name);
    }
    return out;
}

} // namespace e2e
