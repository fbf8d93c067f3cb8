// Fuzzes the firmware updater's handling of what the link library and the instrument give
// it: every answer of the library (register, open, post, the send and receive queries) and
// every incoming message (its command, its length as the library reports it and its bytes)
// comes from the input, while the machine is driven through its connection, an upload of a
// small checked image, the reprogramming wait and the version check. Whatever comes, the
// machine must stay inside its buffers and its states, keep its progress within 0..100, never
// hang, and leave the controls usable once it rests.
//
// Input: the bytes the library's answers are taken from, in the order they are asked for;
// when they run out, the library answers as an idle one does (nothing waiting, every send
// done).
#include "upload_machine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

using namespace firmlift;

namespace {

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    uint8_t byte(uint8_t when_empty) { return empty() ? when_empty : data_[pos_++]; }
    int16_t word(int16_t when_empty) {
        if (pos_ + 2 > size_) return pos_ = size_, when_empty;
        const auto v = static_cast<int16_t>(data_[pos_] | data_[pos_ + 1] << 8);
        pos_ += 2;
        return v;
    }
    size_t take(uint8_t* out, size_t n) {
        n = std::min(n, size_ - std::min(pos_, size_));
        if (n > 0) std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return n;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// The library and the window, scripted by the input.
class Scripted_Port : public Upload_Port {
public:
    explicit Scripted_Port(Input& in) : in_(in) {}
    Upload_Machine* machine = nullptr;
    bool controls = true;
    bool timer_on = false;
    long calls = 0; // every call, so that a machine that never stops asking is seen

    int16_t LX_register() override { return count(), in_.word(1); }
    int16_t LX_Version(int16_t) override { return count(), in_.word(100); }
    int32_t LX_openDev(int16_t, int16_t) override {
        count();
        return in_.word(1);
    }
    void LX_closeDev(int32_t) override { count(); }
    int16_t LX_post(int32_t, int16_t, int16_t length, const uint8_t* data) override {
        count();
        if (length < 0 || (length > 0 && !data)) std::abort();
        volatile uint8_t touch = 0;
        for (int16_t i = 0; i < length; ++i)
            touch = static_cast<uint8_t>(touch ^ data[i]);
        (void)touch;
        // Mostly a packet id; sometimes busy or another failure.
        const uint8_t b = in_.byte(1);
        if (b == 0xFF) return Busy;
        if (b == 0xFE) return -3;
        return static_cast<int16_t>(b % 100 + 1);
    }
    int16_t LX_outQuery(int32_t) override { return count(), static_cast<int8_t>(in_.byte(1)); }
    int16_t LX_inQuery(int16_t) override { return count(), static_cast<int8_t>(in_.byte(0)); }
    int16_t LX_pull(int16_t, int16_t& command, int16_t& length, uint8_t* buffer) override {
        count();
        const int16_t r = static_cast<int8_t>(in_.byte(0));
        command = in_.word(0);
        // The library reports a length of its own; the bytes it writes stay in the buffer.
        length = in_.word(0);
        const size_t wanted = in_.byte(0) * 4u;
        in_.take(buffer, std::min<size_t>(wanted, Reply_Buffer));
        return r;
    }
    std::string LX_Error(int16_t code) override { return count(), "error " + std::to_string(code); }
    void LX_deregister(int16_t) override { count(); }

    void log(const std::string& line) override { see(line); }
    void status(const std::string& text) override { see(text); }
    void progress(int percent) override {
        if (percent < 0 || percent > 100) std::abort();
    }
    void controls_enabled(bool enabled) override { controls = enabled; }
    void timer(bool on) override { timer_on = on; }
    void timer_interval(int ms) override {
        if (ms <= 0) std::abort();
    }
    void process_events() override {
        count();
        // The user may ask for an end of the transfer or a new connection meanwhile.
        if (machine && in_.byte(0) == 0xA5) machine->abort_transfer();
    }
    std::string time_of_day() override { return "12:00:00"; }

private:
    void count() {
        if (++calls > 2000000) std::abort(); // a hang: the machine never stops asking
    }
    void see(const std::string& t) { text_ += t.size(); }
    Input& in_;
    size_t text_ = 0;
};

// A small image as the reader gives it: three data packets and the termination.
Firmware_Image Small_Image() {
    Firmware_Image image;
    for (uint8_t type : {1, 1, 1, 9}) {
        std::vector<uint8_t> p{0x44, 0, type, 4, 0x10, 0x00};
        p.push_back(type == 9 ? 0 : 0xAB);
        unsigned sum = 0;
        for (size_t i = 3; i < p.size(); ++i)
            sum += p[i];
        p.push_back(static_cast<uint8_t>(0xFF - (sum & 0xFF)));
        image.packets.push_back(p);
    }
    image.lines_read = 4;
    return image;
}

const std::set<int16_t> States{-2, -1, 0, 4, 5, 6, 7, 8, 8001, 200};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    Scripted_Port port(in);
    Upload_Machine m(port);
    port.machine = &m;
    m.start();
    // The upload is asked for before the connection: it follows it.
    m.Image = Small_Image();
    m.Upload_Pending = true;
    port.controls = false; // as the upload command leaves them
    // Ticks until the input is spent, then enough for every wait to run out.
    for (int tick = 0; tick < 400 && !(in.empty() && tick > 200); ++tick) {
        if (!port.timer_on && !m.transferring()) std::abort(); // the machine stopped for good
        m.tick();
        if (States.count(m.Upd_State) == 0) std::abort();
        if (m.Upd_Lines_Sent > static_cast<int>(m.Image.packets.size())) std::abort();
        // "Reconnect Quorvel", which the user can press only while the controls are usable.
        if (!in.empty() && in.byte(0) == 0x5A && port.controls) m.reconnect();
    }
    // Messages straight in, of any length the library may report.
    const uint8_t reply[4] = {'1', '0', '2', '3'};
    for (int length : {-1, 0, 3, 4, Reply_Buffer})
        for (int16_t command : {int16_t{1}, int16_t{10}})
            m.process_message(command, length <= 4 ? reply : nullptr, length);
    if (m.Upd_State == 200 && !port.controls) std::abort(); // resting, yet the user is locked out
    m.shut_down();
    return 0;
}
