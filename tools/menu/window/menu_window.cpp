// The menu's window: key presses and pad buttons in, the menu's picture
// out, presented as kx presents its game.

#include <cstdio>
#include <map>

#include "menu/league.h"
#include "menu/match_folder.h"
#include "menu/menu_window.h"
#include "menu/remembered.h"
#include "menu/screens.h"
#include "platform/files.h"
#include "platform/window/present.h"
#include "state/errors.h"

namespace kx::menu {

namespace {

constexpr const char* kTitle = "kx-menu";

// Keys by their place on the keyboard (set-1 codes), as the game reads them.
bool InputOfKey(uint8_t code, Input& input) {
    static const std::map<uint8_t, Input> keys = {
        {0x48, Input::Up},        {0x50, Input::Down},      {0x4B, Input::Left},    {0x4D, Input::Right},
        {0x1C, Input::Accept},    {0x01, Input::Back},      {0x0E, Input::Back},    {0x39, Input::Toggle},
        {0x02, Input::PersonOne}, {0x03, Input::PersonTwo}, {0x18, Input::Options}, {0x26, Input::League},
        {0x1F, Input::Settings},  {0x2E, Input::Clear},     {0x15, Input::Yes},     {0x31, Input::No},
    };
    const auto found = keys.find(code);
    if (found == keys.end()) {
        return false;
    }
    input = found->second;
    return true;
}

// A pad's d-pad and stick come as the arrow keys; its buttons are read
// here, each press once: A chooses, B goes back, Start plays.
bool InputOfPad(const Menu& menu, const PadState& now, PadState& before, Input& input) {
    bool have = false;
    if (now.buttonA && !before.buttonA) {
        const bool list = menu.screen == Screen::Fighters || menu.screen == Screen::Options;
        input = list ? Input::Toggle : Input::Accept;
        have = true;
    } else if (now.buttonB && !before.buttonB) {
        input = Input::Back;
        have = true;
    } else if (now.start && !before.start) {
        input = Input::Play;
        have = true;
    }
    before = now;
    return have;
}

struct Evening {
    DataSet set;
    Menu menu;
    std::string address;
    std::string league;
    std::string remembered;
};

void OpenWindow() {
    std::string error;
    if (!PresentOpen(kTitle, ReadWindowSettings(), error)) {
        throw FatalError(error);
    }
}

// The window goes while kx has the screen, and comes back with the results.
void Play(Evening& e) {
    FitPeople(e.menu.settings);
    const std::vector<std::string> problems = PrepareMatch(e.set, e.menu.settings);
    if (!problems.empty()) {
        ShowProblems(e.menu, "kx would refuse this match:", problems);
        return;
    }
    WriteFileAtomic(e.remembered, EncodeRemembered(e.menu.settings, e.address));
    PresentClose();
    MatchOutcome outcome = RunMatch(FindGame(), MatchFolderOf(e.set));
    if (outcome.played) {
        try {
            AppendToLeague(e.league, LeagueLinesOf(outcome, e.menu.settings));
        } catch (const FatalError& error) {
            outcome.error = error.what();
        }
    }
    ShowOutcome(e.menu, outcome);
    OpenWindow();
}

// Follows one input; false when the player quits.
bool Follow(Evening& e, Input input) {
    const Screen before = e.menu.screen;
    switch (MenuInput(e.menu, input)) {
        case Action::Quit: return false;
        case Action::Play: Play(e); break;
        case Action::ClearLeague: ClearLeague(e.league); break;
        case Action::None: break;
    }
    if (e.menu.screen == Screen::League && (before != Screen::League || input == Input::Yes)) {
        ShowLeague(e.menu, ReadLeague(e.league));
    }
    return true;
}

}  // namespace

int RunWindow(const std::string& dir) {
    try {
        Evening e;
        // A data folder that cannot be played is said in the window, where
        // a player who started from the desktop looks; any key then quits.
        std::string broken;
        try {
            e.set = ReadDataSet(dir);
        } catch (const FatalError& error) {
            broken = error.what();
        }
        e.league = e.set.dir + "/" + kLeagueFile;
        e.remembered = e.set.dir + "/" + kRememberedFile;
        MatchSettings settings = e.set.settings;
        if (broken.empty() && FileExists(e.remembered)) {
            ApplyRemembered(ReadWholeFile(e.remembered), e.set, settings, e.address);
        }
        e.menu = NewMenu(e.set, settings);
        if (!broken.empty()) {
            ShowBrokenDataSet(e.menu, broken);
        }
        const MenuColours colours = PickColours(e.set.colours);
        OpenWindow();
        if (!PresentIsVisible()) {
            PresentClose();
            throw FatalError("the window needs a display; kx-menu play plays without one");
        }
        std::map<int, PadState> pads;
        ScreenPage page{};
        bool changed = true;
        for (bool running = true; running;) {
            PresentEvent event;
            while (running && PresentPollEvent(event)) {
                Input input{};
                bool have = false;
                if (event.kind == PresentEventKind::kQuit) {
                    running = false;
                } else if (event.kind == PresentEventKind::kKey && event.down && !event.fromPad) {
                    if (event.code == 0x58) {
                        std::string error;
                        const std::string name = PresentScreenshot(error);
                        std::printf("%s\n", name.empty() ? error.c_str() : name.c_str());
                    }
                    have = InputOfKey(event.code, input);
                } else if (event.kind == PresentEventKind::kKey && event.down && event.fromPad) {
                    // Only the pad's directions; its buttons come below.
                    have = (event.code == 0x48 || event.code == 0x50 || event.code == 0x4B || event.code == 0x4D) &&
                           InputOfKey(event.code, input);
                } else if (event.kind == PresentEventKind::kPad) {
                    have = InputOfPad(e.menu, event.padState, pads[event.pad], input);
                }
                if (have) {
                    running = Follow(e, input);
                    changed = true;
                }
            }
            if (!running) {
                break;
            }
            if (changed) {
                PresentSetTitle(ScreenTitle(e.menu.screen));
                DrawMenu(e.menu, page, colours);
                PresentPicture(page, e.set.colours);
                changed = false;
            } else {
                PresentRefresh();
            }
            PresentWait(100);
        }
        PresentClose();
        return e.menu.broken ? 1 : 0;
    } catch (const FatalError& error) {
        PresentClose();
        std::fprintf(stderr, "kx-menu: %s\n", error.what());
        return 1;
    }
}

}  // namespace kx::menu
