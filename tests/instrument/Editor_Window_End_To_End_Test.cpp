// The editors of a window's record (the technique dialogs and Run Options) against the
// simulated instrument: an editor keeps the window it was opened on and what was typed into
// it whatever starts or ends meanwhile, and a run takes the record of the window it runs,
// never an editor's text. Also the refusals of a window whose run is in hand, the sequence's
// hold on the repeated-run options of the windows it runs, and a start right after a stop.
#include "instrument/TLX_LinkF.h"
#include "instrument/TSqn_RunF.h"
#include "instrument/run_gate.h"
#include "records/app_globals.h"
#include "records/golb_var.h"
#include "sim_run_fixture.h"
#include "techniques/TMulRunF.h"
#include "techniques/TPara_Dialog.h"
#include "workspace/App_Forms.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TMainForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using sim::k_second;

namespace {

// What a dialog shows: every edit's text, box and list choice, by object name.
using Shown = std::vector<std::pair<QString, QString>>;

Shown shown_by(const QDialog& d, const QStringList& left_out = {}) {
    Shown out;
    for (const QLineEdit* e : d.findChildren<QLineEdit*>())
        if (!left_out.contains(e->objectName())) out.emplace_back(e->objectName(), e->text());
    for (const QCheckBox* b : d.findChildren<QCheckBox*>())
        out.emplace_back(b->objectName(), b->isChecked() ? "checked" : "clear");
    for (const QComboBox* c : d.findChildren<QComboBox*>())
        out.emplace_back(c->objectName(), QString::number(c->currentIndex()));
    return out;
}

// Counts every change signal of a dialog's controls (a change made and put back counts too:
// it has run the dialog's handlers).
class Change_Counter {
public:
    Change_Counter(const QDialog& d, const QStringList& left_out = {}) {
        for (QLineEdit* e : d.findChildren<QLineEdit*>())
            if (!left_out.contains(e->objectName()))
                QObject::connect(e, &QLineEdit::textChanged, &context_, [this] { ++count; });
        for (QCheckBox* b : d.findChildren<QCheckBox*>())
            QObject::connect(b, &QCheckBox::toggled, &context_, [this] { ++count; });
        for (QComboBox* c : d.findChildren<QComboBox*>())
            QObject::connect(c, &QComboBox::currentIndexChanged, &context_, [this] { ++count; });
    }
    int count = 0;

private:
    QObject context_;
};

enum class Event { Other_Series_Next_Run, Sequence_Step_Starts, Window_Closes, Own_Run_Ends };

const char* event_name(Event e) {
    switch (e) {
    case Event::Other_Series_Next_Run:
        return "OtherSeriesNextRun";
    case Event::Sequence_Step_Starts:
        return "SequenceStepStarts";
    case Event::Window_Closes:
        return "WindowCloses";
    case Event::Own_Run_Ends:
        return "OwnRunEnds";
    }
    return "";
}

// An editor: a technique dialog (by its code) with the edit typed into, the text typed and the
// record field that edit stands for; or Run Options (code -1; its file name and delay are
// typed into, on a CV window).
struct Editor_Case {
    const char* name;
    int16_t tech;
    const char* edit = "QuiteTime";
    const char* typed = "3";
    int (*field)(const Exp_Data&) = [](const Exp_Data& w) -> int {
        return w.EXParameters.Quiet_Time;
    };
};

const Editor_Case k_editors[] = {
    {"CV", golb::Tech_CV},
    {"LSV", golb::Tech_LSV, "EDQuiteTime"},
    {"LSSV", golb::Tech_LSSV, "EDQuiteTime"},
    {"CA", golb::Tech_CA},
    {"SW", golb::Tech_SW},
    {"NP", golb::Tech_NP},
    {"DP", golb::Tech_DP},
    {"SCP", golb::Tech_SCP},
    {"SWSV", golb::Tech_SWSV},
    {"DPSV", golb::Tech_DPSV},
    {"DSCP", golb::Tech_DSCP},
    {"CPE", golb::Tech_CPE, "EdBEE1", "123",
     [](const Exp_Data& w) -> int { return w.CPEParameters.E_Applied; }},
    {"DCPA", golb::Tech_DCPA, "EdBEE1", "123",
     [](const Exp_Data& w) -> int { return w.DCPAParameters.E_Applied; }},
    {"CP", golb::Tech_CP, "ED_UE", "900",
     [](const Exp_Data& w) -> int { return w.CPParameters.E_Upper; }},
    {"OP", golb::Tech_OP, "ED_Time", "7",
     [](const Exp_Data& w) -> int { return w.OPParameters.Time; }},
    // The instrument takes the potential in steps of 10 mV.
    {"MCA", golb::Tech_MCA, "EdBEE1", "150",
     [](const Exp_Data& w) -> int { return w.MCAParameters.E_Ch1; }},
    {"MCCV", golb::Tech_MCCV, "EdMCCVSR", "50",
     [](const Exp_Data& w) -> int { return w.MCCVParameters.Scan_Rate; }},
    {"MCCA", golb::Tech_MCCA, "EdMCCAE0", "-123",
     [](const Exp_Data& w) -> int { return w.MCCAParameters.E_Start; }},
    // Ten points at least: 17 s at the default 1 s.
    {"DA", golb::Tech_DA, "ED_Time", "17",
     [](const Exp_Data& w) -> int { return w.DAParameters.Time; }},
    {"RunOptions", -1},
};

const Event k_events[] = {Event::Other_Series_Next_Run, Event::Sequence_Step_Starts,
                          Event::Window_Closes, Event::Own_Run_Ends};

class Editor_End_To_End : public e2e::Sim_Run_Fixture {
public:
    void SetUp() override {
        Start_Program(nullptr);
        ASSERT_TRUE(dir_.isValid());
    }

