/*
 * Turns lists of 16-bit numbers into text lines for the link and back. A formatted line ends in a
 * carriage return, which must be gone before ParseLinkLine sees it, since ReadField accepts only a
 * sign and digits. A line that does not hold exactly the expected count of valid numbers ends in a
 * FatalError showing the bytes received.
 */
#include "link/link_lines.h"

#include "state/errors.h"
#include "state/shown_bytes.h"

namespace kx {

namespace {

constexpr char kCarriageReturn = 13;

// A field as the sender writes it: an optional sign and decimal digits; an
// empty field is 0. Fails on anything else or on a value beyond 16 bits.
bool ReadField(const std::string& text, int16_t& value) {
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
        // A sign without digits is refused, although a wholly empty field passes as 0.
        if (pos == text.size()) {
            return false;
        }
    }
    long magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c < '0' || c > '9') {
            return false;
        }
        magnitude = magnitude * 10 + (c - '0');
        // 32768 must pass here so that -32768 can be read; +32768 is refused below. Testing at
        // each digit also keeps a long run of digits from overflowing magnitude.
        if (magnitude > 32768) {
            return false;
        }
    }
    const long signedValue = negative ? -magnitude : magnitude;
    if (signedValue > 32767) {
        return false;
    }
    value = static_cast<int16_t>(signedValue);
    return true;
}

[[noreturn]] void Corrupted(const std::string& line, size_t count) {
    throw FatalError("link data corrupted: expected " + std::to_string(count) +
                     " numbers in -32768..32767, received " + ShowLinkBytes(line));
}

}  // namespace

std::string FormatLinkLine(const std::vector<int16_t>& numbers) {
    std::string text;
    for (size_t k = 0; k < numbers.size(); ++k) {
        if (k > 0) {
            text += ',';
        }
        text += std::to_string(numbers[k]);
    }
    text += kCarriageReturn;
    return text;
}

// Even an empty line yields one field, the value 0, so it parses with a count of 1 and a count of
// 0 always fails.
std::vector<int16_t> ParseLinkLine(const std::string& line, size_t count) {
    std::vector<int16_t> numbers;
    size_t pos = 0;
    const size_t end = line.size();
    while (true) {
        while (pos < end && line[pos] == ' ') {
            ++pos;
        }
        const size_t start = pos;
        while (pos < end && line[pos] != ',' && line[pos] != ' ') {
            ++pos;
        }
        int16_t value = 0;
        // The size test comes before the push, so a line that is too long fails at its first
        // surplus number.
        if (!ReadField(line.substr(start, pos - start), value) || numbers.size() == count) {
            Corrupted(line, count);
        }
        numbers.push_back(value);
        bool moreFollow = false;
        // Blanks and a comma after them form one separator: "5 ,6" and "5 6" both give two
        // numbers, and blanks at the end add none.
        if (pos < end && line[pos] == ' ') {
            while (pos < end && line[pos] == ' ') {
                ++pos;
            }
            if (pos < end && line[pos] == ',') {
                ++pos;
                moreFollow = true;
            } else {
                moreFollow = pos < end;
            }
        } else if (pos < end) {
            // A comma always announces another field, so "5," gives 5 and 0.
            ++pos;  // the comma
            moreFollow = true;
        }
        if (!moreFollow) {
            break;
        }
    }
    if (numbers.size() != count) {
        Corrupted(line, count);
    }
    return numbers;
}

std::string ShowLinkBytes(const std::string& bytes) { return ShowBytes(bytes); }

}  // namespace kx
