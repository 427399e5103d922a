// The menu's window: key presses and pad buttons in, the menu's picture
// out, presented as kx presents its game. Built into a web page
// (KX_MENU_IN_PAGE), the window is the page's canvas, matches run in this
// program, files come by dropping them on the page and linked matches go
// only through the server that served the page.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>

#include "demo_data/data_set.h"
#include "menu/league.h"
#include "menu/match_folder.h"
#include "menu/menu_keys.h"
#include "menu/menu_window.h"
#include "menu/remembered.h"
#include "menu/screens.h"
#include "menu/stop_signals.h"
#include "menu/watch_feed.h"
#include "platform/files.h"
#include "platform/window/key_choice_file.h"
#include "platform/window/present.h"
#include "state/errors.h"

#ifndef KX_MENU_IN_PAGE
#define KX_MENU_IN_PAGE 0
#endif
#include "menu/link_call.h"
#include "menu/link_talk.h"
#include "menu/meet_code.h"
#include "platform/port/meet_setting.h"
#if KX_MENU_IN_PAGE
#include "menu/web/page_evening.h"
#include "platform/web/web_meeting.h"
#endif

namespace kx::menu {

namespace {

constexpr const char* kTitle = "kx-menu";

struct Evening {
    DataSet set;
    Menu menu;
    std::string league;
    std::string remembered;
    ColourTable table{};  // the colours the window shows the page in
    MenuColours colours;
    ScreenPage page{};
    // A linked match hosted: the menu port (or the room), kept open while
    // the host screen shows, and the match offered on it.
    HostListener listener;
    bool portChosen = false;  // the game takes the next port, not any free one
    HostedMatch hosted;
    std::string lastFolder;  // where the last match was played
    bool closed = false;  // the window was closed while a wait went on
};

// The names printed on this keyboard's keys, for the controls screen: the
// keys are kept by place, but a player looks for the letter on the key.
// Names the menu's letters cannot show stay the places' own names.
void ReadKeyNames(Controls& controls) {
    controls.keyNames.clear();
    for (int k = 0; KeyPlaceAt(k) != 0; ++k) {
        const int place = KeyPlaceAt(k);
        const std::string name = PresentKeyName(place);
        const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char ch) {
            return ch >= ' ' && ch <= '~';
        });
        if (plain) {
            controls.keyNames[place] = name;
        }
    }
}

// fullscreen: the menu had the whole screen when its window last closed.
void OpenWindow(bool fullscreen = false) {
    std::string error;
    WindowSettings settings = ReadWindowSettings();
    settings.fullscreen = settings.fullscreen || fullscreen;
    if (!PresentOpen(kTitle, settings, error)) {
        throw FatalError(error);
    }
}

// The match (or the replay) takes the screen as the menu had it: a player
// who made the menu fill the screen gets the game so too.
bool CloseForGame(Environment& game) {
    const bool fullscreen = PresentIsFullscreen();
    PresentClose();
    if (fullscreen) {
        game.emplace_back("KX_FULLSCREEN", "1");
    }
    return fullscreen;
}

void Show(Evening& e) {
    if (e.menu.screen == Screen::Controls || e.menu.screen == Screen::Help) {
        ReadKeyNames(e.menu.controls);  // the layout may have changed since
    }
    PresentSetTitle(ScreenTitle(e.menu.screen));
    DrawMenu(e.menu, e.page, e.colours);
    PresentPicture(e.page, e.table);
}

void Remember(Evening& e) {
    const Menu& m = e.menu;
    const std::string why =
        WriteRemembered(e.remembered, EncodeRemembered(m.settings, m.joinAddress) +
                                          EncodeWay(m.server.empty() ? m.serverEntry : m.server, !m.server.empty()));
    if (!why.empty()) {
        e.menu.filesNote = "Settings not remembered: " + why;
        return;
    }
    e.menu.remembered = true;
}

std::string KeysFile(const Evening& e) { return e.set.dir + "/" + kKeyChoiceFile; }

// The players' keys as the game will read them; what cannot be followed is
// said as kx says it.
void ReadKeys(Evening& e) {
    if (!FileExists(KeysFile(e))) {
        return;
    }
    std::vector<std::string> warnings;
    e.menu.controls.choice = DecodeKeyChoice(ReadWholeFile(KeysFile(e)), warnings);
    for (const std::string& warning : warnings) {
        std::fprintf(stderr, "kx-menu: warning: %s\n", warning.c_str());
    }
}

