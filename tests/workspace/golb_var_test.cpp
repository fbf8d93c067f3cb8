/*
 * Checks the record-layer numeric and text helpers against worked tables of inputs and expected
 * outputs. Raw values are split into mantissa and exponent pairs, and sample intervals are rounded
 * to what the format can hold. Command lines are split by 1-based positions that the caller
 * carries from call to call. Real numbers go to fixed-width text and back, and the last test
 * repeats part of this under a decimal-comma locale to show the output does not change.
 */
#include "records/golb_var.h"
#include "records/real_text.h"
#include "support/comma_locale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace golb;

// The sign of the exponent is ignored, so dividing 12345 by decade 2 or −2 both give 123.45.
TEST(DivByDecade, IgnoresSignOfExponent) {
    EXPECT_DOUBLE_EQ(Div_by_Decade(12345, 2), 123.45);
    EXPECT_DOUBLE_EQ(Div_by_Decade(12345, -2), 123.45);
    EXPECT_DOUBLE_EQ(Div_by_Decade(-7, 0), -7.0);
}

// The range index picks a band: up to 2 gives mA, 3–5 uA, 6–8 nA and 9 pA, and −1 falls into the
// mA band.
TEST(CurrentLabel, ByRange) {
    const struct {
        int16_t index;
        const char* label;
    } cases[] = {{-1, "Current (mA)"}, {2, "Current (mA)"}, {3, "Current (uA)"},
                 {5, "Current (uA)"},  {6, "Current (nA)"}, {8, "Current (nA)"},
                 {9, "Current (pA)"}};
    for (const auto& c : cases)
        EXPECT_EQ(Current_Label(c.index), c.label) << c.index;
}

// Some worked rows: 0.5 gives 500000 × 10^-6 with the 20-bit split but 50000 × 10^-5 with the
// 16-bit one, and 0.0000004 collapses to mantissa 0, exponent 0.
TEST(MantissaExponent, Table) {
    const struct {
        double value;
        bool twenty_bit;
        int32_t mantissa;
        int16_t exponent;
    } cases[] = {
        {0.02, false, 20000, -6},    {0.2, false, 20000, -5},     {0.0, false, 0, 0},
        {70000, false, 70000, 0},    {0.5, true, 500000, -6},     {0.5, false, 50000, -5},
        {-3.5, false, -3500000, -6}, {0.0000004, false, 0, 0},    {16.015, true, 160150, -4},
        {1.0, false, 10000, -4},     {0.065536, false, 6554, -5},
    };
    for (const auto& c : cases) {
        // Both outputs are seeded with −1, so a case the function leaves unwritten fails instead
        // of passing on zero.
        int32_t m = -1;
        int16_t e = -1;
        if (c.twenty_bit)
            Val_to_Mant_20Bit(c.value, m, e);
        else
            Val_to_Mant_16Bit(c.value, m, e);
        EXPECT_EQ(m, c.mantissa) << c.value;
        EXPECT_EQ(e, c.exponent) << c.value;
    }
}

TEST(RoundTo16Bit, QuantisesSampleIntervals) {
    double v = 1.0 / 3.0;
    int16_t e = 0;
    int32_t m = 0;
    // The value is rewritten in place to what the mantissa and exponent hold: 1/3 becomes 33333 ×
    // 10^-5, which is 0.33333 and no more.
    Round_to_16Bit(v, e, m);
    EXPECT_EQ(m, 33333);
    EXPECT_EQ(e, -5);
    EXPECT_NEAR(v, 0.33333, 1e-12);
    EXPECT_LE(v, 0.33333 + 1e-15);

    // Sweep sample intervals 1/(scan rate × 10): the scan rate the interval gives back.
    const struct {
        int scan_rate;
        int effective;
    } rates[] = {{3000, 3030}, {7000, 7143}, {12345, 12500}, {9999, 10000}, {100, 100}};
    for (const auto& r : rates) {
        // For 7000 the rounded interval gives back 1/(dt × 10) = 7143, not 7000, while 100
        // survives unchanged.
        double dt = 1.0 / (r.scan_rate * 10.0);
        Round_to_16Bit(dt, e, m);
        EXPECT_EQ(static_cast<int>(std::nearbyint(1.0 / (dt * 10.0))), r.effective) << r.scan_rate;
    }
}

TEST(Tokenisers, GetToken) {
    const std::string line = "  #12.5, -3";
    // Positions are 1-based; after a token, p stands on the separator, and after the last token it
    // is one past the end.
    int16_t p = 1;
    std::string token;
    Get_Token(line, static_cast<int16_t>(line.size()), token, p);
    EXPECT_EQ(token, "#12.5");
    EXPECT_EQ(line[p - 1], ',');
    Get_Token(line, static_cast<int16_t>(line.size()), token, p);
    EXPECT_EQ(token, "-3");
    EXPECT_EQ(p, static_cast<int16_t>(line.size() + 1));
    // With the line used up, a further call returns an empty token, which callers take as the end.
    Get_Token(line, static_cast<int16_t>(line.size()), token, p);
    EXPECT_EQ(token, "");
}

TEST(Tokenisers, GetWordTokenStopsAtPointAndColon) {
    const std::string line = "1.5 a:b $x-1";
    int16_t p = 1;
    std::string token;
    std::vector<std::string> got;
    for (;;) {
        // Points, colons and blanks split words, while '$' and '-' stay inside one, and an empty
        // token ends the loop.
        Get_Word_Token(line, static_cast<int16_t>(line.size()), token, p);
        if (token.empty()) break;
        got.push_back(token);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"1", "5", "a", "b", "$x-1"}));
}

