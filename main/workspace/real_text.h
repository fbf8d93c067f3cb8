// The program's real-number text: 23 characters, scientific notation with 15
// significant digits and a four-digit exponent (" 1.50000000000000E+0000",
// "-2.00000000000000E-0003"). Parsing is locale-independent.
#pragma once

#include <string>

namespace golb {

std::string format_real(double value);

// Reads a real number written by format_real, or any plain decimal or scientific text,
// with blanks around it. False (value untouched) for anything else, and for infinities
// and NaN.
bool parse_real(const std::string& text, double& value);

// Reads a whole decimal integer with optional blanks and sign; false when the text is
// not one or does not fit 32 bits.
bool parse_int(const std::string& text, long& value);

}  // namespace golb
