// One window for a run, the one the user sees: however a run is started, from its start to its
// end the window it runs is the active window and the one in front; STOP leaves it so, and
// RUN runs the window in front with that window's own record. Also the running window's
// plot: a redraw during the run (resize, tile, cascade, grid) shows every point received so
// far, and the live plot goes on from there.
#include "instrument/TSqn_RunF.h"
#include "records/app_globals.h"
#include "records/golb_var.h"
#include "sim_run_fixture.h"
#include "techniques/TPara_Dialog.h"
#include "workspace/App_Forms.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TMainForm.h"
#include "workspace/graph_geometry.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using sim::k_second;

namespace {

// How the run under test starts.
enum class Start {
    Dialog_Behind, // the window's technique dialog, open while another window came in front
    Tool_Bar,      // the main window's RUN
    Keyboard,      // F5, the Run menu item
    Sequence_Step, // the sequence window's step
    Series_Next,   // the next run of the window's series
};

// What follows while it runs.
enum class Then {
    Stop,               // STOP
    Stop_Then_Run,      // STOP, then RUN: the window in front runs, with its own record
    Next_Run_Elsewhere, // another window in front when the run's series or sequence goes on
    File_New,           // File › New during the run
};

const char* start_name(Start s) {
    switch (s) {
    case Start::Dialog_Behind:
        return "DialogBehind";
    case Start::Tool_Bar:
        return "ToolBar";
    case Start::Keyboard:
        return "Keyboard";
    case Start::Sequence_Step:
        return "SequenceStep";
    case Start::Series_Next:
        return "SeriesNext";
    }
    return "";
}

const char* then_name(Then t) {
    switch (t) {
    case Then::Stop:
        return "Stop";
    case Then::Stop_Then_Run:
        return "StopThenRun";
    case Then::Next_Run_Elsewhere:
        return "NextRunElsewhere";
    case Then::File_New:
        return "FileNew";
    }
    return "";
}

class Run_Window : public e2e::Sim_Run_Fixture {
public:
    void SetUp() override {
        Start_Program(nullptr);
        ASSERT_TRUE(dir_.isValid());
        golb::Folders().WorkingDir = dir_.path().toStdString();
    }

    TMainForm& main() { return *Forms().MainForm; }
    TSqn_RunF& seq() { return *Forms().Sqn_RunF; }

    // A CV window 0 -> `e_switch` -> 0 mV at 1000 mV/s, no quiet time; its auto-saved files
    // are named after `base`.
    TChild_ExpF* cv_window(int16_t e_switch, const char* base) {
        TChild_ExpF* w = new_window(golb::Tech_CV);
        if (!w) return nullptr;
        w->CVParameters.E_Switch1 = e_switch;
        w->CVParameters.Segments = 2;
        w->CVParameters.Scan_Rate = 1000;
        w->BetweenExp.Base_Name = base;
        w->BetweenExp.Delay = 2;
        return w;
    }

    // The experiment window in front (the main window's current sub-window, at the top).
    TChild_ExpF* front() {
        QMdiArea* area = main().mdi_area();
        auto* current = qobject_cast<TChild_ExpF*>(area->currentSubWindow());
        const QList<QMdiSubWindow*> stack = area->subWindowList(QMdiArea::StackingOrder);
        for (qsizetype i = stack.size() - 1; i >= 0; --i) {
            if (!stack[i]->isVisible() || stack[i]->isMinimized()) continue;
            // The top of the stack is the current window.
            return stack[i] == current ? current : nullptr;
        }
        return nullptr;
    }

    // The window in front is the active one and, while a run is in hand, the running one.
    void expect_one_window(TChild_ExpF* w, const std::string& when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(front(), w) << "in front";
        EXPECT_EQ(Exp_Window(G().Active_Slot), w) << "active";
        if (G().Run_Active || G().Run_Starting) {
            EXPECT_EQ(Exp_Window(G().Run_Slot), w) << "running";
        }
    }

    // The current run's time line under way (its start done and the sequencer at rest).
    void under_way() {
        QCoreApplication::processEvents();
        ASSERT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
        sequencer();
        step();
        ASSERT_TRUE(G().Run_Active);
    }

