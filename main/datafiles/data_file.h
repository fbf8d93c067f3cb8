// The experiment data file: one experiment window written as a stream of little-endian
// 16-bit words made of tagged items, and read back.
//
// An item is the mark word 35 ("#"), a tag word, then the value: a short (one word), a long
// (low word, then high word of a signed 32-bit value) or a string (a length word, then one
// word per character with the character code in the low byte). Some items are followed by
// trailing words that have no mark of their own (the potentials of a technique, the data
// arrays, the peak records). Real values are stored as decimal text. A reader passes over
// items it does not know, and every value is optional, so files of older program versions
// still load.
//
// Writing goes to a temporary file beside the target that is renamed over it only once
// everything is on disk, so a failed save never destroys the previous file.
//
// Reading never trusts the file: it reads into a staging copy of the window, checks every
// count and table index against the arrays and tables they select, and commits the copy to
// the window (and the slot's cell-stand record and second-channel arrays) only when the whole
// file is good. A refused file leaves the window, the slot and the globals exactly as they
// were.
#pragma once

#include "records/app_globals.h"
#include "records/exp_data.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ecfiles {

// The version text of item 0. Its characters 24 to 27 (counting from 1), "2.12", are the
// file's version.
constexpr const char* Header_Text = "Orvo Quorvel-EC - Ver. 2.12.76_USB";

// The mark word that starts every item.
constexpr uint16_t item_mark = 35;

// Files larger than this are refused before they are read: the largest file the program
// can write is a few megabytes.
constexpr size_t max_file_size = 64u * 1024u * 1024u;

struct WriteResult {
    bool ok = false;
    std::string error; // the reason, for a message to the user (empty when ok)
};

struct ReadResult {
    bool ok = false;
    // Why the file was refused, as a message to the user (empty when ok).
    std::string error;
    // Lines for the window's log, in the order the file gave them (only when ok): the HCB9
    // state, the CPE run results, and a note when the received samples could not be
    // rebuilt.
    std::vector<std::string> log;
    // The file gave the cell: the window's cell-type panel needs a refresh.
    bool cell_read = false;
    // The read state at the end of the read.
    bool Short_Peak_Values = true; // the peak records held their 32-bit values as one word
    int16_t Legacy_Offset = 0;     // added to the sample-interval choices of older files
};

// A signed 32-bit value from its two 16-bit halves: high shifted up 16 bits, or-ed with the
// low word taken unsigned.
int32_t Make_Long(uint16_t low, uint16_t high);

// The file's bytes for window w, whose slot's cell-stand record and second-channel arrays
// are read from g (second-channel arrays that were never taken count as zeros). With
// with_data false the stream ends after the technique block (parameters only). False, with
// the reason in error, when the window cannot be written: an unknown technique code, or a
// point count outside 0..64000 with data.
bool encode_data_file(const Exp_Data& w, const App_Globals& g, int slot, bool with_data,
                      std::vector<uint8_t>& bytes, std::string& error);

// Writes window w (its slot's entries of g) to path: the bytes go to a temporary file in
// the same folder, which is flushed to disk and then renamed over path. Any failure leaves
// an existing file at path untouched and removes the temporary file. A path that is a
// symbolic link writes the file it names.
WriteResult Write_Data_File(const std::string& path, const Exp_Data& w, const App_Globals& g,
                            int slot, bool with_data);

// Reads a file's bytes into window w and the entries of slot `slot` (0..6) of g: its
// cell-stand record and, for SW, SWSV, MCA, MCCV and MCCA data, its second-channel arrays
// (taken when missing). Fields the file does not hold get the values a new window of the
// file's technique has, so nothing is left over from an earlier file read into the same
// window. Nothing is rebuilt from the parameters (x array, axes): that is the caller's
// Apply. An SW or SWSV file whose processed curve is one of its sample arrays (written while
// a sample view was shown) gets the difference of its samples as its processed curve; an MCA
// file's item of channel 2 as received fills Aux_Data_2. A file names one window technique in
// one technique item before its data, peaks and channel 2 as received, holds each of those
// once, and writes no array past the size made for its data; records of a sweep technique
// whose potential never moves are refused too. On refusal w and g are unchanged.
ReadResult decode_data_file(const uint8_t* data, size_t size, Exp_Data& w, App_Globals& g,
                            int slot);

// decode_data_file on the contents of path; a file that cannot be opened or read, or that
// is larger than max_file_size, is refused with the reason.
ReadResult Read_Data_File(const std::string& path, Exp_Data& w, App_Globals& g, int slot);

// The fixed text of a peak record's real values: fixed-point with exactly 20 digits after
// the point, "-" for a negative value, at most 18 significant digits (zeros beyond).
std::string fixed_text(double value);

} // namespace ecfiles
