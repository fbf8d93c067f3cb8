// The end of an acquisition the program ended (an abort, a CPE end condition), and the
// firmware requests the program posts.
//
// An ended acquisition may still send what it had: its last packet, an event of its time
// line; the system may hand it over after something new has started. Behind every record
// that ends an acquisition the program posts a firmware request (the mark); its answer says
// that the instrument has taken the end. But the instrument promises no time for that
// answer: what the new run sends can come before it. So what arrives from the end until the
// mark's answer (or until the limit passes) is HELD here, in order, and then sorted by what
// the messages carry. The instrument sends what the ended acquisition left before it takes
// anything new, so the leftovers come first:
//   - the ended acquisition's packets continue its own chain: a 16-bit packet whose first
//     index is where its samples had come to, a 24-bit packet whose number follows the last
//     one taken. Everything up to the last such packet is what the ended acquisition left
//     (the instrument sent it before the end): dropped.
//   - the new run's data begin with a packet that starts a chain (index 0 in the layout of
//     what takes packets now) and that continues no ended chain: from it on nothing is a
//     leftover (a packet of the new run that happens to carry an ended chain's next index
//     continues nothing), and no packet before it is the new run's.
//   - what follows is the new run's, taken in order: its packets from their first index, and
//     the events of its time line. A phase event (101, 102, 103, 105) is the new time line's
//     only when the phase in hand awaits it and has waited about its own time for it; the
//     end of a run's time line (104) only when no run is active any more (it comes after
//     the run's last packet).
// Without a known chain (nothing had been acquiring) the new data are the last chain of
// packets that begins at index 0; any packet before it is left over.
//
// A FRESH chain (the ended acquisition had taken no packet: stopped in its quiet time, or
// before its first packet came) begins at index 0, as the new run's does. Held packets that
// continue it from its start are either its leftover or, when it sent nothing, the new run's
// first packets; what they carry cannot tell. When a later held packet starts a chain again,
// they were left over (above). Otherwise they are kept PENDING at the release, neither taken
// nor dropped, and the data decide (settle_by): the next packet the new run receives either
// follows on from them (they were its own: taken first, in order) or starts again at 0 (they
// were left over: dropped). Any other packet means a gap whichever they were: they are taken
// as the run's and the gap is told where it is. The end of the run's time line (104) after
// them says they were its only data: taken; a phase event of the run (101, 102, 103) after
// them says they came before its data: dropped. The run's stop takes them as its only data,
// unless it still awaits such a phase event; another end, the instrument opened or closed, or
// nothing taking packets any more drops them. The link log tells each outcome.
//
// Packets do not carry their layout, and a new run may use the other layout than the ended
// acquisition. A 24-bit packet can read as a 16-bit one by chance (a first sample whose low
// byte is 0 reads as a count of 0), while a 16-bit packet with samples reads as a 24-bit one
// only when it has exactly 256 of them. So while both layouts are in play, a packet that reads
// as a 24-bit packet with samples is taken for one, any other for a 16-bit one, and a packet
// continues a chain only in the chain's own layout. A fresh chain of the other layout than
// the taker's holds no packet of the new run: what continues it is left over at once.
//
// The new run is delayed by at most the answer's delay (never more than the limit); it never
// stalls, and nothing it sent is lost or taken for a gap.
//
// Firmware requests (every "FW_Ver_N" the program posts: the mark, the link check of a silent
// run, the one after an accessory answer, the cell stand's, one typed by the user) are
// answered in the order they were posted; they are counted here, in one place. A request
// that has no answer within the limit is given up: it counts as answered, and its late
// answer, when one comes with nothing asked, is absorbed quietly. The program's own requests
// are answered quietly; the user's show their answer.
//
// Plain functions over plain records; the receiver (receiver.h) asks them.
#pragma once

#include "instrument/record_encoding.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace instrument {

// The wait for an answer: after this the request is given up.
constexpr int32_t answer_limit_ms = 3000;
// At most this many messages are held; more ends the wait as the limit does.
constexpr size_t held_limit = 4096;