    TMainForm& main() { return *Forms().MainForm; }

    // A CV window 0 -> `e_switch` -> 0 mV at 100 mV/s, no quiet time.
    TChild_ExpF* cv_window(int16_t e_switch) {
        TChild_ExpF* w = new_window(golb::Tech_CV);
        if (!w) return nullptr;
        w->CVParameters.E_Switch1 = e_switch;
        w->CVParameters.Segments = 2;
        return w;
    }

    QTemporaryDir dir_;
};

class Editor_Keeps_Its_Window : public Editor_End_To_End,
                                public testing::WithParamInterface<std::tuple<Editor_Case, Event>> {
};

} // namespace

// Each editor, open on its window X while something happens elsewhere or to X: it shows what
// it showed (typed text included), its Apply goes to X only, and every run that started took
// the record of its own window.
TEST_P(Editor_Keeps_Its_Window, AndItsTypedText) {
    const auto [editor, event] = GetParam();
    const bool run_options = editor.tech < 0;
    connect_instrument();

    // The other windows first: a series of two runs (S) or a two-step sequence (S, T); the
    // editor's window X last.
    TChild_ExpF* s = cv_window(300);
    ASSERT_NE(s, nullptr);
    TChild_ExpF* t = nullptr;
    if (event == Event::Other_Series_Next_Run) {
        s->BetweenExp.Runs = 2;
        s->BetweenExp.Delay = 2;
    }
    if (event == Event::Sequence_Step_Starts) {
        ASSERT_NE(t = cv_window(200), nullptr);
        main().Show_New_Sequence();
        Forms().Sqn_RunF->show();
        ui_.folder = dir_.path();
        Forms().Sqn_RunF->DirectoryListBox1Click();
    }
    TChild_ExpF* x = new_window(run_options ? int16_t{golb::Tech_CV} : editor.tech);
    ASSERT_NE(x, nullptr);
    x->BetweenExp.Base_Name = "Zn";
    x->BetweenExp.Start_Run_Number = 7;
    // X's own run applies its run options again (Auto Save).
    if (event == Event::Own_Run_Ends && run_options) {
        x->BetweenExp.Auto_Save = true;
        x->BetweenExp.Runs = 1;
    }
    const int16_t x_quiet = x->EXParameters.Quiet_Time;
    // The record's value of the edit typed into: the typed text must differ from it.
    const int x_field = editor.field(*x);
    if (!run_options) {
        ASSERT_NE(QString::number(x_field), QString(editor.typed));
    }
    const std::string s_name = s->BetweenExp.Base_Name;
    const int s_field = editor.field(*s);
    const int t_field = t ? editor.field(*t) : 0;

    if (event == Event::Other_Series_Next_Run) {
        main().Activate_Window(s->Slot);
        main().RunStopBtn->click();
        ASSERT_TRUE(G().Run_Active);
        sequencer();
    }
    if (event == Event::Sequence_Step_Starts) {
        Forms().Sqn_RunF->RunStopBtn->click();
        QCoreApplication::processEvents();
        ASSERT_TRUE(G().Run_Active);
        ASSERT_EQ(G().Run_Slot, s->Slot);
        sequencer();
    }
    main().Activate_Window(x->Slot);

    const QStringList numbers = {"ED_SRNum", "ED_NRuns"}; // the series' own numbers
    const auto happen = [&] {
        switch (event) {
        case Event::Other_Series_Next_Run:
            to_next_series_run();
            EXPECT_EQ(G().Run_Slot, s->Slot);
            break;
        case Event::Sequence_Step_Starts:
            ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 30 * k_second));
            Forms().Sqn_RunF->Timer2->stop();
            for (int i = 0; i < 4; ++i)
                Forms().Sqn_RunF->Timer2Timer();
            QCoreApplication::processEvents();
            ASSERT_TRUE(G().Run_Active);
            EXPECT_EQ(G().Run_Slot, t->Slot);
            break;
        case Event::Window_Closes: {
            const int slot = x->Slot;
            x->close();
            x = nullptr;
            QCoreApplication::processEvents();
            ASSERT_EQ(Exp_Window(slot), nullptr);
            break;
        }
        case Event::Own_Run_Ends:
            // RUN of the main window runs the command's window: X.
            main().RunStopBtn->click();
            ASSERT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
            EXPECT_EQ(G().Run_Slot, x->Slot);
            sequencer();
            step();
            // Stopped, unless it has ended by itself already: the run ends.
            if (G().Run_Active) main().RunStopBtn->click();
            sequencer();
            EXPECT_FALSE(G().Run_Active);
            // The run took X's record, not the typed text.
            EXPECT_EQ(x->EXParameters.Quiet_Time, x_quiet);
            EXPECT_EQ(editor.field(*x), x_field);
            EXPECT_EQ(x->BetweenExp.Base_Name, "Zn");
            break;
        }
    };

    // Opens the editor on X, types, lets the event happen and applies.
    Shown before, after;
    QString caption_before, caption_after;
    if (run_options) {
        TMulRunF& d = *MulRunF();
        d.show();
        caption_before = d.windowTitle();
        d.ED_FileName->setText("Pb");
        d.Ed_DelayT->setText("9");
        before = shown_by(d, numbers);
        const Change_Counter changes(d, numbers);
        happen();
        after = shown_by(d, numbers);
        EXPECT_EQ(changes.count, 0) << "the editor's controls were changed meanwhile";
        caption_after = d.windowTitle();
        d.SBApply->click();
        d.hide();
    } else {
        TPara_Dialog& d = *TPara_Dialog::Of(editor.tech);
        ui_.on_modal = [&](QDialog&) {
            d.show();
            QLineEdit* typed_into = d.findChild<QLineEdit*>(editor.edit);
            if (!typed_into) {
                ADD_FAILURE() << "no edit " << editor.edit;
                return 0;
            }
            typed_into->setText(editor.typed);
            before = shown_by(d);
            const Change_Counter changes(d);
            happen();
            after = shown_by(d);
            EXPECT_EQ(changes.count, 0) << "the editor's controls were changed meanwhile";
            d.SBApply->click();
            d.hide();
            return 0;
        };
        main().ChangeParameters1Click();
        ui_.on_modal = nullptr;
    }
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(after, before) << "the editor's controls changed";
    EXPECT_EQ(caption_after, caption_before);

    // The Apply went to X, or nowhere once X had closed; never into another window.
    if (x && run_options) {
        EXPECT_EQ(x->BetweenExp.Base_Name, "Pb");
    }
    if (x && !run_options) {
        EXPECT_EQ(editor.field(*x), QString(editor.typed).toInt()) << G().Para_OK;
    }
    for (TChild_ExpF* other : {s, t}) {
        if (!other) continue;
        EXPECT_EQ(other->BetweenExp.Base_Name, s_name);
        EXPECT_EQ(other->EXParameters.Quiet_Time, 0);
        EXPECT_EQ(editor.field(*other), other == s ? s_field : t_field);
    }
    // The run that started meanwhile ran its own window's record.
    if (event == Event::Other_Series_Next_Run) {
        EXPECT_EQ(s->EXParameters.Points_Expected, 600);
    }
    if (event == Event::Sequence_Step_Starts) {
        EXPECT_EQ(t->EXParameters.Points_Expected, 400);
    }

    // Whatever runs is stopped.
    if (event == Event::Sequence_Step_Starts) Forms().Sqn_RunF->RunStopBtn->click();
    if (G().Run_Active) main().RunStopBtn->click();
    sequencer();
    EXPECT_FALSE(G().Run_Active);
}

