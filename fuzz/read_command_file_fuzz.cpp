// Fuzzes the command-file reader: any text must be refused with a reason or read into a
// record that stays inside its buffer, without a crash, an overrun or a hang.
#include "instrument/command_file.h"
#include "instrument/instrument_settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const instrument::Slot_Table_Type slots = [] {
        instrument::Slot_Table_Type t{};
        instrument::Fill_Slot_Table(t);
        return t;
    }();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    instrument::Link_Buf buf;
    buf.Link_Len = -7; // the reader must set it either way
    std::string error;
    if (!instrument::Read_Command_Stream(in, "fuzz.cmd", slots, buf, error)) {
        if (error.empty()) std::abort(); // a refusal always says why
        // A refused file leaves nothing behind.
        if (buf.Link_Code != 0 || buf.Link_Len != 0) std::abort();
        for (uint8_t b : buf.Bytes)
            if (b != 0) std::abort();
        return 0;
    }
    if (buf.Link_Len < 0 || buf.Link_Len > instrument::Link_Buf_Size) std::abort();
    return 0;
}
