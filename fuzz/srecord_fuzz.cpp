// Fuzzes the firmware file reader: any text must be refused with a reason, leaving nothing
// behind, or read into packets that each hold one checked record and fit a data packet.
// An accepted file must also be what it claims: its records, written out again as text,
// read back to the same packets, and the data they give (address by address) is the same
// and given once, so a file accepted but read wrong shows up.
#include "srecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace {

int address_bytes(int type) {
    return type == 0 || type == 1 || type == 5 || type == 9 ? 2
           : type == 2 || type == 6 || type == 8            ? 3
                                                            : 4;
}

// Address -> byte of every data record; aborts when an address is given twice.
std::map<uint64_t, uint8_t> memory_of(const firmlift::Firmware_Image& image) {
    std::map<uint64_t, uint8_t> memory;
    for (const auto& packet : image.packets) {
        const int type = packet[2];
        if (type < 1 || type > 3) continue;
        const int width = address_bytes(type);
        uint64_t address = 0;
        for (int i = 0; i < width; ++i)
            address = address << 8 | packet[4 + static_cast<size_t>(i)];
        for (size_t i = 4 + static_cast<size_t>(width); i + 1 < packet.size(); ++i, ++address) {
            if (address >= uint64_t{1} << (8 * width)) std::abort();      // past its address space
            if (!memory.emplace(address, packet[i]).second) std::abort(); // given twice
        }
    }
    return memory;
}

std::string written_out(const firmlift::Firmware_Image& image) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const auto& packet : image.packets) {
        text += 'S';
        text += static_cast<char>('0' + packet[2]);
        for (size_t i = 3; i < packet.size(); ++i) {
            text += digits[packet[i] >> 4];
            text += digits[packet[i] & 0xF];
        }
        text += '\n';
    }
    return text;
}

} // namespace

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
    int data_type = 0;
    for (const auto& packet : image.packets) {
        if (packet.size() < 7 || packet.size() > 3 + 256) std::abort();
        if (packet[0] != 0x44 || packet[1] != 0 || packet[2] > 9) std::abort();
        if (packet[3] != packet.size() - 4) std::abort(); // the byte count
        unsigned sum = 0;
        for (size_t i = 3; i < packet.size(); ++i)
            sum += packet[i];
        if ((sum & 0xFF) != 0xFF) std::abort();
        if (packet[2] >= 1 && packet[2] <= 3) {
            if (data_type != 0 && data_type != packet[2]) std::abort(); // one address width
            data_type = packet[2];
        }
    }
    const int last = image.packets.back()[2];
    if (last < 7) std::abort();               // ends with its termination record
    if (last != 10 - data_type) std::abort(); // of the data records' width

    // Written out again and read back: the same records, the same data.
    std::istringstream again(written_out(image));
    firmlift::Firmware_Image reread;
    if (!firmlift::read_srecord_stream(again, reread, error)) std::abort();
    if (reread.packets != image.packets) std::abort();
    if (reread.lines_read != static_cast<int>(image.packets.size())) std::abort();
    if (memory_of(reread) != memory_of(image)) std::abort();
    return 0;
}
