// The native end of tests/web/meeting/keyed_run.sh: kx's own port as
// KX_COM1 and KX_LINK_KEY set it (a meet: link through kx-server), which
// sends a line, reads the other side's answer, and says what came.

#include <cstdio>
#include <string>

#include "platform/serial.h"
#include "state/errors.h"

int main() {
    try {
        std::unique_ptr<kx::SerialChannel> link = kx::SerialOpen(1);
        link->Write("1,2,3,4,5,6\r", 12);
        std::string line;
        while (line.empty() || line.back() != '\r') {
            const int byte = link->ReadByte(10000);
            if (byte == kx::SerialChannel::kStartAgain) {
                line.clear();
                continue;
            }
            if (byte < 0) {
                std::printf("native: no answer (%d): %s\n", byte, link->GoneReason().c_str());
                return 1;
            }
            line += static_cast<char>(byte);
        }
        link->Trust();
        line.pop_back();
        std::printf("native: got \"%s\"\n", line.c_str());
        return 0;
    } catch (const kx::FatalError& e) {
        std::printf("native: %s\n", e.what());
    } catch (const kx::MatchOver& over) {
        std::printf("native: %s\n", over.note.c_str());
    }
    return 1;
}
