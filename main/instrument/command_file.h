// Command files: an instrument record kept as text, for the names that are not built in.
//
// Layout: seven free header lines; line 8, whose first token is the link command code; then
// data lines, each a run of byte tokens ended by the token "#" standing by itself. Tokens
// are runs of the characters # $ - 0-9 A-Z a-z (at most 20 kept); any other character
// separates them. A byte token is an integer, decimal or hexadecimal after "$", optionally
// negative, of which the low byte is stored; "K" followed by n (1..200) stands for the slot
// byte of slot n. Blank lines are skipped; the tokens after "#" on a line are not read.
#pragma once

#include "instrument/instrument_settings.h"
#include "instrument/record_encoding.h"

#include <istream>
#include <string>

namespace instrument {

// Reads the command file at path (relative to the current folder) into buf: Link_Code from
// line 8, the bytes in order, Link_Len their count. Returns false with a message in error
// when the file cannot be opened or read or is not a regular file (a FIFO is never waited
// on), has fewer than 8 lines, a line longer than 32767 characters (refused before more of
// it is held), a token is not an integer
// (a data line without its final "#" ends in an empty token), a slot number is outside
// 1..200, or it holds more than 1024 bytes; buf is then zero-filled.
bool Read_Send_File(const std::string& path, const Slot_Table_Type& slots, Link_Buf& buf,
                    std::string& error);
// The same from a stream (name is only used in messages).
bool Read_Command_Stream(std::istream& in, const std::string& name, const Slot_Table_Type& slots,
                         Link_Buf& buf, std::string& error);

// A token read as a 32-bit integer: optional "-", then decimal digits or "$" and hexadecimal
// digits. False for anything else, or a value outside 32 bits.
bool Parse_Command_Integer(const std::string& token, int32_t& value);

} // namespace instrument
