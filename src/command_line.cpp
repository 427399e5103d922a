/*
 * Sorts the command line into playing, replaying, watching, or printing something and ending.
 * AnswerCommandLine asks ReplayArgument and WatchArguments whether the arguments form a valid
 * request and returns -1 if so, or if there are none; otherwise it prints the help, the version or
 * a complaint and returns an exit status. The two parsers print nothing and keep no state, so they
 * can be called again to fetch the values themselves. Requested text goes to standard output,
 * complaints to standard error.
 */
#include "command_line.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "state/exit_status.h"

namespace kx {

namespace {

// Printed with fputs, not as a format, so a percent sign in it would need no doubling. The default
// delay of 3 and the range 0..600 told here are set by WatchArguments, so they have to change
// together.
constexpr const char* kUsage =
    "usage: kx [-h | --help | --version | --replay FILE\n"
    "          | --watch SOURCE [--delay SECONDS] | --watch SERVER CODE [--delay SECONDS]]\n"
    "\n"
    "Plays one match on the data in the current folder, then ends. Every match\n"
    "is recorded in replays/ there (the newest 100 are kept); --replay FILE\n"
    "plays one back in the window, on the data it was recorded with.\n"
    "--watch SOURCE plays a linked match live, SECONDS (default 3, 0..600) behind,\n"
    "from the replay its host's kx writes while it plays (KX_REPLAY_STREAM):\n"
    "SOURCE is a FIFO, a file still being written, or - for standard input.\n"
    "--watch SERVER CODE watches a match hosted through kx-server at SERVER\n"
    "(HOST:PORT), CODE being the watch code its host gives out (e.g. 7-915204).\n"
    "At its end the match's replay is kept in replays/ here.\n"
    "\n"
    "Files, in the current folder:\n"
    "  KX.DAT        read: every setting of the match\n"
    "  MAP, TILESET, SPRITEFILE\n"
    "                read: the map and the picture banks KX.DAT names\n"
    "  GRADIENT.PAL  read: the 256 colours (created empty, all black, when missing)\n"
    "  KX2.DAT       written at the end of the match: one score per fighter;\n"
    "                then the standings go to standard output\n"
    "  kx-keys.cfg   read, when there: the players' own keys and pad buttons,\n"
    "                e.g. p1.fire = Space, Right Ctrl (kx-menu's controls\n"
    "                screen writes it; the README tells the names)\n"
    "  kx-NNNN.png   written by F12: the picture on the display\n"
    "  replays/YYYY-MM-DD_HH-MM-SS.kxr\n"
    "                written as the match goes: the replay of the match\n"
    "\n"
    "Environment:\n"
    "  KX_COM1..KX_COM4       what COMPORT 1..4 opens: a serial device (default\n"
    "                         /dev/ttyS0..3), tcp:HOST:PORT or tcp-listen:ADDR:PORT\n"
    "  KX_COM1_FROM..KX_COM4_FROM\n"
    "                         who may call a listening port: addresses or\n"
    "                         networks, e.g. 192.168.1.0/24,::1 (default: anyone)\n"
    "  KX_LINK_KEY            a key both sides of a TCP link must prove they know;\n"
    "                         the lines after its proof go sealed\n"
    "  KX_LINK_KEY_DRAWN      1: the key was drawn at random for this match, so a\n"
    "                         failed proof is dropped without a pause\n"
    "  KX_LINK_TRAIL          0..8: the other side's fighter is shown that many\n"
    "                         frames late, so a slow link keeps full speed; auto\n"
    "                         (default over tcp:) follows the round trip; 0 (default\n"
    "                         on a serial port) is the lock-step exchange\n"
    "  KX_SCALE               size of the first window as a whole multiple of\n"
    "                         320 x 240, 1..16 (default: the largest that fits)\n"
    "  KX_INTEGER_SCALE       1: exact pixels with black borders; 0 (default): smooth 4:3\n"
    "  KX_FULLSCREEN          1: start in full screen; 0 (default): in a window\n"
    "  SDL_VIDEODRIVER=dummy  play with no window at all\n"
    "  KX_SOUND=0             no sound\n"
    "  KX_RECORD=0            record no replay\n"
    "  KX_REPLAY_STREAM       also send the replay, as it is written, to this path\n"
    "                         (a FIFO or a file) or fd:N, for kx --watch\n"
    "  KX_SCREENSHOT_DIR      the folder F12 saves screenshots in (default: here)\n"
    "  SDL_GAMECONTROLLERCONFIG, SDL_GAMECONTROLLERCONFIG_FILE\n"
    "                         mappings of gamepads SDL does not know\n"
    "\n"
    "Keys:\n"
    "  arrow keys, Space or Ctrl   first player: walk and turn, fire\n"
    "  W A S D, Tab or F           second player (hot seat): walk and turn, fire\n"
    "  P                           pause; press it again to go on (the match clock\n"
    "                              runs on in the pause)\n"
    "  Esc                         end the match and write the scores (also\n"
    "                              while waiting for the other side)\n"
    "  Alt+Enter                   window or full screen\n"
    "  F12                         screenshot: kx-0001.png, kx-0002.png, ...\n"
    "  F2                          sound off and on again\n"
    "  F1 (held)                   the score table; the title, and the bars beside\n"
    "                              the picture of a wide window, tell the time left\n"
    "                              (and on a network link its round trip and trail)\n"
    "  both Shift keys + a key     cheats (single-PC matches only; see the README)\n"
    "A gamepad presses the keys of its player: the first pad the arrow keys and\n"
    "Space, the second W A S D and Tab; Start is P, Back with Start is Esc.\n"
    "The players' keys and pad buttons are these unless kx-keys.cfg chooses others.\n"
    "\n"
    "Keys while a replay plays (--replay):\n"
    "  Space      pause and go on          Right (held)   4 times faster\n"
    "  .          one frame, while paused  F12            screenshot\n"
    "  Esc        stop watching; no KX2.DAT is written\n"
    "  P          pause and go on, as Space\n"
    "  L          (--watch) catch up: play on from the delay behind the match\n"
    "\n"
    "Exit status:\n"
    "  0  the match was played and KX2.DAT written (also when the other side of\n"
    "     a linked match ended it first)\n"
    "  1  stopped by an error, told in one line on standard error; KX2.DAT was\n"
    "     not written\n"
    "  2  a malformed line from the other side of a linked match ended the match;\n"
    "     KX2.DAT was written\n";

}  // namespace

// The result points into argv or at a literal, so the caller must not free it. An empty FILE gives
// the same result as no --replay at all, and AnswerCommandLine then refuses it as an unknown
// argument.
const char* ReplayArgument(int argc, char** argv) {
    return argc == 3 && std::string(argv[1]) == "--replay" ? argv[2] : "";
}

// The number of arguments picks the form: 3 is SOURCE, 4 is SERVER CODE, and 5 and 6 are the same
// two with --delay SECONDS added. The outputs may already be overwritten when it returns false, so
// they count only after true.
bool WatchArguments(int argc, char** argv, const char*& source, const char*& code, double& delaySeconds) {
    // The count is tested first, so argv[1] and argv[2] are there to be read.
    if (argc < 3 || argc > 6 || std::string(argv[1]) != "--watch") {
        return false;
    }
    source = argv[2];
    code = nullptr;
    delaySeconds = 3;
    // Index of the first argument not yet used: 3 after SOURCE, 4 after SERVER and CODE.
    int next = 3;
    if (argc == 4 || argc == 6) {
        code = argv[3];
        next = 4;
        // Four arguments can also be --watch SOURCE --delay with the number forgotten; without
        // this test "--delay" would be taken for the watch code.
        if (*code == '\0' || std::string(code) == "--delay") {
            return false;
        }
    }
    if (next < argc) {
        // With five arguments, --watch SERVER CODE 5 fails here, since CODE stands where --delay
        // has to be.
        if (argc - next != 2 || std::string(argv[next]) != "--delay") {
            return false;
        }
        char* end = nullptr;
        delaySeconds = std::strtod(argv[next + 1], &end);
        // An unmoved end means no number was found, and anything left after it, as in "3s", spoils
        // the number. The range is written as a negated test so that "nan", which strtod accepts
        // and which fails every comparison, is refused too.
        if (end == argv[next + 1] || *end != '\0' || !(delaySeconds >= 0 && delaySeconds <= 600)) {
            return false;
        }
    }
    // An empty SOURCE or SERVER is refused only here, after everything else has passed.
    return *source != '\0';
}

int AnswerCommandLine(int argc, char** argv) {
    const char* source = nullptr;
    const char* code = nullptr;
    double delay = 0;
    // The order matters: argc < 2 comes first so that later code can read argv[1]. Only the
    // verdict of WatchArguments is used; the three values it fills in are dropped.
    if (argc < 2 || *ReplayArgument(argc, argv) != '\0' || WatchArguments(argc, argv, source, code, delay)) {
        return -1;
    }
    // A well-formed --watch has already returned above, so one that gets here is malformed and is
    // told the right form instead of being called unknown.
    if (std::string(argv[1]) == "--watch") {
        std::fputs("kx: --watch takes SOURCE, or SERVER and CODE, then --delay SECONDS (0..600) or nothing"
                   " (kx --help tells more)\n",
                   stderr);
        return kExitFatalError;
    }
    const std::string first = argv[1];
    // Help and version answer only when they stand alone; with anything after them they fall
    // through to the refusal below.
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::fputs(kUsage, stdout);
        return kExitMatchPlayed;
    }
    if (argc == 2 && first == "--version") {
        std::printf("kx %s\n", KX_VERSION);
        return kExitMatchPlayed;
    }
    // Names the argument at fault: "kx --help foo" blames foo, "kx foo bar" blames foo as well.
    // Reading argv[2] is in bounds, as these three options alone have already returned.
    const std::string wrong =
        first == "--help" || first == "-h" || first == "--version" ? std::string(argv[2]) : first;
    std::fprintf(stderr, "kx: unknown argument '%s'; kx takes none to play (kx --help tells more)\n",
                 wrong.c_str());
    return kExitFatalError;
}

}  // namespace kx
