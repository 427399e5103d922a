/*
 * Answers the kx-menu command line without opening the window: the first word picks the play,
 * league or watch runner, and a result of -1 tells the caller to open the window instead. Each
 * runner parses its own options, and failures travel up as exceptions, which AnswerCommandLine
 * turns into one line on standard error and exit status 2 for a UsageError or 1 for other standard
 * exceptions. Play lays the options over the data set's settings, opens the host's listener once
 * if there is one, then runs the matches in turn, each reported and added to the league file. The
 * closing table is read back from that file, so it also holds matches of earlier runs.
 */
#include "menu/command_line.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "core/standings.h"
#include "kx_tool/tool_common.h"
#include "menu/data_set.h"
#include "menu/league.h"
#include "menu/link_call.h"
#include "menu/link_talk.h"
#include "menu/match_folder.h"
#include "menu/meet_code.h"
#include "menu/run_match.h"
#include "menu/remembered.h"
#include "menu/stop_signals.h"
#include "menu/watch_feed.h"
#include "platform/port/meet_setting.h"
#include "state/errors.h"

namespace kx::menu {

namespace {

// --help prints this whole. Defaults are written out as plain words, such as the 600 s of --wait,
// and stand again as values in RunPlay, so the two have to be changed together.
constexpr const char* kUsage =
    "usage: kx-menu [--data DIR]\n"
    "       kx-menu play [--data DIR] [--mode single|hotseat|host] [--fighters 1,2,3]\n"
    "                    [--one N] [--two N] [--arena FILE] [--time SECONDS]\n"
    "                    [--difficulty N] [--gore N] [--grassdirt on|off]\n"
    "                    [--popups on|off] [--unfairfire on|off] [--coop on|off]\n"
    "                    [--matches N] [--listen ADDRESS] [--port N] [--code CODE]\n"
    "                    [--wait SECONDS] [--server HOST:PORT]\n"
    "       kx-menu play [--data DIR] --mode join --address HOST[:PORT] --code CODE\n"
    "                    [--matches N]\n"
    "       kx-menu play [--data DIR] --mode join --server HOST:PORT --code ROOM-CODE\n"
    "                    [--matches N]\n"
    "       kx-menu league [--data DIR]\n"
    "       kx-menu --watch ROOM-CODE [--data DIR] [--server HOST:PORT]\n"
    "       kx-menu --help | --version\n"
    "\n"
    "Sets up a match of kx, plays it and keeps a league of the results.\n"
    "\n"
    "With no command it opens its window: choose the mode (single PC, hot seat,\n"
    "host or join a linked match), the fighters, the arena and the time, and\n"
    "play; Enter on every screen takes what is shown. A pad: d-pad or stick\n"
    "moves, A chooses, B goes back, Start plays.\n"
    "\n"
    "play    plays a match without the window of kx-menu (kx still opens its\n"
    "        own) and prints the standings and the league. It starts from\n"
    "        the data set's own KX.DAT; the options change what they name.\n"
    "        --fighters  the fighters taking part, by their slot in KX.DAT\n"
    "        --one       the fighter the first person steers (0: none, the\n"
    "                    computer steers all); --two the second person's\n"
    "                    (hot seat; in a linked match the joining person's)\n"
    "        --matches   plays that many matches one after the other\n"
    "        --mode host waits for the other PC's kx-menu, shows the match code\n"
    "                    it must give and plays the match linked with it:\n"
    "        --listen    the address to listen on (default: every address)\n"
    "        --port      the menu's port (default 7777; 0: one the system\n"
    "                    picks); the game uses the next one (or a free one)\n"
    "        --code      the match code, 6 digits (default: a fresh one)\n"
    "        --wait      how long to wait for the other side (default 600 s)\n"
    "        --server    meets the other side through kx-server at HOST:PORT\n"
    "                    in place of a port of its own: the code to give is\n"
    "                    the room and the match code, as 7-482913; friends\n"
    "                    watch with the watch code printed beside it\n"
    "        --mode join calls the host at --address with its --code, takes\n"
    "                    its settings and any arena or fighter files this\n"
    "                    folder lacks (kept in kx-joined/) and plays; with\n"
    "                    --server, through that server with the host's\n"
    "                    ROOM-CODE\n"
    "league  prints the league: matches, wins, total and average score of\n"
    "        every fighter\n"
    "--watch watches a linked match live through kx-server (--server, or\n"
    "        KX_SERVER) with the watch code its host shows (7-915204), in\n"
    "        kx's window a few seconds behind, and keeps its replay in\n"
    "        kx-joined/replays/\n"
    "\n"
    "Files, in the data folder (DIR, or the current folder):\n"
    "  KX.DAT          read only: the starting point of every match\n"
    "  kx-match/       the match's own KX.DAT, links to the data files, and\n"
    "                  what kx writes (KX2.DAT, replays/, F12 screenshots);\n"
    "                  a second kx-menu running plays in kx-match-2/ ...\n"
    "  kx-results.csv  the league: one line per fighter and match, appended\n"
    "  kx-joined/      the same for a linked match joined, with the files\n"
    "                  received from the host\n"
    "  kx-menu.cfg     the settings of the last match played in the window\n"
    "When the data folder cannot be written (an installed data set), all but\n"
    "KX.DAT are kept in $XDG_DATA_HOME/kx/NAME (~/.local/share/kx/NAME).\n"
    "\n"
    "Environment:\n"
    "  KX_GAME         the kx program to run (default: kx beside kx-menu); a\n"
    "                  name without a slash is looked for on PATH only\n"
    "  KX_MENU_LISTEN  the address the window's host listens on (default:\n"
    "                  every address)\n"
    "  KX_MENU_PORT    the window's host menu port (default 7777, or one the\n"
    "                  system picks when it is taken; 0: the system picks)\n"
    "  KX_SERVER       the kx-server (HOST:PORT) linked matches meet through:\n"
    "                  in the window, and in play when no --server is given\n"
    "                  and no --address, --listen or --port asks for the\n"
    "                  direct way\n"
    "\n"
    "Ctrl+C, SIGTERM or SIGHUP during a match end it as closing kx's window\n"
    "does: the match is recorded, then kx-menu stops.\n"
    "\n"
    "Exit status: 0 when every match was played and recorded, 1 when one\n"
    "could not be (the reason in one line on standard error), 2 for a wrong\n"
    "command line.\n";

// Cuts the text at its commas, so "1,2,3" gives 1, 2 and 3. Empty text gives an empty list because
// getline finds no word at all, while "1,,2" has an empty word in the middle and is refused.
// Duplicates stay in, and the slots are not compared with the number of fighters here.
std::vector<int> SlotList(const std::string& text) {
    std::vector<int> slots;
    std::istringstream in(text);
    for (std::string word; std::getline(in, word, ',');) {
        // With digits only and two at most, std::stoi can neither throw nor overflow, so a bad
        // word ends as a wrong command line: "07" reads as 7, while "-1" and "100" are refused.
        if (word.empty() || word.size() > 2 || word.find_first_not_of("0123456789") != std::string::npos) {
            throw tool::UsageError{"--fighters takes slot numbers with commas between, as 1,2,3"};
        }
        slots.push_back(std::stoi(word));
    }
    return slots;
}

// An option that is not given leaves the data set's own value in force. The words are compared
// exactly, so "On" or "1" is a wrong command line rather than a guess.
bool Switch(const tool::Arguments& a, const std::string& option, bool current) {
    if (!a.Has(option)) {
        return current;
    }
    const std::string& value = a.options.at(option);
    if (value != "on" && value != "off") {
        throw tool::UsageError{option + " takes on or off"};
    }
    return value == "on";
}

// Starts from a copy of the data set's settings and overwrites just what the options name.
// FitPeople comes after the mode, the fighters and both people are in, so that it works on the
// final choice; an option that touches any of these belongs above it.
MatchSettings SettingsFromOptions(const tool::Arguments& a, const DataSet& set) {
    MatchSettings s = set.settings;
    if (a.Has("--mode")) {
        if (!ModeFromWord(a.options.at("--mode"), s.mode)) {
            throw tool::UsageError{"--mode takes single, hotseat, host or join"};
        }
    } else if (s.mode == MatchMode::Host || s.mode == MatchMode::Join) {
        // A linked mode left in the data set is not taken over: it would need an address or a code
        // that a plain "play" does not give. Linked play therefore has to be asked for with --mode
        // each time.
        s.mode = MatchMode::SinglePc;
    }
    if (a.Has("--fighters")) {
        s.fighters = SlotList(a.options.at("--fighters"));
    }
    // The people's choices run from 0, where the computer steers, up to the number of fighters in
    // this data set, so the highest value allowed differs from one data set to another.
    const int fighters = static_cast<int>(set.fighters.size());
    s.playerOne = tool::IntegerOption(a, "--one", s.playerOne, 0, fighters);
    s.playerTwo = tool::IntegerOption(a, "--two", s.playerTwo, 0, fighters);
    FitPeople(s);
    if (a.Has("--arena")) {
        s.mapFile = a.options.at("--arena");
        // The arena is named relative to the data folder; a name that does not pass ends here with
        // status 2, before any match folder is prepared.
        if (!IsPlainFileName(s.mapFile)) {
            throw tool::UsageError{"--arena takes the name of a map file in the data folder"};
        }
    }
    s.matchSeconds = tool::IntegerOption(a, "--time", s.matchSeconds, 1, 32767);
    s.difficulty = tool::IntegerOption(a, "--difficulty", s.difficulty, 0, 99);
    s.bloodGore = tool::IntegerOption(a, "--gore", s.bloodGore, 0, 99);
    s.grassDirt = Switch(a, "--grassdirt", s.grassDirt);
    s.popUps = Switch(a, "--popups", s.popUps);
    s.unfairFire = Switch(a, "--unfairfire", s.unfairFire);
    s.coop = Switch(a, "--coop", s.coop);
    return s;
}

// Lays the league out as a table. The widths in the format are those of the heading: 19, 7, 4, 5
// and 7 with two spaces between make 50 characters, so a line fits the buffer with room to spare.
// A column changed in one has to be changed in the other.
std::string LeagueText(const std::vector<LeagueLine>& lines) {
    std::string text = "League: " + std::to_string(MatchCount(lines)) + (MatchCount(lines) == 1 ? " match\n" : " matches\n");
    text += "fighter              matches  wins  total  average\n";
    for (const LeagueTotal& t : LeagueTotals(lines)) {
        char line[96];
        std::snprintf(line, sizeof line, "%-19s  %7d  %4d  %5d  %7.2f\n", t.fighter.c_str(), t.matches, t.wins,
                      t.totalScore, t.averageScore);
        text += line;
    }
    return text;
}

// The current folder stands in when --data is not given.
std::string DataDir(const tool::Arguments& a) { return a.Has("--data") ? a.options.at("--data") : "."; }

// One match, printed and added to the league; false when the league could
// not keep it (said on stderr: the standings are printed all the same).
bool Report(const MatchOutcome& outcome, const MatchSettings& settings, const std::string& league) {
    // Whoever kx turned away at its game port is shown, match or not.
    for (const std::string& note : outcome.dropped) {
        std::printf("kx: %s\n", note.c_str());
    }
    if (!outcome.played) {
        // A match that was not played ends the whole run: the exception skips the matches still to
        // come and gives exit status 1. ReleaseStops is called on this way out as well as at the
        // normal end, so neither leaves Report without it.
        ReleaseStops();
        throw FatalError(outcome.error);
    }
    std::fputs(StandingsText(outcome, settings).c_str(), stdout);
    // A match can be played and still carry an error text. It is shown as a remark and does not
    // change what Report returns.
    if (!outcome.error.empty()) {
        std::printf("kx said: %s\n", outcome.error.c_str());
    }
    std::fputs("\n", stdout);
    // Pushes the standings out before the league is touched, so that they come ahead of a
    // complaint on standard error even when standard output is a file or a pipe, where it is
    // buffered.
    std::fflush(stdout);
    // AddToLeague answers with the reason for a failure, and empty text means the match was kept.
    const std::string why = AddToLeague(league, LeagueLinesOf(outcome, settings));
    if (!why.empty()) {
        std::fprintf(stderr, "kx-menu: the league could not keep this match: %s\n", why.c_str());
    }
    // Comes after the league has been written: a stop asked for during the match should end
    // kx-menu only once that match is recorded.
    ReleaseStops();
    return why.empty();
}

// A linked match set up by the front-ends: the host's count is the one
// kept on both sides; the joining PC's own, when it differs, is shown below.
bool ReportLinked(Connection& other, bool host, const MatchOutcome& own, const MatchSettings& settings,
                  const std::string& folder, const std::string& league) {
    // Each side waits for the other's result, so the host uses the joiner's waiting time and the
    // joiner the host's. What goes into the league is the settled outcome that comes back, not
    // this side's own count.
    const SettledMatch settled =
        SettleLinkedMatch(other, host, own, folder, host ? kJoinerResultWaitMs : kHostResultWaitMs);
    const bool kept = Report(settled.outcome, settings, league);
    if (!settled.note.empty()) {
        std::printf("%s\n", settled.note.c_str());
    }
    if (!settled.joinerView.empty()) {
        std::printf("the joining PC counted:\n%s", FinalStandingsTable(settled.joinerView).c_str());
    }
    std::fflush(stdout);
    return kept;
}

// Tells every problem although an exception carries one: the second and later ones are printed
// here, and the first goes into the exception, which AnswerCommandLine prints. With three problems
// the order on standard error is second, third, first. An empty list means the match can go ahead.
void ThrowProblems(const std::vector<std::string>& problems) {
    if (!problems.empty()) {
        for (size_t k = 1; k < problems.size(); ++k) {
            std::fprintf(stderr, "kx-menu: %s\n", problems[k].c_str());
        }
        throw FatalError("kx would refuse the match: " + problems[0]);
    }
}

// Builds the line the host passes on to the other person. The port is read from the listener and
// not from the option, since --port 0 leaves the choice to the system. Several addresses are
// joined with " or "; with none found the text says "this machine".
std::string Invitation(const HostListener& listener, int gamePort, const std::string& code) {
    std::string addresses;
    for (const std::string& address : HostAddresses(listener)) {
        addresses += (addresses.empty() ? "" : " or ") + address;
    }
    return "kx-menu: hosting a linked match on port " + std::to_string(listener.port) + " (the game on " +
           std::to_string(gamePort) + "): the other side joins " +
           (addresses.empty() ? "this machine" : addresses) + " with the match code " + code + "\n";
}

// Waits for the other side until it joins; dropped calls are told and
// waited past.
HostCall AwaitJoiner(HostListener& listener, HostedMatch& match, int waitSeconds) {
    // The steady clock keeps the wait its full length when the system's time is set meanwhile. The
    // deadline is looked at only between calls to TakeCall, so a caller taken just before it still
    // joins, and the wait can run over by one such call.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
    while (std::chrono::steady_clock::now() < until) {
        HostCall call = TakeCall(listener, match, 200);
        if (call.result == CallResult::Joined) {
            std::fprintf(stderr, "kx-menu: %s\n", call.line.c_str());
            return call;
        }
        // A dropped call is told and the loop goes on with the time that is left; the deadline
        // does not start anew.
        if (call.result == CallResult::Dropped) {
            std::fprintf(stderr, "kx-menu: %s\n", call.line.c_str());
        }
        // Looked at whatever the call's result was, short of joining, since the person hosting
        // must pass on the new code before anyone can join with it.
        if (!call.freshCode.empty()) {
            std::printf("kx-menu: after wrong codes the match code is now %s\n", call.freshCode.c_str());
            // A new room has a new watch code too.
            if (!WatchCodeOf(listener).empty()) {
                std::printf("kx-menu: friends can watch with the code %s\n", WatchCodeOf(listener).c_str());
            }
            std::fflush(stdout);
        }
    }
    throw FatalError("nobody joined within " + std::to_string(waitSeconds) + (waitSeconds == 1 ? " second" : " seconds"));
}

// Plays one or more matches from the command line. The mode, the server and the codes are checked
// before a listener is opened, so a contradiction among them leaves nothing half set up. The
// result is 0 only when every match was kept and the league could be read back; a match that fails
// outright leaves by an exception.
int RunPlay(int argc, char** argv) {
    const tool::Arguments a = tool::ParseArguments(
        argc, argv, 2, 0,
        {"--data", "--mode", "--fighters", "--one", "--two", "--arena", "--time", "--difficulty", "--gore",
         "--grassdirt", "--popups", "--unfairfire", "--coop", "--matches", "--listen", "--port", "--code",
         "--wait", "--address", "--server"});
    const DataSet set = ReadDataSet(DataDir(a));
    const MatchSettings settings = SettingsFromOptions(a, set);
    const int matches = tool::IntegerOption(a, "--matches", 1, 1, 1000);
    const std::string kx = FindGame();
    const std::string league = LeagueFileOf(set);
    if (!HomeOf(set).notice.empty()) {
        std::fprintf(stderr, "kx-menu: %s\n", HomeOf(set).notice.c_str());
    }
    InstallStopSignals();
    bool allKept = true;
    const bool linked = settings.mode == MatchMode::Host || settings.mode == MatchMode::Join;
    std::string code = a.Has("--code") ? a.options.at("--code") : "";
    // Options that only a linked match uses are refused in the other modes instead of being passed
    // over, so that a forgotten --mode is noticed. --wait is not among them and has no effect
    // outside host mode.
    if (!linked && (a.Has("--code") || a.Has("--address") || a.Has("--listen") || a.Has("--port") ||
                    a.Has("--server"))) {
        throw tool::UsageError{"--code, --address, --listen, --port and --server are for --mode host or join"};
    }
    // The last argument tells ChosenServer that a direct connection was asked for, which by the
    // usage text keeps KX_SERVER out of play. An empty result means the direct way, and the code
    // below tests for that throughout.
    const std::string server =
        ChosenServer(a.Has("--server"), a.Has("--server") ? a.options.at("--server") : "", std::getenv("KX_SERVER"),
                     a.Has("--address") || a.Has("--listen") || a.Has("--port"));
    // The address may come from the option or from the environment, so the message names the one
    // that has to be corrected.
    if (!server.empty() && !IsServerAddress(server)) {
        throw tool::UsageError{(a.Has("--server") ? "--server" : std::string("KX_SERVER")) +
                               " takes HOST:PORT of a kx-server"};
    }
    // Only an explicit --server clashes with the direct options. A KX_SERVER set for every run
    // must not stop someone from calling an address by hand.
    if (!server.empty() && a.Has("--server") && (a.Has("--address") || a.Has("--listen") || a.Has("--port"))) {
        throw tool::UsageError{"--server goes without --address, --listen and --port"};
    }
    // Two forms of code are in use. A host, and a joiner who calls directly, give the six digits
    // alone; a joiner through a server gives room and code together, as 7-482913, and is left to
    // the next check.
    if (a.Has("--code") && (server.empty() || settings.mode == MatchMode::Host) && !IsMatchCode(code)) {
        throw tool::UsageError{"--code takes the 6 digits of a match code"};
    }
    // Filled only to test the form of the code; CallHostThrough is given the text as it was typed.
    RoomCode roomCode;
    if (!server.empty() && settings.mode == MatchMode::Join && !ParseRoomCode(code, roomCode)) {
        throw tool::UsageError{"--mode join through a server needs --code ROOM-CODE, as 7-482913"};
    }
    if (settings.mode == MatchMode::Join && server.empty() && (!a.Has("--address") || code.empty())) {
        throw tool::UsageError{"--mode join needs --address (or --server) and --code"};
    }
    // Stands outside the loop so that one listener, with its ports or its room, serves every match
    // of this run. In the other modes it is never opened.
    HostListener listener;
    int gamePort = 0;
    if (settings.mode == MatchMode::Host) {
        if (code.empty()) {
            code = NewMatchCode();
        }
        if (server.empty()) {
            HostListen(listener, a.Has("--listen") ? a.options.at("--listen") : "",
                       tool::IntegerOption(a, "--port", kMenuPort, 0, 65535));
            // The flag is false only for --port 0, where no particular port was asked for. The
            // game needs a port of its own beside the menu's, and the invitation names both.
            gamePort = GamePortFor(listener, tool::IntegerOption(a, "--port", kMenuPort, 0, 65535) != 0);
            std::fputs(Invitation(listener, gamePort, code).c_str(), stdout);
        } else {
            HostMeet(listener, server);
            // Through the server the game has no port: its lane of the room.
            gamePort = kGameLane;
            std::printf("kx-menu: hosting a linked match through %s: the other side joins with the code %s\n",
                        server.c_str(), ShownCode(listener, code).c_str());
            std::printf("kx-menu: friends can watch with the code %s\n", WatchCodeOf(listener).c_str());
        }
        // The other person needs the code before the wait can end, and a buffered standard output
        // would hold it back for as long as the wait lasts.
        std::fflush(stdout);
    }
    const int waitSeconds = tool::IntegerOption(a, "--wait", 600, 1, 86400);
    for (int match = 1; match <= matches; ++match) {
        if (settings.mode == MatchMode::Join) {
            // Every joined match starts with a new call to the host. The settings and the folder
            // come with the answer, so PrepareMatch and this side's own options for the match play
            // no part here.
            JoinAnswer answer = server.empty() ? CallHost(set, a.options.at("--address"), code)
                                               : CallHostThrough(set, server, code);
            if (!answer.joined) {
                throw FatalError(answer.why);
            }
            // RunMatch is an argument, so the match is over before ReportLinked starts to settle
            // it. The call stands left of && on purpose: with allKept first, one match the league
            // could not keep would stop all later ones from being played.
            allKept = ReportLinked(answer.host, false, RunMatch(kx, answer.folder, answer.game), answer.settings,
                                   answer.folder, league) && allKept;
            continue;
        }
        // Done again for each match and before anyone is waited for, so settings kx would refuse
        // are found at once and not after a friend has joined. The folder filled here is the one
        // HostedMatchOf and RunMatch are given.
        ThrowProblems(PrepareMatch(set, settings));
        if (settings.mode == MatchMode::Host) {
            HostedMatch hosted = HostedMatchOf(set, settings, MatchFolderOf(set), gamePort, code);
            HostCall call = AwaitJoiner(listener, hosted, waitSeconds);
            // AwaitJoiner may have replaced the code after wrong ones. Without taking it over, the
            // next match of this run would be offered under the old code.
            code = hosted.code;
            std::vector<int> keptFds;
            // The feed starts before the game because it fills keptFds, which RunMatch needs when
            // it starts kx, and it is finished only after the match has ended.
            WatchFeed feed = StartWatchFeed(listener, call.game, keptFds);
            const MatchOutcome own = RunMatch(kx, MatchFolderOf(set), call.game, keptFds);
            // True means the watch code changed during the match, so friends have to be told the
            // new one before the next match.
            if (FinishWatchFeed(feed, listener)) {
                std::printf("kx-menu: after wrong watch codes friends watch with the code %s\n",
                            WatchCodeOf(listener).c_str());
                std::fflush(stdout);
            }
            allKept = ReportLinked(call.caller, true, own, settings, MatchFolderOf(set), league) && allKept;
            continue;
        }
        // As above, the match stands left of && so that it is played even after an earlier one was
        // not kept.
        allKept = Report(RunMatch(kx, MatchFolderOf(set)), settings, league) && allKept;
    }
    std::string problem;
    // Reads the file anew, with this run's matches in it. A problem is told and makes the exit
    // status 1, but whatever lines came back are still printed.
    const std::vector<LeagueLine> lines = ReadLeague(league, &problem);
    if (!problem.empty()) {
        std::fprintf(stderr, "kx-menu: the league cannot be read: %s\n", problem.c_str());
    }
    std::fputs(LeagueText(lines).c_str(), stdout);
    return allKept && problem.empty() ? 0 : 1;
}

// Watches a friend's match through the server: in the folder of joined
// matches, which holds the data set and the files hosts sent, so that the
// kept replay sits with theirs.
int RunWatch(int argc, char** argv) {
    // The watch code is no option: it is read straight from argv[2], which AnswerCommandLine has
    // made sure is there, and option parsing begins at the word after it.
    const tool::Arguments a = tool::ParseArguments(argc, argv, 3, 0, {"--data", "--server"});
    const std::string code = argv[2];
    RoomCode room;
    if (!ParseRoomCode(code, room)) {
        throw tool::UsageError{"--watch takes the watch code the host shows, as 7-915204"};
    }
    // Watching has no direct way, hence the false: KX_SERVER can always stand in for a missing
    // --server.
    const std::string server =
        ChosenServer(a.Has("--server"), a.Has("--server") ? a.options.at("--server") : "", std::getenv("KX_SERVER"), false);
    if (server.empty()) {
        throw tool::UsageError{"--watch goes through kx-server: give --server HOST:PORT or set KX_SERVER"};
    }
    if (!IsServerAddress(server)) {
        throw tool::UsageError{(a.Has("--server") ? "--server" : std::string("KX_SERVER")) +
                               " takes HOST:PORT of a kx-server"};
    }
    const DataSet set = ReadDataSet(DataDir(a));
    const std::string kx = FindGame();
    const std::string folder = JoinFolderOf(set);
    MatchSettings settings = set.settings;
    // The watcher steers nobody in the linked match, so a mode left in the data set is replaced
    // before FitPeople and PrepareMatch see the settings.
    settings.mode = MatchMode::SinglePc;
    FitPeople(settings);
    // The folder's links to the data files are what matters: the match's
    // own KX.DAT comes in the stream.
    PrepareMatch(set, settings, folder);
    InstallStopSignals();
    // The code is passed on as written out again from its parsed room and digits, not as it was
    // typed.
    const LiveWatch watched = WatchLive(kx, folder, server, RoomCodeText(room.room, room.digits));
    if (!watched.error.empty()) {
        throw FatalError(watched.error);
    }
    // No error and no replay means the watch ended before the match did. That is a normal end with
    // status 0; only an error text leads to status 1.
    if (watched.replay.empty()) {
        std::printf("kx-menu: the watch stopped before the match ended; no replay is kept\n");
    } else {
        std::printf("kx-menu: the match watched is kept in %s/%s\n", folder.c_str(), watched.replay.c_str());
    }
    return 0;
}

// Goes from the folder straight to its league file, without ReadDataSet or FindGame, unlike play.
int RunLeague(int argc, char** argv) {
    const tool::Arguments a = tool::ParseArguments(argc, argv, 2, 0, {"--data"});
    std::fputs(LeagueText(ReadLeague(LeagueFileIn(DataDir(a)))).c_str(), stdout);
    return 0;
}

}  // namespace

// Returns the exit status, or -1 when the window should open. The standard exceptions of all
// runners are caught here, so they need no handling of their own.
int AnswerCommandLine(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    try {
        if (first == "--help" || first == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (first == "--version") {
            std::printf("kx-menu %s\n", KX_VERSION);
            return 0;
        }
        if (first == "play") {
            return RunPlay(argc, argv);
        }
        if (first == "league") {
            return RunLeague(argc, argv);
        }
        if (first == "--watch") {
            if (argc < 3) {
                throw tool::UsageError{"--watch needs the watch code the host shows"};
            }
            return RunWatch(argc, argv);
        }
        // The window opens for no arguments or for exactly "--data DIR", which makes argc 3 with
        // the program's name. "--data" alone or with more words behind it falls through to the
        // error below.
        if (first.empty() || (first == "--data" && argc == 3)) {
            return -1;
        }
        throw tool::UsageError{first == "--data" ? "--data takes one folder" : "unknown command " + first};
    } catch (const tool::UsageError& error) {
        // Stands ahead of the general handler so that a mistyped command gets the hint about
        // --help and status 2, apart from a match that failed.
        std::fprintf(stderr, "kx-menu: %s (kx-menu --help tells more)\n", error.message.c_str());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kx-menu: %s\n", error.what());
        return 1;
    }
}

}  // namespace kx::menu
