#pragma once

#include <map>
#include <string>
#include <vector>

#include "config/match_config.h"
#include "menu/controls.h"
#include "menu/data_set.h"
#include "menu/league.h"
#include "menu/run_match.h"
#include "state/screen_page.h"

namespace kx::menu {

enum class Screen { Mode, Fighters, Arena, Options, Problems, Results, League, Host, Join, Controls, Help, Watch };

// What a key or a pad button means to the menu.
enum class Input {
    Up, Down, Left, Right,
    Accept,     // Enter: take what is shown and go on
    Back,       // Esc, pad B
    Toggle,     // Space, pad A on a list: take part or not, a switch on or off
    PersonOne,  // 1
    PersonTwo,  // 2
    Options,    // O
    League,     // L
    Settings,   // S
    Clear,      // C
    Yes,        // Y
    No,         // N
    Play,       // pad Start: play at once
    Watch,      // W, pad Back: watch the match just played again
    Keys,       // K: the controls screen
    Demo,       // D: the demo data set, in the player's own data folder
    DemoHere,   // H: the demo data set, written into the folder started in
    Help,       // F1 or ?: the keys of a match
    // Editing a field of the join screen with a pad (and Backspace): the
    // last character steps through those a field takes, a new one is added
    // after it, the last one goes.
    CharNext, CharPrevious, CharAdd, CharErase,
    // Backspace: the last character typed goes; an empty field stays where it is.
    Erase,
};

// Watch replays the last match; WatchLive watches a friend's match through
// the server with the code typed on the join screen (or, on a page, on the
// watch screen).
enum class Action { None, Play, Quit, ClearLeague, Watch, WatchLive, WriteDemo, WriteDemoHere, SaveKeys, Download };

// One fighter's matches of this evening, since kx-menu started.
struct EveningTotal {
    std::string fighter;
    int matches = 0;
    int wins = 0;
    int totalScore = 0;
};

struct Menu {
    const DataSet* set = nullptr;
    // Where the menu runs: a web page has no linked matches, and there the
    // results screen offers the match's replay as a download.
    bool linksOffered = true;
    bool inPage = false;
    MatchSettings settings;
    Screen screen = Screen::Mode;
    bool remembered = false;  // the settings are those of the last match played here
    int modeCursor = 0;
    int fighterCursor = 0;
    int arenaCursor = 0;
    int optionCursor = 0;
    std::string hint;  // one line about the last key that could not be followed
    // Where the league and matches are kept when the data folder cannot be
    // written, or why a file of the front-end's own could not be read or
    // written (a folder, a pipe, a full disk).
    std::string filesNote;
    // The problems screen: why the match cannot start, and where to go back.
    std::string problemTitle;
    std::vector<std::string> problems;
    Screen problemReturn = Screen::Arena;
    bool broken = false;  // the data folder cannot be played: Enter or Esc quits
    // Where D plays the demo data set (written there when that folder has
    // none yet), and where H writes it; empty when not offered.
    std::string demoFolder;
    std::string demoHere;
    // The results screen.
    MatchOutcome lastMatch;
    MatchSettings lastSettings;
    int eveningMatches = 0;
    std::vector<EveningTotal> evening;
    // The league screen.
    std::vector<LeagueLine> league;
    std::string leagueProblem;  // why the league could not be read
    bool askClear = false;
    Screen leagueReturn = Screen::Mode;
    // The kx-server linked matches meet through (KX_SERVER, or chosen on
    // the host and join screens); empty: the direct way, by address.
    std::string server;
    // The line of the way on those screens: the HOST:PORT typed there (kept
    // while the direct way is chosen, to be offered again), and while the
    // line is being changed, whether it says the server.
    std::string serverEntry;
    bool wayEditing = false;
    bool wayThroughServer = false;
    // The host screen: what the friend enters, and who was turned away.
    std::vector<std::string> hostAddresses;
    uint32_t hostRoom = 0;  // through a server: the room, shown before the code
    int hostPort = 0;
    std::string code;
    std::string watchCode;  // through a server: the code friends watch with
    std::vector<std::string> hostLog;  // the last few, newest last
    // The join screen: the address (remembered) and the code typed.
    std::string joinAddress;
    std::string joinCode;
    int joinField = 0;  // 0 the address, 1 the code
    std::string joinStatus;  // calling, or why the call failed
    bool joinWatching = false;  // through a server: the code typed is a watch code
    // The controls screen, and where it goes back to.
    Controls controls;
    Screen controlsReturn = Screen::Mode;
    // The help screen, and where it goes back to.
    Screen helpReturn = Screen::Mode;
    // Watching a match live through the server that served the page: the
    // watch code typed, the delay chosen, and why the last watch ended.
    bool watchOffered = false;
    std::string watchTyped;  // the watch code, as typed on the watch screen
    int watchDelay = 3;  // seconds
    std::string watchStatus;
    // Arena pictures already drawn, by map file; empty when it cannot be.
    std::map<std::string, std::vector<uint8_t>> arenaPictures;
};

// What a web page says of files given to it that are neither: it fits the
// two lines a hint may take.
constexpr const char* kPageTakesWhat = "Give the page one .kxr replay, or a data set: KX.DAT and the files it names";

// A menu on the mode screen with these settings, its cursors on them.
Menu NewMenu(const DataSet& set, const MatchSettings& settings);

Action MenuInput(Menu& menu, Input input);
// The delays a watcher may choose, in seconds: enough that a watcher in
// the players' room tells them nothing, or more.
constexpr int kWatchDelays[] = {1, 3, 5, 10, 30};

// A character typed on the join screen, into the field being edited (or
// on the watch screen, into the watch code).
void MenuType(Menu& menu, char typed);
// Whether the host and join screens offer a choice of the way (a page
// goes through the server that served it).
bool WayOffered(const Menu& menu);
// Whether what is typed is text for a field (the join screen's, the watch
// code, or the line of the way being changed on the host screen), not the
// menu's keys.
bool TakesText(const Menu& menu);
// One line on the host screen: a caller turned away.
void HostNote(Menu& menu, const std::string& line);

// After a match: its results, or what kx said when it stopped.
void ShowOutcome(Menu& menu, const MatchOutcome& outcome);
// After a match watched to its end: its results, the host's, beside the
// settings it was played with. The evening's totals are the players' own.
void ShowWatched(Menu& menu, const MatchOutcome& outcome, const MatchSettings& played);
void ShowProblems(Menu& menu, const std::string& title, const std::vector<std::string>& lines);
// The data folder cannot be read as kx reads it: every reason, then quit;
// with demoFolder, D plays the demo data set there first, and with
// demoHere, H writes it there.
void ShowBrokenDataSet(Menu& menu, const std::vector<std::string>& reasons, const std::string& demoFolder = "",
                       const std::string& demoHere = "");
void ShowLeague(Menu& menu, const std::vector<LeagueLine>& league);

// One row of the time and options screen.
struct OptionRow {
    const char* name;
    const char* about;  // one line: what it does and its range
    int low;
    int high;
    int MatchSettings::*number;  // or
    bool MatchSettings::*flag;
};
const std::vector<OptionRow>& OptionRows();
std::string OptionValue(const MatchSettings& settings, const OptionRow& row);
// Whether the option counts in this mode (pop-ups only when one person plays).
bool OptionApplies(const MatchSettings& settings, const OptionRow& row);

const char* ModeTitle(MatchMode mode);

// The window's title on each screen, so that a window list (and a test)
// tells where the menu stands.
std::string ScreenTitle(Screen screen);

}  // namespace kx::menu
