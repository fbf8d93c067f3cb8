// Fuzzes the firmware file reader: any text must be refused with a reason, leaving nothing
// behind, or read into packets that each hold one checked record and fit a data packet.
#include "srecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    firmlift::Firmware_Image image;
    image.lines_read = -3; // the reader must set it either way
    std::string error;
    if (!firmlift::read_srecord_stream(in, image, error)) {
        if (error.empty()) std::abort(); // a refusal always says why
        if (!image.packets.empty() || image.lines_read != 0) std::abort();
        return 0;
    }
    if (image.packets.empty() || image.packets.size() > firmlift::Max_Packets) std::abort();
    if (image.lines_read < static_cast<int>(image.packets.size())) std::abort();
    for (const auto& packet : image.packets) {
        if (packet.size() < 7 || packet.size() > 3 + 256) std::abort();
        if (packet[0] != 0x44 || packet[1] != 0 || packet[2] > 9) std::abort();
        if (packet[3] != packet.size() - 4) std::abort(); // the byte count
        unsigned sum = 0;
        for (size_t i = 3; i < packet.size(); ++i)
            sum += packet[i];
        if ((sum & 0xFF) != 0xFF) std::abort();
    }
    const int last = image.packets.back()[2];
    if (last < 7) std::abort(); // ends with its termination record
    return 0;
}
