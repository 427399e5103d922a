#pragma once

#include <functional>
#include <string>

#include "menu/data_set.h"
#include "menu/match_outcome.h"

// What the menu does differently in a web page: the game runs in this
// program, files come from the page and go to the person's downloads, and
// what is kept is written to the browser's storage.

namespace kx::menu {

// The demo data set, written there the first time the page opens, and
// kept in the browser's storage with the league and the settings.
constexpr const char* kPageDemoFolder = "/kx/demo";
// Where a data set given on the page is kept, replacing the last one.
constexpr const char* kPageGivenFolder = "/kx/given";

// Mends what an earlier version of the page left in the browser's storage:
// the match folders' links to the data files came back from it as empty
// plain files, which the links made for a match never replaced. Those go;
// the league, the settings and the replays stay.
void MendKeptMatchFolders();

// Plays the match prepared in folder, recorded into its replays, as kx
// would in that folder; what it left there, or its one line when it stopped.
MatchOutcome PlayMatchHere(const std::string& folder);
// A linked match set up through the room names its link in `game` as kx's
// would be named (KX_COMn=meet:..., KX_COMn_MEET, KX_LINK_KEY): this
// side's end of the game's lane of the room, once the server paired it
// with the other side's, is offered to the next match under the key. Empty
// when it is (or the match has no link), else why not; `stop` may end the
// wait for the other side.
std::string OfferLinkLane(const Environment& game, const std::function<bool()>& stop);
// Plays the replay (a path inside folder, or an absolute one) on the data
// set in folder; empty when it played, else why not.
std::string PlayReplayHere(const std::string& folder, const std::string& replay);

// Whether the page can watch a match: a kx-server served it.
bool PageWatchOffered();

struct WatchedMatch {
    MatchOutcome outcome;  // played: the host's scores, and the replay kept in folder
    MatchSettings settings;  // the arena and the time, as the results screen names them
    std::string folder;
    std::string error;  // one line, when nothing was watched to the end
};
// Watches the match of the watch code (ROOM-DIGITS) live, delaySeconds
// behind, on the data set's files, and keeps its replay; the league is
// no business of a watcher's.
WatchedMatch WatchMatchHere(const DataSet& set, const std::string& code, int delaySeconds);

// Offers the file to the person as a download under its own name.
void DownloadReplay(const std::string& path);

struct Dropped {
    enum Kind { kNothing, kReplay, kDataSet, kUnknown } kind = kNothing;
    std::string folder;  // the replay's folder, or the data set's (already in kPageGivenFolder)
    std::string file;    // the replay, inside folder
    std::string line;    // kUnknown: what the page says about it
};
// The next files dropped on the page or chosen with its button, if any
// came: one .kxr file is a replay; a KX.DAT with others is a data set,
// copied over what kPageGivenFolder held.
Dropped TakeDroppedFiles();

// The one line under the picture; "" takes it away.
void SayOnPage(const std::string& line);
// Writes the league, the settings and the replays to the browser's storage.
void KeepFiles();

}  // namespace kx::menu
