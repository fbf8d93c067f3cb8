// A stored waveform running on the instrument's clock: the level it gives at any moment.
//
// Each segment starts at its own level and moves in equal steps, one per step time,
// towards the level that follows it (the next segment's, the first segment's again when
// the list repeats, or the record's end level after the last pass). A segment of n steps
// (its duration over its step time) so gives a staircase: a sweep segment moves 0.1 mV per
// step, a segment whose step time is its whole duration holds its level, and a pulse base
// wave climbs one potential step per period. After the last pass the end level holds.
#ifndef QUORVEL_SIM_WAVEFORM_H
#define QUORVEL_SIM_WAVEFORM_H

#include "protocol.h"

namespace sim {

class WaveRun {
public:
    WaveRun(const Waveform& wave, Nanos start);

    Nanos start() const { return start_; }
    Nanos end() const { return end_; }
    bool finished(Nanos t) const { return t >= end_; }
    int16_t end_level() const { return wave_.end_level; }

    struct Point {
        int32_t level = 0;      // 0.1 mV
        uint8_t flag = 0;       // the running segment's flag byte
        Nanos step = 0;         // the running segment's step time (0 once finished)
        Nanos segment = 0;      // the running segment's duration
        Nanos next = k_forever; // when the level changes next (the next step or the end)
    };
    // The wave at time t (t before the start counts as the start).
    Point at(Nanos t) const;

private:
    Waveform wave_;
    Nanos start_ = 0;
    Nanos end_ = 0;
    Nanos cycle_ = 0;
    std::vector<Nanos> offset_; // start of each segment within one pass
    std::vector<Nanos> duration_;
    std::vector<Nanos> step_;
};

} // namespace sim

#endif
