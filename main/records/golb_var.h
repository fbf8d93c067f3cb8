// Shared tables and small routines of the main program: the technique codes,
// the current-range tables, decimal scaling, mantissa/exponent splitting for instrument
// records, the sample-interval quantiser and the text-file tokenisers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace golb {

constexpr int Tech_Count = 20; // technique codes 0..19
constexpr int Max_Points = 64000;
constexpr int Array_Size = Max_Points + 1; // indices 0..64000

// Technique codes.
enum Tech_Code : int16_t {
    Tech_CV = 0,
    Tech_LSV = 1,
    Tech_CA = 2,
    Tech_CPE = 3,
    Tech_DCPA = 4,
    Tech_CP = 5,
    Tech_OP = 6,
    Tech_SW = 7,
    Tech_NP = 8,
    Tech_DSCP = 9,
    Tech_LSSV = 10,
    Tech_DP = 11,
    Tech_SWSV = 12,
    Tech_DPSV = 13,
    Tech_MCA = 14,
    Tech_SCP = 15,
    Tech_MCCV = 16,
    Tech_SEQ = 17,
    Tech_MCCA = 18,
    Tech_DA = 19
};

// Texts of the file-compatibility results 1..6 (index 0 is result 1).
extern const std::array<const char*, 6> Compat_Msgs;
extern const std::array<int16_t, 13> SR_125;

// True for a code 0..19 (the technique table, records/technique_table.h, says what each is).
inline bool Valid_Tech(int tech) {
    return tech >= 0 && tech < Tech_Count;
}

struct Gain_Triple {
    int16_t Gain1, Gain2, Gain3;
};

// Current ranges by full-scale index 0..8 ("100 mA" … "1 nA").
constexpr int FS_Count = 9;
extern const std::array<const char*, FS_Count> FS_Labels;
extern const std::array<double, FS_Count> FS_Unit_Values;
extern const std::array<double, FS_Count> FS_Amps;
extern const std::array<Gain_Triple, FS_Count> FS_Gains;

// With the HCB9 accessory, by full-scale index 0..2 ("1 Amp", "100 mA", "10 mA").
constexpr int HCB9_FS_Count = 3;
extern const std::array<const char*, HCB9_FS_Count> HCB9_FS_Labels;
extern const std::array<double, HCB9_FS_Count> HCB9_FS_Unit_Values;
extern const std::array<double, HCB9_FS_Count> HCB9_FS_Amps;
extern const std::array<Gain_Triple, HCB9_FS_Count> HCB9_FS_Gains;

// Samples per second of the ten sample intervals of the time techniques (CPE, DCPA, CP, OP;
// MCA uses entries 5..9). The first two are kept with eight decimals, not as 1/60 and 1/30.
constexpr int Sample_Rate_Count = 10;
extern const std::array<double, Sample_Rate_Count> Sample_Rates;

// value / 10^|exponent| (the sign of the exponent is ignored).
double Div_by_Decade(int32_t value, int16_t exponent);

// "Current (mA)" below 3, "(uA)" 3..5, "(nA)" 6..8, "(pA)" from 9.
std::string Current_Label(int16_t fs_index);

// value = mantissa × 10^exponent, exponent in −6..0, mantissa below the bound unless
// the exponent reached 0. Bounds 1048575 and 65535.
void Val_to_Mant_20Bit(double value, int32_t& mantissa, int16_t& exponent);
void Val_to_Mant_16Bit(double value, int32_t& mantissa, int16_t& exponent);

// v rounded to the nearest integer, halves to even, and kept within 32 bits (NaN gives 0).
int32_t Round_To_Int32(double v);

// Quantises a sample interval: the 16-bit mantissa and exponent of value, and value
// rebuilt from them with at most six decimals (cut, not rounded).
void Round_to_16Bit(double& value, int16_t& exponent, int32_t& mantissa);

// Tokenisers over a line with a 1-based position. The token keeps at most 20
// characters (the rest is consumed). An empty token means the line is exhausted.
//   Get_Token:      # ( ) * - . / 0-9 : = A-Z \ a-z
//   Get_Word_Token: # $ - 0-9 A-Z a-z
void Get_Token(const std::string& line, int16_t length, std::string& token, int16_t& position);
void Get_Word_Token(const std::string& line, int16_t length, std::string& token, int16_t& position);

// The name up to, not including, the first "." of its last path component; the whole
// name when that component has none. "a.b.CV0" → "a"; "/home/u/.local/x.CV0" →
// "/home/u/.local/x".
std::string Strip_Ext(const std::string& file_name);

// Settings strings shared by the program's units (filled from the settings at start).
struct Folder_Settings {
    std::string WorkingDir;
    std::string Start_Folder;
    std::string Web_Path;
};
Folder_Settings& Folders();

} // namespace golb