    // The step of the sequence that runs ends; the sequence starts its next step.
    void to_next_step() {
        ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 30 * k_second));
        seq().Timer2->stop(); // its ticks are the test's
        for (int i = 0; i < 4; ++i)
            seq().Timer2Timer();
        QCoreApplication::processEvents();
        ASSERT_TRUE(G().Run_Active);
    }

    // STOP and RUN as the user has them: the sequence window's button while it shows (the
    // main window's is disabled then), else the main window's.
    void press_run_stop() {
        if (seq().isVisible())
            seq().RunStopBtn->click();
        else
            main().RunStopBtn->click();
        QCoreApplication::processEvents();
    }

    // The files of the run folder and of the sequence's folder.
    QStringList files() const {
        return QDir(dir_.path()).entryList({QStringLiteral("*.CV0")}, QDir::Files, QDir::Name);
    }

    QTemporaryDir dir_;
};

class Run_Window_Table : public Run_Window,
                         public testing::WithParamInterface<std::tuple<Start, Then>> {};

} // namespace

TEST_P(Run_Window_Table, TheRunsWindowIsTheActiveWindowInFront) {
    const auto [start, then] = GetParam();
    connect_instrument();
    // A: the window run; B: the other one. Their sweeps differ, so do their records.
    TChild_ExpF* a = cv_window(300, "A");
    TChild_ExpF* b = cv_window(200, "B");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // A series goes on to a next run; the series row's run is already a series' second run.
    if (then == Then::Next_Run_Elsewhere || start == Start::Series_Next)
        a->BetweenExp.Runs =
            start == Start::Series_Next && then == Then::Next_Run_Elsewhere ? 3 : 2;
    if (then == Then::Stop_Then_Run) {
        // Every run saves: the file written tells whose run it was.
        for (TChild_ExpF* w : {a, b}) {
            w->BetweenExp.Auto_Save = true;
            w->BetweenExp.Start_Run_Number = 1;
        }
    }

    TChild_ExpF* running = a; // the window the run under test runs
    switch (start) {
    case Start::Dialog_Behind: {
        // A's dialog is open (Change Parameters on A); meanwhile B comes in front (as a
        // series run of B brings it), and the user presses the dialog's RUN.
        main().Activate_Window(a->Slot);
        TPara_Dialog& d = *TPara_Dialog::Of(golb::Tech_CV);
        ui_.on_modal = [&](QDialog&) {
            d.show();
            main().Activate_Window(b->Slot);
            EXPECT_EQ(front(), b);
            d.RunStopBtn->click();
            d.hide();
            return 0;
        };
        main().ChangeParameters1Click();
        ui_.on_modal = nullptr;
        break;
    }
    case Start::Tool_Bar:
        main().Activate_Window(a->Slot);
        main().RunStopBtn->click();
        break;
    case Start::Keyboard:
        main().Activate_Window(a->Slot);
        main().Run1->trigger(); // F5
        break;
    case Start::Sequence_Step:
        // Steps A, B: the sequence's RUN on A's step.
        main().Show_New_Sequence();
        seq().show();
        ui_.folder = dir_.path();
        seq().DirectoryListBox1Click();
        seq().ListBox1->setCurrentRow(0);
        seq().ListBox1Click();
        seq().RunStopBtn->click();
        break;
    case Start::Series_Next:
        // A's series: its first run from the tool bar, B brought in front during it.
        main().Activate_Window(a->Slot);
        main().RunStopBtn->click();
        under_way();
        main().Activate_Window(b->Slot);
        to_next_series_run();
        break;
    }
    under_way();
    expect_one_window(running, "the run has started");

    switch (then) {
    case Then::Stop:
        press_run_stop();
        sequencer();
        EXPECT_FALSE(G().Run_Active);
        expect_one_window(running, "after STOP");
        break;
    case Then::Stop_Then_Run: {
        press_run_stop();
        sequencer();
        ASSERT_FALSE(G().Run_Active);
        expect_one_window(running, "after STOP");
        const QStringList before = files();
        const size_t from = sim_->received().size();
        press_run_stop(); // RUN: the window in front
        under_way();
        expect_one_window(running, "after STOP then RUN");
        // The instrument was sent the running window's waveform, and its run is what is saved.
        const std::vector<std::string> names =
            e2e::Record_Names(*sim_, *running, from, {"CV_Wave"});
        EXPECT_NE(std::find(names.begin(), names.end(), "CV_Wave"), names.end())
            << "the waveform sent is not the running window's";
        if (seq().isVisible()) {
            to_next_step();
            expect_one_window(b, "the next step");
        } else {
            ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 30 * k_second));
            for (int i = 0; i < 4; ++i)
                step();
        }
        QStringList written = files();
        for (const QString& f : before)
            written.removeAll(f);
        const QString own = seq().isVisible()
                                ? QStringLiteral("Test_%1_").arg(running->Slot + 1)
                                : QString::fromStdString(running->BetweenExp.Base_Name);
        ASSERT_EQ(written.size(), 1) << written.join(" ").toStdString();
        EXPECT_TRUE(written.front().startsWith(own)) << written.front().toStdString();
        break;
    }
    case Then::Next_Run_Elsewhere:
        // The user brings the other window in front; the series (or the sequence) goes on.
        main().Activate_Window(b->Slot);
        if (start == Start::Sequence_Step) {
            to_next_step();
            running = b;
        } else {
            to_next_series_run();
        }
        under_way();
        expect_one_window(running, "the next run has started");
        press_run_stop();
        sequencer();
        EXPECT_FALSE(G().Run_Active);
        expect_one_window(running, "after STOP");
        break;
    case Then::File_New: {
        // A new window comes in front; RUN/STOP still names and stops the run.
        ASSERT_TRUE(main().Create_New(golb::Tech_CV, false, ""));
        TChild_ExpF* n = Exp_Window(G().Active_Slot);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(front(), n);
        if (!seq().isVisible()) {
            EXPECT_EQ(main().RunStopBtn->text(), "STOP");
            EXPECT_EQ(main().RunStopBtn->toolTip(),
                      QStringLiteral("Stop Run CW%1").arg(running->Slot + 1));
        }
        press_run_stop();
        sequencer();
        EXPECT_FALSE(G().Run_Active);
        expect_one_window(running, "after STOP");
        break;
    }
    }

    if (seq().isVisible()) seq().Bt_Exit->click();
    if (G().Run_Active) main().RunStopBtn->click();
    sequencer();
}

