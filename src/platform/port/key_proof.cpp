#include "platform/port/key_proof.h"

#include "platform/port/code_proof.h"
#include "state/shown_bytes.h"

namespace kx {

namespace {

using Deadline = std::chrono::steady_clock::time_point;

struct KindWords {
    const char* context;  // the proof's context: what the key opens
    const char* name;     // the key, as a person knows it
    const char* none;     // "it has ..." of a side that has none
};

KindWords Words(KeyProofKind kind) {
    if (kind == KeyProofKind::Watch) {
        return {"kx watch", "the watch code", "no watch code"};
    }
    return {"kx link", "KX_LINK_KEY", "no KX_LINK_KEY"};
}

const char kHungUp[] = "it hung up during the key proof";

// One line from the pipe, or why none came.
std::string ReadLine(KeyProofPipe& pipe, Deadline deadline, std::string& why) {
    std::string line;
    switch (pipe.readLine(pipe.context, deadline, line)) {
        case ProofRead::Line:
            break;
        case ProofRead::Late:
            why = "it gave no answer to the key in time";
            break;
        case ProofRead::Gone:
            why = kHungUp;
            break;
        case ProofRead::TooLong:
            why = "it sent " + ShowBytes(line) + " and no end of line";
            break;
    }
    return line;
}

bool SendLine(KeyProofPipe& pipe, const std::string& line) { return pipe.send(pipe.context, line + "\r"); }

// A line the other side sent where a proof line belongs: its own refusal,
// or something that shows it has no key.
std::string Unexpected(const KindWords& words, const std::string& line) {
    if (line == kProofRefusedLine) {
        return std::string("it does not know ") + words.name;
    }
    return std::string("it has ") + words.none + " (it sent " + ShowBytes(line) + ")";
}

KeyProofEnd ListenerProof(KeyProofPipe& pipe, const std::string& key, Deadline deadline, const KindWords& words) {
    KeyProofEnd end;
    const std::string opening = ReadLine(pipe, deadline, end.why);
    if (!end.why.empty()) {
        end.why += std::string(" (has it ") + words.name + "?)";
        return end;
    }
    uint8_t callId[kProofCallIdBytes];
    uint8_t theirs[kProofShareBytes];
    if (!ReadOpeningLine(opening, callId, theirs)) {
        end.why = Unexpected(words, opening);
        return end;
    }
    CodeProof proof;
    if (!AnswerProof(proof, key, words.context, callId, theirs, FreshDraw())) {
        end.why = "its key share is no point of the group";
        return end;
    }
    if (pipe.gone(pipe.context)) {
        end.why = kHungUp;
        return end;
    }
    // From here on the caller holds this side's share: whatever it does
    // next, it has had one try at the key.
    end.guess = true;
    if (!SendLine(pipe, ShareLine(proof))) {
        end.why = kHungUp;
        return end;
    }
    const std::string confirm = ReadLine(pipe, deadline, end.why);
    if (!end.why.empty()) {
        return end;
    }
    uint8_t tag[kProofTagBytes];
    uint8_t ours[kProofTagBytes];
    if (!ReadConfirmLine(confirm, tag)) {
        end.why = "it sent " + ShowBytes(confirm) + " where its key proof belongs";
        return end;
    }
    if (!HostChecks(proof, tag, ours)) {
        SendLine(pipe, kProofRefusedLine);
        end.why = std::string("it does not know ") + words.name;
        return end;
    }
    if (!SendLine(pipe, ConfirmLine(ours))) {
        end.why = kHungUp;
        return end;
    }
    end.guess = false;
    end.seal = std::make_unique<SealedChannel>();
    StartSeal(*end.seal, proof);
    return end;
}

KeyProofEnd CallerProof(KeyProofPipe& pipe, const std::string& key, Deadline deadline, const KindWords& words) {
    KeyProofEnd end;
    CodeProof proof;
    OpenProof(proof, key, words.context, FreshDraw());
    if (!SendLine(pipe, OpeningLine(proof))) {
        end.why = kHungUp;
        return end;
    }
    const std::string answer = ReadLine(pipe, deadline, end.why);
    if (!end.why.empty()) {
        end.why += std::string(" (has it ") + words.name + "?)";
        return end;
    }
    uint8_t theirs[kProofShareBytes];
    if (ReadBusyLine(answer, end.busySeconds)) {
        end.why = "it takes no key for " + std::to_string(end.busySeconds) + " more seconds after a wrong one";
        return end;
    }
    if (!ReadShareLine(answer, theirs)) {
        end.why = Unexpected(words, answer);
        return end;
    }
    uint8_t tag[kProofTagBytes];
    if (!CallerTag(proof, theirs, tag)) {
        end.why = "its key share is no point of the group";
        return end;
    }
    // The listener now holds this side's tag, which tests the one key it
    // chose its share with: a listener that is not the other side has had
    // one try.
    end.guess = true;
    if (!SendLine(pipe, ConfirmLine(tag))) {
        end.why = kHungUp;
        return end;
    }
    const std::string confirm = ReadLine(pipe, deadline, end.why);
    if (!end.why.empty()) {
        return end;
    }
    uint8_t hostTag[kProofTagBytes];
    if (!ReadConfirmLine(confirm, hostTag)) {
        end.why = Unexpected(words, confirm);
        return end;
    }
    if (!CallerChecks(proof, hostTag)) {
        end.why = std::string("it does not know ") + words.name;
        return end;
    }
    end.guess = false;
    end.seal = std::make_unique<SealedChannel>();
    StartSeal(*end.seal, proof);
    return end;
}

}  // namespace

KeyProofEnd ProveKeyOver(KeyProofPipe& pipe, const std::string& key, bool listening, int waitMs,
                         KeyProofKind kind) {
    if (!CodeProofReady()) {
        KeyProofEnd end;
        end.why = "the key cannot be checked (libsodium failed to start)";
        return end;
    }
    const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    const KindWords words = Words(kind);
    return listening ? ListenerProof(pipe, key, deadline, words) : CallerProof(pipe, key, deadline, words);
}

}  // namespace kx