// ---- firmware requests ----------------------------------------------------------------------

enum class Asker {
    Program, // the mark, the link check: the answer says only that the instrument is there
    User,    // any other: the answer is shown
};

struct Firmware_Request {
    uint32_t number = 0; // from 1, in the order posted
    Asker asker = Asker::User;
    int64_t posted_ms = 0;
};

struct Firmware_Requests {
    uint32_t posted = 0;               // requests posted since the instrument was opened
    std::deque<Firmware_Request> open; // posted, not answered, not given up; oldest first
    uint32_t given_up = 0;             // given up whose late answer has not come
    int64_t given_up_ms = 0;           // when the oldest of those was posted
    bool next_quiet = false;           // the request being posted is the program's own
};

// A request was posted (the link accepted it).
uint32_t note_request(Firmware_Requests& q, Asker asker, int64_t now_ms);

// What a firmware reply answers.
struct Answer {
    enum Kind {
        Request, // the oldest open request
        Late,    // a request given up before: absorbed quietly
        Unasked, // nothing was asked: shown as the instrument's word
    } kind = Unasked;
    Firmware_Request request; // Request
    int64_t waited_ms = 0;    // Request: since its post; Late: since the given-up post
};
Answer take_answer(Firmware_Requests& q, int64_t now_ms);

// Requests open longer than answer_limit_ms are given up, oldest first.
std::vector<Firmware_Request> give_up_overdue(Firmware_Requests& q, int64_t now_ms);

// ---- the mark after an ended acquisition ----------------------------------------------------

// The two layouts of data packets (receiver.h reads them).
enum class PacketLayout { Bits16, Bits24 };

// Where an acquisition's packets had come to: the first index (16-bit) or the packet number
// (24-bit) its next packet carries.
struct Packet_Chain {
    PacketLayout layout = PacketLayout::Bits16;
    int32_t next = 0;
    // The acquisition had taken no packet: its chain begins where a new run's does.
    bool fresh = false;
};

struct End_Mark {
    uint32_t request = 0; // the mark's request number; 0: nothing awaited
    // The chains of the acquisitions ended since the wait began (a second end while waiting
    // adds its own).
    std::vector<Packet_Chain> ended;
    std::vector<Link_Buf> held; // arrived while waiting, in order
};

inline bool awaiting(const End_Mark& e) {
    return e.request != 0;
}

// What arrives while waiting that is held: data packets and instrument events.
bool is_held_kind(const Link_Buf& m);

// What takes packets once the wait ends, in what layout; nothing: no packet is taken.
struct Taker {
    std::optional<PacketLayout> layout;
    bool open_circuit = false; // the open-circuit measurement takes them (else a run)
    int16_t awaited_event = 0; // the phase event now due in the phase in hand; 0 none
    bool run_active = false;
};

// Held packets that continue a fresh chain from its start, kept until the data tell whose
// they are.
struct Pending {
    std::vector<Link_Buf> held; // the packets and the events among them, in order
    PacketLayout layout = PacketLayout::Bits16;
    int32_t next = 0; // the index (16-bit) or number (24-bit) that follows on from them
    bool run = true;  // kept for a run (else for the open-circuit measurement)
};

inline bool any_pending(const Pending& p) {
    return !p.held.empty();
}

struct Sorted {
    std::vector<Link_Buf> taken; // in order
    size_t dropped = 0;
    Pending pending; // neither taken nor dropped yet
};
// Sorts what was held (see the top of this file).
Sorted sort_held(const std::vector<Link_Buf>& held, const std::vector<Packet_Chain>& ended,
                 const Taker& taker);

// What a message that comes after pending packets tells of them, and why.
struct Settle {
    enum Kind {
        Wait, // nothing
        Take, // they were the run's own: taken first, in order
        Drop, // they were left over
    } kind = Wait;
    const char* why = "";
};
Settle settle_by(const Pending& p, const Link_Buf& m);

} // namespace instrument
