#include "platform/web/web_keyed_lane.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/port/sealed_link.h"
#include "platform/serial.h"
#include "platform/web/web_page.h"
#include "platform/window/window_status.h"
#include "state/errors.h"
#include "state/shown_bytes.h"

namespace kx::web {

namespace {

// A native kx's waits on a lane: the whole opening, and the proof of each
// pairing.
constexpr int kOpenMs = 60000;
constexpr int kProofMs = 3000;
constexpr int kReaskPauseMs = 300;
constexpr int kLinkLane = 1;
constexpr uint8_t kEscCode = 1;
// The page's game has one port; its messages name it as a native kx names
// its setting.
const char kVariable[] = "KX_COM1";

// "kx.example.org:8080" of "wss://kx.example.org:8080/meet".
std::string ServerName() {
    std::string url = PageMeetingUrl();
    const size_t scheme = url.find("://");
    if (scheme != std::string::npos) {
        url.erase(0, scheme + 3);
    }
    return url.substr(0, url.find('/'));
}

// Esc or the tab closing ends the wait for the other side, as natively.
bool Stopped(void*) {
    PumpEvents();
    return QuitRequested() || KeyboardTakePress(kEscCode);
}

void SayDropped(const std::string& peer, const std::string& why) {
    const std::string note = std::string(kVariable) + ": dropped " + peer + ": " + why;
    std::fprintf(stderr, "kx: %s\n", note.c_str());
    WindowSetWaitingNote(note);
}

// The lane until the game opens its port, then the proved and sealed link.
class KeyedLane : public SerialChannel {
public:
    KeyedLane(PageMeeting lane, std::string key, bool roomHost)
        : lane_(std::move(lane)), key_(std::move(key)), roomHost_(roomHost) {
        name = "the meeting server";
    }
    ~KeyedLane() override { PageMeetingClose(lane_); }

    void Write(const char* data, size_t length) override { Link().Write(data, length); }
    int ReadByte(int timeoutMs) override { return Link().ReadByte(timeoutMs); }
    std::string GoneReason() const override { return link_ ? link_->GoneReason() : "it hung up"; }
    bool HasBaudClock() const override { return false; }
    bool IsNetwork() const override { return true; }

private:
    SerialChannel& Link() {
        if (!link_) {
            Open();
        }
        return *link_;
    }

    // Proves the key on the lane; a pairing that fails it is dropped, as a
    // native kx drops it, and the lane is asked for again until the
    // opening minute is over.
    void Open() {
        const double deadline = PageNow() + kOpenMs;
        const std::string server = ServerName();
        const std::string peer = "the other side, through " + server;
        while (true) {
            const uint32_t room = lane_.room;
            const std::string ticket = lane_.ticket;
            if (lane_.status == PageMeetStatus::kPaired && lane_.socket != 0) {
                std::unique_ptr<SerialChannel> inner = PageMeetingChannel(std::move(lane_));
                lane_ = PageMeeting{};
                KeyProofEnd proof = ProveKeyOverChannel(*inner, key_, roomHost_, kProofMs);
                if (proof.why.empty()) {
                    link_ = SealedLink(std::move(inner), std::move(proof.seal), kVariable);
                    return;
                }
                SayDropped(peer, proof.why);
                // The WebSocket's close takes a moment to reach the server,
                // which gives the lane out again only once both ends are gone.
                PageWait(kReaskPauseMs);
            }
            const double left = deadline - PageNow();
            if (left <= 0) {
                throw FatalError("Device timeout");
            }
            PageMeetingAsk ask;
            ask.kind = roomHost_ ? PageMeetingKind::HostLane : PageMeetingKind::JoinLane;
            ask.room = room;
            ask.ticket = ticket;
            ask.lane = kLinkLane;
            lane_ = PageOpenMeeting(ask, static_cast<int>(left), Stopped, nullptr);
            PageAwaitPartner(lane_, static_cast<int>(deadline - PageNow()) + 1, Stopped, nullptr);
            lane_.room = room;
            lane_.ticket = ticket;
            switch (lane_.status) {
                case PageMeetStatus::kPaired: break;
                case PageMeetStatus::kTimedOut: throw FatalError("Device timeout");
                case PageMeetStatus::kCancelled: throw FatalError("stopped while waiting for the other side");
                case PageMeetStatus::kRefused:
                    throw FatalError(std::string(kVariable) + ": the meeting server " + ShowBytes(server) +
                                     " refused lane " + std::to_string(kLinkLane) + " of room " +
                                     std::to_string(room) + ": " + ShowBytes(lane_.error));
                default:
                    std::fprintf(stderr, "kx: %s: %s\n", kVariable, lane_.error.c_str());
                    PageWait(static_cast<int>(std::min(left, 1000.0)));
                    break;
            }
        }
    }

    PageMeeting lane_;
    std::string key_;
    bool roomHost_;
    std::unique_ptr<SerialChannel> link_;
};

}  // namespace

void OfferKeyedLane(PageMeeting lane, const std::string& key, bool roomHost) {
    SerialOfferChannel(std::make_unique<KeyedLane>(std::move(lane), key, roomHost));
}

}  // namespace kx::web
