/*
 * Runs a key proof over a SerialChannel and wraps such a channel so that its bytes travel sealed.
 * ProveKeyOverChannel lends the channel to ProveKeyOver through three callbacks that share one
 * ChannelPipe on its stack. SealedLink needs the seal a proof gave, so the proof comes first. From
 * then on a write is sealed whole before it goes to the inner channel, while a read feeds inner
 * bytes to Unseal one by one until a message opens.
 */
#include "platform/port/sealed_link.h"

#include <chrono>
#include <utility>

#include "state/errors.h"
#include "state/exit_status.h"

namespace kx {

namespace {

using Clock = std::chrono::steady_clock;

// The channel has no way to look without taking: a byte taken to see
// whether the other side is still there waits here for the next line.
struct ChannelPipe {
    SerialChannel* channel = nullptr;
    int pending = SerialChannel::kNoByte;
};

int NextByte(ChannelPipe& pipe, int timeoutMs) {
    // The held byte came first on the channel, so it goes out before any new read; otherwise the
    // line's bytes would change order.
    if (pipe.pending >= 0) {
        const int byte = pipe.pending;
        pipe.pending = SerialChannel::kNoByte;
        return byte;
    }
    return pipe.channel->ReadByte(timeoutMs);
}

ProofRead ReadLine(void* context, Clock::time_point deadline, std::string& line) {
    ChannelPipe& pipe = *static_cast<ChannelPipe*>(context);
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // A held byte is still taken after the deadline, since handing it out needs no wait.
        if (left <= 0 && pipe.pending < 0) {
            return ProofRead::Late;
        }
        // Waits go in slices of at most 100 ms: 250 ms left gives waits of 100, 100 and about 50.
        const int byte = NextByte(pipe, static_cast<int>(left < 100 ? (left < 0 ? 0 : left) : 100));
        if (byte == SerialChannel::kPeerGone) {
            return ProofRead::Gone;
        }
        if (byte < 0) {
            continue;
        }
        if (byte == '\r') {
            return ProofRead::Line;
        }
        line += static_cast<char>(byte);
        // Checked after the byte is added: a line of exactly kProofLineMaxBytes still passes if
        // the carriage return comes next.
        if (line.size() > kProofLineMaxBytes) {
            return ProofRead::TooLong;
        }
    }
}

class SealedChannelLink : public SerialChannel {
public:
    SealedChannelLink(std::unique_ptr<SerialChannel> inner, std::unique_ptr<SealedChannel> seal, std::string variable)
        : inner_(std::move(inner)), seal_(std::move(seal)), variable_(std::move(variable)) {
        // Asked of inner_, as the parameter is empty once moved from.
        name = inner_->name;
    }

    void Write(const char* data, size_t length) override {
        std::string wire;
        Seal(*seal_, data, length, wire);
        if (!wire.empty()) {
            inner_->Write(wire.data(), wire.size());
        }
    }

    int ReadByte(int timeoutMs) override {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
        while (opened_.empty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            const int byte = inner_->ReadByte(static_cast<int>(left > 0 ? left : 0));
            if (byte < 0) {
                return byte;
            }
            const char raw = static_cast<char>(byte);
            std::string why;
            if (!Unseal(*seal_, &raw, 1, opened_, why)) {
                throw MatchOver{kExitLinkCorrupted,
                                variable_ + ": its " + why + "; the match ended, KX2.DAT written"};
            }
            // Bytes that trickle in without completing a message must not hold the caller past its
            // timeout; the partial message stays in the seal for the next call.
            if (opened_.empty() && Clock::now() >= deadline) {
                return kNoByte;
            }
        }
        // Goes through uint8_t so that 0x8d comes out as 141 even where char is signed; negative
        // results are kept for kNoByte and kPeerGone.
        const int byte = static_cast<uint8_t>(opened_.front());
        opened_.erase(0, 1);
        return byte;
    }

    std::string GoneReason() const override { return inner_->GoneReason(); }
    bool HasBaudClock() const override { return inner_->HasBaudClock(); }
    bool IsNetwork() const override { return inner_->IsNetwork(); }

private:
    std::unique_ptr<SerialChannel> inner_;
    std::unique_ptr<SealedChannel> seal_;
    std::string variable_;
    std::string opened_;  // opened, not yet read
};

}  // namespace

KeyProofEnd ProveKeyOverChannel(SerialChannel& channel, const std::string& key, bool listening, int waitMs,
                                KeyProofKind kind) {
    ChannelPipe state{&channel};
    KeyProofPipe pipe;
    pipe.context = &state;
    pipe.send = [](void* context, const std::string& bytes) {
        ChannelPipe& self = *static_cast<ChannelPipe*>(context);
        self.channel->Write(bytes.data(), bytes.size());
        return true;  // a channel drops what it cannot send: the next read finds the other side gone
    };
    pipe.readLine = ReadLine;
    pipe.gone = [](void* context) {
        ChannelPipe& self = *static_cast<ChannelPipe*>(context);
        // With a byte already held, another read could overwrite it, and the held one is answer
        // enough.
        if (self.pending >= 0) {
            return false;
        }
        const int byte = self.channel->ReadByte(0);
        if (byte >= 0) {
            self.pending = byte;
        }
        return byte == SerialChannel::kPeerGone;
    };
    return ProveKeyOver(pipe, key, listening, waitMs, kind);
}

std::unique_ptr<SerialChannel> SealedLink(std::unique_ptr<SerialChannel> inner, std::unique_ptr<SealedChannel> seal,
                                          const std::string& variable) {
    return std::make_unique<SealedChannelLink>(std::move(inner), std::move(seal), variable);
}

}  // namespace kx
