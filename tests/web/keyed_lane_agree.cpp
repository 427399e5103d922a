// Built twice, natively and for Node, so that a test can show that the
// page's keyed link and a native kx's link prove the same key and open
// each other's sealed bytes.
//   keyed_lane_agree lane host|join KEY
//       (Node) the page's side over stdin and stdout: the proof, then one
//       sealed line read and answered with "ECHO " before it; exit 1 when
//       the proof fails, 2 when a sealed message fails, the line on stderr
//   keyed_lane_agree native host|join KEY changed|whole PROGRAM ARGS...
//       (native) ProveKey over a socket whose other end is PROGRAM's stdin
//       and stdout (the lane side, started with ARGS), then the line
//       "120,50,7,3,0,4" sealed (one byte of it changed on the way when
//       asked) and the answer opened; says each step on stdout and ends
//       with PROGRAM's exit status
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/port/sealed_link.h"
#include "state/errors.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include "platform/port/link_admission.h"
#endif

namespace {

constexpr const char* kLine = "120,50,7,3,0,4\r";

#ifdef __EMSCRIPTEN__

// The lane as the page has it: bytes as they come, the waits the
// browser's (through Asyncify, as the page's WebSocket waits are).
struct StdioLane : kx::SerialChannel {
    bool gone = false;

    void Write(const char* data, size_t length) override {
        while (length > 0) {
            const ssize_t n = write(1, data, length);
            if (n <= 0) {
                return;
            }
            data += n;
            length -= static_cast<size_t>(n);
        }
    }

    int ReadByte(int timeoutMs) override {
        for (int waited = 0;; waited += 2) {
            unsigned char byte = 0;
            const ssize_t n = gone ? 0 : read(0, &byte, 1);
            if (n == 1) {
                return byte;
            }
            if (n == 0 || errno != EAGAIN) {
                gone = true;
                return kPeerGone;
            }
            if (waited >= timeoutMs) {
                return kNoByte;
            }
            emscripten_sleep(2);
        }
    }
    bool HasBaudClock() const override { return false; }
    bool IsNetwork() const override { return true; }
};

int Lane(bool host, const std::string& key) {
    auto lane = std::make_unique<StdioLane>();
    kx::KeyProofEnd proof = kx::ProveKeyOverChannel(*lane, key, host, 10000);
    if (!proof.why.empty()) {
        std::fprintf(stderr, "kx: KX_COM1: dropped the other side: %s\n", proof.why.c_str());
        return 1;
    }
    auto link = kx::SealedLink(std::move(lane), std::move(proof.seal), "KX_COM1");
    try {
        std::string line;
        while (line.empty() || line.back() != '\r') {
            const int byte = link->ReadByte(10000);
            if (byte < 0) {
                std::fprintf(stderr, "kx: no line came\n");
                return 1;
            }
            line += static_cast<char>(byte);
        }
        const std::string answer = "ECHO " + line;
        link->Write(answer.data(), answer.size());
    } catch (const kx::MatchOver& over) {
        std::fprintf(stderr, "kx: %s\n", over.note.c_str());
        return 2;
    }
    return 0;
}

#else

int Native(bool host, const std::string& key, bool changed, char** program) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
        std::perror("socketpair");
        return 3;
    }
    const pid_t child = fork();
    if (child == 0) {
        fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
        dup2(ends[1], 0);
        dup2(ends[1], 1);
        close(ends[0]);
        close(ends[1]);
        execvp(program[0], program);
        std::perror(program[0]);
        _exit(3);
    }
    close(ends[1]);
    const int fd = ends[0];
    kx::KeyProofEnd proof = kx::ProveKey(fd, key, host, 15000);
    std::printf("native: %s\n", proof.why.empty() ? "proved" : proof.why.c_str());
    if (proof.why.empty()) {
        std::string wire;
        kx::Seal(*proof.seal, std::string(kLine), wire);
        if (changed) {
            wire[wire.size() - 3] ^= 0x10;
        }
        if (write(fd, wire.data(), wire.size()) != static_cast<ssize_t>(wire.size())) {
            std::printf("native: the lane side hung up\n");
        }
        std::string plain;
        std::string why;
        char byte = 0;
        while ((plain.empty() || plain.back() != '\r') && read(fd, &byte, 1) == 1) {
            if (!kx::Unseal(*proof.seal, &byte, 1, plain, why)) {
                std::printf("native: %s\n", why.c_str());
                break;
            }
        }
        if (!plain.empty()) {
            plain.pop_back();
            std::printf("native: opened \"%s\"\n", plain.c_str());
        }
    }
    close(fd);
    int status = 0;
    waitpid(child, &status, 0);
    std::printf("lane side: exit %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128);
    return 0;
}

#endif

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool host = argc > 2 && std::strcmp(argv[2], "host") == 0;
#ifdef __EMSCRIPTEN__
    if (mode == "lane" && argc == 4) {
        // After a wait through Asyncify, what main returns is lost: the
        // status goes to Node itself.
        std::exit(Lane(host, argv[3]));
    }
#else
    if (mode == "native" && argc > 5) {
        return Native(host, argv[3], std::strcmp(argv[4], "changed") == 0, argv + 5);
    }
#endif
    std::fprintf(stderr,
                 "usage: keyed_lane_agree lane host|join KEY | native host|join KEY changed|whole PROGRAM...\n");
    return 3;
}
