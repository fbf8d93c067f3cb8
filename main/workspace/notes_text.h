// The free notes of an experiment window as the notes dialog's text box shows them.
#pragma once

#include "records/exp_records.h"

#include <string>
#include <vector>

// The box's lines: the non-empty note lines 1..15 in order (empty ones are dropped, so the
// lines after them move up).
std::vector<std::string> Notes_Box_Lines(const NotesArray& notes);

// Note lines 1..15 from the box's lines: line i is box line i − 1, empty where the box has
// fewer lines; lines after the fifteenth are not kept.
NotesArray Notes_From_Box(const std::vector<std::string>& box);
