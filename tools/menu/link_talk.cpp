#include "menu/link_talk.h"

#include "platform/port/code_proof.h"

namespace kx::menu {

// The joining side names its version, proves the code to the host and
// the host to it (platform/port/code_proof.h). `wrong` tells a wrong code
// apart from a broken exchange.
bool ProveCode(Connection& c, const std::string& code, bool& wrong, std::string& why) {
    wrong = false;
    if (!CodeProofReady()) {
        why = "the match code cannot be checked (libsodium failed to start)";
        return false;
    }
    CodeProof proof;
    OpenProof(proof, code, "kx-menu", FreshDraw());
    std::string line;
    // The opening goes with the first line, not a round trip later: a host
    // crowded by strangers keeps a place for a caller that has opened.
    if (!Send(c, HelloLine() + "\n" + OpeningLine(proof) + "\n", why) || !HearHello(c, why) ||
        !ReadLine(c, line, why) || Refusal(c, line, why)) {
        return false;
    }
    uint8_t share[kProofShareBytes];
    uint8_t tag[kProofTagBytes];
    if (!ReadShareLine(line, share)) {
        why = c.who + " sent no proof of the match code";
        return false;
    }
    if (!CallerTag(proof, share, tag)) {
        why = c.who + " sent a share of the code proof that is no point of the group";
        return false;
    }
    if (!SendLine(c, ConfirmLine(tag), why) || !ReadLine(c, line, why)) {
        return false;
    }
    if (line == "REFUSED wrong match code") {
        wrong = true;
        why = "wrong match code";
        return false;
    }
    if (Refusal(c, line, why)) {
        return false;
    }
    if (!ReadConfirmLine(line, tag) || !CallerChecks(proof, tag)) {
        why = c.who + " does not know the match code: is it the host you meant?";
        return false;
    }
    return StartSealing(c, proof, why);
}

}  // namespace kx::menu
