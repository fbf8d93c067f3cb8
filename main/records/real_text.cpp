/*
 * Converts between doubles and the program's text with std::to_chars and std::from_chars, which
 * take no locale. format_real rewrites the scientific exponent that to_chars gives as a signed
 * four-digit field. format_fixed limits the decimals and drops the minus from a result that is
 * zero. The parsers trim blanks, accept a leading "+" and refuse anything that is not finite.
 */
#include "records/real_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace golb {

std::string format_real(double value) {
    if (std::isnan(value)) return " Nan";
    if (std::isinf(value)) return value > 0 ? " +Inf" : " -Inf";
    // 15 significant digits, d.ddddddddddddddE±xx[x]; to_chars writes a point whatever the
    // process locale.
    char digits[40];
    // Formatting fabs(value) leaves the sign to the first character. Precision 14 after the point
    // gives 15 significant digits: -0.002 becomes "2.00000000000000e-03", exponent 3 becomes
    // "E-0003", and the result is "-2.00000000000000E-0003".
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, std::fabs(value),
                                         std::chars_format::scientific, 14);
    if (ec != std::errc()) return " Nan";
    const std::string text(digits, end);
    const auto e = text.find('e');
    const char exp_sign = text[e + 1];
    int exponent = 0;
    std::from_chars(text.data() + e + 2, text.data() + text.size(), exponent);
    char tail[16];
    std::snprintf(tail, sizeof tail, "E%c%04d", exp_sign, exponent);
    // Negative zero gets a blank, not "-".
    return std::string(std::signbit(value) && value != 0 ? "-" : " ") + text.substr(0, e) + tail;
}

std::string format_fixed(double value, int decimals) {
    char buf[400];
    // decimals is limited to 0..20. The 400 characters hold the 309 integer digits of the largest
    // double plus 20 decimals. On failure the text is "0".
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed,
                                         decimals < 0    ? 0
                                         : decimals > 20 ? 20
                                                         : decimals);
    std::string text = ec == std::errc() ? std::string(buf, end) : std::string("0");
    // Text made only of "-", "0" and "." is a negative value rounded to zero: -0.00004 with 4
    // decimals gives "-0.0000", which becomes "0.0000".
    if (!text.empty() && text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

bool parse_real(const std::string& text, double& value) {
    std::string t = trimmed(text);
    // from_chars refuses a leading "+", so one is removed here. The whole trimmed text must be
    // used up, so "1.5x" fails.
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    if (t.empty()) return false;
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool parse_int(const std::string& text, long& value) {
    std::string t = trimmed(text);
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    if (t.empty()) return false;
    long v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size()) return false;
    // long may be 64 bits, so this check keeps the result within 32 bits.
    if (v > 2147483647L || v < -2147483648L) return false;
    value = v;
    return true;
}

bool parse_leading_real(const std::string& text, double& value) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return false;
    const char* begin = text.data() + first;
    const char* const end = text.data() + text.size();
    // The "+" is skipped only when another character follows it and that character is not "-", so
    // "+-1" reaches from_chars unchanged and is refused.
    if (*begin == '+' && begin + 1 != end && begin[1] != '-') ++begin;
    // from_chars reads the longest number it can from the start, in the C locale's form.
    double v = 0;
    const auto [stop, ec] = std::from_chars(begin, end, v);
    // stop == begin means no digits were read.
    if (ec != std::errc() || stop == begin || !std::isfinite(v)) return false;
    value = v;
    return true;
}

} // namespace golb
