// What was held after the end of an acquisition, sorted by what the messages carry; and the
// firmware requests counted in one place.
#include "instrument/end_mark.h"

#include "instrument/receiver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace instrument;

namespace {

// Builds a 16-bit data message: byte 0 is 16, bytes 4–5 carry the start index s and bytes 6–7 the
// sample count, both low byte first. packet16(64, 4) gives the header {16, 1, 0, 0, 64, 0, 4, 0}
// and samples 64..67, so a packet continuing it would start at 68.
Link_Buf packet16(int s, int count) {
    Link_Buf m;
    m.Link_Code = msg_data;
    const int bytes[] = {16, 1, 0, 0, s & 0xFF, (s >> 8) & 0xFF, count & 0xFF, count >> 8};
    for (int b : bytes)
        m[m.Link_Len++] = static_cast<uint8_t>(b);
    // Each sample takes two bytes, the low one s + i cut to 8 bits and the high one 0, so the
    // message is 8 + 2 × count bytes long.
    for (int i = 0; i < count; ++i) {
        m[m.Link_Len++] = static_cast<uint8_t>(s + i);
        m[m.Link_Len++] = 0;
    }
    return m;
}

// One sample; a sample whose low byte is 0 makes the packet read as an empty 16-bit one too.
Link_Buf packet24(int seq, int sample = 7) {
    Link_Buf m;
    m.Link_Code = msg_data;
    // The sequence number sits in bytes 3–4 and byte 5 is 1, for one sample. Read as 16-bit,
    // packet24(0, 0) has index bytes 4–5 = {0, 1} = 256 and count bytes 6–7 = {0, 0}, so it looks
    // like an empty packet at index 256; packet24(1, 0) reads the same.
    const int header[] = {24, 1, 0, seq & 0xFF, (seq >> 8) & 0xFF, 1, 0};
    for (int b : header)
        m[m.Link_Len++] = static_cast<uint8_t>(b);
    // The sample follows in three bytes, low byte first, so a 24-bit message is 10 bytes long.
    for (int shift : {0, 8, 16})
        m[m.Link_Len++] = static_cast<uint8_t>((sample >> shift) & 0xFF);
    return m;
}

// An answer message whose byte 1 is the event number; the settle cases use 101 for the end of the
// quiet time, 102 for deposition, 103 for the mercury drop, 104 for the end of the time line and
// 106 for the start of incubation.
Link_Buf event(int number) {
    Link_Buf m;
    m.Link_Code = msg_answer;
    m[m.Link_Len++] = answer_event;
    m[m.Link_Len++] = static_cast<uint8_t>(number);
    return m;
}

// A held message by what it is: "p16:s", "p24:n", "e:n".
std::string name_of(const Link_Buf& m) {
    // Link_Code is checked first, so answers are never read as packets. Any packet whose byte 0 is
    // not 16 is named as 24-bit. Since << binds tighter than |, bytes {64, 0} give 64 + 0 × 256 =
    // 64.
    if (m.Link_Code == msg_answer) return "e:" + std::to_string(m[1]);
    if (m[0] == 16) return "p16:" + std::to_string(m[4] | m[5] << 8);
    return "p24:" + std::to_string(m[3] | m[4] << 8);
}

} // namespace

// Keeps the held order, so the EXPECT_EQ checks on these names test order as well as membership.
std::vector<std::string> names_of(const std::vector<Link_Buf>& held) {
    std::vector<std::string> names;
    for (const Link_Buf& m : held)
        names.push_back(name_of(m));
    return names;
}

