// Where files exported from a window's data (transformed curves, converted text) are written.
#pragma once

#include <string>

struct Exp_Data;

namespace ecfiles {

// The data file's folder and name without its extension, followed by suffix. A window whose
// data file was never written (a new window, a run not saved yet) names its default file in
// the working folder, so the export lands in one place whatever the window's history.
std::string Export_Path(const Exp_Data& w, const std::string& suffix);

} // namespace ecfiles
