// Instrument records built by hand, byte by byte from their documented layouts, so the
// simulator's decoding is checked against an independent encoding (not the program's).
#ifndef TESTS_SIM_HAND_RECORDS_H
#define TESTS_SIM_HAND_RECORDS_H

#include "protocol.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace hand {

using sim::Message;
using Bytes = std::vector<uint8_t>;

inline void word(Bytes& b, int v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
inline void dword(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void time_pair(Bytes& b, uint32_t m, int e) {
    dword(b, m);
    b.push_back(static_cast<uint8_t>(static_cast<int8_t>(e)));
}
// A record of link code 48.
inline Message record(const Bytes& bytes) {
    Message m{48};
    m.insert(m.end(), bytes.begin(), bytes.end());
    return m;
}
// An immediate operation list: 49 and the operation bytes.
inline Message immediate(std::initializer_list<uint8_t> ops) {
    Bytes b{49};
    b.insert(b.end(), ops);
    return record(b);
}
// A stored operation list: 57, slot pair, the word of L, the L list bytes.
inline Message stored(uint8_t a, uint8_t s, const Bytes& list) {
    Bytes b{57, a, s};
    word(b, static_cast<int>(list.size()));
    b.insert(b.end(), list.begin(), list.end());
    return record(b);
}

struct Seg {
    int level; // 0.1 mV
    uint32_t dm;
    int de;
    uint32_t sm;
    int se;
    int flag;
};
inline Message waveform(uint8_t a, uint8_t s, int repeat, int end_level,
                        const std::vector<Seg>& segs, int trailing = 0) {
    Bytes b{51, a, s};
    word(b, repeat);
    b.push_back(0);
    word(b, end_level);
    word(b, static_cast<int>(segs.size()));
    for (const Seg& g : segs) {
        word(b, g.level);
        time_pair(b, g.dm, g.de);
        time_pair(b, g.sm, g.se);
        b.push_back(static_cast<uint8_t>(g.flag));
    }
    b.insert(b.end(), static_cast<size_t>(trailing), 0);
    return record(b);
}

// The sweep wave of CV: Ei -> S1 -> Ef (two segments) at dt_mant × 10^dt_exp seconds per
// 0.1 mV, stored at 1, 2, posted 4 bytes longer than it fills.
inline Message cv_wave(int ei_mv, int s1_mv, int ef_mv, uint32_t dt_mant, int dt_exp) {
    auto seg = [&](int from, int to) {
        return Seg{from * 10, dt_mant * static_cast<uint32_t>(std::abs(from - to) * 10),
                   dt_exp,    dt_mant,
                   dt_exp,    0};
    };
    return waveform(1, 2, 1, ef_mv * 10, {seg(ei_mv, s1_mv), seg(s1_mv, ef_mv)}, 4);
}

struct Ph {
    int samples;
    uint32_t m;
    int e;
    int flag;
};
inline Message acquisition(int points, int decade, int width, const std::vector<Ph>& phases) {
    Bytes b{55, 11, 12};
    word(b, points);
    b.push_back(static_cast<uint8_t>(decade));
    b.push_back(static_cast<uint8_t>(width));
    b.push_back(static_cast<uint8_t>(phases.size()));
    b.push_back(0);
    for (const Ph& p : phases) {
        word(b, p.samples);
        time_pair(b, p.m, p.e);
        time_pair(b, p.m, p.e);
        b.push_back(static_cast<uint8_t>(p.flag));
    }
    return record(b);
}

struct Entry {
    uint8_t a, s;
    uint32_t m;
    int e;
};
inline Message time_line(const std::vector<Entry>& entries, int trailing = 0) {
    Bytes b{49, 69, static_cast<uint8_t>(entries.size())};
    for (const Entry& e : entries) {
        b.push_back(e.a);
        b.push_back(e.s);
        time_pair(b, e.m, e.e);
    }
    b.insert(b.end(), static_cast<size_t>(trailing), 0);
    return record(b);
}

// The initial conditions of a potentiostatic run (54 bytes): potential, gains, filter
// pair; `channels` 3 for the two-channel techniques; `ch2_same` the second channel follows.
inline Message init_cond(int e_mv, int g1, int g2, int g3, int fm, int fe, int channels = 1,
                         bool ch2_same = false) {
    Bytes b{49, 22, 9, 0, 0, 0, 42, 7, 0};
    word(b, e_mv * 10);
    b.insert(b.end(), {76,
                       25,
                       0,
                       static_cast<uint8_t>(g1),
                       static_cast<uint8_t>(g2),
                       14,
                       0,
                       static_cast<uint8_t>(g3),
                       51,
                       0,
                       0,
                       0,
                       0,
                       0,
                       0,
                       81,
                       0,
                       0,
                       23,
                       0,
                       0,
                       85,
                       0,
                       80,
                       78,
                       0,
                       12,
                       0,
                       static_cast<uint8_t>(fm),
                       static_cast<uint8_t>(fe),
                       20,
                       0,
                       7,
                       static_cast<uint8_t>(ch2_same ? 83 : 84),
                       32,
                       1,
                       33,
                       1,
                       45,
                       89,
                       0,
                       95,
                       static_cast<uint8_t>(channels)});
    return record(b);
}

// The stop list at 15, 16: end potential, cell off, measurement and waveforms stop, the
// external leads back, event 104.
inline Message stop_list(int end_mv = 0) {
    Bytes list{7, 0};
    word(list, end_mv * 10);
    list.insert(list.end(),
                {68, 0, 58, 32, 1, 33, 1, 38, 86, 0, 0, 0, 86, 1, 0, 0, 89, 0, 22, 88, 104});
    return stored(15, 16, list);
}

inline Message ms_start() {
    return stored(13, 14, {37, 56});
}
inline Message tline_go() {
    return immediate({70});
}

// The cell on: 0 the external cell, 1 the 10 MOhm dummy, 2 the 10 kOhm dummy.
inline Message cell_on(int cell, bool two_channels = false) {
    if (cell == 0)
        return immediate({86, 0, 0, 0, 86, 1, 0, 0, 86, 2, 0, 0, 86, 3, 0, 0, 68,
                          static_cast<uint8_t>(two_channels ? 3 : 1)});
    const uint8_t which = cell == 2 ? 1 : 0;
    if (two_channels) return immediate({68, 0, 86, 0, 1, which, 86, 1, 1, which});
    return immediate({68, 0, 86, 0, 1, which});
}

} // namespace hand

#endif
