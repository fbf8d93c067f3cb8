// The program's real-number text: 23 characters, scientific notation with 15
// significant digits and a four-digit exponent (" 1.50000000000000E+0000",
// "-2.00000000000000E-0003").
//
// These are the program's one way to turn numbers into text and back: the instrument's
// texts, the data files', the settings' and the users'. They never follow the process
// locale (which Qt sets from the environment, so that under a German locale strtod reads
// "2.15" as 2 and printf writes "1,5").
#pragma once

#include <string>

namespace golb {

std::string format_real(double value);

// Fixed-point text with decimals (0..20) decimals ("0.3052"); a negative value that rounds
// to zero is written as zero, never "-0.0000".
std::string format_fixed(double value, int decimals);

// Reads a real number written by format_real, or any plain decimal or scientific text,
// with blanks around it. False (value untouched) for anything else, and for infinities
// and NaN.
bool parse_real(const std::string& text, double& value);

// Reads a whole decimal integer with optional blanks and sign; false when the text is
// not one or does not fit 32 bits.
bool parse_int(const std::string& text, long& value);

// Reads the decimal or scientific number at the start of the text (after blanks, with an
// optional sign) and ignores what follows it, as the C library's strtod does in the C locale:
// "2.1b" reads 2.1. False (value untouched) when the text does not begin with a finite number.
bool parse_leading_real(const std::string& text, double& value);

} // namespace golb
