// What was held after the end of an acquisition, sorted by what the messages carry; and the
// firmware requests counted in one place.
#include "instrument/end_mark.h"

#include "instrument/receiver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace instrument;

namespace {

Link_Buf packet16(int s, int count) {
    Link_Buf m;
    m.Link_Code = msg_data;
    const int bytes[] = {16, 1, 0, 0, s & 0xFF, (s >> 8) & 0xFF, count & 0xFF, count >> 8};
    for (int b : bytes)
        m[m.Link_Len++] = static_cast<uint8_t>(b);
    for (int i = 0; i < count; ++i) {
        m[m.Link_Len++] = static_cast<uint8_t>(s + i);
        m[m.Link_Len++] = 0;
    }
    return m;
}

Link_Buf packet24(int seq) {
    Link_Buf m;
    m.Link_Code = msg_data;
    const int bytes[] = {24, 1, 0, seq & 0xFF, (seq >> 8) & 0xFF, 1, 0, 7, 0, 0};
    for (int b : bytes)
        m[m.Link_Len++] = static_cast<uint8_t>(b);
    return m;
}

Link_Buf event(int number) {
    Link_Buf m;
    m.Link_Code = msg_answer;
    m[m.Link_Len++] = answer_event;
    m[m.Link_Len++] = static_cast<uint8_t>(number);
    return m;
}

// A held message by what it is: "p16:s", "p24:n", "e:n".
std::string name_of(const Link_Buf& m) {
    if (m.Link_Code == msg_answer) return "e:" + std::to_string(m[1]);
    if (m[0] == 16) return "p16:" + std::to_string(m[4] | m[5] << 8);
    return "p24:" + std::to_string(m[3] | m[4] << 8);
}

} // namespace

TEST(End_Mark, WhatWasHeldIsSortedByWhatItCarries) {
    const Packet_Chain at64{PacketLayout::Bits16, 64};
    const Packet_Chain at3{PacketLayout::Bits24, 3};
    Taker cv;
    cv.layout = PacketLayout::Bits16;
    cv.run_active = true;
    Taker quiet = cv;
    quiet.awaited_event = 101;
    Taker dcpa;
    dcpa.layout = PacketLayout::Bits24;
    dcpa.run_active = true;
    const Taker nothing;
    struct Case {
        const char* what;
        std::vector<Link_Buf> held;
        std::vector<Packet_Chain> ended;
        Taker taker;
        std::vector<std::string> taken;
    };
    const Case cases[] = {
        {"the leftover only", {packet16(64, 4)}, {at64}, cv, {}},
        {"the leftover, then the new run's first packets",
         {packet16(64, 4), packet16(0, 2), packet16(2, 2)},
         {at64},
         cv,
         {"p16:0", "p16:2"}},
        {"the ended run's last packets in a row, then the new run's",
         {packet16(64, 4), packet16(68, 4), packet16(0, 2)},
         {at64},
         cv,
         {"p16:0"}},
        {"the ended run had taken nothing: its first packet is left over",
         {packet16(0, 3), packet16(0, 2), packet16(2, 2)},
         {Packet_Chain{PacketLayout::Bits16, 0}},
         cv,
         {"p16:0", "p16:2"}},
        {"24-bit", {packet24(3), packet24(0), packet24(1)}, {at3}, dcpa, {"p24:0", "p24:1"}},
        {"16-bit, start indices across the wrap",
         {packet16(65534, 4), packet16(2, 1), packet16(0, 2)},
         {Packet_Chain{PacketLayout::Bits16, 65534}},
         cv,
         {"p16:0"}},
        {"a 16-bit leftover before a 24-bit run",
         {packet16(64, 4), packet24(0)},
         {at64},
         dcpa,
         {"p24:0"}},
        {"two ends: each ended chain is left over",
         {packet16(64, 4), packet24(3), packet16(0, 1)},
         {at64, at3},
         cv,
         {"p16:0"}},
        {"no chain: the last chain from index 0 is the new run's",
         {packet16(40, 2), packet16(0, 2), packet16(2, 2)},
         {},
         cv,
         {"p16:0", "p16:2"}},
        {"nothing takes packets", {packet16(0, 2)}, {at64}, nothing, {}},
        {"the quiet time's event the run awaits",
         {packet16(64, 4), event(101)},
         {at64},
         quiet,
         {"e:101"}},
        {"a phase event the run does not await", {event(101), event(102)}, {at64}, cv, {}},
        {"an event before the ended run's last packet is its own",
         {event(101), packet16(64, 4)},
         {at64},
         quiet,
         {}},
        {"a run's time line over while a run is active", {event(104)}, {at64}, cv, {}},
        {"a series' time line over after its run", {event(104)}, {at64}, nothing, {"e:104"}},
        {"incubation events go with the time line",
         {event(106), event(107)},
         {},
         cv,
         {"e:106", "e:107"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const Sorted sorted = sort_held(k.held, k.ended, k.taker);
        std::vector<std::string> taken;
        for (const Link_Buf& m : sorted.taken)
            taken.push_back(name_of(m));
        EXPECT_EQ(taken, k.taken);
        EXPECT_EQ(sorted.dropped + sorted.taken.size(), k.held.size());
    }
}

// Answers come in the order asked. One given up at the limit counts as answered: the next
// answer goes to the next request, and an answer with nothing open is the late one.
TEST(Firmware_Requests, AnswersInOrderAndALostOneLeavesNothingBehind) {
    Firmware_Requests q;
    EXPECT_EQ(note_request(q, Asker::User, 0), 1u);
    EXPECT_EQ(note_request(q, Asker::Program, 100), 2u);
    Answer a = take_answer(q, 250);
    EXPECT_EQ(a.kind, Answer::Request);
    EXPECT_EQ(a.request.number, 1u);
    EXPECT_EQ(a.request.asker, Asker::User);
    EXPECT_EQ(a.waited_ms, 250);
    EXPECT_TRUE(give_up_overdue(q, 3099).empty());
    const auto lost = give_up_overdue(q, 3100);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].number, 2u);
    EXPECT_TRUE(q.open.empty());

    // A later request is answered by the next answer; the lost one's answer never came.
    EXPECT_EQ(note_request(q, Asker::Program, 5000), 3u);
    a = take_answer(q, 5200);
    EXPECT_EQ(a.kind, Answer::Request);
    EXPECT_EQ(a.request.number, 3u);

    // With nothing open, an answer is the late answer of the one given up; after it, one is
    // the instrument's own word.
    a = take_answer(q, 6000);
    EXPECT_EQ(a.kind, Answer::Late);
    EXPECT_EQ(a.waited_ms, 5900);
    EXPECT_EQ(take_answer(q, 6100).kind, Answer::Unasked);
}
