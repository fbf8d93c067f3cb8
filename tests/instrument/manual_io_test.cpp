// The manual settings' rules: the checks, what each Apply writes and posts, the countdowns,
// the refusals during a run, and the engineering window's command lists.
#include "instrument/manual_io.h"

#include "instrument/receiver.h"
#include "instrument/run_start.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using instrument::Instrument_Settings;
using namespace manual_io;

namespace {

// Records each post with the settings its record would read.
struct Recording_Port : Manual_Port {
    // Appends one line for each post. For the purge-and-stir and RPM posts, it reads the settings
    // through the reference, so the line shows the values as they stand when Send is called. Send
    // always returns true, so no failed post is exercised here.
    explicit Recording_Port(const Instrument_Settings& s) : s_(s) {}
    bool Send(const std::string& name, bool need_reply) override {
        std::string line = name;
        if (name == "Set_Purge_and_Stir")
            line += std::string(" purge=") + (s_.Purge_On ? "1" : "0") +
                    " stir=" + (s_.Stir_On ? "1" : "0");
        if (name == "RDE_RPM") line += " " + std::to_string(s_.RDE_RPM);
        if (need_reply) line += " (reply)";
        sent.push_back(line);
        return true;
    }
    void Show_Link_Status() override { sent.push_back("link status"); }
    std::vector<std::string> sent;
    // Held by reference, so the settings must outlive the port.
    const Instrument_Settings& s_;
};

class Manual_IO : public testing::Test {
protected:
    Instrument_Settings s;
    App_Globals g;
    // s is declared before port, so port{s} binds to settings that are already constructed. Each
    // test gets fresh members.
    Recording_Port port{s};
    Countdowns c;
};

} // namespace

// Kind 1 is a time of 0 to 30000, kind 2 a potential of −3275 to 3275, and kind 3 a rate of 0 or
// 50 to 10000. Non-numeric text is refused whatever the kind.
TEST_F(Manual_IO, EntriesAreCheckedByKind) {
    struct Case {
        int kind;
        const char* text;
        const char* message; // empty: accepted
    } cases[] = {
        {2, "-500", ""},
        {2, "4000", "Error: Potential range: -3275 to +3275"},
        {2, "-3275", ""},
        {1, "30001", "Error: Time range: 0 to 30000"},
        {1, "0", ""},
        {3, "30", "Error: RPM range: 0, 50 to 10,000"},
        {3, "0", ""},
        {3, "50", ""},
        {3, "10001", "Error: RPM range: 0, 50 to 10,000"},
        {1, "ten", "'ten' is not a valid integer value"},
    };
    for (const Case& k : cases) {
        long v = 0;
        const auto m = Check_Entry(k.kind, k.text, v);
        // value_or("") turns an accepted entry, which has no message, into the empty expected
        // text.
        EXPECT_EQ(m.value_or(""), k.message) << k.kind << " " << k.text;
    }
}

TEST_F(Manual_IO, CellOnAtAPotential) {
    // The potential is the active window's end-of-experiment potential too.
    Exp_Data window;
    window.EXParameters.End_E = 7;
    // Field 0 means applied. Field 1 names the rejected potential entry, and the refused apply
    // leaves End_E unchanged.
    EXPECT_EQ(Apply_Cell(s, g, port, true, "-500", &window).Field, 0);
    EXPECT_EQ(g.Cell_E, -500);
    EXPECT_EQ(window.EXParameters.End_E, -500);
    EXPECT_EQ(Apply_Cell(s, g, port, true, "4000", &window).Field, 1);
    EXPECT_EQ(window.EXParameters.End_E, -500);
    port.sent.clear();
    EXPECT_EQ(Apply_Cell(s, g, port, true, "-500").Field, 0); // no window: Cell_E alone
    EXPECT_EQ(port.sent, std::vector<std::string>{"Cell_on_Static"});

    port.sent.clear();
    const Apply_Failure f = Apply_Cell(s, g, port, true, "4000");
    EXPECT_EQ(f.Field, 1);
    EXPECT_EQ(f.Message, Text_Potential_Range);
    // A refused entry clears Para_OK, keeps the previous Cell_E and sends nothing.
    EXPECT_FALSE(g.Para_OK);
    EXPECT_EQ(g.Cell_E, -500);
    EXPECT_TRUE(port.sent.empty());

    // Switching the cell off ignores the potential text and posts Cell_Off_New.
    EXPECT_EQ(Apply_Cell(s, g, port, false, "0").Field, 0);
    EXPECT_EQ(port.sent, std::vector<std::string>{"Cell_Off_New"});
}

