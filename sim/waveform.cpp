/*
 * Builds per-segment offset, duration and step tables once in the constructor, then answers any
 * time t from them. The constructor fixes the pass length (cycle_) and the end time (end_), and
 * at() relies on both. at() finds the pass and segment that are running, then the staircase step
 * within that segment. Lengths saturate at k_forever instead of overflowing.
 */
#include "waveform.h"

#include <algorithm>
#include <cmath>

namespace sim {

WaveRun::WaveRun(const Waveform& wave, Nanos start) : wave_(wave), start_(start) {
    for (const Segment& s : wave_.segments) {
        offset_.push_back(cycle_);
        const Nanos d = s.duration.nanos();
        duration_.push_back(d);
        step_.push_back(s.step.nanos());
        // Saturating the running sum stops a k_forever segment from overflowing later offsets.
        cycle_ = std::min(cycle_ + d, k_forever);
    }
    const Nanos passes = wave_.repeat;
    const Nanos total =
        cycle_ == 0
            ? 0
            : (cycle_ > k_forever / std::max<Nanos>(passes, 1) ? k_forever : cycle_ * passes);
    end_ = start_ + total;
}

WaveRun::Point WaveRun::at(Nanos t) const {
    Point p;
    if (t >= end_ || cycle_ == 0) {
        p.level = wave_.end_level;
        return p;
    }
    // Times before the start count as the start.
    const Nanos tau = std::max<Nanos>(t - start_, 0);
    const Nanos pass = tau / cycle_;
    const Nanos within = tau % cycle_;
    // The last segment that starts at or before `within`, skipping empty ones.
    size_t k = static_cast<size_t>(std::upper_bound(offset_.begin(), offset_.end(), within) -
                                   offset_.begin() - 1);
    while (duration_[k] == 0 && k + 1 < duration_.size())
        ++k;
    const size_t n = wave_.segments.size();
    const int32_t from = wave_.segments[k].level;
    const int32_t to = k + 1 < n                 ? wave_.segments[k + 1].level
                       : pass + 1 < wave_.repeat ? wave_.segments[0].level
                                                 : wave_.end_level;
    const Nanos d = duration_[k];
    const Nanos s = step_[k];
    const Nanos steps =
        s > 0 ? std::max<Nanos>(1, static_cast<Nanos>(std::nearbyint(double(d) / double(s)))) : 1;
    const Nanos i = s > 0 ? std::min(steps - 1, (within - offset_[k]) / s) : 0;
    p.level =
        from + static_cast<int32_t>(std::nearbyint(double(to - from) * double(i) / double(steps)));
    p.flag = wave_.segments[k].flag;
    p.step = s > 0 ? s : d;
    p.segment = d;
    const Nanos segment_start = start_ + pass * cycle_ + offset_[k];
    // The next change is the end of this step, clipped to the segment end and the run's end.
    p.next = std::min(end_, segment_start + (s > 0 ? std::min((i + 1) * s, d) : d));
    return p;
}

} // namespace sim
