// Fuzzes the reader of the earlier analyzers' text files: any bytes give either a refusal
// with its message or a CV/LSV experiment whose full-scale index is in the table and whose
// counts fit the arrays and the converter's range.
#include "datafiles/mk7_import.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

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
    return 0;
}
