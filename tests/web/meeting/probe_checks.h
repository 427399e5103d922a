#pragma once

// What the probe pages share: a check printed on the console as "ok ..." or
// "FAIL ...", counted for the last line, "done, N failed", and a meeting
// opened through the page's own server.

#include <cstdio>
#include <string>

#include "platform/web/web_meeting.h"

namespace probe {

inline int failures = 0;

inline void Check(bool good, const std::string& what, const std::string& why = "") {
    std::printf("%s %s%s\n", good ? "ok" : "FAIL", what.c_str(), why.empty() ? "" : (": " + why).c_str());
    failures += good ? 0 : 1;
}

inline kx::web::PageMeeting Open(kx::PageMeetingKind kind, uint32_t room, const std::string& ticket, int lane) {
    return kx::web::PageOpenMeeting({kind, room, ticket, lane}, 5000, nullptr, nullptr);
}

inline void Done() { std::printf("done, %d failed\n", failures); }

}  // namespace probe
