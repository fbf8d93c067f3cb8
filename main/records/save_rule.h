// The one rule for the files the program names and writes on its own (a series' runs, a
// sequence's steps, the exports and overlay files named after a data file): an existing file
// is never replaced without the user's word, and a file without write permission (or a
// folder of that name) is never replaced at all.
//
// Before a run of saves starts, every name it will write that is known is checked at once:
// one question names the first that exists, and the user's "yes" covers the names that
// existed then. A name that turns up later (written meanwhile by another window, or a save
// the check did not know of) stops that save before anything is written. Saves whose name
// the user chose in a save dialog are not asked again here: the dialog asked.
//
// Also here: whether a generated file name fits the file system (its NAME_MAX).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace save_rule {

enum class Name_State {
    Free,       // nothing of that name: the save makes it
    Exists,     // a file the save would replace
    Read_Only,  // a file without write permission: never replaced
    Not_A_File, // a folder or another entry that is no file: never replaced
};
Name_State State_Of(const std::string& path);

enum class Verdict {
    Write,  // nothing of these names exists
    Ask,    // some exist: ask once (replace / cancel), naming the first
    Refuse, // one can never be replaced (or a name cannot be made): say why, write nothing
};

struct Check {
    Verdict verdict = Verdict::Write;
    std::string first;                 // the first name that stands in the way
    std::vector<std::string> existing; // the names that exist: what a "yes" lets be replaced
    std::string text;                  // the question (Ask) or the reason (Refuse)
};

// The names a run of saves will write, in the order it writes them. Refuse when one is
// read-only or no file (the first such); else Ask when any exists (naming the first); else
// Write.
Check Check_Names(const std::vector<std::string>& paths);

// A save about to be made that was not asked about by name: nullopt when it may go ahead
// (the name is free, or it existed when the user agreed to replace it and still is a file
// that may be written); otherwise the reason it stops before writing.
std::optional<std::string> Stop_Before(const std::string& path,
                                       const std::vector<std::string>& agreed);

// The longest file name (bytes) the file system of `folder` takes: its NAME_MAX (255 on
// Linux file systems); 255 when the folder cannot be asked.
size_t Name_Max(const std::string& folder);
// The last part of `path` (the file name) fits the file system of its folder.
bool Name_Fits(const std::string& path);

} // namespace save_rule