INSTANTIATE_TEST_SUITE_P(Editors, Editor_Keeps_Its_Window,
                         testing::Combine(testing::ValuesIn(k_editors),
                                          testing::ValuesIn(k_events)),
                         [](const testing::TestParamInfo<std::tuple<Editor_Case, Event>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    event_name(std::get<1>(info.param));
                         });

// Exit in Run Options abandons the typed text: the run takes what was applied.
TEST_F(Editor_End_To_End, ExitInRunOptionsAbandonsTypedText) {
    connect_instrument();
    TChild_ExpF* w = cv_window(300);
    ASSERT_NE(w, nullptr);
    TMulRunF& d = *MulRunF();
    d.show();
    d.ED_FileName->setText("Zn");
    d.ED_NRuns->setText("1");
    d.ED_SRNum->setText("7");
    d.Ed_DelayT->setText("2");
    d.CB_AutoSave->setChecked(true);
    d.SBApply->click();
    ASSERT_TRUE(G().Para_OK);
    d.ED_FileName->setText("Fe");
    d.ED_NRuns->setText("5");
    d.SBExit->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.ED_FileName->text(), "Zn");

    main().RunStopBtn->click();
    ASSERT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
    EXPECT_EQ(w->windowTitle(), "CW1 - Zn0007.CV0");
    EXPECT_EQ(w->BetweenExp.Base_Name, "Zn");
    EXPECT_EQ(w->BetweenExp.Runs, 1);
    main().RunStopBtn->click();
    sequencer();
}