void SaveKeys(Evening& e) {
    try {
        WriteFileAtomic(KeysFile(e), EncodeKeyChoice(e.menu.controls.choice));
    } catch (const FatalError& error) {
        e.menu.controls.note = error.what();
        e.menu.controls.refused = true;
    }
}

// While the controls screen waits for a key or a pad button, the press is
// taken whole, never as a move of the menu. False for any other event.
bool TakeChosenPress(Evening& e, const PresentEvent& event, std::map<int, PadState>& pads) {
    Controls& controls = e.menu.controls;
    // F12 still takes a screenshot: it is never a player's key.
    if (e.menu.screen != Screen::Controls || !controls.waiting ||
        (event.kind == PresentEventKind::kKey && event.code == 0x58)) {
        return false;
    }
    bool changed = false;
    if (event.kind == PresentEventKind::kKey && !event.fromPad && event.down && !event.repeat) {
        changed = ControlsTakeKey(controls, event.place);
    } else if (event.kind == PresentEventKind::kPad) {
        PadState& before = pads[event.pad];
        const uint32_t pressed = event.padState.buttons & ~before.buttons;
        before = event.padState;
        for (int b = 0; b < kPadButtonCount && controls.waiting; ++b) {
            if ((pressed >> b) & 1u) {
                changed = ControlsTakeButton(controls, b) || changed;
            }
        }
    } else if (event.kind != PresentEventKind::kKey && event.kind != PresentEventKind::kText) {
        return false;
    }
    if (changed) {
        SaveKeys(e);
    }
    return true;
}

// Asked often while the front-ends talk: Esc, a pad's B or the close
// button ends the wait at once; other keys wait for the answer.
bool StopWanted(Evening& e) {
    PresentEvent event;
    bool stop = false;
    while (PresentPollEvent(event)) {
        e.closed = e.closed || event.kind == PresentEventKind::kQuit;
        stop = stop || e.closed || (event.kind == PresentEventKind::kKey && event.down && event.code == 0x01) ||
               (event.kind == PresentEventKind::kPad && event.padState.Held(kPadB));
    }
    PresentRefresh();
    return stop;
}

// The window goes while kx has the screen, and comes back with the
// results. After a linked match set up here, the host's count is the one
// both sides keep.
void RunAndShow(Evening& e, const std::string& folder, Environment game, const MatchSettings& played,
                Connection* other = nullptr, WatchFeed* feed = nullptr, const std::vector<int>& keptFds = {}) {
    MatchOutcome outcome;
#if KX_MENU_IN_PAGE
    (void)feed;
    (void)keptFds;
    // The game's link on the page is the room's lane, opened before the
    // game starts: the menu stays to answer Esc while the other side comes.
    if (other != nullptr) {
        e.menu.joinStatus = "Waiting for the other side's game ... Esc stops";
        if (played.mode == MatchMode::Host) {
            HostNote(e.menu, "waiting for the other side's game; Esc stops");
        }
        Show(e);
        outcome.error = OfferLinkLane(game, [&e] { return StopWanted(e); });
        e.menu.joinStatus.clear();
    }
#endif
    const bool fullscreen = CloseForGame(game);
#if KX_MENU_IN_PAGE
    if (outcome.error.empty()) {
        outcome = PlayMatchHere(folder);
    } else {
        SayOnPage(outcome.error);
    }
#else
    try {
        outcome = RunMatch(FindGame(), folder, game, keptFds);
    } catch (const FatalError& error) {
        // No kx to hand the feed's pipes to: their ends close here, so
        // that the feed ends.
        for (const int fd : keptFds) {
            ::close(fd);
        }
        outcome.error = error.what();
    }
    if (feed != nullptr) {
        FinishWatchFeed(*feed, e.listener);
    }
#endif
    e.lastFolder = folder;
    OpenWindow(fullscreen);
    if (other != nullptr) {
        const bool host = played.mode == MatchMode::Host;
        e.menu.joinStatus = "Waiting for the host's result ...";
        if (host) {
            HostNote(e.menu, "waiting for the other side's result");
        }
        Show(e);
        const SettledMatch settled = SettleLinkedMatch(*other, host, outcome, folder,
                                                       host ? kJoinerResultWaitMs : kHostResultWaitMs,
                                                       [&e] { return StopWanted(e); });
        e.menu.joinStatus.clear();
        outcome = settled.outcome;
        if (!settled.note.empty()) {
            outcome.error = settled.note + (outcome.error.empty() ? "" : "; " + outcome.error);
        }
    }
    if (outcome.played) {
        const std::string why = AddToLeague(e.league, LeagueLinesOf(outcome, played));
        if (!why.empty()) {
            std::fprintf(stderr, "kx-menu: the league could not keep this match: %s\n", why.c_str());
            outcome.error = "Not in the league: " + why;
        }
    }
    ReleaseStops();
    ShowOutcome(e.menu, outcome);
    if (outcome.played) {
        e.menu.lastSettings = played;
    }
#if KX_MENU_IN_PAGE
    KeepFiles();
#endif
}

