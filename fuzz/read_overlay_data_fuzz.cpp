// Fuzzes the overlay's ".dao" reader: any text must be refused with a line and a reason, or
// read into at most 64001 finite points whose written file reads back to the same text, without
// a crash, an overrun or a hang.
#include "datafiles/overlay_files.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const overlay::Dao_Read r = overlay::Parse_Dao(text);
    if (!r.ok) {
        if (r.error.rfind("Line ", 0) != 0 || !r.points.empty()) std::abort();
        return 0;
    }
    if (r.points.size() > overlay::Dao_Point_Limit) std::abort();
    for (const auto& p : r.points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
    // The file keeps 15 significant digits: once written, a file reads and writes back to
    // the same bytes.
    const std::string written = overlay::Format_Dao(r.points);
    const overlay::Dao_Read again = overlay::Parse_Dao(written);
    if (!again.ok || again.points.size() != r.points.size() ||
        overlay::Format_Dao(again.points) != written)
        std::abort();
    return 0;
}
