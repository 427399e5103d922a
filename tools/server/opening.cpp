#include "opening.h"

#include <charconv>
#include <vector>

namespace kx::meet {

const char* ErrorWord(MeetError error) {
    switch (error) {
        case MeetError::None: return "NONE";
        case MeetError::Version: return "VERSION";
        case MeetError::Bad: return "BAD";
        case MeetError::Room: return "ROOM";
        case MeetError::Ticket: return "TICKET";
        case MeetError::Lane: return "LANE";
        case MeetError::Taken: return "TAKEN";
        case MeetError::Busy: return "BUSY";
        case MeetError::Full: return "FULL";
        case MeetError::Closing: return "CLOSING";
        case MeetError::Early: return "EARLY";
        case MeetError::Expired: return "EXPIRED";
    }
    return "BAD";
}

namespace {

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        size_t end = line.find(' ', at);
        if (end == std::string_view::npos) {
            end = line.size();
        }
        words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    if (!line.empty() && line.back() == ' ') {
        words.emplace_back();
    }
    return words;
}

// Digits only, no sign, no leading zero, within the limit.
bool Number(std::string_view text, uint32_t limit, uint32_t& value) {
    if (text.empty() || text.size() > 9 || (text.size() > 1 && text[0] == '0')) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value <= limit;
}

bool Ticket(std::string_view text) {
    if (text.empty() || text.size() > 64) {
        return false;
    }
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

}  // namespace

MeetError ParseOpening(std::string_view line, Opening& opening) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    if (line.size() > kOpeningMaxBytes) {
        return MeetError::Bad;
    }
    std::vector<std::string_view> words = Words(line);
    if (words.size() < 3 || words[0] != "KX-MEET") {
        return MeetError::Bad;
    }
    uint32_t version = 0;
    if (!Number(words[1], 1000000, version)) {
        return MeetError::Bad;
    }
    if (version != kOpeningVersion) {
        return MeetError::Version;
    }
    bool host = words[2] == "HOST";
    bool watch = words[2] == "WATCH";
    if (!host && !watch && words[2] != "JOIN") {
        return MeetError::Bad;
    }
    Opening read;
    if (watch) {
        bool prove = words.size() == 5 && words[4] == "PROVE";
        if ((words.size() != 4 && !prove) || !Number(words[3], 999999999, read.room) || read.room == 0) {
            return MeetError::Bad;
        }
        read.kind = prove ? OpeningKind::WatchProve : OpeningKind::WatchRoom;
        read.lane = prove ? kProofLane : kWatchLane;
    } else if (words.size() == 7 && host) {
        if (words[5] != "PROVE" || !Number(words[3], 999999999, read.room) || read.room == 0 ||
            !Ticket(words[4]) || !Ticket(words[6])) {
            return MeetError::Bad;
        }
        read.kind = OpeningKind::HostProve;
        read.ticket = std::string(words[4]);
        read.proof = std::string(words[6]);
        read.lane = kProofLane;
    } else if (words.size() == 3 && host) {
        read.kind = OpeningKind::HostRoom;
    } else if (words.size() == 4 && !host) {
        read.kind = OpeningKind::JoinRoom;
        if (!Number(words[3], 999999999, read.room) || read.room == 0) {
            return MeetError::Bad;
        }
    } else if (words.size() == 6) {
        read.kind = host ? OpeningKind::HostLane : OpeningKind::JoinLane;
        uint32_t lane = 0;
        if (!Number(words[3], 999999999, read.room) || read.room == 0 || !Ticket(words[4])) {
            return MeetError::Bad;
        }
        if (host && words[5] == "WATCH") {
            read.kind = OpeningKind::WatchSource;
            read.ticket = std::string(words[4]);
            read.lane = kWatchLane;
            opening = read;
            return MeetError::None;
        }
        if (!Number(words[5], 1000, lane)) {
            return MeetError::Bad;
        }
        if (lane >= static_cast<uint32_t>(kLanes)) {
            return MeetError::Lane;
        }
        read.ticket = std::string(words[4]);
        read.lane = static_cast<int>(lane);
    } else {
        return MeetError::Bad;
    }
    opening = read;
    return MeetError::None;
}

std::string OpeningLine(const Opening& opening) {
    std::string line = "KX-MEET " + std::to_string(kOpeningVersion);
    switch (opening.kind) {
        case OpeningKind::HostRoom: return line + " HOST";
        case OpeningKind::JoinRoom: return line + " JOIN " + std::to_string(opening.room);
        case OpeningKind::WatchRoom: return line + " WATCH " + std::to_string(opening.room);
        case OpeningKind::WatchProve: return line + " WATCH " + std::to_string(opening.room) + " PROVE";
        case OpeningKind::HostProve:
            return line + " HOST " + std::to_string(opening.room) + " " + opening.ticket + " PROVE " + opening.proof;
        case OpeningKind::WatchSource:
            return line + " HOST " + std::to_string(opening.room) + " " + opening.ticket + " WATCH";
        case OpeningKind::HostLane:
        case OpeningKind::JoinLane:
            return line + (opening.kind == OpeningKind::HostLane ? " HOST " : " JOIN ") +
                   std::to_string(opening.room) + " " + opening.ticket + " " + std::to_string(opening.lane);
    }
    return line;
}

}  // namespace kx::meet