// F6 (Change Parameters) after Auto Save was ticked and applied works; it is refused, with the
// one text, only for the window whose run is in hand, and never for another window.
TEST_F(Editor_End_To_End, ChangeParametersAfterAutoSaveAndWhileARunIsInHand) {
    connect_instrument();
    const QString refusal = QString::fromLatin1(instrument::text_run_in_hand);
    TChild_ExpF* other = cv_window(300);
    TChild_ExpF* w = cv_window(300);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(w, nullptr);
    // A run to its end, then Auto Save ticked and applied (no run in hand).
    main().RunStopBtn->click();
    ASSERT_TRUE(G().Run_Active);
    sequencer();
    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 30 * k_second));
    for (int i = 0; i < 8; ++i)
        step();
    ASSERT_FALSE(instrument::run_in_hand(G()));
    TMulRunF& d = *MulRunF();
    d.show();
    d.CB_AutoSave->setChecked(true);
    d.SBApply->click();
    d.SBExit->click();
    ASSERT_TRUE(w->BetweenExp.Series_Armed);

    int opened = 0;
    ui_.on_modal = [&](QDialog&) {
        ++opened;
        return 0;
    };
    ui_.clear();
    main().ChangeParameters1Click();
    EXPECT_EQ(opened, 1) << ui_.texts().join(" | ").toStdString();
    main().Activate_Window(other->Slot);
    main().ChangeParameters1Click();
    EXPECT_EQ(opened, 2);
    EXPECT_FALSE(ui_.texts().contains(QString::fromLatin1(instrument::text_run_in_hand)));

    // w's run in hand: F6 on w is refused with the one text; on the other window it works.
    w->BetweenExp.Auto_Save = false;
    w->BetweenExp.Series_Armed = false;
    main().Activate_Window(w->Slot);
    main().RunStopBtn->click();
    ASSERT_TRUE(G().Run_Active);
    sequencer(); // the time line started: another window may be activated
    ui_.clear();
    main().ChangeParameters1Click();
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(ui_.texts().contains(refusal)) << ui_.texts().join(" | ").toStdString();
    // Notes, Manual I/O and Save to PDF on the running window say why too.
    ui_.clear();
    main().Notes1Click();
    main().ManualSettings1Click();
    main().Notes2Click();
    EXPECT_EQ(ui_.texts().count(refusal), 3) << ui_.texts().join(" | ").toStdString();
    EXPECT_EQ(opened, 2);
    main().Activate_Window(other->Slot);
    main().ChangeParameters1Click();
    EXPECT_EQ(opened, 3);
    ui_.on_modal = nullptr;
    main().RunStopBtn->click();
    sequencer();
}

