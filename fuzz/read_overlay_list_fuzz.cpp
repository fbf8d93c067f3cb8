// Fuzzes the overlay's ".ovl" list reader: any text must be refused with a line and a reason
// (nothing kept), or read into a list of at most ten non-empty paths, an interval of at least
// 1 and a title of at most 40 characters, which writes and reads back to the same list.
#include "datafiles/overlay_files.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const overlay::Ovl_Read r = overlay::Parse_Ovl(text);
    if (!r.ok) {
        if (r.error.rfind("Line ", 0) != 0 || !r.list.Data_Files.empty()) std::abort();
        return 0;
    }
    const overlay::Ovl_List& l = r.list;
    if (l.Data_Files.size() > static_cast<size_t>(overlay::File_Limit)) std::abort();
    if (l.Symbol_Interval < 1 || l.Graph_Type < 0 || l.Graph_Type > 2) std::abort();
    if (l.Title.size() > overlay::Title_Length) std::abort();
    for (const std::string& path : l.Data_Files)
        if (path.empty()) std::abort();
    const std::string written = overlay::Format_Ovl(l);
    const overlay::Ovl_Read again = overlay::Parse_Ovl(written);
    // A title that holds a line break cannot come back from a line-by-line file; everything
    // else must.
    if (l.Title.find('\n') == std::string::npos && l.Title.find('\r') == std::string::npos &&
        (!again.ok || !(again.list == l)))
        std::abort();
    return 0;
}
