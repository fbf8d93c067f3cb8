// hidapi's functions, defined by the test program itself (they take the place of the
// shared library's), over a small model of the kernel's hidraw: each open handle has its
// own queue of at most 64 reports that drops the newest report when full; every report a
// node delivers goes to each of its open handles; writes block in the "kernel" while a
// test holds them, or for a set time after which the device takes the report or the kernel
// gives up on it, or are refused at once; an unplugged node fails reads (once its queue is
// empty) and writes. Behind the node sits the device: it assembles the reports it took into
// messages, and keeps a message it was assembling when a handle closes, as a device does.
// The nodes' paths are real files, so the transport's lock on them is the kernel's own.
#ifndef TESTS_LINK_FAKE_HIDRAW_H
#define TESTS_LINK_FAKE_HIDRAW_H

#include <hidapi.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fake_hidraw {

// A report as hidraw hands it over: no report-id byte, the link's length byte first.
using Raw = std::array<uint8_t, 64>;

constexpr size_t k_kernel_queue = 64;

struct Node {
    std::string path;
    uint16_t vendor_id = 0;
    uint16_t product_id = 0;
    int device_number = 0;
    std::wstring serial; // the unit's serial number (another unit at the node has another)
    // errno of every open of the node; 0 opens it.
    int open_error = 0;
    int open_calls = 0;
    bool answer_handshake = true;
    bool unplugged = false;
    // Writes stay in the kernel until released.
    bool hold_writes = false;
    // Writes refused at once (negative: every one), after `refuse_after` more are taken.
    int refuse_writes = 0;
    int refuse_after = 0;
    // The next writes held for a time, then taken by the device or given up by the kernel.
    int timed_holds = 0;
    std::chrono::milliseconds hold_time{0};
    bool hold_then_taken = true;
    std::vector<std::vector<uint8_t>> written;  // every report handed to the kernel, sent or not
    std::vector<std::vector<uint8_t>> taken;    // every report the device took
    std::vector<uint8_t> assembling;            // the device's message in progress
    std::vector<std::vector<uint8_t>> messages; // the messages the device received
    bool closed_under_write = false;            // a handle closed while its write ran
    std::vector<hid_device*> handles;
};

// The model's state; every field is guarded by `lock`.
struct State {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::unique_ptr<Node>> nodes;
    std::wstring error;
};
State& state();

// Removes every node (their devices must be closed).
void reset();
// Adds a node whose path is an existing file.
Node* add_node(const std::string& path, uint16_t vendor_id, uint16_t product_id, int device_number);

// A report with length byte `length` and payload bytes that tell reports apart.
Raw report(int length, uint8_t tag);

// Delivers a report to every open handle of the node, as the kernel does, once one of them
// is being read, and waits until that handle has taken it (or its queue is full, when the
// reading stalled).
void deliver(Node* node, const Raw& report);
// Waits until the handle being read is empty and its reader has stored what it took
// (it is waiting in a later read). False after a generous limit.
bool wait_idle(Node* node);
// Reports the kernel dropped from the queues of handles that are read.
int dropped_on_read_handles(Node* node);

// Whether a handle of the node is closed within the time. A test that shows something
// does NOT close waits the time out in full; the outcome never depends on it.
bool closes_within(Node* node, std::chrono::milliseconds time);

void set_hold_writes(Node* node, bool hold);
// After the next `after` writes, `count` writes are refused at once (every one when
// negative).
void refuse_writes(Node* node, int count, int after = 0);
// The next `count` writes stay in the kernel for `time`, then the device takes them, or
// (taken false) the kernel gives up on them as at the USB time-out.
void hold_writes_for(Node* node, int count, std::chrono::milliseconds time, bool taken);
// The messages the device received (command byte, then data).
std::vector<std::vector<uint8_t>> messages(Node* node);
// Waits until no node has an open handle. False after a generous limit.
bool wait_all_closed();
void unplug(Node* node);
int writes(Node* node);

} // namespace fake_hidraw

#endif
