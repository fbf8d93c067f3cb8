/*
 * Defines the program-wide lookup tables and small helpers shared by the records: messages, rate
 * steps, and the full-scale tables, whose parallel arrays are read at the same index for label,
 * unit value, amps and gain triple. Val_to_Mant_20Bit and Val_to_Mant_16Bit share one
 * mantissa/exponent search, which Round_to_16Bit then uses to snap a value to what 16 bits can
 * hold. Get_Token and Get_Word_Token share one scanner and differ only in which characters form a
 * token. Folders hands out one settings object, made on its first call.
 */
#include "records/golb_var.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace golb {

const std::array<const char*, 6> Compat_Msgs = {
    "Both file must be of the same technique",
    "Both files must have the same initial potential",
    "Both data files must have same initial scanning directions",
    "Both data files must have the same potential steps",
    "Both data files must have the same sample interval",
    "Both data files must hold the points their parameters make",
};

// A 1, 2, 5 step in each decade from 1 to 10000.
const std::array<int16_t, 13> SR_125 = {1,   2,   5,    10,   20,   50,   100,
                                        200, 500, 1000, 2000, 5000, 10000};

const std::array<const char*, FS_Count> FS_Labels = {"100 mA", "10 mA",  "1 mA",  "100 uA", "10 uA",
                                                     "1 uA",   "100 nA", "10 nA", "1 nA"};
const std::array<double, FS_Count> FS_Unit_Values = {100.0, 10.0,  1.0,  100.0, 10.0,
                                                     1.0,   100.0, 10.0, 1.0};
const std::array<double, FS_Count> FS_Amps = {0.1,   0.01,  0.001, 0.0001, 1e-05,
                                              1e-06, 1e-07, 1e-08, 1e-09};
const std::array<double, Sample_Rate_Count> Sample_Rates = {
    0.01666666, 0.03333333, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0};
// Each triple belongs to the full-scale label at the same index, so the two tables must keep the
// same order and the same count.
const std::array<Gain_Triple, FS_Count> FS_Gains = {{{100, -4, 1},
                                                     {10, -4, 1},
                                                     {1, -4, 1},
                                                     {100, -7, 1},
                                                     {10, -7, 1},
                                                     {1, -7, 1},
                                                     {10, -9, 1},
                                                     {10, -9, 10},
                                                     {10, -9, 100}}};

const std::array<const char*, HCB9_FS_Count> HCB9_FS_Labels = {"1 Amp", "100 mA", "10 mA"};
const std::array<double, HCB9_FS_Count> HCB9_FS_Unit_Values = {1.0, 100.0, 10.0};
const std::array<double, HCB9_FS_Count> HCB9_FS_Amps = {1.0, 0.1, 0.01};
const std::array<Gain_Triple, HCB9_FS_Count> HCB9_FS_Gains = {
    {{1, -4, 1}, {100, -7, 1}, {10, -7, 1}}};

// The sign of exponent is ignored: 12345 with exponent −3 or 3 both give 12.345.
double Div_by_Decade(int32_t value, int16_t exponent) {
    double result = value;
    for (int i = std::abs(static_cast<int>(exponent)); i > 0; --i)
        result /= 10;
    return result;
}

// Follows FS_Labels in groups of three: 0..2 mA, 3..5 uA, 6..8 nA; a negative index also gives mA,
// and 9 or more gives pA.
std::string Current_Label(int16_t fs_index) {
    if (fs_index < 3) return "Current (mA)";
    if (fs_index < 6) return "Current (uA)";
    if (fs_index < 9) return "Current (nA)";
    return "Current (pA)";
}

namespace {

// Searches exponent from −6 upward until the scaled value drops below bound. For example, 0.5 with
// bound 65535 gives 500000, then 50000 at −5, so the mantissa is 50000. A negative value is always
// below bound and stays at −6. A zero mantissa forces exponent 0.
void val_to_mant(double value, double bound, int32_t& mantissa, int16_t& exponent) {
    exponent = -6;
    double factor = 1000000;
    double a = factor * value;
    while (a >= bound && exponent != 0) {
        ++exponent;
        factor /= 10;
        a = factor * value;
    }
    // Large values at exponent 0 are the caller's to bound; keep the cast defined.
    double r = std::nearbyint(a);
    if (!(r < 2147483647.0)) r = 2147483647.0;
    if (!(r > -2147483648.0)) r = -2147483648.0;
    mantissa = static_cast<int32_t>(r);
    if (mantissa == 0) exponent = 0;
}

// position is 1-based. The scan skips characters outside the set, then takes one run inside it.
// Only the first 20 characters are kept, but position always moves past the whole run. For
// example, "  E=12 x" from 1 gives "E=12" with Get_Token and leaves position at 7.
template <typename InSet>
void next_token(const std::string& line, int16_t length, std::string& token, int16_t& position,
                InSet in_set) {
    token.clear();
    const int n = std::min<int>(length, static_cast<int>(line.size()));
    int p = position < 1 ? 1 : position;
    while (p <= n && !in_set(static_cast<unsigned char>(line[p - 1])))
        ++p;
    while (p <= n && in_set(static_cast<unsigned char>(line[p - 1]))) {
        if (token.size() < 20) token.push_back(line[p - 1]);
        ++p;
    }
    position = static_cast<int16_t>(p);
}

// ASCII only, so the result does not depend on the locale.
bool alnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

void Val_to_Mant_20Bit(double value, int32_t& mantissa, int16_t& exponent) {
    val_to_mant(value, 1048575, mantissa, exponent);
}

void Val_to_Mant_16Bit(double value, int32_t& mantissa, int16_t& exponent) {
    val_to_mant(value, 65535, mantissa, exponent);
}

int32_t Round_To_Int32(double v) {
    // NaN would make the cast undefined, so it becomes 0. Other values are clamped before the
    // cast.
    if (std::isnan(v)) return 0;
    return static_cast<int32_t>(std::clamp<double>(std::nearbyint(v),
                                                   std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
}

// The exponent here is never positive, so stepping by 0.1 through its absolute value rebuilds the
// number. For example, 0.123456789 becomes 12346 × 10^−5, about 0.12346.
void Round_to_16Bit(double& value, int16_t& exponent, int32_t& mantissa) {
    Val_to_Mant_16Bit(value, mantissa, exponent);
    double factor = 1.0;
    for (int i = std::abs(static_cast<int>(exponent)); i > 0; --i)
        factor *= 0.1;
    value = mantissa * factor;
    value = std::trunc(value * 1000000) / 1000000;
}

void Get_Token(const std::string& line, int16_t length, std::string& token, int16_t& position) {
    next_token(line, length, token, position, [](unsigned char c) {
        // The c != 0 test is needed because strchr also matches the string's terminating zero.
        return alnum(c) || (c != 0 && std::strchr("#()*-./:=\\", c) != nullptr);
    });
}

void Get_Word_Token(const std::string& line, int16_t length, std::string& token,
                    int16_t& position) {
    next_token(line, length, token, position,
               [](unsigned char c) { return alnum(c) || c == '#' || c == '$' || c == '-'; });
}

// Cuts at the first dot after the last slash: "dir.v1/run.a.dat" gives "dir.v1/run", and "/a/.x"
// gives "/a/".
std::string Strip_Ext(const std::string& file_name) {
    const auto slash = file_name.find_last_of('/');
    const auto start = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = file_name.find('.', start);
    return dot == std::string::npos ? file_name : file_name.substr(0, dot);
}

Folder_Settings& Folders() {
    static Folder_Settings folders;
    return folders;
}

} // namespace golb