// Each case passes the held messages, the chains that ended and the taker's state to sort_held. It
// then checks which messages the new run takes, which stay pending until more data arrives, and
// that the rest were dropped.
TEST(End_Mark, WhatWasHeldIsSortedByWhatItCarries) {
    // Chains whose next expected index is 64 (16-bit) or 3 (24-bit). In the cases, packet16(64, 4)
    // and packet24(3) are their leftovers.
    const Packet_Chain at64{PacketLayout::Bits16, 64};
    const Packet_Chain at3{PacketLayout::Bits24, 3};
    // The ended acquisition had taken no packet.
    const Packet_Chain fresh16{PacketLayout::Bits16, 0, true};
    const Packet_Chain fresh24{PacketLayout::Bits24, 0, true};
    // cv takes 16-bit packets during an active run. quiet is the same taker but also awaits event
    // 101.
    Taker cv;
    cv.layout = PacketLayout::Bits16;
    cv.run_active = true;
    Taker quiet = cv;
    quiet.awaited_event = 101;
    // dcpa takes 24-bit packets during an active run. ocp takes 24-bit packets for the
    // open-circuit measurement, without setting run_active.
    Taker dcpa;
    dcpa.layout = PacketLayout::Bits24;
    dcpa.run_active = true;
    Taker ocp;
    ocp.layout = PacketLayout::Bits24;
    ocp.open_circuit = true;
    // A default Taker. The "nothing takes packets" cases expect it to take nothing, so its held
    // packets are neither taken nor pending.
    const Taker nothing;
    // taken and pending list names in the order sort_held gives them. pending and next are checked
    // only when pending is not empty.
    struct Case {
        const char* what;
        std::vector<Link_Buf> held;
        std::vector<Packet_Chain> ended;
        Taker taker;
        std::vector<std::string> taken;
        std::vector<std::string> pending = {};
        // The start index plus the count of the last pending packet. packet16(0, 2) and
        // packet16(2, 2) lead to 4, and packet24(0) leads to 1 because each 24-bit packet carries
        // one sample.
        int32_t next = 0; // where the pending packets lead
    };
    // In the wrap case, packet16(65534, 4) ends at 65538, which is 2 modulo 65536. So packet16(2,
    // 1) still belongs to the ended chain and is not taken, while packet16(0, 2) starts the new
    // run.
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

        // The new run's packets continue no ended chain, whatever index they reach.
        {"the new run's packet carries the ended chain's next index",
         {packet16(0, 2), packet16(2, 2)},
         {Packet_Chain{PacketLayout::Bits16, 2}},
         cv,
         {"p16:0", "p16:2"}},
        {"24-bit: the new run's packet 1 after an ended run that had taken packet 0",
         {packet24(0), packet24(1)},
         {Packet_Chain{PacketLayout::Bits24, 1}},
         dcpa,
         {"p24:0", "p24:1"}},
        {"a 24-bit packet that reads as a 16-bit one at the ended chain's next index",
         {packet24(0, 0), packet24(1, 0)},
         {Packet_Chain{PacketLayout::Bits16, 256}},
         dcpa,
         {"p24:0", "p24:1"}},
        {"the leftover of a 24-bit chain before a 16-bit run",
         {packet24(3, 0), packet16(0, 2)},
         {at3},
         cv,
         {"p16:0"}},

        // A fresh chain: what continues it from its start is left over only when a new
        // start follows; otherwise the data will tell.
        {"fresh: only the ended run's leftover", {packet16(0, 3)}, {fresh16}, cv, {}, {"p16:0"}, 3},
        {"fresh: only the new run's packets",
         {packet16(0, 2), packet16(2, 2)},
         {fresh16},
         cv,
         {},
         {"p16:0", "p16:2"},
         4},
        {"fresh: the leftover, then the new run's",
         {packet16(0, 3), packet16(0, 2), packet16(2, 2)},
         {fresh16},
         cv,
         {"p16:0", "p16:2"}},
        {"fresh: the leftover, then the new run's passing the leftover's next index",
         {packet16(0, 2), packet16(0, 2), packet16(2, 2), packet16(4, 2)},
         {fresh16},
         cv,
         {"p16:0", "p16:2", "p16:4"}},
        {"fresh: an event among them goes with them",
         {packet16(0, 2), event(106), packet16(2, 2)},
         {fresh16},
         cv,
         {},
         {"p16:0", "e:106", "p16:2"},
         4},
        {"fresh: the run's time line over after them: they were its only data",
         {packet16(0, 2), packet16(2, 2), event(104)},
         {fresh16},
         cv,
         {"p16:0", "p16:2"}},
        {"fresh: the quiet time over after them: they were left over",
         {packet16(0, 3), event(101)},
         {fresh16},
         quiet,
         {"e:101"}},
        {"fresh: a packet after them that fits neither",
         {packet16(0, 2), packet16(8, 2)},
         {fresh16},
         cv,
         {"p16:0", "p16:8"}},
        {"fresh: after another ended chain's leftover",
         {packet24(3), packet16(0, 2)},
         {at3, fresh16},
         cv,
         {},
         {"p16:0"},
         2},
        {"fresh: before another ended chain's leftover, they were left over",
         {packet16(0, 2), packet16(64, 4)},
         {fresh16, at64},
         cv,
         {}},
        {"fresh 24-bit: only the new run's packets",
         {packet24(0), packet24(1)},
         {fresh24},
         dcpa,
         {},
         {"p24:0", "p24:1"},
         2},
        {"fresh 24-bit: the leftover, then the new run's",
         {packet24(0), packet24(0), packet24(1)},
         {fresh24},
         dcpa,
         {"p24:0", "p24:1"}},
        {"fresh: the open-circuit measurement's packets",
         {packet24(0)},
         {fresh24},
         ocp,
         {},
         {"p24:0"},
         1},
        {"fresh of the other layout holds none of the new run's packets",
         {packet16(0, 3), packet24(0)},
         {fresh16},
         dcpa,
         {"p24:0"}},
        {"fresh of the other layout: its leftover alone", {packet16(0, 3)}, {fresh16}, dcpa, {}},
        {"fresh, and nothing takes packets", {packet16(0, 2)}, {fresh16}, nothing, {}},
    };
    // SCOPED_TRACE adds the case's text to every failure reported inside this loop.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const Sorted sorted = sort_held(k.held, k.ended, k.taker);
        EXPECT_EQ(names_of(sorted.taken), k.taken);
        EXPECT_EQ(names_of(sorted.pending.held), k.pending);
        if (!k.pending.empty()) {
            EXPECT_EQ(sorted.pending.next, k.next);
            // Pending packets take the layout of the taker that sorted them. run is cleared only
            // for the open-circuit taker.
            EXPECT_EQ(sorted.pending.layout, *k.taker.layout);
            EXPECT_EQ(sorted.pending.run, !k.taker.open_circuit);
        }
        // Every held message is counted once, as dropped, taken or pending.
        EXPECT_EQ(sorted.dropped + sorted.taken.size() + sorted.pending.held.size(), k.held.size());
    }
}

