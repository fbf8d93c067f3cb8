// Fuzzes the reader of the earlier analyzers' text files: any bytes give either a refusal
// with its message or a CV/LSV experiment whose full-scale index is in the table and whose
// counts fit the arrays and the converter's range; its segments placed on a sweep of
// segments as long, one shorter and two shorter keep no more than each has room for.
#include "datafiles/mk7_import.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A small array limit reaches the refusal of long files with short inputs too.
    const int32_t limit = size > 0 && (data[0] & 1) ? 64000 : 40;
    const mk7::Mk7_Result r =
        mk7::Parse_Mk7_Text(std::string(reinterpret_cast<const char*>(data), size), 32767, limit);
    if (!r.ok()) {
        if (r.error.empty()) std::abort();
        return 0;
    }
    const mk7::Mk7_Experiment& e = r.exp;
    if (e.Tech != 0 && e.Tech != 1) std::abort();
    if (e.FS_Index < 0 || e.FS_Index > 8) std::abort();
    if (e.Segments < 1 || static_cast<int32_t>(e.Counts.size()) > limit) std::abort();
    if (e.Ended_In_Segment < 0 || e.Ended_In_Segment > e.Segments) std::abort();
    for (int32_t c : e.Counts)
        if (c < -32767 || c > 32767) std::abort();
    if (std::accumulate(e.Segment_Points.begin(), e.Segment_Points.end(), int64_t{0}) !=
        static_cast<int64_t>(e.Counts.size()))
        std::abort();

    std::vector<int32_t> sweep;
    for (size_t s = 0; s < e.Segment_Points.size(); ++s)
        sweep.push_back(std::max<int32_t>(0, e.Segment_Points[s] - static_cast<int32_t>(s % 3)));
    const mk7::Placement p = mk7::Place_On_Sweep(e, sweep);
    const int64_t room = std::accumulate(sweep.begin(), sweep.end(), int64_t{0});
    if (p.Counts.size() > e.Counts.size() || static_cast<int64_t>(p.Counts.size()) > room)
        std::abort();
    for (const mk7::Segment_Drop& d : p.Dropped)
        if (d.Held <= d.Sweep || d.Segment < 1 ||
            d.Segment > static_cast<int>(e.Segment_Points.size()))
            std::abort();
    if (p.Dropped.empty() != mk7::Dropped_Text(p.Dropped).empty()) std::abort();
    return 0;
}