INSTANTIATE_TEST_SUITE_P(
    StartsAndWhatFollows, Run_Window_Table,
    testing::Combine(testing::Values(Start::Dialog_Behind, Start::Tool_Bar, Start::Keyboard,
                                     Start::Sequence_Step, Start::Series_Next),
                     testing::Values(Then::Stop, Then::Stop_Then_Run, Then::Next_Run_Elsewhere,
                                     Then::File_New)),
    [](const testing::TestParamInfo<std::tuple<Start, Then>>& info) {
        return std::string(start_name(std::get<0>(info.param))) + "_" +
               then_name(std::get<1>(info.param));
    });

namespace {

// Every point of the running window drawn so far (1 .. Last_Plotted) lies on its curve in
// the window's image: the pixel the point maps to, or one beside it (a line's last pixel is
// its next line's first), has the graph's colour.
int points_missing(const TChild_ExpF& w) {
    const Plot_Mapping m = Mapping_Of(w);
    const QRgb graph = QColor::fromRgb(w.Graph_Color).rgb() & 0xFFFFFF;
    const auto on_curve = [&](int x, int y) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (w.Plot_Bitmap.rect().contains(x + dx, y + dy) &&
                    (w.Plot_Bitmap.pixel(x + dx, y + dy) & 0xFFFFFF) == graph)
                    return true;
        return false;
    };
    int missing = 0;
    for (int32_t i = 1; i <= w.Last_Plotted; ++i) {
        const Pixel p =
            m.to_pixel(w.X_Data[static_cast<size_t>(i)], w.Y_Data[static_cast<size_t>(i)]);
        if (!on_curve(p.x, p.y)) ++missing;
    }
    return missing;
}

} // namespace