// The match just played, again in kx's window; the menu's window comes
// back with the results.
void Watch(Evening& e, const std::string& folder) {
    Environment game;
    const bool fullscreen = CloseForGame(game);
    std::string error;
#if KX_MENU_IN_PAGE
    error = PlayReplayHere(folder, e.menu.lastMatch.replay);
#else
    try {
        error = WatchReplay(FindGame(), folder, e.menu.lastMatch.replay, game);
    } catch (const FatalError& failed) {
        error = failed.what();
    }
#endif
    e.menu.hint = error;
    OpenWindow(fullscreen);
}

// KX_MENU_LISTEN and KX_MENU_PORT say where a host listens; by default
// on every address, on port 7777, or on one the system picks when that
// one is taken.
void StartListening(Evening& e) {
    const char* address = std::getenv("KX_MENU_LISTEN");
    const char* port = std::getenv("KX_MENU_PORT");
    const bool portChosen = port != nullptr && *port != '\0';
    int number = kMenuPort;
    if (portChosen && (std::string(port).find_first_not_of("0123456789") != std::string::npos ||
                       std::string(port).size() > 5 || (number = std::stoi(port)) > 65535)) {
        throw FatalError(std::string("KX_MENU_PORT: ") + port + " is no port number");
    }
    const std::string where = address != nullptr ? address : "";
    e.portChosen = number != 0;
    try {
        HostListen(e.listener, where, number);
    } catch (const FatalError&) {
        if (portChosen) {
            throw;
        }
        e.portChosen = false;
        HostListen(e.listener, where, 0);
    }
}

// The match folder written; what stops the match, or nothing.
std::vector<std::string> Prepare(Evening& e) {
    try {
        return PrepareMatch(e.set, e.menu.settings);
    } catch (const FatalError& error) {
        return {error.what()};
    }
}

#if KX_MENU_IN_PAGE
// The server that served the page, as HOST:PORT; empty for a page no
// server served.
std::string PageServer() { return ServerOfMeetingUrl(web::PageMeetingUrl()); }
#endif

// The code the other side enters, also under the picture on the page,
// where it can be copied.
void ShowCode(Evening& e) {
#if KX_MENU_IN_PAGE
    SayOnPage("The other side joins with the code " + ShownCode(e.listener, e.menu.code));
#else
    (void)e;
#endif
}

// A server out of reach would refuse every Enter after it: the next try
// goes the direct way, and the host screen offers the server again. A page
// has no other way than the server that served it.
void HostingFailed(Evening& e, const std::string& why) {
    if (e.menu.server.empty() || e.menu.inPage) {
        ShowProblems(e.menu, "The match cannot be hosted:", {why});
        return;
    }
    e.menu.serverEntry = e.menu.server;
    e.menu.server.clear();
    ShowProblems(e.menu, "The match cannot be hosted:",
                 {why, "Enter hosts the direct way; Up on the host screen offers the server again."});
}

