// A per-user data folder of the test's own: XDG_DATA_HOME points into a fresh temporary
// folder for the test's lifetime, so the link never writes into the real home.
#ifndef TESTS_LINK_DATA_HOME_H
#define TESTS_LINK_DATA_HOME_H

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

class DataHome {
public:
    explicit DataHome(bool with_log_folder) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tunvex-test-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        const char* old = std::getenv("XDG_DATA_HOME");
        had_old_ = old != nullptr;
        if (old) old_ = old;
        setenv("XDG_DATA_HOME", root_.c_str(), 1);
        if (with_log_folder) std::filesystem::create_directories(log_folder());
    }
    ~DataHome() {
        if (had_old_)
            setenv("XDG_DATA_HOME", old_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    DataHome(const DataHome&) = delete;
    DataHome& operator=(const DataHome&) = delete;

    std::string root() const { return root_; }
    std::string log_folder() const { return root_ + "/ORV/log"; }

    // The content of a log file, or "" when it does not exist.
    std::string read_log(const std::string& name) const {
        std::ifstream in(log_folder() + "/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool has_log(const std::string& name) const {
        return std::filesystem::exists(log_folder() + "/" + name);
    }

    // Every file below the folder, by path relative to it.
    std::vector<std::string> files() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_))
            if (!entry.is_directory())
                found.push_back(std::filesystem::relative(entry.path(), root_).string());
        return found;
    }

private:
    std::string root_;
    std::string old_;
    bool had_old_ = false;
};

// Waits for another thread's work (the reader's), failing only after a generous limit.
inline bool eventually(const std::function<bool()>& condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

#endif
