#include "instrument/end_mark.h"

#include "instrument/receiver.h"

#include <algorithm>

namespace instrument {

// ---- firmware requests ----------------------------------------------------------------------

uint32_t note_request(Firmware_Requests& q, Asker asker, int64_t now_ms) {
    Firmware_Request request;
    request.number = ++q.posted;
    request.asker = asker;
    request.posted_ms = now_ms;
    q.open.push_back(request);
    return request.number;
}

Answer take_answer(Firmware_Requests& q, int64_t now_ms) {
    Answer a;
    if (!q.open.empty()) {
        a.kind = Answer::Request;
        a.request = q.open.front();
        a.waited_ms = now_ms - a.request.posted_ms;
        q.open.pop_front();
        return a;
    }
    if (q.given_up > 0) {
        // Answers come in the order asked: with nothing open, this is the answer to a request
        // that was given up.
        a.kind = Answer::Late;
        a.waited_ms = now_ms - q.given_up_ms;
        --q.given_up;
        return a;
    }
    return a;
}

std::vector<Firmware_Request> give_up_overdue(Firmware_Requests& q, int64_t now_ms) {
    std::vector<Firmware_Request> out;
    while (!q.open.empty() && now_ms - q.open.front().posted_ms >= answer_limit_ms) {
        if (q.given_up == 0) q.given_up_ms = q.open.front().posted_ms;
        ++q.given_up;
        out.push_back(q.open.front());
        q.open.pop_front();
    }
    return out;
}

// ---- the mark -------------------------------------------------------------------------------

bool is_held_kind(const Link_Buf& m) {
    if (m.Link_Code == msg_data) return true;
    return m.Link_Code == msg_answer && m.Link_Len >= 2 && m[0] == answer_event;
}

namespace {

// The packet's first index (16-bit) or number (24-bit), and how far it moves its chain on.
struct Step {
    int32_t index = 0;
    int32_t advance = 0;
};

std::optional<Step> step_of(const Link_Buf& m, PacketLayout layout) {
    if (m.Link_Code != msg_data) return std::nullopt;
    DataPacket p;
    if (!parse_data_packet(m, layout, false, p)) return std::nullopt;
    if (layout == PacketLayout::Bits16) return Step{p.index, static_cast<int32_t>(p.ch1.size())};
    return Step{p.index, 1};
}

bool is_phase_event(int event) {
    return event == 101 || event == 102 || event == 103 || event == 105;
}

} // namespace

Sorted sort_held(const std::vector<Link_Buf>& held, const std::vector<Packet_Chain>& ended,
                 const Taker& taker) {
    // Everything up to the last packet that continues an ended acquisition's chain is what
    // the ended acquisitions left: the instrument sent all of it before it took the end.
    size_t split = 0;
    std::vector<Packet_Chain> chains = ended;
    for (size_t i = 0; i < held.size(); ++i) {
        for (Packet_Chain& chain : chains) {
            const auto s = step_of(held[i], chain.layout);
            if (!s || s->index != chain.next) continue;
            chain.next = (chain.next + s->advance) & 0xFFFF; // both count in 16 bits
            split = i + 1;
            break;
        }
    }
    if (ended.empty() && taker.layout) {
        // No chain to follow: the new data begin with the last packet that starts a chain.
        for (size_t i = held.size(); i-- > 0;) {
            const auto s = step_of(held[i], *taker.layout);
            if (s && s->index == 0) {
                split = std::max(split, i);
                break;
            }
        }
    }
    // Packets before the split that nothing continued are left over too; so is any packet
    // when nothing takes packets.
    Sorted out;
    for (size_t i = 0; i < held.size(); ++i) {
        const Link_Buf& m = held[i];
        bool take = i >= split;
        if (take && m.Link_Code == msg_data && !taker.layout) take = false;
        if (take && m.Link_Code == msg_answer) {
            const int event = m[1];
            if (is_phase_event(event) && event != taker.awaited_event) take = false;
            if (event == 104 && taker.run_active) take = false;
        }
        if (take)
            out.taken.push_back(m);
        else
            ++out.dropped;
    }
    return out;
}

} // namespace instrument
