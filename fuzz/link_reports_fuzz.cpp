// Fuzzes the link library below its reassembly, through its own C interface: the
// instrument's reports come through a model of the kernel's hidraw (the hidapi functions
// of the link tests' model, which the hidapi transport reads with its pump into its ring),
// and the program takes the messages with LX_inQuery and LX_pull into buffers of any size.
// Whatever reports come, in whatever bursts while the program takes nothing (the ring then
// drops the oldest and says so), every message taken must fit the library's limits and be
// copied only into the buffer given, and the device must close without a hang.
//
// Input: steps, each a byte: its low two bits the kind, the rest a count k. 0: k + 1
// reports of 64 bytes each follow (hidraw's reports: the link's length byte first); 1: up
// to k + 1 messages are taken, the next byte the size of the buffer (times 5); 2: the
// program waits until the pump and reader have taken what was delivered; 3: a burst of
// (k + 1) × 8 copies of the next report while nothing is taken.
#include "device.h"
#include "fake_hidraw.h"
#include "hid_transport.h"
#include "transport.h"
#include "tunvex.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace tunvex;

// The library's default transport in this program: the hidapi one, over the model.
std::shared_ptr<Transport> tunvex::make_default_transport() {
    return std::make_shared<HidapiTransport>();
}

namespace {

fake_hidraw::Node* node = nullptr;
int16_t client = 0;

void Set_Up() {
    // No log folder: the library writes no logs.
    setenv("XDG_DATA_HOME", "/nonexistent/quorvel-fuzz", 1);
    // The node's path is a file of its own, removed when the fuzzer ends.
    static char path[] = "/tmp/quorvel_link_fuzz_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) std::abort();
    close(fd);
    std::atexit([] { unlink(path); });
    node = fake_hidraw::add_node(path, k_vendor_id, 26, 0);
    static int window = 0;
    client = LX_register(&window, 0);
    if (client != 1) std::abort();
}

// A node whose device closed is plugged in again, its written reports forgotten.
void Replug() {
    std::lock_guard<std::mutex> hold(fake_hidraw::state().lock);
    node->unplugged = false;
    node->written.clear();
}

void Take(int count, int size) {
    std::vector<uint8_t> buffer(static_cast<size_t>(size)); // exactly the size given
    for (int i = 0; i < count; ++i) {
        if (LX_inQuery(client) <= 0) return;
        int32_t device = 0;
        int16_t command = -1;
        auto length = static_cast<int16_t>(size);
        const int16_t waited = LX_pull(client, &device, &command, &length, buffer.data());
        if (waited < 0) std::abort();
        if (waited == 0) return;
        if (command < 0 || command > 255) std::abort();
        // The data of a message, its command byte aside, is at most what the library holds.
        if (length < 0 || length > k_message_max - 1) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        Set_Up();
        ready = true;
    }
    const int32_t device = LX_openDev(client, 1, 0, 26, 0);
    if (device <= 0) std::abort(); // the model always answers the handshake
    size_t pos = 0;
    fake_hidraw::Raw raw{};
    auto next_report = [&] {
        raw.fill(0);
        const size_t n = std::min(raw.size(), size - pos);
        std::memcpy(raw.data(), data + pos, n);
        pos += n;
    };
    while (pos < size) {
        const uint8_t step = data[pos++];
        const int k = step >> 2;
        switch (step & 3) {
        case 0:
            for (int i = 0; i <= k && pos < size; ++i) {
                next_report();
                fake_hidraw::deliver(node, raw);
            }
            break;
        case 1: {
            const int buffer = pos < size ? data[pos++] * 5 : k_message_max;
            Take(k + 1, buffer);
            break;
        }
        case 2:
            if (!fake_hidraw::wait_idle(node)) std::abort(); // the pump stopped reading
            break;
        default:
            next_report();
            for (int i = 0; i < (k + 1) * 8; ++i)
                fake_hidraw::deliver(node, raw);
            break;
        }
    }
    Take(1000, k_message_max);
    // Unplugged first, the pump ends at once rather than at the end of its wait.
    fake_hidraw::unplug(node);
    if (LX_closeDev(device) != 0) std::abort();
    Replug();
    return 0;
}
