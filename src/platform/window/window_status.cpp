/*
 * Keeps what the game has to say around its picture and turns it into text when the window asks.
 * Setters only store the latest value in variables shared by the whole file; the title, note,
 * table heading and side lines are built afresh from them at each call, together with the match
 * clock and the replay title. GameWindowRefresh collects the results, so a changed note or score
 * shows at the next refresh. Screenshots report their outcome through the same flashed note.
 */
#include "platform/window/window_status.h"

#include <cstdio>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/palette.h"
#include "platform/replay.h"
#include "platform/window/screenshot.h"

namespace kx {

namespace {

std::string waitingNote;
std::string flashedNote;
// On the clock of BackendMicroseconds; the flashed note counts only while that clock is below this
// value.
int64_t flashedUntil = 0;
std::string linkNote;
std::vector<Standing> standings;
bool scoreTableShown = false;
bool paused = false;
// -1 until a count is set, so that even a first count of 0 differs and marks the display; texts
// mention watchers only above 0.
int watchers = -1;
bool watcher = false;

// Minutes are padded only when hours stand before them: 125 gives "2:05", 3725 gives "1:02:05".
std::string TimeLeft(int64_t seconds) {
    char text[32];
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%d:%02d:%02d", static_cast<int>(seconds / 3600),
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    } else {
        std::snprintf(text, sizeof text, "%d:%02d", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
    }
    return text;
}

// Begins with its own separator, as in " - you: 12, 1st of 8", so the title can append it
// unconditionally; empty when that person has no fighter in the standings.
std::string StandingOf(const char* who, int person) {
    for (const Standing& s : standings) {
        if (s.person == person) {
            return std::string(" - ") + who + ": " + std::to_string(s.score) + ", " + PlaceName(s.place) + " of " +
                   std::to_string(standings.size());
        }
    }
    return {};
}

std::string WatchingNote() { return watchers > 0 ? std::to_string(watchers) + " watching" : std::string(); }

}  // namespace

void WindowSetWatchers(int count) {
    if (count != watchers) {
        watchers = count;
        BackendMarkDisplayDirty();
    }
}

int WindowWatchers() { return watchers; }

void WindowSetWaitingNote(const std::string& note) { waitingNote = note; }

// A new note replaces the one before it and starts the full time again.
void WindowFlashNote(const std::string& note) {
    flashedNote = note;
    flashedUntil = BackendMicroseconds() + kNoteMicroseconds;
}

// A waiting note hides a flashed one without stopping its time, so a flash may run out unseen.
// Nothing clears the flashed text on expiry; the clock comparison alone hides it.
std::string WindowNote() {
    if (!waitingNote.empty()) {
        return waitingNote;
    }
    if (!flashedNote.empty() && BackendMicroseconds() < flashedUntil) {
        return flashedNote;
    }
    return {};
}

const std::string& WindowWaitingNote() { return waitingNote; }

void WindowSetLinkNote(const std::string& note) { linkNote = note; }

const std::string& WindowLinkNote() { return linkNote; }

void WindowSetStandings(const std::vector<Standing>& now) { standings = now; }

// Refers to the live list, so the next WindowSetStandings or reset changes what the caller holds.
const std::vector<Standing>& WindowStandings() { return standings; }

std::string WindowTitle() {
    std::string title = "kx";
    if (!waitingNote.empty()) {
        title += " - " + waitingNote;
    }
    if (paused) {
        title += " - paused, the match clock runs on";
    }
    const std::string watching = ReplayTitle();
    const std::string left = WindowTimeLeft();
    // A replay's title takes the place of the time left; the two are never shown together.
    if (!watching.empty()) {
        title += " - " + watching;
    } else if (!left.empty()) {
        title += " - " + left;
    }
    if (!watcher) {
        title += StandingOf("you", 1);
        title += StandingOf("player 2", 2);
    }
    if (!linkNote.empty()) {
        title += " - " + linkNote;
    }
    if (watchers > 0) {
        title += " - " + WatchingNote();
    }
    return title;
}

std::string WindowTabTitle() {
    // A waiting note, a link note or a replay needs the full title; otherwise the short form drops
    // the names and the word "left".
    if (!waitingNote.empty() || !linkNote.empty() || !ReplayTitle().empty()) {
        return WindowTitle();
    }
    std::string title = paused ? "kx - paused" : "kx";
    const int64_t left = MatchSecondsLeft();
    if (left >= 0) {
        title += " - " + TimeLeft(left);
    }
    for (int person = 1; person <= 2; ++person) {
        for (const Standing& s : standings) {
            if (s.person == person) {
                title += " - " + std::to_string(s.score) + ", " + PlaceName(s.place) + " of " +
                         std::to_string(standings.size());
            }
        }
    }
    if (watchers > 0) {
        title += " - " + WatchingNote();
    }
    return title;
}

void WindowSetPaused(bool now) { paused = now; }

std::string WindowTimeLeft() {
    const int64_t left = MatchSecondsLeft();
    // Zero is still a running clock and gives "0:00 left"; only a negative count means no time to
    // show.
    return left >= 0 ? TimeLeft(left) + " left" : std::string();
}

std::string WindowTableHeading() {
    std::string heading = WindowTimeLeft();
    if (!linkNote.empty()) {
        heading += (heading.empty() ? "" : " - ") + linkNote;
    }
    return heading;
}

std::vector<TextLine> WindowAsideFirst() {
    std::vector<TextLine> lines;
    const std::string left = WindowTimeLeft();
    if (!left.empty()) {
        // TimeLeft writes no blank, so the first one parts the clock from its word: "2:05 left"
        // becomes the lines "2:05" and "left".
        const size_t blank = left.find(' ');
        lines = {TextLine{left.substr(0, blank)}, TextLine{left.substr(blank + 1)}};
    }
    if (watchers > 0) {
        if (!lines.empty()) {
            lines.push_back(TextLine{""});
        }
        lines.push_back(TextLine{std::to_string(watchers)});
        lines.push_back(TextLine{"watching"});
    }
    return lines;
}

void WindowSetWatcher(bool now) { watcher = now; }

std::vector<TextLine> WindowAsideSecond() {
    std::vector<TextLine> lines;
    if (watcher) {
        // A watcher sees every fighter in the order of the standings, with the people's in their
        // mark colours and the others in the default text colour.
        for (const Standing& s : standings) {
            const uint32_t colour = s.person == 1 ? kFirstPersonMark : s.person == 2 ? kSecondPersonMark : TextLine{}.colour;
            lines.push_back(TextLine{s.name + " " + std::to_string(s.score), colour});
        }
        return lines;
    }
    for (int person = 1; person <= 2; ++person) {
        for (const Standing& s : standings) {
            if (s.person != person) {
                continue;
            }
            const uint32_t colour = person == 1 ? kFirstPersonMark : kSecondPersonMark;
            if (!lines.empty()) {
                lines.push_back(TextLine{""});
            }
            lines.push_back(TextLine{person == 1 ? "you" : "player 2", colour});
            lines.push_back(TextLine{std::to_string(s.score), colour});
            lines.push_back(TextLine{PlaceName(s.place) + " of " + std::to_string(standings.size()), colour});
        }
    }
    return lines;
}

void WindowShowScoreTable(bool shown) {
    // Key repeats of a held F1 arrive here too; only a real change marks the display.
    if (shown != scoreTableShown) {
        scoreTableShown = shown;
        BackendMarkDisplayDirty();
    }
}

bool WindowScoreTableShown() { return scoreTableShown; }

void ReportFinalStandings(const std::string& table) { BackendWriteOutput(table); }

std::string ScreenshotWrite(std::string& error) {
    return ScreenshotWritePicture(DisplayPixels(), CurrentColourTable(), error);
}

void ScreenshotSave() {
    std::string error;
    const std::string name = ScreenshotWrite(error);
    if (name.empty()) {
        std::fprintf(stderr, "kx: no screenshot: %s\n", error.c_str());
        WindowFlashNote("no screenshot");
        return;
    }
    std::printf("%s\n", name.c_str());
    // Flushed so that a program reading the output through a pipe gets the name at once.
    std::fflush(stdout);
    // The note drops the folder: "shots/kx-0001.png" flashes "kx-0001.png". Without a slash rfind
    // gives npos, and adding 1 wraps to 0, which keeps the whole name.
    WindowFlashNote("screenshot " + name.substr(name.rfind('/') + 1));
}

void ResetWindowStatus() {
    waitingNote.clear();
    flashedNote.clear();
    flashedUntil = 0;
    linkNote.clear();
    standings.clear();
    scoreTableShown = false;
    paused = false;
    watchers = -1;
    watcher = false;
}

}  // namespace kx
