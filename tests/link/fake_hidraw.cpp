/*
 * Implements the hidraw model declared in fake_hidraw.h together with the hidapi entry points that
 * run over it. All model state sits in one process-wide State behind a single mutex, and its one
 * condition variable is used to announce changes that waiters care about. Reports go from deliver
 * into each open handle's queue and out through hid_read_timeout. Writes go through hid_write into
 * the node's written and taken lists and its message assembly, which can answer a handshake by
 * delivering a report back. The test helpers wait on the same condition variable with a ten-second
 * limit, so a stuck transport fails a test instead of hanging it.
 */
#include "fake_hidraw.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cwchar>

using namespace fake_hidraw;

// The handle behind hidapi's opaque hid_device: each successful hid_open_path creates one and
// lists it in its node's handles, and hid_close removes it from that list and deletes it.
struct hid_device_ {
    Node* node = nullptr;
    // Never grows past k_kernel_queue; a report that arrives while it is full only raises dropped.
    std::deque<Raw> queue;
    int dropped = 0;
    long reads = 0;     // reads entered
    // wait_idle compares this with reads: reads > last_take means the reader came back for another
    // read after taking the last report, so it has finished with that report.
    long last_take = 0; // the read that took the last report
    // A count rather than a flag, so that hid_close can tell whether any write on this handle is
    // still blocked.
    int in_write = 0;
    bool in_read = false;
};

namespace fake_hidraw {

namespace {

// Upper bound for the helpers' waits; when it passes they return or report false.
constexpr auto k_limit = std::chrono::seconds(10);

// The caller must already hold state().lock; hid_write calls this from inside its own locked
// section.
void deliver_locked(Node* node, const Raw& report) {
    for (hid_device* handle : node->handles) {
        if (handle->queue.size() >= k_kernel_queue)
            ++handle->dropped; // hidraw keeps the old reports and drops the new one
        else
            handle->queue.push_back(report);
    }
    state().changed.notify_all();
}

// Returns the first handle of the node that has entered hid_read_timeout at least once, or
// nullptr. When several handles have read, only the first one in the list is watched.
hid_device* read_handle(Node* node) {
    for (hid_device* handle : node->handles)
        if (handle->reads > 0) return handle;
    return nullptr;
}

} // namespace

State& state() {
    static State s;
    return s;
}

void reset() {
    std::lock_guard<std::mutex> hold(state().lock);
    state().nodes.clear();
    state().error.clear();
}

// The returned pointer stays valid until reset(), because the vector owns each Node through a
// unique_ptr and growing the vector does not move them.
Node* add_node(const std::string& path, uint16_t vendor_id, uint16_t product_id,
               int device_number) {
    std::lock_guard<std::mutex> hold(state().lock);
    auto node = std::make_unique<Node>();
    node->path = path;
    node->vendor_id = vendor_id;
    node->product_id = product_id;
    node->device_number = device_number;
    state().nodes.push_back(std::move(node));
    return state().nodes.back().get();
}

// Byte i is tag + i, wrapping at 256; for example tag 5 gives bytes 6, 7, 8 and so on after the
// length byte.
Raw report(int length, uint8_t tag) {
    Raw r{};
    r[0] = static_cast<uint8_t>(length);
    for (size_t i = 1; i < r.size(); ++i)
        r[i] = static_cast<uint8_t>(tag + i);
    return r;
}

// Both waits end silently after k_limit, so a report is still delivered if nobody reads.
void deliver(Node* node, const Raw& report) {
    std::unique_lock<std::mutex> hold(state().lock);
    // A device sends only once it is read from (the link's pump has started).
    state().changed.wait_for(hold, k_limit, [&] { return read_handle(node) != nullptr; });
    deliver_locked(node, report);
    // Stops waiting when the reader has drained the queue, or when the queue is full because the
    // reader stalled (otherwise every further deliver would sit out the full limit), or when no
    // handle reads.
    state().changed.wait_for(hold, k_limit, [&] {
        hid_device* handle = read_handle(node);
        return !handle || handle->queue.empty() || handle->queue.size() >= k_kernel_queue;
    });
}

// False when no handle has ever read, and also after k_limit.
bool wait_idle(Node* node) {
    std::unique_lock<std::mutex> hold(state().lock);
    return state().changed.wait_for(hold, k_limit, [&] {
        hid_device* handle = read_handle(node);
        return handle && handle->queue.empty() && handle->reads > handle->last_take;
    });
}

// Handles that were never read are left out, because their queues are expected to fill.
int dropped_on_read_handles(Node* node) {
    std::lock_guard<std::mutex> hold(state().lock);
    int dropped = 0;
    for (hid_device* handle : node->handles)
        if (handle->reads > 0) dropped += handle->dropped;
    return dropped;
}

// Wakes hid_write calls blocked on hold_writes so that they check the flag again.
void set_hold_writes(Node* node, bool hold_writes) {
    std::lock_guard<std::mutex> hold(state().lock);
    node->hold_writes = hold_writes;
    state().changed.notify_all();
}

// Wakes readers, which return -1 once their queue is empty, and writers, which return -1.
void unplug(Node* node) {
    std::lock_guard<std::mutex> hold(state().lock);
    node->unplugged = true;
    state().changed.notify_all();
}

// The baseline is the number of handles open at the call; the result is true as soon as the count
// falls below it.
bool closes_within(Node* node, std::chrono::milliseconds time) {
    std::unique_lock<std::mutex> hold(state().lock);
    const size_t open = node->handles.size();
    return state().changed.wait_for(hold, time, [&] { return node->handles.size() < open; });
}

bool wait_all_closed() {
    std::unique_lock<std::mutex> hold(state().lock);
    return state().changed.wait_for(hold, k_limit, [] {
        for (const auto& node : state().nodes)
            if (!node->handles.empty()) return false;
        return true;
    });
}

// Nothing is notified: the settings take effect at the next hid_write.
void refuse_writes(Node* node, int count, int after) {
    std::lock_guard<std::mutex> hold(state().lock);
    node->refuse_writes = count;
    node->refuse_after = after;
}

void hold_writes_for(Node* node, int count, std::chrono::milliseconds time, bool taken) {
    std::lock_guard<std::mutex> hold(state().lock);
    node->timed_holds = count;
    node->hold_time = time;
    node->hold_then_taken = taken;
}

std::vector<std::vector<uint8_t>> messages(Node* node) {
    std::lock_guard<std::mutex> hold(state().lock);
    return node->messages;
}

// Counts every call to hid_write, including refused writes and writes made after an unplug.
int writes(Node* node) {
    std::lock_guard<std::mutex> hold(state().lock);
    return static_cast<int>(node->written.size());
}

} // namespace fake_hidraw