// The host screen: the match is written, the menu port opened and the
// friend awaited there, each frame.
void Host(Evening& e) {
    const std::vector<std::string> problems = Prepare(e);
    if (!problems.empty()) {
        ShowProblems(e.menu, "kx would refuse this match:", problems);
        return;
    }
    Remember(e);
    // The way was changed on the host screen: the match is offered again that way.
    if (e.listener.IsOpen() && e.listener.server != e.menu.server) {
        e.listener.Close();
    }
    try {
        if (!e.listener.IsOpen()) {
            if (e.menu.server.empty()) {
                StartListening(e);
            } else {
                HostMeet(e.listener, e.menu.server);
            }
        }
        if (e.menu.code.empty()) {
            e.menu.code = NewMatchCode();
        }
        // Through a server the game has no port: its lane of the room.
        e.hosted = HostedMatchOf(e.set, e.menu.settings, MatchFolderOf(e.set),
                                 e.menu.server.empty() ? GamePortFor(e.listener, e.portChosen) : kGameLane,
                                 e.menu.code);
    } catch (const FatalError& error) {
        e.listener.Close();
        HostingFailed(e, error.what());
        return;
    }
    e.menu.hostAddresses = HostAddresses(e.listener);
    e.menu.hostPort = e.listener.port;
    e.menu.hostRoom = e.listener.room;
    e.menu.watchCode = WatchCodeOf(e.listener);
    e.menu.hostLog.clear();
    e.menu.wayEditing = false;  // a friend may have joined while it was changed
    e.menu.screen = Screen::Host;
    ShowCode(e);
    if (e.menu.server.empty()) {
        std::printf("kx-menu: hosting on port %d with the match code %s\n", e.listener.port, e.menu.code.c_str());
    } else {
        std::printf("kx-menu: hosting through %s with the code %s\n", e.menu.server.c_str(),
                    ShownCode(e.listener, e.menu.code).c_str());
        std::printf("kx-menu: friends can watch with the code %s\n", e.menu.watchCode.c_str());
    }
    std::fflush(stdout);
}

// Takes a call on the host screen, if one came; plays when the friend joined.
bool Listen(Evening& e) {
    if (e.menu.screen != Screen::Host) {
#if KX_MENU_IN_PAGE
        if (e.listener.IsOpen()) {
            SayOnPage("");
        }
#endif
        e.listener.Close();
        return false;
    }
    HostCall call = TakeCall(e.listener, e.hosted, 0);
    if (call.result == CallResult::None) {
        return false;
    }
    std::fprintf(stderr, "kx-menu: %s\n", call.line.c_str());
    RoomCode fresh;
    if (!call.freshCode.empty() && ParseRoomCode(call.freshCode, fresh)) {
        // A new room, or new digits in it.
        e.menu.hostRoom = fresh.room;
        e.menu.code = fresh.digits;
        e.menu.watchCode = WatchCodeOf(e.listener);
    } else if (!call.freshCode.empty()) {
        e.menu.code = call.freshCode;
    }
    if (!call.freshCode.empty()) {
        ShowCode(e);
    }
    if (call.result == CallResult::Dropped) {
        HostNote(e.menu, call.line);
        return true;
    }
    // The feed takes the room's watch lane before the menu lets go of the room.
    std::vector<int> keptFds;
    WatchFeed feed = StartWatchFeed(e.listener, call.game, keptFds);
    e.listener.Close();
    RunAndShow(e, MatchFolderOf(e.set), call.game, e.menu.settings, &call.caller, &feed, keptFds);
    return true;
}

#if !KX_MENU_IN_PAGE
// The join screen with a watch code: the friend's match in kx's window,
// then the join screen again, saying where its replay is kept.
void WatchFriend(Evening& e) {
    Remember(e);
    Environment game;
    const bool fullscreen = CloseForGame(game);
    LiveWatch watched;
    try {
        const std::string folder = JoinFolderOf(e.set);
        MatchSettings settings = e.set.settings;
        settings.mode = MatchMode::SinglePc;
        FitPeople(settings);
        PrepareMatch(e.set, settings, folder);
        watched = WatchLive(FindGame(), folder, e.menu.server, e.menu.joinCode, game);
        e.lastFolder = folder;
    } catch (const FatalError& error) {
        watched.error = error.what();
    }
    OpenWindow(fullscreen);
    e.menu.joinStatus = !watched.error.empty() ? watched.error
                        : watched.replay.empty() ? "The watch stopped before the match ended."
                                                 : "Watched to the end; its replay is " + watched.replay + ".";
    if (!watched.error.empty()) {
        std::fprintf(stderr, "kx-menu: %s\n", watched.error.c_str());
    }
}
#endif

