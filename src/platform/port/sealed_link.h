#pragma once

// The game's link over a channel that carries bytes it cannot read (a lane
// of a meeting server's room, on the page or anywhere else that has no
// descriptor of its own): the key proved over the channel's own bytes,
// then every byte of the link sealed, as on a keyed TCP link.

#include <memory>
#include <string>

#include "platform/port/key_proof.h"
#include "platform/serial.h"

namespace kx {

// The proof of `key` (key_proof.h) over `channel`, the side that listens
// being the exchange's host. Takes no byte past the proof's last line.
KeyProofEnd ProveKeyOverChannel(SerialChannel& channel, const std::string& key, bool listening, int waitMs,
                                KeyProofKind kind = KeyProofKind::Link);

// The link over `inner` under the seal a proof gave: what is written goes
// sealed, what is read comes opened. A message that fails its check ends
// the match, scores kept, with one line that starts with `variable`
// ("KX_COM1"), as a keyed TCP link does: the proof held, so what changed it
// was on the way.
std::unique_ptr<SerialChannel> SealedLink(std::unique_ptr<SerialChannel> inner, std::unique_ptr<SealedChannel> seal,
                                          const std::string& variable);

}  // namespace kx
