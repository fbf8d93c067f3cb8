// Fuzzes the engineering window's "*.pelmo" list reader: any bytes give at most the list's
// limit of lines, none of them blank or carrying a line end or surrounding blanks, each
// numbered after the one before it.
#include "instrument/manual_io.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const auto lines = manual_io::Read_Command_List(in);
    if (lines.size() > manual_io::Max_List_Lines) std::abort();
    for (const std::string& line : lines) {
        if (line.empty() || line.find('\n') != std::string::npos) std::abort();
        const char first = line.front(), last = line.back();
        for (char c : {first, last})
            if (c == ' ' || c == '\t' || c == '\r') std::abort();
    }
    std::istringstream again(std::string(reinterpret_cast<const char*>(data), size));
    const auto numbered = manual_io::Read_Numbered_List(again);
    if (numbered.size() != lines.size()) std::abort();
    size_t previous = 0;
    for (size_t i = 0; i < numbered.size(); ++i) {
        if (numbered[i].Text != lines[i] || numbered[i].Number <= previous) std::abort();
        previous = numbered[i].Number;
    }
    return 0;
}
