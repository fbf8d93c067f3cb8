// A temporary folder for a test, removed with everything in it (read-only files too).
#pragma once

#include <dirent.h>
#include <stdlib.h>

#include <cstdlib>
#include <string>
#include <vector>

struct Temp_Folder {
    std::string path;
    Temp_Folder() {
        char name[] = "/tmp/quorvel_test_XXXXXX";
        path = ::mkdtemp(name);
    }
    ~Temp_Folder() { std::system(("chmod -R u+w '" + path + "'; rm -rf '" + path + "'").c_str()); }
    Temp_Folder(const Temp_Folder&) = delete;
    Temp_Folder& operator=(const Temp_Folder&) = delete;
    // A name in the folder.
    std::string at(const std::string& name) const { return path + "/" + name; }
    // The names the folder holds.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(path.c_str())) {
            while (dirent* e = ::readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    names.push_back(e->d_name);
            ::closedir(d);
        }
        return names;
    }
};
