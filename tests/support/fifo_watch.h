// A test of code that must never wait on a FIFO fails in seconds when it does, instead of
// hanging until the test runner gives up on the whole program: after the time limit the watch
// opens the FIFO's writing end, which ends a wait in open(), and closes it again, which ends a
// wait in read() with the end of the file, over and over until the watched step is done.
// finish() says whether it had to.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

class Fifo_Watch {
public:
    explicit Fifo_Watch(std::string fifo, std::chrono::milliseconds limit = std::chrono::seconds(5))
        : fifo_(std::move(fifo)), thread_([this, limit] { watch(limit); }) {}
    ~Fifo_Watch() { finish(); }
    Fifo_Watch(const Fifo_Watch&) = delete;
    Fifo_Watch& operator=(const Fifo_Watch&) = delete;

    // Ends the watch; true when the watched step was still going at the time limit (it waited
    // on the FIFO, or was on its way to doing so).
    bool finish() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
        return tripped_;
    }

private:
    void watch(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (changed_.wait_for(lock, limit, [this] { return done_; })) return;
        tripped_ = true;
        while (!done_) {
            // Without a reader waiting the open fails at once (ENXIO); with one it succeeds.
            const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
            changed_.wait_for(lock, std::chrono::milliseconds(20), [this] { return done_; });
        }
    }

    std::string fifo_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    bool tripped_ = false;
    std::thread thread_; // last: starts when the rest is ready
};