TEST_F(Manual_IO, PurgeCountsDownAlone) {
    c.Purge_Box = true;
    // A 10-second purge posts purge=1 once.
    ASSERT_EQ(Apply_Purge_Stir(s, g, port, c, "10", "0", "0").Field, 0);
    EXPECT_TRUE(c.Timer_On);
    EXPECT_EQ(port.sent, std::vector<std::string>{"Set_Purge_and_Stir purge=1 stir=0"});
    port.sent.clear();
    // Nine ticks count it down to 1 without posting. The tenth clears the box, stops the timer and
    // posts purge=0.
    for (int i = 0; i < 9; ++i)
        Tick(s, g, port, c);
    EXPECT_EQ(c.Purge_Count, 1);
    EXPECT_TRUE(c.Purge_Box);
    EXPECT_TRUE(port.sent.empty());
    Tick(s, g, port, c);
    EXPECT_FALSE(c.Purge_Box);
    EXPECT_FALSE(c.Timer_On);
    EXPECT_EQ(port.sent, std::vector<std::string>{"Set_Purge_and_Stir purge=0 stir=0"});
}

TEST_F(Manual_IO, TheRotatingElectrodeTurnsAndStops) {
    s.Cell_Stand_Type = instrument::Stand_RDE9;
    c.Stir_Box = true;
    c.Purge_Box = true;
    // A 2-second purge with a 1-second stir on the rotating electrode posts three lines. The first
    // tick ends the stir with RDE_RPM 0, and the second ends the purge and stops the timer.
    ASSERT_EQ(Apply_Purge_Stir(s, g, port, c, "2", "1", "500").Field, 0);
    EXPECT_EQ(port.sent, (std::vector<std::string>{"Set_Purge_and_Stir purge=1 stir=1",
                                                   "RDE_RPM 500", "RDE_Purge_ON"}));
    port.sent.clear();
    Tick(s, g, port, c);
    EXPECT_EQ(port.sent, std::vector<std::string>{"RDE_RPM 0"});
    port.sent.clear();
    Tick(s, g, port, c);
    EXPECT_EQ(port.sent, std::vector<std::string>{"RDE_Purge_Off"});
    EXPECT_FALSE(c.Timer_On);

    // A rate the instrument cannot turn at is refused; nothing is sent.
    port.sent.clear();
    // 30 rpm lies between 0 and 50, so field 4, the rate entry, is refused.
    const Apply_Failure f = Apply_Purge_Stir(s, g, port, c, "2", "1", "30");
    EXPECT_EQ(f.Field, 4);
    EXPECT_EQ(f.Message, Text_RPM_Range);
    EXPECT_TRUE(port.sent.empty());
}

TEST_F(Manual_IO, TheMercuryDropStandInvertsTheStirLine) {
    s.Cell_Stand_Type = instrument::Stand_QDME_SMDE;
    c.Stir_Box = true;
    Apply_Purge_Stir(s, g, port, c, "0", "5", "0");
    // On this stand Stir_On false means stirring, and Stop sets it back to true.
    EXPECT_FALSE(s.Stir_On); // stirring
    Stop(s, g, port, c);
    EXPECT_TRUE(s.Stir_On); // quiet
    EXPECT_FALSE(c.Timer_On);
}

