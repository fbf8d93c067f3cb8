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

// A packet read in a layout: its first index (16-bit) or number (24-bit), and how far it
// moves its chain on.
struct Step {
    PacketLayout layout = PacketLayout::Bits16;
    int32_t index = 0;
    int32_t advance = 0;
};

std::optional<Step> step_of(const Link_Buf& m, PacketLayout layout) {
    if (m.Link_Code != msg_data) return std::nullopt;
    DataPacket p;
    if (!parse_data_packet(m, layout, false, p)) return std::nullopt;
    if (layout == PacketLayout::Bits16)
        return Step{layout, p.index, static_cast<int32_t>(p.ch1.size())};
    return Step{layout, p.index, 1};
}

// Reads the held packets in the layout they are taken for: the one layout in play, or, with
// both in play, 24-bit for a packet that reads as one with samples (a 16-bit packet with
// samples reads so only with exactly 256 of them) and 16-bit for any other.
class Packet_Reader {
public:
    Packet_Reader(const std::vector<Packet_Chain>& chains, const Taker& taker) {
        for (const Packet_Chain& c : chains)
            note(c.layout);
        if (taker.layout) note(*taker.layout);
    }

    std::optional<Step> operator()(const Link_Buf& m) const {
        if (!both_) return only_ ? step_of(m, *only_) : std::nullopt;
        DataPacket p;
        if (m.Link_Code == msg_data && parse_data_packet(m, PacketLayout::Bits24, false, p) &&
            !p.ch1.empty())
            return step_of(m, PacketLayout::Bits24);
        if (auto s = step_of(m, PacketLayout::Bits16)) return s;
        return step_of(m, PacketLayout::Bits24);
    }

private:
    void note(PacketLayout layout) {
        if (only_ && *only_ != layout) both_ = true;
        only_ = layout;
    }
    std::optional<PacketLayout> only_;
    bool both_ = false;
};

bool is_phase_event(int event) {
    return event == 101 || event == 102 || event == 103 || event == 105;
}

bool is_event(const Link_Buf& m, int event) {
    return m.Link_Code == msg_answer && m.Link_Len >= 2 && m[0] == answer_event && m[1] == event;
}

constexpr size_t none = static_cast<size_t>(-1);

} // namespace

Settle settle_by(const Pending& p, const Link_Buf& m) {
    if (m.Link_Code == msg_data) {
        const auto s = step_of(m, p.layout);
        if (!s) return {}; // not a packet of the run's layout: it tells nothing
        if (s->index == p.next) return {Settle::Take, "the next packet follows on from them"};
        if (s->index == 0) return {Settle::Drop, "the next packet starts again at index 0"};
        return {Settle::Take, "the next packet does not start again at index 0 (a gap, "
                              "whichever they were)"};
    }
    if (!p.run) return {};
    if (is_event(m, 104)) return {Settle::Take, "the run's time line ended after them"};
    // The run's data come only after the phases before them.
    if (is_event(m, 101)) return {Settle::Drop, "the run's quiet time ended after them"};
    if (is_event(m, 102)) return {Settle::Drop, "the run's deposition ended after them"};
    if (is_event(m, 103)) return {Settle::Drop, "the run's mercury-drop phase ended after them"};
    return {};
}

Sorted sort_held(const std::vector<Link_Buf>& held, const std::vector<Packet_Chain>& ended,
                 const Taker& taker) {
    const Packet_Reader read(ended, taker);
    std::vector<Packet_Chain> chains = ended;
    // Everything up to the last packet that continues an ended acquisition's chain is what
    // the ended acquisitions left: the instrument sent all of it before it took the end.
    size_t split = 0;
    // The new run's first packet: a packet that starts a chain in the taker's layout and
    // continues none. No packet before it is the new run's, and none after it is left over.
    size_t begun = none;
    // The last packets continued, when they are one fresh chain's from its start in the
    // taker's layout: the first of them.
    size_t fresh_from = none;
    size_t last_chain = none;
    for (size_t i = 0; i < held.size() && begun == none; ++i) {
        const auto s = read(held[i]);
        if (!s) continue;
        bool continued = false;
        for (size_t k = 0; k < chains.size(); ++k) {
            Packet_Chain& chain = chains[k];
            if (chain.layout != s->layout || s->index != chain.next) continue;
            if (k != last_chain) {
                const bool from_start = chain.fresh && chain.next == ended[k].next;
                fresh_from = from_start && taker.layout == chain.layout ? i : none;
                last_chain = k;
            }
            chain.next = (chain.next + s->advance) & 0xFFFF; // both count in 16 bits
            split = i + 1;
            continued = true;
            break;
        }
        if (!continued && !chains.empty() && taker.layout == s->layout && s->index == 0) begun = i;
    }
    if (ended.empty() && taker.layout) {
        // No chain to follow: the new data begin with the last packet that starts a chain.
        for (size_t i = held.size(); i-- > 0;) {
            const auto s = read(held[i]);
            if (s && s->index == 0) {
                split = std::max(split, i);
                break;
            }
        }
    }
    Sorted out;
    // A fresh chain's packets that no new start follows: the data will tell.
    if (begun == none && fresh_from != none) {
        out.pending.layout = chains[last_chain].layout;
        out.pending.next = chains[last_chain].next;
        out.pending.run = !taker.open_circuit;
        out.pending.held.assign(held.begin() + static_cast<std::ptrdiff_t>(fresh_from),
                                held.begin() + static_cast<std::ptrdiff_t>(split));
    }
    const size_t kept_from = any_pending(out.pending) ? fresh_from : split;
    // Packets before the split that nothing continued are left over too; so is any packet
    // before the new run's first, and any packet when nothing takes packets.
    for (size_t i = 0; i < held.size(); ++i) {
        const Link_Buf& m = held[i];
        if (i >= kept_from && i < split) continue; // pending
        // What comes after the pending packets may tell whose they are (a packet only in the
        // run's layout).
        const auto s = read(m);
        if (i >= split && any_pending(out.pending) && (!s || s->layout == out.pending.layout)) {
            const Settle settle = settle_by(out.pending, m);
            if (settle.kind == Settle::Take) {
                out.taken.insert(out.taken.end(), out.pending.held.begin(), out.pending.held.end());
                out.pending = Pending();
            } else if (settle.kind == Settle::Drop) {
                out.dropped += out.pending.held.size();
                out.pending = Pending();
            }
        }
        bool take = i >= split;
        if (take && m.Link_Code == msg_data && (!taker.layout || (begun != none && i < begun)))
            take = false;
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
