// Writing a file whole so that a failure never destroys what was there: the bytes go to a
// temporary file in the same folder, which is flushed to disk and then renamed over the
// target. Used by every writer of the program's own files (data files, overlay files and
// lists, conversions and exports). Reading outside files is outside_file.h's.
#pragma once

#include <cstddef>
#include <string>

namespace file_io {

// Writes size bytes to path: a temporary file beside it (a short name of its own, so any
// name the file system takes can be written), flushed and renamed over it, then the folder
// flushed so that the rename itself lasts. An existing file keeps its permissions; a file
// without write permission ("read-only") is refused, never replaced; a path that is a
// symbolic link writes the file it names. False with the reason in why; an existing file at
// path is then untouched and the temporary file removed. Whether an existing file may be
// replaced at all is the caller's question (records/save_rule.h). The temporary files a save
// killed in that folder left behind go first (remove_stale_temporaries).
bool replace_file(const std::string& path, const void* data, size_t size, std::string& why);

// The file a path names for writing: the path itself, or, when it is a symbolic link, the
// file at the end of its links (a relative link read from its own folder), whether or not
// that file exists yet. Empty, with the system's reason in why, when the links cannot be
// followed (a loop).
std::string resolve_link(const std::string& path, std::string& why);

// Removes from folder ("" for the current one; otherwise ending in "/") the temporary files
// (".qv<pid>-<n>.tmp") of this writer that a process of this user which no longer runs left
// there: a save killed before its rename. Files of a running process, of another user and of
// this process are kept.
void remove_stale_temporaries(const std::string& folder);

} // namespace file_io