TEST_F(Manual_IO, RelaysAndExternalLines) {
    // The first and third flags give bits 1 and 4, so 5.
    EXPECT_EQ(Relay_Bits_Of(true, false, true, false), 5);
    EXPECT_TRUE(Apply_Relays(s, g, port, 5));
    EXPECT_EQ(s.Relay_Bits, 5);
    // Both external lines are posted even when one is switched off.
    Apply_External(s, g, port, true, false);
    EXPECT_TRUE(s.Ext_E_In);
    EXPECT_FALSE(s.Ext_I_Out);
    EXPECT_EQ(port.sent,
              (std::vector<std::string>{"Set_Bk_Pan_Relays", "Set_Ext_E_In", "Set_Ext_I_Out"}));
}

TEST_F(Manual_IO, StandAndAccessory) {
    // Choosing the rotating electrode with the accessory sets HCB9_Setting to 1 and posts both
    // reads.
    EXPECT_TRUE(Apply_Stand(s, g, port, instrument::Stand_RDE9, true));
    EXPECT_EQ(s.Cell_Stand_Type, instrument::Stand_RDE9);
    EXPECT_EQ(g.HCB9_Setting, 1);
    EXPECT_EQ(port.sent, (std::vector<std::string>{"Read_RDE", "Read_HCB9"}));
    port.sent.clear();
    // Without the accessory, HCB9_Setting returns to 0, and the firmware query is posted between
    // two link-status posts and waits for a reply.
    EXPECT_TRUE(Apply_Stand(s, g, port, instrument::Stand_Q5, false));
    EXPECT_EQ(g.HCB9_Setting, 0);
    EXPECT_EQ(port.sent,
              (std::vector<std::string>{"link status", "FW_Ver_N (reply)", "link status"}));
}

// Settings that would change a running experiment are refused during a run; the accessory
// in particular keeps the setting the run's stop is built for.
TEST_F(Manual_IO, NothingThatChangesARunIsTakenDuringIt) {
    g.Run_Active = true;
    g.HCB9_Setting = 1;
    s.Relay_Bits = 2;
    // Field −1 means refused because a run is active, distinct from 0 (applied) and a positive
    // field number.
    EXPECT_EQ(Apply_Cell(s, g, port, true, "100").Field, -1);
    c.Purge_Box = true;
    EXPECT_EQ(Apply_Purge_Stir(s, g, port, c, "10", "0", "0").Field, -1);
    EXPECT_FALSE(Apply_Relays(s, g, port, 5));
    EXPECT_FALSE(Apply_Stand(s, g, port, instrument::Stand_RDE9, false));
    EXPECT_EQ(g.HCB9_Setting, 1);
    EXPECT_EQ(s.Relay_Bits, 2);
    // Q5 is the stand of fresh settings, so this shows the refused Apply_Stand changed nothing.
    EXPECT_EQ(s.Cell_Stand_Type, instrument::Stand_Q5);
    EXPECT_FALSE(s.Purge_On);
    EXPECT_EQ(g.Cell_E, 0);
    EXPECT_TRUE(port.sent.empty());
}

TEST_F(Manual_IO, CommandListsAndTheLogTrim) {
    std::istringstream in("first.cmd\r\n\r\n   \n  Cell_Off_New  \nlast");
    // The CR of a CRLF line ending is dropped, lines that are empty or only spaces are skipped,
    // and surrounding spaces are trimmed.
    const Command_List list = Read_Command_List(in);
    EXPECT_TRUE(list.ok) << list.error;
    std::vector<std::string> texts;
    std::vector<size_t> numbers;
    for (const List_Line& l : list.lines) {
        texts.push_back(l.Text);
        numbers.push_back(l.Number);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"first.cmd", "Cell_Off_New", "last"}));
    EXPECT_EQ(numbers, (std::vector<size_t>{1, 4, 5})); // blank lines still count
    // A line no path can be is refused before it is held whole; so is the list.
    std::istringstream long_line("first.cmd\n" + std::string(Max_List_Line + 1, 'a') + "\nlast\n");
    // One line longer than Max_List_Line refuses the whole list: no lines are returned, and the
    // error names the physical line.
    const Command_List refused = Read_Command_List(long_line);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.lines.empty());
    EXPECT_EQ(refused.error, "line 2 is too long");
    // Trimming starts only above 200.
    EXPECT_FALSE(Needs_Trim(200));
    EXPECT_TRUE(Needs_Trim(201));
}