// ---------------------------------------------------------------- hidapi's functions

extern "C" {

int hid_init(void) {
    return 0;
}

int hid_exit(void) {
    return 0;
}

// A zero vendor or product id matches any. The path and serial are duplicated with malloc-based
// strdup and wcsdup, which is why hid_free_enumeration frees them with std::free.
hid_device_info* hid_enumerate(unsigned short vendor_id, unsigned short product_id) {
    std::lock_guard<std::mutex> hold(state().lock);
    hid_device_info* first = nullptr;
    // Points at the link still to be filled, so each node is appended in list order without
    // walking the list.
    hid_device_info** next = &first;
    for (const auto& node : state().nodes) {
        if ((vendor_id && vendor_id != node->vendor_id) ||
            (product_id && product_id != node->product_id))
            continue;
        auto* info = new hid_device_info{};
        info->path = strdup(node->path.c_str());
        info->vendor_id = node->vendor_id;
        info->product_id = node->product_id;
        info->serial_number = wcsdup(node->serial.c_str());
        *next = info;
        next = &info->next;
    }
    return first;
}

void hid_free_enumeration(hid_device_info* devices) {
    while (devices) {
        hid_device_info* next = devices->next;
        std::free(devices->path);
        std::free(devices->serial_number);
        delete devices;
        devices = next;
    }
}

// open_calls counts every attempt to open a known path, failed ones included, so tests can check
// how often opens are retried.
hid_device* hid_open_path(const char* path) {
    std::lock_guard<std::mutex> hold(state().lock);
    for (const auto& node : state().nodes) {
        if (node->path != path) continue;
        ++node->open_calls;
        if (node->open_error != 0) {
            const std::string text = "Failed to open a device with path '" + node->path +
                                     "': " + std::strerror(node->open_error);
            // The narrow message is widened one char at a time into the wide error string returned
            // by hid_error(nullptr).
            state().error.assign(text.begin(), text.end());
            errno = node->open_error;
            return nullptr;
        }
        auto* handle = new hid_device;
        handle->node = node.get();
        node->handles.push_back(handle);
        return handle;
    }
    state().error = L"No such device";
    errno = ENOENT;
    return nullptr;
}

void hid_close(hid_device* handle) {
    if (!handle) return;
    std::lock_guard<std::mutex> hold(state().lock);
    Node* node = handle->node;
    if (handle->in_write > 0) node->closed_under_write = true;
    // The handle must still be in its node's list; the lookup assumes it is found.
    node->handles.erase(std::find(node->handles.begin(), node->handles.end(), handle));
    delete handle;
    state().changed.notify_all();
}

// Returns the number of bytes copied (at most 64), 0 on a time-out, or -1 once the node is
// unplugged and the queue is empty, so reports queued before an unplug still come through.
int hid_read_timeout(hid_device* handle, unsigned char* data, size_t length, int milliseconds) {
    std::unique_lock<std::mutex> hold(state().lock);
    const long call = ++handle->reads;
    handle->in_read = true;
    // Lets deliver's first wait see that the pump has started reading.
    state().changed.notify_all();
    state().changed.wait_for(hold, std::chrono::milliseconds(milliseconds),
                             [&] { return !handle->queue.empty() || handle->node->unplugged; });
    handle->in_read = false;
    state().changed.notify_all();
    if (!handle->queue.empty()) {
        const Raw report = handle->queue.front();
        handle->queue.pop_front();
        handle->last_take = call;
        const size_t n = std::min(length, report.size());
        std::memcpy(data, report.data(), n);
        // Lets deliver's second wait and wait_idle see that the queue has drained.
        state().changed.notify_all();
        return static_cast<int>(n);
    }
    return handle->node->unplugged ? -1 : 0;
}

// Every write is recorded in written before any check, so refused writes and writes after an
// unplug still count. The checks then run in order: unplug, refusal, timed hold, indefinite hold.
int hid_write(hid_device* handle, const unsigned char* data, size_t length) {
    std::unique_lock<std::mutex> hold(state().lock);
    Node* node = handle->node;
    node->written.emplace_back(data, data + length);
    if (node->unplugged) return -1;
    // refuse_after lets that many writes through before refusals begin. For example,
    // refuse_writes(node, -1, 1) passes the first write and refuses every later one, because a
    // negative count is never decremented.
    if (node->refuse_writes != 0 && node->refuse_after > 0) {
        --node->refuse_after;
    } else if (node->refuse_writes != 0) {
        if (node->refuse_writes > 0) --node->refuse_writes;
        return -1; // refused at once: the device never gets it
    }
    bool taken = true;
    // Stays raised across both waits, so a close during either wait sets closed_under_write.
    ++handle->in_write;
    if (node->timed_holds != 0) {
        if (node->timed_holds > 0) --node->timed_holds;
        taken = node->hold_then_taken;
        // A timed hold ends early on unplug; whether the device then takes the report depends on
        // hold_then_taken.
        state().changed.wait_for(hold, node->hold_time, [&] { return node->unplugged; });
    }
    state().changed.wait(hold, [&] { return !node->hold_writes || node->unplugged; });
    --handle->in_write;
    state().changed.notify_all();
    if (node->unplugged || !taken) return -1;
    node->taken.emplace_back(data, data + length);
    // The device assembles what it takes: byte 1 the payload length, 63 continues.
    const size_t n = length >= 2 ? std::min<size_t>(data[1], std::min<size_t>(63, length - 2)) : 0;
    node->assembling.insert(node->assembling.end(), data + 2, data + 2 + n);
    if (length >= 2 && data[1] != 63) {
        std::vector<uint8_t> message;
        message.swap(node->assembling);
        // A report with length byte 0 ends an empty message, and empty messages are not recorded.
        if (!message.empty()) node->messages.push_back(message);
        // The handshake (command 12, no data) is answered with the device number.
        if (node->answer_handshake && message == std::vector<uint8_t>{12}) {
            Raw answer{};
            answer[0] = 2;
            answer[1] = 12;
            answer[2] = static_cast<uint8_t>(node->device_number);
            deliver_locked(node, answer);
        }
    }
    return static_cast<int>(length);
}

// With a handle the result is always "Success"; without one it is the last open error. The pointer
// refers to state().error and is valid until that string changes.
const wchar_t* hid_error(hid_device* handle) {
    if (handle) return L"Success";
    std::lock_guard<std::mutex> hold(state().lock);
    return state().error.c_str();
}

} // extern "C"
