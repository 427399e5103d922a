/*
 * Builds and reads the texts of the page's meeting and buffers the partner's bytes, all without
 * touching a socket itself. The readers check the whole of a text against strict rules for rooms
 * and tickets before they report success, so one malformed part rejects all of it. InboxAdd and
 * InboxNextByte share a LinkInbox, in which read marks how much of bytes has been handed out
 * already.
 */
#include "platform/port/page_meeting.h"

#include <cctype>

namespace kx {
namespace {

constexpr uint32_t kMostRoom = 999999999;
constexpr size_t kCodeDigits = 6;

bool AllDigits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// A room number as the server gives it: 1 .. 999999999, no leading zero.
bool ReadRoom(std::string_view text, uint32_t& room) {
    // The empty case goes first, as front() needs a character. Nine digits at most keep value * 10
    // below from overflowing 32 bits.
    if (!AllDigits(text) || text.size() > 9 || text.front() == '0') {
        return false;
    }
    uint32_t value = 0;
    for (char c : text) {
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    room = value;
    return value <= kMostRoom;
}

// A ticket is one word of letters and digits.
bool IsTicket(std::string_view text) {
    if (text.empty() || text.size() > 64) {
        return false;
    }
    for (char c : text) {
        // Without the cast a byte above 127 could reach isalnum as a negative number, which is
        // undefined.
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// Narrows the view without copying, so the result lives only as long as the text behind it. Line
// ends are dropped at the back only.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' ||
                             text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::string MeetingSocketUrl(std::string_view pageUrl) {
    std::string_view scheme;
    std::string_view rest;
    if (pageUrl.substr(0, 7) == "http://") {
        scheme = "ws://";
        rest = pageUrl.substr(7);
    } else if (pageUrl.substr(0, 8) == "https://") {
        scheme = "wss://";
        rest = pageUrl.substr(8);
    } else {
        return "";
    }
    const size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    // Whoever signed in to reach the page is no part of the meeting's address.
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    if (authority.empty()) {
        return "";
    }
    return std::string(scheme) + std::string(authority) + "/meet";
}

std::string MeetingOpeningText(const PageMeetingAsk& ask) {
    std::string text = "KX-MEET 1 ";
    switch (ask.kind) {
        case PageMeetingKind::HostRoom: return text + "HOST";
        case PageMeetingKind::JoinRoom: return text + "JOIN " + std::to_string(ask.room);
        // The lane kinds leave the switch to share the longer form below. No line end is added in
        // either form, as the message itself marks the end.
        case PageMeetingKind::HostLane:
        case PageMeetingKind::JoinLane: break;
    }
    return text + (ask.kind == PageMeetingKind::HostLane ? "HOST " : "JOIN ") + std::to_string(ask.room) + " " +
           ask.ticket + " " + std::to_string(ask.lane);
}

MeetingAnswer ReadMeetingAnswer(std::string_view text) {
    MeetingAnswer answer;
    if (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    }
    if (text == "WAIT") {
        answer.kind = MeetingAnswer::kWait;
    } else if (text == "PAIRED") {
        answer.kind = MeetingAnswer::kPaired;
    } else if (text.substr(0, 7) == "PAIRED ") {
        // A bad ticket leaves kind at kNotServer, so the pairing does not count either.
        if (IsTicket(text.substr(7))) {
            answer.kind = MeetingAnswer::kPaired;
            answer.ticket = std::string(text.substr(7));
        }
    } else if (text.substr(0, 6) == "ERROR ") {
        const std::string_view word = text.substr(6);
        // MeetingRefusalText shows an unknown word as it stands, so it is held to 16 letters or
        // digits.
        if (!word.empty() && word.size() <= 16 && IsTicket(word)) {
            answer.kind = MeetingAnswer::kRefused;
            answer.word = std::string(word);
        }
    } else if (text.substr(0, 5) == "ROOM ") {
        const std::string_view rest = text.substr(5);
        const size_t space = rest.find(' ');
        if (space != std::string_view::npos && ReadRoom(rest.substr(0, space), answer.room) &&
            IsTicket(rest.substr(space + 1))) {
            answer.kind = MeetingAnswer::kRoom;
            answer.ticket = std::string(rest.substr(space + 1));
        }
    }
    // ReadRoom may already have stored a number when the ticket behind it fails, as in "ROOM 7 ?".
    // Starting over keeps such half-read fields from the caller.
    if (answer.kind == MeetingAnswer::kNotServer) {
        answer = MeetingAnswer{};
    }
    return answer;
}

std::string MeetingRefusalText(const std::string& word) {
    if (word == "ROOM") {
        return "no such room: check the code's first number";
    }
    if (word == "TAKEN") {
        return "someone else has joined that room";
    }
    if (word == "EXPIRED") {
        return "the room is closed: the host waited too long";
    }
    if (word == "BUSY" || word == "FULL") {
        return "the server is busy: try again in a minute";
    }
    if (word == "CLOSING") {
        return "the server is stopping: try again later";
    }
    if (word == "VERSION") {
        return "the server speaks another version of the meeting";
    }
    return "the server refused (" + word + ")";
}

std::string MatchCodeText(uint32_t room, const std::string& digits) { return std::to_string(room) + "-" + digits; }

bool ReadMatchCode(std::string_view typed, uint32_t& room, std::string& digits) {
    typed = Trimmed(typed);
    // The first dash or space splits the code: "7-482913" and "7  482913" both give room 7 and
    // "482913", the second space being trimmed off. In "7 - 482913" the space comes first, the
    // dash stays in the secret part, and the code is refused.
    const size_t mark = typed.find_first_of("- ");
    if (mark == std::string_view::npos) {
        return false;
    }
    const std::string_view number = Trimmed(typed.substr(0, mark));
    const std::string_view secret = Trimmed(typed.substr(mark + 1));
    uint32_t readRoom = 0;
    if (!ReadRoom(number, readRoom) || secret.size() != kCodeDigits || !AllDigits(secret)) {
        return false;
    }
    // Written only now, so a refused code leaves the caller's room and digits as they were.
    room = readRoom;
    digits = std::string(secret);
    return true;
}

void InboxAdd(LinkInbox& inbox, const char* data, size_t size) {
    // What was read goes once it is most of what is kept.
    if (inbox.read > 4096 && inbox.read * 2 > inbox.bytes.size()) {
        // With 5000 of 8000 bytes read, the 3000 unread ones move to the front; with 5000 of 20000
        // nothing moves yet. Each erase thus moves fewer bytes than were read since the last one,
        // which keeps the reading of long streams cheap.
        inbox.bytes.erase(0, inbox.read);
        inbox.read = 0;
    }
    inbox.bytes.append(data, size);
}

int InboxNextByte(LinkInbox& inbox) {
    if (inbox.read < inbox.bytes.size()) {
        // The cast makes byte 0xff come out as 255; as a signed char it would be -1, which means
        // that nothing has come yet.
        return static_cast<unsigned char>(inbox.bytes[inbox.read++]);
    }
    return inbox.closed ? -2 : -1;
}

}  // namespace kx