// A run is in hand from its start until its end: while the start waits for the external
// trigger or the open-circuit measurement, during its quiet time and between the runs of a
// series. No setting that alters the cell or the waveform is taken then, and neither Stop nor
// the countdown's tick touches purge and stir, which are the run's own then: nothing is sent.
TEST_F(Manual_IO, NothingChangesARunInHand) {
    struct Phase {
        const char* name;
        // Puts the globals or the shared run state into one phase of a run in hand.
        void (*enter)(App_Globals&);
    } phases[] = {
        {"start at work (trigger or open-circuit wait)",
         [](App_Globals&) { instrument::run_control().Run_Busy = true; }},
        {"start handed to the sequencer", [](App_Globals& g) { g.Run_Starting = true; }},
        {"active, quiet time", [](App_Globals& g) { g.Run_Active = true; }},
        {"between the runs of a series",
         [](App_Globals&) { instrument::receiver_state().awaited_event = 105; }},
    };
    for (const Phase& p : phases) {
        SCOPED_TRACE(p.name);
        // Run control and receiver state are shared across tests. Without these resets, the
        // previous phase would leave Run_In_Hand true and the first check would fail.
        instrument::reset_run_control();
        instrument::reset_receiver_state();
        Instrument_Settings settings;
        settings.Cell_Stand_Type = instrument::Stand_RDE9;
        App_Globals globals;
        globals.HCB9_Setting = 1;
        Recording_Port sent{settings};
        Countdowns counts;
        EXPECT_FALSE(Run_In_Hand(globals));
        p.enter(globals);
        EXPECT_TRUE(Run_In_Hand(globals));

        EXPECT_EQ(Apply_Cell(settings, globals, sent, true, "100").Field, -1);
        counts.Purge_Box = true;
        EXPECT_EQ(Apply_Purge_Stir(settings, globals, sent, counts, "10", "0", "0").Field, -1);
        EXPECT_FALSE(Apply_Relays(settings, globals, sent, 5));
        EXPECT_FALSE(Apply_Stand(settings, globals, sent, instrument::Stand_Q5, false));
        EXPECT_FALSE(Apply_External(settings, globals, sent, true, true));
        EXPECT_EQ(globals.HCB9_Setting, 1);
        EXPECT_FALSE(settings.Ext_E_In);
        EXPECT_FALSE(settings.Ext_I_Out);
        EXPECT_TRUE(sent.sent.empty());

        settings.Purge_On = true;
        // A purge is left running with one count to go and the timer on. Stop and Tick both return
        // false and leave it exactly so.
        counts = {true, false, 1, 0, true};
        EXPECT_FALSE(Stop(settings, globals, sent, counts));
        EXPECT_FALSE(Tick(settings, globals, sent, counts));
        EXPECT_TRUE(settings.Purge_On);
        EXPECT_EQ(counts.Purge_Count, 1);
        EXPECT_TRUE(counts.Timer_On);
        EXPECT_TRUE(sent.sent.empty());
    }
    // Once the run is over both act again.
    instrument::reset_run_control();
    instrument::reset_receiver_state();
    Instrument_Settings settings;
    App_Globals globals;
    Recording_Port sent{settings};
    Countdowns counts{true, false, 1, 0, true};
    settings.Purge_On = true;
    EXPECT_TRUE(Tick(settings, globals, sent, counts));
    EXPECT_FALSE(settings.Purge_On);
    EXPECT_EQ(sent.sent, std::vector<std::string>{"Set_Purge_and_Stir purge=0 stir=0"});
    EXPECT_TRUE(Stop(settings, globals, sent, counts));
    // The final resets keep later tests from inheriting the run state.
    instrument::reset_run_control();
    instrument::reset_receiver_state();
}
