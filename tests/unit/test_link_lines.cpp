/*
 * Pins the text form of a link line in both directions: numbers to bytes, bytes to 16-bit numbers,
 * and the quoted form that keeps unprintable bytes readable. Two tables drive ParseLinkLine with a
 * field count of 6; accepted rows compare the whole vector, refused rows expect a FatalError that
 * quotes the line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/link_lines.h"
#include "state/errors.h"

namespace kx {
namespace {

TEST(FormatLinkLine, WritesBareDecimalsJoinedByCommasAndOneCarriageReturn) {
    // Compared as character codes so that a stray space or line feed would show: 49, 50, 48 spell
    // 120, 44 is the comma and the closing 13 the carriage return.
    const std::string line = FormatLinkLine({120, 50, 7, 3, 1, 48});
    const std::vector<int> bytes(line.begin(), line.end());
    EXPECT_EQ(bytes, (std::vector<int>{49, 50, 48, 44, 53, 48, 44, 55, 44, 51, 44, 49, 44, 52, 56, 13}));

    EXPECT_EQ(FormatLinkLine({-1, 0, -32768, 32767, 5}), "-1,0,-32768,32767,5\r");
}

struct ReadCase {
    const char* text;
    std::vector<int16_t> numbers;
};

TEST(ParseLinkLine, ReadsFieldsByTheLinkRules) {
    // Spaces part fields as commas do, but those beside a comma add none. An empty field reads as
    // 0, and a closing comma opens one more, so "1,,3,,5," has six.
    const ReadCase cases[] = {
        {"120,50,7,3,1,48", {120, 50, 7, 3, 1, 48}},
        {"  120,50 ,7  ,3,   1,48  ", {120, 50, 7, 3, 1, 48}},
        {"1 2   3,4 ,5 6", {1, 2, 3, 4, 5, 6}},
        {"1,,3,,5,", {1, 0, 3, 0, 5, 0}},
        {",,,,,", {0, 0, 0, 0, 0, 0}},
        {"-1,-32768,32767,0,-0,007", {-1, -32768, 32767, 0, 0, 7}},
        {"+4,5,6,7,8,9", {4, 5, 6, 7, 8, 9}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseLinkLine(c.text, 6), c.numbers);
    }
}

TEST(ParseLinkLine, RefusesALineThatCannotBeTheOtherSidesWithWhatArrived) {
    const char* cases[] = {
        "1,2,3,4,5",        // a field short
        "1,2,3,4,5,6,7",    // a field over
        "1,2,3,4,5,6,",     // an empty seventh field
        "",                 // nothing at all
        "1,2,x,4,5,6",      // not a number
        "1,2,3.5,4,5,6",    // not a whole number
        "1,2,-,4,5,6",      // a sign alone
        "1,2,32768,4,5,6",  // beyond 16 bits
        "1,2,-32769,4,5,6",
        "1,2,99999999999999999999,4,5,6",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        try {
            ParseLinkLine(text, 6);
            ADD_FAILURE() << "accepted";
        } catch (const FatalError& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind("link data corrupted", 0), 0u) << message;
            EXPECT_NE(message.find(std::string("\"") + text + "\""), std::string::npos) << message;
        }
    }
}

TEST(ShowLinkBytes, EscapesWhatCannotBePrinted) {
    // The quote mark itself is escaped, so \x22 followed by the plain 2 reads \x222.
    EXPECT_EQ(ShowLinkBytes(std::string("1,\x1a\"2\\", 6)), "\"1,\\x1a\\x222\\x5c\"");
}

}  // namespace
}  // namespace kx
