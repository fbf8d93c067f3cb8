// File › Read ORV Mk7 File: the earlier analyzers' text files made into CV or LSV windows.
// The file is read and checked whole (mk7_import.h) before any window is made; a window is
// kept only when the technique's dialog accepted the file's parameters.
#pragma once

#include <string>

namespace mk7_commands {

// The two menu items: a free slot, then the open dialog for a "*.txt" file in WorkingDir.
// as_iupac: the file's currents are shown in the IUPAC convention (Sign -1), else the
// polarographic one (+1).
void Read_Mk7File(bool as_iupac);

// Reads the file at path into a new window (WorkingDir becomes its folder first). Every
// refusal is a message and leaves no window behind.
void Read_Mk7_Text_File(const std::string& path, bool as_iupac);

} // namespace mk7_commands
