// A numeric locale whose decimal point is a comma (German), for tests of text that must not
// follow the process locale. Qt sets the process locale from the environment, so a user with
// LANG=de_DE.UTF-8 runs the program under it.
//
// When the system has no such locale installed, one is compiled with localedef into a
// temporary folder and found through LOCPATH (glibc reads it at each setlocale call).
#pragma once

#include <clocale>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace test_support {

class Comma_Numeric_Locale {
public:
    Comma_Numeric_Locale() {
        if (const char* p = std::getenv("LOCPATH")) old_locpath_ = p, had_locpath_ = true;
        old_numeric_ = std::setlocale(LC_NUMERIC, nullptr);
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
            if (std::setlocale(LC_NUMERIC, name)) {
                finish();
                return;
            }
        const std::string& folder = compiled_folder();
        if (folder.empty()) return;
        ::setenv("LOCPATH", folder.c_str(), 1);
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
            finish();
        else
            restore_locpath();
    }
    ~Comma_Numeric_Locale() {
        std::setlocale(LC_NUMERIC, old_numeric_.c_str());
        restore_locpath();
    }
    Comma_Numeric_Locale(const Comma_Numeric_Locale&) = delete;
    Comma_Numeric_Locale& operator=(const Comma_Numeric_Locale&) = delete;

    // The process's numeric locale now has a comma for its decimal point.
    bool active() const { return active_; }

private:
    void finish() { active_ = *std::localeconv()->decimal_point == ','; }
    void restore_locpath() {
        if (had_locpath_)
            ::setenv("LOCPATH", old_locpath_.c_str(), 1);
        else
            ::unsetenv("LOCPATH");
    }

    // A folder holding de_DE.UTF-8, compiled once per process and removed at its end; empty
    // when that fails.
    static const std::string& compiled_folder() {
        struct Folder {
            std::string path;
            Folder() {
                char name[] = "/tmp/quorvel_locale_XXXXXX";
                if (!::mkdtemp(name)) return;
                const std::string dir = name;
                const std::string command =
                    "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
                if (std::system(command.c_str()) == 0) {
                    path = dir;
                } else {
                    std::system(("rm -rf '" + dir + "'").c_str());
                }
            }
            ~Folder() {
                if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
            }
        };
        static const Folder folder;
        return folder.path;
    }

    std::string old_numeric_;
    std::string old_locpath_;
    bool had_locpath_ = false;
    bool active_ = false;
};

} // namespace test_support