// What comes after pending packets tells whose they were: the run's next packet follows on
// from them (its own) or starts again at 0 (left over); the end of its time line says they
// were its only data, a phase before its data that they came before it.
TEST(End_Mark, PendingPacketsAreSettledByWhatComesNext) {
    // Four 16-bit samples from index 0, so the packet that would follow on starts at 4.
    Pending run16;
    run16.held = {packet16(0, 4)};
    run16.layout = PacketLayout::Bits16;
    run16.next = 4;
    // 24-bit packets 0 and 1, so the packet that would follow on is number 2.
    Pending run24;
    run24.held = {packet24(0), packet24(1)};
    run24.layout = PacketLayout::Bits24;
    run24.next = 2;
    // The same packets without a run, as for the open-circuit measurement; the cases expect it to
    // wait on events.
    Pending ocp = run24;
    ocp.run = false;
    // A full packet16(4, 3) is 8 + 3 × 2 = 14 bytes. With 13, the packet is one byte short of what
    // its count promises, and the case expects Wait.
    Link_Buf truncated = packet16(4, 3);
    truncated.Link_Len -= 1;
    // A firmware reply is neither data nor an event, so it cannot decide whose the pending packets
    // were.
    Link_Buf reply;
    reply.Link_Code = msg_firmware;
    reply[reply.Link_Len++] = '5';
    struct Case {
        const char* what;
        // Refers to run16, run24 or ocp above, which outlive the case array.
        const Pending& pending;
        Link_Buf next;
        Settle::Kind kind;
    };
    const Case cases[] = {
        {"16-bit: the run's next packet follows on", run16, packet16(4, 2), Settle::Take},
        {"16-bit: the run's data start at 0", run16, packet16(0, 2), Settle::Drop},
        {"16-bit: a packet that fits neither", run16, packet16(9, 2), Settle::Take},
        {"16-bit: a packet that does not read", run16, truncated, Settle::Wait},
        {"24-bit: the next number", run24, packet24(2), Settle::Take},
        {"24-bit: packet 0", run24, packet24(0), Settle::Drop},
        {"24-bit: a number further on", run24, packet24(5), Settle::Take},
        {"the run's time line over", run16, event(104), Settle::Take},
        {"quiet time over", run16, event(101), Settle::Drop},
        {"deposition over", run16, event(102), Settle::Drop},
        {"mercury drop over", run16, event(103), Settle::Drop},
        {"incubation starts", run16, event(106), Settle::Wait},
        {"a firmware reply", run16, reply, Settle::Wait},
        {"open circuit: its next packet", ocp, packet24(2), Settle::Take},
        {"open circuit: packet 0", ocp, packet24(0), Settle::Drop},
        {"open circuit: events are no run's", ocp, event(104), Settle::Wait},
        {"open circuit: a phase event", ocp, event(101), Settle::Wait},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const Settle settle = settle_by(k.pending, k.next);
        EXPECT_EQ(settle.kind, k.kind);
        // Take and Drop must each give a reason. Wait, which decides nothing yet, gives none.
        EXPECT_EQ(std::string(settle.why).empty(), k.kind == Settle::Wait);
    }
}

