// A native end of a meeting for the tests: opens or joins a room through
// kx-server, says "ROOM <n>" (a host) and "PAIRED" on stderr, then copies
// stdin to the partner and the partner's bytes to stdout until both end,
// saying "ENDED" when the partner's side does.
//   kx-meet-pipe HOST:PORT host
//   kx-meet-pipe HOST:PORT join ROOM

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/port/meeting_client.h"

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[2], "join") == 0 && argc < 4)) {
        std::fputs("usage: kx-meet-pipe HOST:PORT host | join ROOM\n", stderr);
        return 2;
    }
    kx::MeetingAsk ask;
    ask.server = argv[1];
    bool host = std::strcmp(argv[2], "host") == 0;
    if (!host) {
        ask.kind = kx::MeetingKind::JoinRoom;
        ask.room = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    }
    kx::MeetingWait wait;
    wait.timeoutMs = 20000;
    kx::MeetingStep step = kx::OpenMeeting(ask, wait);
    if (step.status == kx::MeetingStatus::Waiting) {
        std::fprintf(stderr, "ROOM %u\n", step.room);
        step = kx::AwaitPartner(step.fd, wait);
    }
    if (step.status != kx::MeetingStatus::Paired) {
        std::fprintf(stderr, "kx-meet-pipe: %s\n", step.error.c_str());
        return 1;
    }
    std::fputs("PAIRED\n", stderr);
    int fd = step.fd;
    bool inputOpen = true;
    bool partnerOpen = true;
    char buffer[4096];
    while (inputOpen || partnerOpen) {
        // A negative descriptor is one poll leaves out.
        pollfd p[2] = {{partnerOpen ? fd : -1, POLLIN, 0}, {inputOpen ? 0 : -1, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            return 1;
        }
        if (partnerOpen && p[0].revents != 0) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                std::fputs("ENDED\n", stderr);
                partnerOpen = false;
                continue;
            }
            if (::write(1, buffer, static_cast<size_t>(n)) != n) {
                return 1;
            }
        }
        if (inputOpen && p[1].revents != 0) {
            ssize_t n = ::read(0, buffer, sizeof buffer);
            if (n <= 0) {
                inputOpen = false;
                ::shutdown(fd, SHUT_WR);
                continue;
            }
            for (ssize_t sent = 0; sent < n;) {
                pollfd w{fd, POLLOUT, 0};
                ::poll(&w, 1, -1);
                ssize_t m = ::send(fd, buffer + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
                if (m < 0) {
                    return 1;
                }
                sent += m;
            }
        }
    }
    return 0;
}
