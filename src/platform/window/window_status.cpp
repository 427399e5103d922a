#include "platform/window/window_status.h"

#include <cstdio>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/palette.h"
#include "platform/window/screenshot.h"

namespace kx {

namespace {

std::string waitingNote;
std::vector<Standing> standings;
bool scoreTableShown = false;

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

std::string StandingOf(const char* who, int person) {
    for (const Standing& s : standings) {
        if (s.person == person) {
            return std::string(" - ") + who + ": " + std::to_string(s.score) + ", " + PlaceName(s.place) + " of " +
                   std::to_string(standings.size());
        }
    }
    return {};
}

}  // namespace

void WindowSetWaitingNote(const std::string& note) { waitingNote = note; }

const std::string& WindowWaitingNote() { return waitingNote; }

void WindowSetStandings(const std::vector<Standing>& now) { standings = now; }

const std::vector<Standing>& WindowStandings() { return standings; }

std::string WindowTitle() {
    std::string title = "kx";
    if (!waitingNote.empty()) {
        title += " - " + waitingNote;
    }
    const int64_t left = MatchSecondsLeft();
    if (left >= 0) {
        title += " - " + TimeLeft(left) + " left";
    }
    title += StandingOf("you", 1);
    title += StandingOf("player 2", 2);
    return title;
}

void WindowShowScoreTable(bool shown) {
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
        return;
    }
    std::printf("%s\n", name.c_str());
    std::fflush(stdout);
}

void ResetWindowStatus() {
    waitingNote.clear();
    standings.clear();
    scoreTableShown = false;
}

}  // namespace kx
