// Fuzzes the engineering window's "*.pelmo" list reader: any bytes give at most the list's
// limit of lines, none of them blank, longer than the cap or carrying a line end or
// surrounding blanks, each numbered after the one before it; or a refusal with its reason and
// no lines.
#include "instrument/manual_io.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const manual_io::Command_List list = manual_io::Read_Command_List(in);
    if (!list.ok && (list.error.empty() || !list.lines.empty())) std::abort();
    const auto& lines = list.lines;
    if (lines.size() > manual_io::Max_List_Lines) std::abort();
    size_t previous = 0;
    for (const manual_io::List_Line& numbered : lines) {
        const std::string& line = numbered.Text;
        if (numbered.Number <= previous) std::abort();
        previous = numbered.Number;
        if (line.empty() || line.size() > manual_io::Max_List_Line ||
            line.find('\n') != std::string::npos)
            std::abort();
        const char first = line.front(), last = line.back();
        for (char c : {first, last})
            if (c == ' ' || c == '\t' || c == '\r') std::abort();
    }
    return 0;
}
