// "Which window?" as a table over the states: no command, a command holding its window while
// Active_Slot moves, its window closed (and its slot taken again), and holds nested.
#include "records/command_window.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Hold_Case {
    std::string name;
    int16_t active;               // Active_Slot when the command asks
    std::vector<int> held;        // windows held, outermost first (-1: a hold of no window)
    std::vector<int> closed;      // slots whose window has closed since
    std::vector<int> taken_again; // of those, slots where a new window has come
    std::optional<int> expected;  // the window asked for, by the slot it was made in
};

} // namespace

TEST(Command_Window, TheInnermostHeldWindowElseTheActiveOne) {
    const std::vector<Hold_Case> cases = {
        {"no command: the active window", 1, {}, {}, {}, 1},
        {"no command, no active window", -1, {}, {}, {}, std::nullopt},
        {"no command, the spare window working", 6, {}, {}, {}, 6},
        {"held while a series moves the active slot", 1, {0}, {}, {}, 0},
        {"held, active slot unchanged", 0, {0}, {}, {}, 0},
        {"held while the spare window is active", 6, {2}, {}, {}, 2},
        {"held window closed", 1, {0}, {0}, {}, std::nullopt},
        {"held window closed, its slot taken again", 0, {0}, {0}, {0}, std::nullopt},
        {"another window closed", 1, {0}, {2}, {}, 0},
        {"nested: the inner hold", 0, {0, 1}, {}, {}, 1},
        {"nested: the inner hold of no window", 0, {0, -1}, {}, {}, std::nullopt},
    };
    for (const Hold_Case& c : cases) {
        SCOPED_TRACE(c.name);
        App_Globals g;
        std::vector<std::unique_ptr<Exp_Data>> made;
        std::array<Exp_Data*, App_Globals::Slot_Count> windows{};
        std::array<Exp_Data*, App_Globals::Slot_Count> first{};
        for (int16_t slot = 0; slot < App_Globals::Slot_Count; ++slot) {
            made.push_back(std::make_unique<Exp_Data>());
            made.back()->Slot = slot;
            windows[static_cast<size_t>(slot)] = first[static_cast<size_t>(slot)] =
                made.back().get();
        }
        g.Active_Slot = c.active;
        std::vector<std::unique_ptr<Window_Hold>> holds;
        for (int slot : c.held)
            holds.push_back(std::make_unique<Window_Hold>(
                g, slot < 0 ? nullptr : windows[static_cast<size_t>(slot)]));
        for (int slot : c.closed)
            windows[static_cast<size_t>(slot)] = nullptr;
        for (int slot : c.taken_again) {
            made.push_back(std::make_unique<Exp_Data>());
            made.back()->Slot = static_cast<int16_t>(slot);
            windows[static_cast<size_t>(slot)] = made.back().get();
        }
        Exp_Data* got = Command_Window(g, windows);
        if (c.expected)
            EXPECT_EQ(got, first[static_cast<size_t>(*c.expected)]);
        else
            EXPECT_EQ(got, nullptr);
    }
}

TEST(Command_Window, AHoldEndsWithItsScope) {
    App_Globals g;
    Exp_Data a, b;
    a.Slot = 0;
    b.Slot = 1;
    const std::array<Exp_Data*, App_Globals::Slot_Count> windows{&a, &b};
    g.Active_Slot = 1;
    {
        Window_Hold outer(g, &a);
        EXPECT_EQ(Command_Window(g, windows), &a);
        {
            Window_Hold inner(g, &b);
            g.Active_Slot = 0;
            EXPECT_EQ(Command_Window(g, windows), &b);
        }
        EXPECT_EQ(Command_Window(g, windows), &a);
    }
    EXPECT_TRUE(g.Held_Windows.empty());
    EXPECT_EQ(Command_Window(g, windows), &a); // the active slot again
}
