// Writes seeds of the ".dao" fuzzer into a folder: files of the overlay's own writer with
// the most points a ".dao" may hold and with one more.
#include "datafiles/overlay_files.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    bool ok = true;
    for (const size_t count : {overlay::Dao_Point_Limit, overlay::Dao_Point_Limit + 1}) {
        std::vector<overlay::Dao_Point> points(count);
        for (size_t i = 0; i < count; ++i)
            points[i] = {-0.5 + 1e-5 * static_cast<double>(i), 1e-6 * static_cast<double>(i % 977)};
        std::ofstream out(std::string(argv[1]) + "/points_" + std::to_string(count) + ".dao",
                          std::ios::binary);
        out << overlay::Format_Dao(points);
        ok &= static_cast<bool>(out);
    }
    return ok ? 0 : 1;
}
