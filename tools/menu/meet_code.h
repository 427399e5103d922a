#pragma once

// Linked matches through a meeting server (kx-server): the code the host
// reads out is the room's number and the six digits of the match code,
// "7-482913". Only the room number goes to the server; the digits stay
// the proof's secret, as over a direct connection.

#include <cstdint>
#include <string>

namespace kx::menu {

struct RoomCode {
    uint32_t room = 0;
    std::string digits;  // the match code
};

// "7-482913" (spaces around it taken); false for anything else.
bool ParseRoomCode(const std::string& text, RoomCode& code);
std::string RoomCodeText(uint32_t room, const std::string& digits);

// The meeting server at `socketUrl` (the page's meeting socket, ws:// or
// wss://) as HOST:PORT, its port named even where the address leaves it
// to the scheme; empty for no URL of either.
std::string ServerOfMeetingUrl(const std::string& socketUrl);

// What the joining side says when the meeting server at `server` refused
// its call to `room` with `word`.
std::string RoomRefusal(const std::string& server, uint32_t room, const std::string& word);

// A meeting server as the person writes it: HOST:PORT ([IPv6]:PORT).
bool IsServerAddress(const std::string& text);

// The server a linked match goes through: the --server option when given
// (empty: none, the direct way), else KX_SERVER unless the command line
// asks for the direct way (an address to call, or to listen on). Empty
// for the direct way.
std::string ChosenServer(bool optionGiven, const std::string& option, const char* environment, bool directAsked);

}  // namespace kx::menu
