#pragma once

// The page's side of kx-server's meeting, the parts that need no browser:
// where the meeting is (the server that served the page), the opening the
// page sends as its WebSocket's first message, the server's answers (one
// text message each), the code a host reads out, and the bytes that came
// after the pairing, as the link reads them one at a time.
//
//   KX-MEET 1 HOST                      -> ROOM <n> <host-ticket>, later PAIRED
//   KX-MEET 1 HOST <n> <ticket> <lane>  -> WAIT, later PAIRED; or PAIRED
//   KX-MEET 1 JOIN <n>                  -> PAIRED <joiner-ticket>
//   KX-MEET 1 JOIN <n> <ticket> <lane>  -> WAIT, later PAIRED; or PAIRED
//   refused                             -> ERROR <WORD>, and the server closes
//
// After PAIRED every byte is the partner's, in binary messages both ways.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kx {

// The most bytes the page puts in one WebSocket message: the server takes
// none longer than 64 KB, and a file of the talk may be longer.
constexpr size_t kMeetingMessageBytes = 16384;

// The meeting's WebSocket on the server that served the page at
// `pageUrl`: ws:// for http://, wss:// for https://, at /meet. Empty for a
// page that no server served (a file:// page cannot meet anyone).
std::string MeetingSocketUrl(std::string_view pageUrl);

enum class PageMeetingKind { HostRoom, HostLane, JoinRoom, JoinLane };

struct PageMeetingAsk {
    PageMeetingKind kind = PageMeetingKind::HostRoom;
    uint32_t room = 0;
    std::string ticket;  // for a lane: the host's or the joiner's
    int lane = 0;
};

// The opening, as the WebSocket's first (text) message.
std::string MeetingOpeningText(const PageMeetingAsk& ask);

struct MeetingAnswer {
    enum Kind {
        kNotServer,  // not an answer of a meeting server
        kRoom,       // ROOM: the host's room and ticket; PAIRED comes later
        kWait,       // WAIT: PAIRED comes later
        kPaired,     // PAIRED, with the joiner's ticket after JOIN <n>
        kRefused,    // ERROR: `word` says why
    } kind = kNotServer;
    uint32_t room = 0;
    std::string ticket;
    std::string word;
};
MeetingAnswer ReadMeetingAnswer(std::string_view text);

// What a refusal's word means to the person waiting.
std::string MeetingRefusalText(const std::string& word);

// The code a host reads out: its room number and the six secret digits,
// "7-482913". The digits never go to the server.
std::string MatchCodeText(uint32_t room, const std::string& digits);
// Reads a code as typed: spaces around it and a space in place of the dash
// are taken; false for anything else.
bool ReadMatchCode(std::string_view typed, uint32_t& room, std::string& digits);

// What has come from the partner and not yet been read.
struct LinkInbox {
    std::string bytes;
    size_t read = 0;
    bool closed = false;  // nothing more will come
    std::string why;      // why it closed, for the message
};
void InboxAdd(LinkInbox& inbox, const char* data, size_t size);
// The next byte (0..255); -1 when none is there yet; -2 once the
// connection has closed and everything that came is read.
int InboxNextByte(LinkInbox& inbox);

}  // namespace kx
