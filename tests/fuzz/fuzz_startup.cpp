// A whole run of kx from a data folder: start-up, a few dozen frames with
// the computer fighters at work, Esc, and KX2.DAT written.
//
// Input: the files of the folder. The bytes up to the first line that
// starts with "@@ " are KX.DAT; each such line names the file that the
// bytes after it, up to the next such line, make up:
//
//     {MAXPLAYERS=02}{MAP=A.MAP}...
//     @@ A.MAP
//     0,0,0,...
//
// A part named "*keys*" is no file but what the people at the keyboard do:
// byte pairs of a clock tick and a scan code, with the top bit set for a
// release.

#include <string>
#include <string_view>

#include "core/startup.h"
#include "harness.h"
#include "input/scan_codes.h"
#include "platform/memory/memory_backend.h"
#include "state/errors.h"

using namespace kx;

namespace {

constexpr std::string_view kMarker = "\n@@ ";
constexpr std::string_view kKeysPart = "*keys*";
constexpr int64_t kEscTick = 24;
// Esc has no turn to be seen in when there are no fighters.
constexpr int64_t kCloseTick = 48;

// Names stay inside the scratch folder.
bool PlainName(std::string_view name) {
    if (name.empty() || name.size() > 40 || name == "." || name == "..") {
        return false;
    }
    for (char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '_' || c == '-';
        if (!plain) {
            return false;
        }
    }
    return true;
}

void ScheduleKeys(std::string_view keys) {
    for (size_t k = 0; k + 1 < keys.size(); k += 2) {
        const auto code = static_cast<uint8_t>(keys[k + 1]);
        MemScheduleKey(static_cast<uint8_t>(keys[k]), code & 0x7F, (code & 0x80) == 0);
    }
}

void Put(std::string_view name, std::string_view bytes) {
    if (name == kKeysPart) {
        ScheduleKeys(bytes);
    } else if (PlainName(name)) {
        fuzz::PutFile(std::string(name), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
}

void UnpackFolder(std::string_view input) {
    size_t marker = input.find(kMarker);
    Put("KX.DAT", input.substr(0, marker));
    while (marker != std::string_view::npos) {
        const size_t nameStart = marker + kMarker.size();
        const size_t nameEnd = input.find('\n', nameStart);
        if (nameEnd == std::string_view::npos) {
            return;
        }
        const size_t next = input.find(kMarker, nameEnd);
        const size_t end = next == std::string_view::npos ? input.size() : next;
        Put(input.substr(nameStart, nameEnd - nameStart), input.substr(nameEnd + 1, end - nameEnd - 1));
        marker = next;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::DisconnectComPorts();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::ScratchFolder folder;
    MemReset();
    UnpackFolder(std::string_view(reinterpret_cast<const char*>(data), size));
    MemScheduleKey(kEscTick, scan::kEsc, true);
    MemScheduleQuit(kCloseTick);
    GameState game;
    try {
        StartUp(game);
    } catch (const FatalError&) {
        // A refusal is a fine answer to a bad folder.
    }
    return 0;
}
