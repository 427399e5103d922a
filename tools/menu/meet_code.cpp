/*
 * Reads and writes the short texts a linked match through a meeting server needs: the room code,
 * the server's address and the line shown after a refusal. Parsing answers false or an empty
 * string on bad input, and the host-and-port check here is shared with the menu's own server line.
 */
#include "menu/meet_code.h"

#include <cstdlib>

#include "menu/link_offer.h"
#include "platform/port/tcp_address.h"
#include "state/shown_bytes.h"

namespace kx::menu {

namespace {

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

bool ParseRoomCode(const std::string& text, RoomCode& code) {
    const std::string t = Trimmed(text);
    const size_t dash = t.find('-');
    // At most nine digits may stand before the dash, so the largest room, 999999999, fits in 32
    // bits.
    if (dash == std::string::npos || dash == 0 || dash > 9) {
        return false;
    }
    const std::string room = t.substr(0, dash);
    const std::string digits = t.substr(dash + 1);
    // A leading zero is refused, so each room has one spelling: "7-482913" passes, "07-482913"
    // does not.
    if (room.find_first_not_of("0123456789") != std::string::npos || room[0] == '0' || !IsMatchCode(digits)) {
        return false;
    }
    code.room = static_cast<uint32_t>(std::strtoul(room.c_str(), nullptr, 10));
    code.digits = digits;
    return true;
}

std::string RoomCodeText(uint32_t room, const std::string& digits) { return std::to_string(room) + "-" + digits; }

std::string ServerOfMeetingUrl(const std::string& socketUrl) {
    const bool sealed = socketUrl.rfind("wss://", 0) == 0;
    if (!sealed && socketUrl.rfind("ws://", 0) != 0) {
        return "";
    }
    const size_t from = sealed ? 6 : 5;
    // Without a slash after the host, the count is still larger than what remains, so substr takes
    // everything to the end.
    std::string server = socketUrl.substr(from, socketUrl.find('/', from) - from);
    const size_t bracket = server.rfind(']');
    const size_t colon = server.rfind(':');
    // A colon inside brackets belongs to an IPv6 address: "[::1]" gets a port added, "[::1]:8080"
    // keeps its own.
    if (colon == std::string::npos || (bracket != std::string::npos && colon < bracket)) {
        server += sealed ? ":443" : ":80";
    }
    return IsServerAddress(server) ? server : "";
}

std::string RoomRefusal(const std::string& server, uint32_t room, const std::string& word) {
    if (word == "ROOM") {
        return "the meeting server has no room " + std::to_string(room) + ": enter the code the host shows";
    }
    if (word == "TAKEN") {
        return "the host of room " + std::to_string(room) + " is talking with another caller";
    }
    return "the meeting server " + server + " refused: " + ShowBytes(word);
}

bool IsServerAddress(const std::string& text) {
    std::string host;
    std::string port;
    return SplitHostPort(text, host, port);
}

std::string ChosenServer(bool optionGiven, const std::string& option, const char* environment, bool directAsked) {
    if (optionGiven) {
        return option;
    }
    if (directAsked || environment == nullptr) {
        return "";
    }
    return environment;
}

}  // namespace kx::menu