// The join screen's call: the host's match, then kx.
void Join(Evening& e) {
    e.menu.screen = Screen::Join;
    e.menu.joinStatus = "Calling " + (e.menu.server.empty() ? e.menu.joinAddress : "through " + e.menu.server) +
                        " ... Esc stops";
    Show(e);
    Remember(e);
    const StopCheck stop = [&e] { return StopWanted(e); };
    JoinAnswer answer = e.menu.server.empty() ? CallHost(e.set, e.menu.joinAddress, e.menu.joinCode, stop)
                                              : CallHostThrough(e.set, e.menu.server, e.menu.joinCode, stop);
    if (!answer.joined) {
        e.menu.joinStatus = answer.why;
        std::fprintf(stderr, "kx-menu: %s\n", answer.why.c_str());
        return;
    }
    e.menu.joinStatus.clear();
    RunAndShow(e, answer.folder, answer.game, answer.settings, &answer.host);
}

void Play(Evening& e) {
    FitPeople(e.menu.settings);
    if (e.menu.settings.mode == MatchMode::Host) {
        Host(e);
        return;
    }
    if (e.menu.settings.mode == MatchMode::Join) {
        Join(e);
        return;
    }
    const std::vector<std::string> problems = Prepare(e);
    if (!problems.empty()) {
        ShowProblems(e.menu, "kx would refuse this match:", problems);
        return;
    }
    Remember(e);
    RunAndShow(e, MatchFolderOf(e.set), {}, e.menu.settings);
}

// F12: the picture shown, told on the screen as well as on stdout.
void Screenshot(Evening& e) {
    std::string error;
    const std::string name = PresentScreenshot(error);
    std::printf("%s\n", name.empty() ? error.c_str() : name.c_str());
    std::fflush(stdout);
    const std::filesystem::path path(name);
    const bool here = std::filesystem::absolute(path).parent_path() == std::filesystem::path(e.set.dir);
    e.menu.hint = name.empty() ? "No screenshot: " + error
                  : here       ? "Screenshot " + path.filename().string() + " in the data folder"
                               : "Screenshot " + name;
}

// Reads the data folder dir into the evening. A folder that cannot be
// played is said in the window, where a player who started from the
// desktop looks, with every reason; a folder with no KX.DAT is offered
// the demo data set: in the player's own data folder first, as the desktop
// plays it, when the menu was only started in this folder (a terminal's
// home folder, say), and written here only when asked; in the folder
// itself when the player named it.
void OpenDataSet(Evening& e, const std::string& dir, bool named = true) {
    std::vector<std::string> broken;
    try {
        e.set = ReadDataSet(dir);
    } catch (const FatalError& error) {
        e.set = DataSet{};
        broken = WhyNoDataSet(dir, error.what());
    }
    MatchSettings settings = e.set.settings;
    std::string address;
    std::string filesNote;
    std::string kept;
    if (broken.empty()) {
        e.league = LeagueFileOf(e.set);
        e.remembered = RememberedFileOf(e.set);
        filesNote = HomeOf(e.set).notice;
        std::string problem;
        kept = ReadRemembered(e.remembered, problem);
        ApplyRemembered(kept, e.set, settings, address);
        if (!problem.empty()) {
            filesNote = "Settings not read: " + problem;
        }
    }
#if KX_MENU_IN_PAGE
    // Linked matches meet through the server that served the page, and
    // a page that none served (a file) has no way to the other side.
    const std::string server = PageServer();
    if (server.empty() && (settings.mode == MatchMode::Host || settings.mode == MatchMode::Join)) {
        settings.mode = MatchMode::SinglePc;
    }
#endif
    e.menu = NewMenu(e.set, settings);
#if KX_MENU_IN_PAGE
    e.menu.linksOffered = !server.empty();
    e.menu.server = server;
    e.menu.inPage = true;
    e.menu.watchOffered = PageWatchOffered();
#endif
    e.menu.joinAddress = address;
#if !KX_MENU_IN_PAGE
    // The way of the last evening, unless KX_SERVER names a kx-server.
    bool throughServer = false;
    ApplyWay(kept, e.menu.serverEntry, throughServer);
    if (throughServer) {
        e.menu.server = e.menu.serverEntry;
    }
    if (const char* server = std::getenv("KX_SERVER"); server != nullptr && *server != '\0') {
        if (!IsServerAddress(server)) {
            throw FatalError(std::string("KX_SERVER: ") + server + " is no HOST:PORT of a kx-server");
        }
        e.menu.server = server;
        e.menu.serverEntry = server;
    }
#endif
    e.menu.remembered = !kept.empty();
    e.menu.filesNote = filesNote;
    if (broken.empty()) {
        ReadKeys(e);
    }
    if (!broken.empty()) {
        std::error_code ignored;
        const bool noConfig = !std::filesystem::exists(std::filesystem::path(dir) / "KX.DAT", ignored);
        std::string folder = std::filesystem::absolute(dir, ignored).lexically_normal().string();
        if (folder.size() > 1 && folder.back() == '/') {
            folder.pop_back();
        }
        std::string own = named ? "" : PlayersKxFolder();
        if (!own.empty()) {
            own = std::filesystem::path(own).lexically_normal().string();
            if (own.size() > 1 && own.back() == '/') {
                own.pop_back();
            }
        }
        if (!noConfig) {
            ShowBrokenDataSet(e.menu, broken);
        } else if (own.empty()) {
            ShowBrokenDataSet(e.menu, broken, folder);
        } else {
            ShowBrokenDataSet(e.menu, broken, own, folder);
        }
    }
    e.table = MenuTable(e.set.colours);
    e.colours = PickColours(e.table);
    // The menu's screenshots and those of the matches it starts go beside
    // KX.DAT, not into the match folder kx plays in (beside the league
    // when the data folder cannot be written).
    if (!e.set.dir.empty()) {
        ::setenv("KX_SCREENSHOT_DIR", HomeOf(e.set).dir.c_str(), 0);
    }
}

