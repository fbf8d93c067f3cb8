// Where the program finds the user's name and its folders on this system.
#pragma once

#include <string>

namespace platform {

// The login name of the user running the program; empty when it cannot be had.
std::string User_Name();

// The folder holding the running executable, with a trailing "/".
std::string Program_Folder();
// Makes Program_Folder() answer another folder (tests); empty restores the executable's.
void Set_Program_Folder(const std::string& folder);

// A file that comes with the program, such as a help page, by its name relative to the
// program's folder: there when it is there (the build tree), else in the installed data
// folder beside the program's (<prefix>/share/quorvel for <prefix>/bin). When neither holds
// it, the path in the program's folder, which a message can name.
std::string Program_File(const std::string& name);

// The per-user data folder: $XDG_DATA_HOME, else ~/.local/share (no trailing "/").
std::string User_Data_Folder();

// The program's own per-user folder for files it would otherwise write beside itself
// (reports, temporary documents): User_Data_Folder() + "/Orvo/Quorvel/", created on
// demand. Returns the path with a trailing "/" (empty when it cannot be created).
std::string Program_Data_Folder();

// The current working folder, with a trailing "/".
std::string Current_Folder();

bool File_Exists(const std::string& path);
bool Folder_Exists(const std::string& path);

} // namespace platform