// A redraw of the running window during its run (a resize, tile, cascade or the grid) shows
// every point received so far; the live plot goes on from there.
TEST_F(Run_Window, ARedrawDuringARunShowsEveryPointReceived) {
    connect_instrument();
    TChild_ExpF* w = cv_window(300, "A");
    ASSERT_NE(w, nullptr);
    w->CVParameters.Scan_Rate = 100; // 6 s: the run goes on across the redraws
    ASSERT_NE(cv_window(200, "B"), nullptr);
    main().Activate_Window(w->Slot);
    main().RunStopBtn->click();
    under_way();

    struct Redraw {
        const char* name;
        std::function<void()> run;
    };
    const Redraw redraws[] = {
        {"resize", [&] { w->resize(w->width() + 60, w->height() + 40); }},
        {"tile vertical", [&] { main().SB_Tile_VClick(); }},
        {"tile horizontal", [&] { main().SB_Tile_HClick(); }},
        {"cascade", [&] { main().SB_CascadeClick(); }},
        {"grid", [&] { main().SBGridClick(); }},
    };
    for (const Redraw& r : redraws) {
        SCOPED_TRACE(r.name);
        for (int i = 0; i < 3; ++i)
            step();
        ASSERT_TRUE(G().Run_Active);
        const int32_t drawn = w->Last_Plotted;
        ASSERT_GT(drawn, 10);
        EXPECT_EQ(points_missing(*w), 0) << "before the redraw";
        r.run();
        QCoreApplication::processEvents();
        w->FormShow(); // what the window's show and resize handler does, in any case once more
        EXPECT_EQ(w->Last_Plotted, drawn);
        EXPECT_EQ(points_missing(*w), 0) << "of " << drawn << " points after the redraw";
        // The live plot goes on from there.
        step();
        EXPECT_GT(w->Last_Plotted, drawn);
        EXPECT_EQ(points_missing(*w), 0) << "once the live plot has gone on";
    }
    main().RunStopBtn->click();
    sequencer();
}

// ---- with no run in hand ------------------------------------------------------------------

// With no run in hand the window the user brings in front (the Window menu, a click on it,
// File › New) is the active window, whatever ended the last run or start: an open technique
// dialog shows that window's values (a new window's first activation leaves it as it is: the
// new window's own dialog is filled when it is shown), and the tool bar's RUN runs it.
TEST_F(Run_Window, WithNoRunInHandTheWindowBroughtInFrontIsActiveAndRuns) {
    connect_instrument();
    // What came before, on window A.
    struct Before {
        const char* name;
        std::function<void(TChild_ExpF&)> run;
    };
    const auto run_to_end = [&](TChild_ExpF& a) {
        main().Activate_Window(a.Slot);
        main().RunStopBtn->click();
        under_way();
        ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 30 * k_second));
        step();
    };
    const Before befores[] = {
        {"nothing ran", [](TChild_ExpF&) {}},
        {"a run ended", run_to_end},
        {"a run stopped",
         [&](TChild_ExpF& a) {
             main().Activate_Window(a.Slot);
             main().RunStopBtn->click();
             under_way();
             main().RunStopBtn->click();
             sequencer();
         }},
        {"a run stopped in its quiet time",
         [&](TChild_ExpF& a) {
             a.EXParameters.Quiet_Time = 2;
             main().Activate_Window(a.Slot);
             main().RunStopBtn->click();
             under_way();
             ASSERT_GT(instrument::receiver_state().Quiet_Count, 0);
             main().RunStopBtn->click();
             sequencer();
             a.EXParameters.Quiet_Time = 0;
         }},
        {"a start cancelled at the unsaved-run question",
         [&](TChild_ExpF& a) {
             run_to_end(a);
             ui_.answers = {Answer::Cancel};
             main().RunStopBtn->click();
             ASSERT_FALSE(G().Run_Active);
             ASSERT_EQ(ui_.count("question"), 1);
         }},
        {"a series ended",
         [&](TChild_ExpF& a) {
             a.BetweenExp.Runs = 2;
             a.BetweenExp.Series_Armed = true;
             main().Activate_Window(a.Slot);
             main().RunStopBtn->click();
             under_way();
             to_next_series_run();
             ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 30 * k_second));
             step();
         }},
    };
    // How the other window comes in front; the window that did.
    struct Way {
        const char* name;
        std::function<TChild_ExpF*(TChild_ExpF&)> bring;
        bool refills; // the open dialog shows the window's values
    };
    const Way ways[] = {
        {"the Window menu",
         [&](TChild_ExpF& b) {
             main().Window_Items[static_cast<size_t>(b.Slot)]->trigger();
             return &b;
         },
         true},
        {"a click on it",
         [&](TChild_ExpF& b) {
             main().mdi_area()->setActiveSubWindow(&b);
             return &b;
         },
         true},
        {"File › New",
         [&](TChild_ExpF&) {
             EXPECT_TRUE(main().Create_New(golb::Tech_CV, false, ""));
             return Exp_Window(G().Active_Slot);
         },
         false},
    };
    for (const Before& before : befores)
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(before.name) + ", then " + way.name);
            TChild_ExpF* a = cv_window(300, "A");
            TChild_ExpF* b = cv_window(200, "B");
            ASSERT_NE(a, nullptr);
            ASSERT_NE(b, nullptr);
            a->CVParameters.E_Initial = 50;
            b->CVParameters.E_Initial = -100;
            ui_.clear();
            ui_.answers.clear();
            before.run(*a);
            ASSERT_FALSE(G().Run_Active);
            ASSERT_FALSE(G().Run_Starting);
            main().Activate_Window(a->Slot);
            TPara_Dialog& dialog = *TPara_Dialog::Of(golb::Tech_CV);
            dialog.show();
            ASSERT_EQ(dialog.findChild<QLineEdit*>("EdCVE2")->text(), "300");

            TChild_ExpF* target = way.bring(*b);
            ASSERT_NE(target, nullptr);
            ASSERT_NE(target, a);
            expect_one_window(target, "brought in front");
            // The open dialog shows the window in front's values (from its record).
            const TChild_ExpF& shown = way.refills ? *target : *a;
            EXPECT_EQ(dialog.findChild<QLineEdit*>("EdCVE1")->text(),
                      QString::number(shown.CVParameters.E_Initial));
            EXPECT_EQ(dialog.findChild<QLineEdit*>("EdCVE2")->text(),
                      QString::number(shown.CVParameters.E_Switch1));
            dialog.SBExitClick();

            // The tool bar's RUN runs it, with its own record.
            target->EXParameters.Quiet_Time = 0;
            const size_t from = sim_->received().size();
            main().RunStopBtn->click();
            under_way();
            EXPECT_EQ(G().Run_Slot, target->Slot);
            expect_one_window(target, "its run has started");
            const std::vector<std::string> names =
                e2e::Record_Names(*sim_, *target, from, {"CV_Wave"});
            EXPECT_NE(std::find(names.begin(), names.end(), "CV_Wave"), names.end())
                << "the waveform sent is not the window in front's";
            main().RunStopBtn->click();
            sequencer();
            EXPECT_FALSE(G().Run_Active);
            close_windows();
        }
}