TEST(Tokenisers, LongTokensKeepTwentyCharactersAndEmptyLines) {
    const std::string line = std::string(25, 'A') + " B";
    int16_t p = 1;
    std::string token;
    // The 25-character token is cut to 20 characters, yet p still passes all 25 and lands on the
    // blank at 26.
    Get_Token(line, static_cast<int16_t>(line.size()), token, p);
    EXPECT_EQ(token, std::string(20, 'A'));
    EXPECT_EQ(p, 26);
    Get_Token(line, static_cast<int16_t>(line.size()), token, p);
    EXPECT_EQ(token, "B");

    p = 1;
    Get_Word_Token("", 0, token, p);
    EXPECT_EQ(token, "");
    // A length shorter than the string limits the scan; one longer than it is safe.
    p = 1;
    // The length 3 stops the scan, so "def" is never reached.
    Get_Word_Token("abc def", 3, token, p);
    EXPECT_EQ(token, "abc");
    Get_Word_Token("abc def", 3, token, p);
    EXPECT_EQ(token, "");
    p = 1;
    Get_Word_Token("ab", 100, token, p);
    EXPECT_EQ(token, "ab");
}

TEST(StripExt, CutsAtFirstPointOfLastComponent) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a.b.CV0", "a"},
        {"Test1.CV0", "Test1"},
        {"noext", "noext"},
        {"/home/u/.local/share/run.CV0", "/home/u/.local/share/run"},
        {"/data/run.2024/x.y.CA0", "/data/run.2024/x"},
        {"/data/run.2024/plain", "/data/run.2024/plain"},
        {"", ""},
    };
    // Only the last path component is cut, at its first point, so points in directory names
    // survive.
    for (const auto& c : cases)
        EXPECT_EQ(Strip_Ext(c.in), c.out) << c.in;
}

TEST(RealText, FormatsTwentyThreeCharacters) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.5, " 1.50000000000000E+0000"},    {-0.002, "-2.00000000000000E-0003"},
        {0.0, " 0.00000000000000E+0000"},    {123456789.0, " 1.23456789000000E+0008"},
        {1e-300, " 1.00000000000000E-0300"},
    };
    // The text is always 23 characters: a sign or blank, 15 significant digits, then E and a
    // signed four-digit exponent.
    for (const auto& c : cases) {
        const std::string text = format_real(c.value);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(text.size(), 23u);
    }
}

TEST(RealText, RoundTripsAndRefusesJunk) {
    // The tolerance is relative, 1e-14 of |v|, so −0.0 must come back exactly equal.
    for (double v : {0.1, -1.0 / 3.0, 6.02214076e23, 2e-5, -0.0}) {
        double back = 99;
        ASSERT_TRUE(parse_real(format_real(v), back)) << v;
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-14);
    }
    double x = 7;
    // On refusal x keeps 7, so a failed parse never writes its output.
    for (const char* bad : {"", "  ", "abc", "1.5x", " Nan", " +Inf", "1e999", "1,5"}) {
        EXPECT_FALSE(parse_real(bad, x)) << bad;
        EXPECT_EQ(x, 7);
    }
    // A plus sign and surrounding blanks are accepted.
    EXPECT_TRUE(parse_real(" +2.5 ", x));
    EXPECT_EQ(x, 2.5);

    long n = 0;
    EXPECT_TRUE(parse_int(" -42 ", n));
    EXPECT_EQ(n, -42);
    EXPECT_FALSE(parse_int("4.2", n));
    EXPECT_FALSE(parse_int("99999999999", n));
    EXPECT_FALSE(parse_int("", n));
}

TEST(RealText, LeadingNumberAsTheCLibraryReadsIt) {
    const struct {
        const char* text;
        double value;
    } cases[] = {{"2.15", 2.15}, {" 2.1b", 2.1}, {"+3.5E2x", 350.0}, {"-0.5", -0.5}, {"9", 9.0}};
    for (const auto& c : cases) {
        double v = 0;
        // Only the leading number is read and trailing text is ignored; no digits, inf, nan or
        // overflow is a failure that leaves v untouched.
        EXPECT_TRUE(parse_leading_real(c.text, v)) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    for (const char* bad : {"", " ", "x2", ".", "inf", "nan", "1e999"}) {
        double v = 7;
        EXPECT_FALSE(parse_leading_real(bad, v)) << bad;
        EXPECT_EQ(v, 7) << bad;
    }
}

// A user whose locale writes a decimal comma (Qt takes the process locale from the
// environment): the program's real-number text is written and read with a point all the same.
TEST(RealText, TheProcessLocaleChangesNothing) {
    // The guard switches the numeric locale to a decimal comma for this test's scope; the test is
    // skipped when no such locale exists.
    test_support::Comma_Numeric_Locale comma;
    if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma can be had";
    EXPECT_EQ(format_real(1.5), " 1.50000000000000E+0000");
    EXPECT_EQ(format_real(-0.002), "-2.00000000000000E-0003");
    double v = 0;
    ASSERT_TRUE(parse_real(" 2.5E-0003", v));
    EXPECT_EQ(v, 2.5e-3);
    // Even under the comma locale, a comma is refused as the decimal mark.
    EXPECT_FALSE(parse_real("2,5", v));
    ASSERT_TRUE(parse_leading_real("2.15", v));
    EXPECT_EQ(v, 2.15);
    long n = 0;
    ASSERT_TRUE(parse_int("-42", n));
    EXPECT_EQ(n, -42);
}