// D plays the demo set in the folder offered, written there unless a
// data set is there already; H writes it into the folder started in. The
// folder is a copy: the menu that names it is replaced on the way.
void WriteDemo(Evening& e, std::string dir) {
    const bool there = FileExists(dir + "/KX.DAT");
    if (!there) {
        try {
            demo::WriteDemoData(dir);
        } catch (const std::exception& error) {
            std::vector<std::string> reasons = e.menu.problems;
            reasons.push_back(std::string("The demo data set cannot be written: ") + error.what());
            ShowBrokenDataSet(e.menu, reasons);
            return;
        }
        std::printf("kx-menu: the demo data set is in %s\n", dir.c_str());
        std::fflush(stdout);
    }
    OpenDataSet(e, dir);
    if (!e.menu.broken) {
        e.menu.hint = (there ? "Playing the data set in " : "The demo data set is in ") + ShortPath(dir);
    }
}

#if KX_MENU_IN_PAGE
// A page is left by closing it: a data set that cannot be played gives way
// to the demo set, and elsewhere the menu stays.
void QuitInPage(Evening& e) {
    if (e.menu.broken) {
        OpenDataSet(e, kPageDemoFolder);
        return;
    }
    e.menu.hint = "Close the page to leave";
}

// The match of the watch code typed, live; the results screen then shows
// it as the host's, its W and D on the replay kept.
void WatchLive(Evening& e) {
    // The join screen takes a watch code too; its own line says why not.
    const bool joinScreen = e.menu.screen == Screen::Join;
    PresentClose();
    const WatchedMatch watched =
        WatchMatchHere(e.set, joinScreen ? e.menu.joinCode : e.menu.watchTyped, e.menu.watchDelay);
    OpenWindow();
    if (watched.error.empty()) {
        e.lastFolder = watched.folder;
        ShowWatched(e.menu, watched.outcome, watched.settings);
    } else {
        (joinScreen ? e.menu.joinStatus : e.menu.watchStatus) = watched.error;
    }
}

// Files dropped on the page or chosen with its button: a replay is
// watched, a data set is played from then on.
bool TakeDrop(Evening& e) {
    const Dropped dropped = TakeDroppedFiles();
    switch (dropped.kind) {
        case Dropped::kNothing: return false;
        case Dropped::kUnknown:
            e.menu.hint = dropped.line;
            SayOnPage(dropped.line);
            return true;
        case Dropped::kReplay: {
            // A replay holds the match, not the data set's pictures and
            // map: it plays on the data set in use, as kx plays one in
            // its folder.
            PresentClose();
            const std::string set = e.menu.broken || e.set.dir.empty() ? kPageDemoFolder : e.set.dir;
            std::string error = PlayReplayHere(set, dropped.folder + "/" + dropped.file);
            // The person knows the file by its name, not by where the page put it.
            for (size_t at; (at = error.find(dropped.folder + "/")) != std::string::npos;) {
                error.erase(at, dropped.folder.size() + 1);
            }
            OpenWindow();
            e.menu.hint = error;
            SayOnPage(error.empty() ? dropped.line : error);
            return true;
        }
        case Dropped::kDataSet:
            OpenDataSet(e, dropped.folder);
            if (e.menu.broken && !e.menu.problems.empty()) {
                SayOnPage(e.menu.problems[0]);
            } else {
                e.menu.hint = "Playing the data set you gave";
                SayOnPage(dropped.line);
            }
            KeepFiles();
            return true;
    }
    return false;
}
#endif

