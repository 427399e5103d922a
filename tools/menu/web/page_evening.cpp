/*
 * Runs the game inside the page's own program and moves files between page, storage and game.
 * Matches and replays both go through one runner, which steps into the match's folder, resets the
 * devices, starts the game and turns what it throws into one line of text. For a linked match the
 * lane must be offered before the match is played, because the match withdraws the offered channel
 * when it ends. Dropped files are sorted into a replay, a data set or neither, and a name the menu
 * keeps for itself is refused first.
 */
#include "menu/web/page_evening.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/startup.h"
#include "kx_tool/map_render.h"
#include "menu/match_folder.h"
#include "menu/menu_state.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/file_set.h"
#include "platform/files.h"
#include "platform/port/meet_setting.h"
#include "platform/replay.h"
#include "platform/serial.h"
#include "platform/web/web_audio.h"
#include "platform/web/web_keyed_lane.h"
#include "platform/web/web_meeting.h"
#include "platform/web/web_page.h"
#include "state/errors.h"
#include "state/exit_status.h"
#include "state/game_state.h"

namespace kx::menu {

namespace fs = std::filesystem;

namespace {

// The game as a program of its own would start: every device as fresh.
void StartFresh() {
    ResetCommonPlatform();
    WebBackendReset();
}

// Runs the game in folder; its exit status, or kExitFatalError with its
// one line in error.
int RunGameHere(const std::string& folder, const std::string& replay, std::string& error) {
    // Stays at this value when anything below throws, so a failed start can't be taken for a
    // played match.
    int status = kExitFatalError;
    try {
        // Relative paths such as "replays" below resolve inside folder, so this comes before the
        // first of them.
        const tool::InDirectory here(folder);
        StartFresh();
        web::PagePlaying(true);
        auto game = std::make_unique<GameState>();
        if (replay.empty()) {
            ReplayRecordInto("replays");
        } else {
            ReplayPlayFrom(replay);
        }
        status = StartUp(*game);
    } catch (const FatalError& failure) {
        error = failure.what();
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    // Stands after the catches, so the page leaves its playing state and the display and replay
    // are reset whether the game returned or threw.
    web::PagePlaying(false);
    DisplayClose();
    ResetReplay();
    return status;
}

// The other side's game may start a while after this one: it may still be
// writing the files it was sent.
constexpr int kLaneWaitMs = 60000;

// The page's calls take a plain function and a void pointer, so the std::function travels as the
// context. An empty one means nobody can stop the wait; calling it would throw.
bool Stopped(void* context) {
    const auto& stop = *static_cast<const std::function<bool()>*>(context);
    return stop && stop();
}

std::string Lower(std::string text) {
    // The unsigned char matters: std::tolower is undefined for a negative char, which a byte of a
    // non-ASCII name may be.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Names the game or the menu write themselves, never taken from a visitor.
bool OursOnly(const std::string& name) {
    // Compared in lower case, so "KX2.DAT", "Kx-notes.txt" and "a.TMP" are all ours, while
    // "KX.DAT" is not and may be given.
    const std::string lower = Lower(name);
    return lower == "kx2.dat" || lower == "replays" || lower.rfind("kx-", 0) == 0 ||
           (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".tmp") == 0);
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_regular_file()) {
            names.push_back(entry.path().filename().string());
        }
    }
    // A directory is listed in no set order; sorting makes the list the same each time.
    std::sort(names.begin(), names.end());
    return names;
}

// The given data set over the last one: its files replace the last set's
// once they are all written, and what the menu keeps beside a set (the
// league, the settings, the match folder) stays.
void KeepGivenSet(const std::string& from, const std::vector<std::string>& names) {
    ReplaceFileSet(from, names, kPageGivenFolder, OursOnly);
}

}  // namespace

void MendKeptMatchFolders() try {
    for (const char* set : {kPageDemoFolder, kPageGivenFolder}) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(set, error)) {
            if (!entry.is_directory(error) || entry.is_symlink(error)) {
                continue;
            }
            for (const auto& kept : fs::directory_iterator(entry.path(), error)) {
                // Only a plain file named as one of the data set's, which a
                // match folder takes as a link, can be a link that came back.
                const std::string name = kept.path().filename().string();
                // The status is that of the entry itself, not of what it points to, so a working
                // link is not a plain file and stays. KX.DAT, KX2.DAT and the front-end's names
                // are spared even when the set has a file of the same name.
                if (!fs::is_regular_file(kept.symlink_status(error)) || name == "KX.DAT" || name == "KX2.DAT" ||
                    IsFrontEndName(name) || !fs::is_regular_file(fs::symlink_status(fs::path(set) / name, error))) {
                    continue;
                }
                fs::remove(kept.path(), error);
            }
        }
    }
} catch (const std::exception& error) {
    // What cannot be mended shows when a match cannot start, with its line.
    std::fprintf(stderr, "kx-menu: the match folders cannot be mended: %s\n", error.what());
}

MatchOutcome PlayMatchHere(const std::string& folder) {
    MatchOutcome outcome;
    SayOnPage("");
    // Listed before the game runs, because the run records into the same folder and its replay
    // must be told from the older ones.
    const std::set<std::string> before = ReplaysIn(folder);
    const double started = web::PageNow();
    std::string error;
    const int status = RunGameHere(folder, "", error);
    SerialOfferChannel(nullptr);  // a lane the game never took is no next match's
    outcome.seconds = (web::PageNow() - started) / 1000.0;
    // Both statuses are passed on as true, so a match that ended with its link corrupted is still
    // read for an outcome; the other statuses give false.
    ReadOutcome(outcome, folder, before, status == kExitMatchPlayed || status == kExitLinkCorrupted);
    // The game's own line replaces whatever reading the outcome left. The bare status is named
    // only when there is neither a played match nor a line.
    if (!error.empty()) {
        outcome.error = "kx: " + error;
        SayOnPage(outcome.error);
    } else if (!outcome.played && outcome.error.empty()) {
        outcome.error = "kx ended with status " + std::to_string(status) + " and no scores";
    }
    return outcome;
}

