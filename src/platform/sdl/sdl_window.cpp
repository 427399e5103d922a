/*
 * Gathers what the window should show and hands it to the Present functions. Title, note, side
 * texts, marks and table go over at every refresh, but the page only when it was marked dirty;
 * otherwise a plain refresh follows. While PresentIsOpen is false nothing is sent and the flag
 * stays set.
 */
#include "platform/sdl/sdl_window.h"

#include <vector>

#include "platform/display.h"
#include "platform/palette.h"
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
            // The frame reaches from 3 before the position to 13 past it: s.x = 100 gives 97 to
            // 113.
            marks.push_back(PictureMark{s.x - 3, s.y - 3, s.x + 13, s.y + 13,
                                        s.person == 1 ? kFirstPersonMark : kSecondPersonMark});
        }
    }
    return marks;
}

}  // namespace

void SdlWindowMarkDirty() { dirty = true; }

void SdlWindowScoreKey(bool held) { WindowShowScoreTable(held); }

void SdlWindowRefresh() {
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
        // Sent empty so that marks and table from an earlier refresh do not stay.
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

void SdlWindowReset() { dirty = false; }

}  // namespace kx
