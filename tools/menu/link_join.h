#pragma once

// The joining side of a linked match set up by the front-ends, once it
// has reached the host (link_call.h natively, the page's meeting on the
// page): it proves the code, takes the host's match and the files it
// lacks, and after the match takes the host's result as the one result of
// the match.

#include <cstdint>
#include <string>
#include <vector>

#include "menu/data_set.h"
#include "menu/link_connection.h"
#include "menu/link_offer.h"
#include "menu/link_talk.h"
#include "menu/meet_code.h"
#include "menu/run_match.h"

namespace kx::menu {

struct JoinAnswer {
    bool joined = false;
    bool stopped = false;      // the person stopped the call
    std::string why;           // one line, when not joined
    MatchSettings settings;    // the host's match as this side plays it
    std::string folder;        // where this side plays it
    Environment game;          // kx's link settings
    std::string gameKey;       // kx's link key, drawn by the host for this match
    Connection host;           // kept open through the match, for its result
};

// The call on a connection to the host: the code proved, then the match
// taken as TakeMatch takes it.
bool JoinOn(Connection& c, const DataSet& own, const std::string& code, JoinAnswer& answer, int& gamePort);

// The whole call on a connection to the host, direct or through a server,
// within the call's bound: the code proved and the match taken, the
// connection kept in the answer for the result. `game` gives kx's link
// settings but its key; empty, the direct way to the game port the host
// named.
void CallOn(JoinAnswer& answer, Connection c, const DataSet& own, const std::string& code, const StopCheck& stop,
            Environment game = {});

// The call on lane 0 of the room of `code`, paired by the meeting server
// at `server` with the joiner's `ticket`: kx then links through lane 1.
void CallThroughRoom(JoinAnswer& answer, Connection c, const DataSet& own, const std::string& server,
                     const RoomCode& code, const std::string& ticket, const StopCheck& stop);

// The call once the code is proved: the host's offer, the files asked
// for, the mirrored match written and both sides' last word. Gives the
// game's port the host named.
bool TakeMatch(Connection& host, const DataSet& own, JoinAnswer& answer, int& gamePort);

// Of the files offered, those this side needs: each one the data folder
// does not have as the host has it, unless a copy kept in `folder` is the
// host's. A kept copy of a file the data folder has as the host has it
// goes.
std::vector<OfferedFile> Lacking(const DataSet& own, const std::string& folder, const MatchOffer& offer);

// Keeps a received file in folder as plain data: 0644 less the umask,
// whatever stood there before, never written through a link.
void KeepReceivedFile(const std::string& folder, const std::string& name, const std::string& bytes);

// Removes from the join folder every file kept from an earlier match that
// this match does not read; what the game and the person keep there
// (replays, screenshots, KX.DAT, KX2.DAT) stays.
void PruneJoinFolder(const std::string& folder, const std::vector<OfferedFile>& keep);

// What a linked match leaves for the league and the results screen.
struct SettledMatch {
    MatchOutcome outcome;            // the host's result, as this side names and marks it
    // The joining PC's own count, as this side names and marks the
    // fighters, when the two PCs differ.
    std::vector<Standing> joinerView;
    std::string note;                // one line on how the two views compare; empty when alike
};

// After a linked match: each side sends what its own kx counted, and the
// host's count is the match's result on both. The host waits up to waitMs
// for the joining side's count only to say whether they differ; the
// joining side takes the host's, or keeps its own with a line why.
SettledMatch SettleLinkedMatch(Connection& other, bool host, const MatchOutcome& own,
                               const std::string& folder, int waitMs, const StopCheck& stop = {});

}  // namespace kx::menu