// Answers come in the order asked. One given up at the limit counts as answered: the next
// answer goes to the next request, and an answer with nothing open is the late one.
TEST(Firmware_Requests, AnswersInOrderAndALostOneLeavesNothingBehind) {
    Firmware_Requests q;
    // Requests are numbered from 1 in the order noted; the time passed in is in milliseconds.
    EXPECT_EQ(note_request(q, Asker::User, 0), 1u);
    EXPECT_EQ(note_request(q, Asker::Program, 100), 2u);
    // The first answer goes to the oldest open request: request 1, asked at 0, waited 250 ms.
    Answer a = take_answer(q, 250);
    EXPECT_EQ(a.kind, Answer::Request);
    EXPECT_EQ(a.request.number, 1u);
    EXPECT_EQ(a.request.asker, Asker::User);
    EXPECT_EQ(a.waited_ms, 250);
    // Request 2 was asked at 100. At 3099 it has waited 2999 ms and stays open. At 3100 it reaches
    // 3000 ms and is given up.
    EXPECT_TRUE(give_up_overdue(q, 3099).empty());
    const auto lost = give_up_overdue(q, 3100);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].number, 2u);
    EXPECT_TRUE(q.open.empty());

    // A later request is answered by the next answer; the lost one's answer never came.
    EXPECT_EQ(note_request(q, Asker::Program, 5000), 3u);
    // Request 3 is the only one open, so this answer is its, 200 ms after it was asked.
    a = take_answer(q, 5200);
    EXPECT_EQ(a.kind, Answer::Request);
    EXPECT_EQ(a.request.number, 3u);

    // With nothing open, an answer is the late answer of the one given up; after it, one is
    // the instrument's own word.
    a = take_answer(q, 6000);
    EXPECT_EQ(a.kind, Answer::Late);
    EXPECT_EQ(a.waited_ms, 5900);
    // Request 2's late answer has been used, so a further answer with nothing open is counted as
    // unasked.
    EXPECT_EQ(take_answer(q, 6100).kind, Answer::Unasked);
}
