/*
 * Turns offsets into the config text into search results, clipped views and the wording of errors
 * and notes. The search helpers signal "not found" with npos, which the other helpers accept as a
 * position past the end. Offsets stay 0-based between functions and gain 1 only when put into a
 * message. FailEntry ends the pass by throwing, NoteEntry appends to the caller's list, and the
 * quirk functions merely return text, empty when there is nothing to tell.
 */
#include "config/config_scan.h"

#include "config/number_rule.h"
#include "state/errors.h"

namespace kx {

namespace {

constexpr size_t kExcerptLimit = 40;

}  // namespace

std::string UpperLetters(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

size_t FindFrom(std::string_view text, char wanted, size_t from) {
    if (from >= text.size()) {
        return std::string_view::npos;
    }
    return text.find(wanted, from);
}

std::string_view TextBetween(std::string_view text, size_t from, size_t to) {
    // An oversized `from` must stop here because substr throws on it. An oversized `to` needs no
    // check: substr cuts the length, so "ab" from 1 to npos gives "b".
    if (from >= text.size() || to <= from) {
        return {};
    }
    return text.substr(from, to - from);
}

std::string EntryExcerpt(std::string_view text, size_t open) {
    // `open` must lie inside the text, as it is indexed unchecked.
    const char close = text[open] == '{' ? '}' : ']';
    std::string excerpt;
    for (size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            break;
        }
        // Tested before the append, so an entry whose close is its 40th character is shown whole,
        // while a 41st character brings the dots.
        if (excerpt.size() == kExcerptLimit) {
            excerpt += "...";
            break;
        }
        const auto byte = static_cast<unsigned char>(c);
        // A double quote is masked too, since FailEntry puts the excerpt between double quotes.
        excerpt.push_back(byte < 0x20 || byte >= 0x7F || c == '"' ? '?' : c);
        if (c == close) {
            break;
        }
    }
    return excerpt;
}

void FailEntry(std::string_view text, size_t open, std::string_view missing) {
    throw FatalError("KX.DAT: entry \"" + EntryExcerpt(text, open) + "\" at byte " +
                     std::to_string(open + 1) + " has no \"" + std::string(missing) + "\"");
}

void NoteEntry(ReadNotes& notes, std::string_view text, size_t open, std::string what) {
    notes.push_back({open, EntryExcerpt(text, open) + " (byte " + std::to_string(open + 1) + ")",
                     std::move(what)});
}

std::string Quoted(std::string_view text) {
    std::string shown = "\"";
    for (const char c : text.substr(0, kExcerptLimit)) {
        const auto byte = static_cast<unsigned char>(c);
        shown.push_back(byte < 0x20 || byte >= 0x7F || c == '"' ? '?' : c);
    }
    return shown + (text.size() > kExcerptLimit ? "...\"" : "\"");
}

std::string BytePlace(size_t at) { return "byte " + std::to_string(at + 1); }

std::string RunsOnNote(char separator, std::string_view ends, std::string_view part, size_t at) {
    const std::string quoted = std::string("\"") + separator + "\"";
    return "no " + quoted + " before " + std::string(ends) + " ends: " + std::string(part) + " runs on to the " +
           quoted + " at " + BytePlace(at);
}

// Each difference found adds a reason, and the stored value closes the note. For LIFE, "65537"
// wraps to 65537 - 65536, so the note ends in "LIFE is 1".
std::string NumberQuirk(std::string_view key, std::string_view value) {
    const NumberReading reading = HowNumberReads(value);
    if (!reading.found) {
        return Quoted(value) + " holds no number: " + std::string(key) + " is 0";
    }
    std::string why;
    const auto add = [&why](const std::string& part) { why += (why.empty() ? "" : "; ") + part; };
    if (!reading.whole) {
        add("only the number at the start of " + Quoted(value) + " is read");
    }
    if (reading.blanksInside) {
        add("the blanks inside the number in " + Quoted(value) + " are skipped");
    }
    if (reading.rounded) {
        add(Quoted(value) + " is rounded to a whole number, a half to the even one");
    }
    if (reading.wrapped) {
        add(Quoted(value) + " lies outside -32768..32767 and wraps round modulo 65536");
    }
    if (why.empty()) {
        return {};
    }
    return why + ": " + std::string(key) + " is " + std::to_string(ReadNumber(value));
}

std::string FlagValueQuirk(std::string_view flag, std::string_view value) {
    const NumberReading reading = HowNumberReads(value);
    const bool blank = value.find_first_not_of(" \t") == std::string_view::npos;
    // An empty value counts as blank. A nonzero number that is only part of the value still earns
    // a note.
    if (blank || (reading.found && reading.whole && ReadNumber(value) != 0)) {
        return {};
    }
    return Quoted(value) + " is not read: it sets " + std::string(flag) +
           " all the same, to 1, as any value does; leave the entry out to leave it off";
}

}  // namespace kx
