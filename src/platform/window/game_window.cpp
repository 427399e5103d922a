#include "platform/window/game_window.h"

#include <vector>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/palette.h"
#include "platform/window/game_hotkeys.h"
#include "platform/window/present.h"
#include "platform/window/window_status.h"

namespace kx {

namespace {

bool dirty = false;

// The people's fighters, each in a frame a little larger than its picture.
std::vector<PictureMark> PeopleMarks(const std::vector<Standing>& standings) {
    std::vector<PictureMark> marks;
    for (const Standing& s : standings) {
        if (s.person != 0) {
            marks.push_back(PictureMark{s.x - 3, s.y - 3, s.x + 13, s.y + 13,
                                        s.person == 1 ? kFirstPersonMark : kSecondPersonMark});
        }
    }
    return marks;
}

constexpr uint8_t kScoreTableKey = 59;  // F1

void HandleKey(const PresentEvent& key) {
    if (key.code == 0) {
        return;  // a key the players' choice leaves unused
    }
    if (!key.fromPad && HandleHotkey(key.code, key.down && !key.repeat)) {
        return;
    }
    if (key.code == kScoreTableKey && !key.fromPad) {
        GameWindowScoreKey(key.down);
    }
    // A repeat is the keyboard's repeated make code: it changes nothing for
    // a key the game saw go down, and shows one held since before the game
    // began to read keys (through the wait for the other side, say).
    KeyboardDeliver(key.code, key.down);
}

void TakeEvent(const PresentEvent& event) {
    switch (event.kind) {
        case PresentEventKind::kQuit:
            BackendRequestQuit();
            break;
        case PresentEventKind::kKey:
            HandleKey(event);
            break;
        case PresentEventKind::kText:
            KeyboardDeliverTypedChar(event.text);
            break;
        case PresentEventKind::kFocusLost:
            KeyboardReleaseAll();
            GameWindowScoreKey(false);
            break;
        case PresentEventKind::kPad:
            break;
    }
}

}  // namespace

void GameWindowPump() {
    PresentEvent event;
    while (PresentPollEvent(event)) {
        TakeEvent(event);
    }
    GameWindowRefresh();
}

void GameWindowMarkDirty() { dirty = true; }

void GameWindowScoreKey(bool held) { WindowShowScoreTable(held); }

void GameWindowRefresh() {
    if (!PresentIsOpen()) {
        return;
    }
    PresentSetTitle(WindowTitle());
    PresentSetNote(WindowNote());
    PresentSetAside(DrawTextLines(WindowAsideFirst(), 0), DrawTextLines(WindowAsideSecond(), 0));
    if (WindowScoreTableShown()) {
        const std::vector<Standing>& standings = WindowStandings();
        PresentSetMarks(PeopleMarks(standings));
        PresentSetTable(DrawScoreTable(standings, ToArgbColours(CurrentColourTable()), WindowTableHeading()));
    } else {
        PresentSetMarks({});
        PresentSetTable(ScoreTableImage{});
    }
    if (dirty) {
        dirty = false;
        PresentPicture(DisplayPixels(), CurrentColourTable());
    } else {
        PresentRefresh();
    }
}

void GameWindowReset() { dirty = false; }

}  // namespace kx
