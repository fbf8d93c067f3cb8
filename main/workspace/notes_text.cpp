/*
 * Moves free notes between the 1-based NotesArray and the box's 0-based lines; a round trip drops
 * empty notes and closes the gaps.
 */
#include "workspace/notes_text.h"

std::vector<std::string> Notes_Box_Lines(const NotesArray& notes) {
    std::vector<std::string> lines;
    for (int i = 1; i <= NotesArray::Count; ++i)
        if (!notes[i].empty()) lines.push_back(notes[i]);
    return lines;
}

NotesArray Notes_From_Box(const std::vector<std::string>& box) {
    NotesArray notes;
    for (int i = 1; i <= NotesArray::Count; ++i)
        if (static_cast<size_t>(i - 1) < box.size()) notes[i] = box[static_cast<size_t>(i - 1)];
    return notes;
}
