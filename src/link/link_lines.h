#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kx {

// Numbers per line: a LinkLine describes the sender's own fighter and its
// shield, a ComputerLine one computer fighter.
constexpr size_t kLinkLineNumbers = 6;
constexpr size_t kComputerLineNumbers = 5;

// A received line of more bytes than this, line feeds included, cannot be
// one the other side sent.
constexpr size_t kLinkLineMaxBytes = 100;

// The numbers in decimal, joined by commas and ended by one carriage return:
// 120, 50, 7, 3, 1, 48 become "120,50,7,3,1,48\r".
std::string FormatLinkLine(const std::vector<int16_t>& numbers);

// Reads the numbers of one received line, given without its carriage return
// and with its line feeds already dropped. Spaces before a number are
// skipped; a number ends at a comma, a space or the end of the line; after a
// number ended by spaces a following comma still belongs to it; an empty
// field reads as 0. A line whose count of numbers differs from `count`, or
// with a field that is not a whole number in -32768..32767, means the two
// sides no longer agree on what each byte is: that throws FatalError("link
// data corrupted: ...") showing what arrived, rather than letting every
// later line be read one field out of step.
std::vector<int16_t> ParseLinkLine(const std::string& line, size_t count);

// The received bytes as a readable quoted text for error messages, cut to
// a readable length.
std::string ShowLinkBytes(const std::string& bytes);

}  // namespace kx