std::string OfferLinkLane(const Environment& game, const std::function<bool()>& stop) {
    std::string com;
    std::string meet;
    std::string key;
    // The port's number isn't known here, so settings are told apart by form: KX_COM2_MEET by its
    // ending, KX_COM2 by a value starting with "meet:", which is cut off. The key is tested first,
    // so its value is never read as a port.
    for (const auto& [name, value] : game) {
        if (name == "KX_LINK_KEY") {
            key = value;
        } else if (name.size() > 5 && name.compare(name.size() - 5, 5, "_MEET") == 0) {
            meet = value;
        } else if (value.rfind("meet:", 0) == 0) {
            com = value.substr(5);
        }
    }
    // No such setting means a match without a link, which gives the same empty answer as a lane
    // that was offered.
    if (meet.empty()) {
        return "";
    }
    MeetingAsk ask;
    bool host = false;
    std::string why;
    if (!ParseMeetSetting(com, meet, ask, host, why)) {
        return why;
    }
    // The const is cast away only to fit the void pointer; Stopped puts it back. The pointer is
    // good because both waits end before this function returns.
    void* context = const_cast<std::function<bool()>*>(&stop);
    web::PageMeeting lane = web::PageOpenMeeting(
        {host ? PageMeetingKind::HostLane : PageMeetingKind::JoinLane, ask.room, ask.ticket, kGameLane}, kLaneWaitMs,
        Stopped, context);
    web::PageAwaitPartner(lane, kLaneWaitMs, Stopped, context);
    if (lane.status != web::PageMeetStatus::kPaired) {
        web::PageMeetingClose(lane);
        return lane.status == web::PageMeetStatus::kCancelled ? "the match was stopped before the other side came"
               : lane.status == web::PageMeetStatus::kRefused
                   ? "the meeting server gave the game no lane: " + MeetingRefusalText(lane.error)
               : lane.status == web::PageMeetStatus::kTimedOut
                   ? "the other side's game did not come within " + std::to_string(kLaneWaitMs / 1000) + " seconds"
                   : "the game's lane of the room: " + lane.error;
    }
    // Reached only with a paired lane, whose ownership moves on here; the failing path above
    // closes it instead.
    web::OfferKeyedLane(std::move(lane), key, host);
    return "";
}

std::string PlayReplayHere(const std::string& folder, const std::string& replay) {
    SayOnPage("");  // a line of before would seem to be about this replay
    std::string error;
    const int status = RunGameHere(folder, replay, error);
    if (!error.empty()) {
        return "kx: " + error;
    }
    // A run that threw nothing can still end with another status, so that gets a line of its own.
    return status == kExitMatchPlayed ? "" : "kx could not play the replay " + replay;
}

void DownloadReplay(const std::string& path) {
    try {
        web::PageDownload(fs::path(path).filename().string(), ReadWholeFile(path), "application/octet-stream");
    } catch (const FatalError& error) {
        SayOnPage(error.what());
    }
}

Dropped TakeDroppedFiles() {
    Dropped dropped;
    std::string folder;
    std::string refused;
    if (!web::PageTakeDrop(folder, refused)) {
        return dropped;
    }
    std::vector<std::string> names = FilesIn(folder);
    // Refused names join those the page already put in the list, parted by commas. They go before
    // the kinds are told apart, so one replay dropped beside a "kx-" file still counts as a single
    // file.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const std::string& name) {
                                   if (OursOnly(name)) {
                                       refused += (refused.empty() ? "" : ", ") + name;
                                       return true;
                                   }
                                   return false;
                               }),
                names.end());
    const bool config = std::find(names.begin(), names.end(), "KX.DAT") != names.end();
    // Lower casing keeps the length, so the offset from the original name fits, and "GAME.KXR" is
    // a replay too. A bare ".kxr" is not.
    if (names.size() == 1 && Lower(names[0]).size() > 4 &&
        Lower(names[0]).compare(names[0].size() - 4, 4, ".kxr") == 0) {
        dropped.kind = Dropped::kReplay;
        dropped.folder = folder;
        dropped.file = names[0];
    } else if (config) {
        try {
            KeepGivenSet(folder, names);
            // Set only once the files are in place; a failure goes to the catch, which reports
            // kUnknown with the reason.
            dropped.kind = Dropped::kDataSet;
            dropped.folder = kPageGivenFolder;
        } catch (const FatalError& error) {
            dropped.kind = Dropped::kUnknown;
            dropped.line = error.what();
        }
    } else {
        dropped.kind = Dropped::kUnknown;
        dropped.line = kPageTakesWhat;
    }
    // An unknown drop keeps the line it already has. Otherwise KX.DAT given with KX2.DAT is taken
    // as a data set, with the line "Not taken: KX2.DAT".
    if (!refused.empty() && dropped.kind != Dropped::kUnknown) {
        dropped.line = "Not taken: " + refused;
    }
    return dropped;
}

void SayOnPage(const std::string& line) { web::PageSetLine(line); }

void KeepFiles() { web::PageKeep(); }

}  // namespace kx::menu
