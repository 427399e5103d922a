#include "config/number_rule.h"

#include <algorithm>
#include <string>

namespace kx {

namespace {

constexpr uint32_t kModulus = 65536;
// Exponents beyond this only decide whether the result is 0 (10^16 is
// already a multiple of 65536, and 10^-k rounds to 0), so clamping keeps
// the arithmetic small without changing any result.
constexpr long long kExponentClamp = 1000000;

bool IsIgnored(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The characters that count: everything but blanks and line ends.
std::string Squeeze(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (char c : text) {
        if (!IsIgnored(c)) {
            kept.push_back(c);
        }
    }
    return kept;
}

// Horner's rule modulo 65536 over a run of decimal digits.
uint32_t DigitsModulo(std::string_view digits) {
    uint32_t value = 0;
    for (char c : digits) {
        value = (value * 10 + static_cast<uint32_t>(c - '0')) % kModulus;
    }
    return value;
}

uint32_t PowerOfTenModulo(long long k) {
    if (k >= 16) {
        return 0;  // 10^16 = 2^16 * 5^16
    }
    uint32_t value = 1;
    for (long long i = 0; i < k; ++i) {
        value = (value * 10) % kModulus;
    }
    return value;
}

// Rounds digits x 10^scale to the nearest whole number, halves to even,
// and gives the result modulo 65536. Works on the decimal digits directly so
// that long values and exact halves come out right without any real number.
uint32_t RoundedModulo(const std::string& digits, long long scale) {
    if (scale >= 0) {
        return static_cast<uint32_t>(
            (static_cast<uint64_t>(DigitsModulo(digits)) * PowerOfTenModulo(scale)) % kModulus);
    }
    const long long wholeCount = static_cast<long long>(digits.size()) + scale;
    if (wholeCount < 0) {
        return 0;  // below 0.1
    }
    const std::string_view all(digits);
    const std::string_view whole = all.substr(0, static_cast<size_t>(wholeCount));
    const std::string_view fraction = all.substr(static_cast<size_t>(wholeCount));
    uint32_t value = DigitsModulo(whole);
    bool up = false;
    if (!fraction.empty()) {
        if (fraction[0] > '5') {
            up = true;
        } else if (fraction[0] == '5') {
            const bool beyondHalf = fraction.substr(1).find_first_not_of('0') != std::string_view::npos;
            up = beyondHalf || (value % 2 == 1);
        }
    }
    if (up) {
        value = (value + 1) % kModulus;
    }
    return value;
}

}  // namespace

namespace {

struct ParsedNumber {
    bool negative = false;
    std::string digits;         // whole and fraction digits run together
    long long fractionDigits = 0;
    long long exponent = 0;
    size_t end = 0;             // characters of the squeezed text that belong to it
};

// The grammar of the rule over text already squeezed of blanks.
ParsedNumber ParseNumber(const std::string& s) {
    ParsedNumber n;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        n.negative = s[i] == '-';
        ++i;
    }
    while (i < s.size() && IsDigit(s[i])) {
        n.digits.push_back(s[i++]);
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) {
            n.digits.push_back(s[i++]);
            ++n.fractionDigits;
        }
    }
    if (n.digits.empty()) {
        return n;
    }
    n.end = i;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        ++i;
        bool exponentNegative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            exponentNegative = s[i] == '-';
            ++i;
        }
        while (i < s.size() && IsDigit(s[i])) {
            if (n.exponent < kExponentClamp) {
                n.exponent = n.exponent * 10 + (s[i] - '0');
            }
            ++i;
        }
        if (exponentNegative) {
            n.exponent = -n.exponent;
        }
        n.end = i;
    }
    return n;
}

}  // namespace

int16_t ReadNumber(std::string_view text) {
    const ParsedNumber n = ParseNumber(Squeeze(text));
    if (n.digits.empty()) {
        return 0;
    }
    uint32_t magnitude = RoundedModulo(n.digits, n.exponent - n.fractionDigits);
    if (n.negative) {
        magnitude = (kModulus - magnitude) % kModulus;
    }
    return static_cast<int16_t>(static_cast<uint16_t>(magnitude));
}

namespace {

// Whether an ignored character stands between the first and the last of
// the `count` characters that the number takes from the squeezed text.
bool BlanksInside(std::string_view text, size_t count) {
    size_t kept = 0;
    bool ignoredSinceStart = false;
    for (const char c : text) {
        if (kept == count) {
            break;
        }
        if (IsIgnored(c)) {
            ignoredSinceStart = ignoredSinceStart || kept > 0;
            continue;
        }
        if (ignoredSinceStart) {
            return true;
        }
        ++kept;
    }
    return false;
}

constexpr size_t kMostWholeDigits = 7;

// The whole and fraction digits of digits x 10^scale, the whole part
// without leading zeros and cut off (as "too many") past kMostWholeDigits.
struct Split {
    std::string whole;
    std::string fraction;
    bool tooMany = false;
};

Split SplitAtPoint(const std::string& digits, long long scale) {
    Split split;
    if (scale >= 0) {
        split.whole = digits + std::string(static_cast<size_t>(std::min<long long>(scale, kMostWholeDigits + 1)), '0');
    } else {
        const long long wholeCount = static_cast<long long>(digits.size()) + scale;
        if (wholeCount <= 0) {
            // Only the first fraction digit and whether any digit is nonzero matter.
            split.fraction = (wholeCount < 0 ? "0" : "") + digits;
        } else {
            split.whole = digits.substr(0, static_cast<size_t>(wholeCount));
            split.fraction = digits.substr(static_cast<size_t>(wholeCount));
        }
    }
    const size_t firstDigit = split.whole.find_first_not_of('0');
    split.whole = firstDigit == std::string::npos ? std::string() : split.whole.substr(firstDigit);
    split.tooMany = split.whole.size() > kMostWholeDigits;
    return split;
}

}  // namespace

NumberReading HowNumberReads(std::string_view text) {
    const std::string s = Squeeze(text);
    const ParsedNumber n = ParseNumber(s);
    NumberReading reading;
    reading.found = !n.digits.empty();
    if (!reading.found) {
        return reading;
    }
    reading.whole = n.end == s.size();
    reading.blanksInside = BlanksInside(text, n.end);
    const Split split = SplitAtPoint(n.digits, n.exponent - n.fractionDigits);
    reading.rounded = split.fraction.find_first_not_of('0') != std::string::npos;
    if (split.tooMany) {
        reading.wrapped = true;
        return reading;
    }
    long long magnitude = split.whole.empty() ? 0 : std::stoll(split.whole);
    if (!split.fraction.empty()) {
        const char first = split.fraction[0];
        const bool beyondHalf = split.fraction.find_first_not_of('0', 1) != std::string::npos;
        if (first > '5' || (first == '5' && (beyondHalf || magnitude % 2 == 1))) {
            ++magnitude;
        }
    }
    reading.wrapped = magnitude > (n.negative ? 32768 : 32767);
    return reading;
}

}  // namespace kx