// The sequence window takes over the repeated-run options only of the windows it runs, only
// while it runs: opening it and leaving changes no window's options.
TEST_F(Editor_End_To_End, TheSequenceLeavesTheWindowsOptionsAsTheyWere) {
    connect_instrument();
    TChild_ExpF* w = cv_window(300);
    ASSERT_NE(w, nullptr);
    w->BetweenExp.Auto_Save = true;
    w->BetweenExp.Series_Armed = true;
    w->BetweenExp.Runs = 3;
    TSqn_RunF& seq = *Forms().Sqn_RunF;
    main().Show_New_Sequence();
    seq.show();
    seq.Bt_Exit->click();
    EXPECT_TRUE(w->BetweenExp.Auto_Save);
    EXPECT_TRUE(w->BetweenExp.Series_Armed);
    EXPECT_EQ(w->BetweenExp.Runs, 3);

    // Run as a step: one run, not a series of its own; its options come back at the stop.
    main().Show_New_Sequence();
    seq.show();
    ui_.folder = dir_.path();
    seq.DirectoryListBox1Click();
    seq.RunStopBtn->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(G().Run_Active);
    EXPECT_FALSE(w->BetweenExp.Auto_Save);
    EXPECT_FALSE(w->BetweenExp.Series_Armed);
    sequencer();
    seq.RunStopBtn->click(); // Stop
    sequencer();
    EXPECT_FALSE(G().Run_Active);
    EXPECT_TRUE(w->BetweenExp.Auto_Save);
    EXPECT_TRUE(w->BetweenExp.Series_Armed);
    seq.Bt_Exit->click();
}

// STOP then RUN before the sequencer's next tick: the old run's abort goes out before
// anything of the new run. (What the old run still sends after it:
// Ended_Acquisition_End_To_End_Test.cpp.)
TEST_F(Editor_End_To_End, StopThenRunWithinOneTickSendsTheOldRunsAbortFirst) {
    connect_instrument();
    TChild_ExpF* w = cv_window(300);
    ASSERT_NE(w, nullptr);
    main().RunStopBtn->click();
    ASSERT_TRUE(G().Run_Active);
    sequencer();
    step();
    step();
    ASSERT_TRUE(G().Run_Active);
    const size_t from = sim_->received().size();
    main().RunStopBtnClick(); // STOP
    main().RunStopBtnClick(); // RUN, before the sequencer's next tick
    ASSERT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
    sequencer();
    const std::vector<std::string> names =
        e2e::Record_Names(*sim_, *w, from, {"EC_Abort_New", "Init_Cond_New", "CV_Wave"});
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "EC_Abort_New");
}