// Follows one input; false when the player quits.
bool Follow(Evening& e, Input input) {
    const Screen before = e.menu.screen;
    switch (MenuInput(e.menu, input)) {
#if KX_MENU_IN_PAGE
        case Action::Quit: QuitInPage(e); break;
        case Action::Download: DownloadReplay(e.lastFolder + "/" + e.menu.lastMatch.replay); break;
        case Action::WatchLive: WatchLive(e); break;
#else
        case Action::Quit: return false;
        case Action::Download: break;
        case Action::WatchLive: WatchFriend(e); break;
#endif
        case Action::Play: Play(e); break;
        case Action::ClearLeague:
            try {
                ClearLeague(e.league);
            } catch (const FatalError& error) {
                e.menu.hint = "The league was not cleared";
                std::fprintf(stderr, "kx-menu: %s\n", error.what());
            }
            break;
        case Action::Watch: Watch(e, e.lastFolder); break;
        case Action::WriteDemo: WriteDemo(e, e.menu.demoFolder); break;
        case Action::WriteDemoHere: WriteDemo(e, e.menu.demoHere); break;
        case Action::SaveKeys: SaveKeys(e); break;
        case Action::None: break;
    }
    if (e.menu.screen == Screen::League && (before != Screen::League || input == Input::Yes)) {
        e.menu.leagueProblem.clear();
        ShowLeague(e.menu, ReadLeague(e.league, &e.menu.leagueProblem));
    }
#if KX_MENU_IN_PAGE
    KeepFiles();  // the keys chosen, a league cleared
#endif
    return true;
}

}  // namespace

int RunWindow(const std::string& dir, bool named) {
    try {
        Evening e;
        OpenDataSet(e, dir, named);
        InstallStopSignals();
        OpenWindow();
        if (!PresentIsVisible()) {
            PresentClose();
            throw FatalError("the window needs a display; kx-menu play plays without one");
        }
        std::map<int, PadState> pads;
        bool changed = true;
        for (bool running = true; running;) {
            PresentEvent event;
            while (running && PresentPollEvent(event)) {
                Input input{};
                bool have = false;
                if (event.kind == PresentEventKind::kQuit) {
                    running = false;
                } else if (TakeChosenPress(e, event, pads)) {
                    changed = true;
                } else if (event.kind == PresentEventKind::kKey) {
                    if (event.down && !event.fromPad && event.code == 0x58) {
                        Screenshot(e);
                        changed = true;
                    }
                    have = InputOfKey(e.menu, event, input);
                } else if (event.kind == PresentEventKind::kText && TakesText(e.menu)) {
                    MenuType(e.menu, event.text);
                    changed = true;
                } else if (event.kind == PresentEventKind::kText) {
                    have = InputOfText(e.menu, event.text, input);
                } else if (event.kind == PresentEventKind::kPad) {
                    have = InputOfPad(e.menu, event.padState, pads[event.pad], input);
                }
                if (have) {
                    running = Follow(e, input);
                    changed = true;
                }
            }
            if (!running || e.closed) {
                break;
            }
#if KX_MENU_IN_PAGE
            changed = TakeDrop(e) || changed;
#endif
            changed = Listen(e) || changed;
            if (changed) {
                Show(e);
                changed = false;
            } else {
                PresentRefresh();
            }
            PresentWait(100);
        }
        PresentClose();
        if (e.menu.broken) {
            // Whoever started kx-menu from a terminal reads why it ended.
            for (const std::string& reason : e.menu.problems) {
                std::fprintf(stderr, "kx-menu: %s\n", reason.c_str());
            }
            return 1;
        }
        return 0;
    } catch (const FatalError& error) {
        PresentClose();
        std::fprintf(stderr, "kx-menu: %s\n", error.what());
        return 1;
    }
}

}  // namespace kx::menu
