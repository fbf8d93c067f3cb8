#include "datafiles/export_path.h"

#include "records/exp_data.h"
#include "records/platform_paths.h"

namespace ecfiles {

std::string Export_Path(const Exp_Data& w, const std::string& suffix) {
    std::string path = w.Data_Path.empty() ? w.EXParameters.File_Name : w.Data_Path;
    if (path.empty() || path.front() != '/') path = platform::Current_Folder() + path;
    // Only the last extension goes: a dot in the name or in a folder stays.
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && dot > slash) path.erase(dot);
    return path + suffix;
}

} // namespace ecfiles
