/*
 * Pins down how ReadNumber turns text into a 16-bit value and what HowNumberReads reports about
 * the same kind of text. Nearly all tests hand a table of texts and expected values to ExpectAll,
 * which reads each entry in turn. The last test has a table of its own and compares the flags of a
 * NumberReading instead of the value. The tests share no state, so cases can be added in any
 * place.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/number_rule.h"

namespace kx {
namespace {

struct NumberCase {
    std::string text;
    int16_t expected;
};

void ExpectAll(const std::vector<NumberCase>& cases) {
    for (const NumberCase& c : cases) {
        // Each failure comes from the same line below, so the trace has to name the text. EXPECT
        // lets the rest of the table run after a wrong entry.
        SCOPED_TRACE("text \"" + c.text + "\"");
        EXPECT_EQ(ReadNumber(c.text), c.expected);
    }
}

TEST(NumberRule, BlanksTabsAndLineEndsAreIgnoredAnywhere) {
    ExpectAll({
        {"12", 12},
        {" 1 2 ", 12},
        {"1\t2\r\n3", 123},
        {"- 5", -5},
        {"1 . 5", 2},
        {"1 E 2", 100},
        {"\r\n\r\n7", 7},
    });
}

TEST(NumberRule, SignDecimalsAndExponentForms) {
    // An exponent letter with no digits after it counts for nothing: "1E+" reads as 1. With digits
    // the shift comes before the rounding, so 25E-1 is 2.5 and gives 2, while 35d-1 is 3.5 and
    // gives 4.
    ExpectAll({
        {"-5", -5},
        {"+7", 7},
        {"5.", 5},
        {".51", 1},
        {"1E2", 100},
        {"1e2", 100},
        {"1D2", 100},
        {"1d+2", 100},
        {"25E-1", 2},
        {"35d-1", 4},
        {"-1.5E1", -15},
        {"1E", 1},
        {"1E+", 1},
    });
}

TEST(NumberRule, RoundsHalvesToTheEvenNeighbour) {
    // Digits far behind the point still decide a tie. 2.5000000000000000000001 lies above the half
    // and gives 3, although a double would hold it as exactly 2.5 and give 2.
    ExpectAll({
        {"1.5", 2},
        {"2.5", 2},
        {"3.5", 4},
        {"0.5", 0},
        {"-0.5", 0},
        {"-2.5", -2},
        {"-3.5", -4},
        {"2.5000000000000000000001", 3},
        {"2.4999999999999999999999", 2},
        {"0.05", 0},
    });
}

TEST(NumberRule, StopsAtTheFirstCharacterOutsideTheNumber) {
    // In "30\r\n{MAXPLAYERS=04" the brace ends the number, not the line end, which is skipped like
    // a blank. Without the brace, digits on the next line would join the 30.
    ExpectAll({
        {"4}", 4},
        {"12]", 12},
        {"3{5", 3},
        {"7,8", 7},
        {"1.5.5", 2},
        {"30\r\n{MAXPLAYERS=04", 30},
        {"5x", 5},
    });
}

TEST(NumberRule, TextWithoutANumberGivesZero) {
    ExpectAll({
        {"", 0},
        {"x", 0},
        {"x5", 0},
        {".", 0},
        {"-", 0},
        {"+.", 0},
        {"E5", 0},
        {"   ", 0},
    });
}

// Out-of-range values wrap modulo 65536 like every other number of the game.
TEST(NumberRule, WrapsTo16Bits) {
    // 1E5 is 100000; less 65536 that is 34464, which is above 32767, so another 65536 comes off
    // and leaves -31072. 1E30 is a multiple of 65536 and gives 0. The exponents of twenty digits
    // fit no integer type in common use, yet must still give 0.
    ExpectAll({
        {"32767", 32767},
        {"32768", -32768},
        {"-32768", -32768},
        {"-32769", 32767},
        {"40000", -25536},
        {"65536", 0},
        {"65537", 1},
        {"65535.5", 0},
        {"1E5", -31072},
        {"123456789012345678901234567890", 2770},
        {"1E30", 0},
        {"1E99999999999999999999", 0},
        {"1E-99999999999999999999", 0},
    });
}

// What the notes of kx-tool check tell: each way the value read differs
// from the number as written.
TEST(NumberRule, TellsHowTheValueDiffersFromTheText) {
    struct Case {
        std::string text;
        // Blanks count as inside only between characters of the number, so " 12 " leaves
        // blanksInside false. whole is false when other text follows, as in "12 x". rounded needs
        // a real change of value: 1.5 sets it, 1.0 does not. 32767.5 sets both rounded and
        // wrapped, because it rounds up to 32768.
        bool found, whole, blanksInside, rounded, wrapped;
    };
    const std::vector<Case> cases{
        {"12", true, true, false, false, false},
        {" 12 ", true, true, false, false, false},
        {"1 2", true, true, true, false, false},
        {"1\t2", true, true, true, false, false},
        {"12 x", true, false, false, false, false},
        {"1.5", true, true, false, true, false},
        {"1.0", true, true, false, false, false},
        {"25E-1", true, true, false, true, false},
        {"1E2", true, true, false, false, false},
        {"0.4", true, true, false, true, false},
        {"32767", true, true, false, false, false},
        {"32768", true, true, false, false, true},
        {"-32768", true, true, false, false, false},
        {"-32769", true, true, false, false, true},
        {"32767.5", true, true, false, true, true},
        {"65539", true, true, false, false, true},
        {"1E30", true, true, false, false, true},
        {"00000000000012", true, true, false, false, false},
        {"off", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        const NumberReading r = HowNumberReads(c.text);
        EXPECT_EQ(r.found, c.found);
        EXPECT_EQ(r.whole, c.whole);
        EXPECT_EQ(r.blanksInside, c.blanksInside);
        EXPECT_EQ(r.rounded, c.rounded);
        EXPECT_EQ(r.wrapped, c.wrapped);
    }
}

}  // namespace
}  // namespace kx