// During a run, a window that is not running closes as any window does, without a word (the
// highest slot still used becomes the active window, in front), and the run goes on to its
// end in its window.
TEST_F(Run_Window, AnotherWindowClosesDuringARunAndTheRunGoesOn) {
    connect_instrument();
    struct Case {
        const char* name;
        int16_t quiet_time;  // the run is still starting (its quiet time) when the other closes
        bool other_in_front; // the user brought the other window in front first
    };
    const Case cases[] = {
        {"the running window in front", 0, false},
        {"the other window in front", 0, true},
        {"during the quiet time", 2, false},
        {"during the quiet time, the other in front", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TChild_ExpF* a = cv_window(300, "A");
        TChild_ExpF* b = cv_window(200, "B");
        TChild_ExpF* third = cv_window(100, "C");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_NE(third, nullptr);
        a->EXParameters.Quiet_Time = c.quiet_time;
        const int slot_b = b->Slot;
        main().Activate_Window(a->Slot);
        ui_.clear();
        main().RunStopBtn->click();
        under_way();
        if (c.other_in_front) main().mdi_area()->setActiveSubWindow(b);
        EXPECT_TRUE(b->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Exp_Window(slot_b), nullptr);
        EXPECT_EQ(ui_.texts(), QStringList{});
        TChild_ExpF* highest = nullptr;
        for (int slot = 5; slot >= 0 && !highest; --slot)
            highest = Exp_Window(slot);
        EXPECT_EQ(highest, third);
        EXPECT_EQ(front(), highest);
        EXPECT_EQ(Exp_Window(G().Active_Slot), highest);
        ASSERT_TRUE(G().Run_Active);
        EXPECT_EQ(G().Run_Slot, a->Slot);
        // 0 -> 300 -> 0 mV, 1 mV a point.
        ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 30 * k_second));
        EXPECT_EQ(a->EXParameters.Points_Received, 600);
        EXPECT_TRUE(a->Has_Data);
        step();
        close_windows();
    }
}
