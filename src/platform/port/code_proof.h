#pragma once

// Who may join, proved: two sides that share a short code (kx-menu's six
// digits, kx's KX_LINK_KEY) show each other that they know it, and nobody
// who watches or takes part in an exchange can test other codes against
// it afterwards. With a code of six digits a challenge answered with a
// keyed hash would give away the code to anyone holding one answer: a
// million hashes take a second. So the proof is CPace, a balanced
// password-authenticated key exchange, on the ristretto255 group of
// libsodium:
//
//   caller -> host   KX-PAKE <call id> <Ya>     Ya = ya * G
//   host -> caller   KX-PAKE <Yb>               Yb = yb * G
//   caller -> host   KX-CONFIRM <Ta>
//   host -> caller   KX-CONFIRM <Tb>
//
// G is a point hashed from the code, the call id (16 random bytes of the
// caller's) and what the code opens; ya and yb are fresh random scalars.
// Ya and Yb are random points whatever the code, so they tell nothing; a
// side with the wrong code gets a different G and a different shared
// secret, and the tags made from that secret only say "not this code".
// The host checks the caller's tag before it sends anything keyed, so a
// stranger learns nothing beyond its one guess; a fake host learns only
// whether the one code it chose for its G was right.
//
// Each exchange that gets as far as the host's share is thus one guess at
// the code. The host counts them and pauses after each wrong one, longer
// after each; see WrongGuessPauseMs for what that allows in an evening.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kx {

constexpr size_t kProofCallIdBytes = 16;
constexpr size_t kProofScalarBytes = 32;
constexpr size_t kProofShareBytes = 32;
constexpr size_t kProofTagBytes = 32;

// The random draws of one side for one exchange. Tests pass their own to
// replay an exchange exactly; everything else takes FreshDraw().
struct ProofDraw {
    uint8_t callId[kProofCallIdBytes] = {};  // the caller's only
    uint8_t scalar[kProofScalarBytes] = {};
};
ProofDraw FreshDraw();

// One side's state through one exchange.
struct CodeProof {
    bool host = false;
    uint8_t callId[kProofCallIdBytes] = {};
    uint8_t scalar[kProofScalarBytes] = {};
    uint8_t callerShare[kProofShareBytes] = {};
    uint8_t hostShare[kProofShareBytes] = {};
    uint8_t confirmKey[64] = {};  // from the shared secret; zero until known
    // The secret of the whole exchange (call id, shares, roles): what the
    // sealed channel's keys come from once both tags are checked.
    uint8_t sessionKey[64] = {};

    CodeProof() = default;
    CodeProof(const CodeProof&) = delete;
    CodeProof& operator=(const CodeProof&) = delete;
    ~CodeProof();
};

// False when libsodium cannot start, which no proof can do without.
bool CodeProofReady();

// The caller's opening: the call id and its share. `context` names what
// the code opens ("kx link", "kx-menu 2"); both sides must give the same.
void OpenProof(CodeProof& proof, const std::string& code, const std::string& context, const ProofDraw& draw);

// The host's answer to an opening: its own share, and the shared secret.
// False for a caller's share that is no point of the group or the
// identity, which would make the secret one a stranger knows.
bool AnswerProof(CodeProof& proof, const std::string& code, const std::string& context,
                 const uint8_t (&callId)[kProofCallIdBytes], const uint8_t (&callerShare)[kProofShareBytes],
                 const ProofDraw& draw);

// The caller, given the host's share: its tag. False for a degenerate
// share, as above.
bool CallerTag(CodeProof& proof, const uint8_t (&hostShare)[kProofShareBytes], uint8_t (&tag)[kProofTagBytes]);

// The host checks the caller's tag and only then has its own to send.
bool HostChecks(const CodeProof& proof, const uint8_t (&callerTag)[kProofTagBytes],
                uint8_t (&hostTag)[kProofTagBytes]);

// The caller checks the host's tag: the host knew the code too.
bool CallerChecks(const CodeProof& proof, const uint8_t (&hostTag)[kProofTagBytes]);

// The lines, without their ends (kx ends them with a carriage return,
// kx-menu with a line feed).
constexpr const char* kProofShareWord = "KX-PAKE ";
constexpr const char* kProofConfirmWord = "KX-CONFIRM ";
constexpr const char* kProofBusyWord = "KX-BUSY ";
constexpr const char* kProofRefusedLine = "KX-REFUSED";

std::string OpeningLine(const CodeProof& proof);
bool ReadOpeningLine(const std::string& line, uint8_t (&callId)[kProofCallIdBytes],
                     uint8_t (&share)[kProofShareBytes]);
std::string ShareLine(const CodeProof& proof);
bool ReadShareLine(const std::string& line, uint8_t (&share)[kProofShareBytes]);
std::string ConfirmLine(const uint8_t (&tag)[kProofTagBytes]);
bool ReadConfirmLine(const std::string& line, uint8_t (&tag)[kProofTagBytes]);
// "Come back in this many seconds": a host that pauses after wrong
// guesses says so rather than leave the caller guessing why.
std::string BusyLine(int64_t waitMs);
bool ReadBusyLine(const std::string& line, int& seconds);
bool IsProofLine(const std::string& line);

// The pause after the n-th wrong guess at a code, n counted from 1 over
// the host's whole run: 10 s times n. The k-th guess can come no sooner
// than 5 k (k - 1) seconds after the first, so four hours allow 54
// guesses and an evening of eight hours 76: against six digits a chance
// of 1 in 18,500 (1 in 13,100). A friend's slip of the finger costs ten
// seconds.
int64_t WrongGuessPauseMs(int wrongSoFar);
// After this many wrong guesses a host gives out a fresh code: whatever a
// guesser has learnt of the old one, it starts over.
constexpr int kWrongGuessesPerCode = 3;

}  // namespace kx
