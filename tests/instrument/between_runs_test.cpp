/*
 * Tests the wait between the runs of a series. Begin_Between_Runs fills the rows shown on screen
 * and the wait. Each Between_Runs_Second call is one tick that reports whether abort is allowed
 * and whether the window closes. Abort_Between_Runs ends the series early. Recorded_Port keeps
 * every call it gets, so each test can check what was sent, logged and shown.
 */
#include "instrument/between_runs.h"

#include "records/golb_var.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each override only stores its arguments. Send always reports success, so no test here goes down
// a failed-send path.
struct Recorded_Port : instrument::Between_Runs_Port {
    std::vector<std::string> sent, run_log, link_log, panels;
    int16_t state = 0;
    int interval = 0;
    // These start at -1 so that a missing call to Show_Run_Option_Numbers shows up, instead of
    // looking like a plausible 0.
    int16_t start_shown = -1, runs_shown = -1;
    bool Send(const std::string& name) override {
        sent.push_back(name);
        return true;
    }
    void Start_Sequencer(int16_t s, int ms) override {
        state = s;
        interval = ms;
    }
    void Run_Log(const std::string& t) override { run_log.push_back(t); }
    void Link_Log_Append(const std::string& t) override { link_log.push_back(t); }
    void Main_Panel(int i, const std::string& t) override {
        panels.push_back(std::to_string(i) + ":" + t);
    }
    void Show_Run_Option_Numbers(int16_t start, int16_t runs) override {
        start_shown = start;
        runs_shown = runs;
    }
};

} // namespace

TEST(BetweenRuns, ADelayOfFiveSecondsEnablesAbortAtTheSecondTickAndEndsAtTheFifth) {
    BetweenExp b;
    b.Delay = 5;
    b.Runs = 2;
    b.Start_Run_Number = 7;
    b.Run_Counter = 1;
    StandParameters stand;
    instrument::Instrument_Settings s;
    App_Globals g;
    Recorded_Port port;
    instrument::Between_Runs_Wait wait;
    // Next_Run_Number comes out as 8, which is the start number 7 plus the one run already counted
    // in Run_Counter.
    const auto rows = instrument::Begin_Between_Runs(wait, b, stand, s, port);
    EXPECT_EQ(rows.Delay, "5");
    EXPECT_EQ(rows.Runs, "2");
    EXPECT_EQ(rows.Start_Run_Number, "7");
    EXPECT_EQ(rows.Next_Run_Number, "8");
    EXPECT_EQ(wait.Count, 5);
    std::vector<bool> enabled, closed;
    // A five-second delay gives five ticks. Abort stays off only on the first tick, and only the
    // fifth tick closes the window and leaves Run_Starting set. No stirring was asked for, so
    // nothing is sent.
    for (int i = 0; i < 5; ++i) {
        const auto t = instrument::Between_Runs_Second(wait, b, s, g, port);
        enabled.push_back(t.Abort_Enabled);
        closed.push_back(t.Close);
    }
    EXPECT_EQ(enabled, (std::vector<bool>{false, true, true, true, true}));
    EXPECT_EQ(closed, (std::vector<bool>{false, false, false, false, true}));
    EXPECT_TRUE(g.Run_Starting);
    EXPECT_TRUE(port.sent.empty());
}

TEST(BetweenRuns, TheElectrodeTurnsDuringTheWaitOfAStirringSeriesOnTheRDE9) {
    BetweenExp b;
    b.Delay = 2;
    b.Stir = 1;
    StandParameters stand;
    stand.RPM = 1500;
    instrument::Instrument_Settings s;
    s.Cell_Stand_Type = instrument::Stand_RDE9;
    App_Globals g;
    Recorded_Port port;
    instrument::Between_Runs_Wait wait;
    // With Stir set on an RDE9 stand, Begin copies the stand's RPM into the settings and sends
    // RDE_RPM once. The tick that ends the two-second wait sets it to zero and sends it again,
    // which makes two sends in all.
    instrument::Begin_Between_Runs(wait, b, stand, s, port);
    EXPECT_EQ(s.RDE_RPM, 1500);
    instrument::Between_Runs_Second(wait, b, s, g, port);
    instrument::Between_Runs_Second(wait, b, s, g, port);
    EXPECT_EQ(s.RDE_RPM, 0);
    EXPECT_EQ(port.sent, (std::vector<std::string>{"RDE_RPM", "RDE_RPM"}));
}

// The abort between runs sends the technique's own abort, as the stop of its run does.
TEST(BetweenRuns, AbortEndsTheSeriesWithTheTechniquesOwnAbort) {
    struct Case {
        int tech;
        int16_t state;
    };
    // Some techniques share an abort state: CV and MCCA both expect 400, and CP and DSCP both
    // expect 800.
    const Case cases[] = {{golb::Tech_CV, 400},  {golb::Tech_CPE, 401},  {golb::Tech_DA, 410},
                          {golb::Tech_CP, 800},  {golb::Tech_DSCP, 800}, {golb::Tech_OP, 810},
                          {golb::Tech_MCCA, 400}};
    for (const Case& c : cases) {
        BetweenExp b;
        b.Delay = 5;
        b.Runs = 3;
        b.Start_Run_Number = 10;
        // The start number moves on by the runs already done: 10 + 2 gives the 12 expected below,
        // and the counter goes back to 0.
        b.Run_Counter = 2;
        b.Series_Armed = true;
        App_Globals g;
        g.Run_Active = true;
        g.Run_Starting = true;
        Recorded_Port port;
        instrument::Between_Runs_Wait wait;
        // Count 3 of a Delay of 5 places the abort partway through the wait rather than at its
        // start.
        wait.Count = 3;
        wait.Delay = 5;
        instrument::Abort_Between_Runs(wait, b, c.tech, g, port);
        EXPECT_EQ(port.state, c.state) << "technique " << c.tech;
        EXPECT_EQ(port.interval, instrument::Between_Runs_Abort_ms);
        EXPECT_EQ(b.Start_Run_Number, 12);
        EXPECT_EQ(b.Run_Counter, 0);
        EXPECT_FALSE(b.Series_Armed);
        EXPECT_EQ(port.start_shown, 12);
        EXPECT_EQ(port.runs_shown, 3);
        EXPECT_FALSE(g.Run_Active);
        EXPECT_FALSE(g.Run_Starting);
        EXPECT_EQ(port.run_log,
                  (std::vector<std::string>{"Abort Run - Between Exp", "* Cell OFF"}));
        EXPECT_EQ(port.link_log, (std::vector<std::string>{"* Cell OFF"}));
        EXPECT_EQ(port.panels, (std::vector<std::string>{"1:Cell - OFF"}));
        // The next tick closes the window without starting a run.
        instrument::Instrument_Settings s;
        const auto t = instrument::Between_Runs_Second(wait, b, s, g, port);
        EXPECT_TRUE(t.Close);
        EXPECT_FALSE(g.Run_Starting);
    }
}
